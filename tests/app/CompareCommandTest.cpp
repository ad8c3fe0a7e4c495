// "Vergleiche" of the main controller on a real enciphered file: a group of a
// thousand segmental tests docks its comparison with every test's segments,
// resistances and phase angles, read with one query per detail table, while a
// window names the work; a person's few tests need no such window.
#include "MainCtrlFixture.h"
#include "analysis/CComparisonCtrl.h"
#include "platform/StringTable.h"
#include "support/StatementCount.h"
#include "support/StoredSegmentalTests.h"

#include <gtest/gtest.h>

namespace {

// Records each StartWork call with text and step count, and still returns a real WorkProgress for
// the command to drive.
class ProgressView : public NoWindowView {
public:
    std::unique_ptr<WorkProgress> StartWork(const std::string& text, int steps) override {
        started.push_back({text, steps});
        return std::make_unique<WorkProgress>(QString::fromStdString(text), steps);
    }
    std::vector<std::pair<std::string, int>> started;
};

class CompareCommandTest : public MainCtrlWithPerson {
protected:
    void SetUp() override { Start(view); }

    // A new group of ten persons with `count` segmental tests.
    CKyrGroup* GroupWithTests(int count) {
        CBaseKyrDataManager& data = *ctrl->GetDataManager();
        CKyrGroup g;
        g.SetName("Kurs");
        CKyrGroup* group = data.AddGroup(g);
        std::vector<CKyrPerson*> persons;
        for (int p = 0; p < 10; ++p) {
            CKyrPerson person(group);
            person.SetLastName("Teil " + std::to_string(p));
            person.SetSex("F");
            persons.push_back(data.AddPerson(person));
        }
        // Stores `count` segmental tests for the ten persons directly in the database;
        // BuildTree(-1) then gives the new group a node to select.
        EXPECT_TRUE(StoreSegmentalTests(*data.GetDatabase(), persons, count));
        browser->BuildTree(-1);
        return group;
    }
    // Null when nothing is docked or the docked controller is not a comparison.
    CComparisonCtrl* Docked() { return dynamic_cast<CComparisonCtrl*>(browser->DockedController()); }

    ProgressView view;
};

}  // namespace

TEST_F(CompareCommandTest, AThousandTestsOfAGroupComeWithTheirDetailsInOneQueryPerTable) {
    CKyrGroup* group = GroupWithTests(1000);
    browser->SelectTreeNode(browser->TreeModel().FindTreeNode(1, group->ID)->index());
    {
        // The counter lives in its own block, so it stops counting before the checks below read
        // the tests.
        const StatementCount detailQueries(ctrl->GetDataManager()->GetDatabase()->GetHandle(),
                                           {"VavovuTestSegments", "VavovuTestResistances", "VavovuTestPhaseAngles"});
        ctrl->CompareTests();
        // Three statements for a thousand tests: one query per detail table, not one per test.
        EXPECT_EQ(detailQueries.Count(), 3);
    }

    CComparisonCtrl* comparison = Docked();
    ASSERT_NE(comparison, nullptr);
    EXPECT_EQ(comparison->SourceName, "Kurs");
    ASSERT_EQ(comparison->Tests.size(), 1000u);
    for (const CKyrCompleteVavovuTest* t : comparison->Tests)
        for (int type = 0; type < 6; ++type) {
            const SegmentPtr& s = t->SegmentOfType(type);
            ASSERT_TRUE(s && s->Resistance && s->Phase) << t->Name << " " << type;
            // The stored fat percent is the number after the name's first character modulo 50, so
            // a name ending in 123 gives 23.
            EXPECT_FLOAT_EQ(s->FatPercent, float(std::stoi(t->Name.substr(1)) % 50));
        }
    const std::vector<std::pair<std::string, int>> once = {{platform::LoadStr(9961), 3}};
    // Exactly one progress window was started, with three steps.
    EXPECT_EQ(view.started, once);
    // No window named WorkProgress is left after the command.
    for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_FALSE(w->objectName() == "WorkProgress");
}

TEST_F(CompareCommandTest, APersonsFewTestsAreComparedWithoutAProgressWindow) {
    for (int i = 0; i < 2; ++i) {
        CKyrCompleteVavovuTest t(person);
        t.SetName("Tom " + std::to_string(i));
        auto trunk = std::make_shared<CKyrSegmentVavovuTest>(&t);
        trunk->SetType(4);
        trunk->SetPhase(std::make_shared<CKyrPhase>(trunk.get(), 5.5f + i));
        // Only the segment of type 4 is set; each test in the comparison must still have a
        // TrunkSegment with its phase.
        t.SetSegmentOfType(4, trunk);
        ASSERT_TRUE(ctrl->GetDataManager()->AddTest(t));
    }
    SelectPerson();
    ctrl->CompareTests();
    CComparisonCtrl* comparison = Docked();
    ASSERT_NE(comparison, nullptr);
    ASSERT_EQ(comparison->Tests.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(comparison->Tests[std::size_t(i)]->TrunkSegment);
        ASSERT_TRUE(comparison->Tests[std::size_t(i)]->TrunkSegment->Phase);
    }
    // Two tests of one person start no progress work.
    EXPECT_TRUE(view.started.empty());
}
