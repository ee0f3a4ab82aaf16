/*
 * Holds the engine's version text and the current quality preset, which starts at the highest one
 * and is clamped when set.
 */
#include "platform/Application.h"

#include <algorithm>

namespace Application {
const std::string& engine_version() {
    static const std::string version = "1.0.0";
    return version;
}
}  // namespace Application

namespace QualitySettings {
namespace {
int g_level = kPresetCount - 1;
}
int level() { return g_level; }
void set_level(int preset) { g_level = std::clamp(preset, 0, kPresetCount - 1); }
}  // namespace QualitySettings
