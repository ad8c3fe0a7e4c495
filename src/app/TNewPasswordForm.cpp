#include "app/TNewPasswordForm.h"

#include <QGridLayout>
#include <QHBoxLayout>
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
    OKBtn->setAutoDefault(false);  // Enter does not confirm a half-typed pair
    CancelBtn = new QPushButton("Abbrechen", this);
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
    grid->setSizeConstraint(QLayout::SetFixedSize);
    setTabOrder(PassEdit1, PassEdit2);
    PassEdit1->setFocus();
}
