#include "platform/DateTime.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <gtest/gtest.h>

using namespace platform;

TEST(DateTime, CountsDaysFromTheEndOf1899) {
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
    EXPECT_EQ(EncodeDate(1900, 1, 1), 2.0);
    EXPECT_EQ(EncodeDate(1970, 1, 1), 25569.0);
    EXPECT_EQ(EncodeDate(2024, 2, 29), 45351.0);
    EXPECT_DOUBLE_EQ(EncodeDateTime(2024, 2, 29, 18, 0, 0), 45351.75);
    EXPECT_EQ(EncodeDate(1899, 12, 29), -1.0);
}

TEST(DateTime, DecodesWhatItEncodes) {
    for (int y : {1899, 1900, 1970, 2000, 2024, 2100})
        for (int m : {1, 2, 12}) {
            const double dt = EncodeDateTime(y, m, 28, 23, 59, 59, 999);
            const DateParts p = Decode(dt);
            EXPECT_EQ(p.year, y);
            EXPECT_EQ(p.month, m);
            EXPECT_EQ(p.day, 28);
            EXPECT_EQ(p.hour, 23);
            EXPECT_EQ(p.minute, 59);
            EXPECT_EQ(p.second, 59);
            EXPECT_EQ(p.msec, 999);
        }
}

TEST(DateTime, FormatsWithThePictureLetters) {
    const double dt = EncodeDateTime(2024, 3, 5, 7, 8, 9, 45);
    EXPECT_EQ(DateToStr(dt), "05.03.2024");
    EXPECT_EQ(TimeToStr(dt), "07:08:09");
    EXPECT_EQ(FormatDateTime("yyyy_mm_dd_hh_nn_ss_zzz", dt), "2024_03_05_07_08_09_045");
    EXPECT_EQ(FormatDateTime("hh:mm", dt), "07:08");
    EXPECT_EQ(FormatDateTime("d.m.yy", dt), "5.3.24");
}

TEST(DateTime, ReadsGermanShortDates) {
    double dt = 0;
    ASSERT_TRUE(TryStrToDate("1.1.1970", dt));
    EXPECT_EQ(dt, 25569.0);
    ASSERT_TRUE(TryStrToDate("29.02.2024", dt));
    EXPECT_FALSE(TryStrToDate("29.02.2023", dt));
    EXPECT_FALSE(TryStrToDate("2024-02-01", dt));
    EXPECT_FALSE(TryStrToDate("", dt));
}

