#pragma once
// Starts the game's own scenes in a world: the asset loader, physics, every scene design
// registered, and the first scene loaded (the menu scene "Splash" unless a shortcut says
// otherwise).
#include <memory>
#include <string>

namespace engine {
class World;
class AssetLoader;
class PhysicsWorld;
}  // namespace engine

class GameStart {
  public:
    explicit GameStart(engine::World& world);
    ~GameStart();
    GameStart(const GameStart&) = delete;
    GameStart& operator=(const GameStart&) = delete;

    // Loads `scene` now; false with `error` when there is no such scene design or its file does
    // not load.
    bool load(const std::string& scene, std::string& error);
    bool has_scene(const std::string& scene) const;

  private:
    engine::World& world_;
    std::unique_ptr<engine::AssetLoader> loader_;
    std::unique_ptr<engine::PhysicsWorld> physics_;
};
