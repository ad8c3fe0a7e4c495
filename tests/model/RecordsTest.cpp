/*
 * Checks the record types. A complete test has one shared segment slot per body part, and each
 * segment carries its test's ID and owns resistance and phase records that point back to it.
 * Persons link to a group, and a group keeps its members in a list walked with a first/next
 * cursor. The tests pin which fields copies and CopyValues carry, that copies of a test share
 * segments through shared pointers, that AssignID pushes the new ID into every attached segment,
 * and that destroying a segment clears the back pointers of its resistance and phase records.
 */
#include "model/CKyrGroup.h"
#include "model/CKyrVavovuTest.h"

#include <gtest/gtest.h>

namespace {

// Builds a person by value with only the ID and last name set, for use as a group member or as the
// key that RemovePerson matches by ID.
CKyrPerson PersonWithId(int id, const std::string& last = "") {
    CKyrPerson p;
    p.SetID(id);
    p.SetLastName(last);
    return p;
}

}  // namespace

TEST(TestRecords, EmptyTestHoldsTheNoValueMarks) {
    CKyrCompleteVavovuTest t;
    // A fresh test defaults to "M" and holds -999, the no-value mark, in its measured fields,
    // while ID and Created are 0.
    EXPECT_EQ(t.Gender, "M");
    EXPECT_EQ(t.ID, 0);
    EXPECT_EQ(t.Created, 0.0);
    EXPECT_TRUE(t.Name.empty() && t.Model.empty());
    EXPECT_FALSE(t.Asian);
    EXPECT_EQ(t.Weight, -999.0);
    EXPECT_EQ(t.Impedance, -999);
    EXPECT_EQ(t.Hydration, -999.0);
    EXPECT_EQ(t.TBWPercent, -999.0f);
    // All six segment types, 0 to 5, start with no segment.
    for (int type = 0; type < 6; ++type) EXPECT_EQ(t.SegmentOfType(type), nullptr);
}

TEST(TestRecords, TestForAPersonTakesIdAndSex) {
    CKyrPerson p = PersonWithId(42);
    p.SetSex("F");
    // Building a test for a person copies the person's ID and sex into the test.
    CKyrCompleteVavovuTest t(&p);
    EXPECT_EQ(t.Gender, "F");
    EXPECT_EQ(t.PersonID, 42);
    EXPECT_EQ(t.Person, &p);
    t.SetPerson(nullptr);
    EXPECT_EQ(t.PersonID, 42);  // a null link keeps the id
}

TEST(TestRecords, CopyReducesHydrationButAssignmentDoesNot) {
    // The copy constructor turns any nonzero Hydration, -999 and 37.5 included, into 1.0 and keeps
    // 0 as 0. Assignment keeps the exact value, and Weight passes through both unchanged.
    const struct { double source, copied; } cases[] = {{-999.0, 1.0}, {0.0, 0.0}, {37.5, 1.0}, {1.0, 1.0}};
    for (const auto& c : cases) {
        CKyrCompleteVavovuTest t;
        t.SetHydration(c.source);
        t.SetWeight(80.5);
        CKyrCompleteVavovuTest copy(t);
        EXPECT_EQ(copy.Hydration, c.copied) << c.source;
        EXPECT_EQ(copy.Weight, 80.5);
        CKyrCompleteVavovuTest assigned;
        assigned = t;
        EXPECT_EQ(assigned.Hydration, c.source);
    }
}

TEST(TestRecords, CopiesShareTheirSegments) {
    auto original = std::make_unique<CKyrCompleteVavovuTest>();
    original->SetID(7);
    auto trunk = std::make_shared<CKyrSegmentVavovuTest>(original.get());
    trunk->SetType(4);
    original->SetTrunkSegment(trunk);
    // Copying and then assigning leaves three tests holding the same segment object, so a change
    // made through one shows in the others.
    CKyrCompleteVavovuTest copy(*original);
    CKyrCompleteVavovuTest assigned;
    assigned = copy;
    copy.TrunkSegment->SetFatPercent(12.5f);
    EXPECT_EQ(original->TrunkSegment->FatPercent, 12.5f);
    EXPECT_EQ(assigned.TrunkSegment->FatPercent, 12.5f);
    // The segment took ID 7 from the test it was built for.
    EXPECT_EQ(copy.TrunkSegment->TestID, 7);
    trunk.reset();
    original.reset();  // the other copies keep the segment alive
    EXPECT_EQ(assigned.TrunkSegment->FatPercent, 12.5f);
    // SegmentOfType(4) returns the same pointer that TrunkSegment holds.
    EXPECT_EQ(assigned.SegmentOfType(4), assigned.TrunkSegment);
}

