#pragma once
// What every export with segment columns shares: the five segments in their
// order and the six frequencies of the resistance and reactance columns.
#include "model/CKyrVavovuTest.h"

#include <array>
#include <string>

struct ExportSegment {
    SegmentPtr CKyrCompleteVavovuTest::*Link;
    int NameId;  // "Rechtes Bein" ... "Rumpf"
};

// Right leg, left leg, right arm, left arm, trunk; the both-legs segment has no block.
extern const std::array<ExportSegment, 5> kExportSegments;

// "1kHz", "5kHz", "50kHz", "250kHz", "500kHz", "1000kHz"
extern const std::array<const char*, 6> kExportFrequencies;

// The resistances (index 0..5), then the reactances (6..11), in frequency order.
std::array<float, 12> ImpedanceValues(const CKyrResistance& record);

// "r1kHz" ... "r1000kHz", then "x1kHz" ... "x1000kHz".
std::array<std::string, 12> ImpedanceHeaders();
