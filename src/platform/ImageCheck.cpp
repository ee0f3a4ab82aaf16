#include "platform/ImageCheck.h"

namespace ImageCheck {
namespace {

uint32_t be32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

bool starts_with(const uint8_t* bytes, size_t size, const uint8_t* magic, size_t n) {
    if (size < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (bytes[i] != magic[i]) return false;
    return true;
}

// A PNG's size: the first chunk must be its 13-byte header, width and height first.
bool png_size(const uint8_t* b, size_t size, uint32_t& w, uint32_t& h, std::string& error) {
    if (size < 24 || be32(b + 8) != 13 || b[12] != 'I' || b[13] != 'H' || b[14] != 'D' ||
        b[15] != 'R') {
        error = "a PNG file without its header";
        return false;
    }
    w = be32(b + 16);
    h = be32(b + 20);
    return true;
}

// A JPEG's size, from its frame header: the segments before it are stepped over by their
// lengths, so every step moves on and the walk ends within the bytes given.
bool jpeg_size(const uint8_t* b, size_t size, uint32_t& w, uint32_t& h, std::string& error) {
    size_t i = 2;  // after the start-of-image marker
    while (i + 4 <= size) {
        if (b[i] != 0xff) break;
        const uint8_t marker = b[i + 1];
        if (marker == 0xff) {  // a fill byte before a marker
            ++i;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8)) {  // markers without a length
            i += 2;
            continue;
        }
        if (marker == 0xd9 || marker == 0xda) break;  // the image or its data begins: no frame
        const size_t length = be16(b + i + 2);
        if (length < 2) break;
        const bool frame =
            marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (frame) {
            if (length < 8 || i + 2 + length > size) break;
            h = be16(b + i + 5);
            w = be16(b + i + 7);
            return true;
        }
        i += 2 + length;
    }
    error = "a JPEG file without its frame header";
    return false;
}

}  // namespace

bool check(const uint8_t* bytes, size_t size, ImageHeader& header, std::string& error) {
    static constexpr uint8_t kJpegStart[3] = {0xff, 0xd8, 0xff};
    uint32_t w = 0, h = 0;
    if (starts_with(bytes, size, kPngSignature, sizeof kPngSignature)) {
        header.kind = ImageKind::Png;
        if (!png_size(bytes, size, w, h, error)) return false;
    } else if (starts_with(bytes, size, kJpegStart, sizeof kJpegStart)) {
        header.kind = ImageKind::Jpeg;
        if (!jpeg_size(bytes, size, w, h, error)) return false;
    } else {
        error = size == 0 ? "no image data" : "not a PNG or JPEG file";
        return false;
    }
    if (w == 0 || h == 0) {
        error = "an image with no size in its header";
        return false;
    }
    if (w > kMaxSide || h > kMaxSide || static_cast<long long>(w) * h > kMaxPixels) {
        error = "an image of " + std::to_string(w) + " x " + std::to_string(h) +
                " pixels, larger than " + std::to_string(kMaxSide) + " pixels a side or " +
                std::to_string(kMaxPixels) + " pixels in all";
        return false;
    }
    header.width = static_cast<int>(w);
    header.height = static_cast<int>(h);
    return true;
}

}  // namespace ImageCheck
