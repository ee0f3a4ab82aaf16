/*
 * Runs small visual effects, each behaviour acting alone on the object it sits on. Start hooks
 * find the components needed or set starting values, then the squash, spin and fade advance by
 * delta time. The delayed animation runs as a named sequence instead, and the fade is steered
 * through EndFade, STOPGUI or BeginFade.
 */
#include "presentation/MenuAnimations.h"

#include <algorithm>

#include "platform/Time.h"

namespace {
// input is added to scaleY, so with scaleY at 1 the height runs between about 1.2 and 1.5.
// Recovery stops from 0.49 on, so an idle control is not rescaled every frame.
constexpr float kSquashMin = 0.2f, kSquashMax = 0.5f, kSquashRestAbove = 0.49f;
constexpr float kSquashWidth = 1.5f;
constexpr const char* kTakeClip = "Take 001";
}  // namespace

void ScaleRawimage::declare_operations(OperationsOf<ScaleRawimage>&) {}

void ScaleRawimage::on_begin() {
    input = kSquashMax;
    scaleY = 1;
    UI = object().get_component<DrivingControlButton>();
}

void ScaleRawimage::on_update() {
    const float dt = Time::delta_time();
    const bool held = UI && UI->pressed;
    if (held && input > kSquashMin) {
        input -= dt * sensitivity;
        transform().set_local_scale({kSquashWidth, scaleY + input, kSquashWidth});
    } else if (!held && input < kSquashRestAbove) {
        input += dt * gravity;
        transform().set_local_scale({kSquashWidth, scaleY + input, kSquashWidth});
    }
    if (input < kSquashMin)
        input = kSquashMin;
    else if (input > kSquashMax)
        input = kSquashMax;
}

void BTScale::declare_operations(OperationsOf<BTScale>&) {}

void BTScale::on_begin() {
    if (!parentsize) return;
    const Rect r = parentsize->canvas_rect();
    scaleX = r.width / kReferenceWidth;
    scaleY = r.height / kReferenceHeight;
    // The smaller ratio keeps the proportions: a 960 by 1080 canvas gives 0.5 and 1, so a 200 by
    // 100 element becomes 100 by 50.
    const float s = scaleX < scaleY ? scaleX : scaleY;
    if (auto* own = object().get_component<RectTransform>())
        own->size_delta = Vec2{s * realwidth, s * realheight};
}

void AnimationScript::declare_operations(OperationsOf<AnimationScript>& ops) {
    ops.sequence("StartAnimation", &AnimationScript::StartAnimation);
}

void AnimationScript::on_begin() {
    anim = object().get_component<Animation>();
    if (!anim || anim->play_automatically) return;
    start_sequence("StartAnimation");
}

Sequence AnimationScript::StartAnimation() {
    // Waits half the default clip's length, so objects with different clips start at different
    // moments.
    co_await wait_seconds(anim ? anim->default_clip_length() / 2 : 0);
    if (anim) {
        anim->play();
        anim->play_automatically = true;
    }
    stop_sequence("StartAnimation");
}

void AnimationTime::declare_operations(OperationsOf<AnimationTime>&) {}

void AnimationTime::on_begin() {
    if (auto* anim = object().get_component<Animation>()) anim->set_speed(kTakeClip, animationTime);
}

void ImageRotation::declare_operations(OperationsOf<ImageRotation>&) {}

void ImageRotation::on_update() {
    // The angle accumulates here rather than being read back from the transform, so the x and y
    // angles stay as set.
    rotationEuler = rotationEuler + Vec3{0, 0, -1} * speed * Time::delta_time();
    transform().set_rotation(Quat::euler(rotationEuler));
}

void Fading::declare_operations(OperationsOf<Fading>& ops) {
    ops.operation("EndFade", &Fading::EndFade).operation("STOPGUI", &Fading::STOPGUI);
}

void Fading::on_begin() { fadeDir = -1; }

void Fading::on_gui() {
    if (!fade) return;
    // At the default speed of 0.8, a fade from 1 to 0 takes 1.25 seconds.
    alpha = std::clamp(alpha + fadeDir * fadeSpeed * Time::delta_time(), 0.0f, 1.0f);
    Color c = Gui::color();
    c.a = alpha;
    Gui::set_color(c);
    Gui::set_depth(drawDepth);
    Gui::draw_texture(
        Rect{0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height())},
        fadeOutTexture);
}

float Fading::BeginFade(float direction) {
    fadeDir = direction;
    return fadeSpeed;
}

void Fading::EndFade() { fadeDir = 1; }

// on_gui then returns before updating alpha, which keeps its last value.
void Fading::STOPGUI() { fade = false; }
