#pragma once
// Numbers and time spans as the game's labels show them.
//
// Numeric patterns (the ones the game uses, and others built the same way):
//   "#,#"    thousands grouped, no decimals; 0 prints as the empty string
//   "#,##0"  thousands grouped, no decimals, at least one digit
//   "00"     at least two digits, no grouping (5 -> "05")
//   "F2"     fixed two decimals, no grouping (3.5 -> "3.50"); "F0" to "F15" likewise
// An integer pattern is made of '#' and '0' placeholders: each '0' is a digit always shown, and a
// ',' between placeholders turns on grouping by three. Integer patterns round to whole numbers
// with halves away from zero (2.5 -> "3", -2.5 -> "-3"), as printed figures usually are; code
// that wants banker's rounding calls mathf::round_half_even first. A value that rounds to zero
// prints without a minus sign. NaN prints "NaN", infinities "Infinity" and "-Infinity".
// Any other pattern logs one warning and prints the way "0" does (whole number, ungrouped).
#include <cstdint>
#include <string>
#include <string_view>

// The separators of one locale, as UTF-8 text.
struct NumberLocale {
    std::string_view name;
    std::string_view group;    // between groups of three digits
    std::string_view decimal;  // before the decimals
};

namespace Format {
// Built-in locales: "en-US" (',' and '.'), "de-DE" ('.' and ','), "fr-FR" (narrow no-break
// space U+202F and ','). Names match case-insensitively, '_' works as '-', and an encoding or
// modifier suffix is ignored ("de_DE.UTF-8"); a bare or unknown region matches by language
// ("de", "fr-CA"). Anything else gives en-US. Never throws.
const NumberLocale& locale_for(std::string_view name);
// The process-wide locale used by the overloads without one; en-US until set. An unknown name
// selects en-US and logs a warning. Returns the locale now in use.
const NumberLocale& set_locale(std::string_view name);
const NumberLocale& current_locale();

std::string number(double value, std::string_view pattern);
std::string number(double value, std::string_view pattern, const NumberLocale& locale);
}  // namespace Format

// A span of time held in whole milliseconds.
class TimeSpan {
  public:
    constexpr TimeSpan() = default;
    // Rounds to the nearest millisecond (halves away from zero); NaN gives zero and values beyond
    // ±9e18 ms are clamped there.
    static TimeSpan from_seconds(double seconds);
    static constexpr TimeSpan from_milliseconds(int64_t ms) { return TimeSpan(ms); }

    constexpr int64_t total_milliseconds() const { return ms_; }
    constexpr double total_seconds() const { return static_cast<double>(ms_) / 1000.0; }
    // Components: whole hours, then minutes 0-59, seconds 0-59 and milliseconds 0-999 of what
    // is left. A negative span has every component zero or negative (-75 s: -1 min, -15 s).
    constexpr int64_t hours() const { return ms_ / 3'600'000; }
    constexpr int minutes() const { return static_cast<int>(ms_ / 60'000 % 60); }
    constexpr int seconds() const { return static_cast<int>(ms_ / 1000 % 60); }
    constexpr int milliseconds() const { return static_cast<int>(ms_ % 1000); }

    constexpr bool operator==(const TimeSpan&) const = default;
    constexpr auto operator<=>(const TimeSpan&) const = default;

  private:
    constexpr explicit TimeSpan(int64_t ms) : ms_(ms) {}
    int64_t ms_ = 0;
};

namespace Format {
// The minutes and seconds components, each with "00", joined by ":" (75.4 s -> "01:15").
// Hours are not shown (3700 s -> "01:40"). A negative span gets one leading minus ("-01:15").
std::string minutes_seconds(TimeSpan span);
}  // namespace Format
