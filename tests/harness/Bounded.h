#pragma once
// For tests of calls that must return promptly but would block for ever if a fault came back
// (a read of a pipe, an endless decode, a network wait): the call runs on a thread of its own,
// and the test waits for it only a bounded time, so a regression fails the test instead of
// hanging the test run. A call that does not return is left behind until the process ends.
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>

namespace game_test {

// Whether `call` returned within `bound` (a generous bound: it is not a measure of speed).
inline bool returns_within(std::function<void()> call,
                           std::chrono::seconds bound = std::chrono::seconds(30)) {
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> returned = done->get_future();
    std::thread([done, call = std::move(call)] {
        call();
        done->set_value();
    }).detach();
    return returned.wait_for(bound) == std::future_status::ready;
}

// Whether `condition` holds within `bound`, checked every 10 ms (for work done in the
// background, such as a network probe).
inline bool becomes_true(const std::function<bool()>& condition,
                         std::chrono::seconds bound = std::chrono::seconds(10)) {
    const auto until = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace game_test
