/*
 * Counts down an ad's remaining seconds and then runs its close callback; a stored callback is
 * what marks an ad as showing.
 */
#include "engine/adsim/AdPresenter.h"

namespace engine {

void HeadlessAdPresenter::show_full_screen(Kind, float closable_after,
                                           std::function<void()> on_close) {
    left_ = closable_after;
    on_close_ = std::move(on_close);
}

void HeadlessAdPresenter::update(float real_dt) {
    if (!on_close_) return;
    left_ -= real_dt;
    if (left_ > 1e-6f) return;
    // Cleared before the call, so the callback may start another ad without losing it.
    auto close = std::move(on_close_);
    on_close_ = nullptr;
    close();
}

}  // namespace engine
