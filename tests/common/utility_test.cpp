// The utility toolkit: Base64 both ways, random identifiers, smooth moves that end exactly on
// their target, image downloads and the connectivity test against a loopback server.
#include "common/Utility.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

#include "common/UtilityMessagePanel.h"
#include "engine/net/CurlHttpClient.h"
#include "engine/os/DesktopOs.h"
#include "engine/runtime/World.h"
#include "harness/Bounded.h"
#include "net/LoopbackServer.h"
#include "net/TinyPng.h"
#include "platform/HostOs.h"
#include "platform/Http.h"

namespace {

// Utility is tested in two ways: Base64, random strings and connectivity through static calls, and
// moves, downloads and screenshots through a component living in a World. UtilityWorld prepares
// that component, and the tests then step the world so that the started work can advance and call
// back. Downloads and connectivity also need a process-wide client or host, which each test
// installs and takes out again before the object behind it is destroyed.
TEST(UtilityBase64, KnownValuesAndRoundTrips) {
    EXPECT_EQ(Utility::Base64Encode(""), "");
    EXPECT_EQ(Utility::Base64Encode("f"), "Zg==");
    EXPECT_EQ(Utility::Base64Encode("fo"), "Zm8=");
    EXPECT_EQ(Utility::Base64Encode("foo"), "Zm9v");
    EXPECT_EQ(Utility::Base64Encode("foob"), "Zm9vYg==");
    EXPECT_EQ(Utility::Base64Encode("Grüße, 東京 🚌"), "R3LDvMOfZSwg5p2x5LqsIPCfmow=");
    EXPECT_EQ(Utility::Base64Decode("R3LDvMOfZSwg5p2x5LqsIPCfmow="), "Grüße, 東京 🚌");
    std::mt19937 rng(7);
    for (int n = 0; n < 500; ++n) {
        // Lengths from 0 to 63 with arbitrary byte values cover zero bytes and all three padding
        // forms; the fixed seed keeps a failure repeatable.
        std::string s(static_cast<size_t>(rng() % 64), '\0');
        for (char& c : s) c = static_cast<char>(rng() & 0xff);
        EXPECT_EQ(Utility::Base64Decode(Utility::Base64Encode(s)), s);
    }
    // Each text breaks one form or another: a length that is no multiple of four, too much
    // padding, a character outside the alphabet, or padding followed by more data as in
    // "Zg==Zg==".
    for (const char* bad : {"Zg=", "Z===", "Zm9v!", "=Zm9", "Zg==Zg==", "Zm=v"})
        EXPECT_THROW(Utility::Base64Decode(bad), std::invalid_argument) << bad;
}

TEST(UtilityRandomString, SizeAndAlphabet) {
    const std::string s = Utility::GetRandomStringOfSize(12);
    EXPECT_EQ(s.size(), 12u);
    for (char c : s) EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) << c;
    EXPECT_EQ(Utility::GetRandomStringOfSize(0), "");
    // A negative size has to be caught before it becomes an unsigned length, where -3 would turn
    // into a huge number.
    EXPECT_EQ(Utility::GetRandomStringOfSize(-3), "");
}

struct UtilityWorld : ::testing::Test {
    engine::World world;
    Utility* utility = nullptr;
    void SetUp() override {
        world.register_scene("S", [] {});
        world.load_now("S");
        // Added by hand: Instance refuses for the rest of the run once a Utility was destroyed.
        utility = &SceneObject::create("Utility").get()->add_component<Utility>();
    }
};

TEST_F(UtilityWorld, MoveObjectMovesAtAConstantRateAndEndsExactlyOnTarget) {
    SceneObject* obj = SceneObject::create("Mover").get();
    const Vec3 from{0.1f, 0.2f, 0.3f}, to{10.7f, -3.3f, 7.9f};
    utility->MoveObject(&obj->transform(), from, to, 2.0f);
    Vec3 last = obj->transform().position();
    std::vector<float> steps;
    // The move takes 120 frames; the ten extra ones show that it stays on the target afterwards.
    for (int i = 0; i < 130; ++i) {
        world.run_frames(1);
        Vec3 p = obj->transform().position();
        steps.push_back((p - last).length());
        last = p;
    }
    // Compared exactly, not nearly: adding up 120 float steps could miss the target by a rounding
    // error, so the end value has to be the target itself.
    EXPECT_EQ(obj->transform().position().x, to.x);
    EXPECT_EQ(obj->transform().position().y, to.y);
    EXPECT_EQ(obj->transform().position().z, to.z);
    const float rate = (to - from).length() / 120.0f;  // 2 s of 1/60 s frames
    // The first two steps and the last ones are left out, so only the steady middle of the move is
    // held to the rate, within a thousandth of it.
    for (int i = 2; i < 118; ++i) EXPECT_NEAR(steps[i], rate, rate * 1e-3f) << i;
    EXPECT_EQ(utility->running_sequences("MoveObjectSmoothly"), 0u);

    utility->MoveObject(&obj->transform(), from, 0.0f);  // a time of 0: there at once
    EXPECT_EQ(obj->transform().position().x, from.x);
}

