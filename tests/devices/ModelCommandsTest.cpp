// The number formats and line filters of the analyser models' command sets.
#include "devices/AnalyserModels.h"
#include "devices/ModelCommandSet.h"

#include <gtest/gtest.h>

using namespace devices;
using platform::EncodeDate;

namespace {

// Throws instead of returning null, so a model without a command set fails the test with its name
// rather than crashing on a null dereference.
const ModelCommandSet& SetOf(const std::string& model) {
    const ModelCommandSet* set = CommandSetOfModel(model);
    if (!set) throw std::runtime_error("no command set for " + model);
    return *set;
}

// Lookup is exact and case-sensitive: the lower-case "vx-250", the near name "VS-431" and the
// empty name all get no protocol.
TEST(ModelCommands, EveryModelNameHasItsClass) {
    for (const auto& model : {"VX-250", "VX-210", "VB-610", "VB-610MF", "VB-620", "VS-430",
                              "VS-440", "VD-530MF", "VD-560", "VM-810MF", "VM-810ST", "VM-890",
                              "VM-890MF-PLUS", "VM-870", "VM-850"}) {
        CKyrCompleteVavovuTest test;
        EXPECT_NE(CreateProtocolForModel(model, &test, ProtocolControlMode::Manual), nullptr) << model;
        EXPECT_NE(CommandSetOfModel(model), nullptr) << model;
    }
    CKyrCompleteVavovuTest test;
    EXPECT_EQ(CreateProtocolForModel("vx-250", &test, 0), nullptr);
    EXPECT_EQ(CreateProtocolForModel("VS-431", &test, 0), nullptr);
    EXPECT_EQ(CreateProtocolForModel("", &test, 0), nullptr);
    // The cast also succeeds for a class derived from CKyrVB620Protocol, so this only shows that
    // VS-430 is served by that class or one built on it.
    EXPECT_EQ(dynamic_cast<CKyrVB620Protocol*>(CreateProtocolForModel("VS-430", &test, 0).get()) !=
                  nullptr,
              true);
}

// LineLengths[0] is the metric result line length and [1] the imperial one. Of these models only
// VX-210 differs between the two (56 and 58), and it alone uses 7 data bits with parity 2. Only
// VM-890, VM-890MF-PLUS and VM-870 end lines with a bare "\n".
TEST(ModelCommands, SerialSettingsAndLineEndsPerModel) {
    const struct {
        const char* model;
        int baud, bits, parity, buffer, lineSI, lineImperial;
        bool reset;
        const char* lineEnd;
    } cases[] = {
        {"VX-250", 4800, 8, 0, 219, 59, 59, false, "\r\n"},
        {"VX-210", 2400, 7, 2, 219, 56, 58, false, "\r\n"},
        {"VB-610", 4800, 8, 0, 219, 225, 225, false, "\r\n"},
        {"VB-620", 9600, 8, 0, 270, 272, 272, true, "\r\n"},
        {"VS-440", 9600, 8, 0, 225, 225, 225, false, "\r\n"},
        {"VD-530MF", 9600, 8, 0, 300, 300, 300, true, "\r\n"},
        {"VD-560", 9600, 8, 0, 300, 300, 300, true, "\r\n"},
        {"VM-810MF", 9600, 8, 0, 1024, 1024, 1024, true, "\r\n"},
        {"VM-890", 9600, 8, 0, 1300, 1300, 1300, true, "\n"},
        {"VM-890MF-PLUS", 9600, 8, 0, 1400, 1400, 1400, true, "\n"},
        {"VM-870", 9600, 8, 0, 1400, 1400, 1400, true, "\n"},
        {"VM-850", 9600, 8, 0, 1400, 1400, 1400, true, "\r\n"},
    };
    for (const auto& c : cases) {
        // Labels every failure inside the loop with the model.
        SCOPED_TRACE(c.model);
        const auto& set = SetOf(c.model);
        EXPECT_EQ(set.serial.BaudRate, c.baud);
        EXPECT_EQ(set.serial.ByteSize, c.bits);
        EXPECT_EQ(set.serial.Parity, c.parity);
        EXPECT_EQ(set.serial.ReceiveBufferSize, c.buffer);
        EXPECT_EQ(set.serial.LineLengths[0], c.lineSI);
        EXPECT_EQ(set.serial.LineLengths[1], c.lineImperial);
        EXPECT_EQ(set.resetAfterResult, c.reset);
        EXPECT_STREQ(set.lineEnd, c.lineEnd);
    }
}

// The "0" below ten is chosen on the value, the VM-890 family pads the text.
TEST(ModelCommands, ClothesWeightFormats) {
    // The VX-250 column is "D000" plus the one-decimal value below ten and "D00" from ten up. For
    // 9.96 the below-ten prefix is picked on the unrounded value and the text then rounds to
    // "10.0", giving "D00010.0". The VB-620 column follows the same rule with one zero fewer.
    // VM-810MF always puts "D000" before two decimals. The VM-890 family puts "D0" before the
    // rounded text zero-padded to four characters, so 9.96 gives "D010.0".
    const struct {
        float kg;
        const char *vx250, *vb620, *vm810, *vm890;
    } cases[] = {
        {1.5f, "D0001.5", "D001.5", "D0001.50", "D001.5"},
        {12.0f, "D0012.0", "D012.0", "D00012.00", "D012.0"},
        {0.0f, "D0000.0", "D000.0", "D0000.00", "D000.0"},
        {9.96f, "D00010.0", "D0010.0", "D0009.96", "D010.0"},
        {0.25f, "D0000.3", "D000.3", "D0000.25", "D000.3"},  // halves go up
        {123.4f, "D00123.4", "D0123.4", "D000123.40", "D0123.4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kg);
        EXPECT_EQ(ClothesWeightCommand(SetOf("VX-250").clothesWeight, c.kg), c.vx250);
        // VB-610 shares the VX-250 format.
        EXPECT_EQ(ClothesWeightCommand(SetOf("VB-610").clothesWeight, c.kg), c.vx250);
        for (const char* m : {"VB-620", "VS-440", "VD-530MF", "VD-560"})
            EXPECT_EQ(ClothesWeightCommand(SetOf(m).clothesWeight, c.kg), c.vb620) << m;
        EXPECT_EQ(ClothesWeightCommand(SetOf("VM-810MF").clothesWeight, c.kg), c.vm810);
        for (const char* m : {"VM-890", "VM-890MF-PLUS", "VM-870", "VM-850"})
            EXPECT_EQ(ClothesWeightCommand(SetOf(m).clothesWeight, c.kg), c.vm890) << m;
    }
}

// VX-type heights are "D300" plus centimetres in metric and "D30" plus whole inches with ".0" in
// imperial. For example 170 / 2.54 = 66.93 gives "67.0" and 180 gives 70.87, so "71.0". VS-440
// drops the ".0" in metric, and VD-530MF and VD-560 send centimetres in both modes.
TEST(ModelCommands, HeightFormatsMetricAndImperial) {
    const struct {
        const char* model;
        const char* cm;
        const char *metric, *imperial;
    } cases[] = {
        {"VX-250", "170", "D300170", "D3067.0"},   {"VX-210", "180", "D300180", "D3071.0"},
        {"VB-610", "170", "D300170", "D3067.0"},   {"VB-620", "170", "D3170.0", "D367.0"},
        {"VB-620", "180", "D3180.0", "D371.0"},    {"VB-620", "100", "D3100.0", "D339.0"},
        {"VS-440", "170", "D3170", "D367.0"},      {"VD-530MF", "180", "D3180.0", "D3180.0"},
        {"VD-560", "180", "D3180.0", "D3180.0"},   {"VM-810MF", "170", "D3170.0", "D367.0"},
        {"VM-890", "170", "D3170.0", "D367.0"},    {"VM-850", "170", "D3170.0", "D367.0"},
        {"VM-870", "abc", "D3abc.0", "D367.0"},  // unreadable: 170 cm in the imperial form
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + c.cm);
        EXPECT_EQ(HeightCommand(SetOf(c.model).height, c.cm, true, false), c.metric);
        EXPECT_EQ(HeightCommand(SetOf(c.model).height, c.cm, false, false), c.imperial);
    }
    // A VB-610 that refused "U0" gets metric heights in imperial mode.
    EXPECT_EQ(HeightCommand(SetOf("VB-610").height, "180", false, true), "D300180");
    // The refused-"U0" flag changes nothing for VX-250, which still sends inches.
    EXPECT_EQ(HeightCommand(SetOf("VX-250").height, "180", false, true), "D3071.0");
}

// The analyser puts the age into its body-fat formula: it must be the
// person's age on the day, turning on the birthday itself.
TEST(ModelCommands, AgeValueIsTheAgeInCompletedYears) {
    // A 29 February birthday is reached on 1 March in a common year (22 on 28.02.2023, 23 on
    // 01.03.2023). A date before the birth gives -1.
    const struct {
        platform::TDateTime birth, today;
        int years;
    } ages[] = {
        {EncodeDate(1981, 6, 7), EncodeDate(2021, 6, 6), 39},  // the day before
        {EncodeDate(1981, 6, 7), EncodeDate(2021, 6, 7), 40},  // the birthday
        {EncodeDate(1981, 6, 7), EncodeDate(2021, 6, 8), 40},
        {EncodeDate(1981, 12, 31), EncodeDate(2022, 1, 1), 40},
        {EncodeDate(1981, 12, 31), EncodeDate(2021, 12, 31), 40},
        {EncodeDate(1982, 1, 1), EncodeDate(2021, 12, 31), 39},
        {EncodeDate(2000, 2, 29), EncodeDate(2023, 2, 28), 22},  // leap-day birth
        {EncodeDate(2000, 2, 29), EncodeDate(2023, 3, 1), 23},
        {EncodeDate(2000, 2, 29), EncodeDate(2024, 2, 28), 23},
        {EncodeDate(2000, 2, 29), EncodeDate(2024, 2, 29), 24},
        {EncodeDate(1980, 3, 1), EncodeDate(2023, 2, 28), 42},  // a March birthday in a leap year
        {EncodeDate(1980, 3, 1), EncodeDate(2024, 2, 29), 43},
        {EncodeDate(1980, 3, 1), EncodeDate(2024, 3, 1), 44},
        {EncodeDate(2024, 3, 15), EncodeDate(2024, 3, 14), -1},  // before the birth
    };
    for (const auto& a : ages) {
        SCOPED_TRACE(platform::DateToStr(a.birth) + " on " + platform::DateToStr(a.today));
        EXPECT_EQ(platform::CompletedYears(a.birth, a.today), a.years);
        // Below the minimum, AgeValue gives the minimum, so the -1 case yields 7.
        EXPECT_EQ(AgeValue(a.birth, a.today, 7), std::max(a.years, 7));
    }
    // Clamped to what the two digits and the analysers take.
    EXPECT_EQ(AgeValue(EncodeDate(1924, 3, 15), EncodeDate(2024, 3, 15), 7), 99);  // 100 on the day
    EXPECT_EQ(AgeValue(EncodeDate(1925, 3, 16), EncodeDate(2024, 3, 15), 7), 98);
    EXPECT_EQ(AgeValue(EncodeDate(2017, 3, 15), EncodeDate(2024, 3, 15), 7), 7);
    EXPECT_EQ(AgeValue(EncodeDate(2017, 3, 16), EncodeDate(2024, 3, 15), 7), 7);    // six
    // With a minimum of 5, an age of six is passed through as 6.
    EXPECT_EQ(AgeValue(EncodeDate(2017, 3, 16), EncodeDate(2024, 3, 15), 5), 6);
    EXPECT_EQ(AgeValue(EncodeDate(1850, 1, 1), EncodeDate(2024, 3, 15), 7), 99);    // before the origin
    // AgeCommand reads a "dd.mm.yyyy" birth date and sends "D4" plus the age, for example 39 gives
    // "D439".
    EXPECT_EQ(AgeCommand("07.06.1981", EncodeDate(2021, 6, 6), 7), "D439");
    EXPECT_EQ(AgeCommand("07.06.1981", EncodeDate(2021, 6, 7), 7), "D440");
    EXPECT_EQ(AgeCommand("29.02.2000", EncodeDate(2023, 3, 1), 7), "D423");
}

// The expected values show a minimum age of 7 for VX-250 and of 5 for VM-870 and VM-850. A birth
// today or in the future falls to that minimum, and 106 years is capped at 99.
TEST(ModelCommands, AgeValueKeepsToEachModelsRange) {
    const auto today = EncodeDate(2024, 3, 15);
    const struct {
        platform::TDateTime birth;
        int value7, value5;
    } cases[] = {
        {EncodeDate(2018, 1, 10), 7, 6},    // six
        {EncodeDate(2019, 1, 10), 7, 5},    // five
        {today, 7, 5},                      // born today
        {EncodeDate(2025, 1, 1), 7, 5},     // in the future
        {EncodeDate(1918, 1, 10), 99, 99},  // 106
        {EncodeDate(1979, 3, 12), 45, 45},  // turned 45 three days ago
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AgeValue(c.birth, today, SetOf("VX-250").minimumAge), c.value7);
        EXPECT_EQ(AgeValue(c.birth, today, SetOf("VM-870").minimumAge), c.value5);
        EXPECT_EQ(AgeValue(c.birth, today, SetOf("VM-850").minimumAge), c.value5);
    }
    // Raised from six to the minimum 7 and zero-padded to two digits.
    EXPECT_EQ(AgeCommand("12.01.2018", today, 7), "D407");
    EXPECT_EQ(AgeCommand("12.03.1979", today, 7), "D445");
    EXPECT_EQ(AgeCommand("10.01.1918", today, 7), "D499");
    // Only the dotted day.month.year form is read; another form or an empty string gives no
    // command.
    EXPECT_EQ(AgeCommand("1979-03-12", today, 7), std::nullopt);
    EXPECT_EQ(AgeCommand("", today, 7), std::nullopt);
}

