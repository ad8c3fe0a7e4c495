// The single-test view docked into the browser over a real database file.
#include "analysis/PageTabs.h"
#include "analysis/CAnalyzeCtrl.h"
#include "analysis/TViewSingleForm.h"
#include "browser/BrowserFixture.h"
#include "support/NumberLocale.h"

#include <QLabel>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace {

class DockTest : public BrowserTest {
protected:
    PointNumbers points;  // the numbers it checks are written with "."
};

// Another program deletes the test and its person while the view waits for
// the user (as in its print chooser): the view keeps its own copies and still
// reads them; once it is done waiting, the next poll closes it.
TEST_F(DockTest, TheDockedViewOutlivesTheDeletionOfItsTestWhileBusyAndThenCloses) {
    auto copy = std::make_unique<CKyrCompleteVavovuTest>(*june);
    ASSERT_TRUE(data->LoadTestDetails(*copy));
    ctrl->DockController(std::make_unique<CAnalyzeCtrl>(std::move(copy), data.get()));
    auto* docked = dynamic_cast<CAnalyzeCtrl*>(ctrl->DockedController());
    ASSERT_NE(docked, nullptr);
    EXPECT_EQ(view.docked, docked->GetForm());
    EXPECT_NE(docked->Test, june);

    {
        const CKyrDockableCtrl::Busy busy(*docked);
        {
            OtherProgram peer = Peer();
            ASSERT_TRUE(peer.Exec("DELETE FROM VavovuTests WHERE ID = " + std::to_string(june->ID)));
            ASSERT_TRUE(peer.Exec("DELETE FROM Persons WHERE ID = " + std::to_string(anna->ID)));
        }
        Poll();
        ASSERT_EQ(ctrl->DockedController(), docked);
        EXPECT_TRUE(docked->IsOutdated());
        EXPECT_EQ(data->FindTestById(docked->Test->ID), nullptr);
        TViewSingleForm* form = docked->SingleForm;
        EXPECT_EQ(docked->Test->Person->LastName, "Berg");
        form->ViewPC->setCurrentIndex(kBodyWaterPage);
        form->ViewPC->setCurrentIndex(kFatPercentPage);
        EXPECT_EQ(form->PersonTestedLabel->text(), "Berg Anna");
        EXPECT_EQ(form->VSingleSG->item(4, 1)->text(), "65.0");

        // Focus colours and the commands follow the docked view.
        ctrl->SetLowerViewActive(true);
        EXPECT_TRUE(main.printEnabled);
        EXPECT_TRUE(main.exportEnabled);
        EXPECT_TRUE(view.highlighted);
    }
    Poll();
    EXPECT_EQ(ctrl->DockedController(), nullptr);
    EXPECT_FALSE(view.lowerVisible);
    EXPECT_FALSE(main.printEnabled);
    EXPECT_FALSE(main.exportEnabled);
}

// A view of another person's test stays as it is when a test is deleted.
TEST_F(DockTest, TheDeletionOfAnotherTestLeavesTheDockedView) {
    auto copy = std::make_unique<CKyrCompleteVavovuTest>(*june);
    ctrl->DockController(std::make_unique<CAnalyzeCtrl>(std::move(copy), data.get()));
    CKyrDockableCtrl* docked = ctrl->DockedController();
    OtherProgram peer = Peer();
    ASSERT_TRUE(peer.Exec("DELETE FROM VavovuTests WHERE ID = " + std::to_string(may->ID)));
    Poll();
    EXPECT_EQ(ctrl->DockedController(), docked);
    EXPECT_FALSE(docked->IsOutdated());
    EXPECT_TRUE(view.lowerVisible);
}

}  // namespace