// Local wall-clock times stay what they were across a change of daylight
// saving time, and an instant maps back to itself.
TEST(DateTime, UnixTimeRoundTripsAcrossDaylightSaving) {
    const char* old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    // 31 March 2024: clocks go from 02:00 to 03:00 in Berlin.
    const double before = EncodeDateTime(2024, 3, 31, 1, 30, 0);
    const double after = EncodeDateTime(2024, 3, 31, 3, 30, 0);
    EXPECT_EQ(ToUnixTime(after) - ToUnixTime(before), 3600);
    EXPECT_DOUBLE_EQ(FromUnixTime(ToUnixTime(before)), before);
    EXPECT_DOUBLE_EQ(FromUnixTime(ToUnixTime(after)), after);
    // 1711846800 is 2024-03-31 01:00 UTC, 03:00 summer time in Berlin.
    EXPECT_EQ(DateTimeToStr(FromUnixTime(1711846800)), "31.03.2024 03:00:00");
    EXPECT_EQ(DateTimeToStr(FromUnixTime(1704067200)), "01.01.2024 01:00:00");
    if (old) setenv("TZ", saved.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

// A time that rounds up to midnight moves to the next day in time, also before
// the origin, where the day counts down and the fraction counts forward.
TEST(DateTime, RoundingToMidnightGoesToTheNextDayOnBothSidesOfTheOrigin) {
    const double almost = (86400000.0 - 0.2) / 86400000.0;  // 23:59:59.9998
    struct Case {
        double dt;
        const char* text;
    } cases[] = {
        {45000 + almost, "16.03.2023 00:00:00"},
        {-2 - almost, "29.12.1899 00:00:00"},
        {-almost, "31.12.1899 00:00:00"},
        {-1 - almost, "30.12.1899 00:00:00"},
    };
    for (const Case& c : cases) EXPECT_EQ(DateTimeToStr(c.dt), c.text) << c.dt;
    const DateParts p = Decode(-2 - almost);
    EXPECT_EQ(p.hour + p.minute + p.second + p.msec, 0);
}

// In the hour repeated when summer time ends, a local time always maps to the
// earlier instant, whatever was converted before.
TEST(DateTime, RepeatedAutumnHourMapsTheSameWayEveryTime) {
    const char* old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    const double repeated = EncodeDateTime(2021, 10, 31, 2, 30, 0);
    ToUnixTime(EncodeDateTime(2021, 7, 1, 12, 0, 0));  // a summer conversion first
    const std::time_t afterSummer = ToUnixTime(repeated);
    ToUnixTime(EncodeDateTime(2021, 12, 1, 12, 0, 0));  // then a winter one
    const std::time_t afterWinter = ToUnixTime(repeated);
    EXPECT_EQ(afterSummer, afterWinter);
    EXPECT_EQ(afterSummer, 1635640200);  // 00:30 UTC, still summer time
    if (old) setenv("TZ", saved.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

// Values another program may leave in a date column: no function may
// misbehave on them. Decoding clamps to 0001-01-01 .. 9999-12-31 and takes NaN
// as the origin.
TEST(DateTime, ValuesOutsideTheCalendarAreClamped) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct { double value; const char* shown; bool valid; } cases[] = {
        {0.0, "30.12.1899 00:00:00", true},
        {kFirstDate, "01.01.0001 00:00:00", true},
        {kFirstDate - 0.5, "01.01.0001 12:00:00", true},  // before the origin the time counts up
        {kFirstDate - 1.0, "01.01.0001 00:00:00", false},
        {kLastDate + 0.5, "31.12.9999 12:00:00", true},
        {kLastDate + 0.999999998, "31.12.9999 23:59:59", true},  // would round to 10000-01-01
        {kLastDate + 1.0, "31.12.9999 23:59:59", false},
        {1e20, "31.12.9999 23:59:59", false},
        {-1e20, "01.01.0001 00:00:00", false},
        {std::numeric_limits<double>::max(), "31.12.9999 23:59:59", false},
        {std::numeric_limits<double>::lowest(), "01.01.0001 00:00:00", false},
        {inf, "31.12.9999 23:59:59", false},
        {-inf, "01.01.0001 00:00:00", false},
        {nan, "30.12.1899 00:00:00", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(IsValidDate(c.value), c.valid);
        EXPECT_EQ(DateTimeToStr(c.value), c.shown);
        const long long t = ToUnixTime(c.value);  // within the years 1..9999, give or take a zone
        EXPECT_GE(t, -62135596800LL - 86400);
        EXPECT_LE(t, 253402300799LL + 86400);
    }
    EXPECT_EQ(Decode(kLastDate + 5).msec, 999);
}

TEST(DateTime, IntegerArgumentsOfAnySizeAreDefined) {
    const int big = std::numeric_limits<int>::max(), small = std::numeric_limits<int>::min();
    EXPECT_TRUE(std::isfinite(EncodeDate(big, big, big)));
    EXPECT_TRUE(std::isfinite(EncodeDate(small, small, small)));
    EXPECT_TRUE(std::isfinite(EncodeDateTime(small, 1, 1, big, big, big, big)));
    EXPECT_EQ(EncodeDate(2024, 1, 32), EncodeDate(2024, 2, 1));  // encoding counts on
    for (int m : {0, 13, big, small}) EXPECT_EQ(DaysInMonth(2024, m), 0) << m;
    // Time stamps beyond the calendar come back as its first or last day.
    EXPECT_EQ(Decode(FromUnixTime(std::numeric_limits<std::time_t>::max())).year, 9999);
    EXPECT_EQ(Decode(FromUnixTime(std::numeric_limits<std::time_t>::min(), small)).year, 1);
    EXPECT_LE(InstantOfWallClock(std::numeric_limits<long long>::max()), 253402300799LL + 86400);
    EXPECT_GE(InstantOfWallClock(std::numeric_limits<long long>::min()), -62135596800LL - 86400);
    double dt = 0;
    EXPECT_FALSE(TryStrToDate("01.01.0000", dt));  // there was no year 0
    ASSERT_TRUE(TryStrToDate("31.12.9999", dt));
    EXPECT_EQ(dt, kLastDate);
}
