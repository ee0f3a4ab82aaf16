#pragma once
// The garage's showcase camera: orbits slowly by itself and follows one moving finger; the
// menus switch it on and off through RotateCamera::instance. It turns the object it sits on
// (a pivot with the camera as a child at a distance).
#include "platform/Behaviour.h"
#include "platform/Handle.h"
#include "platform/Math.h"

class RotateCamera : public Behaviour {
    DECLARE_OPERATIONS(RotateCamera)
  public:
    static Handle<RotateCamera> instance;  // the most recently created showcase camera

    float smoothedOrbitX = 0;  // target yaw
    float smoothedOrbitY = 0;  // target pitch
    float orbitXSpeed = 10;
    float orbitYSpeed = 10;
    float minOrbitY = -20;
    float maxOrbitY = 80;
    Quat orbitRotation{};
    float orbitX = 0;
    float orbitY = 0;
    float rotatespeed = 5;  // degrees per second when not dragged

    void on_create() override;
    void on_update() override { FPS_1(); }
    void FPS_1();
};