TEST_F(UtilityWorld, ImagesDownloadIntoTheImageAndFailuresLeaveItAlone) {
    LoopbackServer server;
    server.route("/a.png", {200, "image/png", tiny_png(5, 3)});
    engine::CurlHttpClient http{{2000, 3000}};
    // The client is installed twice: as a system, so the world steps it, and as the client that
    // Http requests go to.
    world.add_system(&http);
    Http::set_client(&http);
    Image& img = SceneObject::create("Img").get()->add_component<Image>();
    std::vector<bool> results;
    utility->DownloadImage(server.url("/a.png"), &img, [&](bool ok) { results.push_back(ok); });
    utility->DownloadImage(server.url("/none.png"), &img, [&](bool ok) { results.push_back(ok); });
    // The transfer runs in real time, not game time, hence the sleep. 500 rounds of 10 ms bound
    // the wait to roughly 5 s if an answer never comes.
    for (int i = 0; i < 500 && results.size() < 2; ++i) {
        world.run_frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // http is a local and dies before the fixture's world, so both references to it are taken out
    // first, ahead of any ASSERT that could leave the test early.
    Http::set_client(nullptr);
    world.remove_system(&http);
    // Results are listed in the order of completion, so this also expects the good download to
    // finish first. The sprite checked below has therefore outlasted the failed one.
    EXPECT_EQ(results, (std::vector<bool>{true, false}));
    ASSERT_TRUE(img.sprite);
    EXPECT_EQ(img.sprite->texture->width, 5);
    EXPECT_EQ(img.sprite->region.width, 5);
    EXPECT_EQ(img.sprite->region.height, 3);
    EXPECT_EQ(img.sprite->pivot.x, 0);
}

TEST_F(UtilityWorld, ScreenshotsComeAtTheEndOfTheFrame) {
    // Odd sizes show the rounding: half of 9 x 5 comes out as 4 x 2, while the sprite keeps the
    // full width of 9.
    Screen::set_size(9, 5);
    std::vector<uint8_t> png;
    std::shared_ptr<Sprite> sprite;
    utility->TakeScreenshot([&](const std::vector<uint8_t>& bytes) { png = bytes; });
    utility->GetScreenshotSprite([&](std::shared_ptr<Sprite> s) { sprite = std::move(s); });
    EXPECT_TRUE(png.empty());
    world.run_frames(1);
    // The screen size is shared by the whole process, so it is put back before the ASSERTs below
    // can end the test.
    Screen::set_size(1280, 720);
    std::string error;
    auto half = Texture::from_encoded(png, "shot", error);
    ASSERT_TRUE(half) << error;
    EXPECT_EQ(half->width, 4);
    EXPECT_EQ(half->height, 2);
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->texture->width, 9);
    EXPECT_EQ(sprite->pivot.x, 0.5f);
}

TEST(UtilityConnectivity, FollowsTheHostsReachability) {
    LoopbackServer server;
    for (auto [probe, expected] :
         {std::pair{"127.0.0.1:" + std::to_string(server.port()), true},
          std::pair{"127.0.0.1:" + std::to_string(LoopbackServer::closed_port()), false}}) {
        engine::DesktopOs os({ReachabilityMode::Auto, probe, 500});
        // The probe answers in the background: its answer is what the game reads.
        ASSERT_TRUE(game_test::becomes_true([&] { return os.reachability_known(); })) << probe;
        Os::set_host(&os);
        EXPECT_EQ(Utility::HasInternetConnection(), expected) << probe;
        // os ends with this round of the loop, so the global pointer to it must be cleared first.
        Os::set_host(nullptr);
    }
}

TEST(UtilityMessagePanelTest, CloseDeactivatesThePanel) {
    engine::World world;
    SceneObject* obj = SceneObject::create("Message").get();
    auto& panel = obj->add_component<UtilityMessagePanel>();
    panel.OnCloseButtonTap();
    EXPECT_FALSE(obj->active_self());
}

}  // namespace
