/*
 * Runs a behaviour's operations and timed sequences by name, and answers the Time, Scenes and
 * Random calls of game code. A name is looked up in the behaviour's operation table and its
 * argument fitted to the declared kind before anything runs; a miss is logged and changes nothing.
 * Sequences, delayed invokes, clocks and scenes are kept by the current World, so these calls need
 * one, while the random functions share one generator here.
 */
#include "platform/Behaviour.h"

#include <random>

#include "engine/runtime/World.h"
#include "platform/Globals.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Time.h"

// The flag changes before the World is told, so whatever it runs in response already reads the new
// value. Setting the same value again tells it nothing.
void Behaviour::set_enabled(bool e) {
    if (enabled_ == e) return;
    enabled_ = e;
    engine::World::current().on_behaviour_enabled_changed(*this, e);
}

bool Behaviour::is_active_and_enabled() const {
    return enabled_ && !is_destroyed() && object().active_in_hierarchy();
}

void Behaviour::start_sequence(const std::string& name, Sequence seq) {
    engine::World::current().start_sequence(*this, name, std::move(seq));
}

bool Behaviour::call(const std::string& name, OpArg arg) {
    const OperationTable::Operation* op = operations().operation(name);
    if (!op) {
        Log::warning("No operation named \"" + name + "\" on " + type_name() + "; nothing is run.");
        return false;
    }
    if (!fit_argument(arg, op->arg)) {
        Log::warning(type_name() + "." + name + " takes " + describe(op->arg) + ", not " +
                     describe(kind_of(arg)) + "; nothing is run.");
        return false;
    }
    // A known name with a fitting argument is not yet a success: the result is the one run_step
    // gives.
    return run_step(type_name() + "." + name, [&] { op->call(*this, arg); });
}

void Behaviour::start_sequence(const std::string& name, OpArg arg) {
    const OperationTable::SequenceMaker* s = operations().sequence(name);
    if (!s) {
        Log::warning("No timed sequence named \"" + name + "\" on " + type_name() +
                     "; nothing is started.");
        return;
    }
    if (!fit_argument(arg, s->arg)) {
        Log::warning("The timed sequence " + type_name() + "." + name + " takes " +
                     describe(s->arg) + ", not " + describe(kind_of(arg)) +
                     "; nothing is started.");
        return;
    }
    // An inactive object starts nothing, without a warning. Only the object's activity counts
    // here, not enabled_, and the overload taking a ready Sequence makes no such check itself.
    if (!object().active_in_hierarchy()) return;
    start_sequence(name, s->make(*this, arg));
}

void Behaviour::stop_sequence(const std::string& name) {
    engine::World::current().stop_sequences(*this, &name);
}
// Null in place of a name means all of this behaviour's sequences; cancel_all_invokes does the
// same for invokes.
void Behaviour::stop_all_sequences() { engine::World::current().stop_sequences(*this, nullptr); }
size_t Behaviour::running_sequences(const std::string& name) const {
    return engine::World::current().running_sequences(*this, name);
}

void Behaviour::invoke_later(const std::string& name, float seconds) {
    engine::World::current().invoke_later(*this, name, seconds);
}
void Behaviour::cancel_invoke(const std::string& name) {
    engine::World::current().cancel_invokes(*this, &name);
}
void Behaviour::cancel_all_invokes() { engine::World::current().cancel_invokes(*this, nullptr); }
bool Behaviour::is_invoking(const std::string& name) const {
    return engine::World::current().is_invoking(*this, name);
}

// ---------------------------------------------------------------- Time, Scenes, Random

namespace Time {
float delta_time() { return engine::World::current().delta_time(); }
float unscaled_delta_time() { return engine::World::current().unscaled_delta_time(); }
double time() { return engine::World::current().time(); }
double unscaled_time() { return engine::World::current().unscaled_time(); }
float time_scale() { return engine::World::current().time_scale(); }
void set_time_scale(float s) { engine::World::current().set_time_scale(s); }
// A constant, so it does not follow time_scale.
float fixed_delta_time() { return kPhysicsStep; }
uint64_t frame_count() { return engine::World::current().frame_count(); }
}  // namespace Time

namespace Scenes {
void register_scene(const std::string& name, Builder build) {
    engine::World::current().register_scene(name, std::move(build));
}
bool exists(const std::string& name) { return engine::World::current().scene_exists(name); }
void load(const std::string& name) { engine::World::current().request_load(name); }
void load_in_background(const std::string& name) {
    engine::World::current().request_background_load(name);
}
bool background_load_pending() { return engine::World::current().background_load_pending(); }
const std::string& current() { return engine::World::current().scene_name(); }
}  // namespace Scenes

namespace Random {
namespace {
std::mt19937& gen() {
    static std::mt19937 g(12345);
    // Reseeds with the starting value, so that draws after a reset repeat those of a fresh start.
    static const GlobalReset reset([] { g.seed(12345); });
    return g;
}
}  // namespace
void seed(uint32_t s) { gen().seed(s); }
int range(int lo, int hi) {
    // hi is excluded: range(0, 3) gives 0, 1 or 2, hence the hi - 1 for a distribution that
    // includes both ends. An empty or reversed range gives lo and leaves the generator where it
    // was.
    if (hi <= lo) return lo;
    return std::uniform_int_distribution<int>(lo, hi - 1)(gen());
}
float range(float lo, float hi) {
    if (hi <= lo) return lo;
    return std::uniform_real_distribution<float>(lo, hi)(gen());
}
float value() { return range(0.0f, 1.0f); }
Vec2 inside_unit_circle() {
    // Draws from the enclosing square until a point falls in the circle, which keeps the spread
    // even over the area: (0.6, 0.6) sums to 0.72 and is kept, (0.9, 0.9) to 1.62 and is drawn
    // again. The number of draws used therefore varies.
    for (;;) {
        Vec2 p{range(-1.0f, 1.0f), range(-1.0f, 1.0f)};
        if (p.x * p.x + p.y * p.y <= 1.0f) return p;
    }
}
}  // namespace Random
