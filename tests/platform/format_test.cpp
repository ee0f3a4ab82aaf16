// Numeric patterns with locale separators, locale lookup, and time spans.
#include "platform/Format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/Log.h"

namespace {

// The narrow no-break space that separates digit groups in the fr-FR rows. It takes three bytes in
// UTF-8, so grouped French text is longer in bytes than it looks.
constexpr const char* kNarrowNbsp = "\u202F";

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3, where rounding to even would give 2
// and -2. The sign is decided after rounding, so -0.2 prints "0" and -0.001 prints "0.00" without
// a minus, and under "#,#" a value that rounds to zero prints nothing.
TEST(FormatNumber, PatternsInEachLocale) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double value;
        const char* pattern;
        const char* locale;
        std::string expected;
    } cases[] = {
        // "#,#": grouped, nothing at all for zero
        {0, "#,#", "en-US", ""},
        {0.4, "#,#", "en-US", ""},
        {-0.4, "#,#", "en-US", ""},
        {0.6, "#,#", "en-US", "1"},
        {999, "#,#", "en-US", "999"},
        {1234567, "#,#", "en-US", "1,234,567"},
        {1234567, "#,#", "de-DE", "1.234.567"},
        {1234567, "#,#", "fr-FR", std::string("1") + kNarrowNbsp + "234" + kNarrowNbsp + "567"},
        {-1234567, "#,#", "en-US", "-1,234,567"},
        {2147483647, "#,#", "en-US", "2,147,483,647"},
        {1e15, "#,#", "de-DE", "1.000.000.000.000.000"},
        // "#,##0": grouped, at least one digit
        {0, "#,##0", "en-US", "0"},
        {-0.2, "#,##0", "en-US", "0"},
        {100, "#,##0", "en-US", "100"},
        {999.5, "#,##0", "en-US", "1,000"},
        {1000, "#,##0", "de-DE", "1.000"},
        {-2.5, "#,##0", "en-US", "-3"},
        {2.5, "#,##0", "en-US", "3"},
        // "00": two digits at least, never grouped
        {5, "00", "en-US", "05"},
        {0, "00", "en-US", "00"},
        {59.6, "00", "en-US", "60"},
        {123456, "00", "de-DE", "123456"},
        {-5, "00", "en-US", "-05"},
        // "F2": two decimals with the locale's separator, never grouped
        {3.5, "F2", "en-US", "3.50"},
        {3.5, "F2", "de-DE", "3,50"},
        {3.5, "F2", "fr-FR", "3,50"},
        {0, "F2", "en-US", "0.00"},
        {1234.567, "F2", "en-US", "1234.57"},
        {-3.5, "F2", "de-DE", "-3,50"},
        {-0.001, "F2", "en-US", "0.00"},
        {2.0, "F0", "en-US", "2"},
        {nan, "F2", "en-US", "NaN"},
        {-HUGE_VAL, "#,#", "en-US", "-Infinity"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " " + c.locale + " " + std::to_string(c.value));
        EXPECT_EQ(Format::number(c.value, c.pattern, Format::locale_for(c.locale)), c.expected);
    }
}

TEST(FormatNumber, UnsupportedPatternWarnsOnceAndPrintsTheWholeNumber) {
    LogCapture log;
    // The fallback rounds to a whole number without grouping, hence "1234" and not "1,234". The
    // second call uses the same pattern and must not add another warning.
    EXPECT_EQ(Format::number(1234.4, "0.0#", Format::locale_for("en-US")), "1234");
    EXPECT_EQ(Format::number(7, "0.0#", Format::locale_for("en-US")), "7");
    EXPECT_EQ(log.count(LogLevel::Warning), 1u);
}

