// The menu's rounded shape, drawn from its per-column and per-row offsets, has exactly the pixels
// of the plain per-sample drawing; a picture's pixels are drawn only when first read, and each
// distinct picture is made once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "harness/GameTest.h"
#include "menus/SettingPanel.h"
#include "platform/Ui.h"
#include "scenes/MenuTextures.h"

namespace {

// The rounded shape drawn sample by sample: 4 x 4 sub-samples per pixel, each inside when its
// offset from the inner rectangle, in corner radii, lies within the unit circle.
std::vector<uint8_t> rounded_by_samples(int w, int h, float corner) {
    const float ry = corner, rx = ry * h / w;
    auto byte = [](float v) {
        return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f);
    };
    std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4);
    for (int py = 0; py < h; ++py)
        for (int px = 0; px < w; ++px) {
            float a = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) {
                    float x = (px + (sx + 0.5f) / 4) / w;
                    float y = 1 - (py + (sy + 0.5f) / 4) / h;
                    float cx = std::clamp(x, rx, 1 - rx), cy = std::clamp(y, ry, 1 - ry);
                    float dx = (x - cx) / rx, dy = (y - cy) / ry;
                    if (dx * dx + dy * dy <= 1) a += 1;
                }
            uint8_t* o = &out[(static_cast<size_t>(py) * w + px) * 4];
            o[0] = o[1] = o[2] = byte(a > 0 ? 1 : 0);
            o[3] = byte(a / 16);
        }
    return out;
}

TEST(MenuTextures, RoundedShapeHasThePixelsOfThePerSampleDrawing) {
    struct Case {
        float aspect, corner;
    };
    // Buttons (0.3), the level button and its tag, large panel boxes (small corners, drawn
    // 160 high), and ratios clamped to the narrowest and widest picture.
    const Case cases[] = {{140.0f / 116, 0.3f}, {96.0f / 30, 0.3f}, {1, 0.3f},     {2.5f, 0.05f},
                          {1.6f, 28.0f / 520},  {0.7f, 0.12f},      {0.05f, 0.3f}, {40, 0.02f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "aspect " << c.aspect << ", corner " << c.corner);
        auto t = menu_textures::rounded(c.aspect, c.corner);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->height, c.corner >= 0.2f ? 32 : 160);
        ASSERT_EQ(t->rgba.size(), static_cast<size_t>(t->width) * t->height * 4);
        EXPECT_TRUE(t->rgba == rounded_by_samples(t->width, t->height, c.corner));
    }
}

TEST(MenuTextures, PixelsAreDrawnOnFirstReadAndEachPictureOnce) {
    // Shapes and colours no other test asks for, so nothing has read them yet.
    auto shape = menu_textures::rounded(3.77f, 0.37f);
    auto star = menu_textures::star({0.11f, 0.22f, 0.33f, 1}, {0.44f, 0.55f, 0.66f, 1});
    auto bars = menu_textures::block({0.12f, 0.34f, 0.56f, 1});
    for (auto* t : {shape.get(), star.get(), bars.get()}) {
        EXPECT_GT(t->width, 0);
        EXPECT_FALSE(t->rgba.generated()) << t->source;
    }
    EXPECT_EQ(menu_textures::rounded(3.77f, 0.37f), shape);
    EXPECT_EQ(menu_textures::star({0.11f, 0.22f, 0.33f, 1}, {0.44f, 0.55f, 0.66f, 1}), star);
    EXPECT_EQ(menu_textures::block({0.12f, 0.34f, 0.56f, 1}), bars);
    EXPECT_NE(menu_textures::block({0.12f, 0.34f, 0.57f, 1}), bars);

    ASSERT_EQ(star->rgba.size(), 64u * 64 * 4);
    EXPECT_TRUE(star->rgba.generated());
    // The middle is the fill, a corner is transparent.
    const size_t middle = (32 * 64 + 32) * 4;
    EXPECT_EQ(star->rgba[middle], 28);
    EXPECT_EQ(star->rgba[middle + 3], 255);
    EXPECT_EQ(star->rgba[3], 0);
    EXPECT_FALSE(shape->rgba.generated()) << "reading one picture draws no other";
    EXPECT_EQ(bars->rgba.data()[(16 * 16 + 8) * 4 + 2], 143);
}

// The menu scene run headless: its pictures are in place, and none is drawn, as nothing reads
// their pixels.
class MenuScene : public game_test::GameTest {};

TEST_F(MenuScene, AHeadlessRunDrawsNoneOfItsPictures) {
    load_scene("Splash");
    step(2);
    const std::string button = "Canvas/SelectLevelPanel/Pages/Page_0/Level_1";
    std::vector<std::shared_ptr<Texture>> pictures = {
        component_at<RawImage>(button + "/Lock")->texture,
        component_at<RawImage>(button + "/Star_1")->texture};
    auto* settings = component_at<SettingPanel>("Canvas/SettingPanel");
    ASSERT_NE(settings, nullptr);
    pictures.insert(pictures.end(), settings->Sound_Tex.begin(), settings->Sound_Tex.end());
    ASSERT_EQ(pictures.size(), 4u);
    for (const auto& t : pictures) {
        ASSERT_TRUE(t);
        EXPECT_EQ(t->source.rfind("menu:", 0), 0u) << t->source;
        EXPECT_FALSE(t->rgba.generated()) << t->source;
    }
}

}  // namespace
