// Settings: the three steering choices, stored and handed to the vehicle package; a stored value
// out of range changes nothing; the sound-level images.
#include <gmock/gmock.h>

#include "menus/MenuTest.h"
#include "menus/SettingPanel.h"
#include "platform/Vehicle.h"

namespace menu_test {
namespace {

// One row per button: the value it stores, the mode it sets and which buttons can still be pressed
// afterwards. In every row the chosen button has the one false flag, as wheel is for Wheel.
struct Choice {
    const char* button;
    int stored;
    MobileController mode;
    bool arrows, wheel, tilt;  // interactable afterwards
};

const Choice kChoices[] = {
    {"Wheel", 1, MobileController::SteeringWheel, true, false, true},
    {"Tilt", 2, MobileController::Gyro, true, true, false},
    {"Arrows", 0, MobileController::TouchScreen, false, true, true},
};

// GoogleTest finds this by argument-dependent lookup and prints the button's name for a parameter
// instead of its raw bytes.
void PrintTo(const Choice& c, std::ostream* os) { *os << c.button; }

class Steering : public MenuTest, public ::testing::WithParamInterface<Choice> {};

TEST_P(Steering, IsStoredAndHandedToTheVehiclePackage) {
    const Choice& c = GetParam();
    // Starts from another choice than the one clicked, 2 for Arrows and 0 for Wheel and Tilt, so
    // the store check fails if the click saves nothing.
    start({{ProgressKeys::Controller, c.stored == 0 ? 2 : 0}});
    show_only({"SplashPanel", "SettingPanel"});
    click(std::string("Canvas/SettingPanel/Box/") + c.button);
    EXPECT_EQ(PrefStore::get_int(ProgressKeys::Controller), c.stored);
    EXPECT_EQ(VehicleSettings::instance().mobile_controller, c.mode);
    EXPECT_EQ(interactable("Canvas/SettingPanel/Box/Arrows"), c.arrows);
    EXPECT_EQ(interactable("Canvas/SettingPanel/Box/Wheel"), c.wheel);
    EXPECT_EQ(interactable("Canvas/SettingPanel/Box/Tilt"), c.tilt);

    // The next visit shows the stored choice when the panel first opens.
    VehicleSettings::instance().mobile_controller = MobileController::Joystick;
    // No row uses Joystick, so the mode matches again only if opening the panel applies the stored
    // value.
    load_scene("Splash");
    show_only({"SplashPanel", "SettingPanel"});
    EXPECT_EQ(VehicleSettings::instance().mobile_controller, c.mode);
    EXPECT_EQ(interactable("Canvas/SettingPanel/Box/Arrows"), c.arrows);
}

INSTANTIATE_TEST_SUITE_P(Menus, Steering, ::testing::ValuesIn(kChoices),
                         [](const auto& info) { return std::string(info.param.button); });

TEST_F(MenuTest, StoredSteeringOutOfRangeChangesNothing) {
    // One past 2, the largest value in kChoices.
    start({{ProgressKeys::Controller, 3}});
    VehicleSettings::instance().mobile_controller = MobileController::Joystick;
    show_only({"SplashPanel", "SettingPanel"});
    EXPECT_EQ(VehicleSettings::instance().mobile_controller, MobileController::Joystick);
    // No button counts as the current choice, so all three stay pressable.
    for (const char* b : {"Arrows", "Wheel", "Tilt"})
        EXPECT_TRUE(interactable(std::string("Canvas/SettingPanel/Box/") + b)) << b;
}

TEST_F(MenuTest, SoundImagesShowTheChosenLevel) {
    start();
    show_only({"SplashPanel", "SettingPanel"});
    SettingPanel& panel = *ui().settingPanel;
    ASSERT_EQ(panel.Sound.size(), 5u);
    click("Canvas/SettingPanel/Box/Sound/Level_2");
    std::vector<bool> first_look;
    // Images are compared by texture: after Level_2 the first two share Sound_Tex[0] and the other
    // three do not.
    for (auto& img : panel.Sound) first_look.push_back(img->texture == panel.Sound_Tex[0]);
    EXPECT_THAT(first_look, ::testing::ElementsAre(true, true, false, false, false));
}

}  // namespace
}  // namespace menu_test
