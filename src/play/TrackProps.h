#pragma once
// The small behaviours placed on track objects: rotators, the fan, the stop-and-go round pieces,
// the hovering helicopter, the particle hazard, a pulsing colour, an empty marker, and the two
// anchor-snap helpers of endless sections and of the finish gate. None of them knows about the
// run; all motion is in game time about the object's own axes.
#include <functional>
#include <memory>
#include <string>

#include "platform/Behaviour.h"
#include "platform/Physics.h"
#include "platform/Render.h"
#include "platform/WaypointMover.h"

// Turns X, Y, Z degrees per second about the local axes.
class Rotate : public Behaviour {
  public:
    float X = 0, Y = 0, Z = 0;
    void on_update() override;
};

// Turns 25 degrees per second about the local z axis.
class Rotate_Fan : public Behaviour {
  public:
    void on_update() override;
};

// A round platform piece named "1".."4". All pieces turn while the shared flag is on; the piece
// whose number is expected next meeting a stop marker (tagged "Round") stops them all for 3 s.
class Rotate_Round : public Behaviour {
    DECLARE_OPERATIONS(Rotate_Round)

  public:
    float Value = -30;  // degrees per second about local z

    // Shared by every piece.
    static bool Rotate;
    static int colliderName;  // the number whose stop contact counts next (1..4)

    // Puts the shared values back to their starting state (true, 2). Play scenes call it when
    // they are built; the first piece created where no other piece exists also does, so a
    // scene left during a stop cannot leave the flag off for every later scene.
    static void ResetShared();

    void StartRound();
    void on_create() override;
    void on_update() override;
    void on_trigger_enter(const Contact& c) override;
};

// Hovers 5 s at two points of its waypoint path, once per pass.
class Helicopter : public Behaviour {
  public:
    WaypointMover* sM = nullptr;
    void on_begin() override;
    void on_update() override;
};

// A hazard whose capsule collider is on 1.2 s out of every 5 s.
class Particle : public Behaviour {
  public:
    void on_begin() override;
    void on_disable() override;

  private:
    ::Collider* Collider = nullptr;
    Sequence EnableCollider();
};

// Pulses the green channel of a shared material between 0 and 1.
class Color_Points : public Behaviour {
  public:
    std::shared_ptr<Material> mat;
    void on_begin() override;
    void on_physics_step() override;
    float current() const { return clr; }

  private:
    float clr = 0;
    Color clr32{};
};

// An empty marker.
class Projectile : public Behaviour {};

// Moves the object onto an anchor: its origin and axes then coincide with the anchor's, and it
// is left without a parent.
void anchor_snap(Transform& object, Transform& anchor);

// On the root of an endless section: the section moves onto the anchor named by `path`.
class MapPooling : public Behaviour {
  public:
    std::string path;  // scene path of the anchor ("<section>/End")
    Transform* finishPoint = nullptr;
    std::string asset;  // the file it came from, for messages

    void FindFinishPoint();
    void MapPool();
};

// A marker in a level's track: at scene begin the play scene's finish gate is snapped onto it
// and shown.
class FinishGatePosition : public Behaviour {
  public:
    // Supplies the finish gate; the play scene sets it. Unset (or returning null): nothing.
    static std::function<SceneObject*()> finish_gate_provider;
    void on_begin() override;
};

// Registers the props (and the waypoint mover) with BehaviourRegistry:
//   Rotate {X, Y, Z}, Rotate_Fan, Rotate_Round {Value}, Helicopter, Particle,
//   Color_Points {mat: material name}, Projectile, MapPooling {path}, FinishGatePosition,
//   WaypointMover {waypoints: [[x,y,z], ...], speed, loop, face_direction}.
void register_track_props();
