/*
 * Builds the ad, HTTP and host back ends from the installed settings, lends raw pointers to them
 * to the world and the platform, and withdraws those pointers on destruction.
 */
#include "app/Services.h"

#include "engine/adsim/AdvertiserId.h"
#include "engine/settings/SettingsFile.h"
#include "frontend/WindowAdPresenter.h"
#include "platform/AdMediator.h"
#include "platform/HostOs.h"
#include "platform/Http.h"
#include "platform/Settings.h"

namespace app {

bool load_game_settings(const std::string& path, std::string& error) {
    if (path.empty()) {
        Settings::reset();
        return true;
    }
    // Read into a local first, so a failed load never reaches Settings::set.
    GameSettings s;
    if (!engine::load_settings_file(path, s, error)) return false;
    Settings::set(s);
    return true;
}

namespace {
engine::ReachabilityConfig reachability_of(const GameSettings& s) {
    engine::ReachabilityConfig r;
    r.mode = s.reachability;
    r.probe = s.reachability_probe;
    return r;
}
}  // namespace

// Reads the reachability and ad settings during construction, so load_game_settings has to come
// first for a settings file to count here.
GameServices::GameServices(engine::World& world, const std::string& data_dir, bool windowed)
    : world_(world), os_(reachability_of(Settings::get())) {
    if (windowed)
        presenter_ = std::make_unique<frontend::WindowAdPresenter>();
    else
        presenter_ = std::make_unique<engine::HeadlessAdPresenter>();
    ads_ = std::make_unique<engine::SimulatedMediator>(
        Settings::get().ad_simulation, engine::advertiser_id_for(data_dir), *presenter_);
    world_.add_system(&http_);
    world_.add_system(ads_.get());
    Http::set_client(&http_);
    Os::set_host(&os_);
    Ads::set_mediator(ads_.get());
}

// Runs before the members are destroyed, so no registered pointer is left dangling; world_ is a
// reference, so the world must outlive this object.
GameServices::~GameServices() {
    Ads::set_mediator(nullptr);
    Os::set_host(nullptr);
    Http::set_client(nullptr);
    world_.remove_system(ads_.get());
    world_.remove_system(&http_);
}

}  // namespace app
