#pragma once
// The interface a subsystem implements to plug into the world's frame loop; small on its own so
// that a system's header need not pull in the whole world.
class Component;

namespace engine {

// A subsystem that plugs into the frame loop (physics, audio, rendering, the store commit).
class WorldSystem {
  public:
    virtual ~WorldSystem() = default;
    virtual void poll_input() {}                  // step 1
    virtual void physics_step(float /*step*/) {}  // step 3, after the physics-step hooks
    virtual void after_update(float /*dt*/) {}    // step 4, after the every-frame hooks
    virtual void render() {}                      // step 7, before the GUI pass
    virtual void end_of_frame() {}                // step 8, last
    virtual void component_attached(Component&) {}
    // Called while the component still exists, just before it is released.
    virtual void component_destroyed(Component&) {}
};

}  // namespace engine
