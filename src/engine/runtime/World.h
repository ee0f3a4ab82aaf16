#pragma once
// The world: every loaded scene object, the frame loop, the scene registry and the scheduler of
// sequences and delayed calls. Platform calls (SceneObject::create, Time, Scenes, ...) go to the
// current world; exactly one world is current at a time.
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/runtime/WorldSystem.h"
#include "platform/Behaviour.h"
#include "platform/Scenes.h"

class InputSource;
class Animation;
class AudioSource;
class AudioOutput;

namespace engine {

struct SequenceEntry;
struct DelayedCall;

class World {
  public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The world platform calls go to. Creating a world makes it current.
    static World& current();
    static World* current_or_null();
    void make_current();

    // One frame of `real_dt` seconds of real time (capped at 1/3 s).
    void frame(float real_dt);
    // Runs n frames of exactly 1/60 s (headless pacing).
    void run_frames(int n, float real_dt = 1.0f / 60.0f);
    // Runs frames of 1/60 s until `seconds` of game time have passed (at least one frame).
    void run_seconds(float seconds);

    // Sound output; without one, sources are advanced headless (state and clip lengths only).
    void set_audio_output(AudioOutput* out) { audio_output_ = out; }
    void set_input_source(InputSource* in) { input_source_ = in; }
    InputSource* input_source() const { return input_source_; }
    void add_system(WorldSystem* s);
    void remove_system(WorldSystem* s);
    // A frame steps its game time in full: the steps it holds (with the remainder carried from
    // the last frame) all run. The limit only guards against a runaway accumulator: it is the
    // larger of `n` and the steps one frame's game time can hold. At time scales up to 1 the
    // default (17: 1/3 s of game time at most) is never reached; above 1 the limit grows with
    // the time scale, so physics keeps game time at every scale (a frame's real time is capped
    // at 1/3 s, so a frame has at most ceil(scale * 50 / 3) steps and cannot spiral).
    void set_max_physics_steps(int n) { max_physics_steps_ = n; }

    // --- scenes ---
    void register_scene(const std::string& name, Scenes::Builder build);
    bool scene_exists(const std::string& name) const { return scenes_.count(name) != 0; }
    void request_load(const std::string& name);
    void request_background_load(const std::string& name);
    bool background_load_pending() const { return !bg_load_.empty(); }
    // Replaces the scene right away (start-up and tests): destroys the unkept objects and builds
    // the named scene; its scene-begin steps run in the next frame.
    void load_now(const std::string& name);
    const std::string& scene_name() const { return scene_name_; }

    // --- objects ---
    SceneObject* create_object(const std::string& name, Transform* parent);
    void destroy_later(SceneObject* obj);
    void destroy_later(Component* c);
    void keep(SceneObject* obj);
    bool is_kept(const SceneObject* obj) const;
    SceneObject* find(const std::string& name_or_path) const;
    std::vector<SceneObject*> roots() const;
    const std::vector<std::shared_ptr<SceneObject>>& objects() const { return objects_; }
    // Components of the loaded objects; find and this leave out what is to be destroyed at the
    // end of the frame (an object, one of its ancestors, or the component itself).
    std::vector<Component*> components(bool include_inactive) const;
    // The same list narrowed to the components of one ComponentKind bit, from the lists the
    // world keeps by kind.
    std::vector<Component*> components_of_kind(uint32_t kind, bool include_inactive) const;
    // True from the destroy request until the end of the frame carries it out.
    bool destroy_pending(const SceneObject& obj) const;
    bool destroy_pending(const Component& c) const;

    // While a creation batch is open, the creation steps of new behaviours wait; closing the
    // batch runs them in order. Scene building and template copies use one each. What a
    // creation step creates is never queued to a batch opened outside that step: it is created
    // at once, or when a batch the step itself opened closes (a template copy it makes).
    void begin_creation_batch();
    void end_creation_batch();

    // --- lifecycle plumbing used by SceneObject and Behaviour ---
    void on_component_attached(Component& c);
    void on_active_changed(SceneObject& obj, bool was_active_in_hierarchy);
    void on_behaviour_enabled_changed(Behaviour& b, bool enabled);

    // --- scene begin and hooks ---
    // Scene begin for every behaviour due one (created, active and enabled, not begun, not
    // about to be destroyed). The frame runs it at its start and again before each later hook
    // pass (every physics step, every frame, after frame, GUI) and before contacts are
    // delivered, so that a behaviour arriving mid-frame begins before its first hook; a pass
    // already under way when it arrived does not run it.
    void run_scene_begins();
    // Whether the frame loop's hooks (physics step, every frame, after frame, GUI, contacts) run
    // for `b` now: begun, active and enabled, and not about to be destroyed.
    bool runs_hooks(const Behaviour& b) const;

    // --- sequences and delayed calls ---
    void start_sequence(Behaviour& owner, const std::string& name, Sequence seq);
    void stop_sequences(Behaviour& owner, const std::string* name);  // null: all
    size_t running_sequences(const Behaviour& owner, const std::string& name) const;
    size_t sequence_count() const;
    void invoke_later(Behaviour& owner, const std::string& name, float seconds);
    void cancel_invokes(Behaviour& owner, const std::string* name);
    bool is_invoking(const Behaviour& owner, const std::string& name) const;

