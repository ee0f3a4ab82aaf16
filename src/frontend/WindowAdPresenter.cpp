#include "frontend/WindowAdPresenter.h"

#include <algorithm>
#include <memory>

#include "frontend/AdOverlay.h"

namespace frontend {
namespace {
bool g_banner = false;
BannerPosition g_banner_position = BannerPosition::Bottom;

// Re-shows the overlay when it is closed too early, so the ad can only be closed once allowed.
void show_until_closable(std::string title, std::shared_ptr<std::function<void()>> on_close) {
    AdOverlay::show(
        AdOverlay::seconds_left(),
        [title, on_close] {
            if (AdOverlay::seconds_left() > 0) {
                show_until_closable(title, on_close);
                return;
            }
            if (*on_close) (*on_close)();
        },
        title);
}
}  // namespace

WindowAdPresenter::~WindowAdPresenter() {
    AdOverlay::hide();
    g_banner = false;
}

void WindowAdPresenter::show_full_screen(Kind kind, float closable_after,
                                         std::function<void()> on_close) {
    const std::string title = kind == Kind::Interstitial ? "Advertisement" : "Rewarded video";
    AdOverlay::show(closable_after, nullptr, title);
    show_until_closable(title, std::make_shared<std::function<void()>>(std::move(on_close)));
}

void WindowAdPresenter::set_banner(bool visible, BannerPosition position) {
    g_banner = visible;
    g_banner_position = position;
}

bool WindowAdPresenter::banner_visible() { return g_banner; }

Rect WindowAdPresenter::banner_rect(int w, int h) {
    // The standard banner is 320 x 50 at phone scale: a strip of that height across the middle.
    float s = std::min(w / 1280.0f, h / 720.0f) * 1.6f;
    float bw = std::min(static_cast<float>(w), 320 * s), bh = 50 * s;
    float y = g_banner_position == BannerPosition::Top ? 0 : h - bh;
    return {(w - bw) / 2, y, bw, bh};
}

}  // namespace frontend