// A segment names its test by ID, so copies that outlive the test object it
// was made for still name the right test; storing a test (AssignID) ties every
// segment to the new ID, and a record held past its segment no longer names it.
TEST(TestRecords, SegmentsNameTheirTestByIdAndRecordsForgetAGoneSegment) {
    auto measured = std::make_unique<CKyrCompleteVavovuTest>();
    auto trunk = std::make_shared<CKyrSegmentVavovuTest>(measured.get());
    trunk->SetType(4);
    measured->SetTrunkSegment(trunk);
    auto legs = std::make_shared<CKyrSegmentVavovuTest>(measured.get());
    legs->SetType(5);
    measured->SetBothLegsSegment(legs);
    // Before AssignID the segments hold the test's ID of 0.
    EXPECT_EQ(trunk->TestID, 0);
    // AssignID sets the test's ID and rewrites TestID in each attached segment, here the trunk and
    // both legs.
    measured->AssignID(42);
    EXPECT_EQ(measured->ID, 42);
    EXPECT_EQ(trunk->TestID, 42);
    EXPECT_EQ(legs->TestID, 42);
    CKyrCompleteVavovuTest cached(*measured);
    measured.reset();
    trunk.reset();
    legs.reset();
    // The copy still holds the segment and its ID after the test it was made for and the local
    // pointers are gone.
    EXPECT_EQ(cached.TrunkSegment->TestID, 42);

    // A segment built from the copy reads its TestID, 42, from that copy.
    auto segment = std::make_shared<CKyrSegmentVavovuTest>(&cached);
    EXPECT_EQ(segment->TestID, 42);
    auto resistance = std::make_shared<CKyrResistance>();
    // Resistance and phase keep their segment as a plain pointer, while the segment holds them
    // through shared pointers.
    resistance->SetSegment(segment.get());
    segment->SetResistance(resistance);
    auto phase = std::make_shared<CKyrPhase>(segment.get(), 7.5f);
    segment->SetPhase(phase);
    // The local pointer is the segment's only owner, so this destroys it. Its resistance and phase
    // live on through their own pointers and must now show no segment.
    segment.reset();
    EXPECT_EQ(resistance->Segment, nullptr);
    EXPECT_EQ(phase->Segment, nullptr);
}

TEST(TestRecords, SegmentsAttachByType) {
    CKyrCompleteVavovuTest t;
    for (int type = 0; type < 6; ++type) {
        auto s = std::make_shared<CKyrSegmentVavovuTest>(&t);
        s->SetType(type);
        // Each type from 0 to 5 is accepted, and 6 is refused with false.
        EXPECT_TRUE(t.SetSegmentOfType(type, s));
    }
    EXPECT_FALSE(t.SetSegmentOfType(6, nullptr));
    // Types map to slots in this order: right leg, left leg, right arm, left arm, trunk, both
    // legs.
    EXPECT_EQ(t.RightLegSegment->Type, 0);
    EXPECT_EQ(t.LeftLegSegment->Type, 1);
    EXPECT_EQ(t.RightArmSegment->Type, 2);
    EXPECT_EQ(t.LeftArmSegment->Type, 3);
    EXPECT_EQ(t.TrunkSegment->Type, 4);
    EXPECT_EQ(t.BothLegsSegment->Type, 5);
}

TEST(TestRecords, ResistanceAndPhaseStartUnmeasured) {
    CKyrResistance r;
    float v[6];
    // A default resistance record reports -999 for all six resistances.
    r.GetResistances(v[0], v[1], v[2], v[3], v[4], v[5]);
    for (float x : v) EXPECT_EQ(x, -999.0f);
    // The constructor takes the segment, then six resistances, then six reactances. The sixth
    // reactance comes back as -1000, and the second is x5KHz.
    CKyrResistance full(nullptr, 1, 5, 50, 250, 500, 1000, -1, -5, -50, -250, -500, -1000);
    full.GetReactances(v[0], v[1], v[2], v[3], v[4], v[5]);
    EXPECT_EQ(v[5], -1000.0f);
    EXPECT_EQ(full.x5KHz, -5.0f);
    EXPECT_EQ(CKyrPhase().Phase, -999.0f);
}

TEST(PersonRecords, SetGroupAndCopyValues) {
    CKyrGroup g;
    g.SetID(7);
    CKyrPerson p;
    // SetGroup copies the group's ID into GroupID, and a null group sets GroupID to -1.
    p.SetGroup(&g);
    EXPECT_EQ(p.GroupID, 7);
    p.SetGroup(nullptr);
    EXPECT_EQ(p.GroupID, -1);

    CKyrPerson a = PersonWithId(1, "Alt");
    a.SetGroup(&g);
    a.SetOldID("old-1");
    CKyrPerson b = PersonWithId(2, "Neu");
    b.SetWeight(70000);
    b.SetCreated(3.5);
    // CopyValues takes data fields such as last name, weight and Created from b. a keeps its own
    // ID, group link, GroupID and OldID.
    a.CopyValues(b);
    EXPECT_EQ(a.ID, 1);
    EXPECT_EQ(a.GroupID, 7);
    EXPECT_EQ(a.OldID, "old-1");
    EXPECT_EQ(a.Group, &g);
    EXPECT_EQ(a.LastName, "Neu");
    EXPECT_EQ(a.Weight, 70000);
    EXPECT_EQ(a.Created, 3.5);
}

