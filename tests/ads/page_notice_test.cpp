// A page with no address in the play scene: the HUD's MORE button tells the player so with the
// in-play try-again notice, which gets its own words back when a video is missing.
#include "ads/PageNotice.h"
#include "play/PanelRun.h"

namespace {

using game_test::PanelRun;

TEST_F(PanelRun, MoreWithoutAnAddressSaysThePageIsNotAvailable) {
    start_level(1, 90);
    const char* kTitle = "Canvas/TryAgain_Panel/Window/Title";
    const char* kMessage = "Canvas/TryAgain_Panel/Window/Message";
    const std::string own_title = label(kTitle), own_message = label(kMessage);

    ASSERT_TRUE(click("Canvas/HUD/MoreGamesButton"));
    run_seconds(0.3f);
    EXPECT_TRUE(open("TryAgain_Panel"));
    EXPECT_EQ(label(kTitle), PageNotice::kTitle);
    EXPECT_EQ(label(kMessage), PageNotice::kMessage);
    EXPECT_TRUE(host.opened.empty());

    ASSERT_TRUE(click("Canvas/TryAgain_Panel/Window/Back"));
    run_seconds(0.5f);
    EXPECT_FALSE(open("TryAgain_Panel"));
    sdk.rewarded_available = false;
    GoogleMobileAdsDemoScript::Instance()->Show_R();
    EXPECT_TRUE(open("TryAgain_Panel"));
    EXPECT_EQ(label(kTitle), own_title);
    EXPECT_EQ(label(kMessage), own_message);
}

}  // namespace
