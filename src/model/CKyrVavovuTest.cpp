/*
 * Carries a test's identity onto its segments and builds copies. Segments are shared pointers, so
 * AssignID reaches every copy of a test through them. SegmentOfType and SetSegmentOfType map Type
 * 0..5 onto the six segment fields.
 */
#include "model/CKyrVavovuTest.h"

CKyrSegmentVavovuTest::CKyrSegmentVavovuTest(const CKyrCompleteVavovuTest* owner)
    : TestID(owner ? owner->ID : 0) {}

CKyrSegmentVavovuTest::~CKyrSegmentVavovuTest() {
    // The records can outlive the segment; only a back link that still names this segment is
    // cleared.
    if (Resistance && Resistance->Segment == this) Resistance->Segment = nullptr;
    if (Phase && Phase->Segment == this) Phase->Segment = nullptr;
}

CKyrBaseVavovuTest::CKyrBaseVavovuTest(CKyrPerson* person) {
    SetPerson(person);
    // Without a person the default Gender "M" stays.
    if (person) Gender = person->Sex;
}

void CKyrBaseVavovuTest::SetPerson(CKyrPerson* person) {
    Person = person;
    if (person) PersonID = person->ID;
}

CKyrCompleteVavovuTest::CKyrCompleteVavovuTest(const CKyrCompleteVavovuTest& other)
    : CKyrBaseVavovuTest(other) {
    *this = other;
    // The mark -999.0 is nonzero, so a copy of an unset Hydration reads 1.0.
    Hydration = other.Hydration != 0.0 ? 1.0 : 0.0;
}

void CKyrCompleteVavovuTest::AssignID(int id) {
    ID = id;
    // Missing segments are skipped.
    for (int type = 0; type < 6; ++type)
        if (const SegmentPtr& segment = SegmentOfType(type)) segment->TestID = id;
}

const SegmentPtr& CKyrCompleteVavovuTest::SegmentOfType(int type) const {
    // Out-of-range types get a reference to this empty pointer, which lives for the whole program.
    static const SegmentPtr none;
    switch (type) {
    case 0: return RightLegSegment;
    case 1: return LeftLegSegment;
    case 2: return RightArmSegment;
    case 3: return LeftArmSegment;
    case 4: return TrunkSegment;
    case 5: return BothLegsSegment;
    default: return none;
    }
}

bool CKyrCompleteVavovuTest::SetSegmentOfType(int type, SegmentPtr segment) {
    switch (type) {
    case 0: RightLegSegment = std::move(segment); return true;
    case 1: LeftLegSegment = std::move(segment); return true;
    case 2: RightArmSegment = std::move(segment); return true;
    case 3: LeftArmSegment = std::move(segment); return true;
    case 4: TrunkSegment = std::move(segment); return true;
    case 5: BothLegsSegment = std::move(segment); return true;
    // The segment passed is dropped.
    default: return false;
    }
}