    // --- time ---
    float delta_time() const { return delta_; }
    float unscaled_delta_time() const { return unscaled_delta_; }
    double time() const { return time_; }
    double unscaled_time() const { return unscaled_time_; }
    float time_scale() const { return time_scale_; }
    void set_time_scale(float s) { time_scale_ = s < 0 ? 0 : s; }
    uint64_t frame_count() const { return frame_; }
    // Which step of the frame is running (for diagnostics and tests).
    enum class Phase { Idle, Input, Begin, Physics, Update, Sequences, Late, Render, EndOfFrame };
    Phase phase() const { return phase_; }

  private:
    void run_creation(Behaviour& b);
    void activate_subtree(SceneObject& obj);
    void deactivate_subtree(SceneObject& obj);
    void resume(SequenceEntry& e);
    void run_sequence_step();
    void run_end_of_frame_waits();
    void run_delayed_calls();
    void sweep_sequences();
    void process_destruction();
    void destroy_now(SceneObject& obj, bool leave_parent = true);
    void tear_down(Component& c);
    void replace_scene(const std::string& name);
    template <class F>
    void for_each_behaviour(F&& f);

    std::vector<std::shared_ptr<SceneObject>> objects_;
    std::vector<Behaviour*> behaviours_;
    std::vector<Animation*> animations_;
    std::vector<AudioSource*> audio_sources_;
    // Components of each ComponentKind bit, in the order components() lists them: by their
    // object's creation, then by attachment.
    struct KindEntry {
        Component* c;
        uint64_t object_seq, attach_seq;
    };
    std::vector<KindEntry> kinded_[kComponentKindCount];
    uint64_t objects_created_ = 0, components_attached_ = 0;
    std::vector<SceneObject*> kept_;
    std::vector<SceneObject*> pending_destroy_;
    std::vector<Component*> pending_component_destroy_;
    std::vector<std::vector<Behaviour*>> creation_batches_;
    size_t batch_floor_ = 0;                  // batches open outside the running creation step
    std::vector<Behaviour*> unbegun_;         // attach order
    std::unordered_set<const void*> doomed_;  // objects and components with a destroy pending
    std::vector<WorldSystem*> systems_;
    std::vector<std::unique_ptr<SequenceEntry>> sequences_;
    std::vector<std::unique_ptr<DelayedCall>> delayed_;
    std::map<std::string, Scenes::Builder> scenes_;
    std::string scene_name_;
    std::string pending_load_;
    std::string bg_load_;
    uint64_t bg_load_frame_ = 0;

    float delta_ = 0, unscaled_delta_ = 0;
    double time_ = 0, unscaled_time_ = 0, physics_accumulator_ = 0;
    float time_scale_ = 1;
    uint64_t frame_ = 0;
    int max_physics_steps_ = 17;
    Phase phase_ = Phase::Idle;
    AudioOutput* audio_output_ = nullptr;
    InputSource* input_source_ = nullptr;
    void advance_animations();
    void advance_audio();
    void forget_component(Component& c);
};

// Opens a creation batch for its lifetime (tests building objects by hand use it so that every
// field is set before the creation steps run).
class CreationBatch {
  public:
    CreationBatch() { World::current().begin_creation_batch(); }
    ~CreationBatch() { World::current().end_creation_batch(); }
    CreationBatch(const CreationBatch&) = delete;
    CreationBatch& operator=(const CreationBatch&) = delete;
};

}  // namespace engine

// Gives the world access to the private parts of scene objects and behaviours.
class WorldAccess {
  public:
    static void set_world(SceneObject& o, void* w) { o.world_ = w; }
    static void set_creation_seq(SceneObject& o, uint64_t n) { o.creation_seq_ = n; }
    static uint64_t creation_seq(const SceneObject& o) { return o.creation_seq_; }
    static void set_parent_raw(SceneObject& o, SceneObject* p) {
        o.parent_ = p;
        o.refresh_active_in_hierarchy();
        o.transform_.restamp();
        SceneObject::note_hierarchy_change();
    }
    static std::vector<SceneObject*>& children(SceneObject& o) { return o.children_; }
    static void mark_destroyed(SceneObject& o) { o.destroyed_ = true; }
    static void mark_destroyed(Component& c) { c.destroyed_ = true; }
    static void set_active_raw(SceneObject& o, bool a) {
        o.active_self_ = a;
        o.refresh_active_in_hierarchy();
    }
    static SceneObject* new_object(const std::string& name) { return new SceneObject(name); }
    static std::vector<std::shared_ptr<Component>>& components(SceneObject& o) {
        return o.components_;
    }
    static bool& created(Behaviour& b) { return b.created_; }
    static bool& begun(Behaviour& b) { return b.begun_; }
    static bool& enable_state(Behaviour& b) { return b.enable_hook_state_; }
    static bool& enabled_raw(Behaviour& b) { return b.enabled_; }
};
