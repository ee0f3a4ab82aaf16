#pragma once
// Small behaviours the scenes put on UI elements and decorations: a squash while an on-screen
// control is held, one-time fitting to the screen, late-started and speed-set animations, a
// steady z rotation and a full-screen fade.
#include <memory>

#include "platform/Animation.h"
#include "platform/Behaviour.h"
#include "platform/Math.h"
#include "platform/Ui.h"
#include "platform/Vehicle.h"

class ScaleRawimage : public Behaviour {
    DECLARE_OPERATIONS(ScaleRawimage)
  public:
    float input = 0.5f;
    float sensitivity = 5;
    float gravity = 2;
    float scaleY = 1;
    Ref<DrivingControlButton> UI;  // its pressed flag says whether the control is held
    void on_begin() override;
    void on_update() override;
};

class BTScale : public Behaviour {
    DECLARE_OPERATIONS(BTScale)
  public:
    static constexpr float kReferenceWidth = 1920, kReferenceHeight = 1080;
    Ref<RectTransform> parentsize;
    float realwidth = 0;
    float realheight = 0;
    float scaleX = 0;
    float scaleY = 0;
    void on_begin() override;
};

class AnimationScript : public Behaviour {
    DECLARE_OPERATIONS(AnimationScript)
  public:
    Ref<Animation> anim;
    void on_begin() override;
    Sequence StartAnimation();
};

class AnimationTime : public Behaviour {
    DECLARE_OPERATIONS(AnimationTime)
  public:
    float animationTime = 0.5f;
    void on_begin() override;
};

class ImageRotation : public Behaviour {
    DECLARE_OPERATIONS(ImageRotation)
  public:
    float speed = 0;
    Vec3 rotationEuler{};
    void on_update() override;
};

class Fading : public Behaviour {
    DECLARE_OPERATIONS(Fading)
  public:
    std::shared_ptr<Texture> fadeOutTexture;
    float fadeSpeed = 0.8f;
    int drawDepth = -1000;
    float alpha = 1;
    float fadeDir = -1;
    bool fade = true;
    void on_begin() override;
    void on_gui() override;
    float BeginFade(float direction);
    void EndFade();
    void STOPGUI();
};
