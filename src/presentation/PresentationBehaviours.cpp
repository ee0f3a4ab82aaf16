/*
 * Ties class names used in scene files to the behaviour classes, with a reader for those that have
 * settings. Most reads pass the field's current value as the fallback, so a setting the file omits
 * keeps the default from the class. Classes registered without a reader take nothing from the file
 * here.
 */
#include "presentation/PresentationBehaviours.h"

#include <algorithm>

#include "platform/Assets.h"
#include "presentation/CameraBehaviours.h"
#include "presentation/MenuAnimations.h"
#include "presentation/RotateCamera.h"

void register_presentation_behaviours() {
    using BehaviourRegistry::add_class;
    add_class<RotateCamera>("RotateCamera", [](RotateCamera& c, const FieldReader& f) {
        c.orbitXSpeed = f.get_float("orbitXSpeed", c.orbitXSpeed);
        c.orbitYSpeed = f.get_float("orbitYSpeed", c.orbitYSpeed);
        c.minOrbitY = f.get_float("minOrbitY", c.minOrbitY);
        c.maxOrbitY = f.get_float("maxOrbitY", c.maxOrbitY);
        c.rotatespeed = f.get_float("rotatespeed", c.rotatespeed);
        // Target and current angle get the same value, so the camera starts at rest on the stored
        // yaw instead of gliding to it from 0.
        c.smoothedOrbitX = c.orbitX = f.get_float("orbitX", c.orbitX);
        c.smoothedOrbitY = c.orbitY = f.get_float("orbitY", c.orbitY);
        // Touched only when the file names it, leaving the enabled state alone otherwise.
        if (f.has("enabled")) c.set_enabled(f.get_bool("enabled", true));
    });
    add_class<MoveCamera>("MoveCamera", [](MoveCamera& m, const FieldReader& f) {
        m.Center = f.get_vec3("Center", m.Center);
    });
    add_class<InputManager>("InputManager");
    add_class<CameraController>("CameraController", [](CameraController& c, const FieldReader& f) {
        // Held to 0..1 because it is a share: a file value of 1.5 becomes 1.
        c._lerpRate = std::clamp(f.get_float("_lerpRate", c._lerpRate), 0.0f, 1.0f);
        c.Speed = f.get_float("Speed", c.Speed);
    });
    add_class<rotateobject>("rotateobject");
    add_class<FPSDisplay>("FPSDisplay");
    add_class<ScaleRawimage>("ScaleRawimage", [](ScaleRawimage& s, const FieldReader& f) {
        // input and scaleY are not read, since on_begin overwrites both.
        s.sensitivity = f.get_float("sensitivity", s.sensitivity);
        s.gravity = f.get_float("gravity", s.gravity);
    });
    add_class<BTScale>("BTScale", [](BTScale& b, const FieldReader& f) {
        // Without this reference BTScale::on_begin returns early and the element keeps its size.
        b.parentsize = f.get_ref<RectTransform>("parentsize");
        b.realwidth = f.get_float("realwidth", b.realwidth);
        b.realheight = f.get_float("realheight", b.realheight);
    });
    add_class<AnimationScript>("AnimationScript");
    add_class<AnimationTime>("AnimationTime", [](AnimationTime& a, const FieldReader& f) {
        a.animationTime = f.get_float("animationTime", a.animationTime);
    });
    add_class<ImageRotation>("ImageRotation", [](ImageRotation& r, const FieldReader& f) {
        r.speed = f.get_float("speed", r.speed);
        // These are the starting angles that on_update keeps adding to.
        r.rotationEuler = f.get_vec3("rotationEuler", r.rotationEuler);
    });
    add_class<Fading>("Fading", [](Fading& d, const FieldReader& f) {
        d.fadeOutTexture = f.get_texture("fadeOutTexture");
        d.fadeSpeed = f.get_float("fadeSpeed", d.fadeSpeed);
        d.drawDepth = f.get_int("drawDepth", d.drawDepth);
        d.alpha = f.get_float("alpha", d.alpha);
        d.fade = f.get_bool("fade", d.fade);
    });
}
