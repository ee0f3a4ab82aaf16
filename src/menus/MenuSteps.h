#pragma once
// Steps every menu handler shares: the click effect, opening and closing a panel of the menu
// manager, the offline test, the coin-label format, the top banner and the showcase rotation
// switch.
#include <string>

class Behaviour;
class GoogleMobileAdsDemoScript;
class UiManager;

namespace Menu {
// The live menu manager, or null outside the menu scene.
UiManager* ui();
// UiManager.instance.ClickSound(), skipped when there is no manager.
void click();
// MyExtension.Open / Close on a panel (null: nothing).
void open(Behaviour* panel);
void close(Behaviour* panel);
// The platform reports that no network can be reached.
bool offline();
// A positive amount with "#,#" (grouped thousands); zero or less as plain digits, so 0 shows "0".
std::string coin_label(int amount);
// "#,#" as it stands: grouped thousands, and nothing at all for 0.
std::string grouped(int amount);
// Asks the ad manager for the top banner, unless the splash's promotion poster is shown: the
// poster keeps the banner hidden while it is up.
void show_top_banner();
// Enables or disables the showcase camera's orbit (RotateCamera.instance), when there is one.
void set_showcase_rotation(bool on);
// Adds `amount` coins and returns the new total.
int pay(int amount);
// The first steps of every menu button offering a video for coins: the click; offline, the
// no-internet notice; without an ad manager, nothing more. Otherwise sets the ad manager's
// reward route to menu coins and returns it, for the caller's own steps and then Show_R().
GoogleMobileAdsDemoScript* coin_video();
}  // namespace Menu
