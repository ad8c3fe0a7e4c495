// The test table and its segment, resistance and phase tables as other
// programs see them: the CREATE texts byte for byte as earlier versions wrote
// them, and detail rows keyed through records whose measured test object is
// gone (the measurement dialog frees it while cached copies share its segments).
#include "DbTestSupport.h"

#include "db/CKyrBTestDataCtrl.h"
#include "db/CKyrPhaseDataCtrl.h"
#include "db/CKyrResistanceDataCtrl.h"
#include "db/CKyrTestSegmentDataCtrl.h"

#include <memory>

namespace {

class DetailTablesTest : public OpenFileTest {
protected:
    void SetUp() override {
        OpenFileTest::SetUp();
        tests = std::make_unique<CKyrBTestDataCtrl>(&db);
        segments = std::make_unique<CKyrTestSegmentDataCtrl>(&db);
        resistances = std::make_unique<CKyrResistanceDataCtrl>(&db);
        phases = std::make_unique<CKyrPhaseDataCtrl>(&db);
    }
    // A measured test with trunk and right-leg segments, each with its
    // resistance and phase records, all made for this test object.
    static std::unique_ptr<CKyrCompleteVavovuTest> Measured() {
        auto t = std::make_unique<CKyrCompleteVavovuTest>();
        t->SetName("gemessen");
        for (const int type : {4, 0}) {
            auto s = std::make_shared<CKyrSegmentVavovuTest>(t.get());
            s->SetType(type);
            s->SetResistance(std::make_shared<CKyrResistance>(s.get(), 1, 5, 50, 250, 500, 1000, -1, -5, -50,
                                                              -250, -500, -1000));
            s->SetPhase(std::make_shared<CKyrPhase>(s.get(), 6.5f));
            t->SetSegmentOfType(type, s);
        }
        return t;
    }

    // Stores the test, then its details through the record-based inserts,
    // which key each row by the record's own links.
    void Store(CKyrCompleteVavovuTest& t) {
        ASSERT_TRUE(tests->Insert(t));
        for (const int type : {4, 0}) {
            const SegmentPtr& s = t.SegmentOfType(type);
            ASSERT_TRUE(segments->Insert(*s));
            ASSERT_TRUE(resistances->Insert(*s->Resistance));
            ASSERT_TRUE(phases->Insert(*s->Phase));
        }
    }

    // "segments resistances phases" of one test ID, as another program counts them.
    std::string RowsOf(int id) {
        OtherProgram peer = Peer();
        const std::string where = " WHERE TestID = " + std::to_string(id);
        return peer.Query("SELECT (SELECT COUNT(*) FROM VavovuTestSegments" + where +
                          ") || ' ' || (SELECT COUNT(*) FROM VavovuTestResistances" + where +
                          ") || ' ' || (SELECT COUNT(*) FROM VavovuTestPhaseAngles" + where + ")");
    }

