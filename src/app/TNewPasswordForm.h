#pragma once
// Asks twice for a new password of the open database.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TNewPasswordForm : public QDialog {
    Q_OBJECT
public:
    explicit TNewPasswordForm(QWidget* owner = nullptr);

    QLabel* Label3;
    QLabel* Label1;
    QLineEdit* PassEdit1;
    QLabel* Label2;
    QLineEdit* PassEdit2;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};
