/*
 * Keeps a single ad overlay in static state that the functions share: showing fills it, ticking
 * runs the countdown down while it is visible, and closing clears it before the stored callback
 * runs. Reaching zero only changes the countdown text; the overlay stays up until it is closed or
 * hidden.
 */
#include "frontend/AdOverlay.h"

#include <algorithm>
#include <cmath>

namespace frontend {
namespace {
struct State {
    bool visible = false;
    float seconds = 0;
    std::string title;
    std::function<void()> on_close;
};
State& state() {
    static State s;
    return s;
}
float fit(int w, int h) { return std::min(w / 1280.0f, h / 720.0f); }
}  // namespace

void AdOverlay::show(float seconds_left, std::function<void()> on_close, std::string title) {
    State& s = state();
    s.visible = true;
    s.seconds = std::max(0.0f, seconds_left);
    s.title = std::move(title);
    s.on_close = std::move(on_close);
}
void AdOverlay::set_seconds_left(float seconds) { state().seconds = std::max(0.0f, seconds); }
void AdOverlay::hide() {
    state().visible = false;
    state().on_close = nullptr;
}
bool AdOverlay::visible() { return state().visible; }
float AdOverlay::seconds_left() { return state().seconds; }
const std::string& AdOverlay::title() { return state().title; }
void AdOverlay::tick(float real_dt) {
    if (state().visible) state().seconds = std::max(0.0f, state().seconds - real_dt);
}
std::string AdOverlay::countdown_text() {
    float s = state().seconds;
    if (s <= 0) return "Close";
    // Rounds up, so 4.2 s left reads 5 and the number never shows 0.
    return "Closes in " + std::to_string(static_cast<int>(std::ceil(s)));
}

Rect AdOverlay::close_rect(int w, int h) {
    float s = fit(w, h);
    float size = 64 * s, margin = 24 * s;
    return {w - margin - size, margin, size, size};
}
Rect AdOverlay::panel_rect(int w, int h) {
    float s = fit(w, h);
    float pw = 760 * s, ph = 420 * s;
    return {(w - pw) / 2, (h - ph) / 2, pw, ph};
}

void AdOverlay::close() {
    if (!state().visible) return;
    // The callback is taken out first because hide() drops the stored one; hiding before the call
    // keeps an ad shown by the callback from being hidden again.
    auto cb = std::move(state().on_close);
    hide();
    if (cb) cb();  // the callback may show the next ad
}

}  // namespace frontend
