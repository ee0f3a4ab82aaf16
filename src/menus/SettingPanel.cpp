/*
 * Keeps three things in step for the steering choice: the buttons, the shared vehicle settings and
 * the stored number. The three choice buttons go through apply and then store their number, and
 * on_begin applies the stored number without writing it again. The sound-level row is separate and
 * only swaps textures.
 */
#include "menus/SettingPanel.h"

#include "menus/MenuSteps.h"
#include "menus/UiManager.h"
#include "platform/PrefStore.h"
#include "platform/Vehicle.h"
#include "progress/ProgressKeys.h"

namespace {
// The stored choice and the vehicle package's mode are numbered differently.
MobileController mode_of(int choice) {
    switch (choice) {
        case 1:
            return MobileController::SteeringWheel;
        case 2:
            return MobileController::Gyro;
        // Choice 0 comes here.
        default:
            return MobileController::TouchScreen;
    }
}
}  // namespace

void SettingPanel::declare_operations(OperationsOf<SettingPanel>& ops) {
    ops.operation("ArrowClick", &SettingPanel::ArrowClick)
        .operation("SteerClick", &SettingPanel::SteerClick)
        .operation("TiltClick", &SettingPanel::TiltClick)
        .operation("onClickVolume", &SettingPanel::onClickVolume)
        .operation("CloseSettingClick", &SettingPanel::CloseSettingClick);
}

void SettingPanel::apply(int choice) {
    // The order is the numbering of the stored choice (0 arrows, 1 steering wheel, 2 tilt), so it
    // must not change on its own.
    Button* buttons[] = {arrowButton.get(), steerButton.get(), tiltButton.get()};
    // The chosen button is the one that cannot be pressed: choice 1 disables steerButton and
    // enables the other two.
    for (int i = 0; i < 3; ++i)
        if (buttons[i]) buttons[i]->interactable = i != choice;
    VehicleSettings::instance().mobile_controller = mode_of(choice);
}

void SettingPanel::on_begin() {
    const int stored = PrefStore::get_int(ProgressKeys::Controller);
    // A stored number outside 0 to 2 leaves the buttons and the vehicle settings as they were.
    if (stored >= 0 && stored <= 2) apply(stored);
}

void SettingPanel::ArrowClick() {
    Menu::click();
    apply(0);
    PrefStore::set_int(ProgressKeys::Controller, 0);
}

void SettingPanel::SteerClick() {
    Menu::click();
    apply(1);
    PrefStore::set_int(ProgressKeys::Controller, 1);
}

void SettingPanel::TiltClick() {
    Menu::click();
    apply(2);
    PrefStore::set_int(ProgressKeys::Controller, 2);
}

void SettingPanel::onClickVolume(int i) {
    // Both textures are read below, so a shorter list changes nothing.
    if (Sound_Tex.size() < 2) return;
    // With five images and i at 2, images 0 and 1 get Sound_Tex[0] and images 2 to 4 get
    // Sound_Tex[1].
    for (int j = 0; j < static_cast<int>(Sound.size()); ++j)
        if (RawImage* img = Sound[j].get()) img->texture = j < i ? Sound_Tex[0] : Sound_Tex[1];
}

void SettingPanel::CloseSettingClick() {
    Menu::click();
    if (UiManager* ui = Menu::ui()) Menu::close(ui->settingPanel.get());
}