// Case is ignored, an underscore works like a hyphen, and an encoding suffix is dropped. A bare
// language or an unlisted region falls back to the entry of that language, so "fr-CA" gives fr-FR.
// Anything else, including an empty name, gives en-US.
TEST(FormatLocale, NamesResolveToTheTableOrEnUs) {
    struct Case {
        const char* name;
        const char* resolved;
    } cases[] = {
        {"en-US", "en-US"},       {"de-DE", "de-DE"}, {"fr-FR", "fr-FR"}, {"DE-de", "de-DE"},
        {"de_DE.UTF-8", "de-DE"}, {"de", "de-DE"},    {"fr-CA", "fr-FR"}, {"en-GB", "en-US"},
        {"xx-YY", "en-US"},       {"", "en-US"},      {"C", "en-US"},     {"-", "en-US"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Format::locale_for(c.name).name, c.resolved);
    }
}

TEST(FormatLocale, CurrentLocaleDrivesTheShortOverloads) {
    // The current locale is shared state that outlives a call, so this check holds only if nothing
    // in the same process has set another locale before.
    EXPECT_EQ(Format::current_locale().name, "en-US");  // until set
    EXPECT_EQ(Format::number(1234.5, "F2"), "1234.50");

    Format::set_locale("de-DE");
    EXPECT_EQ(Format::number(1234567, "#,#"), "1.234.567");
    EXPECT_EQ(Format::number(3.5, "F2"), "3,50");
    // An explicit locale wins over the current one.
    EXPECT_EQ(Format::number(1234567, "#,#", Format::locale_for("en-US")), "1,234,567");

    // Capturing starts after the valid switch to de-DE, so the single warning counted below
    // belongs to the unknown name.
    LogCapture log;
    // An unknown name does not keep the previous de-DE. It switches to en-US and returns the
    // locale now in effect, which also leaves en-US set when the test ends.
    EXPECT_EQ(Format::set_locale("tlh-QO").name, "en-US");
    EXPECT_EQ(Format::number(1234567, "#,#"), "1,234,567");
    EXPECT_EQ(log.count(LogLevel::Warning), 1u);
}

// Every component derives from the rounded millisecond count: 3700 s splits into 1 h, 1 min and 40
// s. For negative spans each component carries the sign, so -75.4 s has minutes -1 and seconds
// -15, but the text shows a single minus in front. NaN counts as zero.
TEST(FormatTimeSpan, ComponentsAndMinutesSeconds) {
    struct Case {
        double seconds;
        int64_t ms;
        int64_t hours;
        int minutes;
        int secs;
        const char* mm_ss;
    } cases[] = {
        {75.4, 75400, 0, 1, 15, "01:15"},
        {59.9996, 60000, 0, 1, 0, "01:00"},  // rounds to the millisecond first
        {59.9994, 59999, 0, 0, 59, "00:59"},
        {3700, 3700000, 1, 1, 40, "01:40"},  // hours are not shown
        {0, 0, 0, 0, 0, "00:00"},
        {0.0004, 0, 0, 0, 0, "00:00"},
        {5.25, 5250, 0, 0, 5, "00:05"},
        {-75.4, -75400, 0, -1, -15, "-01:15"},
        {std::nan(""), 0, 0, 0, 0, "00:00"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        TimeSpan t = TimeSpan::from_seconds(c.seconds);
        EXPECT_EQ(t.total_milliseconds(), c.ms);
        EXPECT_EQ(t.total_seconds(), static_cast<double>(c.ms) / 1000.0);
        EXPECT_EQ(t.hours(), c.hours);
        EXPECT_EQ(t.minutes(), c.minutes);
        EXPECT_EQ(t.seconds(), c.secs);
        EXPECT_EQ(Format::minutes_seconds(t), c.mm_ss);
    }
    // 75.4 s is stored as 75400 ms, and dividing by 1000 gives the double nearest to 75.4, so
    // exact equality holds.
    EXPECT_EQ(TimeSpan::from_seconds(75.4).total_seconds(), 75.4);
    // Converting an infinite double to an integer is undefined in C++, so infinities need handling
    // before the conversion. Only the sign of the result is required here, not a particular limit.
    EXPECT_GT(TimeSpan::from_seconds(HUGE_VAL).total_milliseconds(), 0);
    EXPECT_LT(TimeSpan::from_seconds(-HUGE_VAL).total_milliseconds(), 0);
}

}  // namespace
