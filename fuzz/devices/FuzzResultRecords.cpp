// Feeds arbitrary bytes to the result-line parsers of one record family, in
// both units. Besides crashes and sanitizer reports it checks the promises the
// measurement relies on: a rejected line leaves the test untouched, and an
// accepted one stores no NaN or infinity.
#include "devices/ResultRecords.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string_view>

using namespace devices;

namespace {

#if defined(FUZZ_FAMILY_positional)
constexpr ResultRecord kRecords[] = {ResultRecord::VX250, ResultRecord::VB610};
#elif defined(FUZZ_FAMILY_whole_body)
constexpr ResultRecord kRecords[] = {ResultRecord::VB620, ResultRecord::VS440, ResultRecord::VD530};
#elif defined(FUZZ_FAMILY_vm810)
constexpr ResultRecord kRecords[] = {ResultRecord::VM810};
#else
constexpr ResultRecord kRecords[] = {ResultRecord::VM890};
#endif

void Check(bool condition) {
    if (!condition) std::abort();
}

bool Finite(const CKyrCompleteVavovuTest& t) {
    for (const double v : {t.Height, t.Weight, t.ClothesWeight, t.FatPercent, t.FatMass, t.FFM,
                           t.TBW, t.BMI, t.BMR, t.MuscleMass, t.BoneMass, t.ICW, t.ECW, t.Obesity})
        if (!std::isfinite(v)) return false;
    for (int type = 0; type < 6; ++type) {
        const auto& seg = t.SegmentOfType(type);
        if (!seg) continue;
        if (!std::isfinite(seg->FatPercent) || !std::isfinite(seg->MuscleMass)) return false;
        if (seg->Resistance && !std::isfinite(seg->Resistance->r50KHz)) return false;
        if (seg->Phase && !std::isfinite(seg->Phase->Phase)) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    for (const auto record : kRecords) {
        for (const auto units : {ResultUnits::Metric, ResultUnits::Imperial}) {
            CKyrCompleteVavovuTest test;
            test.SetWeight(12.5);
            test.SetHeight(170.0);
            if (ParseResultRecord(record, line, units, test)) {
                Check(Finite(test));
            } else {
                Check(test.Weight == 12.5 && test.Height == 170.0 && !test.TrunkSegment);
            }
        }
    }
    return 0;
}
