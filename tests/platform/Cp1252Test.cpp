#include "platform/Cp1252.h"

#include <gtest/gtest.h>
#include <vector>

using namespace platform;

TEST(Cp1252, ConvertsBothWaysForWindowsCharacters) {
    const struct { std::string bytes, utf8; } cases[] = {
        {"M\xFCller", "Müller"},
        {"\x80 \x8A \x9F", "€ Š Ÿ"},
        {"Stra\xDF" "e", "Straße"},
        {"plain", "plain"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Cp1252ToUtf8(c.bytes), c.utf8);
        EXPECT_EQ(Utf8ToCp1252(c.utf8), c.bytes);
    }
}

TEST(Cp1252, EveryByteSurvivesARoundTrip) {
    std::string all;
    for (int b = 1; b < 256; ++b) all += char(b);
    EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
}

TEST(Cp1252, CharactersOutsideBecomeQuestionMarks) {
    EXPECT_EQ(Utf8ToCp1252("Ł日本😀"), "????");
    EXPECT_EQ(Utf8ToCp1252("a\xC3"), "a?");          // cut sequence
    EXPECT_EQ(Utf8ToCp1252("a\xFF" "b"), "a?b");      // invalid byte
}

TEST(Cp1252, CountsAndCutsCharactersNotBytes) {
    EXPECT_EQ(Utf8Length("Müller"), 6u);
    EXPECT_EQ(Utf8Left("Müller", 2), "Mü");
    EXPECT_EQ(Utf8Left("Müller", 20), "Müller");
    EXPECT_EQ(Utf8Left("€€€", 1), "€");
}

// Over-long forms and surrogates are broken UTF-8, not the ASCII byte they
// would spell: a hidden NUL or line break must never reach a settings file.
TEST(Cp1252, OverlongAndSurrogateSequencesBecomeQuestionMarks) {
    EXPECT_EQ(Utf8ToCp1252("a\xE0\x80\x80" "b"), "a?b");        // NUL in three bytes
    EXPECT_EQ(Utf8ToCp1252("a\xE0\x80\x8A" "b"), "a?b");        // line feed in three bytes
    EXPECT_EQ(Utf8ToCp1252("a\xF0\x80\x80\xBD" "b"), "a?b");    // "=" in four bytes
    EXPECT_EQ(Utf8ToCp1252("a\xED\xA0\x80" "b"), "a?b");        // lone surrogate
    EXPECT_EQ(Utf8ToCp1252("a\xF4\x90\x80\x80" "b"), "a?b");    // beyond U+10FFFF
    EXPECT_EQ(Utf8ToCp1252("a\xF8\x80\x80" "b"), "a???b");       // no lead byte at all
    EXPECT_EQ(Utf8ToCp1252("\xE2\x82\xAC"), "\x80");             // the euro sign still converts
}

// What the database holds for a text: Windows-1252 where it can, else UTF-8,
// and whatever is stored reads back as the text that was stored.
TEST(StoredText, Windows1252WhereItFitsElseUtf8) {
    const struct { std::string text, stored; } cases[] = {
        {"", ""},
        {"plain ASCII 123", "plain ASCII 123"},
        {"Müller", "M\xFCller"},
        {"€ Š Ÿ", "\x80 \x8A \x9F"},
        {"Ã", "\xC3"},                          // alone its byte is no UTF-8
        {"Łukasz Yıldız", "Łukasz Yıldız"},
        {"Ayşe", "Ayşe"},
        {"日本", "日本"},
        {"😀", "😀"},
        {"Müller Łukasz", "Müller Łukasz"},      // one character decides for all
        {"\xC2\x80", "\xC2\x80"},                // U+0080 has no Windows-1252 byte
        // Windows-1252 bytes that spell UTF-8 ("ü", a no-break space) would
        // read back as that: stored as UTF-8 instead.
        {"Ã¼", "Ã¼"},
        {"Â\xC2\xA0", "Â\xC2\xA0"},
        {"xÃ©x", "xÃ©x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8ToStoredBytes(c.text), c.stored) << c.text;
        EXPECT_EQ(StoredBytesToUtf8(c.stored), c.text) << c.text;
    }
}

// Every pair of characters of Windows-1252 and some beyond it round trips;
// pairs are where Windows-1252 bytes can happen to form a UTF-8 sequence.
TEST(StoredText, EveryPairOfCharactersRoundTrips) {
    std::vector<std::string> chars;
    for (int b = 1; b < 256; ++b) chars.push_back(Cp1252ToUtf8(std::string(1, char(b))));
    for (const char* extra : {"Ł", "ı", "ş", "日", "😀", "\xC2\x80", "\xC2\x81"}) chars.push_back(extra);
    int failures = 0;
    for (const auto& a : chars)
        for (const auto& b : chars) {
            const std::string text = a + b;
            if (StoredBytesToUtf8(Utf8ToStoredBytes(text)) != text && ++failures <= 5)
                ADD_FAILURE() << "does not round trip: " << text;
        }
    EXPECT_EQ(failures, 0);
}

TEST(StoredText, ReadsWhatOtherProgramsWroteAndBrokenInput) {
    // Windows-1252 of the family's programs, including bytes that begin or end
    // a UTF-8 sequence without completing one.
    EXPECT_EQ(StoredBytesToUtf8("M\xFCller"), "Müller");
    EXPECT_EQ(StoredBytesToUtf8("Stra\xDF" "e \xC3"), "Straße Ã");
    EXPECT_EQ(StoredBytesToUtf8("\xC0\xAF"), "À¯");          // over-long "/" is no UTF-8
    EXPECT_EQ(StoredBytesToUtf8("\xED\xA0\x80"), "í\xC2\xA0€");  // nor is a surrogate
    std::string all;
    for (int b = 1; b < 256; ++b) all += char(b);
    EXPECT_EQ(StoredBytesToUtf8(all), Cp1252ToUtf8(all));
    // Broken UTF-8 in memory becomes "?" and reads back as such.
    EXPECT_EQ(Utf8ToStoredBytes("a\xC3"), "a?");
    EXPECT_EQ(Utf8ToStoredBytes("ü\xFF"), "\xFC?");
    EXPECT_EQ(Utf8ToStoredBytes("Ł\xFF"), "Ł?");
    EXPECT_EQ(StoredBytesToUtf8(Utf8ToStoredBytes("Ł\xE0\x80\x80")), "Ł?");
}
