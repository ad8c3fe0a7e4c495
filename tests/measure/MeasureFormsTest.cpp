// The two entry dialogs' widgets offscreen: what the key filter lets through,
// the imperial layout, the control box of the "VX-210", and Esc asking first.
#include "DialogScript.h"
#include "MeasureFixture.h"
#include "measure/TManualDataInputForm.h"
#include "measure/TSaveTestForm.h"
#include "measure/TTestForm.h"
#include "platform/StringTable.h"
#include "support/RecordingMessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include "widgets/DateField.h"
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

class MeasureForms : public MeasureTest {};

// The expected title combines the dialog's caption with the fixture's person, first name before
// surname.
TEST_F(MeasureForms, ManualEntryKeysAndAge) {
    TManualDataInputForm form(data.get(), person);
    EXPECT_EQ(form.windowTitle(), QString::fromUtf8("Manuelle Dateneingabe - Anna Berg"));
    form.WeightEdit->clear();
    // The second point and the letter are refused as they are typed, so the weight field keeps a
    // single separator: "80.5.x" ends as "80.5".
    QTest::keyClicks(form.WeightEdit, "80.5.x");
    EXPECT_EQ(form.WeightEdit->text(), "80.5") << "one separator, digits only";
    form.FatEdit->clear();
    // The letter is dropped and the comma counts as the separator, so "2a1,5" becomes "21,5".
    QTest::keyClicks(form.FatEdit, "2a1,5");
    EXPECT_EQ(form.FatEdit->text(), "21,5");
    form.WaistEdit->clear();
    // The waist field lets every point through, so it does not share the one-separator filter of
    // the weight and fat fields.
    QTest::keyClicks(form.WaistEdit, "1.2.3");
    EXPECT_EQ(form.WaistEdit->text(), "1.2.3") << "the waist takes several points";
    // The age field follows the date picker at once, with no "Fortsetzen >>" needed; 38 is the
    // fixture person's age on that day.
    form.DatePicker->setDate(QDate(2024, 3, 13));
    EXPECT_EQ(form.AgeEdit->text(), "38");
    // Before "Fortsetzen >>" has derived the values, only continuing is possible and saving stays
    // off.
    EXPECT_FALSE(form.SaveBitBtn->isEnabled());
    EXPECT_TRUE(form.ContinueBitBtn->isEnabled());
}

TEST_F(MeasureForms, ImperialMeasurementDialog) {
    // This flag is global, so the imperial layout stays in force for whatever runs after this test
    // unless something sets the flag back.
    DBTools::SIPreferredFlag = false;
    UseModel("VM-870");
    TTestForm form(data.get(), person);
    EXPECT_TRUE(form.DotLabel->isHidden());
    EXPECT_TRUE(form.GramPlusSpeedButton->isHidden());
    EXPECT_EQ(form.KgLabel->text(), "lbs");
    // The weight stepper starts at 2 in pounds, and one press of plus adds 2 more, giving the 4
    // checked below.
    EXPECT_EQ(form.WeightStaticText->text(), "2");
    EXPECT_EQ(form.WaistLabel->text(), "Brust (in)");
    EXPECT_FALSE(form.AsianCheckBox->isHidden());
    form.PlusSpeedButton->click();
    EXPECT_EQ(form.WeightStaticText->text(), "4");
}

TEST_F(MeasureForms, TheVX210OffersManualControlOnly) {
    UseModel("VX-210");
    TTestForm form(data.get(), person);
    // The count is asserted first so that reading item 0 never runs against an empty box.
    ASSERT_EQ(form.ControlComboBox->count(), 1);
    EXPECT_EQ(form.ControlComboBox->itemText(0), "Manuell");
}

TEST_F(MeasureForms, EscAsksBeforeClosing) {
    TTestForm form(data.get(), person);
    form.show();
    // The recorder answers the next question with No, so the form must stay open after the Esc
    // below.
    messages.recorder->answers = {platform::MbResult::No};
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(Shown(), std::vector<std::string>{platform::LoadStr(7102)});
    messages.recorder->answers = {platform::MbResult::Yes};
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
    // Leaving by Yes closes the form without storing a test.
    EXPECT_FALSE(form.Saved());
}

// The window manager's close (Alt+F4) takes the same way as "Schließen".
TEST_F(MeasureForms, TheWindowManagersCloseAsksToo) {
    TTestForm form(data.get(), person);
    form.show();
    messages.recorder->answers = {platform::MbResult::No};
    // With No as the answer, close() returns false because the close is refused.
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(Shown(), std::vector<std::string>{platform::LoadStr(7102)});
    messages.recorder->answers = {platform::MbResult::Yes};
    form.close();
    EXPECT_FALSE(form.isVisible());
}

