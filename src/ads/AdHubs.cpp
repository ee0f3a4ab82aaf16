/*
 * Keeps one raw hub pointer per scene beside a handle to its owner, and tests the handle on every
 * read, so a hub whose owner is gone reads as null instead of dangling.
 */
#include "ads/AdHubs.h"

#include "platform/Handle.h"

namespace {
template <class Hub>
struct Published {
    Handle<Behaviour> owner;
    Hub* hub = nullptr;
    Hub* get() const { return owner ? hub : nullptr; }
};
Published<MenuAdHub> g_menu;
Published<PlayAdHub> g_play;
}  // namespace

namespace AdHubs {
void publish_menu(Behaviour& owner, MenuAdHub& hub) { g_menu = {owner.handle<Behaviour>(), &hub}; }
void publish_play(Behaviour& owner, PlayAdHub& hub) { g_play = {owner.handle<Behaviour>(), &hub}; }
MenuAdHub* menu() { return g_menu.get(); }
PlayAdHub* play() { return g_play.get(); }
Behaviour* menu_owner() { return g_menu.get() ? g_menu.owner.get() : nullptr; }
}  // namespace AdHubs
