#include "engine/assets/AssetLimits.h"

#include <nlohmann/json.hpp>
#include <vector>

namespace engine {
namespace {

using nlohmann::json;

// Counts nesting and measures texts as the parser reads them. The parser itself keeps its own
// stack on the heap, so arbitrarily deep input is walked without recursion; the walk stops at
// the first breach.
class LimitWalker : public nlohmann::json_sax<json> {
  public:
    explicit LimitWalker(LimitBreach& breach) : breach_(breach) {}
    bool breached = false;

    bool null() override { return value(); }
    bool boolean(bool) override { return value(); }
    bool number_integer(number_integer_t) override { return value(); }
    bool number_unsigned(number_unsigned_t) override { return value(); }
    bool number_float(number_float_t, const string_t&) override { return value(); }
    bool binary(binary_t&) override { return value(); }
    bool string(string_t& s) override {
        if (!value()) return false;
        return text_ok(s, "a text");
    }
    bool key(string_t& k) override {
        if (!frames_.empty()) frames_.back().key = k;
        return text_ok(k, "a key");
    }
    bool start_object(std::size_t) override { return open(false); }
    bool start_array(std::size_t) override { return open(true); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;  // a syntax error: the full parse reports it with its line and column
    }

  private:
    struct Frame {
        bool array = false;
        size_t next = 0;  // index of the next element of an array
        std::string key;  // the key last read in an object
    };
    std::vector<Frame> frames_;
    LimitBreach& breach_;

    // Every value in an array takes the next index.
    bool value() {
        if (!frames_.empty() && frames_.back().array) ++frames_.back().next;
        return true;
    }
    bool open(bool array) {
        value();
        if (frames_.size() >= AssetLimits::kMaxJsonDepth)
            return fail("nested more than " + std::to_string(AssetLimits::kMaxJsonDepth) +
                        " levels deep");
        frames_.push_back({array, 0, {}});
        return true;
    }
    bool close() {
        if (!frames_.empty()) frames_.pop_back();
        return true;
    }
    bool text_ok(const std::string& s, const char* what) {
        if (s.size() <= AssetLimits::kMaxTextLength) return true;
        return fail(std::string(what) + " of " + std::to_string(s.size()) + " bytes; at most " +
                    std::to_string(AssetLimits::kMaxTextLength) + " are allowed");
    }
    bool fail(std::string what) {
        std::string pointer;
        for (const Frame& f : frames_)
            pointer += "/" + (f.array ? std::to_string(f.next - 1) : pointer_key(f.key));
        breach_ = {std::move(pointer), std::move(what)};
        breached = true;
        return false;
    }
};

// A quick look that bounds what the walk measures: nesting counted over the brackets outside
// texts, and texts by their bytes between the quotes (an escape never decodes to more bytes than
// it is written with). Where the text is valid JSON this tokenises it as the parser does, so
// when both bounds are within the limits the walk can find no breach and is not needed.
bool surely_within_limits(std::string_view text) {
    const size_t n = text.size();
    size_t depth = 0;
    for (size_t i = 0; i < n; ++i) {
        const char c = text[i];
        if (c == '"') {
            const size_t start = ++i;
            while (i < n && text[i] != '"') i += text[i] == '\\' ? 2 : 1;
            if (i - start > AssetLimits::kMaxTextLength) return false;
        } else if (c == '[' || c == '{') {
            if (++depth > AssetLimits::kMaxJsonDepth) return false;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return true;
}

}  // namespace

bool check_json_limits(std::string_view text, LimitBreach& breach) {
    if (surely_within_limits(text)) return true;
    LimitWalker walker(breach);
    json::sax_parse(text.begin(), text.end(), &walker);
    return !walker.breached;
}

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

std::string excerpt(std::string_view value, size_t max) {
    std::string out;
    size_t n = std::min(value.size(), max);
    for (size_t i = 0; i < n; ++i) {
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
