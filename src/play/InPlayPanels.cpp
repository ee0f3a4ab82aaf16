/*
 * Holds no state of its own: the functions work on the play scene's manager, the audio holder, the
 * chase camera and the ad manager, and skip the steps of one that is absent. A panel's button
 * handler calls ClickSound, then LeaveRunSteps, and only then changes the scene, directly or
 * through GoHome.
 */
#include "play/InPlayPanels.h"

#include "ads/GoogleMobileAdsDemoScript.h"
#include "common/BGSound.h"
#include "common/MyExtension.h"
#include "common/Utility.h"
#include "platform/Audio.h"
#include "platform/PrefStore.h"
#include "platform/Scenes.h"
#include "platform/Time.h"
#include "platform/Vehicle.h"
#include "play/Game_Manager.h"
#include "play/NoticePanels.h"
#include "progress/ProgressKeys.h"

namespace InPlay {

void ClickSound() {
    // The holder is tested even here: a play scene started without one (a test, the sandbox)
    // must not fail its buttons.
    if (BGSound* sound = BGSound::Instance()) sound->BTEffect();
}

void LeaveRunSteps() {
    Time::set_time_scale(1);
    AudioSettings::set_listener_volume(1);
    // The camera's listener goes before the holder gets one, and the test on the holder keeps a
    // repeated call from adding a second.
    if (VehicleCamera* cam = VehicleCamera::instance())
        if (auto* listener = cam->object().get_component<AudioListener>())
            cam->object().remove_component(listener);
    if (BGSound* sound = BGSound::Instance())
        if (!sound->object().get_component<AudioListener>())
            sound->object().add_component<AudioListener>();
}

void GoHome() {
    PrefStore::set_int(ProgressKeys::RateClick, 1);
    if (auto* ads = GoogleMobileAdsDemoScript::Instance()) {
        // Undoes the flag that Game_Manager set when the bus was built, before the interstitial is
        // asked for.
        GoogleMobileAdsDemoScript::PlayAreaScreen = false;
        ads->Show_I();
    }
    Scenes::load("Loading_Start");
}

void AskForVideo(bool earnCash, bool resumeTime) {
    if (!Utility::HasInternetConnection()) {
        if (Game_Manager* gm = Game_Manager::instance.get())
            MyExtension::Open(gm->noInternet_Panel);
        return;
    }
    if (auto* ads = GoogleMobileAdsDemoScript::Instance()) {
        // Both flags are static, so both are written at every request; otherwise a value left by
        // an earlier panel would still be in force for this video.
        GoogleMobileAdsDemoScript::EarnCash = earnCash;
        GoogleMobileAdsDemoScript::ResumeTime = resumeTime;
        ads->Show_R();
    }
}

bool NoticeOpen() {
    const Game_Manager* gm = Game_Manager::instance.get();
    return gm && (MyExtension::IsOpen(gm->noInternet_Panel) ||
                  MyExtension::IsOpen(gm->tryAgain_Panel) || MyExtension::IsOpen(gm->congrats));
}

void CloseNotices() {
    Game_Manager* gm = Game_Manager::instance.get();
    if (!gm) return;
    // Each notice is tested by itself, so several open at once are all closed, and Close is not
    // called on one that is already shut.
    if (MyExtension::IsOpen(gm->noInternet_Panel)) MyExtension::Close(gm->noInternet_Panel);
    if (MyExtension::IsOpen(gm->tryAgain_Panel)) MyExtension::Close(gm->tryAgain_Panel);
    if (MyExtension::IsOpen(gm->congrats)) MyExtension::Close(gm->congrats);
}

}  // namespace InPlay
