#include "platform/Cp1252.h"

#include <gtest/gtest.h>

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
