#include "platform/Globals.h"

#include <vector>

namespace Globals {
namespace {
std::vector<std::function<void()>>& resets() {
    static std::vector<std::function<void()>> list;  // built on first use: safe at static init
    return list;
}
}  // namespace
void add_reset(std::function<void()> reset) { resets().push_back(std::move(reset)); }
void reset_all() {
    for (auto& r : std::vector(resets())) r();
}
}  // namespace Globals
