// The UI, animation and audio models as the headless loop runs them.
#include <gtest/gtest.h>

#include "engine/runtime/ScriptedInput.h"
#include "engine/runtime/World.h"
#include "platform/Animation.h"
#include "platform/Audio.h"
#include "platform/Log.h"
#include "platform/Ui.h"

namespace {

AnimationClip clip(const std::string& name, float length, float from, float to) {
    AnimationClip c;
    c.name = name;
    c.length = length;
    // The keys are pairs of time and value, with the last one exactly at the clip's length, so a
    // finished clip rests on `to`.
    c.curves.push_back({AnimProperty::Scale, {{0, from}, {length, to}}});
    return c;
}

TEST(AnimationModel, PlaysClipsInGameTimeAndRestsOnTheLastValue) {
    engine::World w;
    auto* o = SceneObject::create("panel").get();
    auto& a = o->add_component<Animation>();
    // Switched off so that the frame below does not start the default clip on its own.
    a.play_automatically = false;
    a.add_clip(clip("Open", 0.5f, 0, 1));
    a.add_clip(clip("Close", 0.25f, 1, 0));
    // The first clip added becomes the default, and adding Close does not replace it.
    EXPECT_EQ(a.default_clip, "Open");
    EXPECT_FLOAT_EQ(a.default_clip_length(), 0.5f);
    w.frame(1.0f / 60);
    EXPECT_FALSE(a.is_playing());
    EXPECT_FALSE(a.play("Missing"));
    a.play("Close");
    // At a sixtieth of a second per frame, 6 frames are 0.1 s of Close's 0.25 s. The 10 frames
    // after the freeze bring it to about 0.27 s, past the end.
    w.run_frames(6);
    EXPECT_TRUE(a.is_playing("Close"));
    w.set_time_scale(0);
    w.run_frames(60);
    EXPECT_TRUE(a.is_playing("Close"));  // frozen with game time
    w.set_time_scale(1);
    w.run_frames(10);
    EXPECT_FALSE(a.is_playing());
    // The second argument is what comes back when no curve drives the property. Scale gives
    // Close's last key, 0, while Alpha has no curve and returns the 7.
    EXPECT_FLOAT_EQ(a.value(AnimProperty::Scale, 7), 0.0f);
    EXPECT_FLOAT_EQ(a.value(AnimProperty::Alpha, 7), 7.0f);
}

TEST(AudioModel, HeadlessSourcesEndAtClipLengthAndHoldWhilePaused) {
    engine::World w;
    auto& s = SceneObject::create("src").get()->add_component<AudioSource>();
    s.clip = std::make_shared<AudioClip>(AudioClip{"click", 0.5f});
    s.play();
    // At 60 frames a second this is 0.33 s of a 0.5 s clip. The 60 paused frames must not count;
    // the 15 after them make 0.58 s, and the source has ended.
    w.run_frames(20);
    EXPECT_TRUE(s.is_playing());
    AudioSettings::set_paused(true);
    w.run_frames(60);
    EXPECT_TRUE(s.is_playing());
    AudioSettings::set_paused(false);
    w.run_frames(15);
    EXPECT_FALSE(s.is_playing());
    s.loop = true;
    s.play();
    w.run_frames(120);
    EXPECT_TRUE(s.is_playing());
    // Counts calls to play(), not the repeats of the loop or the resume after the pause.
    EXPECT_EQ(s.play_count(), 2u);
}

TEST(UiModel, ButtonsClickOnlyWhenInteractableAndActive) {
    engine::World w;
    auto* o = SceneObject::create("button").get();
    auto& b = o->add_component<Button>();
    int clicks = 0;
    b.add_listener(b, [&] { ++clicks; });
    EXPECT_TRUE(b.click());
    b.interactable = false;
    EXPECT_FALSE(b.click());
    // Restored first, so that only the inactive object can be the cause of the next refusal.
    b.interactable = true;
    o->set_active(false);
    EXPECT_FALSE(b.click());
    // The two refused clicks must not reach the listener either.
    EXPECT_EQ(clicks, 1);
}

TEST(UiModel, RectTransformsLayOutByAnchorsAndPivot) {
    engine::World w;
    auto* canvas = SceneObject::create("Canvas").get();
    canvas->add_component<Canvas>().reference_resolution = {1280, 720};
    auto* panel = SceneObject::create("Panel", &canvas->transform()).get();
    auto& pr = panel->add_component<RectTransform>();
    pr.anchor_min = {0, 0};
    pr.anchor_max = {1, 1};
    // The size is added to the span between the anchors: 1280 - 40 = 1240 and 720 - 40 = 680, with
    // the 40 shared equally between opposite sides.
    pr.size_delta = {-40, -40};  // stretched with a 20-unit margin
    auto* label = SceneObject::create("Label", &panel->transform()).get();
    auto& lr = label->add_component<RectTransform>();
    lr.anchor_min = lr.anchor_max = {1, 1};  // top-right corner
    lr.pivot = {1, 1};
    lr.size_delta = {200, 50};
    EXPECT_EQ(pr.canvas_rect(), (Rect{20, 20, 1240, 680}));
    // The panel's top-right corner is at (20 + 1240, 20 + 680) = (1260, 700). The pivot places the
    // label's own top-right corner there, so its origin is (1260 - 200, 700 - 50) = (1060, 650).
    EXPECT_EQ(lr.canvas_rect(), (Rect{1060, 650, 200, 50}));
}

TEST(InputModel, ScriptedBackEndGivesPressesAndReleasesOnce) {
    engine::World w;
    engine::ScriptedInput in;
    w.set_input_source(&in);
    in.press(Key::Escape);
    w.frame(1.0f / 60);
    EXPECT_TRUE(Input::key_down(Key::Escape));
    EXPECT_TRUE(Input::key(Key::Escape));
    w.frame(1.0f / 60);
    // The key is still held, but key_down reports only the frame in which it went down.
    EXPECT_FALSE(Input::key_down(Key::Escape));
    in.release(Key::Escape);
    w.frame(1.0f / 60);
    EXPECT_TRUE(Input::key_up(Key::Escape));
    in.press(Key::W);
    w.frame(1.0f / 60);
    EXPECT_FLOAT_EQ(Input::axis("Vertical"), 1.0f);
    in.held.touches.push_back({0, {100, 100}, {5, 0}, TouchPhase::Moved});
    w.frame(1.0f / 60);
    ASSERT_EQ(Input::touch_count(), 1);
    EXPECT_EQ(Input::touch(0).phase, TouchPhase::Moved);
    w.frame(1.0f / 60);
    // Nothing was scripted between the two frames: a touch reported as moved once turns stationary
    // by itself.
    EXPECT_EQ(Input::touch(0).phase, TouchPhase::Stationary);
    // The input object is declared after the world and so destroyed before it; this keeps the
    // world from holding a pointer to it.
    w.set_input_source(nullptr);
}

}  // namespace

