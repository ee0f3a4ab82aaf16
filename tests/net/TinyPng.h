#pragma once
// A small PNG made on the spot, for image downloads in tests.
#include <stb_image_write.h>

#include <string>
#include <vector>

inline std::string tiny_png(int w = 2, int h = 2) {
    std::vector<unsigned char> px(static_cast<size_t>(w) * h * 4, 200);
    std::string out;
    stbi_write_png_to_func(
        [](void* ctx, void* data, int size) {
            static_cast<std::string*>(ctx)->append(static_cast<char*>(data),
                                                   static_cast<size_t>(size));
        },
        &out, w, h, 4, px.data(), w * 4);
    return out;
}
