#include "browser/CKyrEditGroupCtrl.h"
#include "browser/CKyrEditPersonCtrl.h"
#include "browser/CKyrRangeSpinBox.h"
#include "browser/TEditGroupForm.h"
#include "browser/TEditPersonForm.h"
#include "model/CKyrGroup.h"
#include "model/DBTools.h"
#include "platform/StringTable.h"
#include "support/CursorClick.h"
#include "support/RecordingMessageBox.h"
#include "support/StateWait.h"
#include "widgets/DateField.h"

#include <QCalendarWidget>
#include <QClipboard>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Sets the unit flag for one test.
class UnitFlag {
public:
    explicit UnitFlag(bool metric) : old_(DBTools::SIPreferredFlag) { DBTools::SIPreferredFlag = metric; }
    ~UnitFlag() { DBTools::SIPreferredFlag = old_; }

private:
    bool old_;
};

// Clicks a button of the dialog that `exec` is about to show.
void ClickWhenShown(QPushButton* button) {
    QTimer::singleShot(0, button, [button] { QTest::mouseClick(button, Qt::LeftButton); });
}

CKyrPerson Stored(int heightCm, int weightGrams) {
    CKyrPerson p;
    p.SetFirstName("Anna");
    p.SetLastName("Berg");
    p.SetHeight(heightCm);
    p.SetWeight(weightGrams);
    p.SetCountry("Germany");
    return p;
}

}  // namespace

TEST(GroupEditor, ShowsAndTakesEveryField) {
    CKyrGroup g;
    g.SetName("Rücken fit");
    g.SetContactFirstName("Eva");
    g.SetContactLastName("Weber");
    g.SetContactPhone("0221 123");
    g.SetContactEmail("eva@example.org");
    g.SetAdditionalInfo("Montags\nund donnerstags");
    TEditGroupForm form;
    form.SetGroupData(g);
    EXPECT_EQ(form.NameEdit->text(), QString::fromUtf8("Rücken fit"));
    EXPECT_EQ(form.LNameEdit->text(), QStringLiteral("Weber"));
    form.PhoneEdit->setText(QStringLiteral("0221 999"));
    CKyrGroup out;
    EXPECT_TRUE(form.GetGroupData(out));
    EXPECT_EQ(out.Name, "Rücken fit");
    EXPECT_EQ(out.ContactFirstName, "Eva");
    EXPECT_EQ(out.ContactPhone, "0221 999");
    EXPECT_EQ(out.ContactEmail, "eva@example.org");
    EXPECT_EQ(out.AdditionalInfo, "Montags\nund donnerstags");
}

TEST(GroupEditor, NameIsRequiredAndCancelChangesNothing) {
    ScopedMessageBox box;
    CKyrGroup g;
    g.SetName("Alt");
    {
        CKyrEditGroupCtrl editor;
        TEditGroupForm* form = editor.GetForm();
        // Empty name: the message, the dialog stays; then a name and OK.
        QTimer::singleShot(0, form, [form] {
            form->NameEdit->clear();
            QTest::mouseClick(form->OKBitBtn, Qt::LeftButton);
            EXPECT_TRUE(form->isVisible());
            form->NameEdit->setText(QStringLiteral("Neu"));
            QTest::mouseClick(form->OKBitBtn, Qt::LeftButton);
        });
        EXPECT_TRUE(editor.Edit(&g));
    }
    ASSERT_EQ(box.recorder->texts.size(), 1u);
    EXPECT_EQ(box.recorder->texts[0], "Bitte geben Sie der Gruppe einen Namen!");
    EXPECT_EQ(g.Name, "Neu");

    CKyrEditGroupCtrl editor;
    QTimer::singleShot(0, editor.GetForm(), [&] {
        editor.GetForm()->NameEdit->setText(QStringLiteral("Verworfen"));
        QTest::mouseClick(editor.GetForm()->CancelBitBtn, Qt::LeftButton);
    });
    EXPECT_FALSE(editor.Edit(&g));
    EXPECT_EQ(g.Name, "Neu");
}

