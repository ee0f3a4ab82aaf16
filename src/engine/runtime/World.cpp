/*
 * Drives a game world frame by frame: it owns the scene objects, runs their behaviours' hooks
 * phase by phase, and steps timed sequences and delayed calls. A component enters through
 * on_component_attached, is created at once, with its batch or on activation, begins before its
 * first frame hook and leaves through tear_down. destroy_later only queues and marks;
 * process_destruction does the work at the end of a frame, on a scene change or with the world.
 * Since hooks may change the lists being walked, passes work on copies or mark entries and sweep
 * them afterwards.
 */
#include "engine/runtime/World.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <typeinfo>

#include "platform/Animation.h"
#include "platform/Audio.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Time.h"
#include "platform/Ui.h"

namespace engine {

// One started coroutine and the behaviour it belongs to. The entry owns the coroutine frame, which
// sweep_sequences or the world's destructor destroys; stopping merely sets a flag.
struct SequenceEntry {
    Behaviour* owner = nullptr;
    // Tells whether `owner` still exists; it is tested before a waiting sequence is resumed,
    // because the raw pointer cannot tell.
    std::weak_ptr<Component> owner_alive;
    std::string name;
    Sequence::handle_type handle;
    bool stopped = false;
    // Set while the coroutine body is on the call stack. It must then be neither resumed again nor
    // destroyed, even if it has been stopped.
    bool running = false;
    bool finished() const { return stopped || !handle || handle.done(); }
};

// A named operation to be called once after a delay. A call that has been made is marked cancelled
// too, so one flag covers both ways of being over.
struct DelayedCall {
    Behaviour* owner = nullptr;
    std::weak_ptr<Component> owner_alive;
    std::string name;
    double delay = 0;
    double elapsed = 0;
    // The frame of the request; time counts from the next frame on, so even a delay of 0 does not
    // run in the same frame.
    uint64_t requested_frame = 0;
    bool cancelled = false;
};

namespace {
// The world that platform calls reach through World::current(). It changes when a world is
// created, destroyed or runs a frame.
World* g_current = nullptr;
std::vector<World*> g_live_worlds;     // so that destroying a world never leaves a dangling current
constexpr double kWaitEpsilon = 1e-5;  // float frame sums land a hair short of exact waits

// Runs one hook of a behaviour; a failure inside it (an absent reference) is logged and ends
// that hook only.
template <class F>
void run_hook(Behaviour& b, const char* hook, F&& f) {
    // The label is passed as a callable, so its string is built only if run_step asks for it and
    // not for each hook that is run.
    run_step([&] { return b.type_name() + "." + hook; }, std::forward<F>(f));
}

// Names the hook for error messages from the phase, so for_each_behaviour needs no name argument.
// It covers the four phases in which that pass is run.
const char* frame_hook_name(World::Phase phase) {
    switch (phase) {
        case World::Phase::Physics:
            return "on_physics_step";
        case World::Phase::Update:
            return "on_update";
        case World::Phase::Late:
            return "on_late_update";
        case World::Phase::Render:
            return "on_gui";
        default:
            return "hook";
    }
}

// Calls `f` for each system registered when the call starts, on a copy of the list (a system may
// add or remove systems); there are only a few, so the copy lives on the stack.
template <class F>
void each_system(const std::vector<WorldSystem*>& systems, F&& f) {
    constexpr size_t kOnStack = 8;
    if (systems.size() > kOnStack) {
        // The unnamed copy lives until the loop ends, so `f` may change the original list.
        for (WorldSystem* s : std::vector(systems)) f(s);
        return;
    }
    // Left uninitialised on purpose: the first `n` slots are filled and no others are read.
    std::array<WorldSystem*, kOnStack> copy;
    const size_t n = systems.size();
    std::copy(systems.begin(), systems.end(), copy.begin());
    for (size_t i = 0; i < n; ++i) f(copy[i]);
}

// What the world keeps lists of that `c` is, worked out once per class: most components are
// neither, and a failing dynamic_cast compares class names along the whole class tree.
struct ClassKinds {
    // Compared by address, which is quick. Should one class have two type_info objects, it merely
    // gets a second entry with the same answers.
    const std::type_info* cls;
    bool animation, audio_source;
};
ClassKinds kinds_of(Component& c) {
    // One table per thread, so no lock is needed. The result is returned by value because a later
    // push_back may move the entries.
    thread_local std::vector<ClassKinds> known;
    const std::type_info* cls = &typeid(c);
    for (const ClassKinds& k : known)
        if (k.cls == cls) return k;
    known.push_back(
        {cls, dynamic_cast<Animation*>(&c) != nullptr, dynamic_cast<AudioSource*>(&c) != nullptr});
    return known.back();
}
}  // namespace

World::World() {
    // The newest world becomes the current one; the list lets the destructor hand that role back
    // to an older world.
    g_live_worlds.push_back(this);
    make_current();
}

World::~World() {
    make_current();  // destroy hooks run against this world
    // Destroy everything (kept objects too) with their hooks, then release.
    pending_load_.clear();
    bg_load_.clear();
    // Roots are enough, since destroy_now takes the children along.
    for (auto& o : objects_)
        if (!o->parent() && !o->is_destroyed()) destroy_later(o.get());
    process_destruction();
    // Stopping a sequence leaves its coroutine frame allocated, and no further frame will sweep
    // it, so what remains is destroyed here.
    for (auto& e : sequences_)
        if (e->handle) e->handle.destroy();
    sequences_.clear();
    objects_.clear();
    std::erase(g_live_worlds, this);
    // The most recently created of the remaining worlds takes over, or none.
    g_current = g_live_worlds.empty() ? nullptr : g_live_worlds.back();
}

World& World::current() {
    // No hidden world is made up: a platform call with no world is a fault of the caller.
    if (!g_current) throw std::logic_error("no world exists: create an engine::World first");
    return *g_current;
}
World* World::current_or_null() { return g_current; }
void World::make_current() { g_current = this; }

void World::add_system(WorldSystem* s) { systems_.push_back(s); }
void World::remove_system(WorldSystem* s) { std::erase(systems_, s); }

// ---------------------------------------------------------------- frame loop

template <class F>
void World::for_each_behaviour(F&& f) {
    run_scene_begins();  // arrivals since the last pass begin before their first hook
    // Snapshot: behaviours added during the pass first run in the next pass; what is removed
    // (or has not begun) when its turn comes does not run.
    std::vector<Behaviour*> snapshot = behaviours_;
    // destroy_later only queues, so a behaviour that an earlier hook asked to destroy can still be
    // examined; runs_hooks then leaves it out.
    for (Behaviour* b : snapshot)
        if (runs_hooks(*b)) run_hook(*b, frame_hook_name(phase_), [&] { f(*b); });
}

// The conditions are tested at the behaviour's turn, so disabling or destroying it in an earlier
// hook takes effect within the same pass.
bool World::runs_hooks(const Behaviour& b) const {
    return b.has_begun() && b.has_been_created() && b.is_active_and_enabled() &&
           !destroy_pending(b);
}

void World::run_scene_begins() {
    auto is_due = [this](const Behaviour* b) {
        return !b->is_destroyed() && !b->has_begun() && b->has_been_created() &&
               b->is_active_and_enabled() && !destroy_pending(*b);
    };
    // Most passes find nothing due (what waits is inactive or disabled): no copy then.
    if (std::none_of(unbegun_.begin(), unbegun_.end(), is_due)) return;
    // Behaviours added by these begins wait for the next call.
    std::vector<Behaviour*> due = unbegun_;
    for (Behaviour* b : due) {
        // Tested again, because an on_begin run earlier in this loop may have disabled, destroyed
        // or already begun this one.
        if (!is_due(b)) continue;
        // Set before the hook runs, so a nested call cannot begin it twice and a failing on_begin
        // is not repeated in the next pass.
        WorldAccess::begun(*b) = true;
        run_hook(*b, "on_begin", [b] { b->on_begin(); });
    }
    // Those that were not due stay listed and begin once they are active and enabled.
    std::erase_if(unbegun_, [](Behaviour* b) { return b->has_begun(); });
}

// Advances the world by one frame. The order of phases is a contract with game code: late hooks
// and rendering see what updates, animations, sequences and delayed calls did in the same frame.
void World::frame(float real_dt) {
    make_current();
    // A long stall is cut to a third of a second: after a 2 s hitch the game moves on by about
    // 0.333 s. Negative times become 0.
    real_dt = std::clamp(real_dt, 0.0f, 1.0f / 3.0f);
    ++frame_;
    unscaled_delta_ = real_dt;
    // Game time follows the time scale while unscaled time does not, so at scale 0 the game stands
    // still but audio goes on.
    delta_ = real_dt * time_scale_;
    unscaled_time_ += real_dt;
    time_ += delta_;

    phase_ = Phase::Input;
    if (input_source_) {
        InputState st;
        input_source_->poll(st);
        Input::set_state(st);
    }
    each_system(systems_, [&](WorldSystem* s) { s->poll_input(); });

    phase_ = Phase::Begin;
    run_scene_begins();

    phase_ = Phase::Physics;
    // Physics runs in fixed steps, and the remainder of a frame's time is carried over to the
    // next. A frame may therefore hold no step or several.
    physics_accumulator_ += delta_;
    // The frame's game time is stepped in full; the limit is never below what it holds.
    const int max_steps =
        std::max(max_physics_steps_, static_cast<int>(std::ceil(delta_ / Time::kPhysicsStep)) + 1);
    int steps = 0;
    // The tiny allowance keeps rounding from putting off a step whose time is complete.
    while (physics_accumulator_ + 1e-9 >= Time::kPhysicsStep) {
        if (steps == max_steps) {
            physics_accumulator_ = 0;  // a runaway accumulator: drop it rather than spiral
            break;
        }
        physics_accumulator_ -= Time::kPhysicsStep;
        ++steps;
        // Hooks come before the systems, so what a behaviour sets in on_physics_step is there when
        // the systems step.
        for_each_behaviour([](Behaviour& b) { b.on_physics_step(); });
        each_system(systems_, [&](WorldSystem* s) { s->physics_step(Time::kPhysicsStep); });
    }

    phase_ = Phase::Update;
    for_each_behaviour([](Behaviour& b) { b.on_update(); });
    advance_animations();
    each_system(systems_, [&](WorldSystem* s) { s->after_update(delta_); });

    phase_ = Phase::Sequences;
    run_sequence_step();
    run_delayed_calls();

    phase_ = Phase::Late;
    for_each_behaviour([](Behaviour& b) { b.on_late_update(); });

    phase_ = Phase::Render;
    each_system(systems_, [&](WorldSystem* s) { s->render(); });
    // Cleared just before the hooks that fill it again, so the list stays readable after the frame
    // until the next one reaches this point.
    Gui::clear_commands();
    for_each_behaviour([](Behaviour& b) { b.on_gui(); });

    phase_ = Phase::EndOfFrame;
    // Runs before the destruction and the scene change, so what these sequences request is still
    // carried out in this frame.
    run_end_of_frame_waits();
    process_destruction();
    if (!pending_load_.empty()) {
        // Moved out first: the scene's builder may itself request a load, which must then remain
        // pending for a later frame. A direct load also drops a background load that is waiting.
        std::string name = std::move(pending_load_);
        pending_load_.clear();
        bg_load_.clear();
        replace_scene(name);
    } else if (!bg_load_.empty() && frame_ > bg_load_frame_) {
        // A background load requested during frame 10 is passed over at the end of frame 10 and
        // happens at the end of frame 11.
        std::string name = std::move(bg_load_);
        bg_load_.clear();
        replace_scene(name);
    }
    // Destruction has just ended some sequences and owners; their coroutine frames are released
    // here instead of waiting for the next frame.
    sweep_sequences();
    // Placed after the scene change, so that sources of a new scene with play_on_awake start in
    // this same frame.
    advance_audio();
    each_system(systems_, [&](WorldSystem* s) { s->end_of_frame(); });
    phase_ = Phase::Idle;
}

void World::advance_animations() {
    for (Animation* a : std::vector(animations_)) {
        if (a->is_destroyed() || !a->object().active_in_hierarchy() || destroy_pending(*a))
            continue;
        // The first visit to an active animation only starts it; advancing begins one frame later.
        // An inactive one keeps its first visit until it is activated.
        if (!a->auto_started) {
            a->auto_started = true;
            if (a->play_automatically && !a->is_playing()) a->play();
            continue;  // starts at time 0 this frame
        }
        a->advance(delta_);
    }
}

void World::advance_audio() {
    for (AudioSource* s : std::vector(audio_sources_)) {
        if (s->is_destroyed()) continue;
        // The play count makes this a single automatic start, and it waits until the object is
        // active.
        if (s->play_on_awake && s->play_count() == 0 && s->object().active_in_hierarchy() &&
            !destroy_pending(*s))
            s->play();
        // Uses unscaled time, so slow motion or a time scale of 0 does not hold sounds back; only
        // the audio pause does.
        if (!AudioSettings::paused()) s->advance(unscaled_delta_);
    }
    if (audio_output_) audio_output_->update(unscaled_delta_);
}

// Takes a component out of the world's lists. It must run before the component is marked or
// released, as it still asks for its object, its kinds and its class.
void World::forget_component(Component& c) {
    // Each list is sorted by object: the entry is found among those of the component's object.
    const uint64_t object_seq = WorldAccess::creation_seq(c.object());
    for (int k = 0; k < kComponentKindCount; ++k) {
        if (!(c.kinds() & (1u << k))) continue;
        auto& list = kinded_[k];
        // A binary search finds the first entry of the object and a short walk then finds the
        // component. If it is not there, the whole list is searched, so no pointer stays behind.
        auto it =
            std::lower_bound(list.begin(), list.end(), object_seq,
                             [](const KindEntry& e, uint64_t seq) { return e.object_seq < seq; });
        while (it != list.end() && it->object_seq == object_seq && it->c != &c) ++it;
        if (it != list.end() && it->c == &c)
            list.erase(it);
        else
            std::erase_if(list, [&c](const KindEntry& e) { return e.c == &c; });
    }
    if (auto* b = component_cast<Behaviour>(&c)) {
        std::erase(behaviours_, b);
        std::erase(unbegun_, b);
    }
    const ClassKinds kinds = kinds_of(c);
    if (kinds.animation) std::erase(animations_, dynamic_cast<Animation*>(&c));
    if (kinds.audio_source) std::erase(audio_sources_, dynamic_cast<AudioSource*>(&c));
}

void World::run_frames(int n, float real_dt) {
    for (int i = 0; i < n; ++i) frame(real_dt);
}

// Counts game seconds: at time scale 0.5, one second takes 120 frames of 1/60 s. At least one
// frame is run, and a time scale of 0 ends the loop, which could otherwise not finish.
void World::run_seconds(float seconds) {
    double start = time_;
    do {
        frame(1.0f / 60.0f);
    } while (time_ - start + kWaitEpsilon < seconds && time_scale_ > 0);
}

// ---------------------------------------------------------------- scenes

void World::register_scene(const std::string& name, Scenes::Builder build) {
    scenes_[name] = std::move(build);
}

void World::request_load(const std::string& name) {
    if (!scene_exists(name)) {
        Log::warning("No scene named \"" + name + "\"; nothing is loaded.");
        return;
    }
    // Only noted here, so the caller's scene stays whole until the end of the frame. A later
    // request in the same frame replaces this one.
    pending_load_ = name;
}

void World::request_background_load(const std::string& name) {
    if (!scene_exists(name)) {
        Log::warning("No scene named \"" + name + "\"; nothing is loaded.");
        return;
    }
    bg_load_ = name;
    bg_load_frame_ = frame_;
}

// Replaces the scene before returning, unlike the two requests above. Pointers to objects that are
// not kept must not be used after the call.
void World::load_now(const std::string& name) {
    if (!scene_exists(name)) {
        Log::warning("No scene named \"" + name + "\"; nothing is loaded.");
        return;
    }
    replace_scene(name);
}

void World::replace_scene(const std::string& name) {
    for (auto& o : std::vector(objects_))
        if (!o->parent() && !is_kept(o.get()) && !o->is_destroyed()) destroy_later(o.get());
    // The old scene's destroy hooks run while scene_name_ still names the old scene.
    process_destruction();
    scene_name_ = name;
    // Holds back the creation steps until the builder is done, so on_create can find objects that
    // were built after its own.
    begin_creation_batch();
    try {
        scenes_[name]();
    } catch (const std::exception& e) {
        // A failed build does not stop the game: the objects made so far remain, and closing the
        // batch still creates them.
        Log::error("Building scene \"" + name + "\" failed: " + e.what());
    }
    end_creation_batch();
}

// ---------------------------------------------------------------- objects

SceneObject* World::create_object(const std::string& name, Transform* parent) {
    std::shared_ptr<SceneObject> obj(WorldAccess::new_object(name));
    WorldAccess::set_world(*obj, this);
    // Numbers rise in the order of objects_; the lists by kind are sorted by them.
    WorldAccess::set_creation_seq(*obj, ++objects_created_);
    objects_.push_back(obj);
    if (parent) obj->transform().set_parent(parent, false);
    // The world keeps the ownership; the pointer holds until the object's destruction is
    // processed.
    return obj.get();
}

void World::destroy_later(SceneObject* obj) {
    if (!obj || obj->is_destroyed()) return;
    // The set makes a second request for the same object do nothing, and it is what
    // destroy_pending looks up.
    if (doomed_.insert(obj).second) pending_destroy_.push_back(obj);
}

void World::destroy_later(Component* c) {
    if (!c || c->is_destroyed()) return;
    if (doomed_.insert(c).second) pending_component_destroy_.push_back(c);
}

bool World::destroy_pending(const SceneObject& obj) const {
    if (doomed_.empty()) return false;
    // A doomed ancestor counts as well, because its whole subtree goes with it.
    for (const SceneObject* o = &obj; o; o = o->parent())
        if (doomed_.count(o)) return true;
    return false;
}

bool World::destroy_pending(const Component& c) const {
    if (doomed_.empty()) return false;
    return doomed_.count(&c) != 0 || destroy_pending(c.object());
}

void World::keep(SceneObject* obj) {
    if (!obj) return;
    while (obj->parent()) obj = obj->parent();  // kept objects are whole root hierarchies
    if (!is_kept(obj)) kept_.push_back(obj);
}

// Climbs to the root first, so an object anywhere below a kept root counts as kept.
bool World::is_kept(const SceneObject* obj) const {
    while (obj && obj->parent()) obj = obj->parent();
    return std::find(kept_.begin(), kept_.end(), obj) != kept_.end();
}

// Roots in creation order, including inactive ones and those still waiting for their destruction.
std::vector<SceneObject*> World::roots() const {
    std::vector<SceneObject*> out;
    for (auto& o : objects_)
        if (!o->parent() && !o->is_destroyed()) out.push_back(o.get());
    return out;
}

// A plain name matches an active object at any depth, the oldest first. With a slash the search
// starts at the roots: "Car/Wheel/Hub" looks for "Wheel/Hub" below a root "Car", and "/Car"
// matches a root only.
SceneObject* World::find(const std::string& name_or_path) const {
    if (name_or_path.find('/') == std::string::npos) {
        for (auto& o : objects_)
            if (!o->is_destroyed() && o->name() == name_or_path && o->active_in_hierarchy() &&
                !destroy_pending(*o))
                return o.get();
        return nullptr;
    }
    std::string path = name_or_path;
    if (!path.empty() && path[0] == '/') path.erase(0, 1);
    auto slash = path.find('/');
    std::string root = path.substr(0, slash);
    std::string rest = slash == std::string::npos ? "" : path.substr(slash + 1);
    for (auto& o : objects_) {
        // Several roots may share the name; if one lacks the path or its target is inactive, the
        // next is tried.
        if (o->is_destroyed() || o->parent() || o->name() != root) continue;
        Transform* t = rest.empty() ? &o->transform() : o->transform().find(rest);
        if (t && t->object().active_in_hierarchy() && !destroy_pending(t->object()))
            return &t->object();
    }
    return nullptr;
}

// Activity is judged by the object: a disabled component on an active object is included.
std::vector<Component*> World::components(bool include_inactive) const {
    std::vector<Component*> out;
    for (auto& o : objects_) {
        if (o->is_destroyed()) continue;
        if (!include_inactive && !o->active_in_hierarchy()) continue;
        if (destroy_pending(*o)) continue;
        for (auto& c : o->components())
            if (!c->is_destroyed() && !destroy_pending(*c)) out.push_back(c.get());
    }
    return out;
}

// `kind` must be a single bit: 4 selects list 2, while 0 or a mix such as 6 gives an empty result.
// Reading one sorted list avoids a walk over every object.
std::vector<Component*> World::components_of_kind(uint32_t kind, bool include_inactive) const {
    std::vector<Component*> out;
    int k = 0;
    while (k < kComponentKindCount && kind != (1u << k)) ++k;
    if (k == kComponentKindCount) return out;
    for (const KindEntry& e : kinded_[k]) {
        Component* c = e.c;
        const SceneObject& o = c->object();
        if (o.is_destroyed() || c->is_destroyed()) continue;
        if (!include_inactive && !o.active_in_hierarchy()) continue;
        if (destroy_pending(*c)) continue;
        out.push_back(c);
    }
    return out;
}

// Batches nest: newly attached behaviours go to the innermost one, and each end closes one.
void World::begin_creation_batch() { creation_batches_.emplace_back(); }

void World::end_creation_batch() {
    if (creation_batches_.empty()) return;
    // Taken off the stack before any hook runs, so the list being walked cannot grow. An end
    // without a begin does nothing.
    std::vector<Behaviour*> batch = std::move(creation_batches_.back());
    creation_batches_.pop_back();
    for (Behaviour* b : batch) {
        // Some may have been created meanwhile, for example by being enabled while the batch was
        // open.
        if (b->is_destroyed() || b->has_been_created()) continue;
        if (!b->object().active_in_hierarchy()) continue;  // created on first activation
        run_creation(*b);
    }
}

void World::run_creation(Behaviour& b) {
    // What this step creates is created inside it: batches opened outside it do not hold it.
    struct Floor {
        // With two batches open the floor becomes 2, so a behaviour attached by on_create is
        // created at once. If the hook opens a third batch, 3 > 2 and that batch collects it. The
        // destructor restores the outer floor, also on an exception.
        size_t& floor;
        size_t outer;
        Floor(size_t& f, size_t now) : floor(f), outer(f) { floor = now; }
        ~Floor() { floor = outer; }
    } floor(batch_floor_, creation_batches_.size());
    // Set before the hook, so that switching its own object or enabled flag inside on_create does
    // not start creation again.
    WorldAccess::created(b) = true;
    run_hook(b, "on_create", [&b] { b.on_create(); });
    // A behaviour removed in its creation step (a second copy of a singleton) is never enabled.
    if (b.enabled() && b.object().active_in_hierarchy() && !WorldAccess::enable_state(b) &&
        !destroy_pending(b)) {
        WorldAccess::enable_state(b) = true;
        run_hook(b, "on_enable", [&b] { b.on_enable(); });
    }
}

void World::on_component_attached(Component& c) {
    const KindEntry entry{&c, WorldAccess::creation_seq(c.object()), ++components_attached_};
    for (int k = 0; k < kComponentKindCount; ++k) {
        if (!(c.kinds() & (1u << k))) continue;
        // Mostly the newest object's: the end of the list.
        auto& list = kinded_[k];
        // Orders by object first and then by attachment, so a component added late to an old
        // object is placed among that object's entries, not at the end.
        auto later = [](const KindEntry& a, const KindEntry& b) {
            return a.object_seq != b.object_seq ? a.object_seq < b.object_seq
                                                : a.attach_seq < b.attach_seq;
        };
        list.insert(std::upper_bound(list.begin(), list.end(), entry, later), entry);
    }
    // Systems hear of the component before its creation step, so their records exist when
    // on_create runs.
    each_system(systems_, [&](WorldSystem* s) { s->component_attached(c); });
    const ClassKinds kinds = kinds_of(c);
    if (kinds.animation) animations_.push_back(dynamic_cast<Animation*>(&c));
    if (kinds.audio_source) audio_sources_.push_back(dynamic_cast<AudioSource*>(&c));
    auto* b = component_cast<Behaviour>(&c);
    if (!b) return;
    behaviours_.push_back(b);
    unbegun_.push_back(b);
    // Three cases: an open batch above the floor collects it, an active object gets it created
    // now, and on an inactive object it waits for activate_subtree.
    if (creation_batches_.size() > batch_floor_) {
        creation_batches_.back().push_back(b);
    } else if (b->object().active_in_hierarchy()) {
        run_creation(*b);
    }
}

void World::on_active_changed(SceneObject& obj, bool was_active) {
    bool now = obj.active_in_hierarchy();
    if (was_active == now) return;
    if (now)
        activate_subtree(obj);
    else
        deactivate_subtree(obj);
}

void World::activate_subtree(SceneObject& obj) {
    // An object switched off itself stays inactive under an active parent, and so does everything
    // below it.
    if (!obj.active_self()) return;
    // A copy, since the hooks may attach or remove components; it also holds shared ownership
    // while they run.
    for (auto& c : std::vector(obj.components())) {
        auto* b = component_cast<Behaviour>(c.get());
        if (!b || b->is_destroyed()) continue;
        bool in_batch = false;
        for (auto& batch : creation_batches_)
            in_batch |= std::find(batch.begin(), batch.end(), b) != batch.end();
        if (in_batch) continue;  // the batch will create it
        if (!b->has_been_created()) {
            run_creation(*b);
        } else if (b->enabled() && !WorldAccess::enable_state(*b) && !destroy_pending(*b)) {
            WorldAccess::enable_state(*b) = true;
            run_hook(*b, "on_enable", [b] { b->on_enable(); });
        }
    }
    for (auto* ch : std::vector(obj.children())) activate_subtree(*ch);
}

void World::deactivate_subtree(SceneObject& obj) {
    for (auto& c : std::vector(obj.components())) {
        auto* b = component_cast<Behaviour>(c.get());
        if (!b || b->is_destroyed()) continue;
        stop_sequences(*b, nullptr);  // deactivation ends sequences, not delayed calls
        // This flag records that on_enable has been run, so on_disable answers it exactly once,
        // however the behaviour is switched off.
        if (WorldAccess::enable_state(*b)) {
            WorldAccess::enable_state(*b) = false;
            run_hook(*b, "on_disable", [b] { b->on_disable(); });
        }
    }
    // Children switched off themselves were inactive already and have nothing to end.
    for (auto* ch : std::vector(obj.children()))
        if (ch->active_self()) deactivate_subtree(*ch);
}

void World::on_behaviour_enabled_changed(Behaviour& b, bool enabled) {
    // On an inactive object the change has no effect yet; activate_subtree reads enabled() when
    // the time comes.
    if (!b.object().active_in_hierarchy()) return;
    if (enabled) {
        if (!b.has_been_created()) {
            run_creation(b);
            return;
        }
        if (!WorldAccess::enable_state(b) && !destroy_pending(b)) {
            WorldAccess::enable_state(b) = true;
            run_hook(b, "on_enable", [&b] { b.on_enable(); });
        }
    } else if (WorldAccess::enable_state(b)) {
        WorldAccess::enable_state(b) = false;
        run_hook(b, "on_disable", [&b] { b.on_disable(); });
    }
}

void World::process_destruction() {
    // Objects are marked destroyed here only: with nothing requested there is nothing to prune.
    if (pending_destroy_.empty() && pending_component_destroy_.empty()) return;
    // Destruction may request more destruction (hooks); loop until settled.
    while (!pending_destroy_.empty() || !pending_component_destroy_.empty()) {
        // Moved to a local list, because the hooks below may queue more while it is walked; the
        // outer loop picks those up.
        auto comps = std::move(pending_component_destroy_);
        pending_component_destroy_.clear();
        for (Component* c : comps) {
            if (c->is_destroyed()) continue;
            // Hooks run while the component is still in its object's list; it is removed from
            // there only afterwards.
            tear_down(*c);
            auto& list = WorldAccess::components(c->object());
            std::erase_if(list, [c](auto& p) { return p.get() == c; });
        }
        auto objs = std::move(pending_destroy_);
        pending_destroy_.clear();
        for (SceneObject* o : objs)
            if (!o->is_destroyed()) destroy_now(*o);
    }
    // Kept until the queues are empty, so hooks run above still see the doomed ones as pending.
    doomed_.clear();
    // kept_ holds raw pointers into objects_: prune it before the objects are released.
    std::erase_if(kept_, [](SceneObject* o) { return o->is_destroyed(); });
    std::erase_if(objects_, [](auto& o) { return o->is_destroyed(); });
}

// Ends a component's life: its sequences and delayed calls, its disable and destroy hooks, the
// systems' bookkeeping; from then on every handle to it reads absent.
void World::tear_down(Component& c) {
    if (auto* b = component_cast<Behaviour>(&c)) {
        stop_sequences(*b, nullptr);
        cancel_invokes(*b, nullptr);
        // A behaviour that was enabled gets on_disable before on_destroy, and one that was never
        // created gets no on_destroy.
        if (WorldAccess::enable_state(*b)) {
            WorldAccess::enable_state(*b) = false;
            run_hook(*b, "on_disable", [b] { b->on_disable(); });
        }
        if (b->has_been_created()) run_hook(*b, "on_destroy", [b] { b->on_destroy(); });
    }
    forget_component(c);
    // Told before the component is marked, so a system can still look it up in its own records.
    each_system(systems_, [&](WorldSystem* s) { s->component_destroyed(c); });
    WorldAccess::mark_destroyed(c);
}

// Destroys a subtree from the leaves up, so a child's on_destroy still finds its parent's
// components. It only marks; process_destruction releases the memory.
void World::destroy_now(SceneObject& obj, bool leave_parent) {
    // The children leave this object's list together afterwards, not one search at a time,
    // so tearing down a wide tree stays linear in its objects.
    for (auto* ch : std::vector(obj.children()))
        if (ch->parent() == &obj && !ch->is_destroyed())
            destroy_now(*ch, false);  // not moved away by a hook
    std::erase_if(WorldAccess::children(obj), [](SceneObject* ch) {
        if (!ch->is_destroyed()) return false;
        WorldAccess::set_parent_raw(*ch, nullptr);
        return true;
    });
    for (auto& c : std::vector(obj.components()))
        if (!c->is_destroyed()) tear_down(*c);
    // Only the top of the destroyed subtree takes itself out of its parent's list; for the levels
    // below, the parent has this done in one sweep.
    if (auto* p = obj.parent(); p && leave_parent) {
        std::erase(WorldAccess::children(*p), &obj);
        WorldAccess::set_parent_raw(obj, nullptr);
    }
    WorldAccess::mark_destroyed(obj);
}

// ---------------------------------------------------------------- sequences

void World::start_sequence(Behaviour& owner, const std::string& name, Sequence seq) {
    if (!seq.valid()) return;
    if (owner.is_destroyed() || !owner.object().active_in_hierarchy()) return;  // seq dies here
    auto e = std::make_unique<SequenceEntry>();
    e->owner = &owner;
    e->owner_alive = owner.weak_from_this();
    e->name = name;
    // From here on the entry owns the coroutine frame, and `seq` no longer destroys it.
    e->handle = seq.release();
    // The entry is on the heap, so the reference holds even if the sequence starts others and the
    // vector grows.
    SequenceEntry& ref = *e;
    sequences_.push_back(std::move(e));
    resume(ref);  // runs at once up to its first wait
}

void World::resume(SequenceEntry& e) {
    // Resuming a coroutine that is finished or already running is undefined behaviour, hence the
    // guard.
    if (e.finished() || e.running) return;
    e.running = true;
    e.handle.resume();
    e.running = false;
}

void World::stop_sequences(Behaviour& owner, const std::string* name) {
    for (auto& e : sequences_) {
        if (e->owner != &owner || e->stopped) continue;
        if (name && e->name != *name) continue;
        // Only marked: a sequence may be stopping itself, and its frame must not be destroyed
        // while it runs. No name means all of the owner's sequences.
        e->stopped = true;
    }
}

size_t World::running_sequences(const Behaviour& owner, const std::string& name) const {
    size_t n = 0;
    for (auto& e : sequences_) n += e->owner == &owner && e->name == name && !e->finished();
    return n;
}

size_t World::sequence_count() const {
    size_t n = 0;
    for (auto& e : sequences_) n += !e->finished();
    return n;
}

void World::run_sequence_step() {
    size_t count = sequences_.size();  // sequences started during the step wait for the next
    for (size_t i = 0; i < count && i < sequences_.size(); ++i) {
        SequenceEntry& e = *sequences_[i];
        if (e.finished() || e.running || e.owner_alive.expired()) continue;
        WaitState& w = e.handle.promise().wait;
        // A wait with begun_frame 12 is looked at from frame 13 on, so a wait takes at least one
        // frame.
        if (w.begun_frame >= frame_) continue;  // began this frame
        bool due = false;
        switch (w.kind) {
            case WaitKind::Seconds:
                w.elapsed += delta_;
                // Waiting 0.5 s in frames of 1/60 s takes 30 frames; the epsilon keeps a sum just
                // under 0.5 from costing a 31st. While game time stands still, only waits of 0 s
                // or less come due.
                due = w.elapsed + kWaitEpsilon >= w.seconds && (delta_ > 0 || w.seconds <= 0);
                break;
            case WaitKind::Frame:
                due = true;
                break;
            case WaitKind::Until:
                // The condition is asked once per frame; an empty one counts as fulfilled.
                due = !w.until || w.until();
                break;
            case WaitKind::None:
                due = true;
                break;
            // Left to run_end_of_frame_waits, later in the frame.
            case WaitKind::EndOfFrame:
                break;
        }
        if (due) resume(e);
    }
    sweep_sequences();
}

void World::run_end_of_frame_waits() {
    size_t count = sequences_.size();
    for (size_t i = 0; i < count && i < sequences_.size(); ++i) {
        SequenceEntry& e = *sequences_[i];
        if (e.finished() || e.running || e.owner_alive.expired()) continue;
        // There is no check of begun_frame here, so a wait begun earlier in this frame ends in
        // this frame.
        if (e.handle.promise().wait.kind == WaitKind::EndOfFrame) {
            // Closes this wait before the body goes on.
            e.handle.promise().wait.kind = WaitKind::None;
            resume(e);
        }
    }
}

void World::sweep_sequences() {
    std::erase_if(sequences_, [](std::unique_ptr<SequenceEntry>& e) {
        bool gone = e->finished() || e->owner_alive.expired();
        // A running coroutine is spared until a later sweep, since destroying one that is not
        // suspended is undefined behaviour.
        if (gone && !e->running) {
            if (e->handle) e->handle.destroy();
            return true;
        }
        return false;
    });
}

// ---------------------------------------------------------------- delayed calls

void World::invoke_later(Behaviour& owner, const std::string& name, float seconds) {
    const OperationTable::Operation* op = owner.operations().operation(name);
    // Checked at the request, so a wrong name is reported where it was made; an operation that
    // takes an argument is refused, as none could be supplied later.
    if (!op || op->arg != ArgKind::None) {
        Log::warning((op ? "The operation \"" + name + "\" takes an argument"
                         : "No operation named \"" + name + "\"") +
                     " on " + owner.type_name() + "; the delayed call is ignored.");
        return;
    }
    auto d = std::make_unique<DelayedCall>();
    d->owner = &owner;
    d->owner_alive = owner.weak_from_this();
    d->name = name;
    d->delay = seconds;
    d->requested_frame = frame_;
    delayed_.push_back(std::move(d));
}

void World::cancel_invokes(Behaviour& owner, const std::string* name) {
    // Marked, not erased, because an operation called from run_delayed_calls may cancel others
    // while pointers to them are held.
    for (auto& d : delayed_)
        if (d->owner == &owner && (!name || d->name == *name)) d->cancelled = true;
}

bool World::is_invoking(const Behaviour& owner, const std::string& name) const {
    for (auto& d : delayed_)
        if (d->owner == &owner && d->name == name && !d->cancelled) return true;
    return false;
}

void World::run_delayed_calls() {
    size_t count = delayed_.size();
    // Collected first and called afterwards, because an operation may add calls to delayed_. The
    // entries are on the heap, so the pointers survive its growth. Calls due in the same frame run
    // in the order of their requests.
    std::vector<DelayedCall*> due;
    for (size_t i = 0; i < count; ++i) {
        DelayedCall& d = *delayed_[i];
        if (d.cancelled || d.requested_frame >= frame_) continue;
        d.elapsed += delta_;
        if (d.elapsed + kWaitEpsilon >= d.delay && (delta_ > 0 || d.delay <= 0)) due.push_back(&d);
    }
    for (DelayedCall* d : due) {
        // Checked again, since a call made just before may have cancelled this one or destroyed
        // its owner.
        if (d->cancelled || d->owner_alive.expired() || d->owner->is_destroyed()) continue;
        // Set before the call, so the operation may request itself anew: is_invoking then reports
        // the new request only.
        d->cancelled = true;  // one shot
        d->owner->call(d->name);
    }
    std::erase_if(delayed_, [](auto& d) { return d->cancelled || d->owner_alive.expired(); });
}

}  // namespace engine

// Rethrows the current exception to learn its type for the log. Returning normally takes the
// coroutine to its final suspend point, so that one sequence ends and the exception does not reach
// the frame loop.
void Sequence::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& ex) {
        Log::error(std::string("A timed sequence failed: ") + ex.what());
    } catch (...) {
        Log::error("A timed sequence failed with an unknown error.");
    }
}
