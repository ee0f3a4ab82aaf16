// The menu animations: squash while held, fitting to the screen, the late start, the clip speed,
// the steady rotation and the fade.
#include <gtest/gtest.h>

#include "engine/runtime/World.h"
#include "platform/Globals.h"
#include "presentation/MenuAnimations.h"

namespace {

// Builds a clip from just a name and a length, the two values the tests below depend on; its other
// fields keep their defaults.
AnimationClip clip(const std::string& name, float length) {
    AnimationClip c;
    c.name = name;
    c.length = length;
    return c;
}

// Starts each test from reset globals and an empty "Stage" scene, loaded at once so that make()
// has a scene to create objects in. The world member is constructed before the constructor body
// runs, so the reset happens with the world already in place.
struct AnimTest : ::testing::Test {
    AnimTest() {
        Globals::reset_all();
        world.register_scene("Stage", [] {});
        world.load_now("Stage");
    }
    SceneObject* make(const std::string& name) { return SceneObject::create(name).get(); }
    engine::World world;
};

TEST_F(AnimTest, SquashHoldsAtItsLimits) {
    SceneObject* o = make("Gas");
    auto& control = o->add_component<DrivingControlButton>();
    auto& s = o->add_component<ScaleRawimage>();
    world.run_frames(1);
    // Two seconds of frames are enough to reach the limit and stay there: input settles at 0.2
    // while held and at 0.5 once released, with the height going to 1.2 and back to about 1.5. The
    // width stays at 1.5.
    control.pressed = true;
    world.run_frames(120);
    EXPECT_FLOAT_EQ(s.input, 0.2f);
    EXPECT_LE(o->transform().local_scale().y, 1.2f + 1e-4f);
    EXPECT_FLOAT_EQ(o->transform().local_scale().x, 1.5f);
    control.pressed = false;
    world.run_frames(120);
    EXPECT_FLOAT_EQ(s.input, 0.5f);
    EXPECT_GE(o->transform().local_scale().y, 1.49f);
}

struct FitCase {
    float w, h, want_w, want_h;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in FitCase's namespace; a
// failing case then prints as "1280x720" rather than as raw bytes.
void PrintTo(const FitCase& c, std::ostream* os) { *os << c.w << "x" << c.h; }

class BTScaleFit : public AnimTest, public ::testing::WithParamInterface<FitCase> {};

TEST_P(BTScaleFit, FitsTheReferenceAreaKeepingItsShape) {
    const FitCase& c = GetParam();
    SceneObject* canvas = make("Canvas");
    canvas->add_component<Canvas>();
    canvas->add_component<RectTransform>();
    SceneObject* area_obj = SceneObject::create("Area", &canvas->transform()).get();
    auto& area = area_obj->add_component<RectTransform>();
    area.size_delta = {c.w, c.h};
    SceneObject* el = SceneObject::create("Element", &area_obj->transform()).get();
    auto& own = el->add_component<RectTransform>();
    auto& fit = el->add_component<BTScale>();
    fit.parentsize = &area;
    fit.realwidth = 300;
    fit.realheight = 100;
    world.run_frames(1);
    EXPECT_NEAR(own.size_delta.x, c.want_w, 1e-3f);
    EXPECT_NEAR(own.size_delta.y, c.want_h, 1e-3f);
}

// At 2400x1080 the 300x100 element keeps its size. At 1280x720 both sides shrink by 2/3, which is
// 720/1080; the width ratio, 1280/2400, would have given 160 instead of 200.
INSTANTIATE_TEST_SUITE_P(Presentation, BTScaleFit,
                         ::testing::Values(FitCase{2400, 1080, 300, 100},
                                           FitCase{1280, 720, 200, 200.0f / 3}));

TEST_F(AnimTest, LateStartWaitsHalfAClipUnlessItPlaysByItself) {
    SceneObject* o = make("Deco");
    auto& anim = o->add_component<Animation>();
    anim.add_clip(clip("Spin", 2.0f));
    anim.default_clip = "Spin";
    anim.play_automatically = false;
    auto& script = o->add_component<AnimationScript>();
    world.run_frames(1);
    EXPECT_FALSE(anim.is_playing());
    // With the first frame this makes about 0.97 s, just short of half the 2 s clip; the next 0.1
    // s passes the 1 s mark.
    world.run_seconds(0.95f);
    EXPECT_FALSE(anim.is_playing());
    world.run_seconds(0.1f);
    EXPECT_TRUE(anim.is_playing());
    EXPECT_TRUE(anim.play_automatically);
    EXPECT_EQ(script.running_sequences("StartAnimation"), 0u);

    SceneObject* auto_obj = make("Auto");
    auto_obj->add_component<Animation>().play_automatically = true;
    auto& idle = auto_obj->add_component<AnimationScript>();
    world.run_frames(1);
    EXPECT_EQ(idle.running_sequences("StartAnimation"), 0u);
}

TEST_F(AnimTest, ClipSpeedIsSetOnTake001) {
    SceneObject* o = make("Model");
    auto& anim = o->add_component<Animation>();
    anim.add_clip(clip("Take 001", 1.0f));
    anim.default_clip = "Take 001";
    o->add_component<AnimationTime>();
    world.run_frames(1);
    EXPECT_FLOAT_EQ(anim.speed("Take 001"), 0.5f);
}

TEST_F(AnimTest, RotationTurnsClockwiseAtItsSpeed) {
    SceneObject* o = make("Wheel");
    auto& r = o->add_component<ImageRotation>();
    r.speed = 90;
    world.run_seconds(1.0f);
    // The tolerance is less than the 1.5 degrees turned in one 60 Hz frame, so a frame too many or
    // too few fails.
    EXPECT_NEAR(r.rotationEuler.z, -90, 0.5f);
}

TEST_F(AnimTest, FadeGoesFromOpaqueToClearIn1_25SecondsAndBack) {
    Screen::set_size(1280, 720);
    auto& f = make("Fade")->add_component<Fading>();
    world.run_frames(1);
    EXPECT_NEAR(f.alpha, 1 - 0.8f / 60, 1e-4f);
    // The frame already run is subtracted, for 0.625 s in total: 1 - 0.8 * 0.625 = 0.5.
    world.run_seconds(0.625f - 1.0f / 60);
    EXPECT_NEAR(f.alpha, 0.5f, 0.02f);
    // This passes 1.25 s in total, so alpha has to stop at 0 and not go negative.
    world.run_seconds(0.7f);
    EXPECT_FLOAT_EQ(f.alpha, 0);
    f.EndFade();
    world.run_seconds(1.3f);
    EXPECT_FLOAT_EQ(f.alpha, 1);
    f.STOPGUI();
    world.run_frames(1);
    EXPECT_TRUE(Gui::commands().empty());
}

}  // namespace
