#pragma once
// The copying dialog between the open database and a second file, the
// target: the recent targets, the target's groups and persons, and the
// actions Synchronise, Export and Import. Its logic is CKyrSyncCtrl's.
#include <QDialog>
#include <functional>

class CKyrSyncCtrl;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QWidget;

class TSyncForm : public QDialog {
    Q_OBJECT
public:
    TSyncForm(QWidget* owner, CKyrSyncCtrl& ctrl);

    // Asks for a target file; empty when cancelled. Tests replace it.
    std::function<QString()> ChooseFile;

    QComboBox* DBComboBox;
    QPushButton* BrowseButton;
    QTreeWidget* DBTreeView;
    QWidget* AnimationPanel;
    QProgressBar* LoadAnimate;
    QLabel* InfoLabel;
    QPushButton* SyncSpeedButton;
    QPushButton* ExportSpeedButton;
    QPushButton* ImportSpeedButton;
    QPushButton* CloseSpeedButton;

public slots:
    void BrowseButtonClick();
    void DBComboBoxChange(int index);
    void SyncSpeedButtonClick();
    void ExportSpeedButtonClick();
    void ImportSpeedButtonClick();
    void CloseSpeedButtonClick();

protected:
    void reject() override;  // Escape and the close box, as "Schließe"

private:
    QString DefaultChooser();
    void FillComboBox();
    void ShowTargetTree();
    void RunAction(int action);
    void SetButtonsEnabled(bool enabled);

    CKyrSyncCtrl& Ctrl;
};
