/*
 * Copies up to the limit byte by byte, escaping control bytes and noting the full size after a
 * cut.
 */
#include "platform/Excerpt.h"

#include <algorithm>

std::string excerpt(std::string_view value, size_t max) {
    std::string out;
    size_t n = std::min(value.size(), max);
    for (size_t i = 0; i < n; ++i) {
        // Where char is signed, UTF-8 bytes would be negative without this cast and be escaped as
        // control bytes.
        auto c = static_cast<unsigned char>(value[i]);
        if (c < 0x20 || c == 0x7f) {
            static const char* hex = "0123456789abcdef";
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);  // UTF-8 passes; a cut sequence is at most one glyph
        }
    }
    if (n < value.size()) out += "...(" + std::to_string(value.size()) + " bytes)";
    return out;
}
