// settings.json: the built-in defaults, the shipped file, overrides of single keys, and a clear
// error naming the file, the place and the problem for every kind of bad file.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/settings/SettingsFile.h"

namespace {

// A default-constructed GameSettings is the reference here: the shipped file and the built-in JSON
// text must both parse to exactly that value. A default changed in only one of the three places
// fails this test.
TEST(SettingsFile, DefaultsNeverNameAHostAndTheShippedFileHoldsThem) {
    GameSettings d;
    // Unlike the addresses below, which start empty, the app key has a default that must itself
    // pass the format check.
    EXPECT_TRUE(Settings::is_app_key(d.ad_app_key));
    for (const std::string* a :
         {&d.store_page, &d.developer_page, &d.promotion_sheet, &d.facebook_page, &d.instagram_page,
          &d.youtube_page, &d.google_page, &d.twitter_page, &d.facebook_app_link})
        EXPECT_EQ(*a, "");
    GameSettings shipped;
    std::string error;
    // The path is relative, so the test has to run in the directory that holds settings.json. A
    // failed load stops the test, since the comparison after it would say nothing.
    ASSERT_TRUE(engine::load_settings_file("settings.json", shipped, error)) << error;
    EXPECT_EQ(shipped, d);
    GameSettings round;
    ASSERT_TRUE(engine::parse_settings(engine::default_settings_json(), "x", round, error))
        << error;
    EXPECT_EQ(round, d);
}

TEST(SettingsFile, KeysOverrideOnlyThemselves) {
    GameSettings s;
    std::string error;
    ASSERT_TRUE(engine::parse_settings(R"({"ads": {"app_key": "1a2b3c4d"},
        "promotion": {"sheet": "http://127.0.0.1:9/sheet"},
        "network": {"reachability": "unreachable"},
        "ad_simulation": {"reward_before_close": false, "interstitial_ready_after": 0.5}})",
                                       "s.json", s, error))
        << error;
    EXPECT_EQ(s.ad_app_key, "1a2b3c4d");
    EXPECT_EQ(s.promotion_sheet, "http://127.0.0.1:9/sheet");
    EXPECT_EQ(s.reachability, ReachabilityMode::Unreachable);
    EXPECT_FALSE(s.ad_simulation.reward_before_close);
    EXPECT_DOUBLE_EQ(s.ad_simulation.interstitial_ready_after, 0.5);
    // This key shares its section with two overridden ones but is not in the text, so naming a
    // section must not reset its other keys.
    EXPECT_DOUBLE_EQ(s.ad_simulation.rewarded_available_after, 3.0);
    EXPECT_EQ(s.store_page, "");
}

TEST(SettingsFile, BadFilesAreClearErrors) {
    struct Case {
        // The second string is a fragment looked for anywhere in the error, so a case can pin the
        // whole message start or just the part it is about.
        std::string text, expected;
    };
    const Case cases[] = {
        {"{\n  \"ads\": {\"app_key\": \"1A2B3C4D\"}}",
         "settings file s.json: at /ads/app_key: must be 8 lowercase hexadecimal characters"},
        {R"({"ads": {"app_key": "1a2b3c4"}})", "at /ads/app_key: must be 8 lowercase"},
        {R"({"pages": {"store": "market://details?id=x"}})",
         "at /pages/store: must be empty or an http:// or https:// address"},
        {R"({"pages": {"shop": ""}})", "at /pages/shop: unknown key"},
        {R"({"extras": {}})", "at /extras: unknown section"},
        {R"({"pages": []})", "at /pages: must be an object"},
        {R"({"ad_simulation": {"banner_fill": 1.5}})",
         "at /ad_simulation/banner_fill: must be a number from 0 to 1"},
        {R"({"ad_simulation": {"rewarded_video_length": -1}})",
         "at /ad_simulation/rewarded_video_length: must be from 0"},
        {R"({"ad_simulation": {"reward_before_close": "yes"}})",
         "at /ad_simulation/reward_before_close: must be true or false"},
        {R"({"network": {"probe": "localhost"}})",
         "at /network/probe: must be empty or \"host:port\""},
        {R"({"network": {"reachability": "maybe"}})", "at /network/reachability: must be"},
        {"[1]", "at the top: must be an object"},
        {"{\n  \"ads\": {\n    \"app_key\": \"1a2b3c4d\",\n  }\n}",
         "settings file s.json: line 4, column 3: not valid JSON"},
        // Numbers beyond a double, and names quoted shortened and with control bytes escaped.
        {"{\"ad_simulation\": {\n  \"banner_fill\": 1e999}}",
         "settings file s.json: line 2, column 18: number out of range: 1e999"},
        {R"({"ad_simulation": {"rewarded_video_length": -1e999}})",
         "line 1, column 45: number out of range: -1e999"},
        {R"({"ads": {")" + std::string(500000, 'k') + R"(": 1}})",
         "settings file s.json: at /ads/" + std::string(60, 'k') +
             "...(500000 bytes): unknown key"},
        {R"({"ads": {"\u001b[31m\r": 1}})",
         "settings file s.json: at /ads/\\x1b[31m\\x0d: unknown key"},
        {R"({"\u001b]0;": {}})", "settings file s.json: at /\\x1b]0;: unknown section"},
        {"{\"ads\": \x1b[31m}",
         "line 1, column 9: not valid JSON (syntax error while parsing value - invalid literal; "
         "last read: '\"ads\": <U+001B>')"},
    };
    for (const Case& c : cases) {
        GameSettings s;
        // This is no valid app key, so finding it afterwards shows that the failed parse did not
        // write the field, even where the text held a good key before the error.
        s.ad_app_key = "unchanged";
        std::string error;
        EXPECT_FALSE(engine::parse_settings(c.text, "s.json", s, error)) << c.text;
        EXPECT_NE(error.find(c.expected), std::string::npos)
            << c.text.substr(0, 80) << "\n -> " << error;
        // The bound matters for the 500000-byte key, which would otherwise be copied whole into
        // the message.
        EXPECT_LT(error.size(), 400u) << error;
        // Line breaks count as control bytes too, so each message stays on one line. Without the
        // cast, bytes from 0x80 up would be negative where char is signed and would wrongly count
        // as below 0x20.
        EXPECT_TRUE(std::none_of(error.begin(), error.end(), [](char ch) {
            return static_cast<unsigned char>(ch) < 0x20;
        })) << error;
        EXPECT_EQ(s.ad_app_key, "unchanged") << "a bad file changes nothing";
    }
    GameSettings s;
    std::string error;
    EXPECT_FALSE(engine::load_settings_file("/nonexistent/settings.json", s, error));
    // The whole message is compared here, and it carries the path just as it was passed in.
    EXPECT_EQ(error, "settings file /nonexistent/settings.json: cannot be read");
}

}  // namespace
