#pragma once
// The table "VavovuTests": one row per test (measurement), its columns in the
// order other programs of the family read them by position.
#include "db/CaKyrDataCtrl.h"
#include "db/TestCache.h"
#include "model/CKyrGroup.h"

#include <memory>
#include <string>
#include <vector>

class COldDatabase;

class CKyrBTestDataCtrl : public CaKyrDataCtrl<CKyrCompleteVavovuTest> {
public:
    explicit CKyrBTestDataCtrl(CaKyrDatabase* database);

    // Gives the test its new ID and the PersonID stored (and Created when it
    // was 0) once the row is stored.
    bool Insert(CKyrCompleteVavovuTest& test) override;
    bool Delete(CKyrCompleteVavovuTest& test) override;
    bool Update(CKyrCompleteVavovuTest&) override { return true; }

    // Appends the person's rows to `tests`, each linked to the person. False
    // when the table could not be read (`tests` is then untouched).
    bool LoadPersonTests(CKyrPerson* person, TestList& tests);
    // The tests of each person in `persons`, read with one statement, into
    // the list of the same position in `tests` (resized to match): each list
    // as LoadPersonTests gives it. A person named twice gets its rows once,
    // at its first position. False when the table could not be read
    // (`tests` is then untouched).
    static constexpr std::size_t kBatchSize = 65;  // persons at most per call
    bool LoadTestsOf(const std::vector<CKyrPerson*>& persons, std::vector<TestList>& tests);
    // The IDs of every row of the person; false when the table cannot be read.
    bool LoadPersonTestIds(int personId, std::vector<int>& ids);
    // 1 when the person has a test of exactly this name, 0 when not, -1 when
    // the table cannot be read.
    int HasTestNamed(int personId, const std::string& name);
    // Whether the row under the test's ID is this test: 1 yes, 0 no (no row,
    // or another test under a reused ID), -1 the table cannot be read. Its
    // time of measurement alone does not tell, since copied and imported tests
    // keep theirs: the person and the name must be the test's too.
    int HoldsTest(const CKyrCompleteVavovuTest& test);
    // The row of that ID, not linked to a person; null when there is none.
    std::unique_ptr<CKyrCompleteVavovuTest> LoadTest(int id);
    // The tests of a person, or of the whole file for null.
    int CountPersonTests(const CKyrPerson* person);
    int CountGroupTests(const CKyrGroup& group);
    int AddColumnIfMissing(const std::string& column, const std::string& type,
                           const std::string& defaultValue);
    // Appends the columns an older file lacks, in order, with their defaults;
    // 1 when the table has every column afterwards.
    int AddNewerColumns();
    bool CreateTable();

    // The person's tests of the old VX-250 table ("BCTest") and of the old
    // VB-610 table ("VB610", with five segments each), found by the person's
    // old ID and appended in table order with names unique within the list.
    // A folder without the table has no such tests; a table or row that
    // cannot be read throws OldDataError.
    static void ReadOldVX250Tests(COldDatabase& old, CKyrPerson& person, TestList& tests);
    static void ReadOldVB610Tests(COldDatabase& old, CKyrPerson& person, TestList& tests);
    // Reads the person key of every row of both tables, so that a damaged
    // table shows before the first person's tests are read.
    static void IndexOldTests(COldDatabase& old);
    // The number of rows of both tables that belong to the person.
    static int CountOldTests(COldDatabase& old, const CKyrPerson& person);
    // Takes the field in front of the first `separator` off `text` and reads
    // it; without a separator the text stays and the field reads as 1 (1.0).
    static int NextIntField(std::string& text, const std::string& separator);
    static double NextFloatField(std::string& text, const std::string& separator);

    static constexpr const char* kTable = "VavovuTests";
};
