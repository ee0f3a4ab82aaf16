/*
 * Turns numbers and time spans into label text. number() parses the pattern on each call, prints
 * the rounded magnitude as plain digits, then puts in the locale's separators and adds the minus
 * sign last. Locales live in one constant table, and an atomic pointer into it serves the calls
 * that name none. A pattern that cannot be parsed still prints, as a whole number.
 */
#include "platform/Format.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <mutex>
#include <set>

#include "platform/Log.h"

namespace {

// Order matters: the first entry is the default, and a match by language alone takes the first
// entry of that language.
constexpr NumberLocale kLocales[] = {
    {"en-US", ",", "."},
    {"de-DE", ".", ","},
    // French groups with a narrow no-break space, which also keeps a number on one line.
    {"fr-FR", "\u202F", ","},
};
constexpr const NumberLocale& kDefaultLocale = kLocales[0];

// Points into the constant table, so references handed out stay valid after the locale changes.
std::atomic<const NumberLocale*> g_current{&kDefaultLocale};

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// "de_DE.UTF-8@euro" -> "de-de".
std::string normalized(std::string_view name) {
    std::string out;
    for (char c : name) {
        if (c == '.' || c == '@') break;
        out += c == '_' ? '-' : lower(c);
    }
    return out;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// Tries the full name first, then only the part before the first '-': "fr-CA" has no entry of its
// own, so "fr" finds fr-FR. A bare "de" has no '-' and is compared whole. Returns null when
// neither matches.
const NumberLocale* find_locale(std::string_view name) {
    std::string n = normalized(name);
    for (auto& l : kLocales)
        if (equal_ignoring_case(l.name, n)) return &l;
    std::string_view language = std::string_view(n).substr(0, n.find('-'));
    if (language.empty()) return nullptr;
    for (auto& l : kLocales)
        if (equal_ignoring_case(l.name.substr(0, l.name.find('-')), language)) return &l;
    return nullptr;
}

struct Pattern {
    // Unsupported is the starting kind, so each early return in parse() reports failure by itself.
    enum Kind { Integer, Fixed, Unsupported } kind = Unsupported;
    bool grouped = false;
    int min_digits = 0;  // Integer
    int decimals = 0;    // Fixed
};

Pattern parse(std::string_view p) {
    Pattern out;
    if (!p.empty() && (p[0] == 'F' || p[0] == 'f')) {
        std::string_view digits = p.substr(1);
        int n = 2;  // a bare "F" means two decimals
        if (!digits.empty()) {
            auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
            // The whole rest must be one number from 0 to 15, so "F2x", "F-1" and "F16" are all
            // refused.
            if (ec != std::errc() || end != digits.data() + digits.size() || n < 0 || n > 15)
                return out;
        }
        out.kind = Pattern::Fixed;
        out.decimals = n;
        return out;
    }
    int placeholders = 0;
    int first_zero = -1;
    for (size_t i = 0; i < p.size(); ++i) {
        char c = p[i];
        if (c == '#' || c == '0') {
            // Counted in placeholders, not characters, so commas do not shift it: "#,##0" has four
            // placeholders with the first zero at index 3, giving 4 - 3 = 1 digit always shown.
            if (c == '0' && first_zero < 0) first_zero = placeholders;
            ++placeholders;
        } else if (c == ',') {
            // Only a comma between placeholders means grouping.
            bool before = i > 0 && (p[i - 1] == '#' || p[i - 1] == '0');
            bool after = i + 1 < p.size() && (p[i + 1] == '#' || p[i + 1] == '0');
            if (!before || !after) return out;
            out.grouped = true;
        } else {
            return out;
        }
    }
    if (placeholders == 0) return out;
    out.kind = Pattern::Integer;
    // Every place from the leftmost '0' to the end is always shown ("0#" shows two digits).
    out.min_digits = first_zero < 0 ? 0 : placeholders - first_zero;
    return out;
}

void warn_unsupported_once(std::string_view pattern) {
    static std::mutex mutex;
    static std::set<std::string, std::less<>> warned;
    std::lock_guard lock(mutex);
    if (warned.insert(std::string(pattern)).second)
        Log::warning("Format: unsupported number pattern \"" + std::string(pattern) + "\"");
}

// The digits of a non-negative whole number held in a double (exact for any magnitude).
std::string whole_digits(double v) {
    // Room for the largest double, which has 309 digits before the point.
    char buf[400];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 0);
    if (ec != std::errc()) return "0";
    return std::string(buf, end);
}

std::string grouped(const std::string& digits, std::string_view separator) {
    std::string out;
    size_t n = digits.size();
    out.reserve(n + n / 3 * separator.size());
    for (size_t i = 0; i < n; ++i) {
        // A separator goes wherever the digits left are a multiple of three: "1234567" gets one at
        // i = 1 (6 left) and at i = 4 (3 left), giving "1,234,567".
        if (i > 0 && (n - i) % 3 == 0) out += separator;
        out += digits[i];
    }
    return out;
}

std::string format_integer(double value, const Pattern& p, const NumberLocale& locale) {
    double r = std::round(value);  // halves away from zero
    // Zero starts out with no digits, so "#,#" prints nothing and "00" gets both its zeros from
    // the padding below.
    std::string digits = r == 0 ? std::string() : whole_digits(std::fabs(r));
    if (static_cast<int>(digits.size()) < p.min_digits)
        digits.insert(0, static_cast<size_t>(p.min_digits) - digits.size(), '0');
    // Grouping comes after padding so that the added zeros are grouped as well.
    if (p.grouped) digits = grouped(digits, locale.group);
    return r < 0 ? "-" + digits : digits;
}

std::string format_fixed(double value, const Pattern& p, const NumberLocale& locale) {
    char buf[400];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, std::fabs(value),
                                   std::chars_format::fixed, p.decimals);
    if (ec != std::errc()) return "0";
    std::string text(buf, end);
    // Checked on the rounded text, so -0.001 with "F2" prints "0.00" without a minus. It has to
    // come before the point is replaced, as a ',' would count as a nonzero character.
    bool zero = text.find_first_not_of("0.") == std::string::npos;
    size_t point = text.find('.');
    if (point != std::string::npos) text.replace(point, 1, locale.decimal);
    return value < 0 && !zero ? "-" + text : text;
}

}  // namespace

