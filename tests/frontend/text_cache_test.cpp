// Text textures: their sizes (which the menus' layout depends on), line alignment, what the
// shader reads from them, and text or font files that are not what they should be.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "SharedWindow.h"
#include "frontend/TextCache.h"
#include "frontend/UiBatch.h"
#include "platform/Log.h"

namespace {

using frontend::TextCache;
using frontend::TextTexture;

// The tests ask a TextCache for textures and check their size, or read the pixels back from GL, so
// each needs the shared window's context. A failed ASSERT in SetUp skips the test body, which may
// therefore use `window` and the font without checking them again.
class TextCacheTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        window = fe_test::shared_window(error);
        ASSERT_TRUE(window) << error;
        ASSERT_TRUE(texts.has_font()) << TextCache::kRegularFont;
    }
    // The texture's coverage, one byte a pixel, rows from the top.
    static std::vector<unsigned char> coverage(const TextTexture& t) {
        std::vector<unsigned char> c(static_cast<size_t>(t.width) * t.height);
        glBindTexture(GL_TEXTURE_2D, t.texture);
        // GL pads each row it writes to a multiple of 4 bytes by default. A texture 89 wide would
        // take 92 bytes a row, skewing the picture and running past the end of `c`. The default is
        // put back afterwards for other readers.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_UNSIGNED_BYTE, c.data());
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        return c;
    }
    frontend::Window* window = nullptr;
    // Constructed with the fixture, before SetUp asks for the window, so creating a cache must not
    // depend on a GL context.
    TextCache texts;
};

TEST_F(TextCacheTest, SizesAreThoseTheMenusWereLaidOutWith) {
    enum Weight { Regular, Bold, ThickenedRegular };
    struct Case {
        // A literal is split after a hex escape when the next character is itself a hex digit:
        // "\x97" followed directly by 2 would be read as one longer escape.
        const char* text;
        int px;
        Weight weight;
        // Height is the line height times the number of lines, empty ones included: at 48 px a
        // line is 56, so "Tap\n\nGo" is 3 * 56 = 168.
        int width, height;
    };
    // Measured on the earlier renderer, with the same fonts.
    const Case cases[] = {
        {"LEVEL 12", 32, Regular, 148, 38},
        {"01:29", 24, Bold, 78, 28},
        {"Free coins\nWatch a video", 32, Bold, 257, 76},
        {"Tap\n\nGo", 48, Regular, 89, 168},
        {"\xC3\x97"
         "2",
         48, Bold, 73, 56},                                             // ×2
        {"\xE2\x98\x85\xE2\x98\x85\xE2\x98\x85", 32, Regular, 87, 38},  // ★★★
        {"PLAY", 32, ThickenedRegular, 82, 38},
    };
    // With no bold file, a bold request falls back to the regular font, thickened.
    TextCache no_bold_file(TextCache::kRegularFont, "/no/such/bold.ttf");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TextCache& cache = c.weight == ThickenedRegular ? no_bold_file : texts;
        const TextTexture* t = cache.get(c.text, c.px, c.weight != Regular, 0);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->width, c.width);
        EXPECT_EQ(t->height, c.height);
    }
    // A trailing line break starts an empty line: as wide, twice as tall.
    const TextTexture* one = texts.get("x", 24, false, 0);
    const TextTexture* two = texts.get("x\n", 24, false, 0);
    ASSERT_TRUE(one && two);
    EXPECT_EQ(two->width, one->width);
    // `one` is read after the second `get`, so a new entry must leave earlier textures valid.
    EXPECT_EQ(two->height, 2 * one->height);
}

TEST_F(TextCacheTest, AShortLineSitsLeftCentredOrRightUnderALongOne) {
    for (int align : {-1, 0, 1}) {
        SCOPED_TRACE(align);
        const TextTexture* t = texts.get("I\nWWWWWWWW", 40, false, align);
        ASSERT_TRUE(t);
        std::vector<unsigned char> c = coverage(*t);
        // Starting values that any inked pixel replaces. With no ink at all, `last` stays below
        // `first` and the check after the loop fails.
        int first = t->width, last = -1;
        // The two lines are equally tall, so the upper half of the texture holds only the short
        // one.
        for (int y = 0; y < t->height / 2; ++y)
            for (int x = 0; x < t->width; ++x)
                if (c[static_cast<size_t>(y) * t->width + x] > 128) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
        ASSERT_GE(last, first) << "the short line has ink";
        int expected_middle = align < 0 ? 0 : align > 0 ? t->width : t->width / 2;
        // The 12 pixels allow for half the letter's own width and the gap beside it, as its middle
        // can't lie exactly on the texture's edge.
        EXPECT_NEAR((first + last) / 2.0, expected_middle, 12)
            << "ink from " << first << " to " << last;
    }
}

