// The promotion poster against a real HTTP server on loopback: the sheet and its record, the
// poster image, and every way to no poster (errors, caps, wrong kinds of body, this game's own
// page, the menus left before the image arrived).
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "ads/AdScenes.h"
#include "ads/PromotionRecord.h"
#include "engine/net/CurlHttpClient.h"
#include "net/LoopbackServer.h"
#include "net/TinyPng.h"

namespace {

// Takes a sheet's text to a poster on the menus, first through the split and parse step alone,
// then through the game world. The fixture's start stores the sheet's address and loads a scene,
// and settle steps frames until the sequences and requests are done. Results are read from the
// manager's fields, the captured log, the last menu hub double and the calls recorded by the SDK
// double. A test registers its routes before start, since the fetch may begin as soon as the scene
// runs.
TEST(PromotionRecord, ParseCases) {
    struct Case {
        std::string body;
        bool ok;
        PromotionRecord expected;
    };
    // Only commas separate items. White space at an item's edges is trimmed but kept inside, so
    // "a\tb,c\nd,e" gives "a\tb", "c\nd" and "e". Fewer than three items fail and those past the
    // third are dropped, while empty ones count, so ",," parses to three empty strings.
    const Case cases[] = {
        {"  http://p/img.png ,\thttp://s/app\n, Bus Game  ",
         true,
         {"http://p/img.png", "http://s/app", "Bus Game"}},
        {"a,b,c,d,e", true, {"a", "b", "c"}},
        {"a\t,\tb\t,\tc\t,\r\n", true, {"a", "b", "c"}},
        {"a\tb,c\nd,e", true, {"a\tb", "c\nd", "e"}},
        {"a,b", false, {}},
        {"a", false, {}},
        {"", false, {}},
        {",,", true, {"", "", ""}},
        {std::string(Promotion::kMaxItemLength + 1, 'x') + ",b,c", false, {}},
    };
    for (const Case& c : cases) {
        PromotionRecord r;
        EXPECT_EQ(Promotion::Parse(Promotion::Split(c.body), r), c.ok) << c.body;
        if (!c.ok) continue;
        EXPECT_EQ(r.texturelinkURL, c.expected.texturelinkURL) << c.body;
        EXPECT_EQ(r.applinkURL, c.expected.applinkURL) << c.body;
        EXPECT_EQ(r.marketingAppName, c.expected.marketingAppName) << c.body;
    }
}

struct PromotionTest : ::testing::Test, AdWorld {
    LoopbackServer server;
    engine::CurlHttpClient http{{2000, 3000}};
    std::unique_ptr<LogCapture> log = std::make_unique<LogCapture>();

