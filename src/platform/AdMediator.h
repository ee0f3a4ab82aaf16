#pragma once
// The ad mediation SDK as the game sees it: its operations and the 22 events it reports. Events
// are delivered on the main thread (the back end queues them and the frame loop hands them out).
// A subscription is a token: dropping it unsubscribes, so a handler never outlives its owner.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct AdError {
    int code = 0;
    std::string description;
};

struct AdReward {
    std::string name;
    int amount = 0;
};

enum class BannerPosition { Top, Bottom };

// Unsubscribes when destroyed or reset; movable, not copyable.
class AdSubscription {
  public:
    AdSubscription() = default;
    explicit AdSubscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    AdSubscription(AdSubscription&& o) noexcept : cancel_(std::move(o.cancel_)) {
        o.cancel_ = nullptr;
    }
    AdSubscription& operator=(AdSubscription&& o) noexcept {
        if (this != &o) {
            reset();
            cancel_ = std::move(o.cancel_);
            o.cancel_ = nullptr;
        }
        return *this;
    }
    AdSubscription(const AdSubscription&) = delete;
    AdSubscription& operator=(const AdSubscription&) = delete;
    ~AdSubscription() { reset(); }
    void reset() {
        if (cancel_) {
            auto c = std::move(cancel_);
            cancel_ = nullptr;
            c();
        }
    }

  private:
    std::function<void()> cancel_;
};

// One SDK event with its handlers. A handler may unsubscribe (or subscribe) others while the
// event is being emitted: removed handlers are not called, added ones first run next time.
template <class... Args>
class AdEvent {
  public:
    using Handler = std::function<void(Args...)>;
    AdEvent() : handlers_(std::make_shared<Map>()) {}
    AdEvent(const AdEvent&) = delete;
    AdEvent& operator=(const AdEvent&) = delete;

    [[nodiscard]] AdSubscription subscribe(Handler h) {
        uint64_t id = next_id_++;
        (*handlers_)[id] = std::make_shared<Handler>(std::move(h));
        std::weak_ptr<Map> weak = handlers_;
        return AdSubscription([weak, id] {
            if (auto m = weak.lock()) m->erase(id);
        });
    }
    void emit(const Args&... args) const {
        std::vector<uint64_t> ids;
        for (auto& [id, h] : *handlers_) ids.push_back(id);
        for (uint64_t id : ids) {
            auto it = handlers_->find(id);
            if (it == handlers_->end()) continue;
            auto keep = it->second;  // alive even if the handler unsubscribes itself
            (*keep)(args...);
        }
    }
    size_t subscriber_count() const { return handlers_->size(); }

  private:
    using Map = std::map<uint64_t, std::shared_ptr<Handler>>;
    std::shared_ptr<Map> handlers_;
    uint64_t next_id_ = 1;
};

// The SDK's events, in the order the ad manager subscribes to them.
struct AdEvents {
    AdEvent<> banner_loaded;
    AdEvent<AdError> banner_load_failed;
    AdEvent<> banner_clicked;
    AdEvent<> banner_screen_presented;
    AdEvent<> banner_screen_dismissed;
    AdEvent<> banner_left_application;
    AdEvent<> interstitial_ready;
    AdEvent<AdError> interstitial_load_failed;
    AdEvent<> interstitial_show_succeeded;
    AdEvent<AdError> interstitial_show_failed;
    AdEvent<> interstitial_clicked;
    AdEvent<> interstitial_opened;
    AdEvent<> interstitial_closed;
    AdEvent<> interstitial_rewarded;
    AdEvent<> rewarded_opened;
    AdEvent<> rewarded_closed;
    AdEvent<bool> rewarded_availability_changed;
    AdEvent<> rewarded_started;
    AdEvent<> rewarded_ended;
    AdEvent<AdReward> rewarded_rewarded;
    AdEvent<AdError> rewarded_show_failed;
    AdEvent<AdReward> rewarded_clicked;

    // Handlers subscribed over all 22 events.
    size_t subscriber_count() const;
};

// The SDK's agent. Every call is made on the main thread.
class AdMediator {
  public:
    virtual ~AdMediator() = default;
    AdEvents& events() { return events_; }

    virtual void set_client_side_callbacks(bool on) = 0;
    virtual std::string advertiser_id() = 0;
    virtual void validate_integration() = 0;
    virtual void set_user_id(const std::string& id) = 0;
    virtual void initialise(const std::string& app_key) = 0;

    virtual void load_interstitial() = 0;
    virtual bool is_interstitial_ready() = 0;
    virtual void show_interstitial() = 0;

    // `size` is the SDK's standard banner size name, "BANNER".
    virtual void load_banner(const std::string& size, BannerPosition position) = 0;
    virtual void display_banner() = 0;
    virtual void hide_banner() = 0;
    virtual void destroy_banner() = 0;

    virtual bool is_rewarded_video_available() = 0;
    virtual void show_rewarded_video() = 0;

  private:
    AdEvents events_;
};

namespace Ads {
// The installed SDK agent; an inert one (no ads ever available) until a back end is installed.
AdMediator& mediator();
// Installs a back end (null: the inert one again). The caller keeps it alive while installed.
void set_mediator(AdMediator* m);
}  // namespace Ads
