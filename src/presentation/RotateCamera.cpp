/*
 * Each frame moves a target yaw and pitch by finger drag or steady drift, eases the current angles
 * towards it, then slerps the object's rotation towards those angles.
 */
#include "presentation/RotateCamera.h"

#include <algorithm>

#include "platform/Globals.h"
#include "platform/Input.h"
#include "platform/Time.h"

Handle<RotateCamera> RotateCamera::instance;
namespace {
const GlobalReset reset_instance([] { RotateCamera::instance.reset(); });
}

void RotateCamera::declare_operations(OperationsOf<RotateCamera>& ops) {
    ops.operation("FPS_1", &RotateCamera::FPS_1);
}

void RotateCamera::on_create() { instance = handle<RotateCamera>(); }

void RotateCamera::FPS_1() {
    const float dt = Time::delta_time();
    if (Input::touch_count() == 1 && Input::touch(0).phase == TouchPhase::Moved) {
        const Vec2 d = Input::touch(0).delta_position;
        smoothedOrbitX += dt * (d.x * orbitXSpeed * 3);
        smoothedOrbitY += dt * (d.y * orbitYSpeed * -3);
    } else {
        smoothedOrbitX += dt * rotatespeed;
    }
    // Limiting the target too means a drag past the end stores no excess to undo before the pitch
    // can come back.
    smoothedOrbitY = std::clamp(smoothedOrbitY, minOrbitY, maxOrbitY);
    // At 60 frames per second this closes 5% of the gap per frame.
    orbitX = mathf::lerp(orbitX, smoothedOrbitX, dt * 3);
    orbitY = std::clamp(mathf::lerp(orbitY, smoothedOrbitY, dt * 3), minOrbitY, maxOrbitY);
    orbitRotation = Quat::euler(-orbitY, orbitX, 0);
    transform().set_local_rotation(
        Quat::slerp(transform().local_rotation(), orbitRotation, dt * 1.4f));
}
