// Number text for files, services and devices: "." whatever the process
// locale, here a German one whose printf would write ",".
#include "platform/NumberText.h"
#include "support/NumberLocale.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

TEST(LocaleFreeNumberText, WritesAndReadsAPointUnderAGermanLocale) {
    GermanNumbers german;
    ASSERT_TRUE(german.Active()) << "locale de_DE.UTF-8 missing: run scripts/setup.sh";
    char printed[16];
    // The locale-bound printf is checked first, so the "." results below show that these functions
    // ignore the process locale, not that the locale never took effect.
    std::snprintf(printed, sizeof printed, "%.1f", 72.5);
    ASSERT_STREQ(printed, "72,5");  // what the process locale would give

    EXPECT_EQ(platform::GeneralNumberText(175.0, 15), "175");
    // Seven significant digits keep two integer and five decimal digits: 24.691358 rounds up to
    // 24.69136.
    EXPECT_EQ(platform::GeneralNumberText(24.691358024691358, 7), "24.69136");
    // In double, 0.1 + 0.2 is 0.30000000000000004; at 15 significant digits the trailing 4 and
    // zeros drop away.
    EXPECT_EQ(platform::GeneralNumberText(0.1 + 0.2, 15), "0.3");
    // Exponent 20 is not below precision 15, so exponent form is used, as with %g.
    EXPECT_EQ(platform::GeneralNumberText(-1e20, 15), "-1e+20");
    EXPECT_EQ(platform::FixedNumberText(72.45, 1), "72.5");  // 72.4500000000000028...
    // The double nearest 0.05 lies slightly above it, so rounding goes up.
    EXPECT_EQ(platform::FixedNumberText(0.05, 1), "0.1");
    EXPECT_EQ(platform::FixedNumberText(-3, 2), "-3.00");
    EXPECT_EQ(platform::FixedNumberText(1e300, 1).size(), 303u);  // 301 digits, point, one decimal

    struct Case {
        const char* text;
        std::optional<double> value;
    };
    const Case cases[] = {
        {"12.5", 12.5}, {"+3", 3.0},           {"-0.25", -0.25},      {".5", 0.5},          {"1e3", 1000.0},
        {"-2.5E-3", -0.0025}, {"", std::nullopt}, {"12,5", std::nullopt}, {"+-1", std::nullopt}, {" 1", std::nullopt},
        {"12a", std::nullopt}, {"inf", std::nullopt}, {"-nan", std::nullopt}, {"1e999", std::nullopt},
    };
    // The whole text must be a finite number: a leading space, trailing letters, a comma,
    // infinities, NaN or a value past the double range give no number.
    for (const Case& c : cases) EXPECT_EQ(platform::NumberFromText(c.text), c.value) << c.text;
}

}  // namespace
