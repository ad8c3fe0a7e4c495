#pragma once
// What the main controller needs of the main window. The window implements it;
// tests implement it with a recorder, so the controller runs without a display.
#include "app/DBConvertView.h"
#include "browser/CKyrBrowserWebLink.h"
#include "db/CKyrBBackupCtrl.h"
#include "widgets/WorkProgress.h"

#include <memory>
#include <string>

class QWidget;
class CaKyrDatabase;
class CKyrSyncCtrl;
class CKyrBDataManager;
class CKyrCompleteVavovuTest;
class CKyrPerson;
struct CKyrMenuStates;

class MainView {
public:
    virtual ~MainView() = default;
    // The tool button and menu item of the export.
    virtual void SetExportEnabled(bool enable) = 0;
    // The two print items and their tool buttons.
    virtual void SetPrintEnabled(bool enable) = 0;
    // Asks the status bar to be drawn again.
    virtual void InvalidateStatusBar() = 0;
    // Shows the tool button that tells that the web link is active.
    virtual void ShowWebImportButton() = 0;
    // Hides it again: the link is down (another database file, until its link is up).
    virtual void HideWebImportButton() {}
    // The file dialog "Load database", starting in `folder`; a file that does
    // not exist yet may be named. Empty when cancelled.
    virtual std::string ChooseDatabaseFile(const std::string& /*folder*/) { return {}; }
    // Puts `form` into the client area, hiding the one shown so far; null hides it.
    virtual void ShowClientForm(QWidget* form) = 0;
    // The commands' states for the browser's selection.
    virtual void SetMenuStates(const CKyrMenuStates& /*states*/) {}
    // A table file of the old database, as the user picks it; empty when cancelled.
    virtual std::string ChooseOldDatabaseFile() { return {}; }
    // The options and progress dialog of the old database's import.
    virtual std::unique_ptr<DBConvertView> CreateConvertView() { return nullptr; }
    // The modal settings dialog; `database` is the open database or null.
    virtual void RunSettingsDialog(CaKyrDatabase* database) = 0;
    // The backup's progress window; null runs the backup without one.
    virtual std::unique_ptr<BackupProgressView> CreateBackupView() { return nullptr; }
    // A window that names long work on the GUI thread and counts its `steps`
    // (WorkProgress); null runs the work without one.
    virtual std::unique_ptr<WorkProgress> StartWork(const std::string& /*text*/, int /*steps*/) { return nullptr; }
    // The modal copying dialog over the controller: 1 after an action ran, 2 when closed.
    virtual int RunSyncDialog(CKyrSyncCtrl& /*sync*/) { return 2; }
    // The modal measurement dialog, or with `manual` the manual entry, for the
    // person; the stored test (the data manager's) or null when none was saved.
    virtual CKyrCompleteVavovuTest* RunTestDialog(CKyrBDataManager& /*dataManager*/, CKyrPerson& /*person*/,
                                                  bool /*manual*/) {
        return nullptr;
    }
    // The modal choice among a member's training programmes: the chosen row, or -1.
    virtual int ChooseTrainingProgram(const std::vector<TrainingProgramRow>& /*programmes*/) { return -1; }
    // The program waits for the web service while the window goes on
    // answering: the status bar says on what, the cursor shows the wait; an
    // empty text ends it.
    virtual void ShowWaiting(const std::string& /*text*/) {}
};
