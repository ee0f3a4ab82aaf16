// GET over libcurl against a server on loopback: results arrive only when delivered on the main
// thread, and every failure (status, refusal, cap, wrong kind of body, scheme) is an error.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/net/CurlHttpClient.h"
#include "net/LoopbackServer.h"
#include "net/TinyPng.h"
#include "platform/Ui.h"

namespace {

// Delivers until the request is done (or about 10 s have passed).
void await(engine::CurlHttpClient& client, const std::shared_ptr<WebRequest>& r) {
    for (int i = 0; i < 1000 && !r->done; ++i) {
        client.deliver();
        if (!r->done) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(r->done) << r->url;
}

struct HttpClientTest : ::testing::Test {
    LoopbackServer server;
    engine::CurlHttpClient client{{2000, 3000}};
};

TEST_F(HttpClientTest, TextBodyArrivesOnlyWhenDelivered) {
    server.route("/sheet", {200, "text/tab-separated-values", "a,b,c"});
    auto r = client.get_text(server.url("/sheet"), 1024);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(r->done);  // nothing changes between deliveries
    await(client, r);
    EXPECT_FALSE(r->network_error);
    EXPECT_FALSE(r->http_error);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->error, "");
    EXPECT_EQ(r->text, "a,b,c");
}

TEST_F(HttpClientTest, FailuresAreErrorsWithTheirFlags) {
    server.route("/big", {200, "text/plain", std::string(2000, 'x')});
    server.route("/binary", {200, "text/plain", std::string("ab\0cd", 5)});
    server.route("/escape", {200, "text/plain", "\x1b[2Jhello"});
    server.route("/badutf8", {200, "text/plain", "caf\xe9"});
    struct Case {
        std::string url;
        bool network, http;
        std::string error_part;
    };
    const Case cases[] = {
        {server.url("/missing"), false, true, "404"},
        {"http://127.0.0.1:" + std::to_string(LoopbackServer::closed_port()) + "/x", true, false,
         ""},
        {server.url("/big"), true, false, "larger than 1024 bytes"},
        {server.url("/binary"), true, false, "not text"},
        {server.url("/escape"), true, false, "not text"},
        {server.url("/badutf8"), true, false, "not text"},
        {"file:///etc/passwd", true, false, "not an http or https address"},
        {"ftp://127.0.0.1/x", true, false, "not an http or https address"},
        {"", true, false, "not an http or https address"},
    };
    for (const Case& c : cases) {
        auto r = client.get_text(c.url, 1024);
        await(client, r);
        EXPECT_EQ(r->network_error, c.network) << c.url;
        EXPECT_EQ(r->http_error, c.http) << c.url;
        EXPECT_FALSE(r->error.empty()) << c.url;
        EXPECT_NE(r->error.find(c.error_part), std::string::npos) << c.url << ": " << r->error;
        EXPECT_EQ(r->text, "") << c.url;
    }
}

TEST_F(HttpClientTest, ImagesAreDecodedAndOtherBodiesRefused) {
    server.route("/poster.png", {200, "image/png", tiny_png(3, 2)});
    server.route("/page", {200, "text/html", "<html>not a picture</html>"});
    auto ok = client.get_image(server.url("/poster.png"), 1 << 20);
    auto bad = client.get_image(server.url("/page"), 1 << 20);
    auto capped = client.get_image(server.url("/poster.png"), 10);
    await(client, ok);
    await(client, bad);
    await(client, capped);
    ASSERT_TRUE(ok->texture);
    EXPECT_EQ(ok->error, "");
    EXPECT_EQ(ok->texture->width, 3);
    EXPECT_EQ(ok->texture->height, 2);
    EXPECT_FALSE(bad->texture);
    EXPECT_TRUE(bad->network_error);
    EXPECT_NE(bad->error.find("not a usable image"), std::string::npos);
    EXPECT_FALSE(capped->texture);
    EXPECT_NE(capped->error.find("larger than 10 bytes"), std::string::npos);
}

// A poster of another kind than PNG or JPEG is refused unread: a cut run-length HDR image
// would keep the decoder (and with it the worker) busy for ever, and the client, going away,
// would wait for it and keep the program from exiting.
TEST_F(HttpClientTest, AnImageOfAnotherKindIsRefusedAndTheClientStillGoesAway) {
    const std::string hdr_cut =
        "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 8 +X 8\n" + std::string("\x02\x02\x00\x08", 4);
    server.route("/poster.hdr", {200, "image/png", hdr_cut});
    server.route("/poster.png", {200, "image/png", tiny_png(3, 2)});
    // On the heap: should the worker never return, the client is left behind rather than
    // destroyed, so that the test fails instead of hanging.
    auto* client = new engine::CurlHttpClient({2000, 3000});
    auto hdr = client->get_image(server.url("/poster.hdr"), 1 << 20);
    auto png = client->get_image(server.url("/poster.png"), 1 << 20);
    await(*client, hdr);
    if (!hdr->done) return;
    await(*client, png);
    EXPECT_FALSE(hdr->texture);
    EXPECT_TRUE(hdr->network_error);
    EXPECT_EQ(hdr->error,
              "the response is not a usable image: not an image (not a PNG or JPEG file)");
    ASSERT_TRUE(png->texture) << "the worker goes on with the next transfer";
    EXPECT_EQ(png->texture->width, 3);
    delete client;
}

TEST_F(HttpClientTest, ASilentServerEndsInATimeout) {
    server.route("/hang", {200, "text/plain", "", true});
    engine::CurlHttpClient quick{{500, 500}};
    auto r = quick.get_text(server.url("/hang"), 1024);
    await(quick, r);
    EXPECT_TRUE(r->network_error);
    EXPECT_FALSE(r->error.empty());
}

TEST_F(HttpClientTest, AnAbandonedRequestIsDroppedAndTheClientGoesOn) {
    server.route("/hang", {200, "text/plain", "", true});
    server.route("/ok", {200, "text/plain", "fine"});
    client.get_text(server.url("/hang"), 1024);  // nobody keeps it
    auto r = client.get_text(server.url("/ok"), 1024);
    await(client, r);
    EXPECT_EQ(r->text, "fine");
}

TEST(WebAddress, OnlyHttpAndHttpsWithAHost) {
    for (const char* ok : {"http://a", "https://127.0.0.1:8080/x?y=1", "HTTPS://Example.test/"})
        EXPECT_TRUE(Http::is_web_address(ok)) << ok;
    for (const char* bad :
         {"", "http://", "https:///path", "market://details?id=x", "file:///etc",
          "javascript:alert(1)", "http://a b", "http://a\nb", " http://a", "httpx://a"})
        EXPECT_FALSE(Http::is_web_address(bad)) << bad;
}

}  // namespace