TEST_F(TextCacheTest, TheShaderReadsWhiteWithTheCoverageAsAlpha) {
    frontend::UiBatch batch;
    std::string error;
    ASSERT_TRUE(batch.init(error)) << error;
    // Over opaque black, white text with alpha a comes out as grey of brightness a, so the pixels
    // show the coverage directly.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    batch.begin(1280, 720);
    batch.text("HH", {100, 100, 300, 100}, 60, TextAnchor::MiddleCenter, {1, 1, 1, 1});
    batch.end();
    std::vector<uint8_t> px;
    int w, h;
    window->read_pixels(px, w, h);
    int lit = 0, dark = 0, tinted = 0;
    for (int y = 100; y < 200; ++y)
        for (int x = 100; x < 400; ++x) {
            const uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
            lit += p[0] > 200;
            dark += p[0] < 20;
            // Coverage taken as a colour in the red channel alone would pass the brightness count
            // but show up here as red strokes.
            tinted += std::abs(p[0] - p[1]) > 2 || std::abs(p[0] - p[2]) > 2;
        }
    EXPECT_GT(lit, 500) << "the strokes are white";
    EXPECT_GT(dark, 20000) << "around them the background shows through";
    EXPECT_EQ(tinted, 0) << "every pixel is grey";
}

TEST_F(TextCacheTest, BrokenUtf8ShowsOneReplacementCharacterPerBadByte) {
    const std::string fffd = "\xEF\xBF\xBD";
    // A failed decode uses up one byte and starts again at the next. In E2 98 'A' both E2 and 98
    // fail on their own, then the A is read normally.
    const std::pair<std::string, std::string> cases[] = {
        {"a\xFF"
         "b",
         "a" + fffd + "b"},         // never a lead byte
        {"ab\xC3", "ab" + fffd},    // cut at the end
        {"\xE2\x98", fffd + fffd},  // cut three-byte sequence
        {"\xE2\x98"
         "A",
         fffd + fffd + "A"},                              // interrupted
        {"\xC0\xAF", fffd + fffd},                        // overlong '/'
        {"\xED\xA0\x80", fffd + fffd + fffd},             // a surrogate
        {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},  // beyond U+10FFFF
    };
    for (const auto& [bad, shown] : cases) {
        SCOPED_TRACE(shown);
        const TextTexture* b = texts.get(bad, 30, false, 0);
        const TextTexture* s = texts.get(shown, 30, false, 0);
        ASSERT_TRUE(b && s);
        EXPECT_EQ(b->width, s->width);
        // Equal widths could hide a different glyph, so the pixels are compared too. The vectors'
        // sizes also make the heights agree.
        EXPECT_EQ(coverage(*b), coverage(*s));
    }
}

TEST_F(TextCacheTest, AMissingOrCutFontFileIsReportedAndLeavesTextToTheBuiltInFont) {
    namespace fs = std::filesystem;
    const fs::path cut = fs::temp_directory_path() / "bus_text_cache_cut.ttf";
    {
        std::ifstream in(TextCache::kRegularFont, std::ios::binary);
        std::vector<char> head(4096);
        in.read(head.data(), static_cast<std::streamsize>(head.size()));
        // `gcount` is the number of bytes really read, should the font be shorter than the buffer.
        // The temporary stream closes at the end of the statement, so the file is complete before
        // a cache opens it.
        std::ofstream(cut, std::ios::binary).write(head.data(), in.gcount());
    }
    for (const std::string& path : {std::string("/no/such/font.ttf"), cut.string()}) {
        SCOPED_TRACE(path);
        // Capturing starts before the cache exists, so a warning from its constructor is counted.
        // The total of 1 covers construction and the `get` together.
        LogCapture log;
        TextCache broken(path, TextCache::kBoldFont);
        EXPECT_FALSE(broken.has_font());
        // The bold file is intact and bold is asked for, yet there is no texture: without the
        // regular font the cache serves nothing.
        EXPECT_EQ(broken.get("01:29", 32, true, 0), nullptr);
        EXPECT_EQ(log.count(LogLevel::Warning), 1u);
        EXPECT_TRUE(log.contains(path));
    }
    fs::remove(cut);
}

}  // namespace
