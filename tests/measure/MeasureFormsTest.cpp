// The two entry dialogs' widgets offscreen: what the key filter lets through,
// the imperial layout, the control box of the "VX-210", and Esc asking first.
#include "MeasureFixture.h"
#include "measure/TManualDataInputForm.h"
#include "measure/TTestForm.h"
#include "platform/StringTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

class MeasureForms : public MeasureTest {};

TEST_F(MeasureForms, ManualEntryKeysAndAge) {
    TManualDataInputForm form(data.get(), person);
    EXPECT_EQ(form.windowTitle(), QString::fromUtf8("Manuelle Dateneingabe - Anna Berg"));
    form.WeightEdit->clear();
    QTest::keyClicks(form.WeightEdit, "80.5.x");
    EXPECT_EQ(form.WeightEdit->text(), "80.5") << "one separator, digits only";
    form.FatEdit->clear();
    QTest::keyClicks(form.FatEdit, "2a1,5");
    EXPECT_EQ(form.FatEdit->text(), "21,5");
    form.WaistEdit->clear();
    QTest::keyClicks(form.WaistEdit, "1.2.3");
    EXPECT_EQ(form.WaistEdit->text(), "1.2.3") << "the waist takes several points";
    form.DatePicker->setDate(QDate(2024, 3, 13));
    EXPECT_EQ(form.AgeEdit->text(), "38");
    EXPECT_FALSE(form.SaveBitBtn->isEnabled());
    EXPECT_TRUE(form.ContinueBitBtn->isEnabled());
}

TEST_F(MeasureForms, ImperialMeasurementDialog) {
    DBTools::SIPreferredFlag = false;
    UseModel("VM-870");
    TTestForm form(data.get(), person);
    EXPECT_TRUE(form.DotLabel->isHidden());
    EXPECT_TRUE(form.GramPlusSpeedButton->isHidden());
    EXPECT_EQ(form.KgLabel->text(), "lbs");
    EXPECT_EQ(form.WeightStaticText->text(), "2");
    EXPECT_EQ(form.WaistLabel->text(), "Brust (in)");
    EXPECT_FALSE(form.AsianCheckBox->isHidden());
    form.PlusSpeedButton->click();
    EXPECT_EQ(form.WeightStaticText->text(), "4");
}

TEST_F(MeasureForms, TheVX210OffersManualControlOnly) {
    UseModel("VX-210");
    TTestForm form(data.get(), person);
    ASSERT_EQ(form.ControlComboBox->count(), 1);
    EXPECT_EQ(form.ControlComboBox->itemText(0), "Manuell");
}

TEST_F(MeasureForms, EscAsksBeforeClosing) {
    TTestForm form(data.get(), person);
    form.show();
    messages.recorder->answers = {platform::MbResult::No};
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(Shown(), std::vector<std::string>{platform::LoadStr(7102)});
    messages.recorder->answers = {platform::MbResult::Yes};
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(form.Saved());
}

// The window manager's close (Alt+F4) takes the same way as "Schließen".
TEST_F(MeasureForms, TheWindowManagersCloseAsksToo) {
    TTestForm form(data.get(), person);
    form.show();
    messages.recorder->answers = {platform::MbResult::No};
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(Shown(), std::vector<std::string>{platform::LoadStr(7102)});
    messages.recorder->answers = {platform::MbResult::Yes};
    form.close();
    EXPECT_FALSE(form.isVisible());
}

}  // namespace
