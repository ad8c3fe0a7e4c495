/*
 * Checks the number parsers and field readers for result lines while the German locale, with ","
 * as its decimal separator, is active. Strict parsers for integers and decimals either return a
 * value or nullopt. The field readers build on them and use two markers: 1 for a value that is
 * present but unreadable, and -999 when a keyed item is missing. Positional readers take fields
 * off the front of a string_view. Keyed readers search the whole line for a key.
 */
#include "ResultLineSupport.h"
#include "devices/ResultFields.h"

#include <clocale>
#include <cstdlib>
#include <string>

using namespace devices;

TEST(GermanLocale, IsActiveAndWouldFoolALocaleBoundReader) {
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    // strtod follows the active locale, so it stops at the "." and yields 70. ParseDecimal must
    // ignore the locale and read all of "70.5".
    EXPECT_EQ(std::strtod("70.5", nullptr), 70.0);  // what a locale-bound parse would store
    EXPECT_EQ(ParseDecimal("70.5"), 70.5);
    EXPECT_EQ(FloatAfterKey("{Hm,170.5,Wk,70.2,\r\n", ',', "Hm"), 170.5);
}

TEST(NumberText, StrictIntegers) {
    const std::pair<const char*, int> good[] = {
        {"12", 12}, {"-3", -3}, {"0", 0}, {" 7 ", 7}, {"+5", 5}, {"007", 7},
        {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1},
    };
    // Surrounding spaces, one leading sign and leading zeros are accepted, as is the whole int
    // range. The lowest value is written as -2147483647 - 1 because the literal 2147483648 does
    // not fit in an int.
    for (const auto& [text, value] : good) EXPECT_EQ(ParseInt(text), value) << text;
    // Rejected: fractions, exponents, hex in either notation, trailing text, doubled signs, inner
    // spaces, and anything just past either end of the int range.
    for (const char* text : {"", " ", "-", "+", "12.5", "1e3", "0x1F", "$1F", "abc", "12a", "--1",
                             "+-1", "1 2", "2147483648", "-2147483649", "99999999999999999999"})
        EXPECT_EQ(ParseInt(text), std::nullopt) << '"' << text << '"';
}

TEST(NumberText, StrictDecimals) {
    const std::pair<const char*, double> good[] = {
        {"170.5", 170.5}, {"-2.5", -2.5}, {"70", 70.0}, {".5", 0.5}, {"5.", 5.0},
        {" 1.25 ", 1.25}, {"+0.0", 0.0}, {"-999.0", -999.0},
    };
    for (const auto& [text, value] : good) EXPECT_EQ(ParseDecimal(text), value) << text;
    const std::string huge = "1" + std::string(50, '0');  // beyond what a record can hold
    // The loop variable is a std::string so that the literals and huge.c_str() can share one
    // initializer list.
    for (const std::string text : {"", ".", "-", "-.", "1,5", "1e5", "1E5", "inf", "nan", "1.2.3",
                                   "0x10", "abc", "12kg", "- 1", huge.c_str()})
        EXPECT_EQ(ParseDecimal(text), std::nullopt) << '"' << text << '"';
    // Both fallbacks turn a rejected text into the marker 1. "12.5" is not a strict integer, so
    // IntOrOne gives 1.
    EXPECT_EQ(DecimalOrOne("abc"), 1.0);
    EXPECT_EQ(IntOrOne("12.5"), 1);
}

TEST(LineEnd, StripsCrAndLfByWhatTheyAre) {
    const std::pair<const char*, const char*> cases[] = {
        {"1650\r\n", "1650"}, {"1650\n", "1650"}, {"1650\r", "1650"}, {"1650", "1650"},
        {"a\r\n\r\n", "a"},   {"a\rb\n", "a\rb"}, {"\r\n", ""},        {"", ""},
    };
    // Only trailing CR and LF characters go, however many and in any order. An inner CR, as in
    // "a\rb\n", is kept.
    for (const auto& [line, stripped] : cases) EXPECT_EQ(StripLineEnd(line), stripped) << line;
}

TEST(PositionalFields, TakeValuesOffTheFront) {
    std::string_view line = "12,ab,3.5,x,rest\r";
    EXPECT_EQ(NextIntField(line, ','), 12);
    // An unreadable field still consumes its text and separator, so the next read starts at "3.5".
    EXPECT_EQ(NextIntField(line, ','), 1);  // not a number: the marker 1
    EXPECT_EQ(NextFloatField(line, ','), 3.5);
    EXPECT_EQ(NextFloatField(line, ','), 1.0);
    EXPECT_EQ(line, "rest\r");
    // Without the separator the line has no further field and stays as it is.
    EXPECT_EQ(NextIntField(line, ','), std::nullopt);
    EXPECT_EQ(NextFloatField(line, ','), std::nullopt);
    EXPECT_EQ(NextTextField(line, ','), std::nullopt);
    EXPECT_EQ(line, "rest\r");
    // Any character can act as the separator. Here the trailing CR ends the last field and is
    // consumed with it, leaving the view empty.
    EXPECT_EQ(NextTextField(line, '\r'), "rest");
    EXPECT_EQ(line, "");
}

