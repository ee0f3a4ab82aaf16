#include "engine/assets/AssetLimits.h"

#include <algorithm>
#include <vector>

namespace engine {

std::string pointer_key(std::string_view key) {
    std::string out;
    for (char c : key) {
        if (c == '~')
            out += "~0";
        else if (c == '/')
            out += "~1";
        else
            out += c;
    }
    return out;
}

std::string short_pointer(const std::string& pointer) {
    constexpr size_t kMax = 160;
    if (pointer.size() <= kMax) return excerpt(pointer, kMax);
    // The first and the last steps say where it starts and what it is; the middle is a count.
    std::vector<size_t> slashes;
    for (size_t i = 0; i < pointer.size(); ++i)
        if (pointer[i] == '/') slashes.push_back(i);
    if (slashes.size() < 10) return excerpt(pointer, kMax);
    size_t head_end = slashes[6], tail_start = slashes[slashes.size() - 3];
    std::string head = excerpt(std::string_view(pointer).substr(0, head_end), 80);
    std::string tail = excerpt(std::string_view(pointer).substr(tail_start), 60);
    return head + "/...(" + std::to_string(slashes.size() - 9) + " more steps)..." + tail;
}

}  // namespace engine