namespace Format {

const NumberLocale& locale_for(std::string_view name) {
    const NumberLocale* l = find_locale(name);
    return l ? *l : kDefaultLocale;
}

const NumberLocale& set_locale(std::string_view name) {
    const NumberLocale* l = find_locale(name);
    if (!l) {
        std::string n = normalized(name);
        // An empty name, "C" and "POSIX" select the default without a warning.
        if (!n.empty() && n != "c" && n != "posix")
            Log::warning("Format: unknown locale \"" + std::string(name) + "\", using en-US");
        l = &kDefaultLocale;
    }
    g_current.store(l);
    return *l;
}

const NumberLocale& current_locale() { return *g_current.load(); }

std::string number(double value, std::string_view pattern) {
    return number(value, pattern, current_locale());
}

std::string number(double value, std::string_view pattern, const NumberLocale& locale) {
    // NaN and infinities are handled before the pattern is looked at, so they print the same under
    // any pattern and cause no warning.
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    Pattern p = parse(pattern);
    switch (p.kind) {
        case Pattern::Integer:
            return format_integer(value, p, locale);
        case Pattern::Fixed:
            return format_fixed(value, p, locale);
        case Pattern::Unsupported:
            break;
    }
    warn_unsupported_once(pattern);
    // Stands for the pattern "0": ungrouped, at least one digit.
    return format_integer(value, Pattern{Pattern::Integer, false, 1, 0}, locale);
}

std::string minutes_seconds(TimeSpan span) {
    std::string out;
    if (span < TimeSpan{}) {
        out.push_back('-');
        // The components of a negative span are negative themselves, so the sign is written once
        // and the span flipped: -75 s becomes 75 s and prints "-01:15", not "-01:-15".
        span = TimeSpan::from_milliseconds(-span.total_milliseconds());
    }
    out += number(span.minutes(), "00");
    out += ':';
    out += number(span.seconds(), "00");
    return out;
}

}  // namespace Format

TimeSpan TimeSpan::from_seconds(double seconds) {
    // NaN would pass both limit checks below, and converting it to an integer is undefined.
    if (std::isnan(seconds)) return {};
    // Well inside int64 milliseconds, so negating a span never overflows.
    constexpr double kLimit = 9.0e18;
    // Rounding and clamping are done as double, because converting a value outside the int64 range
    // is undefined.
    double ms = std::round(seconds * 1000.0);
    if (ms > kLimit) ms = kLimit;
    if (ms < -kLimit) ms = -kLimit;
    return TimeSpan(static_cast<int64_t>(ms));
}
