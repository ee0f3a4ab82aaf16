/*
 * Parses JSON text into a flat document and gives read access to its values. The reader walks the
 * text without recursion: open containers sit on a stack, finished values wait in a pending list,
 * and closing a container moves its members into the document as one contiguous run, an object's
 * sorted by key. Decoded texts and keys lie back to back in one buffer, and nodes refer to them by
 * offset and length, so a value is usable only while its document lives. Access by index relies on
 * the contiguous runs, and the binary search for a key on the sorting.
 */
#include "engine/assets/JsonDoc.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

namespace engine {

using Node = JsonValue::Node;

namespace {

// Keys are short: a loop beats a call.
bool same_bytes(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

}  // namespace

// --- reading a value ---

double JsonValue::as_double() const {
    // Integers above 2^53 in size may be rounded here. A value that is not a number gives 0 rather
    // than an error, so callers that care test the type first, as read_number() does.
    switch (type()) {
        case JsonType::Int:
            return static_cast<double>(node_->i);
        case JsonType::Uint:
            return static_cast<double>(node_->u);
        case JsonType::Float:
            return node_->d;
        default:
            return 0;
    }
}

std::string_view JsonValue::as_string() const {
    return {doc_->texts_.get() + node_->off, node_->len};
}
std::string_view JsonValue::key() const {
    return {doc_->texts_.get() + node_->key_off, node_->key_len};
}

// A scalar counts as one value and null as none, so a size alone does not show that a value is an
// array.
size_t JsonValue::size() const {
    switch (type()) {
        case JsonType::Null:
            return 0;
        case JsonType::Array:
        case JsonType::Object:
            return node_->len;
        default:
            return 1;
    }
}

// For arrays and objects `off` is the index of the first member in nodes_, and the others follow
// it directly. That is why operator[] can simply add i, which the caller must keep below size().
const Node* JsonValue::first() const { return doc_->nodes_.data() + node_->off; }

JsonValue JsonValue::operator[](size_t i) const { return {doc_, first() + i}; }

// Returns the member's index, or size() when the key is absent or the value is not an object.
size_t JsonValue::index_of(std::string_view key) const {
    if (!is_object()) return size();
    const char* texts = doc_->texts_.get();
    const Node* base = first();
    const uint32_t n = node_->len;
    // Most objects are small and most keys looked for are absent: their lengths tell them
    // apart without comparing bytes.
    if (n <= 16) {
        for (uint32_t i = 0; i < n; ++i)
            if (base[i].key_len == key.size() &&
                same_bytes(texts + base[i].key_off, key.data(), key.size()))
                return i;
        return n;
    }
    // Binary search over the order made by JsonReader::close(). Both sides compare bytes as
    // unsigned, so a change to the sorting there must be matched here.
    size_t lo = 0, hi = n;
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        int c = std::string_view(texts + base[mid].key_off, base[mid].key_len).compare(key);
        if (c == 0) return mid;
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return n;
}

JsonValue JsonValue::find(std::string_view key) const {
    size_t i = index_of(key);
    return i < size() && is_object() ? (*this)[i] : JsonValue();
}

// For a value that is not a container, begin() and end() are both node_, so a loop over it runs
// zero times.
JsonValue::Iterator JsonValue::begin() const {
    return {doc_, is_array() || is_object() ? first() : node_};
}
JsonValue::Iterator JsonValue::end() const {
    return {doc_, is_array() || is_object() ? first() + node_->len : node_};
}

const char* json_type_name(JsonValue v) {
    switch (v.type()) {
        case JsonType::Null:
            return "null";
        case JsonType::Bool:
            return "a boolean";
        case JsonType::String:
            return "a string";
        case JsonType::Array:
            return "an array";
        case JsonType::Object:
            return "an object";
        default:
            return "a number";
    }
}

// --- the reader ---

namespace {

// What each byte is inside a text: 0 copied as it is, 1 the closing quote, 2 an escape, 3 a
// control character, 4 the first byte of a multi-byte UTF-8 sequence (checked), 5 never valid.
constexpr auto kTextClass = [] {
    std::array<uint8_t, 256> t{};
    for (int c = 0; c < 0x20; ++c) t[c] = 3;
    t['"'] = 1;
    t['\\'] = 2;
    // Every byte from 0x80 is first marked invalid, then the possible lead bytes are opened up.
    // 0xC0 and 0xC1 could only start overlong forms, and 0xF5 and above would exceed U+10FFFF, so
    // they stay invalid, as do continuation bytes with no lead.
    for (int c = 0x80; c < 0x100; ++c) t[c] = 5;
    for (int c = 0xC2; c <= 0xF4; ++c) t[c] = 4;
    return t;
}();

bool is_space(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Printable ASCII is shown in quotes, anything else as two hex digits: a line feed becomes "byte
// 0x0a". This keeps control characters and broken UTF-8 out of the messages.
std::string describe_byte(unsigned char c) {
    if (c >= 0x20 && c < 0x7f) return std::string("'") + static_cast<char>(c) + "'";
    static const char* hex = "0123456789abcdef";
    return std::string("byte 0x") + hex[c >> 4] + hex[c & 15];
}

// A decimal number whose digits make an integer m of at most 2^53 and whose power of ten p is
// at most 22 in size is m * 10^p or m / 10^-p with both operands exact, so one rounding gives
// the correctly rounded double. False for every other number (left to the full conversion).
bool exact_double(const char* s, const char* end, double& out) {
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                         1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const bool negative = *s == '-';
    s += negative;
    uint64_t m = 0;
    int power = 0;
    for (; s < end && is_digit(*s); ++s) {
        // Tested before the multiplication: the limit is 900719925474099, so the new m is at most
        // 9007199254740989, still below 2^53. Leading zeros keep m at 0 and never reach the limit.
        if (m >= (uint64_t{1} << 53) / 10) return false;
        m = m * 10 + static_cast<uint64_t>(*s - '0');
    }
    if (s < end && *s == '.') {
        for (++s; s < end && is_digit(*s); ++s) {
            if (m >= (uint64_t{1} << 53) / 10) return false;
            m = m * 10 + static_cast<uint64_t>(*s - '0');
            --power;
        }
    }
    // number_end() has already checked the token, so whatever is left here starts with 'e' or 'E'
    // and has at least one digit after the optional sign.
    if (s < end) {  // the exponent
        ++s;
        const bool minus = *s == '-';
        if (*s == '+' || *s == '-') ++s;
        int e = 0;
        for (; s < end; ++s) {
            // Stops e from overflowing on a long exponent; a power this large is outside the table
            // unless many fraction digits offset it, and those cases go to the full conversion.
            if (e > 1000) return false;
            e = e * 10 + (*s - '0');
        }
        // Each fraction digit has already lowered the power by one: "12.5e1" has m = 125 and power
        // -1 + 1 = 0, giving 125, and "0.1" has m = 1 and power -1, giving 1 / 10.
        power += minus ? -e : e;
    }
    if (power < -22 || power > 22) return false;
    double v = static_cast<double>(m);
    v = power < 0 ? v / kPowers[-power] : v * kPowers[power];
    // The sign is applied to the double and not to m, so "-0.0" keeps its negative zero.
    out = negative ? -v : v;
    return true;
}

}  // namespace

// Fills one document from one text; run() is called once for each reader. The text, document and
// error objects are held by pointer or reference and must outlive it. A null breach switches off
// the length and depth limits, and syntax is checked either way.
class JsonReader {
  public:
    JsonReader(std::string_view text, JsonDoc& doc, JsonSyntaxError& error, LimitBreach* breach)
        : begin_(text.data()),
          end_(text.data() + text.size()),
          doc_(doc),
          error_(error),
          breach_(breach) {}