TEST(KeyedFields, ReadTheValueAfterTheFirstOccurrenceOfTheKey) {
    struct Case {
        const char* line;
        const char* key;
        double asDecimal;
        int asInt;
    };
    // The key is matched as plain text at its first occurrence, exactly one character after it is
    // skipped, and the value runs to the next "," or the line end. For "{AGE9,AG,35," and key
    // "AG", the match falls inside "AGE9": the "E" is skipped and "9" is read. IntAfterKey gives 1
    // for "70.2" because it is not a whole number.
    const Case cases[] = {
        {"{Bt,0,Wk,70.2,ZF,500,CS,3A\r\n", "Wk", 70.2, 1},
        {"{Bt,0,Wk,70.2,ZF,500,CS,3A\r\n", "ZF", 500.0, 500},
        {"{Bt,0,Wk,70.2,\r\n", "GE", -999.0, -999},      // missing key: the no-value mark
        {"{Bt,0,Wk;70.2,\r\n", "Wk", 70.2, 1},           // the character after the key is skipped
        {"{AGE9,AG,35,\r\n", "AG", 9.0, 9},              // first occurrence, inside another item
        {"{Wk,70.2,ZF,500,", "ZF", 500.0, 500},          // closed by a "," as the last character
        {"{Wk,70.2,ZF,500\r\n", "ZF", 500.0, 500},       // the last item, closed by the line end
        {"{Wk,70.2,ZF,500\n", "ZF", 500.0, 500},
        {"{Wk,70.2,ZF,,CS,3A\r\n", "ZF", 1.0, 1},         // empty value: the marker
        {"{Wk,70.2,ZF\r\n", "ZF", 1.0, 1},                // key at the very end
        {"{Wk,70.2,ZF,\r\n", "ZF", 1.0, 1},
        {"{rb,6500.5,\r\n", "rb", 6500.5, 1},             // not a whole number
        {"{Hm,abc,\r\n", "Hm", 1.0, 1},
        {"{sW,-3,\r\n", "sW", -3.0, -3},
        {"{fW,14.2,FW,20.1,\r\n", "FW", 20.1, 1},         // keys are case-significant
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FloatAfterKey(c.line, ',', c.key), c.asDecimal) << c.line << " / " << c.key;
        EXPECT_EQ(IntAfterKey(c.line, ',', c.key), c.asInt) << c.line << " / " << c.key;
    }
}

TEST(KeyedFields, ConvertByKind) {
    const char* line = "{sW,5.9,sX,-2.5,rb,6500,Bg,1e20,Lg,99999999999.0,xx,a,\r\n";
    // DecimalTruncated cuts toward zero, so 5.9 becomes 5 and -2.5 becomes -2. "1e20" fails the
    // strict decimal parse, and 99999999999.0 parses but exceeds int, so both give the marker 1.
    EXPECT_EQ(ReadKeyedValue(line, "sW", ValueKind::DecimalTruncated), 5.0);
    EXPECT_EQ(ReadKeyedValue(line, "sX", ValueKind::DecimalTruncated), -2.0);
    EXPECT_EQ(ReadKeyedValue(line, "no", ValueKind::DecimalTruncated), -999.0);
    EXPECT_EQ(ReadKeyedValue(line, "xx", ValueKind::DecimalTruncated), 1.0);
    EXPECT_EQ(ReadKeyedValue(line, "Bg", ValueKind::DecimalTruncated), 1.0);
    EXPECT_EQ(ReadKeyedValue(line, "Lg", ValueKind::DecimalTruncated), 1.0);  // beyond int
    EXPECT_EQ(ReadKeyedValue(line, "rb", ValueKind::IntAsDecimal), 6500.0);
    EXPECT_EQ(ReadKeyedValue(line, "no", ValueKind::IntAsDecimal), -999.0);
    // The Int kind needs a strict integer, so "5.9" gives the marker 1.
    EXPECT_EQ(ReadKeyedValue(line, "sW", ValueKind::Int), 1.0);
    EXPECT_EQ(ReadKeyedValue(line, "sW", ValueKind::Decimal), 5.9);
}
