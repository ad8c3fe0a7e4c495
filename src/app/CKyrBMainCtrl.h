#pragma once
// The controller of the main window: at construction it finds or creates the
// database folder and opens the database; afterwards it carries out the main
// window's commands. It holds no widget: it talks to the window through MainView.
#include "app/CKyrMainCtrl.h"

#include <memory>
#include <string>

class MainView;
class PasswordPrompt;
class Settings;
class CaKyrDatabase;
class CKyrDatabase_BDE;
class CKyrBDataManager;
class CKyrBDBBrowserCtrl;
class CKyrCompleteVavovuTest;

class CKyrBMainCtrl : public CKyrMainCtrl {
public:
    // May ask questions; may end the start early (IsTerminated) or throw
    // std::runtime_error with the text the user is to read.
    CKyrBMainCtrl(MainView* form, Settings& settings, PasswordPrompt& passwords);
    ~CKyrBMainCtrl() override;

    // True when the start ended early (folder declined, wrong password): the
    // program must end without any further dialog.
    bool IsTerminated() const { return terminated_; }
    // The open database, or null.
    CaKyrDatabase* Database() const;
    // The data manager and the browser controller; null when the start ended early.
    CKyrBDataManager* GetDataManager() const { return DataManager.get(); }
    CKyrBDBBrowserCtrl* GetBrowserCtrl() const { return BrowserCtrl.get(); }

    void SetAnalysisViewActive(bool active) override;
    bool EnableExport(bool enable) override;
    bool EnablePrint(bool enable) override;
    void SynchronizeDatabases() override;
    void RefreshStatusBar() override;
    void ShowWebImportButton() override;
    void ShowClientForm(QWidget* form) override;
    void UpdateMenus() override;
    void AnalyseSelectedTest() override;
    // Docks the single-test view of a copy of `test`, details loaded.
    void AnalyseTest(const CKyrCompleteVavovuTest& test);

    // The settings dialog.
    void ShowSettings();
    // Zips the database folder into the backup folder of the settings.
    void BackupDatabase();

    // "Wechsle Datenbank": the file chosen in the window's file dialog opens in
    // place of the open database (SwitchDatabase); false when nothing changed.
    bool ChangeDatabase() override;
    // On failure the user is told why and the open database stays as it was.
    bool SwitchDatabase(const std::string& path);
    // Print, preview and export of the docked analysis view.
    void Print();
    void PrintPreview();
    void ExportData();
    int GetSelectionKind() const;
    // What the status bar shows of the browser's selection; false when nothing
    // of that kind is current.
    bool GetSelectedGroupName(std::string& name) const;
    bool GetSelectedPersonName(std::string& name) const;
    bool GetSelectedTestName(std::string& name) const;
    // The time of the last member import, "00:00:00" before the first.
    std::string GetLastImportTimeText() const;

private:
    // Returns false when the start must end here.
    bool PrepareDatabaseFolder(const std::string& path);
    bool OpenDatabase(const std::string& path);
    // One attempt with the key the database object holds.
    enum class Attempt { Readable, KeyRejected, Failed };
    Attempt TryOpen(const std::string& path);
    bool CreateDatabase(const std::string& path);
    void UseStandardKey();
    // Ends the start after telling the user why the file cannot be used.
    void CannotOpen(const std::string& path, const std::string& reason);
    void Terminate() { terminated_ = true; }

    MainView* Form;
    Settings& settings_;
    PasswordPrompt& passwords_;
    // The open database until the data manager takes it over.
    std::unique_ptr<CKyrDatabase_BDE> database_;
    std::unique_ptr<CKyrBDataManager> DataManager;
    std::unique_ptr<CKyrBDBBrowserCtrl> BrowserCtrl;
    bool terminated_ = false;
};
