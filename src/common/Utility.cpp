/*
 * Moves objects over time, fetches pictures, converts Base64, makes random strings and captures
 * the screen. The jobs that take frames are sequences: a public call starts one on this behaviour,
 * and the outcome arrives later as a changed object or through a callback, which may be empty.
 * Scene objects and images can be destroyed during a wait, so those sequences hold them by handle
 * and look them up again before each use. Captured or downloaded textures pass through the helpers
 * at the top, which wrap them as sprites or shrink and encode them as PNG.
 */
#include "common/Utility.h"

#include <stb_image_write.h>

#include <algorithm>
#include <stdexcept>

#include "platform/HostOs.h"
#include "platform/Http.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/ScreenCapture.h"
#include "platform/Time.h"

namespace {

// A character's index is its 6-bit value; base64_value is the inverse and must keep the same
// order.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Returns -1 for a character outside the alphabet, '=' included, so the caller has to deal with
// padding first.
int base64_value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

std::shared_ptr<Sprite> whole_texture_sprite(std::shared_ptr<Texture> t, Vec2 pivot) {
    auto s = std::make_shared<Sprite>();
    s->region = {0, 0, static_cast<float>(t->width), static_cast<float>(t->height)};
    s->pivot = pivot;
    // Moved last, because the region above still reads the size through `t`.
    s->texture = std::move(t);
    return s;
}

// Half the width and height (remainder dropped), each pixel the mean of its 2 x 2 block.
std::shared_ptr<Texture> half_size(const Texture& src) {
    auto out = std::make_shared<Texture>();
    // An odd last column or row is left out, and a side of one pixel becomes 0, which
    // encode_png_rgb has to cope with.
    out->width = src.width / 2;
    out->height = src.height / 2;
    out->source = src.source;
    out->rgba.resize(static_cast<size_t>(out->width) * out->height * 4);
    for (int y = 0; y < out->height; ++y)
        for (int x = 0; x < out->width; ++x)
            for (int c = 0; c < 4; ++c) {
                int sum = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx)
                        sum += src.rgba[(static_cast<size_t>(2 * y + dy) * src.width + 2 * x + dx) *
                                            4 +
                                        c];
                // Adding 2 before dividing by 4 rounds to the nearest value: a sum of 7 gives 9 /
                // 4 = 2, where plain division would give 1.
                out->rgba[(static_cast<size_t>(y) * out->width + x) * 4 + c] =
                    static_cast<uint8_t>((sum + 2) / 4);
            }
    return out;
}

// Write callback for stb_image_write: `context` is the output vector, and appending keeps the
// result right however many pieces the data comes in.
void append_bytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    auto* p = static_cast<uint8_t*>(data);
    out->insert(out->end(), p, p + size);
}

// 24-bit RGB PNG of the texture (alpha dropped).
std::vector<uint8_t> encode_png_rgb(const Texture& t) {
    std::vector<uint8_t> rgb;
    rgb.reserve(static_cast<size_t>(t.width) * t.height * 3);
    for (size_t i = 0; i + 3 < t.rgba.size(); i += 4)
        rgb.insert(rgb.end(), {t.rgba[i], t.rgba[i + 1], t.rgba[i + 2]});
    std::vector<uint8_t> png;
    // A texture without pixels skips the encoder, and the caller gets an empty vector.
    if (t.width > 0 && t.height > 0)
        stbi_write_png_to_func(append_bytes, &png, t.width, t.height, 3, rgb.data(), t.width * 3);
    return png;
}

}  // namespace

void Utility::MoveObject(Transform* obj, Vec3 fromPos, Vec3 toPos, float time) {
    start_sequence("MoveObjectSmoothly", MoveObjectSmoothly(obj, fromPos, toPos, time));
}

void Utility::MoveObject(Transform* obj, Vec3 toPos, float time) {
    if (!obj) return;
    // The start position is read now, at the call, not when the sequence takes its first step.
    MoveObject(obj, obj->position(), toPos, time);
}

// `i` is the fraction of the way covered, raised by each frame's share of `time`: with time 2 and
// frames of 0.5 s it goes 0.25, 0.5, 0.75, 1. The object already moves on the first step, and the
// sequence ends one frame after the target is reached.
Sequence Utility::MoveObjectSmoothly(Transform* obj, Vec3 fromPos, Vec3 toPos, float time) {
    if (!obj) co_return;
    Handle<SceneObject> target = obj->object().handle();  // the object may go while it moves
    float i = 0;
    do {
        // A time of 0 (or less) reaches the target on the first step.
        i = time > 0 ? i + Time::delta_time() * (1.0f / time) : 1.0f;
        SceneObject* o = target.get();
        if (!o) co_return;
        // At the end exactly the target: the blend at 1 can miss it by a rounding step.
        o->transform().set_position(i >= 1 ? toPos : Vec3::lerp(fromPos, toPos, std::max(i, 0.0f)));
        co_await next_frame();
    } while (i < 1);
}

void Utility::DownloadImage(const std::string& url, Image* imgSource, bool displayLoader) {
    if (displayLoader) Log::warning("Utility.DownloadImage: there is no loading indicator to show");
    start_sequence("GetImage", GetImage(url, imgSource, nullptr));
}

void Utility::DownloadImage(const std::string& url, Image* imgSource,
                            std::function<void(bool)> result) {
    start_sequence("GetImage", GetImage(url, imgSource, std::move(result)));
}

