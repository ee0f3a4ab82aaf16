#pragma once
// Facts about the running engine: its version text and the graphics quality preset.
#include <string>

namespace Application {
// The engine's version text, e.g. "1.0.0".
const std::string& engine_version();
}  // namespace Application

namespace QualitySettings {
constexpr int kPresetCount = 6;  // presets 0 (fastest) to 5 (best)
int level();
// Clamped to the presets.
void set_level(int preset);
}  // namespace QualitySettings
