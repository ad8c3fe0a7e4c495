#pragma once
// The options and progress dialog of the old database's import: what to take
// over ("Gruppen und Personen" always, "Tests" at will), then the phase and
// the progress among the persons while the import runs.
#include "app/DBConvertView.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;

class TDBConvertForm : public QDialog, public DBConvertView {
    Q_OBJECT
public:
    explicit TDBConvertForm(QWidget* owner = nullptr);

    bool Execute(bool& tests) override;
    void ShowRunning() override;
    void UpdateProgressText(const std::string& text) override;
    void UpdateProgress(int position, int maximum) override;
    void Finish() override;

    QLabel* Label2;
    QLabel* Label1;
    QCheckBox* GroupsCheckBox;
    QCheckBox* OtherCheckBox;
    QPushButton* ConvertButton;
    QLabel* ProgressLabel;
    QProgressBar* ProgressBar;

private:
    void GroupsCheckBoxClick();
    void OtherCheckBoxClick();

    bool Busy = false;
};
