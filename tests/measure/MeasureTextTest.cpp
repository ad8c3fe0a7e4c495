// Numbers read with either separator whatever the process locale, and the
// generated prompt tones.
#include "measure/MeasureText.h"
#include "measure/WavTone.h"

#include <clocale>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <locale>

namespace {

// Checks that decimals are read with either a comma or a point and written with a comma, whatever
// the process locale, and that a generated tone is a well-formed mono PCM WAV file. The first test
// switches the whole process to a German locale, runs every case, then restores the saved locale
// before a last format check. The second test reads the header fields and the samples straight
// from the returned bytes.
TEST(MeasureText, DecimalsUnderAGermanLocale) {
    // The locale name is copied into a std::string because the pointer setlocale returns may be
    // overwritten by the next setlocale call.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "run scripts/setup.sh";
    struct Case {
        const char* text;
        double value;
    };
    // -999 is the fallback handed to ReadDecimal, so each case expecting it is text that must be
    // refused: two separators, a letter, an empty or lone-point text, or exponent notation.
    const Case cases[] = {{"85,5", 85.5}, {"85.5", 85.5}, {" 90 ", 90}, {"-1", -1}, {"1.2.3", -999},
                          {"NA", -999},   {"", -999},     {".", -999},  {"1e3", -999}, {"12a", -999},
                          {"0,25", 0.25}, {"+3", 3}};
    for (const auto& c : cases) EXPECT_EQ(measure::ReadDecimal(c.text, -999), c.value) << c.text;
    // OneDecimal rounds to one place and writes a comma, while General7 writes a point and drops
    // trailing zeros, as in 16.0 giving "16".
    EXPECT_EQ(measure::OneDecimal(176.2114), "176,2");
    EXPECT_EQ(measure::OneDecimal(1673.04), "1673,0");
    EXPECT_EQ(measure::General7(24.691358024691358), "24.69136");
    EXPECT_EQ(measure::General7(16.0), "16");
    std::setlocale(LC_ALL, before.c_str());
    // Still a comma after the locale is restored, so the separator does not follow the process
    // locale.
    EXPECT_EQ(measure::OneDecimal(0.05), "0,1");
    EXPECT_EQ(measure::WithoutLeadingBlanks("  Test "), "Test ");
}

// Copies four bytes into an integer in host byte order, which matches the file's little-endian
// fields only on a little-endian machine.
std::uint32_t Read32(const std::string& s, std::size_t at) {
    std::uint32_t v = 0;
    std::memcpy(&v, s.data() + at, 4);
    return v;
}

TEST(WavTone, IsAPlayableMonoPcmFile) {
    const std::string wav = measure::MakeToneWav(880, 100, 22050);
    // 100 ms at 22050 Hz is 2205 samples of two bytes each, behind a 44-byte header.
    ASSERT_EQ(wav.size(), 44u + 2205u * 2);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    // The RIFF size counts everything after the "RIFF" tag and the size field itself, hence size
    // minus 8.
    EXPECT_EQ(Read32(wav, 4), wav.size() - 8);
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(Read32(wav, 24), 22050u);
    EXPECT_EQ(wav.substr(36, 4), "data");
    EXPECT_EQ(Read32(wav, 40), 2205u * 2);
    // Starts and ends silent (no click), loud in between.
    std::int16_t first = 0, last = 0, peak = 0;
    std::memcpy(&first, wav.data() + 44, 2);
    std::memcpy(&last, wav.data() + wav.size() - 2, 2);
    for (std::size_t i = 44; i < wav.size(); i += 2) {
        std::int16_t v = 0;
        std::memcpy(&v, wav.data() + i, 2);
        peak = std::max<std::int16_t>(peak, v);
    }
    EXPECT_EQ(first, 0);
    EXPECT_LT(std::abs(last), 200);
    EXPECT_GT(peak, 15000);
    EXPECT_GT(measure::LongBeepWav().size(), measure::ShortBeepWav().size());
}

}  // namespace
