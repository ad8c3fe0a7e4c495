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

// The resistances (index 0..5), then the reactances (6..11), in frequency
// order. Inline: a column of the browser export reads one for every test.
inline float ImpedanceValue(const CKyrResistance& record, std::size_t index) {
    using R = CKyrResistance;
    static constexpr float R::*kValues[] = {&R::r1KHz,  &R::r5KHz,  &R::r50KHz,  &R::r250KHz,
                                            &R::r500KHz, &R::r1000KHz, &R::x1KHz, &R::x5KHz,
                                            &R::x50KHz, &R::x250KHz, &R::x500KHz, &R::x1000KHz};
    return record.*kValues[index];
}

// "r1kHz" ... "r1000kHz", then "x1kHz" ... "x1000kHz".
std::array<std::string, 12> ImpedanceHeaders();