    // The client is registered twice: as a world system, so frames drive it, and as the client
    // behind Http. Both hold a plain pointer to a member, so the destructor takes both back while
    // `http` still exists.
    PromotionTest() {
        world.add_system(&http);
        Http::set_client(&http);
        server.route("/poster.png", {200, "image/png", tiny_png(4, 4)});
    }
    ~PromotionTest() override {
        Http::set_client(nullptr);
        world.remove_system(&http);
    }
    // Starts the game in the menus with the sheet at `path` of the loopback server.
    void start(const std::string& path, const std::string& scene = "Splash") {
        GameSettings s = Settings::get();
        s.promotion_sheet = server.url(path);
        Settings::set(s);
        world.load_now(scene);
        world.run_frames(1);
    }
    // Frames until both sequences have ended (or about 10 s).
    void settle() {
        // The server answers in real time, so each frame is followed by a 10 ms sleep; 1000 rounds
        // make the 10 s limit. A frame runs before the first check, which gives a sequence the
        // chance to start.
        for (int i = 0; i < 1000; ++i) {
            world.run_frames(1);
            // A missing manager counts as unfinished, so a scene that never creates one ends in
            // the failure below.
            if (manager() && manager()->running_sequences("GetAllData") == 0 &&
                manager()->running_sequences("getTexture") == 0 && http.pending() == 0)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // FAIL returns from settle only; the calling test carries on with its own checks.
        FAIL() << "the promotion never finished";
    }
    bool poster_shown() const {
        // Needs both the texture and the running animation, and is false when no menu hub has been
        // made.
        return MenuHubDouble::last && MenuHubDouble::last->poster->texture != nullptr &&
               MenuHubDouble::last->posterAnim->is_playing("Open");
    }
    // The spaces around the items send these sheets through trimming as well: " Other Game " must
    // arrive as "Other Game".
    std::string sheet_to(const std::string& app) {
        return " " + server.url("/poster.png") + " , " + app + " , Other Game ";
    }
};

TEST_F(PromotionTest, ASheetWithAPosterOfAnotherAppShowsItAndHidesTheTopBanner) {
    server.route("/sheet",
                 {200, "text/tab-separated-values", sheet_to("https://127.0.0.1/store/other")});
    start("/sheet");
    settle();
    EXPECT_TRUE(log->contains("Data : " + sheet_to("https://127.0.0.1/store/other")));
    EXPECT_EQ(manager()->texture_url(), server.url("/poster.png"));
    EXPECT_EQ(manager()->applinkURL, "https://127.0.0.1/store/other");
    EXPECT_EQ(manager()->marketingAppName, "Other Game");
    ASSERT_TRUE(manager()->marketingTexture);
    EXPECT_EQ(manager()->marketingTexture->width, 4);
    EXPECT_TRUE(poster_shown());
    EXPECT_EQ(MenuHubDouble::last->poster->texture, manager()->marketingTexture);
    EXPECT_EQ(sdk.count("hide_banner"), 1u);
    EXPECT_EQ(sdk.count("destroy_banner"), 0u);
}

// The sheet is whatever the server sends: its log line is short and shows line breaks and
// carriage returns escaped, so it cannot rewrite the terminal or forge log lines. The record
// itself is read from the whole body.
TEST_F(PromotionTest, TheSheetIsLoggedShortAndEscaped) {
    // The record is complete after three items. The comma that follows puts the line breaks and
    // the fake line into a fourth item and the 60000 letters into a fifth, and the whole stays
    // below the 65536 byte cap.
    const std::string body = sheet_to("https://127.0.0.1/store/other") + ",\r\n" +
                             "\rFAKE LOG LINE," + std::string(60000, 'x');
    server.route("/sheet", {200, "text/tab-separated-values", body});
    start("/sheet");
    settle();
    // Stays empty if no such line was logged; the first two checks would then pass, but the two
    // searches for text fail.
    std::string data;
    for (const LogLine& line : log->lines())
        if (line.text.rfind("Data : ", 0) == 0) data = line.text;
    EXPECT_LT(data.size(), 400u) << data.substr(0, 400);
    EXPECT_EQ(data.find_first_of("\r\n"), std::string::npos) << data.substr(0, 400);
    EXPECT_NE(data.find("Other Game ,\\x0d\\x0a\\x0dFAKE LOG LINE,xxx"), std::string::npos) << data;
    // The size given is that of the whole body, not of the shortened text.
    EXPECT_NE(data.find("(" + std::to_string(body.size()) + " bytes)"), std::string::npos) << data;
    EXPECT_EQ(manager()->marketingAppName, "Other Game");
    EXPECT_TRUE(poster_shown());
}

TEST_F(PromotionTest, ThisGamesOwnPageShowsNoPosterButOneDifferingInCaseDoes) {
    for (auto [app, shown] : {std::pair{std::string("https://127.0.0.1/store/bus"), false},
                              std::pair{std::string("https://127.0.0.1/store/Bus"), true}}) {
        SCOPED_TRACE(app);
        server.route("/sheet", {200, "text/plain", sheet_to(app)});
        world.load_now("Empty");
        // Objects that outlive a scene load are destroyed too, so the second round does not start
        // with the first round's manager and texture.
        for (SceneObject* o : world.roots()) SceneObject::destroy(o);
        world.run_frames(1);
        sdk.calls.clear();
        start("/sheet");
        settle();
        EXPECT_TRUE(manager()->marketingTexture);  // kept either way
        EXPECT_EQ(poster_shown(), shown);
        EXPECT_EQ(sdk.count("hide_banner"), shown ? 1u : 0u);
    }
}

TEST_F(PromotionTest, EveryFailureLeavesThePosterAway) {
    server.route("/sheet-two", {200, "text/plain", "http://x/a.png,only two"});
    server.route("/sheet-empty", {200, "text/plain", ""});
    // One byte over the cap, the smallest body that must be refused.
    server.route("/sheet-big", {200, "text/plain", std::string(Http::kSheetMaxBytes + 1, 'a')});
    server.route("/sheet-binary", {200, "application/octet-stream", tiny_png()});
    server.route("/page.html", {200, "text/html", "<html></html>"});
    // The page is served with status 200, so it is the body, not the status, that rules the image
    // out.
    server.route("/sheet-not-image",
                 {200, "text/plain", server.url("/page.html") + ",https://127.0.0.1/o,O"});
    server.route("/sheet-404-image",
                 {200, "text/plain", server.url("/gone.png") + ",https://127.0.0.1/o,O"});
    server.route("/sheet-file-image",
                 {200, "text/plain", "file:///etc/passwd,https://127.0.0.1/o,O"});
    struct Case {
        std::string path;
        std::vector<std::string> lines;  // expected among the log lines
        // Compared only for lines expected to begin with "error:", so the default has no effect on
        // the other cases.
        LogLevel level = LogLevel::Info;
    };
    // Failures come at three stages: fetching the sheet, reading its record and fetching the
    // image. The two short sheets do download, so they expect their Data line and stop at the
    // record.
    const Case cases[] = {
        {"/missing", {"Error : HTTP/1.1 404", "Not Connected"}},
        {"/sheet-big", {"Error : the response is larger than 65536 bytes", "Not Connected"}},
        {"/sheet-binary", {"Error : the response is not text", "Not Connected"}},
        {"/sheet-two", {"Data : http://x/a.png,only two"}},
        {"/sheet-empty", {"Data : "}},
        {"/sheet-not-image", {"error:the response is not a usable image"}, LogLevel::Warning},
        {"/sheet-404-image", {"error:HTTP/1.1 404"}, LogLevel::Warning},
        {"/sheet-file-image",
         {"error:not an http or https address: file:///etc/passwd"},
         LogLevel::Warning},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        world.load_now("Empty");
        for (SceneObject* o : world.roots()) SceneObject::destroy(o);
        world.run_frames(1);
        log->clear();
        start(c.path);
        settle();
        for (const std::string& l : c.lines) {
            bool found = false;
            for (const LogLine& line : log->lines())
                found = found || (line.text.rfind(l, 0) == 0 &&
                                  (l.rfind("error:", 0) != 0 || line.level == c.level));
            EXPECT_TRUE(found) << l;
        }
        EXPECT_FALSE(poster_shown());
        EXPECT_FALSE(manager()->marketingTexture);
        // The recorded calls are not cleared between rounds, so a banner hidden in an earlier case
        // would fail here too.
        EXPECT_EQ(sdk.count("hide_banner"), 0u);
    }
}

TEST_F(PromotionTest, ARefusedConnectionIsNotConnected) {
    GameSettings s = Settings::get();
    // Set by hand because start builds its address from the running server.
    s.promotion_sheet =
        "http://127.0.0.1:" + std::to_string(LoopbackServer::closed_port()) + "/sheet";
    Settings::set(s);
    world.load_now("Splash");
    settle();
    EXPECT_TRUE(log->contains("Error : "));
    EXPECT_TRUE(log->contains("Not Connected"));
    EXPECT_FALSE(poster_shown());
}

TEST_F(PromotionTest, NoSheetAddressFetchesNothing) {
    world.load_now("Splash");
    settle();
    EXPECT_EQ(server.requests(), 0);
    EXPECT_FALSE(log->contains("Not Connected"));
}

TEST_F(PromotionTest, ThePosterStaysAwayOnceTheMenusWereLeftBeforeItArrived) {
    server.route("/sheet", {200, "text/plain", sheet_to("https://127.0.0.1/store/other")});
    // Replaces the fixture's poster route.
    server.route("/poster.png", {200, "image/png", tiny_png(), false, 1000});  // held back 1 s
    start("/sheet");
    // Waits up to 5 s for the sheet to be read and the image request to begin, so that the menus
    // are left during the image fetch and not before it.
    for (int i = 0; i < 500 && manager()->running_sequences("getTexture") == 0; ++i) {
        world.run_frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(manager()->running_sequences("getTexture"), 1u);
    world.load_now("PlayArea");
    world.run_frames(1);
    // This makes a new menu hub, and poster_shown looks at that one: an image requested for the
    // earlier menus must not open on it.
    world.load_now("Splash");  // the menus come back before the image
    world.run_frames(1);
    settle();
    EXPECT_TRUE(manager()->marketingTexture);  // it did arrive, and is kept
    EXPECT_FALSE(poster_shown());
    EXPECT_EQ(sdk.count("hide_banner"), 0u);
}

}  // namespace
