/*
 * Builds a fixed-size dialog with two masked password fields and the buttons OK and Abbrechen: OK
 * accepts and Abbrechen rejects, and the fields are public members from which the typed passwords
 * are read. The event filter on the first field turns Enter into a move to the second field.
 * showEvent removes the window buttons on each show before the dialog appears.
 */
#include "app/TNewPasswordForm.h"

#include "app/WindowButtons.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TNewPasswordForm::TNewPasswordForm(QWidget* owner) : QDialog(owner) {
    setWindowTitle("Passwort eingeben");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    Label3 = new QLabel(QString::fromUtf8("Ein neues Passwort für die Datenbank eingeben"), this);
    Label1 = new QLabel("Passwort eingeben:", this);
    PassEdit1 = new QLineEdit(this);
    PassEdit1->setEchoMode(QLineEdit::Password);
    Label2 = new QLabel("Passwort nochmals eingeben:", this);
    PassEdit2 = new QLineEdit(this);
    PassEdit2->setEchoMode(QLineEdit::Password);
    OKBtn = new QPushButton("OK", this);
    OKBtn->setDefault(true);  // Enter in the second field confirms
    CancelBtn = new QPushButton("Abbrechen", this);
    // With auto-default on, Cancel would become the default button while it has focus, and Enter
    // would then cancel instead of pressing OK.
    CancelBtn->setAutoDefault(false);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    auto* grid = new QGridLayout(this);
    grid->addWidget(Label3, 0, 0, 1, 2);
    grid->addWidget(Label1, 1, 0);
    grid->addWidget(PassEdit1, 1, 1);
    grid->addWidget(Label2, 2, 0);
    grid->addWidget(PassEdit2, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    grid->addLayout(buttons, 3, 0, 1, 2);
    // Locks the dialog to the layout's size hint, so the user cannot resize it.
    grid->setSizeConstraint(QLayout::SetFixedSize);
    setTabOrder(PassEdit1, PassEdit2);
    // The filter is installed only on the first field, so Enter in the second field falls through
    // to the default OK button.
    PassEdit1->installEventFilter(this);
    PassEdit1->setFocus();
}

// Enter in the first field goes on to the second, so that a half-typed pair
// is never confirmed.
bool TNewPasswordForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == PassEdit1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            PassEdit2->setFocus();
            return true;
        }
    }
    // Every other event and watched object goes to the base class unchanged.
    return QDialog::eventFilter(watched, event);
}

// The form has no window buttons: OK (or Cancel) is the way out.
void TNewPasswordForm::showEvent(QShowEvent* event) {
    WindowButtons::RemoveAll(*this);
    QDialog::showEvent(event);
}
