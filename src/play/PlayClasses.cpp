/*
 * Ties the class names and field keys used in data files to C++ types and members. A class added
 * with a reader has its references, lists and values filled from the file, while one added by name
 * alone reads no fields here. The quoted keys are the contract with the data: a member can be
 * renamed freely, but a key only together with the files that use it.
 */
#include "play/PlayClasses.h"

#include "platform/Assets.h"
#include "play/CarDrive.h"
#include "play/Controls_Panel.h"
#include "play/Crashed_Panel.h"
#include "play/DistanceCounter.h"
#include "play/FuelOver_Panel.h"
#include "play/Game_Manager.h"
#include "play/LevelComplete_Panel.h"
#include "play/NoticePanels.h"
#include "play/Pause_Panel.h"
#include "play/PlayKeys.h"
#include "play/RateUs_Panel.h"
#include "play/TimeUp_Panel.h"
#include "play/TrackProps.h"

void register_play_classes() {
    register_track_props();
    BehaviourRegistry::add_class<CarDrive>("CarDrive");
    BehaviourRegistry::add_class<Pause_Panel>("Pause_Panel");
    BehaviourRegistry::add_class<DistanceCounter>("DistanceCounter");
    BehaviourRegistry::add_class<PlayKeys>("PlayKeys", [](PlayKeys& k, const FieldReader& f) {
        k.pauseButton = f.get_ref<Button>("pauseButton");
        k.resumeButton = f.get_ref<Button>("resumeButton");
        k.gearButton = f.get_ref<Button>("gearButton");
    });
    BehaviourRegistry::add_class<Game_Manager>(
        "Game_Manager", [](Game_Manager& g, const FieldReader& f) {
            g.controls_Panel = f.get_ref<Controls_Panel>("controls_Panel");
            g.timeUp_Panel = f.get_ref<TimeUp_Panel>("timeUp_Panel");
            g.rateUs_Panel = f.get_ref<RateUs_Panel>("rateUs_Panel");
            g.crashed_Panel = f.get_ref<Crashed_Panel>("crashed_Panel");
            g.fuelOver_Panel = f.get_ref<FuelOver_Panel>("fuelOver_Panel");
            // This key ends in a small "panel", unlike the other panel keys, and must be spelled
            // that way in the data.
            g.levelComplete_panel = f.get_ref<LevelComplete_Panel>("levelComplete_panel");
            g.pause_Panel = f.get_ref<Pause_Panel>("pause_Panel");
            // PlayAdRoutes hands this same panel to the ad side.
            g.tryAgain_Panel = f.get_ref<TryAgain_Panel>("tryAgain_Panel");
            g.noInternet_Panel = f.get_ref<NoInternet_Panel>("noInternet_Panel");
            g.congrats = f.get_ref<Congrats>("congrats");
            g.finishGate = f.get_ref<SceneObject>("finishGate");
            g.SavePoint = f.get_ref<Animation>("SavePoint");
            // The member's current value is passed as the default, so the class's own initial
            // value stays the one place to change it.
            g.MapPoolNo = f.get_int("MapPoolNo", g.MapPoolNo);
            g.gameOver = f.get_bool("gameOver", g.gameOver);
        });
    BehaviourRegistry::add_class<Controls_Panel>(
        "Controls_Panel", [](Controls_Panel& c, const FieldReader& f) {
            c.level_No = f.get_ref<Text>("level_No");
            c.level_Object = f.get_ref<SceneObject>("level_Object");
            c.cashObject = f.get_ref<SceneObject>("cashObject");
            // "timer" is the text and "Timer" further down is a scene object: the two keys differ
            // only in case.
            c.timer = f.get_ref<Text>("timer");
            c.distance = f.get_ref<SceneObject>("distance");
            c.distanceText = f.get_ref<Text>("distanceText");
            c.cashText = f.get_ref<Text>("cashText");
            c.life = f.get_ref<Text>("life");
            c.congratsText = f.get_ref<Animation>("congratsText");
            c.count = f.get_int("count", c.count);
            c.totalLife = f.get_int("totalLife", c.totalLife);
            // The length of this list is the number of slots in the time bar;
            // TimeUp_Panel::ResumeGame limits its restart index to the last one.
            c.timerDisplayPlayArea = f.get_ref_list<Image>("timerDisplayPlayArea");
            // Entry 0 is the full-slot picture that TimeUp_Panel::ResumeGame uses to refill the
            // bar.
            c.timerDisplay_tex = f.get_texture_list("timerDisplay_tex");
            c.Timer = f.get_ref<SceneObject>("Timer");
            c.timerBox = f.get_ref<SceneObject>("timerBox");
            c.gearPivot = f.get_ref<RectTransform>("gearPivot");
        });
}
