#pragma once
// Where a byte of a text file is, as its messages say it: "line L, column C".
#include <cstddef>
#include <string_view>
#include <utility>

namespace engine {

// The line and column (both from 1) of a byte of a text; a column counts bytes.
inline std::pair<size_t, size_t> line_column(std::string_view text, size_t offset) {
    size_t line = 1, column = 1;
    for (size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return {line, column};
}

}  // namespace engine
