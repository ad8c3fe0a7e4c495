/*
 * Fills the tables shared by the segment exports and builds the twelve impedance header names in
 * the same index order that ImpedanceValue reads.
 */
#include "export/ExportSegments.h"

const std::array<ExportSegment, 5> kExportSegments = {{
    {&CKyrCompleteVavovuTest::RightLegSegment, 7117},
    {&CKyrCompleteVavovuTest::LeftLegSegment, 7118},
    {&CKyrCompleteVavovuTest::RightArmSegment, 7119},
    {&CKyrCompleteVavovuTest::LeftArmSegment, 7120},
    {&CKyrCompleteVavovuTest::TrunkSegment, 7121},
}};

const std::array<const char*, 6> kExportFrequencies = {"1kHz", "5kHz", "50kHz", "250kHz", "500kHz", "1000kHz"};

// Index i gets the resistance name and i + 6 the reactance name of the same frequency, so header k
// names the column that ImpedanceValue(record, k) fills.
std::array<std::string, 12> ImpedanceHeaders() {
    std::array<std::string, 12> names;
    for (std::size_t i = 0; i < 6; ++i) {
        names[i] = std::string("r") + kExportFrequencies[i];
        names[i + 6] = std::string("x") + kExportFrequencies[i];
    }
    return names;
}
