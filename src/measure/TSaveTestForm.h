#pragma once
// The save dialog of both entry dialogs: test name, supervisor and notes.
#include "measure/TestSaving.h"

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TSaveTestForm : public QDialog {
    Q_OBJECT
public:
    explicit TSaveTestForm(QWidget* owner = nullptr);
    // Shows the entries modally; true on OK, the entries then hold what was typed.
    static bool Run(QWidget* owner, measure::SaveEntries& entries);

    QLineEdit* EditTestName;
    QLineEdit* SupervisorEdit;
    QPlainTextEdit* InfoMemo;
    QPushButton* SaveTestBitBtn;
    QPushButton* CancelBitBtn;

    // What was typed when OK was pressed.
    QString Supervisor, AdditionalInfo, TestName;

private:
    void SaveTestBitBtnClick();
};
