// The drivable bus: per-frame upkeep (player input, the play scene's adjustments, gears, engine
// sound) here; the physics of the wheels runs in VehicleSim inside each physics step.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/vehicle/VehicleSetup.h"
#include "engine/vehicle/VehicleSim.h"
#include "platform/Audio.h"
#include "platform/Globals.h"
#include "platform/Input.h"
#include "platform/Time.h"
#include "platform/Vehicle.h"

namespace {
// Weak, so that this link does not keep a finished run alive; once its owner lets go, run_state()
// gives null.
std::weak_ptr<VehicleRunState> g_run_state;
const GlobalReset reset_run_state([] { g_run_state.reset(); });
std::vector<VehicleController*>& enabled_controllers() {
    static std::vector<VehicleController*> list;
    return list;
}
constexpr float kClutchSeconds = 0.2f;
constexpr float kReverseHoldSeconds = 0.25f;  // semi-automatic: hold brake at rest to reverse
constexpr float kStandstill = 0.5f;           // m/s
}  // namespace

namespace VehiclePackage {
void set_run_state(std::weak_ptr<VehicleRunState> state) { g_run_state = std::move(state); }
void clear_run_state() { g_run_state.reset(); }
// A run state that is also a scene component can be destroyed while a shared pointer still holds
// it, and then counts as absent. The returned pointer owns nothing: fetch it anew for each use
// instead of storing it.
VehicleRunState* run_state() {
    auto s = g_run_state.lock();
    if (auto* c = dynamic_cast<Component*>(s.get()); c && c->is_destroyed()) return nullptr;
    return s.get();
}
}  // namespace VehiclePackage

VehicleSettings& VehicleSettings::instance() {
    static VehicleSettings settings;
    // The reset assigns into the same object, so references handed out earlier stay valid.
    static const GlobalReset reset([] { settings = VehicleSettings{}; });
    return settings;
}

// The controller enabled last is the one the player drives; on_update reads the pedals for no
// other.
VehicleController* VehicleController::active_player() {
    auto& list = enabled_controllers();
    return list.empty() ? nullptr : list.back();
}

VehicleController::VehicleController() : sim_(std::make_unique<engine::VehicleSim>(*this)) {}
VehicleController::~VehicleController() { std::erase(enabled_controllers(), this); }

int VehicleController::grounded_wheels() const {
    int n = 0;
    for (auto* w : wheels) n += w && w->is_grounded();
    return n;
}

// With the engine off the simulation takes no gas, but brakes and steering still work.
void VehicleController::KillOrStartEngine() { engine_running_ = !engine_running_; }

// For a gear the driver picks. Choosing reverse here suspends the semi-automatic pedal logic in
// on_update until a forward gear is chosen through this method; Shift alone leaves that choice
// untouched.
void VehicleController::ChangeGear(int gear) {
    reverse_chosen_ = gear < 0;
    reverse_hold_ = 0;
    Shift(gear);
}

// During a shift this reports the gear being engaged, since gear_ changes only once the clutch
// time has passed.
int VehicleController::selected_gear() const { return sim_->changing_gear ? pending_gear_ : gear_; }

void VehicleController::Shift(int gear) {
    // Reverse is -1 and forward gears count from 0, so 5 gears allow -1 to 4. A gear count below 1
    // still leaves gear 0.
    gear = std::clamp(gear, -1, std::max(1, tuning.gears) - 1);
    if (!object().active_in_hierarchy() || !has_been_created()) {
        gear_ = gear;  // no sequence can run on an inactive bus: the gear is set at once
        return;
    }
    // An unfinished shift must not write its older gear after this one.
    stop_sequence("ChangeGear");
    engine::VehicleSim* sim = sim_.get();
    // The values are passed as parameters because a coroutine copies those into its own frame;
    // captures would be lost with the lambda object, which is gone when the wait ends.
    auto shift = [](VehicleController* self, engine::VehicleSim* s, int g) -> Sequence {
        s->changing_gear = true;  // clutch open: no drive for a moment
        co_await wait_seconds(kClutchSeconds);
        self->gear_ = g;
        s->changing_gear = false;
    };
    // A sequence stopped halfway never reaches its own line that clears this flag.
    sim->changing_gear = false;
    pending_gear_ = gear;
    start_sequence("ChangeGear", shift(this, sim, gear));
}

