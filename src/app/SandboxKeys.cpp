#include "app/SandboxKeys.h"

#include "platform/Audio.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Scenes.h"
#include "platform/Time.h"

namespace app {

void SandboxKeys::poll_input() {
    // Only the sandbox lacks a menu: elsewhere the game's own scenes answer these keys.
    if (Scenes::current() != "DriveSandbox") return;
    if (Input::key_down(Key::Escape)) quit_ = true;
    if (!Input::key_down(Key::P)) return;
    paused_ = !paused_;
    if (paused_) {
        // Game time stands and every sound holds its place until P is pressed again.
        resume_scale_ = Time::time_scale() > 0 ? Time::time_scale() : 1;
        Time::set_time_scale(0);
        Log::info("Paused: P goes on, Escape leaves");
    } else {
        Time::set_time_scale(resume_scale_);
        Log::info("Going on");
    }
    AudioSettings::set_paused(paused_);
}

}  // namespace app
