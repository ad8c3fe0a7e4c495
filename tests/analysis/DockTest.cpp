// The single-test view docked into the browser over a real database file.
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

// Another program deletes the test and its person while the view is docked:
// the view keeps its own copies and still reads them.
TEST_F(DockTest, TheDockedViewOutlivesTheDeletionOfItsTest) {
    auto copy = std::make_unique<CKyrCompleteVavovuTest>(*june);
    ASSERT_TRUE(data->LoadTestDetails(*copy));
    ctrl->DockController(std::make_unique<CAnalyzeCtrl>(std::move(copy), data.get()));
    auto* docked = dynamic_cast<CAnalyzeCtrl*>(ctrl->DockedController());
    ASSERT_NE(docked, nullptr);
    EXPECT_EQ(view.docked, docked->GetForm());
    EXPECT_NE(docked->Test, june);

    {
        OtherProgram peer = Peer();
        ASSERT_TRUE(peer.Exec("DELETE FROM VavovuTests WHERE ID = " + std::to_string(june->ID)));
        ASSERT_TRUE(peer.Exec("DELETE FROM Persons WHERE ID = " + std::to_string(anna->ID)));
    }
    Poll();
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

}  // namespace
