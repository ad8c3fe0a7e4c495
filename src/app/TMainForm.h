#pragma once
// The main window. It owns the main controller and forwards the menu and tool
// bar commands to it; closing, printer set-up, the manual and the about box it
// handles itself. Commands whose parts are not in this edition yet stay disabled.
#include "app/MainView.h"
#include "browser/TTrainingProgramSelectionForm.h"

#include <QMainWindow>
#include <memory>

class CKyrBMainCtrl;
class PasswordPrompt;
class Settings;
class TMainStatusBar;
class TSplashForm;
class QAction;
class QActionGroup;
class QMenu;
class QStackedWidget;
class QToolBar;
class QToolButton;

class TMainForm : public QMainWindow, public MainView {
    Q_OBJECT
public:
    // Builds the window and the controller, which opens the database. When the
    // start ended early, IsTerminated() is true and nothing more may run.
    // Throws what the controller throws (the folder cannot be created).
    TMainForm(Settings& settings, PasswordPrompt& passwords, TSplashForm* splash = nullptr);
    ~TMainForm() override;

    bool IsTerminated() const;
    CKyrBMainCtrl* MainCtrl() const { return mainCtrl_.get(); }

    // MainView
    void SetExportEnabled(bool enable) override;
    void SetPrintEnabled(bool enable) override;
    void InvalidateStatusBar() override;
    std::string ChooseDatabaseFile(const std::string& folder) override;
    void ShowWebImportButton() override;
    void HideWebImportButton() override;
    void ShowClientForm(QWidget* form) override;
    void SetMenuStates(const CKyrMenuStates& states) override;
    std::string ChooseOldDatabaseFile() override;
    std::unique_ptr<DBConvertView> CreateConvertView() override;
    void RunSettingsDialog(CaKyrDatabase* database) override;
    std::unique_ptr<BackupProgressView> CreateBackupView() override;
    std::unique_ptr<WorkProgress> StartWork(const std::string& text, int steps) override;
    int RunSyncDialog(CKyrSyncCtrl& sync) override;
    CKyrCompleteVavovuTest* RunTestDialog(CKyrBDataManager& dataManager, CKyrPerson& person, bool manual) override;
    int ChooseTrainingProgram(const std::vector<TrainingProgramRow>& programmes) override {
        return TTrainingProgramSelectionForm::Choose(this, programmes);
    }
    void ShowWaiting(const std::string& text) override;

    // Menus.
    QMenu* FilePopupMenu;
    QMenu* TestPopupMenu;
    QMenu* AnalysisPopupMenu;
    QMenu* HelpPopupMenu;
    QMenu* BackPopupMenu;
    QMenu* ForwardPopupMenu;
    QAction *AddGroupItem, *RemoveGroupItem, *ViewEditGroupItem, *AddPersonItem,
        *RemovePersonItem, *ViewEditPersonItem, *Settings1, *Backup1, *ExportDataItem,
        *Printersetup1, *PrintPreviewItem, *PrintItem, *Exit1;
    QAction *AddTestManuallyItem, *PerformTestItem;
    QAction *ContainerAnalysis, *TestAnalysis1, *Compare1;
    QAction *MenuItem1, *MenuItem2;

    // Tool buttons.
    QToolButton *BackToolButton, *ForwardToolButton, *UpToolButton;
    QToolButton *DatabaseToolButton, *SearchToolButton, *ContainerToolButton, *TrainerToolButton;
    QToolButton *ExportDataToolButton, *PrintToolButton, *PrintPreviewToolButton;
    QToolButton *DeleteToolButton, *PerformTestToolButton, *ListViewsToolButton;
    QToolButton* ImportKyrQuorvexToolButton;
    QAction* ImportKyrQuorvexAction;  // its place in the tool bar; hidden at start
    QToolBar* ButtonsToolBar;
    TMainStatusBar* MainStatusBar;
    // Holds the browser's place in the client area until the browser shows itself.
    QWidget* BrowserPlaceholder;

public slots:
    void Settings1Click();
    void Backup1Click();
    void Exit1Click();
    void Printersetup1Click();
    void MenuItem1Click();
    void MenuItem2Click();

protected:
    // A send to the web service under way is ended first and its outcome
    // told; the window closes after it.
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildMenus();
    void BuildToolBar();
    void ConnectBrowserCommands();
    void ConnectAnalysisCommands();
    QToolButton* AddButton(const QString& icon, const QString& caption, const QString& hint,
                           bool showCaption);

    Settings& settings_;
    PasswordPrompt& passwords_;
    std::unique_ptr<CKyrBMainCtrl> mainCtrl_;
    QActionGroup* viewGroup_ = nullptr;
    QStackedWidget* clientArea_ = nullptr;
};
