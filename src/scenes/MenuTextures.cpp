#include "scenes/MenuTextures.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <tuple>

namespace menu_textures {
namespace {
constexpr int kSize = 64;
constexpr int kSamples = 4;  // per axis, for smooth edges

// Draws a picture by asking `paint` for the colour at every sub-sample (coordinates 0..1, y up).
std::shared_ptr<Texture> draw(const std::string& name, int w, int h,
                              const std::function<Color(float x, float y)>& paint) {
    auto t = std::make_shared<Texture>();
    t->width = w;
    t->height = h;
    t->source = "menu:" + name;
    t->rgba.resize(static_cast<size_t>(w) * h * 4);
    for (int py = 0; py < h; ++py)
        for (int px = 0; px < w; ++px) {
            float r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx) {
                    float x = (px + (sx + 0.5f) / kSamples) / w;
                    float y = 1 - (py + (sy + 0.5f) / kSamples) / h;
                    Color c = paint(x, y);
                    r += c.r * c.a;
                    g += c.g * c.a;
                    b += c.b * c.a;
                    a += c.a;
                }
            const float n = kSamples * kSamples;
            uint8_t* out = &t->rgba[(static_cast<size_t>(py) * w + px) * 4];
            auto byte = [](float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f); };
            out[0] = byte(a > 0 ? r / a : 0);
            out[1] = byte(a > 0 ? g / a : 0);
            out[2] = byte(a > 0 ? b / a : 0);
            out[3] = byte(a / n);
        }
    t->version = 1;
    return t;
}

bool inside_polygon(float x, float y, const std::vector<Vec2>& poly) {
    bool in = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++)
        if ((poly[i].y > y) != (poly[j].y > y) &&
            x < (poly[j].x - poly[i].x) * (y - poly[i].y) / (poly[j].y - poly[i].y) + poly[i].x)
            in = !in;
    return in;
}

std::vector<Vec2> star_points(float outer, float inner) {
    std::vector<Vec2> pts;
    for (int k = 0; k < 10; ++k) {
        float a = 3.14159265f / 2 + k * 3.14159265f / 5;
        float r = k % 2 == 0 ? outer : inner;
        pts.push_back({0.5f + r * std::cos(a), 0.47f + r * std::sin(a)});
    }
    return pts;
}

// Distance-style test for a rounded rectangle spanning [x0,x1] x [y0,y1].
bool inside_rounded(float x, float y, float x0, float y0, float x1, float y1, float r) {
    float cx = std::clamp(x, x0 + r, x1 - r), cy = std::clamp(y, y0 + r, y1 - r);
    float dx = x - cx, dy = y - cy;
    return x >= x0 && x <= x1 && y >= y0 && y <= y1 && dx * dx + dy * dy <= r * r;
}
}  // namespace

std::shared_ptr<Texture> star(Color fill, Color edge) {
    const auto outer = star_points(0.48f, 0.2f), inner = star_points(0.38f, 0.15f);
    return draw("star", kSize, kSize, [&](float x, float y) {
        if (inside_polygon(x, y, inner)) return fill;
        if (inside_polygon(x, y, outer)) return edge;
        return Color{0, 0, 0, 0};
    });
}

std::shared_ptr<Texture> padlock(Color body) {
    return draw("padlock", kSize, kSize, [&](float x, float y) {
        if (inside_rounded(x, y, 0.18f, 0.08f, 0.82f, 0.56f, 0.08f)) {
            // The keyhole.
            float dx = x - 0.5f, dy = y - 0.36f;
            if (dx * dx + dy * dy < 0.006f || (std::abs(dx) < 0.03f && y > 0.2f && y < 0.36f))
                return Color{0, 0, 0, 0};
            return body;
        }
        float dx = x - 0.5f, dy = y - 0.58f;
        float d = std::sqrt(dx * dx + dy * dy);
        if (y >= 0.5f && d > 0.17f && d < 0.27f) return body;
        return Color{0, 0, 0, 0};
    });
}

std::shared_ptr<Texture> rounded(float aspect, float corner) {
    // Small corners need more pixels to stay crisp when stretched over a large panel.
    const int height = corner >= 0.2f ? 32 : 160;
    const int width = std::clamp(static_cast<int>(std::lround(height * aspect)), 8, 8 * height);
    static std::map<std::tuple<int, int, int>, std::shared_ptr<Texture>> made;
    auto& t = made[{width, height, static_cast<int>(corner * 1000)}];
    if (!t) {
        const float ry = corner, rx = ry * height / width;  // the same radius in pixels both ways
        t = draw("rounded", width, height, [&](float x, float y) {
            float cx = std::clamp(x, rx, 1 - rx), cy = std::clamp(y, ry, 1 - ry);
            float dx = (x - cx) / rx, dy = (y - cy) / ry;
            return dx * dx + dy * dy <= 1 ? Color{1, 1, 1, 1} : Color{1, 1, 1, 0};
        });
    }
    return t;
}

std::shared_ptr<Texture> block(Color c) {
    return draw("block", 16, 32, [&](float x, float y) {
        return inside_rounded(x, y, 0.05f, 0.03f, 0.95f, 0.97f, 0.25f) ? c : Color{0, 0, 0, 0};
    });
}

}  // namespace menu_textures
