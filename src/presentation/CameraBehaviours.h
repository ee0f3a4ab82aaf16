#pragma once
// Small camera and touch-look behaviours: a camera drifting round a wandering point, a pointer
// drag event with a listener that turns its object, a drag-to-turn behaviour with two excluded
// screen zones (its gain is 0, so it never turns), and a frame counter that does nothing.
#include <functional>
#include <vector>

#include "platform/Behaviour.h"
#include "platform/Math.h"
#include "platform/Ui.h"

class MoveCamera : public Behaviour {
    DECLARE_OPERATIONS(MoveCamera)
  public:
    Vec3 Center{};  // the wandering point the camera is drawn towards
    Vec3 v{};       // velocity per frame (no damping, no frame-time factor)
    void on_update() override;
    // Moves Center by a random step inside a circle of radius 5 in the horizontal plane.
    void MoveCenter();
};

class InputManager : public Behaviour {
    DECLARE_OPERATIONS(InputManager)
  public:
    using Handler = std::function<void(float xMovement, float yMovement)>;
    // The subscribers of pointer drags; a subscription is removed by the id it was given.
    struct Event {
        int subscribe(Handler h);
        void unsubscribe(int id);
        void invoke(float x, float y) const;
        size_t size() const { return handlers.size(); }
        std::vector<std::pair<int, Handler>> handlers;
        int next_id = 1;
    };
    static Event MouseMoved;

    float _xMovement = 0;
    float _yMovement = 0;
    void on_update() override { InvokeActionOnInput(); }
    void InvokeActionOnInput();
    void OnMouseMoved(float xmovement, float ymovement);
};

class CameraController : public Behaviour {
    DECLARE_OPERATIONS(CameraController)
  public:
    float _lerpRate = 0.1f;  // share of the turn rate removed every frame, 0..1
    float _xRotation = 0;
    float _yYRotation = 0;
    float Speed = 2;
    void on_begin() override;
    void on_update() override;
    void on_destroy() override;
    void Rotate(float xMovement, float yMovement);

  private:
    int subscription_ = 0;
};

class rotateobject : public Behaviour {
    DECLARE_OPERATIONS(rotateobject)
  public:
    static constexpr float kGain = 0;  // the turn gain: 0, so the object keeps its orientation
    Rect myRect, myRect1;              // the excluded zones, GUI pixels from the top left
    Vec2 e{}, e1{};                    // the pointer position as the GUI pass last saw it
    void on_update() override;
    void on_gui() override;

  private:
    void layout();
};

class FPSDisplay : public Behaviour {
    DECLARE_OPERATIONS(FPSDisplay)
};
