#pragma once
// What an encoded image must be before any of it is decoded: a PNG or a JPEG (the only kinds
// the game uses), told by its first bytes, whose header gives a picture within the size caps.
// Other kinds are never handed to the decoder, so a broken file of another kind cannot send it
// into a long or endless decode, and a small file cannot unpack to a huge picture.
#include <cstddef>
#include <cstdint>
#include <string>

enum class ImageKind { Png, Jpeg };

struct ImageHeader {
    ImageKind kind = ImageKind::Png;
    int width = 0, height = 0;
};

namespace ImageCheck {
constexpr int kMaxSide = 8192;                        // pixels on either side
constexpr long long kMaxPixels = 16LL * 1024 * 1024;  // width times height

// True with `header` filled when `bytes` hold a PNG or JPEG header with a size within the
// caps; false with `error` saying what is wrong otherwise.
bool check(const uint8_t* bytes, size_t size, ImageHeader& header, std::string& error);
}  // namespace ImageCheck
