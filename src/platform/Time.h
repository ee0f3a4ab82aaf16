#pragma once
// The frame clock. Game time is the frame's real duration (capped at 1/3 s) times the time
// scale; at time scale 0 game time, waits and physics stop while frames go on.
#include <cstdint>

namespace Time {
float delta_time();           // this frame's game-time duration
float unscaled_delta_time();  // this frame's real duration
double time();                // elapsed game time since start
double unscaled_time();
float time_scale();
void set_time_scale(float scale);
constexpr float kPhysicsStep = 0.02f;  // game seconds per physics step
float fixed_delta_time();              // kPhysicsStep
uint64_t frame_count();
}  // namespace Time