void VehicleController::on_create() {
    engine::fill_wheels_from_children(*this);
    if (auto* rb = object().get_component<RigidBody>()) rb->mass = tuning.mass;
}

// Repeats the wheel and mass setup to pick up what was set since on_create. It has to come before
// capture_mounts, which records the mounting point of each wheel once and skips that wheel
// afterwards.
void VehicleController::on_begin() {
    engine::fill_wheels_from_children(*this);
    if (auto* rb = object().get_component<RigidBody>()) rb->mass = tuning.mass;
    sim_->capture_mounts();
    sim_->attach();
}

void VehicleController::on_enable() {
    auto& list = enabled_controllers();
    std::erase(list, this);
    list.push_back(this);
    // Does nothing when the simulation already listens to the current physics world.
    sim_->attach();
}

void VehicleController::on_disable() {
    std::erase(enabled_controllers(), this);
    sim_->detach();
    // If a shift is cut short here, a flag left set would hold the gas at zero after the bus is
    // enabled again.
    sim_->changing_gear = false;
}

void VehicleController::on_destroy() {
    std::erase(enabled_controllers(), this);
    sim_->detach();
}

namespace {

struct PlayerInput {
    float gas = 0, brake = 0, steer = 0;
};

// Analog input replaces the keyboard axes, and the on-screen controls are merged on top. Pedals
// take the stronger source, so key gas of 0.4 with a fully pressed button gives 1, while steering
// adds up, so left and right together cancel. The clamps at the end bring the sums back into
// range.
PlayerInput read_player() {
    PlayerInput in;
    const InputState& st = Input::state();
    if (st.has_analog) {
        in.gas = st.gas;
        in.brake = st.brake;
        in.steer = st.steer;
    } else {
        float v = Input::axis("Vertical");
        in.gas = std::max(v, 0.0f);
        in.brake = std::max(-v, 0.0f);
        in.steer = Input::axis("Horizontal");
    }
    DrivingControls* dc = DrivingControls::instance();
    if (dc && dc->is_active_and_enabled()) {
        // A pressed button that reports no amount counts as fully pressed.
        auto amount = [](DrivingControlButton* b) { return b->input > 0 ? b->input : 1.0f; };
        if (dc->gas && dc->gas->pressed) in.gas = std::max(in.gas, amount(dc->gas));
        if (dc->brake && dc->brake->pressed) in.brake = std::max(in.brake, amount(dc->brake));
        switch (VehicleSettings::instance().mobile_controller) {
            case MobileController::TouchScreen:
                if (dc->left && dc->left->pressed) in.steer -= amount(dc->left);
                if (dc->right && dc->right->pressed) in.steer += amount(dc->right);
                break;
            case MobileController::SteeringWheel:
            case MobileController::Joystick:
                // Read without asking for `pressed`, so the wheel steers for as long as its input
                // is not zero.
                if (dc->wheel) in.steer += dc->wheel->input;
                break;
            case MobileController::Gyro:  // no tilt sensor on the desktop: keys only
                break;
        }
    }
    in.gas = std::clamp(in.gas, 0.0f, 1.0f);
    in.brake = std::clamp(in.brake, 0.0f, 1.0f);
    in.steer = std::clamp(in.steer, -1.0f, 1.0f);
    return in;
}

}  // namespace

