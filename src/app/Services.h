#pragma once
// The game's back ends for the ad SDK, HTTP and the host system, installed for the platform
// while the world runs; and the settings, loaded from --settings or left at their defaults.
#include <memory>
#include <string>

#include "engine/adsim/SimulatedMediator.h"
#include "engine/net/CurlHttpClient.h"
#include "engine/os/DesktopOs.h"
#include "engine/runtime/World.h"

namespace app {

// Installs the settings of `path` (empty: the built-in defaults). False with `error` naming
// the file, the place and the problem.
bool load_game_settings(const std::string& path, std::string& error);

class GameServices {
  public:
    // `windowed`: ads show in the window; otherwise they close by themselves.
    GameServices(engine::World& world, const std::string& data_dir, bool windowed);
    ~GameServices();
    GameServices(const GameServices&) = delete;
    GameServices& operator=(const GameServices&) = delete;

  private:
    engine::World& world_;
    engine::CurlHttpClient http_;
    engine::DesktopOs os_;
    std::unique_ptr<engine::AdPresenter> presenter_;
    std::unique_ptr<engine::SimulatedMediator> ads_;
};

}  // namespace app