TEST(PersonEditor, NewPersonDefaultsInMetricUnits) {
    UnitFlag metric(true);
    DBTools::PreferredCountryCache = "Austria";
    CKyrEditPersonCtrl editor;
    TEditPersonForm* form = editor.GetForm();
    EXPECT_TRUE(form->InchUpDown->isHidden());
    EXPECT_EQ(form->HeightLabel->text(), QString::fromUtf8("Größe [cm]"));
    EXPECT_EQ(form->WeightLabel->text(), QStringLiteral("Gewicht [kg]"));
    CKyrPerson p;
    ClickWhenShown(form->CancelBitBtn);
    EXPECT_FALSE(editor.Edit(&p, true));
    // Cancelled, but the defaults stay in the person.
    EXPECT_EQ(p.Height, 175);
    EXPECT_EQ(p.Weight, 70000);
    EXPECT_EQ(platform::DateToStr(p.DateOfBirth), "01.01.1970");
    EXPECT_EQ(form->HeightUpDown->value(), 175);
    EXPECT_EQ(form->WeightUpDown->value(), 70);
    EXPECT_TRUE(form->MaleRadioButton->isChecked());
    EXPECT_EQ(form->DateTimePicker->date(), QDate(1970, 1, 1));
    EXPECT_EQ(form->CountryComboBox->currentText(), QStringLiteral("Austria"));
}

TEST(PersonEditor, NewPersonInImperialUnitsStoresTheMetricDefaults) {
    UnitFlag imperial(false);
    ScopedMessageBox box;
    CKyrEditPersonCtrl editor;
    TEditPersonForm* form = editor.GetForm();
    EXPECT_EQ(form->HeightLabel->text(), QString::fromUtf8("Größe [ft, in]"));
    EXPECT_EQ(form->WeightLabel->text(), QStringLiteral("Gewicht [lb]"));
    CKyrPerson p;
    QTimer::singleShot(0, form, [form] {
        EXPECT_EQ(form->HeightUpDown->value(), 5);
        EXPECT_EQ(form->InchUpDown->value(), 9);
        EXPECT_EQ(form->WeightUpDown->value(), 154);
        QTest::mouseClick(form->OKBitBtn, Qt::LeftButton);  // no names yet: refused
        EXPECT_TRUE(form->isVisible());
        form->FirstNameEdit->setText(QStringLiteral("Tom"));
        form->LastNameEdit->setText(QStringLiteral("Adler"));
        QTest::mouseClick(form->OKBitBtn, Qt::LeftButton);
    });
    EXPECT_TRUE(editor.Edit(&p, true));
    EXPECT_EQ(box.recorder->texts, std::vector<std::string>{"Bitte Vor- und Nachname eingeben."});
    EXPECT_EQ(p.Height, 175);
    EXPECT_EQ(p.Weight, 70000);
    EXPECT_EQ(p.Sex, "M");
    EXPECT_EQ(p.FirstName, "Tom");
}

