// Encoded images: only PNG and JPEG, told by their first bytes, with the size from the header
// checked against the caps before anything is decoded.
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <string>
#include <vector>

#include "net/TinyPng.h"
#include "platform/ImageCheck.h"
#include "platform/Ui.h"

namespace {

// Builds small image files in memory, damages copies of them, and runs each through
// ImageCheck::check and then Texture::from_encoded. tiny_jpeg encodes a flat grey picture,
// gathering the encoder's output piece by piece in a string; jpeg_height_at finds where the height
// sits in it, and with overwrites bytes in place to forge other sizes. The test walks one table of
// cases and expects both calls to agree: the same size for an accepted file, the same reason for a
// refused one.
std::string tiny_jpeg(int w, int h) {
    std::vector<unsigned char> px(static_cast<size_t>(w) * h * 3, 120);
    std::string out;
    stbi_write_jpg_to_func(
        [](void* ctx, void* data, int size) {
            static_cast<std::string*>(ctx)->append(static_cast<char*>(data),
                                                   static_cast<size_t>(size));
        },
        &out, w, h, 3, px.data(), 90);
    return out;
}

// The offset of the JPEG frame header's height (its marker is FF C0 for a baseline file).
size_t jpeg_height_at(const std::string& jpeg) {
    size_t sof = jpeg.find("\xff\xc0");
    // The height follows the two marker bytes, a two-byte segment length and a one-byte precision,
    // hence 5. A real result is at least 5, so 0 is free to mean that no marker was found.
    return sof == std::string::npos ? 0 : sof + 5;
}

// Works on its own copy, so one good file can serve many cases. The patch replaces as many bytes
// as it holds, which keeps the length and all later offsets unchanged.
std::string with(std::string bytes, size_t at, const std::string& patch) {
    return bytes.replace(at, patch.size(), patch);
}

TEST(ImageCheck, OnlyPngAndJpegWithinTheCapsPass) {
    const std::string png = tiny_png(3, 2), jpeg = tiny_jpeg(5, 4);
    const size_t jh = jpeg_height_at(jpeg);
    // Has to hold before the table is built: with jh at 0, jh - 3 would wrap round to a huge
    // length and the height patch would land on the file's first bytes.
    ASSERT_NE(jh, 0u);
    struct Case {
        const char* label;
        std::string bytes;
        int width, height;  // 0: refused
        const char* why;
    };
    // A PNG's width starts at byte 16, after the 8-byte signature and the header chunk's 4-byte
    // length and 4-byte type, and the height follows at 20. Both are big-endian: 00 00 20 00 is
    // 8192 and 00 00 08 00 is 2048. Patches with zero bytes carry an explicit length, since a
    // plain literal would end at the first one.
    const Case cases[] = {
        {"a PNG", png, 3, 2, ""},
        {"a JPEG", jpeg, 5, 4, ""},
        {"a PNG at the caps", with(png, 16, std::string("\0\0\x20\0\0\0\x08\0", 8)), 8192, 2048,
         ""},
        {"a cut run-length HDR image",
         "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 8 +X 8\n" + std::string("\x02\x02\x00\x08", 4),
         0, 0, "not a PNG or JPEG file"},
        {"a GIF", "GIF89a\x01\x00\x01\x00\x80\x00\x00", 0, 0, "not a PNG or JPEG file"},
        {"a BMP", "BM" + std::string(60, '\0'), 0, 0, "not a PNG or JPEG file"},
        {"a web page", "<html>not a picture</html>", 0, 0, "not a PNG or JPEG file"},
        {"nothing", "", 0, 0, "no image data"},
        {"a PNG signature alone", png.substr(0, 8), 0, 0, "a PNG file without its header"},
        {"a PNG wider than the caps", with(png, 16, std::string("\0\0\x20\x01", 4)), 0, 0,
         "an image of 8193 x 2 pixels"},
        {"a PNG of more pixels than the caps",
         with(png, 16, std::string("\0\0\x20\0\0\0\x08\x01", 8)), 0, 0,
         "an image of 8192 x 2049 pixels"},
        {"a PNG of 4 billion pixels a side",
         with(png, 16, std::string("\xff\xff\xff\xff\xff\xff\xff\xff", 8)), 0, 0,
         "an image of 4294967295 x 4294967295 pixels"},
        {"a PNG of no size", with(png, 16, std::string(4, '\0')), 0, 0, "no size in its header"},
        {"a JPEG taller than the caps", with(jpeg, jh, "\xff\xff"), 0, 0, "an image of 5 x 65535"},
        {"a JPEG cut before its frame header", jpeg.substr(0, jh - 3), 0, 0,
         "a JPEG file without its frame header"},
        {"a JPEG start alone", "\xff\xd8\xff", 0, 0, "a JPEG file without its frame header"},
        {"a JPEG whose segments lead nowhere", "\xff\xd8\xff\xe0\xff\xff" + std::string(20, 'x'), 0,
         0, "a JPEG file without its frame header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto* bytes = reinterpret_cast<const uint8_t*>(c.bytes.data());
        ImageHeader header;
        std::string why;
        const bool ok = ImageCheck::check(bytes, c.bytes.size(), header, why);
        EXPECT_EQ(ok, c.width != 0) << why;
        if (ok) {
            EXPECT_EQ(header.width, c.width);
            EXPECT_EQ(header.height, c.height);
        } else {
            // The table holds only a part of the expected reason, so a message may say more around
            // it.
            EXPECT_NE(why.find(c.why), std::string::npos) << why;
        }
        // Decoding goes through the same check: what it refuses is never decoded.
        std::string error;
        auto texture = Texture::from_encoded(std::vector<uint8_t>(c.bytes.begin(), c.bytes.end()),
                                             c.label, error);
        if (!ok) {
            EXPECT_EQ(texture, nullptr);
            // The full reason from the check must reappear inside the texture's error, which ties
            // the two calls together.
            EXPECT_EQ(error, "not an image (" + why + ")");
        } else if (c.width * c.height < 100) {  // the real files, not the patched headers
            ASSERT_NE(texture, nullptr) << error;
            EXPECT_EQ(texture->width, c.width);
            EXPECT_EQ(texture->height, c.height);
        }
    }
}

}  // namespace