// Return where the focus is: through "Fortsetzen >>" to "Speichern" and the
// save dialog, never to "Abbrechen". The test date is typed over the shown one.
TEST_F(MeasureForms, ManualEntryReturnGoesForwardAndSaves) {
    TManualDataInputForm form(data.get(), person);
    form.show();
    // Return goes to the focused widget, as a real key press would, and falls back to the form
    // when nothing has the focus.
    const auto returnKey = [&form] {
        QWidget* focus = form.focusWidget();
        QTest::keyClick(focus ? focus : &form, Qt::Key_Return);
    };
    ASSERT_EQ(form.focusWidget(), form.FatEdit);
    QTest::keyClicks(form.FatEdit, "21,5");
    QLineEdit* date = form.DatePicker->Edit;
    date->setFocus();
    // Ctrl+A selects the shown date, so the typed text replaces it instead of being appended.
    QTest::keyClick(date, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(date, "07.06.2024");
    EXPECT_EQ(form.AgeEdit->text(), "39");
    // Return in the date field acts as "Fortsetzen >>": the derived values appear, saving is
    // enabled and the focus moves to "Speichern".
    returnKey();
    EXPECT_TRUE(form.SaveBitBtn->isEnabled());
    EXPECT_FALSE(form.FMEdit->text().isEmpty());
    EXPECT_EQ(form.focusWidget(), form.SaveBitBtn);

    // The script is started before the second Return because the save dialog runs modally inside
    // that key press; the script fills in the name and saves while the dialog is open.
    Script script;
    script.Add("save dialog", [] { return qobject_cast<TSaveTestForm*>(QApplication::activeModalWidget()) != nullptr; },
               [] {
                   auto* dialog = qobject_cast<TSaveTestForm*>(QApplication::activeModalWidget());
                   dialog->EditTestName->setText("Handeingabe");
                   dialog->SaveTestBitBtn->click();
               });
    script.Start();
    returnKey();
    EXPECT_TRUE(script.Stuck().empty()) << script.Stuck();
    ASSERT_TRUE(form.Saved());
    EXPECT_EQ(form.Test()->Name, "Handeingabe");
    EXPECT_EQ(platform::DateToStr(form.Test()->Created), "07.06.2024");
    // After a successful save exactly one message, 7069, has been shown.
    EXPECT_EQ(Shown(), std::vector<std::string>{platform::LoadStr(7069)});
}

// Esc, "Abbrechen" and the close box give up typed or derived values only
// after the question of the measurement dialog (7102); an untouched form
// closes at once. An incomplete test date stops "Fortsetzen >>" with a message.
TEST_F(MeasureForms, ManualEntryAsksBeforeDroppingWhatWasTyped) {
    enum Close { Esc, Cancel, CloseBox };
    const auto closeBy = [](TManualDataInputForm& form, Close how) {
        if (how == Esc) QTest::keyClick(&form, Qt::Key_Escape);
        if (how == Cancel) QTest::mouseClick(form.BitBtn2, Qt::LeftButton);
        if (how == CloseBox) form.close();
    };
    {
        // A form with nothing typed must close at once, without message 7102.
        TManualDataInputForm untouched(data.get(), person);
        untouched.show();
        closeBy(untouched, Esc);
        EXPECT_FALSE(untouched.isVisible());
        EXPECT_TRUE(Shown().empty());
    }
    for (const Close how : {Esc, Cancel, CloseBox}) {
        for (const bool continued : {false, true}) {
            SCOPED_TRACE(std::to_string(int(how)) + (continued ? " after Fortsetzen" : " typed"));
            // The messages are cleared on every round, so each round must show exactly one
            // question.
            Shown().clear();
            TManualDataInputForm form(data.get(), person);
            form.show();
            QTest::keyClicks(form.FatEdit, "21,5");
            // When continued, the form also holds derived values, not only the typed fat.
            if (continued) QTest::mouseClick(form.ContinueBitBtn, Qt::LeftButton);
            messages.recorder->answers = {platform::MbResult::No};
            closeBy(form, how);
            EXPECT_TRUE(form.isVisible());
            EXPECT_EQ(form.FatEdit->text(), "21,5");
            EXPECT_EQ(Shown(), std::vector<std::string>{platform::LoadStr(7102)});
            messages.recorder->answers = {platform::MbResult::Yes};
            closeBy(form, how);
            EXPECT_FALSE(form.isVisible());
            EXPECT_FALSE(form.Saved());
        }
    }

    Shown().clear();
    TManualDataInputForm form(data.get(), person);
    form.show();
    QTest::keyClicks(form.FatEdit, "21,5");
    QLineEdit* date = form.DatePicker->Edit;
    date->setFocus();
    QTest::keyClick(date, Qt::Key_A, Qt::ControlModifier);
    // "07.06.20" is an incomplete date, so "Fortsetzen >>" must refuse it with message 9630 naming
    // the typed text.
    QTest::keyClicks(date, "07.06.20");
    QTest::mouseClick(form.ContinueBitBtn, Qt::LeftButton);
    EXPECT_EQ(Shown(), std::vector<std::string>{platform::FormatStr(platform::LoadStr(9630), {"07.06.20"})});
    EXPECT_TRUE(form.ContinueBitBtn->isEnabled()) << "the inputs stay open";
    EXPECT_TRUE(form.FatEdit->isEnabled());
}

}  // namespace
