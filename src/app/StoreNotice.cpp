#include "app/StoreNotice.h"

#include <algorithm>

#include "platform/Ui.h"

namespace app {

void StoreNotice::on_gui() {
    const float w = static_cast<float>(Screen::width());
    const float h = static_cast<float>(Screen::height());
    const float scale = h / 720.0f;
    // One line at the bottom edge, below the buttons of every scene, over everything else; it
    // takes no taps (the GUI pass only draws).
    const float width = std::min(w, 700.0f * scale);
    const float height = std::max(18.0f, 26.0f * scale);
    const Color color = Gui::color();
    const int depth = Gui::depth();
    Gui::set_color(Color{1, 0.86f, 0.45f, 1});
    Gui::set_depth(-1000000);
    Gui::box(Rect{(w - width) / 2, h - height, width, height}, text);
    Gui::set_color(color);
    Gui::set_depth(depth);
}

void show_store_notice(const std::string& reason) {
    SceneObject* holder = SceneObject::create(StoreNotice::kObjectName).get();
    holder->add_component<StoreNotice>().text = "Progress will not be saved: " + reason;
    SceneObject::keep_across_loads(holder);
}

}  // namespace app
