/*
 * Moves a camera by itself and turns objects by pointer input. InputManager reads the mouse while
 * button 0 is held and passes the movement to the subscribers of the static MouseMoved event.
 * CameraController subscribes when it begins, adds up what arrives, and in its own update pulls
 * the sums towards zero and turns by what is left. MoveCamera takes no input and chases a randomly
 * wandering centre, while rotateobject follows touch drags outside two boxes.
 */
#include "presentation/CameraBehaviours.h"

#include <algorithm>

#include "platform/Globals.h"
#include "platform/Input.h"
#include "platform/Random.h"
#include "platform/Time.h"

InputManager::Event InputManager::MouseMoved;
namespace {
const GlobalReset reset_subscribers([] { InputManager::MouseMoved = {}; });
constexpr float kCenterStep = 5;
constexpr float kPull = 0.001f;
}  // namespace

void MoveCamera::declare_operations(OperationsOf<MoveCamera>& ops) {
    ops.operation("MoveCenter", &MoveCamera::MoveCenter);
}

void MoveCamera::on_update() {
    Vec3 to = Center - transform().position();
    // At zero distance there is no direction to normalize, so the pull is skipped and the velocity
    // carries on unchanged.
    if (to.length() > 0) v = v + to.normalized() * kPull;
    transform().set_position(transform().position() + v);
    transform().look_at(transform().position() + v);
    MoveCenter();
}

void MoveCamera::MoveCenter() {
    Vec2 r = Random::inside_unit_circle() * kCenterStep;
    Center = Center + Vec3{r.x, 0, r.y};
}

// CameraController uses 0 to mean "not subscribed", so the ids handed out must not include 0.
int InputManager::Event::subscribe(Handler h) {
    handlers.emplace_back(next_id, std::move(h));
    return next_id++;
}

void InputManager::Event::unsubscribe(int id) {
    std::erase_if(handlers, [id](const auto& e) { return e.first == id; });
}

void InputManager::Event::invoke(float x, float y) const {
    // A handler may unsubscribe while it runs: walk a copy.
    auto copy = handlers;
    // Because of the copy, a handler removed during this walk may still be called once, and one
    // added waits for the next event.
    for (auto& [id, h] : copy) h(x, y);
}

void InputManager::declare_operations(OperationsOf<InputManager>& ops) {
    ops.operation("InvokeActionOnInput", &InputManager::InvokeActionOnInput);
}

void InputManager::InvokeActionOnInput() {
    if (!Input::mouse_button(0)) return;
    _xMovement = Input::axis("Mouse X");
    _yMovement = Input::axis("Mouse Y");
    OnMouseMoved(_xMovement, _yMovement);
}

void InputManager::OnMouseMoved(float xmovement, float ymovement) {
    if (MouseMoved.size() > 0) MouseMoved.invoke(xmovement, ymovement);
}

// Rotate takes two values, which the operation tables do not carry: nothing is declared.
void CameraController::declare_operations(OperationsOf<CameraController>&) {}

void CameraController::on_begin() {
    // The callback holds a handle instead of a bare pointer, so a call arriving after the
    // controller is gone finds null and does nothing.
    subscription_ =
        InputManager::MouseMoved.subscribe([self = handle<CameraController>()](float x, float y) {
            if (CameraController* c = self.get()) c->Rotate(x, y);
        });
}

void CameraController::on_destroy() {
    if (subscription_) InputManager::MouseMoved.unsubscribe(subscription_);
    subscription_ = 0;
}

void CameraController::Rotate(float xMovement, float yMovement) {
    _xRotation += xMovement;
    _yYRotation += yMovement;
}

void CameraController::on_update() {
    const float dt = Time::delta_time();
    // Each update closes a fixed share of the gap to zero: at a rate of 0.1, a sum of 10 becomes
    // 9, then 8.1.
    _xRotation = mathf::lerp(_xRotation, 0, _lerpRate);
    _yYRotation = mathf::lerp(_yYRotation, 0, _lerpRate);
    Vec3 euler = transform().euler_angles();
    transform().set_euler_angles(euler +
                                 Vec3{0, _xRotation * dt * Speed, -(_yYRotation * dt * Speed)});
}

void rotateobject::declare_operations(OperationsOf<rotateobject>&) {}

void rotateobject::layout() {
    const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    myRect = Rect{0, h - h * 0.5f, w / 3.2f, h * 0.5f};
    myRect1 = Rect{w - h * 0.5f, h - h * 0.5f, w / 3.2f, h * 0.5f};
}

void rotateobject::on_gui() {
    layout();
    // The pointer in GUI coordinates (y down), as the GUI pass sees it.
    const Vec2 m = Input::mouse_position();
    // Mouse y counts from the bottom and GUI y from the top: on a screen 1080 high, 200 becomes
    // 880.
    e = e1 = Vec2{m.x, static_cast<float>(Screen::height()) - m.y};
    Gui::box(myRect, "1");
    Gui::box(myRect1, "2");
}

void rotateobject::on_update() {
    layout();
    if (Input::touch_count() < 1 || Input::touch(0).phase != TouchPhase::Moved) return;
    // A drag over either box does not turn the object. The point tested is the one stored by the
    // last GUI pass.
    if (myRect.contains(e) || myRect1.contains(e1)) return;
    const float dt = Time::delta_time();
    const Vec2 d = Input::touch(0).delta_position;
    // Vertical drag turns about x, with its sign reversed, and horizontal drag about y.
    transform().rotate(Vec3{d.y * -kGain * dt, d.x * kGain * dt, 0});
}

void FPSDisplay::declare_operations(OperationsOf<FPSDisplay>&) {}
