/*
 * Runs the modal dialog that asks for a test's name, supervisor and notes. Run fills the three
 * fields from the entries, and the Save button copies what was typed into member strings. Only an
 * accepted dialog copies those strings back into the entries.
 */
#include "measure/TSaveTestForm.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TSaveTestForm::TSaveTestForm(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("SaveTestForm"));
    setWindowTitle(QStringLiteral("Tallenna testi"));
    // There is no close box, so the dialog closes only through the two buttons or Esc.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(244, 254);
    EditTestName = new QLineEdit;
    EditTestName->setObjectName(QStringLiteral("EditTestName"));
    SupervisorEdit = new QLineEdit;
    SupervisorEdit->setObjectName(QStringLiteral("SupervisorEdit"));
    InfoMemo = new QPlainTextEdit;
    InfoMemo->setObjectName(QStringLiteral("InfoMemo"));
    SaveTestBitBtn = new QPushButton(QStringLiteral("Tallenna testi"));
    SaveTestBitBtn->setObjectName(QStringLiteral("SaveTestBitBtn"));
    // Save is the default button, so Return saves.
    SaveTestBitBtn->setDefault(true);
    CancelBitBtn = new QPushButton(QStringLiteral("Peruuta"));
    CancelBitBtn->setObjectName(QStringLiteral("CancelBitBtn"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Testin nimi:")));
    layout->addWidget(EditTestName);
    layout->addWidget(new QLabel(QStringLiteral("Valvoja :")));
    layout->addWidget(SupervisorEdit);
    layout->addWidget(new QLabel(QStringLiteral("Lisätiedot :")));
    // The notes box takes all the extra height.
    layout->addWidget(InfoMemo, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(SaveTestBitBtn);
    buttons->addWidget(CancelBitBtn);
    layout->addLayout(buttons);

    connect(SaveTestBitBtn, &QPushButton::clicked, this, &TSaveTestForm::SaveTestBitBtnClick);
    connect(CancelBitBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TSaveTestForm::SaveTestBitBtnClick() {
    // Copies the fields while the widgets still exist, because Run reads these strings after exec
    // returns.
    Supervisor = SupervisorEdit->text();
    AdditionalInfo = InfoMemo->toPlainText();
    TestName = EditTestName->text();
    accept();
}

bool TSaveTestForm::Run(QWidget* owner, measure::SaveEntries& entries) {
    TSaveTestForm dialog(owner);
    dialog.EditTestName->setText(QString::fromStdString(entries.TestName));
    dialog.SupervisorEdit->setText(QString::fromStdString(entries.Supervisor));
    dialog.InfoMemo->setPlainText(QString::fromStdString(entries.AdditionalInfo));
    // Cancel or Esc returns false and leaves the entries exactly as passed in.
    if (dialog.exec() != QDialog::Accepted) return false;
    entries.TestName = dialog.TestName.toStdString();
    entries.Supervisor = dialog.Supervisor.toStdString();
    entries.AdditionalInfo = dialog.AdditionalInfo.toStdString();
    return true;
}
