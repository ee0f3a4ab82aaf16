/*
 * Registers the in-play panel classes under string names, some with a function that copies scene
 * fields into the new object. The names and the field keys are plain strings, so a changed
 * spelling here no longer matches the scene data and the compiler does not notice.
 */
#include "play/PanelClasses.h"

#include "platform/Assets.h"
#include "play/Crashed_Panel.h"
#include "play/FuelOver_Panel.h"
#include "play/LevelComplete_Panel.h"
#include "play/NoticePanels.h"
#include "play/PlayAdRoutes.h"
#include "play/RateUs_Panel.h"
#include "play/TimeUp_Panel.h"

void register_panel_classes() {
    // parent, reward, stars and l_no are not read here, because they belong to a single win and
    // are filled in while the game runs.
    BehaviourRegistry::add_class<LevelComplete_Panel>(
        "LevelComplete_Panel", [](LevelComplete_Panel& p, const FieldReader& f) {
            p.EarnCash = f.get_ref<Text>("EarnCash");
            p.winFireWorks = f.get_string("winFireWorks", p.winFireWorks);
            p.Stars = f.get_ref_list<Animation>("Stars");
            p.doubleRewardButton = f.get_ref<Button>("doubleRewardButton");
            p.timerDisplay = f.get_ref_list<Image>("timerDisplay");
            p.timerDisplay_tex = f.get_texture_list("timerDisplay_tex");
            p.timerText = f.get_ref<Text>("timerText");
            p.bestTimeText = f.get_ref<Text>("bestTimeText");
            p.bestTimeDisplay = f.get_ref_list<Image>("bestTimeDisplay");
            // WinEffects reaches elements 0 to 2 through at(), which throws on a shorter list.
            if (p.Stars.size() != 3) f.reject("Stars", "the win panel needs exactly three stars");
        });
    BehaviourRegistry::add_class<Crashed_Panel>("Crashed_Panel",
                                                [](Crashed_Panel& p, const FieldReader& f) {
                                                    // The current value is passed along as the fallback
                                                    // for the field.
                                                    p.crashed = f.get_int("crashed", p.crashed);
                                                });
    BehaviourRegistry::add_class<FuelOver_Panel>("FuelOver_Panel");
    BehaviourRegistry::add_class<TimeUp_Panel>("TimeUp_Panel");
    BehaviourRegistry::add_class<RateUs_Panel>("RateUs_Panel");
    BehaviourRegistry::add_class<NoInternet_Panel>("NoInternet_Panel");
    BehaviourRegistry::add_class<TryAgain_Panel>("TryAgain_Panel");
    BehaviourRegistry::add_class<Congrats>("Congrats", [](Congrats& p, const FieldReader& f) {
        p.moneyEarn = f.get_ref<Text>("moneyEarn");
    });
    BehaviourRegistry::add_class<PlayAdRoutes>("PlayAdRoutes");
}
