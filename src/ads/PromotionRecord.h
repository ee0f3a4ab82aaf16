#pragma once
// The promotion sheet's record: poster address, promoted app link and app name, the first three
// comma-separated items of the sheet's body, each trimmed of white space at both ends.
#include <string>
#include <vector>

struct PromotionRecord {
    std::string texturelinkURL;
    std::string applinkURL;
    std::string marketingAppName;
};

namespace Promotion {
// Longest item kept: an item past it makes the record unusable (no poster).
constexpr size_t kMaxItemLength = 2048;
// The body split at every comma (tabs and line breaks are not separators).
std::vector<std::string> Split(const std::string& body);
// Spaces, tabs, line breaks, vertical tabs and form feeds removed from both ends.
std::string Trim(const std::string& s);
// The record from the split body; false when there are fewer than three items or one of the
// first three is longer than kMaxItemLength.
bool Parse(const std::vector<std::string>& items, PromotionRecord& out);
}  // namespace Promotion
