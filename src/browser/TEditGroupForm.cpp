/*
 * Builds a modal dialog for a group's name, notes and contact person, and moves data between its
 * fields and a CKyrGroup. The caller fills the fields with SetGroupData, runs the dialog, and
 * reads them back with GetGroupData. OK accepts only when the trimmed name is not empty, while
 * Cancel rejects without any check. Only the name is trimmed on the way back; contact fields and
 * notes are stored as typed.
 */
#include "browser/TEditGroupForm.h"

#include "browser/QtText.h"
#include "model/CKyrGroup.h"
#include "platform/MessageBox.h"
#include "platform/StringTable.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Sets the Qt object name and hands back the same widget, so creating and naming fit in one
// assignment.
template <class W>
W* Named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

}  // namespace

TEditGroupForm::TEditGroupForm(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("EditGroupForm"));
    setWindowTitle(QStringLiteral("Gruppeninformation"));
    setMinimumSize(380, 380);
    resize(372, 353);

    NameEdit = Named(new QLineEdit, "NameEdit");
    AddInfoMemo = Named(new QPlainTextEdit, "AddInfoMemo");
    FNameEdit = Named(new QLineEdit, "FNameEdit");
    LNameEdit = Named(new QLineEdit, "LNameEdit");
    PhoneEdit = Named(new QLineEdit, "PhoneEdit");
    EMailEdit = Named(new QLineEdit, "EMailEdit");
    MailBitBtn = Named(new QPushButton(QStringLiteral("@")), "MailBitBtn");
    MailBitBtn->setToolTip(QString::fromUtf8("Diese E-Mail an die Person schicken"));
    MailBitBtn->setEnabled(false);  // it has no action
    OKBitBtn = Named(new QPushButton(QStringLiteral("OK")), "OKBitBtn");
    CancelBitBtn = Named(new QPushButton(QStringLiteral("Abbrechen")), "CancelBitBtn");
    // As the default button, Enter in a line edit presses OK, which still goes through the name
    // check in OKBitBtnClick.
    OKBitBtn->setDefault(true);

    auto* general = new QGroupBox(QStringLiteral("Allgemein:"));
    auto* generalForm = new QFormLayout(general);
    generalForm->addRow(QStringLiteral("Gruppenname:"), NameEdit);
    generalForm->addRow(QString::fromUtf8("Zusätzliche Information:"), AddInfoMemo);

    auto* contact = new QGroupBox(QStringLiteral("Person benachrichtigen:"));
    auto* contactForm = new QFormLayout(contact);
    contactForm->addRow(QStringLiteral("Vorname:"), FNameEdit);
    contactForm->addRow(QStringLiteral("Nachname:"), LNameEdit);
    contactForm->addRow(QStringLiteral("Tel. Nr.:"), PhoneEdit);
    // The e-mail field and its button share one form row through a nested horizontal layout.
    auto* mailRow = new QHBoxLayout;
    mailRow->addWidget(EMailEdit);
    mailRow->addWidget(MailBitBtn);
    contactForm->addRow(QStringLiteral("E-Mail:"), mailRow);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBitBtn);
    buttons->addWidget(CancelBitBtn);

    // The layout takes this dialog as parent, and widgets created without a parent are reparented
    // to the dialog as they are added.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(general);
    layout->addWidget(contact);
    layout->addLayout(buttons);

    connect(OKBitBtn, &QPushButton::clicked, this, &TEditGroupForm::OKBitBtnClick);
    connect(CancelBitBtn, &QPushButton::clicked, this, &QDialog::reject);
}

// Copies each stored field into its widget; MailBitBtn stays disabled whatever the group holds.
void TEditGroupForm::SetGroupData(const CKyrGroup& group) {
    NameEdit->setText(Q(group.Name));
    FNameEdit->setText(Q(group.ContactFirstName));
    LNameEdit->setText(Q(group.ContactLastName));
    PhoneEdit->setText(Q(group.ContactPhone));
    EMailEdit->setText(Q(group.ContactEmail));
    AddInfoMemo->setPlainText(Q(group.AdditionalInfo));
}

// Writes every field through the group's setters and always returns true. The name is trimmed, so
// "  Team  " is stored as "Team", matching what OKBitBtnClick tested.
bool TEditGroupForm::GetGroupData(CKyrGroup& group) const {
    group.SetName(S(NameEdit->text().trimmed()));
    group.SetContactFirstName(S(FNameEdit->text()));
    group.SetContactLastName(S(LNameEdit->text()));
    group.SetContactPhone(S(PhoneEdit->text()));
    group.SetContactEmail(S(EMailEdit->text()));
    group.SetAdditionalInfo(S(AddInfoMemo->toPlainText()));
    return true;
}

// A group needs a name, blanks around it not counted; the dialog stays open
// until it has one or is cancelled.
void TEditGroupForm::OKBitBtnClick() {
    // Trimming makes a name of blanks alone count as empty; returning without accept keeps the
    // dialog open with the typed values.
    if (NameEdit->text().trimmed().isEmpty()) {
        platform::MessageBox(platform::LoadStr(7078), "Nimbara", platform::MbButtons::Ok,
                             platform::MbIcon::Information);
        return;
    }
    accept();
}
