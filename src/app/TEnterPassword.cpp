#include "app/TEnterPassword.h"

#include "app/WindowButtons.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TEnterPassword::TEnterPassword(QWidget* owner) : QDialog(owner) {
    setWindowTitle("Passwort eingeben");
    // A title without any border icon; OK is the only way on.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    Label1 = new QLabel("Passwort eingeben um die Datenbank zu entsperren", this);
    PassEdit = new QLineEdit(this);
    PassEdit->setEchoMode(QLineEdit::Password);
    OKBtn = new QPushButton("OK", this);
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(PassEdit);
    layout->addWidget(OKBtn, 0, Qt::AlignHCenter);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    PassEdit->setFocus();
}

// The form has no window buttons: OK (or Cancel) is the way out.
void TEnterPassword::showEvent(QShowEvent* event) {
    WindowButtons::RemoveAll(*this);
    QDialog::showEvent(event);
}