TEST(GroupRecords, CursorWalksMembersOnce) {
    // GetFirstPerson starts the walk and GetNextPerson advances it. Both give null past the end or
    // on an empty group, and members come out in the order they were added.
    CKyrGroup g;
    EXPECT_EQ(g.GetFirstPerson(), nullptr);
    g.AddPerson(PersonWithId(1));
    EXPECT_EQ(g.GetFirstPerson()->ID, 1);
    EXPECT_EQ(g.GetNextPerson(), nullptr);
    g.AddPerson(PersonWithId(2));
    g.AddPerson(PersonWithId(3));
    std::vector<int> ids;
    for (CKyrPerson* p = g.GetFirstPerson(); p; p = g.GetNextPerson()) ids.push_back(p->ID);
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3}));
}

TEST(GroupRecords, RemovePersonRemovesEveryEntryWithThatId) {
    CKyrGroup g;
    g.AddPerson(PersonWithId(1));
    g.AddPerson(PersonWithId(2));
    g.AddPerson(PersonWithId(1));
    // Every entry with ID 1 is removed and the other stays. The call returns true even when no ID
    // matches, as 99 shows.
    EXPECT_TRUE(g.RemovePerson(PersonWithId(1)));
    ASSERT_EQ(g.Persons.size(), 1u);
    EXPECT_EQ(g.Persons.front().ID, 2);
    EXPECT_TRUE(g.RemovePerson(PersonWithId(99)));
    // Removing the member itself through its own pointer is safe.
    EXPECT_TRUE(g.RemovePerson(*g.GetFirstPerson()));
    EXPECT_TRUE(g.Persons.empty());
}

TEST(GroupRecords, MovePersonKeepsTheSameObject) {
    CKyrGroup from, to;
    from.SetID(1);
    to.SetID(2);
    to.AddPerson(PersonWithId(10));
    // AddPerson returns a pointer to the stored member, and that same object survives the move.
    CKyrPerson* member = from.AddPerson(PersonWithId(5));
    member->SetGroup(&from);
    // A move puts the member at the front of the target and sets its Group and GroupID to the
    // target's.
    ASSERT_TRUE(from.MovePerson(&to, member));
    EXPECT_TRUE(from.Persons.empty());
    EXPECT_EQ(to.GetFirstPerson(), member);  // same object, now first
    EXPECT_EQ(member->Group, &to);
    EXPECT_EQ(member->GroupID, 2);

    CKyrPerson stranger = PersonWithId(77);
    // A person who is not a member is refused: nothing is added to the target, and the person's
    // GroupID stays -1.
    EXPECT_FALSE(from.MovePerson(&to, &stranger));
    EXPECT_EQ(to.Persons.size(), 2u);
    EXPECT_EQ(stranger.GroupID, -1);
}

TEST(GroupRecords, MoveWithinTheSameGroupGoesToTheFront) {
    CKyrGroup g;
    g.AddPerson(PersonWithId(1));
    CKyrPerson* second = g.AddPerson(PersonWithId(2));
    // Moving a member to its own group keeps a single entry and brings it to the front.
    ASSERT_TRUE(g.MovePerson(&g, second));
    EXPECT_EQ(g.GetFirstPerson(), second);
    EXPECT_EQ(g.Persons.size(), 2u);
}

TEST(GroupRecords, CopyCopiesMembersButNotTheCursor) {
    CKyrGroup g;
    g.SetID(3);
    g.SetName("Morning");
    g.SetOldID("G7");
    CKyrPerson* member = g.AddPerson(PersonWithId(1));
    member->SetGroup(&g);
    g.AddPerson(PersonWithId(2));
    // The cursor is started on the original before copying, to show that the copy does not take it
    // over.
    g.GetFirstPerson();
    CKyrGroup copy(g);
    EXPECT_EQ(copy.Name, "Morning");
    EXPECT_EQ(copy.OldID, "G7");
    ASSERT_EQ(copy.Persons.size(), 2u);
    // Members are copied as new objects whose Group still points at the original group.
    EXPECT_NE(&copy.Persons.front(), member);
    EXPECT_EQ(copy.Persons.front().Group, &g);  // still names the original
    EXPECT_EQ(copy.GetNextPerson(), nullptr);   // no walk carried over
    EXPECT_EQ(copy.GetFirstPerson()->ID, 1);

    CKyrGroup other;
    other.AddPerson(PersonWithId(9));
    other.SetOldID("keep");
    // CopyValues takes the ID but keeps the target's OldID and members.
    other.CopyValues(g);
    EXPECT_EQ(other.ID, 3);
    EXPECT_EQ(other.OldID, "keep");
    EXPECT_EQ(other.Persons.size(), 1u);
}