// What the dialog shows for a stored height and weight, and what it stores back
// when confirmed unchanged.
TEST(PersonEditor, UnitRoundTrips) {
    struct Case {
        bool metric;
        int heightCm, weightGrams;
        int shownHeight, shownInches, shownWeight;
        int storedCm, storedGrams;
    };
    const Case cases[] = {
        {false, 182, 80000, 6, 0, 176, 183, 80000},   // 6 ft 0 in comes back as 183 cm
        {false, 180, 75300, 5, 11, 165, 180, 75000},  // 165 lb to the nearest half kilogram
        {false, 175, 70000, 5, 9, 154, 175, 70000},
        {true, 182, 75300, 182, 0, 75, 182, 75000},   // whole kilograms
        {true, 175, 70999, 175, 0, 70, 175, 70000},
    };
    for (const Case& c : cases) {
        UnitFlag unit(c.metric);
        CKyrEditPersonCtrl editor;
        TEditPersonForm* form = editor.GetForm();
        CKyrPerson p = Stored(c.heightCm, c.weightGrams);
        form->SetPersonData(p);
        EXPECT_EQ(form->HeightUpDown->value(), c.shownHeight) << c.heightCm;
        if (!c.metric) {
            EXPECT_EQ(form->InchUpDown->value(), c.shownInches) << c.heightCm;
        }
        EXPECT_EQ(form->WeightUpDown->value(), c.shownWeight) << c.weightGrams;
        form->GetPersonData(p);
        EXPECT_EQ(p.Height, c.storedCm) << c.heightCm;
        EXPECT_EQ(p.Weight, c.storedGrams) << c.weightGrams;
    }
    // 16 ft 8 in: the product passes through single precision, 509 cm.
    UnitFlag imperial(false);
    CKyrEditPersonCtrl editor;
    CKyrPerson p = Stored(175, 70000);
    editor.GetForm()->HeightUpDown->setValue(16);
    editor.GetForm()->InchUpDown->setValue(8);
    editor.GetForm()->GetPersonData(p);
    EXPECT_EQ(p.Height, 509);
}

// A missing height or weight (0, as members imported from the web service have
// them) cannot be shown by the spin boxes, which start at 1. Confirming the
// dialog for another field must not store the 1 the box shows: a height of
// 1 cm would no longer be asked for before a measurement and would be sent to
// the analyser.
TEST(PersonEditor, MissingHeightAndWeightStayMissingUnlessChanged) {
    for (const bool metric : {true, false}) {
        UnitFlag unit(metric);
        CKyrEditPersonCtrl editor;
        TEditPersonForm* form = editor.GetForm();
        CKyrPerson p = Stored(0, 0);
        form->SetPersonData(p);
        form->PhoneEdit->setText(QStringLiteral("0221 99"));
        form->GetPersonData(p);
        EXPECT_EQ(p.Height, 0) << metric;
        EXPECT_EQ(p.Weight, 0) << metric;
        EXPECT_EQ(p.Phone, "0221 99");

        form->SetPersonData(p);
        form->HeightUpDown->setValue(metric ? 168 : 5);
        if (!metric) form->InchUpDown->setValue(6);
        form->WeightUpDown->setValue(metric ? 61 : 134);
        form->GetPersonData(p);
        EXPECT_EQ(p.Height, metric ? 168 : 167) << metric;  // 66 in x 2.545
        EXPECT_EQ(p.Weight, metric ? 61000 : 61000) << metric;
    }
}

TEST(PersonEditor, TextsSexBirthDateAndCountry) {
    UnitFlag metric(true);
    CKyrEditPersonCtrl editor;
    TEditPersonForm* form = editor.GetForm();
    CKyrPerson p = Stored(170, 60000);
    p.SetSex("F");
    p.SetStreetAddress("Hauptstraße 1");
    p.SetPostCode("50667");
    p.SetTown("Köln");
    p.SetPhone("0221");
    p.SetEMail("anna@example.org");
    p.SetAdditionalInfo("Knie");
    p.SetDateOfBirth(platform::EncodeDate(1985, 7, 31));
    form->SetPersonData(p);
    EXPECT_TRUE(form->FemaleRadioButton->isChecked());
    EXPECT_EQ(form->CountryComboBox->currentText(), QStringLiteral("Germany"));
    CKyrPerson out;
    form->GetPersonData(out);
    EXPECT_EQ(out.Sex, "F");
    EXPECT_EQ(out.StreetAddress, "Hauptstraße 1");
    EXPECT_EQ(out.Town, "Köln");
    EXPECT_EQ(out.EMail, "anna@example.org");
    EXPECT_EQ(out.AdditionalInfo, "Knie");
    EXPECT_EQ(out.Country, "Germany");
    EXPECT_EQ(platform::DateToStr(out.DateOfBirth), "31.07.1985");

    // A country that is not in the list: no selection, and an empty country back.
    p.SetCountry("Atlantis");
    p.SetSex("");
    form->SetPersonData(p);
    EXPECT_EQ(form->CountryComboBox->currentIndex(), -1);
    EXPECT_TRUE(form->MaleRadioButton->isChecked());
    form->GetPersonData(out);
    EXPECT_EQ(out.Country, "");
    EXPECT_EQ(out.Sex, "M");
}

