// Fuzz target for the promotion sheet's handling: the text check, the split and the record.
// Any crash, or a record that breaks its promises, is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ads/PromotionRecord.h"
#include "platform/Http.h"

namespace {
// The empty check must come first, since front() and back() are undefined on an empty string.
bool has_outer_space(const std::string& s) {
    auto space = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
    };
    return !s.empty() && (space(s.front()) || space(s.back()));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Built with an explicit size, so zero bytes inside the input are kept.
    const std::string body(reinterpret_cast<const char*>(data), size);
    (void)Http::is_text(body);
    (void)Http::is_web_address(body);
    const auto items = Promotion::Split(body);
    size_t commas = 0;
    for (char c : body) commas += c == ',';
    // Empty items count too: "a,,b" must give three items, and an empty body one.
    if (items.size() != commas + 1) std::abort();
    PromotionRecord r;
    const bool ok = Promotion::Parse(items, r);
    // Parse must succeed exactly when this holds, in both directions. The count is tested first so
    // that items[2] exists, and items after the third have no influence.
    if (ok != (items.size() >= 3 && Promotion::Trim(items[0]).size() <= Promotion::kMaxItemLength &&
               Promotion::Trim(items[1]).size() <= Promotion::kMaxItemLength &&
               Promotion::Trim(items[2]).size() <= Promotion::kMaxItemLength))
        std::abort();
    if (ok && (has_outer_space(r.texturelinkURL) || has_outer_space(r.applinkURL) ||
               has_outer_space(r.marketingAppName)))
        std::abort();
    if (ok && (r.texturelinkURL.find(',') != std::string::npos ||
               r.applinkURL.find(',') != std::string::npos))
        std::abort();
    return 0;
}
