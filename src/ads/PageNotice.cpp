#include "ads/PageNotice.h"

#include <algorithm>
#include <string>
#include <vector>

#include "ads/AdHubs.h"
#include "common/MyExtension.h"
#include "platform/Globals.h"
#include "platform/Ref.h"
#include "platform/Ui.h"

namespace {

// A label whose words were replaced, with the words it had in its scene. The reference reads
// absent once the scene is gone, and such entries are dropped.
struct Saved {
    Ref<Text> label;
    std::string words;
};
std::vector<Saved>& saved() {
    static std::vector<Saved> s;
    return s;
}
const GlobalReset reset_saved([] { saved().clear(); });

bool on_a_button(const SceneObject* o, const SceneObject* panel) {
    for (; o && o != panel; o = o->parent())
        if (o->get_component<Button>()) return true;
    return false;
}

// The notice's title and message: its first two labels that are not on a button, in order.
std::vector<Text*> wording(Behaviour& notice) {
    std::vector<Text*> all, out;
    notice.object().get_components_in_children<Text>(all, true);
    for (Text* t : all)
        if (out.size() < 2 && !on_a_button(&t->object(), &notice.object())) out.push_back(t);
    return out;
}

void forget_gone() {
    auto& s = saved();
    s.erase(std::remove_if(s.begin(), s.end(), [](const Saved& e) { return !e.label; }), s.end());
}

Saved* saved_for(Text* label) {
    for (Saved& e : saved())
        if (e.label.get() == label) return &e;
    return nullptr;
}

}  // namespace

namespace PageNotice {

void show_unavailable() {
    Behaviour* notice = nullptr;
    if (MenuAdHub* menu = AdHubs::menu())
        notice = menu->tryAgainPanel();
    else if (PlayAdHub* play = AdHubs::play())
        notice = play->tryAgain_Panel();
    if (!notice) return;
    forget_gone();
    const char* words[] = {kTitle, kMessage};
    std::vector<Text*> labels = wording(*notice);
    for (size_t i = 0; i < labels.size(); ++i) {
        if (!saved_for(labels[i])) saved().push_back({labels[i]->handle<Text>(), labels[i]->text});
        labels[i]->text = words[i];
    }
    MyExtension::Open(notice);
}

void restore(Behaviour* notice) {
    if (!notice) return;
    forget_gone();
    for (Text* label : wording(*notice))
        if (Saved* e = saved_for(label)) {
            label->text = e->words;
            e->label.reset();
        }
    forget_gone();
}

}  // namespace PageNotice
