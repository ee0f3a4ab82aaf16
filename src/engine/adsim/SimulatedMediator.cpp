/*
 * Runs one small state machine each for interstitials, rewarded videos and banners. Requests
 * change a state and set a timer; advance counts the timers down, rolls against the fill and moves
 * the state on. Outcomes are posted to a queue that deliver empties, so a handler does not run
 * inside the request that caused its event. A full-screen ad ends through the callback handed to
 * the presenter, which is held by reference and must outlive this object.
 */
#include "engine/adsim/SimulatedMediator.h"

#include "platform/Time.h"

namespace engine {

SimulatedMediator::SimulatedMediator(AdSimulationSettings settings, std::string advertiser_id,
                                     AdPresenter& presenter)
    : settings_(std::move(settings)),
      advertiser_id_(std::move(advertiser_id)),
      presenter_(presenter) {}

// A fill of 1 or more, or 0 or less, is decided without drawing a number, so such formats do not
// shift the random sequence the others see.
bool SimulatedMediator::roll(double fill) {
    if (fill >= 1) return true;
    if (fill <= 0) return false;
    return std::uniform_real_distribution<double>(0, 1)(rng_) < fill;
}

void SimulatedMediator::initialise(const std::string& app_key) {
    // A second call changes nothing, so it can neither replace the key nor restart the rewarded
    // timer.
    if (initialised_) return;
    initialised_ = true;
    app_key_ = app_key;
    rewarded_ = Rewarded::Waiting;
    rewarded_timer_ = settings_.rewarded_available_after;
}

void SimulatedMediator::load_interstitial() {
    if (interstitial_ != Interstitial::None) return;  // one is on its way, ready or showing
    interstitial_ = Interstitial::Loading;
    interstitial_timer_ = settings_.interstitial_ready_after;
}

void SimulatedMediator::show_interstitial() {
    if (interstitial_ != Interstitial::Ready) {
        post([this] {
            events().interstitial_show_failed.emit({kNotReady, "No interstitial is ready"});
        });
        return;
    }
    interstitial_ = Interstitial::Showing;
    // Posted before the presenter is called, so that opened stays ahead of closed in the queue
    // even if the ad were closed within that call.
    post([this] {
        events().interstitial_opened.emit();
        events().interstitial_show_succeeded.emit();
    });
    presenter_.show_full_screen(AdPresenter::Kind::Interstitial,
                                static_cast<float>(settings_.interstitial_close_after), [this] {
                                    // A shown ad is used up: the state returns to None, and the
                                    // next one needs a new load_interstitial.
                                    interstitial_ = Interstitial::None;
                                    post([this] { events().interstitial_closed.emit(); });
                                });
}

void SimulatedMediator::load_banner(const std::string&, BannerPosition position) {
    // Loading starts over even if a banner is already loaded, and the strip stays hidden until it
    // is done. banner_wanted_ is kept, so display_banner may come before or after the load.
    banner_ = Banner::Loading;
    banner_timer_ = settings_.banner_loaded_after;
    banner_position_ = position;
    update_banner_strip();
}

void SimulatedMediator::display_banner() {
    banner_wanted_ = true;
    update_banner_strip();
}

void SimulatedMediator::hide_banner() {
    banner_wanted_ = false;
    update_banner_strip();
}

void SimulatedMediator::destroy_banner() {
    banner_ = Banner::None;
    banner_wanted_ = false;
    update_banner_strip();
}

// Called after each change to the load state or the wish to show, since the strip is visible only
// when both agree.
void SimulatedMediator::update_banner_strip() {
    presenter_.set_banner(banner_ == Banner::Loaded && banner_wanted_, banner_position_);
}

void SimulatedMediator::show_rewarded_video() {
    if (rewarded_ != Rewarded::Available) {
        post([this] {
            events().rewarded_show_failed.emit({kNotReady, "No rewarded video is available"});
        });
        return;
    }
    rewarded_ = Rewarded::Showing;
    video_elapsed_ = 0;
    video_ended_ = false;
    post([this] {
        events().rewarded_availability_changed.emit(false);
        events().rewarded_opened.emit();
        events().rewarded_started.emit();
    });
    presenter_.show_full_screen(AdPresenter::Kind::RewardedVideo,
                                static_cast<float>(settings_.rewarded_video_length),
                                [this] { close_rewarded(); });
}

void SimulatedMediator::close_rewarded() {
    // The reward depends on the time counted by advance, not on the fact of closing: a 30-second
    // video closed after 12 sends closed without a reward.
    bool earned = video_elapsed_ + 1e-6 >= settings_.rewarded_video_length;
    // Sent from here only if advance has not already reported the end, so it goes out at most once
    // per video.
    bool send_ended = !video_ended_ && earned;
    video_ended_ = true;
    rewarded_ = Rewarded::Waiting;
    rewarded_timer_ = settings_.rewarded_available_after;
    AdReward reward{settings_.reward_name, settings_.reward_amount};
    bool reward_first = settings_.reward_before_close;
    post([this, send_ended, earned, reward, reward_first] {
        if (send_ended) events().rewarded_ended.emit();
        if (earned && reward_first) events().rewarded_rewarded.emit(reward);
        events().rewarded_closed.emit();
        if (earned && !reward_first) events().rewarded_rewarded.emit(reward);
    });
}

void SimulatedMediator::advance(float real_dt) {
    // The timer is reduced inside the condition, so it runs only while loading. From 1.0 with
    // steps of 0.5, the second call reaches 0 and passes; the small tolerance absorbs rounding.
    if (interstitial_ == Interstitial::Loading && (interstitial_timer_ -= real_dt) <= 1e-9) {
        if (roll(settings_.interstitial_fill)) {
            interstitial_ = Interstitial::Ready;
            post([this] { events().interstitial_ready.emit(); });
        } else {
            interstitial_ = Interstitial::None;
            post([this] { events().interstitial_load_failed.emit({kNoFill, "No fill"}); });
        }
    }
    if (initialised_ && rewarded_ == Rewarded::Waiting && (rewarded_timer_ -= real_dt) <= 1e-9) {
        if (roll(settings_.rewarded_fill)) {
            rewarded_ = Rewarded::Available;
            post([this] { events().rewarded_availability_changed.emit(true); });
        } else {
            rewarded_timer_ = settings_.rewarded_available_after;  // try again later
        }
    }
    if (rewarded_ == Rewarded::Showing && !video_ended_) {
        video_elapsed_ += real_dt;
        if (video_elapsed_ + 1e-6 >= settings_.rewarded_video_length) {
            video_ended_ = true;
            post([this] { events().rewarded_ended.emit(); });
        }
    }
    if (banner_ == Banner::Loading && (banner_timer_ -= real_dt) <= 1e-9) {
        if (roll(settings_.banner_fill)) {
            banner_ = Banner::Loaded;
            post([this] { events().banner_loaded.emit(); });
        } else {
            banner_ = Banner::None;
            post([this] { events().banner_load_failed.emit({kNoFill, "No fill"}); });
        }
        update_banner_strip();
    }
    // Comes last so that this frame's time is already counted if the presenter closes a video
    // here. With a 2-second video and 1-second frames, the headless presenter closes it in the
    // second frame, when video_elapsed_ is 2; updated first, it would see 1 and withhold the
    // reward.
    presenter_.update(real_dt);
}

void SimulatedMediator::deliver() {
    // Only what was queued before: events caused by these handlers go out next frame.
    std::deque<std::function<void()>> now;
    // Handlers that post add to queue_ and not to the deque being walked, whose iterators a
    // push_back would invalidate.
    now.swap(queue_);
    for (auto& e : now) e();
}

void SimulatedMediator::poll_input() {
    // Advancing first lets a timer that runs out in this frame have its event delivered by the
    // same call.
    advance(Time::unscaled_delta_time());
    deliver();
}

}  // namespace engine
