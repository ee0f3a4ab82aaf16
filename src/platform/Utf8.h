#pragma once
// One UTF-8 sequence read from a text, for the places that check or decode text byte by byte.
#include <cstddef>
#include <cstdint>
#include <string_view>

// The length in bytes of the well-formed UTF-8 sequence that starts at `s[i]`, with its code
// point in `cp`: shortest form only, no surrogates, at most U+10FFFF. 0 when `s[i]` starts
// none (a stray continuation byte, a bad lead byte, or a sequence cut short or malformed).
inline size_t utf8_sequence(std::string_view s, size_t i, uint32_t& cp) {
    const auto c = static_cast<unsigned char>(s[i]);
    size_t len;
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    if (c >= 0xc2 && c <= 0xdf) {
        len = 2;
        cp = c & 0x1f;
    } else if (c >= 0xe0 && c <= 0xef) {
        len = 3;
        cp = c & 0x0f;
    } else if (c >= 0xf0 && c <= 0xf4) {
        len = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (i + len > s.size()) return 0;
    for (size_t k = 1; k < len; ++k) {
        const auto cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xc0) != 0x80) return 0;
        cp = (cp << 6) | (cc & 0x3f);
    }
    if ((len == 3 && (cp < 0x800 || (cp >= 0xd800 && cp <= 0xdfff))) ||
        (len == 4 && (cp < 0x10000 || cp > 0x10ffff)))
        return 0;
    return len;
}
