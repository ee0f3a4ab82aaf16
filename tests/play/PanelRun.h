#pragma once
// A run of the real "PlayArea" for the in-play panels' tests: the scene file with its HUD,
// panels and track, the ad manager on a scripted SDK, an audio holder with its six sources and
// the listener, and a host whose network the test switches.
#include <memory>
#include <string>

#include "ads/GoogleMobileAdsDemoScript.h"
#include "common/BGSound.h"
#include "engine/adsim/ScriptedMediator.h"
#include "harness/GameTest.h"
#include "harness/TestHost.h"
#include "platform/Audio.h"
#include "platform/Format.h"
#include "platform/Physics.h"
#include "platform/Settings.h"
#include "platform/Time.h"
#include "platform/Vehicle.h"
#include "play/CarDrive.h"
#include "play/Controls_Panel.h"
#include "play/Crashed_Panel.h"
#include "play/FuelOver_Panel.h"
#include "play/Game_Manager.h"
#include "play/LevelComplete_Panel.h"
#include "play/NoticePanels.h"
#include "play/RateUs_Panel.h"
#include "play/TimeUp_Panel.h"

namespace game_test {

class PanelRun : public GameTest {
  protected:
    TestHost host;
    engine::ScriptedMediator sdk;
    BGSound* sound = nullptr;

    PanelRun() {
        Ads::set_mediator(&sdk);
        GoogleMobileAdsDemoScript::EarnCash = true;
        GoogleMobileAdsDemoScript::ResumeTime = false;
        GoogleMobileAdsDemoScript::PlayAreaScreen = false;
    }
    ~PanelRun() override {
        for (SceneObject* o : world.roots()) SceneObject::destroy(o);
        world.run_frames(1);
        Ads::set_mediator(nullptr);
        Settings::reset();
    }

    // The ad manager and the audio holder, as the first scene of the game creates them; both
    // are kept across scene loads.
    void add_kept_objects() {
        SceneObject::create("GoogleMobileAdsDemoScript")
            .get()
            ->add_component<GoogleMobileAdsDemoScript>();
        SceneObject* holder = SceneObject::create("BGSound").get();
        holder->add_component<AudioListener>();
        sound = &holder->add_component<BGSound>();
        auto source = [&](const char* clip, float length, bool loop) {
            auto& s = holder->add_component<AudioSource>();
            s.clip = std::make_shared<AudioClip>(AudioClip{clip, length});
            s.loop = loop;
            return &s;
        };
        sound->BackGroundSound = source("menu_music", 30, true);
        sound->BTSound = source("button_click", 0.2f, false);
        sound->Playarea = source("play_music", 30, true);
        sound->CheckPoint = source("checkpoint", 0.5f, false);
        sound->StarSound = source("star", 0.4f, false);
        sound->Victory = source("victory", 2, false);
    }

    // Stores the choice of a level-mode run and loads the play scene; its first frame has run.
    void start_level(int level, int target_time, std::initializer_list<Seed> extra = {}) {
        std::vector<Seed> values{{"Mode", 0},
                                 {"Level", level},
                                 {"TargetTime", target_time},
                                 {"Map_Unlock", level},
                                 {"FirstTimeBusVeltrano", 123456}};
        values.insert(values.end(), extra.begin(), extra.end());
        seed(values);
        start();
    }
    void start_endless(std::initializer_list<Seed> extra = {}) {
        std::vector<Seed> values{{"Mode", 1}, {"Level", 0}, {"FirstTimeBusVeltrano", 123456}};
        values.insert(values.end(), extra.begin(), extra.end());
        seed(values);
        start();
    }

    Game_Manager& gm() const { return *Game_Manager::instance; }
    Controls_Panel& hud() const { return *gm().controls_Panel; }
    LevelComplete_Panel& win() const { return *gm().levelComplete_panel; }
    Crashed_Panel& crash() const { return *gm().crashed_Panel; }
    TimeUp_Panel& timeUp() const { return *gm().timeUp_Panel; }
    FuelOver_Panel& fuelOver() const { return *gm().fuelOver_Panel; }
    SceneObject& bus() const { return gm().carScript->object(); }
    RigidBody& body() const { return *bus().get_component<RigidBody>(); }
    bool open(const std::string& panel) const {
        SceneObject* o = object_at("Canvas/" + panel);
        return o && o->active_self();
    }
    // The track's finish trigger (tagged "FinishPoint").
    SceneObject* finish_trigger() const {
        for (Collider* c : find_objects_of_type<Collider>())
            if (c->object().tag() == "FinishPoint") return &c->object();
        return nullptr;
    }
    // Puts the bus into the finish trigger and runs until the contact has been handled.
    void drive_into_finish() {
        SceneObject* finish = finish_trigger();
        ASSERT_NE(finish, nullptr);
        bus().transform().set_position(finish->transform().position());
        for (int i = 0; i < 10 && !gm().gameOver; ++i) step();
        ASSERT_TRUE(gm().gameOver) << "the finish gate did not end the run";
    }
    // Drops the bus far off the track and runs until the fall has been handled.
    void fall() {
        bus().transform().set_position({4000, -50, 4000});
        body().set_velocity({});
        const int crashed_before = crash().crashed;
        for (int i = 0; i < 60 * 6 && crash().crashed == crashed_before && !open("Crashed_Panel");
             ++i)
            step();
    }
    // A rewarded video the SDK has ready, watched to its end.
    void watch_video(const std::string& button) {
        sdk.rewarded_available = true;
        ASSERT_TRUE(click(button)) << button;
        sdk.play_rewarded_video();
    }
    bool camera_hears() const {
        VehicleCamera* cam = VehicleCamera::instance();
        return cam && cam->object().get_component<AudioListener>();
    }
    bool holder_hears() const { return sound && sound->object().get_component<AudioListener>(); }

  private:
    void start() {
        if (!GoogleMobileAdsDemoScript::Instance()) add_kept_objects();
        load_scene("PlayArea");
        step();
        ASSERT_TRUE(Game_Manager::instance) << "no play-scene manager";
        ASSERT_TRUE(gm().run_built()) << "the run was not built";
    }
};

}  // namespace game_test
