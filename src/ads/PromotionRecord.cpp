/*
 * Turns the sheet's text into a record in two steps: a plain comma split, then trimmed and
 * length-checked fields.
 */
#include "ads/PromotionRecord.h"

namespace Promotion {

std::vector<std::string> Split(const std::string& body) {
    // Starting with one empty item keeps back() valid; "a,,b" gives "a", "" and "b".
    std::vector<std::string> items(1);
    for (char c : body) {
        if (c == ',')
            items.emplace_back();
        else
            items.back() += c;
    }
    return items;
}

std::string Trim(const std::string& s) {
    const char* space = " \t\r\n\v\f";
    size_t b = s.find_first_not_of(space);
    // Without this exit, substr() would throw on a blank item.
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(space);
    return s.substr(b, e - b + 1);
}

bool Parse(const std::vector<std::string>& items, PromotionRecord& out) {
    if (items.size() < 3) return false;
    PromotionRecord r{Trim(items[0]), Trim(items[1]), Trim(items[2])};
    if (r.texturelinkURL.size() > kMaxItemLength || r.applinkURL.size() > kMaxItemLength ||
        r.marketingAppName.size() > kMaxItemLength)
        return false;
    // Reached only after every check, so a refused record leaves `out` untouched.
    out = std::move(r);
    return true;
}

}  // namespace Promotion
