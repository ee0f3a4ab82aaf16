// The promotion poster: the sheet with its record, then the poster image shown on the splash
// panel. Everything from the network is data only: the texts are kept, the image is decoded,
// and the promoted link is opened only by the poster's tap, through the http/https-only opener.
#include "ads/AdHubs.h"
#include "ads/GoogleMobileAdsDemoScript.h"
#include "platform/Excerpt.h"
#include "platform/Http.h"
#include "platform/Log.h"

namespace {
constexpr size_t kLoggedSheetBytes = 300;  // far more than a record of three addresses needs
}  // namespace

Sequence GoogleMobileAdsDemoScript::GetAllData() {
    // No sheet configured: nothing is fetched (the shipped settings name none).
    if (base_urlget.empty()) co_return;
    std::shared_ptr<WebRequest> request =
        Http::client().get_text(base_urlget, Http::kSheetMaxBytes);
    // The wait holds a plain pointer: the request itself is kept alive by `request` above.
    co_await wait_until([r = request.get()] { return r->done; });
    if (request->network_error || request->http_error) {
        Log::info("Error : " + request->error);
        Log::info("Not Connected");
        co_return;
    }
    // Logged short and with its control bytes escaped: the sheet is whatever the server sent.
    Log::info("Data : " + excerpt(request->text, kLoggedSheetBytes));
    MainString = request->text;
    if (MainString.empty()) co_return;
    splitedString = Promotion::Split(MainString);
    PromotionRecord record;
    if (!Promotion::Parse(splitedString, record)) co_return;
    texturelinkURL = record.texturelinkURL;
    applinkURL = record.applinkURL;
    marketingAppName = record.marketingAppName;
    start_sequence("getTexture");
}

Sequence GoogleMobileAdsDemoScript::getTexture() {
    // The visit of the menus the poster is meant for: once it is over, the poster stays away.
    Handle<Behaviour> menu_visit;
    if (Behaviour* owner = AdHubs::menu_owner()) menu_visit = owner->handle<Behaviour>();
    {
        // Released on every way out, also when the sequence is abandoned.
        std::shared_ptr<WebRequest> request =
            Http::client().get_image(texturelinkURL, Http::kImageMaxBytes);
        // The wait holds a plain pointer: the request itself is kept alive by `request` above.
        co_await wait_until([r = request.get()] { return r->done; });
        if (request->error.empty()) {
            marketingTexture = request->texture;
            MenuAdHub* menu = AdHubs::menu();
            bool same_visit = menu && menu_visit && menu_visit.get() == AdHubs::menu_owner();
            if (same_visit && applinkURL != applink()) {
                HideBanner_Top(false);
                if (RawImage* poster = menu->posterImage()) poster->texture = marketingTexture;
                if (Animation* anim = menu->posterAnimation()) anim->play("Open");
            }
        } else {
            Log::warning("error:" + request->error);
        }
    }
    co_await next_frame();
}
