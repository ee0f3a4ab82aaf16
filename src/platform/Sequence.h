#pragma once
// Timed sequences as C++20 coroutines. A behaviour starts one under a name; it runs at once up to
// its first wait, then the frame loop resumes it when the wait is over:
//
//     Sequence Particle::EnableCollider() {
//         for (;;) { collider->set_enabled(true); co_await wait_seconds(1.2f); ... }
//     }
//     start_sequence("EnableCollider", EnableCollider());
#include <coroutine>
#include <functional>

enum class WaitKind { None, Seconds, Frame, EndOfFrame, Until };

struct WaitState {
    WaitKind kind = WaitKind::None;
    double seconds = 0;  // game-time length of a Seconds wait
    double elapsed = 0;  // game time passed since the wait began
    uint64_t begun_frame = 0;
    std::function<bool()> until;
};

class Sequence {
  public:
    struct promise_type {
        WaitState wait;
        Sequence get_return_object() {
            return Sequence(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using handle_type = std::coroutine_handle<promise_type>;

    Sequence() = default;
    explicit Sequence(handle_type h) : h_(h) {}
    Sequence(Sequence&& o) noexcept : h_(o.h_) { o.h_ = {}; }
    Sequence& operator=(Sequence&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = o.h_;
            o.h_ = {};
        }
        return *this;
    }
    Sequence(const Sequence&) = delete;
    ~Sequence() {
        if (h_) h_.destroy();
    }
    // Hands the coroutine over to the scheduler.
    handle_type release() {
        auto h = h_;
        h_ = {};
        return h;
    }
    bool valid() const { return static_cast<bool>(h_); }

  private:
    handle_type h_;
};

namespace detail {
uint64_t current_frame_number();
struct WaitAwaiter {
    WaitState state;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::handle_type h) {
        state.begun_frame = current_frame_number();
        h.promise().wait = std::move(state);
    }
    void await_resume() const noexcept {}
};
}  // namespace detail

// Resumes on the first frame at which `seconds` of game time have passed (0: the next frame).
inline detail::WaitAwaiter wait_seconds(float seconds) {
    detail::WaitAwaiter a;
    a.state.kind = WaitKind::Seconds;
    a.state.seconds = seconds;
    return a;
}
// Resumes in the sequence step of the next frame.
inline detail::WaitAwaiter next_frame() {
    detail::WaitAwaiter a;
    a.state.kind = WaitKind::Frame;
    return a;
}
// Resumes at the end of the current frame, after rendering.
inline detail::WaitAwaiter end_of_frame() {
    detail::WaitAwaiter a;
    a.state.kind = WaitKind::EndOfFrame;
    return a;
}
// Resumes in the first sequence step at which `done` returns true (a pending request).
inline detail::WaitAwaiter wait_until(std::function<bool()> done) {
    detail::WaitAwaiter a;
    a.state.kind = WaitKind::Until;
    a.state.until = std::move(done);
    return a;
}
