#pragma once
// A small UI scene for the front-end tests: a canvas with buttons that count their clicks.
#include <memory>
#include <string>

#include "engine/runtime/World.h"
#include "platform/Ui.h"

namespace fe_test {

struct UiScene {
    Button* play = nullptr;     // centre of the screen, 200 x 80 canvas units
    Button* locked = nullptr;   // lower left, not interactable
    Button* covered = nullptr;  // upper right, under an image
    std::shared_ptr<int> play_clicks = std::make_shared<int>(0);
    std::shared_ptr<int> locked_clicks = std::make_shared<int>(0);
    std::shared_ptr<int> covered_clicks = std::make_shared<int>(0);
};

inline RectTransform& add_rect(SceneObject& o, Vec2 pos, Vec2 size) {
    auto& rt = o.add_component<RectTransform>();
    rt.anchored_position = pos;
    rt.size_delta = size;
    return rt;
}

inline Button& add_button(Transform& parent, const std::string& name, Vec2 pos, Color c,
                          std::shared_ptr<int> counter) {
    SceneObject* o = SceneObject::create(name, &parent).get();
    add_rect(*o, pos, {200, 80});
    o->add_component<Image>().color = c;
    auto& b = o->add_component<Button>();
    b.add_listener(b, [counter] { ++*counter; });
    SceneObject* label = SceneObject::create("Label", &o->transform()).get();
    auto& lrt = label->add_component<RectTransform>();
    lrt.anchor_min = {0, 0};
    lrt.anchor_max = {1, 1};
    lrt.size_delta = {0, 0};
    label->add_component<Text>().text = name;
    return b;
}

// Builds the scene into the current world ("Canvas/Play", "Canvas/Locked", "Canvas/Covered").
inline UiScene build_ui_scene() {
    UiScene s;
    SceneObject* canvas = SceneObject::create("Canvas").get();
    canvas->add_component<Canvas>();
    Transform& ct = canvas->transform();
    s.play = &add_button(ct, "Play", {0, 0}, {0.2f, 0.8f, 0.2f, 1}, s.play_clicks);
    s.locked = &add_button(ct, "Locked", {-400, -250}, {0.8f, 0.2f, 0.2f, 1}, s.locked_clicks);
    s.locked->interactable = false;
    s.covered = &add_button(ct, "Covered", {400, 250}, {0.2f, 0.2f, 0.8f, 1}, s.covered_clicks);
    SceneObject* cover = SceneObject::create("Cover", &ct).get();
    add_rect(*cover, {400, 250}, {300, 150});
    cover->add_component<Image>().color = {0, 0, 0, 0.5f};
    return s;
}

// Screen pixels (y down) of a canvas position at 1280 x 720 with the default canvas.
inline Vec2 screen_of(Vec2 canvas_pos) { return {640 + canvas_pos.x, 360 - canvas_pos.y}; }

}  // namespace fe_test
