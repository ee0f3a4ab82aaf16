#pragma once
// The game's sounds, made at start-up from code: menu music, driving music, the button click,
// the checkpoint chime, the star sound, the victory jingle and a fallback tone. The engine hum
// is generated live instead (see SdlAudio), so that its pitch can follow the bus's speed.
#include <string>
#include <vector>

namespace frontend {

enum class SoundKind { MenuMusic, DrivingMusic, Click, Checkpoint, Star, Victory, Engine, Fallback };

// Which sound a clip name stands for ("menu_music", "BTSound", "checkpoint", ...).
SoundKind sound_for_clip(const std::string& clip_name);

// Mono samples in -1..1 at `rate` samples per second.
std::vector<float> synthesize(SoundKind kind, int rate);

// One block of the engine hum: `pitch` 1 is idle; phase carries over between blocks.
void engine_hum(float* out, int frames, int rate, float pitch, double& phase);

}  // namespace frontend
