#pragma once
// A small HUD and panel for the tests of scene files (tests/data/Scenes/PanelDemo.json): the
// panel starts closed, opens and closes with MyExtension, counts coins on the HUD and has a
// delayed call and a named sequence.
#include <string>
#include <vector>

#include "common/MyExtension.h"
#include "platform/Assets.h"
#include "platform/Ref.h"
#include "platform/Time.h"
#include "platform/Ui.h"

namespace game_test {

class DemoPanel;

class DemoHud : public Behaviour {
    DECLARE_OPERATIONS(DemoHud)

  public:
    Ref<Text> coins;
    Ref<DemoPanel> panel;
    int total = 0;
    void OpenPanel();
    void AddCoins(int n) {
        total += n;
        coins->text = std::to_string(total);
    }
};

class DemoPanel : public Behaviour {
    DECLARE_OPERATIONS(DemoPanel)

  public:
    Ref<Text> title;
    Ref<Image> timeBar;
    std::vector<Ref<Image>> stars;
    Ref<DemoHud> hud;
    Color barColor{};
    std::vector<std::string> calls;

    void on_create() override { calls.push_back("created"); }
    void AddCoins(int n) { hud->AddCoins(n); }
    void Close() { MyExtension::Close(this); }
    void PauseGame() { calls.push_back("PauseGame@" + std::to_string(Time::frame_count())); }
    Sequence Countdown() {
        for (int left = 3; left > 0; --left) {
            title->text = std::to_string(left);
            co_await wait_seconds(1);
        }
        title->text = "Go";
    }
};

inline void DemoHud::OpenPanel() { MyExtension::Open(panel); }

inline void DemoHud::declare_operations(OperationsOf<DemoHud>& ops) {
    ops.operation("OpenPanel", &DemoHud::OpenPanel).operation("AddCoins", &DemoHud::AddCoins);
}
inline void DemoPanel::declare_operations(OperationsOf<DemoPanel>& ops) {
    ops.operation("AddCoins", &DemoPanel::AddCoins)
        .operation("Close", &DemoPanel::Close)
        .operation("PauseGame", &DemoPanel::PauseGame)
        .sequence("Countdown", &DemoPanel::Countdown);
}

inline void register_demo_classes() {
    BehaviourRegistry::add_class<DemoHud>("DemoHud", [](DemoHud& h, const FieldReader& f) {
        h.coins = f.get_ref<Text>("coins");
        h.panel = f.get_ref<DemoPanel>("panel");
    });
    BehaviourRegistry::add_class<DemoPanel>("DemoPanel", [](DemoPanel& p, const FieldReader& f) {
        p.title = f.get_ref<Text>("title");
        p.timeBar = f.get_ref<Image>("timeBar");
        p.stars = f.get_ref_list<Image>("stars");
        p.hud = f.get_ref<DemoHud>("hud");
        p.barColor = f.get_color("barColor", p.barColor);
    });
}

// The folder of the tests' own data files (scenes and textures).
inline std::string test_data_dir() { return BUS_TEST_DATA_DIR; }

}  // namespace game_test