// A rejected line is replaced by "NULL". VX-250 and VM-810MF pass any line unchanged. VB-620 drops
// everything before "{" and the final "\n", keeping the "\r". In these cases the VS-440, VM-850
// and VM-890MF-PLUS lines without ",CS," are refused, VD-560 refuses a line without "{", and the
// VM-890 family lets through "ZI" prompts and "kg" lines.
TEST(ModelCommands, LineFilters) {
    const struct {
        const char* model;
        std::string line;
        bool accepted;
        std::string after;
    } cases[] = {
        {"VX-250", "anything\r\n", true, "anything\r\n"},
        {"VM-810MF", "x\r\n", true, "x\r\n"},
        {"VB-620", "junk{0,16,Wk,70.2,CS,3A\r\n", true, "{0,16,Wk,70.2,CS,3A\r"},
        {"VB-620", "no brace\r\n", false, "NULL"},
        {"VS-440", "{0,16,Wk,70.2,CS,3A\r\n", true, "{0,16,Wk,70.2,CS,3A\r\n"},
        {"VS-440", "{0,16,Wk,70.2\r\n", false, "NULL"},
        {"VD-530MF", "{x\r\n", true, "{x\r\n"},
        {"VD-560", "x\r\n", false, "NULL"},
        {"VM-890", "ZI3\n", true, "ZI3\n"},
        {"VM-870", "72.5kg\n", true, "72.5kg\n"},
        {"VM-850", "{a,CS,b}\r\n", true, "{a,CS,b}\r\n"},
        {"VM-890MF-PLUS", "{a,b}\n", false, "NULL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + c.line);
        std::string line = c.line;
        EXPECT_EQ(FilterResultLine(SetOf(c.model).filter, line), c.accepted);
        EXPECT_EQ(line, c.after);
    }
    // A line that is already "NULL" stays "NULL" whatever the filter returns.
    for (const char* model : {"VX-250", "VB-620", "VS-440", "VD-530MF", "VM-890"}) {
        std::string none = "NULL";
        FilterResultLine(SetOf(model).filter, none);
        EXPECT_EQ(none, "NULL") << model;
    }
}

// Ties round away from zero, not to even: 2.5 gives "3" and the exactly representable 1.125 gives
// "1.13". A negative value that rounds to zero prints without a minus sign.
TEST(ModelCommands, FixedPointIgnoresTheLocaleAndRoundsHalvesUp) {
    EXPECT_EQ(FixedPoint(0.0, 1), "0.0");
    EXPECT_EQ(FixedPoint(99.96, 1), "100.0");
    EXPECT_EQ(FixedPoint(2.5, 0), "3");
    EXPECT_EQ(FixedPoint(1.125, 2), "1.13");
    EXPECT_EQ(FixedPoint(-1.25, 1), "-1.3");
    EXPECT_EQ(FixedPoint(-0.01, 1), "0.0");
}

}  // namespace
