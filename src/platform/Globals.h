#pragma once
// Values the engine and the game keep outside any world (listener volume, audio pause, input
// state, static `instance` fields of game classes, ...). Each is registered once, next to its
// definition, with a function that puts it back to its starting value; tests call reset_all()
// so that every test starts from the same state, whatever the previous one left.
//
//     static const GlobalReset reset_instance([] { BGSound::instance.reset(); });
#include <functional>

namespace Globals {
void add_reset(std::function<void()> reset);
// Runs every registered reset, in registration order.
void reset_all();
}  // namespace Globals

// Registers a reset at static initialisation (or, as a function-local static, on first use).
struct GlobalReset {
    explicit GlobalReset(std::function<void()> reset) { Globals::add_reset(std::move(reset)); }
};