    bool run();

  private:
    struct Frame {
        bool object;
        uint32_t start;                     // first member in pending_
        uint32_t key_off = 0, key_len = 0;  // the key last read in an object
    };
    struct Failure {};  // unwinds to run() once error_ or breach_ is set

    const char* p_ = nullptr;
    const char* begin_;
    const char* end_;
    JsonDoc& doc_;
    JsonSyntaxError& error_;
    LimitBreach* breach_;
    char* out_ = nullptr;  // where the next text goes in the document's buffer
    // Finished values whose container is still open. Each takes exactly one slot, since a closed
    // container is replaced by its own node, so the members of nested open containers lie one
    // group after another, each from its frame's start.
    std::vector<Node> pending_;
    std::vector<Frame> stack_;

    // The error position is a byte offset from the start of the text, with a byte order mark
    // counted.
    [[noreturn]] void fail(const char* at, std::string what) {
        error_ = {static_cast<size_t>(at - begin_), std::move(what)};
        throw Failure{};
    }
    [[noreturn]] void fail_limit(std::string what);
    [[noreturn]] void unexpected(const char* expected);
    void skip_space() {
        while (p_ < end_ && is_space(*p_)) ++p_;
    }
    void check_length(uint32_t len, const char* what) {
        if (breach_ && len > AssetLimits::kMaxTextLength)
            fail_limit(std::string(what) + " of " + std::to_string(len) + " bytes; at most " +
                       std::to_string(AssetLimits::kMaxTextLength) + " are allowed");
    }
    void text(uint32_t& off, uint32_t& len);
    const char* number_end(bool& integral);
    void number(Node& n);
    void literal(const char* word);
    void key();
    void open(bool object);
    void close();
    void push(Node n);
};

// Builds the JSON pointer of the value being read from the open frames. It writes through breach_,
// so call it only where breach_ is known to be set; error_ is left untouched.
void JsonReader::fail_limit(std::string what) {
    std::string pointer;
    const char* texts = doc_.texts_.get();
    for (size_t k = 0; k < stack_.size(); ++k) {
        const Frame& f = stack_[k];
        pointer += '/';
        if (f.object) {
            pointer += pointer_key({texts + f.key_off, f.key_len});
        } else {
            // The index is the number of members already finished in this array. For [1,2,[3,"x"]]
            // stopped at "x", the frames start at 0 and 2 and three values are pending, so the
            // outer index is 2 - 0, the inner 3 - 2, and the pointer is "/2/1".
            size_t next = k + 1 < stack_.size() ? stack_[k + 1].start : pending_.size();
            pointer += std::to_string(next - f.start);
        }
    }
    *breach_ = {std::move(pointer), std::move(what)};
    throw Failure{};
}

// A token where another was expected: the error is placed on the token's last byte (the end
// of the text when there is none), after the token is read to find it, so that a token that is
// itself broken is reported as such.
void JsonReader::unexpected(const char* expected) {
    skip_space();
    if (p_ == end_) fail(p_, std::string("unexpected end of the text; expected ") + expected);
    const char* start = p_;
    std::string what;
    switch (*p_) {
        case '"': {
            ++p_;
            uint32_t off, len;
            // Read only to find the closing quote. The bytes land in the buffer but no node refers
            // to them, and the parse ends below anyway.
            text(off, len);
            what = "a string";
            break;
        }
        case 't':
            literal("true");
            what = "true";
            break;
        case 'f':
            literal("false");
            what = "false";
            break;
        case 'n':
            literal("null");
            what = "null";
            break;
        case '-':
        case '0':
        case '1':
        case '2':
        case '3':
        case '4':
        case '5':
        case '6':
        case '7':
        case '8':
        case '9': {
            bool integral;
            p_ = number_end(integral);
            what = "a number";
            break;
        }
        case '{':
        case '}':
        case '[':
        case ']':
        case ':':
        case ',':
            what = std::string("'") + *p_ + "'";
            ++p_;
            break;
        default:
            fail(start, "unexpected " + describe_byte(static_cast<unsigned char>(*start)) +
                            "; expected " + expected);
    }
    // p_ is now just past the token, so its last byte is p_ - 1. For "[1 2]" the error falls on
    // the 2: unexpected a number; expected ',' or ']'.
    fail(p_ - 1, "unexpected " + what + "; expected " + expected);
}

// Reads a text after its opening quote into the document's buffer.
void JsonReader::text(uint32_t& off, uint32_t& len) {
    // No bounds check is needed on the output: the buffer is as large as the whole input, and a
    // decoded text is never longer than its source. An escape of 6 bytes gives at most 3, and a
    // surrogate pair of 12 gives 4.
    char* const out_start = out_;
    char* o = out_;
    const char* s = p_;
    // Steps to the next byte of a multi-byte sequence and requires it in lo..hi. It moves before
    // it tests, so s must be on the previous byte when it is called, and an error points at the
    // offending byte.
    auto cont = [&](unsigned char lo, unsigned char hi) {
        ++s;
        if (s == end_) fail(s, "unterminated string");
        auto c = static_cast<unsigned char>(*s);
        if (c < lo || c > hi) fail(s, "invalid UTF-8 in a string");
    };
    // Enters with s on the 'u' and leaves it on the fourth digit; the step past the escape is made
    // once, after the switch on its letter.
    auto hex4 = [&]() {
        unsigned v = 0;
        for (int k = 0; k < 4; ++k) {
            ++s;
            if (s == end_) fail(s, "unterminated string");
            char c = *s;
            unsigned d;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            else
                fail(s, "\\u must be followed by 4 hex digits");
            v = v * 16 + d;
        }
        return v;
    };
    for (;;) {
        // Copies a whole run of ordinary bytes at once, and the switch below then deals with the
        // single byte that ended it. The run may be empty.
        const char* run = s;
        while (s < end_ && kTextClass[static_cast<unsigned char>(*s)] == 0) ++s;
        std::memcpy(o, run, s - run);
        o += s - run;
        if (s == end_) fail(s, "unterminated string");
        auto c = static_cast<unsigned char>(*s);
        switch (kTextClass[c]) {
            case 1:
                // Offset, length and the positions in input and output are stored only here, so
                // the buffer position moves on only for a complete text.
                off = static_cast<uint32_t>(out_start - doc_.texts_.get());
                len = static_cast<uint32_t>(o - out_start);
                out_ = o;
                p_ = s + 1;
                return;
            case 2: {
                ++s;
                if (s == end_) fail(s, "unterminated string");
                char e = *s;
                switch (e) {
                    case '"':
                    case '\\':
                    case '/':
                        *o++ = e;
                        break;
                    case 'b':
                        *o++ = '\b';
                        break;
                    case 'f':
                        *o++ = '\f';
                        break;
                    case 'n':
                        *o++ = '\n';
                        break;
                    case 'r':
                        *o++ = '\r';
                        break;
                    case 't':
                        *o++ = '\t';
                        break;
                    case 'u': {
                        unsigned cp = hex4();
                        // Surrogates are not characters and have no valid UTF-8 form, so a lone
                        // half is refused instead of being encoded.
                        if (cp >= 0xDC00 && cp <= 0xDFFF)
                            fail(s, "a low surrogate \\u escape with no high surrogate before it");
                        if (cp >= 0xD800 && cp <= 0xDBFF) {
                            // The low half must follow as an escape of its own.
                            for (char want : {'\\', 'u'}) {
                                ++s;
                                if (s == end_) fail(s, "unterminated string");
                                if (*s != want)
                                    fail(s,
                                         "a high surrogate \\u escape must be followed by a low "
                                         "one");
                            }
                            unsigned lo = hex4();
                            if (lo < 0xDC00 || lo > 0xDFFF)
                                fail(s,
                                     "a high surrogate \\u escape must be followed by a low one");
                            cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                        }
                        if (cp < 0x80) {
                            *o++ = static_cast<char>(cp);
                        } else if (cp < 0x800) {
                            *o++ = static_cast<char>(0xC0 | (cp >> 6));
                            *o++ = static_cast<char>(0x80 | (cp & 0x3F));
                        } else if (cp < 0x10000) {
                            *o++ = static_cast<char>(0xE0 | (cp >> 12));
                            *o++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                            *o++ = static_cast<char>(0x80 | (cp & 0x3F));
                        } else {
                            *o++ = static_cast<char>(0xF0 | (cp >> 18));
                            *o++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
                            *o++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                            *o++ = static_cast<char>(0x80 | (cp & 0x3F));
                        }
                        break;
                    }
                    default:
                        fail(s, "invalid escape " + describe_byte(static_cast<unsigned char>(e)) +
                                    " after '\\'");
                }
                ++s;
                break;
            }
            case 3:
                fail(s, "control character " + describe_byte(c) +
                            " in a string; write it as an escape such as \\n or \\u0000");
            case 4: {
                // The well-formed sequences: each lead byte bounds the next byte.
                const char* lead = s;
                if (c <= 0xDF) {
                    cont(0x80, 0xBF);
                } else if (c <= 0xEF) {
                    // After 0xE0 a second byte below 0xA0 would be an overlong form, and after
                    // 0xED one above 0x9F would encode a surrogate.
                    cont(c == 0xE0 ? 0xA0 : 0x80, c == 0xED ? 0x9F : 0xBF);
                    cont(0x80, 0xBF);
                } else {
                    // After 0xF0 a second byte below 0x90 would be overlong, and after 0xF4 one
                    // above 0x8F would lie beyond U+10FFFF.
                    cont(c == 0xF0 ? 0x90 : 0x80, c == 0xF4 ? 0x8F : 0xBF);
                    cont(0x80, 0xBF);
                    cont(0x80, 0xBF);
                }
                ++s;
                std::memcpy(o, lead, s - lead);
                o += s - lead;
                break;
            }
            default:
                fail(s, "invalid UTF-8 in a string");
        }
    }
}

// The end of the number token at p_: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
const char* JsonReader::number_end(bool& integral) {
    // The caller must have p_ on '-' or a digit. p_ itself does not move, so the caller sets it
    // from the result.
    const char* s = p_;
    integral = true;
    if (*s == '-') {
        ++s;
        if (s == end_ || !is_digit(*s)) fail(s, "invalid number; expected a digit after '-'");
    }
    // Nothing but '.' or an exponent can continue a number after a leading zero. "012" therefore
    // ends after the 0, and the 1 is then reported as an unexpected number.
    if (*s == '0') {
        ++s;
    } else {
        while (s < end_ && is_digit(*s)) ++s;
    }
    if (s < end_ && *s == '.') {
        integral = false;
        ++s;
        if (s == end_ || !is_digit(*s)) fail(s, "invalid number; expected a digit after '.'");
        while (s < end_ && is_digit(*s)) ++s;
    }
    if (s < end_ && (*s == 'e' || *s == 'E')) {
        integral = false;
        ++s;
        if (s < end_ && (*s == '+' || *s == '-')) {
            ++s;
            if (s == end_ || !is_digit(*s))
                fail(s, "invalid number; expected a digit after the exponent's sign");
        } else if (s == end_ || !is_digit(*s)) {
            fail(s, "invalid number; expected '+', '-' or a digit after the exponent");
        }
        while (s < end_ && is_digit(*s)) ++s;
    }
    return s;
}

// Chooses the narrowest exact form: unsigned for integers without a minus sign, signed for those
// with one, and a double for fractions, exponents and integers too large for 64 bits. "-0" is an
// integer and becomes plain 0; "-0.0" keeps its sign.
void JsonReader::number(Node& n) {
    bool integral;
    const char* start = p_;
    const char* end = number_end(integral);
    p_ = end;
    const bool negative = *start == '-';
    if (integral) {
        // Up to 19 digits always fit; longer ones are checked digit by digit.
        uint64_t v = 0;
        bool fits = true;
        for (const char* s = start + negative; s < end; ++s) {
            auto d = static_cast<uint64_t>(*s - '0');
            // Tests v * 10 + d against the maximum without overflowing. With v =
            // 1844674407370955161, a next digit of 5 just reaches UINT64_MAX and passes, while 6
            // is refused.
            if (v > (UINT64_MAX - d) / 10) {
                fits = false;
                break;
            }
            v = v * 10 + d;
        }
        if (fits && !negative) {
            n.type = JsonType::Uint;
            n.u = v;
            return;
        }
        if (fits && v <= static_cast<uint64_t>(INT64_MAX) + 1) {
            n.type = JsonType::Int;
            // 2^63 has no positive int64_t to negate, so the smallest value is written out
            // directly.
            n.i = v == static_cast<uint64_t>(INT64_MAX) + 1 ? INT64_MIN : -static_cast<int64_t>(v);
            return;
        }
    }
    n.type = JsonType::Float;
    // The quick path settles short, ordinary numbers; from_chars takes the rest. When that reports
    // a value out of range it leaves n.d unset, so every path below has to store a value or fail.
    if (exact_double(start, end, n.d)) return;
    auto r = std::from_chars(start, end, n.d);
    if (r.ec == std::errc()) return;
    // Out of range: too small rounds to zero, too large is an error. Which of the two is told
    // by the place of the first significant digit, (-inf, 0) for the small ones.
    const char* s = start + negative;
    // `place` becomes the power of ten of the first significant digit before the exponent is
    // added: 2 for "123", -3 for "0.001". With exponents, "1e-400" gives -400 and becomes zero,
    // while "1e400" gives 400 and fails.
    long long place = 0;
    if (*s == '0') {
        ++s;
        if (s < end && *s == '.') ++s;
        while (s < end && *s == '0') ++s, --place;
        --place;
    } else {
        while (s < end && is_digit(*s)) ++s, ++place;
        --place;
    }
    const char* e = std::find_if(start, end, [](char c) { return c == 'e' || c == 'E'; });
    long long exponent = 0;
    if (e < end) {
        const char* d = e + 1;
        bool minus = *d == '-';
        if (*d == '+' || *d == '-') ++d;
        // Digits past the cap are ignored, which keeps `exponent` from overflowing however long
        // the token is.
        for (; d < end && exponent < 1'000'000'000; ++d) exponent = exponent * 10 + (*d - '0');
        if (minus) exponent = -exponent;
    }
    if (place + exponent < 0) {
        n.d = negative ? -0.0 : 0.0;
        return;
    }
    // Only the first 40 bytes are quoted, so a number with thousands of digits does not fill the
    // message.
    std::string token(start, std::min<size_t>(end - start, 40));
    if (static_cast<size_t>(end - start) > 40) token += "...";
    fail(start, "number overflow: " + token + " is too large for a double");
}

// Stops right after the word and does not look further: in "truex" the 'x' is reported by the next
// step of run(). A mismatch is placed on the first differing byte.
void JsonReader::literal(const char* word) {
    for (const char* w = word; *w; ++w, ++p_)
        if (p_ == end_ || *p_ != *w) fail(p_, std::string("invalid literal; expected ") + word);
}

// A key at p_ (its opening quote) and the colon after it.
void JsonReader::key() {
    ++p_;
    Frame& f = stack_.back();
    // Stored in the frame before the length is checked, so a limit error on the key names that key
    // in its pointer. The frame keeps it until the member's value is finished, however deeply that
    // value nests.
    text(f.key_off, f.key_len);
    check_length(f.key_len, "a key");
    skip_space();
    if (p_ == end_ || *p_ != ':') unexpected("':'");
    ++p_;
}

// Attaches the key held by the enclosing object, so a container's own frame must be off the stack
// before its node is pushed. Array members and the top value get no key here.
void JsonReader::push(Node n) {
    if (!stack_.empty() && stack_.back().object) {
        n.key_off = stack_.back().key_off;
        n.key_len = stack_.back().key_len;
    }
    pending_.push_back(n);
}

void JsonReader::open(bool object) {
    // Tested before the frame is added, so exactly kMaxJsonDepth levels are accepted and the
    // pointer names the container that would be one too many.
    if (breach_ && stack_.size() >= AssetLimits::kMaxJsonDepth)
        fail_limit("nested more than " + std::to_string(AssetLimits::kMaxJsonDepth) +
                   " levels deep");
    stack_.push_back({object, static_cast<uint32_t>(pending_.size())});
}

// Moves the members of the innermost container into the document, an object's sorted by key
// (stable, so that of equal keys the last one read is the last one of its run and stays).
void JsonReader::close() {
    const Frame f = stack_.back();
    // Popped first so that push() at the end sees the parent's frame and its key; `f` is a copy
    // because of this.
    stack_.pop_back();
    Node* first = pending_.data() + f.start;
    Node* last = pending_.data() + pending_.size();
    size_t count = last - first;
    if (f.object && count > 1) {
        const char* texts = doc_.texts_.get();
        auto key = [texts](const Node& n) {
            return std::string_view(texts + n.key_off, n.key_len);
        };
        auto less = [&](const Node& a, const Node& b) {
            // Most keys differ in their first byte (compared as unsigned, as the whole keys are).
            if (a.key_len && b.key_len && texts[a.key_off] != texts[b.key_off])
                return static_cast<unsigned char>(texts[a.key_off]) <
                       static_cast<unsigned char>(texts[b.key_off]);
            return key(a) < key(b);
        };
        // An insertion sort for small objects. Only a strictly smaller key moves left, so equal
        // keys keep their reading order as they do with stable_sort, and an object already in
        // order costs one comparison for each member.
        if (count <= 24) {
            for (Node* i = first + 1; i < last; ++i) {
                if (!less(*i, i[-1])) continue;
                Node v = *i;
                Node* j = i;
                for (; j > first && less(v, j[-1]); --j) *j = j[-1];
                *j = v;
            }
        } else {
            std::stable_sort(first, last, less);
        }
        // Equal keys are now neighbours, and w is the last member kept. {"a":1,"b":2,"a":3} sorts
        // to a:1, a:3, b:2; a:3 overwrites a:1 and the count drops to 2. Dropped members never
        // reach the document.
        Node* w = first;
        for (Node* i = first + 1; i < last; ++i) {
            if (i->key_len == w->key_len &&
                same_bytes(texts + i->key_off, texts + w->key_off, i->key_len))
                *w = *i;
            else
                *++w = *i;
        }
        count = w + 1 - first;
    }
    Node n;
    n.type = f.object ? JsonType::Object : JsonType::Array;
    n.len = static_cast<uint32_t>(count);
    n.off = static_cast<uint32_t>(doc_.nodes_.size());
    // Copied before pending_ is cut back, because first and last point into it. Members that are
    // containers already had their own members moved when they closed, so their offsets stay
    // right.
    doc_.nodes_.insert(doc_.nodes_.end(), first, first + count);
    pending_.resize(f.start);
    push(n);
}

bool JsonReader::run() {
    const size_t size = end_ - begin_;
    // Offsets, lengths and node indexes are 32 bits wide, so larger texts are refused before
    // anything is allocated.
    if (size > UINT32_MAX / 2) {
        error_ = {0, "the text is too large"};
        return false;
    }
    // Allocated once at full size and never grown, so out_ and pointers into it hold for the whole
    // parse.
    doc_.texts_.reset(new char[size + 1]);
    out_ = doc_.texts_.get();
    // Only a starting guess; both vectors grow when a text has more values.
    doc_.nodes_.reserve(size / 16 + 4);
    pending_.reserve(64);
    p_ = begin_;
    try {
        // A UTF-8 byte order mark may come first.
        if (p_ < end_ && static_cast<unsigned char>(*p_) == 0xEF) {
            // Once the first byte is 0xEF the other two must follow, since no JSON value can start
            // with it.
            for (unsigned char b : {0xEF, 0xBB, 0xBF}) {
                if (p_ == end_ || static_cast<unsigned char>(*p_) != b)
                    fail(p_, "a byte order mark is EF BB BF");
                ++p_;
            }
        }
        // Value means a value must come next, AfterValue that one has just ended. Each pass
        // handles one value, one opening or closing bracket, or one comma.
        enum { Value, AfterValue } state = Value;
        for (;;) {
            skip_space();
            if (state == Value) {
                if (p_ == end_) unexpected("a value");
                Node n;
                switch (*p_) {
                    case '{':
                    case '[': {
                        const bool object = *p_ == '{';
                        ++p_;
                        open(object);
                        skip_space();
                        // An empty container is accepted only here, right after its opening
                        // bracket. After a comma the state is Value or a key is demanded, so
                        // "[1,]" and {"a":1,} are errors.
                        if (p_ < end_ && *p_ == (object ? '}' : ']')) {
                            ++p_;
                            close();
                            state = AfterValue;
                            continue;
                        }
                        if (object) {
                            if (p_ == end_ || *p_ != '"') unexpected("a key or '}'");
                            key();
                        }
                        // The state stays Value: the first member of the new container is read
                        // next, its key already taken if it is an object.
                        continue;
                    }
                    case '"':
                        ++p_;
                        text(n.off, n.len);
                        n.type = JsonType::String;
                        check_length(n.len, "a text");
                        break;
                    case 't':
                        literal("true");
                        n.type = JsonType::Bool;
                        n.b = true;
                        break;
                    case 'f':
                        literal("false");
                        n.type = JsonType::Bool;
                        n.b = false;
                        break;
                    case 'n':
                        literal("null");
                        break;
                    case '-':
                    case '0':
                    case '1':
                    case '2':
                    case '3':
                    case '4':
                    case '5':
                    case '6':
                    case '7':
                    case '8':
                    case '9':
                        number(n);
                        break;
                    default:
                        unexpected("a value");
                }
                push(n);
                state = AfterValue;
                continue;
            }
            // After a value: the end, or what its container allows next.
            if (stack_.empty()) {
                if (p_ != end_) unexpected("the end of the text");
                break;
            }
            const bool object = stack_.back().object;
            if (p_ < end_ && *p_ == (object ? '}' : ']')) {
                ++p_;
                // The state stays AfterValue, because the closed container is itself a finished
                // value of its parent, or the top value when the stack is now empty.
                close();
                continue;
            }
            if (p_ == end_ || *p_ != ',') unexpected(object ? "',' or '}'" : "',' or ']'");
            ++p_;
            if (object) {
                skip_space();
                if (p_ == end_ || *p_ != '"') unexpected("a key");
                key();
            }
            state = Value;
        }
    } catch (const Failure&) {
        return false;
    }
    // The root goes in last, after all its descendants. For {"a":[1,2],"b":3} the nodes are 1, 2,
    // a, b, root; a's members start at 0 and the root's at 2.
    doc_.root_ = static_cast<uint32_t>(doc_.nodes_.size());
    Node root = pending_.back();
    root.key_off = root.key_len = 0;
    doc_.nodes_.push_back(root);
    return true;
}

std::unique_ptr<JsonDoc> JsonDoc::parse(std::string_view text, JsonSyntaxError& error,
                                        LimitBreach* breach) {
    auto doc = std::make_unique<JsonDoc>();
    // On failure the half-filled document is dropped and null returned. A caller that passes a
    // breach has to check it as well as the error, since only one of the two is written.
    if (!JsonReader(text, *doc, error, breach).run()) return nullptr;
    return doc;
}

// Copies a value with everything below it into a document of its own, taking only the texts it
// uses. The source may then be destroyed.
std::unique_ptr<JsonDoc> JsonDoc::copy_of(JsonValue value) {
    auto doc = std::make_unique<JsonDoc>();
    // Gathered in a string first because the total size is not known yet; nodes hold offsets and
    // not pointers, so its growth does no harm.
    std::string texts;
    auto copy = [&](const Node& from) {
        // A container's `off` still refers to the source document after this copy; it is replaced
        // when the container comes off the work list.
        Node n = from;
        if (n.type == JsonType::String) {
            n.off = static_cast<uint32_t>(texts.size());
            texts.append(value.doc_->texts_.get() + from.off, from.len);
        }
        n.key_off = static_cast<uint32_t>(texts.size());
        texts.append(value.doc_->texts_.get() + from.key_off, from.key_len);
        return n;
    };
    const std::vector<Node>& from = value.doc_->nodes_;
    // Containers whose members are still to copy: (index in `from`, index in the copy).
    std::vector<std::pair<uint32_t, uint32_t>> work;
    auto queue = [&](uint32_t source, uint32_t target) {
        if (from[source].type == JsonType::Array || from[source].type == JsonType::Object)
            work.emplace_back(source, target);
    };
    Node root = copy(*value.node_);
    // The copied value may have been a member of an object; as a root it has no key.
    root.key_len = 0;
    doc->nodes_.push_back(root);
    queue(static_cast<uint32_t>(value.node_ - from.data()), 0);
    while (!work.empty()) {
        auto [source, target] = work.back();
        work.pop_back();
        const uint32_t members = static_cast<uint32_t>(doc->nodes_.size());
        // Written through the index and not a kept reference, because the appends that follow may
        // move the vector.
        doc->nodes_[target].off = members;
        // All members are appended before any nested container is taken up, which keeps them
        // contiguous, and in source order, so keys remain sorted. For {"a":[1,2],"b":3} the copy
        // holds root, a, b, 1, 2, with the root's members at 1 and a's at 3.
        for (uint32_t k = 0; k < from[source].len; ++k)
            doc->nodes_.push_back(copy(from[from[source].off + k]));
        for (uint32_t k = 0; k < from[source].len; ++k) queue(from[source].off + k, members + k);
    }
    doc->texts_.reset(new char[texts.size() + 1]);
    std::memcpy(doc->texts_.get(), texts.data(), texts.size());
    return doc;
}

}  // namespace engine