// Blanks around a name are not part of it; blanks alone are no name.
TEST(Editors, NamesAreTrimmedAndBlankNamesRefused) {
    ScopedMessageBox box;
    CKyrGroup g;
    CKyrEditGroupCtrl groupEditor;
    TEditGroupForm* groupForm = groupEditor.GetForm();
    QTimer::singleShot(0, groupForm, [groupForm] {
        groupForm->NameEdit->setText(QStringLiteral("   "));
        QTest::mouseClick(groupForm->OKBitBtn, Qt::LeftButton);
        EXPECT_TRUE(groupForm->isVisible());
        groupForm->NameEdit->setText(QStringLiteral("  Yoga am Abend "));
        QTest::mouseClick(groupForm->OKBitBtn, Qt::LeftButton);
    });
    EXPECT_TRUE(groupEditor.Edit(&g));
    EXPECT_EQ(box.recorder->texts, std::vector<std::string>{"Bitte geben Sie der Gruppe einen Namen!"});
    EXPECT_EQ(g.Name, "Yoga am Abend");

    UnitFlag metric(true);
    CKyrPerson p;
    CKyrEditPersonCtrl personEditor;
    TEditPersonForm* personForm = personEditor.GetForm();
    QTimer::singleShot(0, personForm, [personForm] {
        personForm->FirstNameEdit->setText(QStringLiteral("Anna"));
        personForm->LastNameEdit->setText(QStringLiteral(" \t "));
        QTest::mouseClick(personForm->OKBitBtn, Qt::LeftButton);
        EXPECT_TRUE(personForm->isVisible());
        personForm->LastNameEdit->setText(QStringLiteral(" Berg  "));
        QTest::mouseClick(personForm->OKBitBtn, Qt::LeftButton);
    });
    EXPECT_TRUE(personEditor.Edit(&p, true));
    EXPECT_EQ(box.recorder->texts.back(), "Bitte Vor- und Nachname eingeben.");
    EXPECT_EQ(p.FirstName, "Anna");
    EXPECT_EQ(p.LastName, "Berg");
}

// Typed numbers outside a field's range are kept as typed and refused on OK
// with a message naming the field and its range; nothing is stored until the
// user corrects them.
TEST(PersonEditor, NumbersOutsideTheirRangeAreRefusedWithTheRange) {
    struct Case {
        bool metric;
        const char* field;  // objectName of the box
        const char* typed;
        const char* message;
    };
    const Case cases[] = {
        {true, "HeightUpDown", "300",
         "Größe [cm]: Erlaubt sind Zahlen von 1 bis 250, eingegeben ist 300. Bitte korrigieren Sie die Eingabe."},
        {true, "WeightUpDown", "0",
         "Gewicht [kg]: Erlaubt sind Zahlen von 1 bis 999, eingegeben ist 0. Bitte korrigieren Sie die Eingabe."},
        {false, "InchUpDown", "13",
         "Größe [in]: Erlaubt sind Zahlen von 0 bis 11, eingegeben ist 13. Bitte korrigieren Sie die Eingabe."},
        {false, "WeightUpDown", "1200",
         "Gewicht [lb]: Erlaubt sind Zahlen von 1 bis 999, eingegeben ist 1200. Bitte korrigieren Sie die Eingabe."},
    };
    for (const Case& c : cases) {
        ScopedMessageBox box;
        UnitFlag unit(c.metric);
        CKyrEditPersonCtrl editor;
        TEditPersonForm* form = editor.GetForm();
        CKyrPerson p = Stored(170, 60000);
        bool refused = false;
        QTimer::singleShot(0, form, [&] {
            auto* field = form->findChild<QSpinBox*>(QString::fromLatin1(c.field));
            field->setFocus();
            field->selectAll();
            QTest::keyClicks(field, QString::fromLatin1(c.typed));
            QTest::mouseClick(form->OKBitBtn, Qt::LeftButton);
            refused = form->isVisible();
            EXPECT_EQ(field->text(), QString::fromLatin1(c.typed)) << c.field;
            EXPECT_EQ(form->focusWidget(), field) << c.field;
            field->selectAll();
            QTest::keyClicks(field, QStringLiteral("5"));
            QTest::mouseClick(form->OKBitBtn, Qt::LeftButton);
        });
        EXPECT_TRUE(editor.Edit(&p, false)) << c.field;
        EXPECT_TRUE(refused) << c.field;
        EXPECT_EQ(box.recorder->texts, std::vector<std::string>{c.message});
    }
    // The arrows stop at the range's ends.
    UnitFlag metric(true);
    CKyrEditPersonCtrl editor;
    CKyrPerson p = Stored(250, 60000);
    editor.GetForm()->SetPersonData(p);
    editor.GetForm()->HeightUpDown->stepUp();
    EXPECT_EQ(editor.GetForm()->HeightUpDown->value(), 250);
}

