#pragma once
// The vehicle package as the game sees it: the drivable controller, its chase camera, its shared
// settings and its on-screen driving controls. Implemented on the physics engine in
// engine/vehicle/; the play scene adjusts it only through VehicleRunState.
#include <array>
#include <memory>
#include <string>

#include "platform/Behaviour.h"
#include "platform/Physics.h"

namespace engine {
class VehicleSim;
}

// Consulted by the package every frame once installed; the play scene provides it. Without one
// installed (a driving sandbox) the package drives freely.
class VehicleRunState {
  public:
    virtual ~VehicleRunState() = default;
    virtual bool manager_present() const = 0;  // a play-scene manager exists
    virtual bool run_over() const = 0;         // no run is in progress
};

namespace VehiclePackage {
// The state is held weakly: once its owner is gone (the play scene replaced) the package reads
// no run state and drives freely, so it never consults a destroyed manager.
void set_run_state(std::weak_ptr<VehicleRunState> state);
// A scene component that is its own run state (the play-scene manager passes `this`).
template <class T>
requires std::is_base_of_v<Component, T> && std::is_base_of_v<VehicleRunState, T>
void set_run_state(T* component) {
    std::weak_ptr<VehicleRunState> w;
    if (component)
        if (auto owner = component->weak_from_this().lock())
            w = std::shared_ptr<VehicleRunState>(owner, component);
    set_run_state(std::move(w));
}
void clear_run_state();
VehicleRunState* run_state();  // null when none is installed or its owner is gone
}  // namespace VehiclePackage

// Handling values of a bus (data files give them per bus).
struct VehicleTuning {
    float mass = 2600;          // kg
    float engine_force = 9000;  // N at full gas in first gear
    float brake_force = 160;    // per wheel; 160 brakes the bus at about 8 m/s^2
    float max_speed_kmh = 110;
    float reverse_speed_kmh = 30;
    float max_steer_degrees = 32;
    float steer_speed = 2.5f;  // how fast the wheels turn toward the input, per second
    float suspension_stiffness = 30;
    float suspension_damping = 4.4f;
    float suspension_compression = 2.3f;
    float suspension_rest = 0.45f;  // m
    float wheel_friction = 2.2f;
    float roll_influence = 0.08f;
    float downforce = 1.0f;     // extra grip at speed
    float air_leveling = 1.0f;  // strength of the torque that levels the bus in the air
    int gears = 5;
};

class VehicleController : public Behaviour {
  public:
    VehicleTuning tuning;
    // The wheels: front-left, front-right, rear-left, rear-right (child objects of the bus).
    std::array<WheelCollider*, 4> wheels{};

    // The player vehicle the on-screen controls and keys drive (the last one enabled).
    static VehicleController* active_player();

    bool engine_running() const { return engine_running_; }
    void KillOrStartEngine();  // toggles the engine
    bool can_control = true;   // whether the player may drive
    // Semi-automatic: holding the brake at rest shifts into reverse, where the pedals swap, and
    // holding gas at rest shifts back. Reverse chosen with ChangeGear(-1) is kept instead: gas
    // backs up until ChangeGear picks a forward gear.
    bool semi_automatic_gear = false;
    bool automatic_gear = true;
    // The player's choice of gear, as a timed sequence (a short clutch pause): -1 reverse, 0
    // first forward gear.
    void ChangeGear(int gear);
    int current_gear() const { return gear_; }
    // The gear being shifted into during the clutch pause, otherwise the current one.
    int selected_gear() const;
    float speed_kmh() const { return speed_kmh_; }  // speedometer
    // Inputs 0..1 (gas, brake) and -1..1 (steer); the package sets them from the player each
    // frame while it has control.
    float gas_input = 0, brake_input = 0, steer_input = 0;
    // When set, the inputs above are taken as given (scripted driving) instead of read.
    bool external_input = false;
    int grounded_wheels() const;

    VehicleController();
    ~VehicleController() override;
    void on_create() override;
    void on_begin() override;
    void on_update() override;
    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;

  protected:
    bool engine_running_ = true;
    int gear_ = 0;
    float speed_kmh_ = 0;

  private:
    friend class engine::VehicleSim;
    std::unique_ptr<engine::VehicleSim> sim_;  // the raycast-suspension simulation
    float reverse_hold_ = 0;                   // semi-automatic: time the pedal asked to reverse
    int pending_gear_ = 0;                     // the gear of the shift under way
    bool reverse_chosen_ = false;              // reverse came from ChangeGear, not the pedals
    void Shift(int gear);                      // a shift of the gearbox's own (no choice)
};

class VehicleCamera : public Behaviour {
  public:
    static VehicleCamera* instance();
    enum class Mode { Chase, ThirdPerson };
    Mode mode = Mode::Chase;
    float distance = 15.0f;  // follow distance, from the target's origin
    float height = 5.0f;
    float rotation_damping = 3.0f;
    float height_damping = 2.0f;
    bool look_back_key = false;  // the look-back key is held

    void SetTarget(SceneObject* target);
    SceneObject* target() const { return target_.get(); }
    // Puts the camera straight behind the target at once.
    void ReplaceCamera();
    void ChangeCamera(Mode m) { mode = m; }
    // Whether the look-back view shows now (key, or a stopped run in third-person mode).
    bool looking_back() const;

    void on_late_update() override;
    void on_enable() override;
    void on_disable() override;

  protected:
    Handle<SceneObject> target_;

  private:
    float yaw_ = 0;    // current orbit yaw, degrees
    float cam_y_ = 0;  // current camera height (world)
    bool placed_ = false;
    float target_yaw(bool& valid) const;
};

// Shared settings of the package: the on-screen control mode, in the package's own order.
enum class MobileController { TouchScreen = 0, Gyro = 1, SteeringWheel = 2, Joystick = 3 };

class VehicleSettings {
  public:
    static VehicleSettings& instance();
    MobileController mobile_controller = MobileController::TouchScreen;
    bool mobile_controls_shown = true;  // the on-screen controls are drawn
};

// One on-screen driving control (gas, brake, steer left, steer right, the steering wheel).
class DrivingControlButton : public Component {
  public:
    enum class Kind { Gas, Brake, Left, Right, SteeringWheel } kind = Kind::Gas;
    bool pressed = false;
    float input = 0;  // 0..1 for pedals and arrows; -1..1 for the wheel
};

// The on-screen driving controls: shows the controls of the current mode and feeds them, with
// the keys and the gamepad, into the active player vehicle once per frame.
class DrivingControls : public Behaviour {
  public:
    static DrivingControls* instance();
    DrivingControlButton* gas = nullptr;
    DrivingControlButton* brake = nullptr;
    DrivingControlButton* left = nullptr;
    DrivingControlButton* right = nullptr;
    DrivingControlButton* wheel = nullptr;
    // Clears the pressed state of gas and brake (a resume must not drive off by itself).
    void ClearPedals();

    void on_update() override;
    void on_enable() override;
    void on_disable() override;
};
