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