namespace {

// The person editor, shown with a person born on `born`.
TEditPersonForm* ShownWithBirthDate(CKyrEditPersonCtrl& editor, const QDate& born) {
    TEditPersonForm* form = editor.GetForm();
    CKyrPerson p = Stored(170, 65000);
    p.SetDateOfBirth(platform::EncodeDate(born.year(), born.month(), born.day()));
    form->SetPersonData(p);
    form->show();
    return form;
}

// A click on OK takes the date typed (`expected`), or, for an invalid one,
// refuses it with the incomplete-date message and keeps the dialog open.
void ExpectOkTakesOrRefuses(TEditPersonForm* form, const QDate& expected, const std::vector<std::string>& shown) {
    QTest::mouseClick(form->OKBitBtn, Qt::LeftButton);
    if (expected.isValid()) {
        EXPECT_EQ(form->result(), QDialog::Accepted);
        EXPECT_TRUE(shown.empty());
        CKyrPerson read;
        ASSERT_TRUE(form->GetPersonData(read));
        EXPECT_EQ(read.DateOfBirth, platform::EncodeDate(expected.year(), expected.month(), expected.day()));
    } else {
        EXPECT_NE(form->result(), QDialog::Accepted);
        EXPECT_TRUE(form->isVisible());
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0], platform::FormatStr(platform::LoadStr(9630), {form->DateTimePicker->text().toStdString()}));
        EXPECT_NE(shown[0].find("TT.MM.JJJJ"), std::string::npos);
    }
}

}  // namespace

