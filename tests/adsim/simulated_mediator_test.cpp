// The simulated ad SDK: timing and fill from its settings, events in an SDK's order, delivered
// by the frame loop at the start of a frame, and its advertiser identifier kept on disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/adsim/AdvertiserId.h"
#include "engine/adsim/SimulatedMediator.h"
#include "store/TempDir.h"

namespace {

// Steps the simulated SDK through frames and compares its events, noted as strings, with the order
// expected. The fixture's make builds the mediator, adds it to the world and subscribes callbacks
// that append to `seen`; run then moves time on by counting frames, without sleeping. Events from
// a show call reach `seen` only in a later frame, while readiness and the presenter's banner state
// can be read directly. The identifier test needs no world and works on a temporary directory.
struct SimTest : ::testing::Test {
    engine::World world;
    engine::HeadlessAdPresenter presenter;
    std::unique_ptr<engine::SimulatedMediator> sim;
    std::vector<std::string> seen;
    std::vector<AdSubscription> subs;

    // Assigning `sim` destroys the previous mediator, so before a second call the caller must
    // remove the old one from the world and clear `subs`.
    void make(AdSimulationSettings s = {}) {
        sim = std::make_unique<engine::SimulatedMediator>(s, "id", presenter);
        world.add_system(sim.get());
        AdEvents& e = sim->events();
        // The returned callback holds its own copy of the text, so it stays valid after make has
        // returned.
        auto note = [this](std::string n) { return [this, n] { seen.push_back(n); }; };
        auto failed = [this](std::string n) {
            return [this, n](const AdError&) { seen.push_back(n); };
        };
        subs.push_back(e.interstitial_ready.subscribe(note("interstitial ready")));
        subs.push_back(e.interstitial_load_failed.subscribe([this](const AdError& x) {
            seen.push_back("interstitial load failed " + std::to_string(x.code));
        }));
        subs.push_back(e.interstitial_opened.subscribe(note("interstitial opened")));
        subs.push_back(
            e.interstitial_show_succeeded.subscribe(note("interstitial show succeeded")));
        subs.push_back(e.interstitial_show_failed.subscribe(failed("interstitial show failed")));
        subs.push_back(e.interstitial_closed.subscribe(note("interstitial closed")));
        subs.push_back(e.rewarded_availability_changed.subscribe(
            [this](bool a) { seen.push_back(a ? "available" : "unavailable"); }));
        subs.push_back(e.rewarded_opened.subscribe(note("video opened")));
        subs.push_back(e.rewarded_started.subscribe(note("video started")));
        subs.push_back(e.rewarded_ended.subscribe(note("video ended")));
        subs.push_back(e.rewarded_rewarded.subscribe([this](const AdReward& r) {
            seen.push_back("rewarded " + r.name + " " + std::to_string(r.amount));
        }));
        subs.push_back(e.rewarded_closed.subscribe(note("video closed")));
        subs.push_back(e.rewarded_show_failed.subscribe(failed("video show failed")));
        subs.push_back(e.banner_loaded.subscribe(note("banner loaded")));
        subs.push_back(e.banner_load_failed.subscribe(failed("banner load failed")));
    }
    // Frames of 1/60 s until `seconds` of real time have passed.
    void run(double seconds) { world.run_frames(static_cast<int>(seconds * 60 + 0.5)); }
    // `sim` is null if make was never called. Otherwise the world must let go of the mediator
    // before the members are destroyed.
    ~SimTest() override {
        if (sim) world.remove_system(sim.get());
    }
};

TEST_F(SimTest, InterstitialIsReadyTwoSecondsAfterItIsRequested) {
    make();
    sim->load_interstitial();
    run(1.95);
    EXPECT_FALSE(sim->is_interstitial_ready());
    // The total is now 123 frames, or 2.05 s, so the two checks lie on either side of the 2 s
    // mark.
    run(0.1);
    EXPECT_TRUE(sim->is_interstitial_ready());
    EXPECT_EQ(seen, (std::vector<std::string>{"interstitial ready"}));

    sim->show_interstitial();
    EXPECT_TRUE(seen.size() == 1) << "events wait for the frame loop";
    world.run_frames(1);
    EXPECT_EQ(seen, (std::vector<std::string>{"interstitial ready", "interstitial opened",
                                              "interstitial show succeeded"}));
    world.set_time_scale(0);  // a frozen game does not hold the ad up
    run(5.1);
    EXPECT_EQ(seen.back(), "interstitial closed");
    // Showing uses the ad up; another needs a new load.
    EXPECT_FALSE(sim->is_interstitial_ready());
}

TEST_F(SimTest, RewardedVideoRunsItsEventsInOrderAndComesBackAfterAClose) {
    for (bool reward_first : {true, false}) {
        SCOPED_TRACE(reward_first);
        seen.clear();
        // Subscriptions are dropped while the old mediator still exists, and it leaves the world
        // before make replaces it.
        subs.clear();
        if (sim) world.remove_system(sim.get());
        AdSimulationSettings s;
        s.reward_before_close = reward_first;
        s.reward_name = "Coins";
        s.reward_amount = 7;
        make(s);
        // Initialising is enough to start the rewarded video loading; there is no separate load
        // call.
        sim->initialise("1a2b3c4d");
        run(2.9);
        EXPECT_FALSE(sim->is_rewarded_video_available());
        run(0.2);
        ASSERT_TRUE(sim->is_rewarded_video_available());
        sim->show_rewarded_video();
        run(5.2);
        // Availability is lost as the video is shown, before it opens. The reward may come on
        // either side of the close, so a listener cannot take the close to mean no reward.
        std::vector<std::string> expect = {"available", "unavailable", "video opened",
                                           "video started", "video ended"};
        if (reward_first) expect.push_back("rewarded Coins 7");
        expect.push_back("video closed");
        if (!reward_first) expect.push_back("rewarded Coins 7");
        EXPECT_EQ(seen, expect);
        // This reaches 2.8 s after the close and the next run 3.2 s, so the 3 s reload falls
        // between them.
        run(2.6);  // the close came at 5 s, 0.2 s before the events above were checked
        EXPECT_FALSE(sim->is_rewarded_video_available());
        run(0.4);
        EXPECT_TRUE(sim->is_rewarded_video_available());
    }
}

TEST_F(SimTest, NoFillAndShowingWhatIsNotThereAreFailureEvents) {
    AdSimulationSettings s;
    s.interstitial_fill = 0;
    s.rewarded_fill = 0;
    s.banner_fill = 0;
    make(s);
    sim->initialise("1a2b3c4d");
    sim->load_interstitial();
    sim->load_banner("BANNER", BannerPosition::Top);
    sim->display_banner();
    // Long enough for all three loads to have been decided. The banner fails first although it was
    // requested last, because its load time is shorter. The unfilled rewarded video raises no
    // event and just stays unavailable.
    run(10);
    EXPECT_FALSE(sim->is_rewarded_video_available());
    sim->show_interstitial();
    sim->show_rewarded_video();
    world.run_frames(1);
    EXPECT_EQ(seen, (std::vector<std::string>{"banner load failed", "interstitial load failed 509",
                                              "interstitial show failed", "video show failed"}));
    EXPECT_FALSE(presenter.banner_visible);
}

TEST_F(SimTest, BannerShowsAsAStripOnceLoadedAndWhileDisplayed) {
    make();
    sim->load_banner("BANNER", BannerPosition::Top);
    // Asked for before the load is done, the display is remembered and takes effect once the
    // banner arrives.
    sim->display_banner();
    run(0.9);
    EXPECT_FALSE(presenter.banner_visible);
    run(0.2);
    EXPECT_TRUE(presenter.banner_visible);
    EXPECT_EQ(presenter.banner_position, BannerPosition::Top);
    sim->hide_banner();
    EXPECT_FALSE(presenter.banner_visible);
    sim->display_banner();
    EXPECT_TRUE(presenter.banner_visible);
    // Unlike hiding, destroying discards the loaded banner, so the next display has nothing to
    // show.
    sim->destroy_banner();
    sim->display_banner();
    EXPECT_FALSE(presenter.banner_visible);
}

TEST(AdvertiserId, MadeUpOnceAndKeptInTheDataDirectory) {
    TempDir dir;
    const std::string first = engine::advertiser_id_for(dir.str());
    EXPECT_TRUE(engine::is_advertiser_id(first)) << first;
    // In the 8-4-4-4-12 layout of a UUID, index 14 is the version digit, and 4 marks a random one.
    EXPECT_EQ(first[14], '4');
    EXPECT_EQ(engine::advertiser_id_for(dir.str()), first);
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // next call reads it. Content that is not an identifier is replaced, and the replacement is
    // kept in turn.
    std::ofstream(dir.path() / engine::kAdvertiserIdFileName) << "garbage";
    const std::string fresh = engine::advertiser_id_for(dir.str());
    EXPECT_TRUE(engine::is_advertiser_id(fresh));
    EXPECT_NE(fresh, first);
    EXPECT_EQ(engine::advertiser_id_for(dir.str()), fresh);
}

}  // namespace