Sequence Utility::GetImage(std::string url, Image* imgSource, std::function<void(bool)> result) {
    // The image may be destroyed while the download runs; the handle then yields null and the
    // sprite is simply not set.
    Handle<Image> target = imgSource ? imgSource->handle<Image>() : Handle<Image>();
    bool ok = false;
    {
        std::shared_ptr<WebRequest> request = Http::client().get_image(url, Http::kImageMaxBytes);
        // The wait holds a plain pointer: the request itself is kept alive by `request` above.
        co_await wait_until([r = request.get()] { return r->done; });
        if (request->error.empty() && request->texture) {
            if (Image* img = target.get())
                img->sprite = whole_texture_sprite(request->texture, {0, 0});
            // Success means that the picture arrived, even if the image that should show it is
            // gone or was never given.
            ok = true;
        }
    }
    if (result) result(ok);
}

std::string Utility::GetRandomStringOfSize(int size) {
    static const std::string glyphs = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string out;
    // The upper bound is exclusive, so 36 covers exactly the 26 letters and 10 digits. A size of 0
    // or less gives an empty string.
    for (int k = 0; k < size; ++k) out += glyphs[static_cast<size_t>(Random::range(0, 36))];
    return out;
}

std::string Utility::Base64Encode(const std::string& str) {
    std::string out;
    out.reserve((str.size() + 2) / 3 * 4);
    size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap around for strings shorter than two
    // bytes.
    for (; i + 2 < str.size(); i += 3) {
        // The casts to uint8_t stop bytes above 127 from being sign-extended over their neighbours
        // where char is signed.
        uint32_t v = (uint8_t(str[i]) << 16) | (uint8_t(str[i + 1]) << 8) | uint8_t(str[i + 2]);
        for (int s = 18; s >= 0; s -= 6) out += kAlphabet[(v >> s) & 63];
    }
    // One or two bytes left over still make a full group of four, filled up with '='. For "M"
    // (77), v >> 18 is 19 and the next six bits are 16, giving "TQ==".
    if (size_t left = str.size() - i) {
        uint32_t v = uint8_t(str[i]) << 16;
        if (left == 2) v |= uint8_t(str[i + 1]) << 8;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += left == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string Utility::Base64Decode(const std::string& str) {
    // White space is allowed between characters, as standard decoders allow it.
    std::string s;
    for (char c : str)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') s += c;
    auto bad = [] {
        return std::invalid_argument(
            "The input is not a valid Base-64 string as it contains a non-base 64 character, more "
            "than two padding characters, or an illegal character among the padding characters.");
    };
    // Checked after white space is removed, so the loop below can read four characters per group.
    // Empty input passes and decodes to an empty string.
    if (s.size() % 4 != 0) throw bad();
    std::string out;
    for (size_t i = 0; i < s.size(); i += 4) {
        bool last = i + 4 == s.size();
        int v[4];
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            char c = s[i + k];
            // Padding counts only in the third or fourth place of the last group; elsewhere '='
            // falls through to the check below and is rejected.
            if (c == '=' && last && k >= 2) {
                v[k] = 0;
                ++pad;
                continue;
            }
            // Once padding has begun, a further character other than '=' is an error, as in
            // "TQ=A".
            if (pad > 0 || (v[k] = base64_value(c)) < 0) throw bad();
        }
        uint32_t n = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
        out += static_cast<char>((n >> 16) & 0xff);
        // Each '=' takes one byte off the group: "TQ==" has pad 2 and yields the single byte 77,
        // "M".
        if (pad < 2) out += static_cast<char>((n >> 8) & 0xff);
        if (pad < 1) out += static_cast<char>(n & 0xff);
    }
    return out;
}

void Utility::TakeScreenshot(std::function<void(const std::vector<uint8_t>&)> capturedScreen) {
    start_sequence("CaptureScreenshot", CaptureScreenshot(std::move(capturedScreen)));
}

void Utility::GetScreenshotSprite(std::function<void(std::shared_ptr<Sprite>)> capturedScreen) {
    start_sequence("CaptureScreenshot", CaptureScreenshot(std::move(capturedScreen)));
}

Sequence Utility::CaptureScreenshot(
    std::function<void(const std::vector<uint8_t>&)> capturedScreen) {
    // Waits for the end of the frame before reading the screen. This form delivers a half-size
    // PNG; the sprite form below keeps the full size.
    co_await end_of_frame();
    std::shared_ptr<Texture> screen = ScreenCapture::read_screen();
    std::vector<uint8_t> png = encode_png_rgb(*half_size(*screen));
    if (capturedScreen) capturedScreen(png);
}

Sequence Utility::CaptureScreenshot(std::function<void(std::shared_ptr<Sprite>)> capturedScreen) {
    co_await end_of_frame();
    std::shared_ptr<Texture> screen = ScreenCapture::read_screen();
    // Alpha is every fourth byte starting at index 3. The PNG form needs no such step, since its
    // encoder drops alpha.
    for (size_t i = 3; i < screen->rgba.size(); i += 4) screen->rgba[i] = 255;  // 24-bit: opaque
    if (capturedScreen) capturedScreen(whole_texture_sprite(screen, {0.5f, 0.5f}));
}

bool Utility::HasInternetConnection() {
    // Every state other than NotReachable counts as connected; no request is made here to confirm
    // it.
    return Os::host().reachability() != NetworkReachability::NotReachable;
}