// The birth date as a trainer types it: over a selection (Ctrl+A, a double
// click on the day), after a click anywhere in the field, with or without the
// dots. A date typed in full arrives as typed; an incomplete or impossible one
// is refused by OK with a message, and the dialog stays open with the entry.
TEST(PersonEditor, BirthDateArrivesAsTyped) {
    UnitFlag metric(true);
    ScopedMessageBox box;
    enum How { SelectAll, DoubleClickDay, ClickStart, ClickEnd, ClickMonth };
    const struct {
        How how;
        const char* typed;
        QDate expected;  // invalid: refused
    } cases[] = {
        {SelectAll, "07.06.1991", QDate(1991, 6, 7)},
        {SelectAll, "23.11.1985", QDate(1985, 11, 23)},
        {SelectAll, "7.6.1991", QDate(1991, 6, 7)},
        {SelectAll, "23111985", QDate(1985, 11, 23)},
        {ClickStart, "07.06.1991", QDate(1991, 6, 7)},
        {ClickEnd, "23.11.1985", QDate(1985, 11, 23)},
        {ClickMonth, "07.06.1991", QDate(1991, 6, 7)},
        {DoubleClickDay, "07", QDate(1980, 3, 7)},  // the day alone is replaced
        {SelectAll, "07.06.19", QDate()},
        {SelectAll, "31.02.1991", QDate()},
        {ClickEnd, "7.6.91", QDate()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " way " + std::to_string(int(c.how)));
        box.recorder->texts.clear();
        CKyrEditPersonCtrl editor;
        TEditPersonForm* form = ShownWithBirthDate(editor, QDate(1980, 3, 12));
        QLineEdit* edit = form->DateTimePicker->Edit;
        ASSERT_EQ(edit->text(), "12.03.1980");
        const int middle = edit->height() / 2;
        switch (c.how) {
        case SelectAll:
            QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->width() - 3, middle));
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
            break;
        case DoubleClickDay:
            QTest::mouseDClick(edit, Qt::LeftButton, {},
                               QPoint(QFontMetrics(edit->font()).horizontalAdvance("12") / 2 + 3, middle));
            ASSERT_TRUE(edit->selectedText().startsWith("12")) << edit->selectedText().toStdString();
            break;
        case ClickStart:
            QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(1, middle));
            ASSERT_EQ(edit->cursorPosition(), 0);
            break;
        case ClickEnd:
            QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->width() - 3, middle));
            ASSERT_EQ(edit->cursorPosition(), 10);
            break;
        case ClickMonth:
            QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(1, middle));
            for (int i = 0; i < 3; ++i) QTest::keyClick(edit, Qt::Key_Right);  // into the month, past the dot
            ASSERT_EQ(edit->cursorPosition(), 4);
            break;
        }
        QTest::keyClicks(edit, c.typed);
        EXPECT_EQ(form->DateTimePicker->date(), c.expected);
        ExpectOkTakesOrRefuses(form, c.expected, box.recorder->texts);
        form->hide();
    }
}

// A birth date of 07.06.1991, the cursor put by a click at a place of the text
// ("19|91" is position 8), and digits typed: the field shows what was typed and
// OK takes it, or OK refuses it as incomplete. No digit of the old date is left
// inside a part the typing went into, and no typed digit is dropped.
TEST(PersonEditor, ATypedYearArrivesAsTypedWhereverTheClickPutTheCursor) {
    UnitFlag metric(true);
    ScopedMessageBox box;
    const struct {
        int position;
        const char* typed;
        const char* shown;
        QDate expected;  // invalid: refused
    } cases[] = {
        {8, "1990", "07.06.1990", QDate(1990, 6, 7)},      // the year typed inside the year
        {6, "1990", "07.06.1990", QDate(1990, 6, 7)},
        {8, "19", "07.06.19__", QDate()},                    // never 1919
        {9, "0", "07.06.0___", QDate()},
        {0, "0706199", "07.06.199_", QDate()},              // no year digit left from the old date
        {0, "08", "08.06.1991", QDate(1991, 6, 8)},          // the day alone
        {1, "8", "8_.06.1991", QDate()},                     // a part is typed whole
        {4, "12", "07.12.1991", QDate(1991, 12, 7)},         // the month alone
        {8, "07061990", "07.06.1990", QDate(1990, 6, 7)},    // a whole date, wherever it began
        {8, "7.6.1990", "07.06.1990", QDate(1990, 6, 7)},
        {10, "1990", "19.90.____", QDate()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " at " + std::to_string(c.position));
        box.recorder->texts.clear();
        CKyrEditPersonCtrl editor;
        TEditPersonForm* form = ShownWithBirthDate(editor, QDate(1991, 6, 7));
        QLineEdit* edit = form->DateTimePicker->Edit;
        ASSERT_EQ(edit->text(), "07.06.1991");
        ASSERT_TRUE(ClickAtPosition(edit, c.position));
        QTest::keyClicks(edit, c.typed);
        EXPECT_EQ(edit->displayText().toStdString(), c.shown);
        EXPECT_EQ(form->DateTimePicker->date(), c.expected);
        ExpectOkTakesOrRefuses(form, c.expected, box.recorder->texts);
        form->hide();
    }
}

