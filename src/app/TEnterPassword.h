#pragma once
// Asks for the password that unlocks an enciphered database file.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TEnterPassword : public QDialog {
    Q_OBJECT
public:
    explicit TEnterPassword(QWidget* owner = nullptr);

    QLabel* Label1;
    QLineEdit* PassEdit;
    QPushButton* OKBtn;

protected:
    void showEvent(QShowEvent* event) override;
};
