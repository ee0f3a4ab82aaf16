/*
 * Asks the installed reader for the screen and falls back to opaque black when it is absent or
 * returns null.
 */
#include "platform/ScreenCapture.h"

namespace ScreenCapture {
namespace {
Reader& reader() {
    static Reader r;
    return r;
}
}  // namespace
void set_reader(Reader r) { reader() = std::move(r); }
std::shared_ptr<Texture> read_screen() {
    if (reader())
        if (auto t = reader()()) return t;
    // At least 1 x 1, even when the screen size is zero.
    auto t =
        Texture::solid({0, 0, 0, 1}, std::max(1, Screen::width()), std::max(1, Screen::height()));
    t->source = "screen";
    return t;
}
}  // namespace ScreenCapture