namespace {

// The ways text comes into the date field other than keys typed alone: and
// keys typed with a modifier held, digits with Alt (which the line edit takes
// in), a separator with Shift (the German keyboard's "/").
enum class Entry { CtrlV, ShiftInsert, Menu, Drop, InputMethod, KeysHeld };

// Puts `text` into `edit` by `entry`, at the point that places the cursor at
// `position` (a drop goes there; the others follow the cursor put before).
void Enter(QLineEdit* edit, Entry entry, int position, const QString& text) {
    const QPoint at = PointAtPosition(edit, position < 0 ? 0 : position);
    switch (entry) {
    case Entry::CtrlV:
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        break;
    case Entry::ShiftInsert:
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(edit, Qt::Key_Insert, Qt::ShiftModifier);
        break;
    case Entry::Menu: {
        // The right button's menu and its "Einfügen".
        QGuiApplication::clipboard()->setText(text);
        QTest::mouseClick(edit->window()->windowHandle(), Qt::RightButton, {}, edit->mapTo(edit->window(), at));
        auto* menu = edit->findChild<QMenu*>(QStringLiteral("qt_edit_menu"));
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        const QList<QAction*> entries = menu->actions();
        const auto paste = std::find_if(entries.begin(), entries.end(), [](QAction* a) {
            return a->text().startsWith(QLineEdit::tr("&Paste"));
        });
        ASSERT_NE(paste, entries.end());
        ASSERT_TRUE((*paste)->isEnabled());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(*paste).center());
        break;
    }
    case Entry::Drop: {
        QMimeData data;
        data.setText(text);
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(edit, &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(edit, &drop);
        break;
    }
    case Entry::InputMethod: {
        QInputMethodEvent input;
        input.setCommitString(text);
        QCoreApplication::sendEvent(edit, &input);
        break;
    }
    case Entry::KeysHeld:
        for (const QChar c : text) QTest::keyClick(edit, c.toLatin1(), c.isDigit() ? Qt::AltModifier : Qt::ShiftModifier);
        break;
    }
}

}  // namespace

