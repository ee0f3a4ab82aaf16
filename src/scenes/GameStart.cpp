/*
 * Sets up the world's loader, physics and scenes once, then loads scenes by name on request. The
 * constructor makes the world current and installs the loader before registering scenes, which
 * takes both.
 */
#include "scenes/GameStart.h"

#include "engine/assets/AssetLoader.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/runtime/World.h"
#include "play/TrackProps.h"
#include "scenes/SceneRegistry.h"

GameStart::GameStart(engine::World& world) : world_(world) {
    world_.make_current();
    register_track_props();
    loader_ = std::make_unique<engine::AssetLoader>();
    loader_->install();
    physics_ = std::make_unique<engine::PhysicsWorld>(world_);
    world_.add_system(physics_.get());
    register_scenes(world_, *loader_);
}

// The world was handed a bare pointer, so physics is removed before its owner frees it.
GameStart::~GameStart() { world_.remove_system(physics_.get()); }

bool GameStart::has_scene(const std::string& scene) const { return world_.scene_exists(scene); }

bool GameStart::load(const std::string& scene, std::string& error) {
    if (!world_.scene_exists(scene)) {
        error = loader_->file_of("Scenes/" + scene) + ": file not found";
        return false;
    }
    // Success is judged by the loader's error text afterwards.
    world_.load_now(scene);
    if (!loader_->last_error().empty()) {
        error = loader_->last_error();
        return false;
    }
    return true;
}
