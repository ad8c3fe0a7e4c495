// ISO date-times, the conversion between UTC and local time, UTF-8 text.
#include "WebModelTestSupport.h"
#include "web/model/DateTimeHelper.h"
#include "web/model/StringHelper.h"
#include "web/model/WebModelError.h"

#include <gtest/gtest.h>

namespace {
const DateTimeHelper& Dates() { return DateTimeHelper::GetInstance(); }
}

TEST(DateTimeHelper, ParsesTheServicesIsoTexts) {
    const int year = platform::Decode(platform::Now()).year;
    const struct {
        const char* text;
        platform::TDateTime value;
    } cases[] = {
        {"2021-06-07T10:20:30Z", At(2021, 6, 7, 10, 20, 30)},
        {"2021-06-07T10:20:30.250Z", At(2021, 6, 7, 10, 20, 30)},  // a point's fraction is ignored
        {"2021-06-07T10:20:30.123456Z", At(2021, 6, 7, 10, 20, 30)},
        {"2021-06-07 10:20:30,250", At(2021, 6, 7, 10, 20, 30, 250)},
        {"2021-06-07 10:20:30,5", At(2021, 6, 7, 10, 20, 30, 500)},
        {"2021-06-07", At(2021, 6, 7)},
        {"2021-06-07T10:20", At(2021, 6, 7, 10, 20)},
        {" 2021 - 6 - 7 ", At(2021, 6, 7)},
        {"10:20", At(1899, 12, 30, 10, 20)},
        {"06-07", At(year, 6, 7)},
        {"2021-06-07 10:20 PM", At(2021, 6, 7, 22, 20)},
        {"2021-06-07 AM 12:05", At(2021, 6, 7, 0, 5)},
        {"2021-06-07T10:20:30 trailing words", At(2021, 6, 7, 10, 20, 30)},
        {"1899-12-29T06:00:00Z", At(1899, 12, 29, 6)},
        // An offset is taken off, so the value is in UTC like the others.
        {"2021-06-07T10:20:30+02:00", At(2021, 6, 7, 8, 20, 30)},
        {"2021-06-07T10:20:30.999+0200", At(2021, 6, 7, 8, 20, 30)},
        {"2021-06-07T01:20:30+02", At(2021, 6, 6, 23, 20, 30)},
        {"2021-06-07T22:00:00-05:30", At(2021, 6, 8, 3, 30)},
        {"2021-06-07T10:20:30+00:00", At(2021, 6, 7, 10, 20, 30)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Show(Dates().ParseIsoDateTime(c.text)), Show(c.value));
    }
}