// A birth date of 07.06.1991, and text pasted (Ctrl+V, Shift+Insert, the
// menu's "Einfügen"), dropped or committed by an input method: a whole date,
// with any separator, replaces the field wherever the cursor stood; digits
// land as the same digits typed there would ("1990" into the year is 1990,
// never 1919); what is no date is refused at once with the message, the date
// shown kept.
TEST(PersonEditor, APastedOrDroppedDateArrivesAsMeantOrIsRefused) {
    UnitFlag metric(true);
    ScopedMessageBox box;
    constexpr int kAll = -1, kMonth = -2;  // the whole text selected, the month selected
    const struct {
        Entry entry;
        int position;
        const char* text;
        const char* shown;
        QDate expected;      // invalid: refused by OK
        bool refusedAtOnce;  // the message comes at once and the field stays
    } cases[] = {
        {Entry::CtrlV, 8, "1990", "07.06.1990", QDate(1990, 6, 7), false},
        {Entry::ShiftInsert, 7, "1990", "07.06.1990", QDate(1990, 6, 7), false},
        {Entry::Menu, 8, "1990", "07.06.1990", QDate(1990, 6, 7), false},
        {Entry::Drop, 8, "1990", "07.06.1990", QDate(1990, 6, 7), false},
        {Entry::InputMethod, 9, "1990", "07.06.1990", QDate(1990, 6, 7), false},
        {Entry::KeysHeld, 8, "1990", "07.06.1990", QDate(1990, 6, 7), false},
        {Entry::KeysHeld, 8, "7/6/1990", "07.06.1990", QDate(1990, 6, 7), false},
        {Entry::CtrlV, 0, "07.06.1990", "07.06.1990", QDate(1990, 6, 7), false},
        {Entry::Menu, kAll, "7.6.1990", "07.06.1990", QDate(1990, 6, 7), false},
        {Entry::CtrlV, kMonth, "23.11.1985", "23.11.1985", QDate(1985, 11, 23), false},
        {Entry::ShiftInsert, 8, "7/6/1990", "07.06.1990", QDate(1990, 6, 7), false},
        {Entry::Drop, 4, "07-06-1990", "07.06.1990", QDate(1990, 6, 7), false},
        {Entry::InputMethod, 0, "7.6.1990", "07.06.1990", QDate(1990, 6, 7), false},
        {Entry::CtrlV, 8, " 07.06.1990\n", "07.06.1990", QDate(1990, 6, 7), false},
        {Entry::CtrlV, kMonth, "12", "07.12.1991", QDate(1991, 12, 7), false},
        {Entry::CtrlV, 8, "19", "07.06.19__", QDate(), false},
        {Entry::Menu, 8, "31.02.1991", "31.02.1991", QDate(), false},
        {Entry::CtrlV, 8, "Hallo", "07.06.1991", QDate(1991, 6, 7), true},
        {Entry::Menu, 8, "geb. 07.06.1990", "07.06.1991", QDate(1991, 6, 7), true},
        {Entry::Drop, 1, "1990 Berlin", "07.06.1991", QDate(1991, 6, 7), true},
        {Entry::InputMethod, 8, "x", "07.06.1991", QDate(1991, 6, 7), true},
        {Entry::ShiftInsert, 8, "1234567890123", "07.06.1991", QDate(1991, 6, 7), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " way " + std::to_string(int(c.entry)) + " at " +
                     std::to_string(c.position));
        box.recorder->texts.clear();
        CKyrEditPersonCtrl editor;
        TEditPersonForm* form = ShownWithBirthDate(editor, QDate(1991, 6, 7));
        QLineEdit* edit = form->DateTimePicker->Edit;
        ASSERT_EQ(edit->text(), "07.06.1991");
        ASSERT_TRUE(ClickAtPosition(edit, c.position < 0 ? 3 : c.position));
        if (c.position == kAll) QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        if (c.position == kMonth)
            for (int i = 0; i < 2; ++i) QTest::keyClick(edit, Qt::Key_Right, Qt::ShiftModifier);
        Enter(edit, c.entry, c.position, QString::fromLatin1(c.text));
        if (c.refusedAtOnce) {
            ASSERT_TRUE(WaitUntil([&] { return !box.recorder->texts.empty(); }));
            EXPECT_EQ(box.recorder->texts,
                      std::vector<std::string>{platform::FormatStr(
                          platform::LoadStr(9630), {QString::fromLatin1(c.text).simplified().toStdString()})});
            box.recorder->texts.clear();
        } else {
            QCoreApplication::processEvents();
            EXPECT_TRUE(box.recorder->texts.empty());
        }
        EXPECT_EQ(edit->displayText().toStdString(), c.shown);
        EXPECT_EQ(form->DateTimePicker->date(), c.expected);
        ExpectOkTakesOrRefuses(form, c.expected, box.recorder->texts);
        form->hide();
    }
}

// The calendar beside the field sets the date picked in it.
TEST(PersonEditor, BirthDateCanBePickedFromTheCalendar) {
    UnitFlag metric(true);
    CKyrEditPersonCtrl editor;
    TEditPersonForm* form = editor.GetForm();
    form->show();
    QTest::mouseClick(form->DateTimePicker->CalendarButton, Qt::LeftButton);
    auto* calendar = form->DateTimePicker->findChild<QCalendarWidget*>();
    ASSERT_NE(calendar, nullptr);
    ASSERT_TRUE(calendar->isVisible());
    emit calendar->clicked(QDate(1991, 6, 7));
    EXPECT_EQ(form->DateTimePicker->date(), QDate(1991, 6, 7));
    EXPECT_EQ(form->DateTimePicker->text(), "07.06.1991");
    EXPECT_FALSE(calendar->isVisible());
}