namespace {

TEST(UiModel, TexturesFromFilesAndBytesWithAVisibleFallback) {
    // A 1x1 red PNG.
    const std::vector<uint8_t> png = {
        0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
        0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00,
        0x00, 0x90, 0x77, 0x53, 0xDE, 0x00, 0x00, 0x00, 0x0C, 0x49, 0x44, 0x41, 0x54, 0x08,
        0xD7, 0x63, 0xF8, 0xCF, 0xC0, 0x00, 0x00, 0x03, 0x01, 0x01, 0x00, 0x18, 0xDD, 0x8D,
        0xB0, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    std::string error;
    auto t = Texture::from_encoded(png, "red.png", error);
    ASSERT_NE(t, nullptr) << error;
    EXPECT_EQ(t->width, 1);
    EXPECT_EQ(t->rgba, (std::vector<uint8_t>{255, 0, 0, 255}));
    EXPECT_EQ(Texture::from_encoded({'<', 'h', 't', 'm', 'l'}, "page", error), nullptr);
    EXPECT_FALSE(error.empty());

    LogCapture log;
    auto missing = Texture::from_file("/nonexistent/poster.png");
    ASSERT_NE(missing, nullptr);
    EXPECT_GT(missing->width, 0);
    EXPECT_TRUE(log.contains("/nonexistent/poster.png"));
}

}  // namespace