void VehicleController::on_update() {
    VehicleRunState* rs = VehiclePackage::run_state();
    // Without any run state the bus stays drivable; only a run state whose manager is absent stops
    // the update.
    if (rs && !rs->manager_present()) return;  // outside the play scene the bus stays inert
    const float dt = Time::delta_time();
    RigidBody* rb = object().get_component<RigidBody>();

    if (rs && rs->run_over()) {
        // The run has stopped: no player input, and the bus eases to a halt.
        gas_input = 0;
        brake_input = 0;
        // Takes off a share of 2 * dt each frame: at dt 0.02 a speed of 20 m/s drops to 19.2.
        if (rb) rb->set_velocity(Vec3::lerp(rb->velocity(), Vec3{}, 2 * dt));
    } else if (!external_input && active_player() == this) {
        PlayerInput in = read_player();
        if (semi_automatic_gear && !reverse_chosen_) {
            // The brake pedal reverses once the bus stands; in reverse the pedals swap. A reverse
            // the player chose is left alone: there gas backs up until they choose a forward gear.
            float fwd = sim_->forward_speed();
            if (gear_ >= 0 && !sim_->changing_gear) {
                // The brake must be held alone, below standstill speed, for the whole hold time; a
                // frame that breaks the condition restarts the count. This keeps an ordinary stop
                // from running straight into reverse.
                bool wants_reverse = in.brake > 0 && in.gas == 0 && std::fabs(fwd) < kStandstill;
                reverse_hold_ = wants_reverse ? reverse_hold_ + dt : 0;
                if (reverse_hold_ >= kReverseHoldSeconds) {
                    reverse_hold_ = 0;
                    // Shift and not ChangeGear, which would mark the reverse as the player's
                    // choice and shut off this logic, including the way back to forward.
                    Shift(-1);
                }
            } else if (gear_ < 0 && !sim_->changing_gear) {
                bool wants_forward = in.gas > 0 && in.brake == 0 && std::fabs(fwd) < kStandstill;
                reverse_hold_ = wants_forward ? reverse_hold_ + dt : 0;
                if (reverse_hold_ >= kReverseHoldSeconds) {
                    reverse_hold_ = 0;
                    Shift(0);
                }
                // Swapped only after the test above has read the pedals as pressed. From here on
                // the brake pedal supplies the gas that drives the bus backwards.
                std::swap(in.gas, in.brake);
            }
        }
        gas_input = in.gas;
        brake_input = in.brake;
        steer_input = in.steer;
    }

    // Forward gears follow the speed.
    if (automatic_gear && gear_ >= 0 && !sim_->changing_gear) {
        int gears = std::max(1, tuning.gears);
        float fwd = sim_->forward_speed();
        // The two thresholds lie apart so that the gears do not flip back and forth. With 100 km/h
        // over 5 gears, gear 0 tops out at 20 km/h: it shifts up above 18.4, and gear 1 returns
        // only below 15.
        if (gear_ < gears - 1 && fwd > 0.92f * sim_->gear_top_speed(gear_))
            Shift(gear_ + 1);
        else if (gear_ > 0 && fwd < 0.75f * sim_->gear_top_speed(gear_ - 1))
            Shift(gear_ - 1);
    }

    // Engine sound (an audio source on the bus whose clip is named "engine..."): its pitch
    // follows the revs of the current gear.
    AudioSource* sound = nullptr;
    // If several sources match, the last one is used.
    for (AudioSource* a : object().get_components<AudioSource>())
        if (a->clip && a->clip->name.find("engine") != std::string::npos) sound = a;
    if (sound) {
        if (engine_running_) {
            float top = sim_->gear_top_speed(gear_);
            float revs =
                top > 0 ? std::clamp(std::fabs(sim_->forward_speed()) / top, 0.0f, 1.2f) : 0;
            // Ranges from 0.7 at rest through 1.8 at the gear's top speed to 2.02 at the 1.2 cap
            // on revs.
            sound->pitch = 0.7f + 1.1f * revs;
            // Started only when silent, so the loop is not restarted every frame.
            if (!sound->is_playing()) {
                sound->loop = true;
                sound->play();
            }
        } else if (sound->is_playing()) {
            sound->stop();
        }
    }
}
