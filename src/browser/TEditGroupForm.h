/*
 * Declares the group dialog; its widgets are public for the caller, while the OK check stays
 * private.
 */
#pragma once
// The dialog "Gruppeninformation": a group's name, notes and contact person.
#include <QDialog>

class CKyrGroup;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TEditGroupForm : public QDialog {
    Q_OBJECT
public:
    explicit TEditGroupForm(QWidget* owner = nullptr);

    void SetGroupData(const CKyrGroup& group);
    // Always returns true.
    bool GetGroupData(CKyrGroup& group) const;

    QLineEdit* NameEdit;
    QPlainTextEdit* AddInfoMemo;
    QLineEdit* FNameEdit;
    QLineEdit* LNameEdit;
    QLineEdit* PhoneEdit;
    QLineEdit* EMailEdit;
    QPushButton* MailBitBtn;
    QPushButton* OKBitBtn;
    QPushButton* CancelBitBtn;

private:
    void OKBitBtnClick();
};
