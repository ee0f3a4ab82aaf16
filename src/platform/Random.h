#pragma once
// The engine's random generator (seeded once; tests may reseed for repeatable runs).
#include <cstdint>

#include "platform/Math.h"

namespace Random {
void seed(uint32_t s);
int range(int min_inclusive, int max_exclusive);
float range(float min_inclusive, float max_inclusive);
float value();  // 0..1
Vec2 inside_unit_circle();
}  // namespace Random