    std::unique_ptr<CKyrBTestDataCtrl> tests;
    std::unique_ptr<CKyrTestSegmentDataCtrl> segments;
    std::unique_ptr<CKyrResistanceDataCtrl> resistances;
    std::unique_ptr<CKyrPhaseDataCtrl> phases;
};

// The statements files of every earlier version were created with.
const struct {
    const char* table;
    const char* create;
} kEarlierCreates[] = {
    {"VavovuTests",
     "CREATE TABLE VavovuTests ( ID integer primary key not null, PersonID integer, Supervisor "
     "varchar(75), AdditionalInfo text, Created double, Name varchar(75), Model varchar(75), "
     "BodyType integer, Gender varchar(1), AgeInTest integer, ClothesWeight float, Height float, "
     "Weight float, FatPercent float, FatMass float, FFM float, TBW float, BMI float, BMR float, "
     "Impedance integer, Hydration float, MuscleMass float, MuscleMassScore integer, BoneMass "
     "float, ICW float, ECW float, Obesity float, VisceralScore integer, BasalMetabolism integer, "
     "Rohrer integer, WaistCircum float, HipCircum float, MetabolicAge integer, TBWPercent float, "
     "ECWPercent float, StandardBodyWeight float, LegMuscleScore integer, MuscleMassBalanceA "
     "integer, MuscleMassBalanceL integer, StandardFatPercent float, StandardMuscleMass float, "
     "TargetBodyFatPercent integer, PredictedWeight float, PredictedFatMass float, FatLoseGain "
     "float);"},
    {"VavovuTestSegments",
     "CREATE TABLE VavovuTestSegments ( TestID integer, Type integer, FatPercent double, FatMass double, "
     "FFM double, MuscleMass double, FatPercentScore integer, MuscleMassScore integer, Impedance integer);"},
    {"VavovuTestResistances",
     "CREATE TABLE VavovuTestResistances ( TestID integer, Type integer, r5KHz double, r50KHz double, "
     "r250KHz double, r500KHz double, x5KHz double, x50KHz double, x250KHz double, x500KHz double, "
     "r1KHz double, r1000KHz double, x1KHz double, x1000KHz double);"},
    {"VavovuTestPhaseAngles", "CREATE TABLE VavovuTestPhaseAngles( TestID integer, Type integer, Phase double);"},
};

// What SQLite keeps in sqlite_master for a statement, from a scratch database.
std::string StoredSql(const char* create, const char* table) {
    sqlite3* scratch = nullptr;
    sqlite3_open(":memory:", &scratch);
    sqlite3_exec(scratch, create, nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    std::string sql;
    sqlite3_prepare_v2(scratch, "SELECT sql FROM sqlite_master WHERE name = ?", -1, &st, nullptr);
    sqlite3_bind_text(st, 1, table, -1, SQLITE_STATIC);
    if (sqlite3_step(st) == SQLITE_ROW) sql = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    sqlite3_close(scratch);
    return sql;
}

TEST_F(DetailTablesTest, NewFileHoldsTheTablesExactlyAsEarlierVersionsMadeThem) {
    OtherProgram peer = Peer();
    for (const auto& t : kEarlierCreates) {
        const std::string expected = StoredSql(t.create, t.table);
        ASSERT_FALSE(expected.empty()) << t.table;
        EXPECT_EQ(peer.Query(std::string("SELECT sql FROM sqlite_master WHERE name = '") + t.table + "'"),
                  expected);
    }
}

// Deleting through a cached copy's records after the measured object has been
// freed, and another test stored meanwhile (it may take the freed memory),
// acts on the copy's test alone.
TEST_F(DetailTablesTest, RecordsOfACopyKeyTheirOwnTestAfterTheMeasuredObjectIsFreed) {
    auto first = Measured();
    Store(*first);
    const CKyrCompleteVavovuTest cached(*first);
    first.reset();
    auto second = Measured();
    Store(*second);
    const int firstId = cached.ID, secondId = second->ID;
    ASSERT_NE(firstId, secondId);
    EXPECT_EQ(RowsOf(firstId), "2 2 2");
    EXPECT_EQ(RowsOf(secondId), "2 2 2");

    ASSERT_TRUE(resistances->Delete(*cached.TrunkSegment->Resistance));
    ASSERT_TRUE(phases->Delete(*cached.TrunkSegment->Phase));
    EXPECT_EQ(RowsOf(firstId), "2 1 1");  // only the trunk's records
    ASSERT_TRUE(segments->Delete(*cached.RightLegSegment));
    EXPECT_EQ(RowsOf(firstId), "0 1 1");  // every segment row of the test
    EXPECT_EQ(RowsOf(secondId), "2 2 2");
}

// Details loaded into one object and read or deleted through a copy after
// that object is gone key the loaded test's rows.
TEST_F(DetailTablesTest, LoadedDetailsOfACopyKeyTheLoadedTest) {
    auto first = Measured();
    Store(*first);
    auto second = Measured();
    Store(*second);
    const int firstId = first->ID, secondId = second->ID;
    first.reset();
    second.reset();

    auto loaded = std::make_unique<CKyrCompleteVavovuTest>();
    loaded->SetID(secondId);
    ASSERT_TRUE(segments->LoadSegments(*loaded) && resistances->LoadResistances(*loaded) &&
                phases->LoadPhases(*loaded));
    const CKyrCompleteVavovuTest copy(*loaded);
    loaded.reset();
    auto other = std::make_unique<CKyrCompleteVavovuTest>();
    other->SetID(firstId);

    ASSERT_TRUE(copy.RightLegSegment && copy.RightLegSegment->Resistance && copy.RightLegSegment->Phase);
    EXPECT_EQ(copy.RightLegSegment->TestID, secondId);
    EXPECT_EQ(copy.RightLegSegment->Resistance->Segment, copy.RightLegSegment.get());
    EXPECT_FLOAT_EQ(copy.RightLegSegment->Resistance->x1000KHz, -1000.0f);
    EXPECT_FLOAT_EQ(copy.RightLegSegment->Phase->Phase, 6.5f);
    ASSERT_TRUE(resistances->Delete(*copy.RightLegSegment->Resistance));
    ASSERT_TRUE(phases->Delete(*copy.RightLegSegment->Phase));
    ASSERT_TRUE(segments->Delete(*copy.TrunkSegment));
    EXPECT_EQ(RowsOf(secondId), "0 1 1");
    EXPECT_EQ(RowsOf(firstId), "2 2 2");
}

// A record that has lost its segment keys no test: deleting it removes nothing.
TEST_F(DetailTablesTest, RecordWithoutItsSegmentDeletesNothing) {
    auto t = Measured();
    Store(*t);
    const int id = t->ID;
    const std::shared_ptr<CKyrResistance> kept = t->TrunkSegment->Resistance;
    const std::shared_ptr<CKyrPhase> keptPhase = t->TrunkSegment->Phase;
    t.reset();  // the last holder of the segments
    EXPECT_EQ(kept->Segment, nullptr);
    ASSERT_TRUE(resistances->Delete(*kept));
    ASSERT_TRUE(phases->Delete(*keptPhase));
    EXPECT_EQ(RowsOf(id), "2 2 2");
}

}  // namespace
