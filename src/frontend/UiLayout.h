#pragma once
// Lays out every canvas's tree of rectangle transforms on the screen, with the animation values
// and the transforms' scale and z rotation applied, in drawing order. The same layout serves
// drawing and pointer hit testing, so what a player sees is what a press hits. No window needed.
#include <vector>

#include "frontend/GlMath.h"
#include "platform/Ui.h"

namespace frontend {

struct UiElement {
    SceneObject* object = nullptr;
    RectTransform* rect = nullptr;
    Rect local;             // the element's rectangle in its own frame (canvas units, y up)
    Affine2 to_screen;      // own frame -> screen pixels (y down from the top-left corner)
    float alpha = 1;        // product of the animation alphas from the canvas down
    float units_to_px = 1;  // pixels per canvas unit (for font sizes)
    // The four corners on screen: lower-left, lower-right, upper-right, upper-left.
    std::array<Vec2, 4> corners() const;
    bool contains(Vec2 screen_px) const;
};

class UiLayout {
  public:
    // Lays out the enabled canvases on active objects for a screen of w x h pixels.
    void build(int screen_w, int screen_h);
    const std::vector<UiElement>& elements() const { return elements_; }
    const UiElement* find(const SceneObject* obj) const;
    // The topmost element with an enabled raycast-target graphic under the point (pixels, y down).
    const UiElement* hit(Vec2 screen_px) const;
    // The button a press at the point reaches: that of the topmost hit element or of its nearest
    // ancestor. Null when nothing, or something that is not a button, is on top there.
    Button* button_at(Vec2 screen_px) const;
    // Pixels per canvas unit: the reference resolution fitted by width, height or a blend.
    static float canvas_scale(const Canvas& c, int screen_w, int screen_h);

  private:
    void add(SceneObject& obj, const Rect& parent_rect, const Affine2& parent_to_screen,
             float alpha, float units_to_px);
    std::vector<UiElement> elements_;
};

}  // namespace frontend