TEST(DateTimeHelper, RejectsWhatIsNoDateTimeWithThePlatformMessage) {
    for (const char* text : {"", "null", "NULL", "2021-13-01", "2021-02-29", "2021-06-07T10",
                             "2021-06-07T24:00", "2021-06-07T10:60", "2021-06-07T13:00 PM", "abc",
                             "0000-01-01", "10:20 later", "2021-06-07x10:20"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(Dates().ParseIsoDateTime(text), EConvertError);
    }
    try {
        Dates().ParseIsoDateTime("2021-06-07T10");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'2021-06-07 10' is not a valid date and time");
    }
}

TEST(DateTimeHelper, FormatsIsoTextWhateverTheValue) {
    EXPECT_EQ(Dates().FormatIsoDateTime(At(2021, 6, 7, 8, 5, 9, 4)), "2021-06-07T08:05:09.004Z");
    EXPECT_EQ(Dates().FormatIsoDate(At(2021, 6, 7, 8, 5, 9, 4)), "2021-06-07");
    EXPECT_EQ(Dates().FormatIsoDateTime(0.0), "1899-12-30T00:00:00.000Z");
    const platform::TDateTime t = At(2024, 2, 29, 23, 59, 59, 999);
    EXPECT_EQ(Dates().ParseIsoDateTime(Dates().FormatIsoDateTime(t)), At(2024, 2, 29, 23, 59, 59));
}

TEST(DateTimeHelper, ConvertsByTheZonesRuleForThatDate) {
    const struct {
        platform::TDateTime utc, local;
    } cases[] = {
        {At(2021, 6, 7, 8), At(2021, 6, 7, 10)},    // summer: +2
        {At(2021, 1, 15, 8), At(2021, 1, 15, 9)},   // winter: +1
        {At(2021, 12, 31, 23, 30), At(2022, 1, 1, 0, 30)},
        {At(2021, 6, 7, 8, 0, 0, 123), At(2021, 6, 7, 10, 0, 0, 123)},
        // Spring forward on 28 March 2021 at 01:00 UTC.
        {At(2021, 3, 28, 0, 59, 59), At(2021, 3, 28, 1, 59, 59)},
        {At(2021, 3, 28, 1, 0, 0), At(2021, 3, 28, 3, 0, 0)},
        // Fall back on 31 October 2021 at 01:00 UTC.
        {At(2021, 10, 30, 23, 59), At(2021, 10, 31, 1, 59)},
        {At(2021, 10, 31, 2, 0), At(2021, 10, 31, 3, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Show(c.utc));
        EXPECT_EQ(Show(Dates().UtcToLocal(c.utc)), Show(c.local));
        EXPECT_EQ(Show(Dates().LocalToUtc(c.local)), Show(c.utc));
    }
    // The hour that the change back repeats still maps into it.
    EXPECT_EQ(Show(Dates().UtcToLocal(At(2021, 10, 31, 0, 30))), Show(At(2021, 10, 31, 2, 30)));
    EXPECT_EQ(Show(Dates().UtcToLocal(At(2021, 10, 31, 1, 30))), Show(At(2021, 10, 31, 2, 30)));
}

// A local time in the hour that the change back repeats stands for two
// instants; it goes to the service as the earlier one, whatever was converted
// before. In the hour that the change to summer time skips, the offset in force
// before the change applies.
TEST(DateTimeHelper, TheRepeatedAndTheSkippedHourConvertTheSameWayEveryTime) {
    for (const platform::TDateTime previous :
         {At(2021, 7, 1, 12), At(2021, 1, 1, 12), At(2021, 10, 31, 1, 59), At(2021, 10, 31, 3, 1)}) {
        SCOPED_TRACE(Show(previous));
        Dates().LocalToUtc(previous);
        EXPECT_EQ(Show(Dates().LocalToUtc(At(2021, 10, 31, 2, 30, 0, 7))),
                  Show(At(2021, 10, 31, 0, 30, 0, 7)));
        Dates().LocalToUtc(previous);
        EXPECT_EQ(Show(Dates().LocalToUtc(At(2021, 3, 28, 2, 30))), Show(At(2021, 3, 28, 1, 30)));
    }
    // Far from any change, and before 1970 and day 0, nothing else moves.
    EXPECT_EQ(Show(Dates().LocalToUtc(At(1960, 7, 1, 12))), Show(At(1960, 7, 1, 11)));
    EXPECT_EQ(Show(Dates().LocalToUtc(At(1899, 12, 29, 6, 0, 0, 500))), Show(At(1899, 12, 29, 5, 0, 0, 500)));
    EXPECT_EQ(Show(Dates().LocalToUtc(At(1899, 12, 30, 0, 30))), Show(At(1899, 12, 29, 23, 30)));
}

TEST(StringHelper, KeepsEveryCharacterAndReplacesBrokenBytes) {
    const std::string fffd = "\xEF\xBF\xBD";
    const struct {
        std::string bytes, text;
    } cases[] = {
        {"\x4D\xC3\xBC\x6C\x6C\x65\x72", "M\xC3\xBCller"},
        {"\xE2\x82\xAC", "\xE2\x82\xAC"},                  // the euro sign stays itself
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},          // no zero character
        {"\xFC", fffd},
        {"A\xC3", "A" + fffd},                             // cut short at the end
        {"\x41\x80\x42", "A" + fffd + "B"},
        {"\xC3\x41", fffd + "A"},                          // the A is no continuation
        {"\xC0\xAF", fffd + fffd},                         // overlong slash
        {"\xED\xA0\x80", fffd + fffd + fffd},              // encoded surrogate
        {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},   // above U+10FFFF
        {"\xE2\x82", fffd},
        {fffd, fffd},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StringHelper::GetInstance().DecodeUtf8(c.bytes), c.text);
        EXPECT_EQ(StringHelper::GetInstance().DecodeUtf8(c.bytes.data(), c.bytes.size()), c.text);
    }
}
