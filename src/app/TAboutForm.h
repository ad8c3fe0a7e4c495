/*
 * Declares the about dialog; its labels and close button are public members built by the
 * constructor, and clicks on the address label reach the dialog through its event filter.
 */
#pragma once
// The about box: version, build date and the maker's address.
#include <QDialog>

class QLabel;
class QPushButton;

class TAboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget* owner = nullptr);

    QLabel* Label2;
    QLabel* Label4;
    QLabel* LinkLabel;
    QLabel* VersionLabel;
    QLabel* BuildLabel;
    QPushButton* CloseButton;

    static const char* const kMakerAddress;

public slots:
    void CloseButtonClick();
    void LinkLabelClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
