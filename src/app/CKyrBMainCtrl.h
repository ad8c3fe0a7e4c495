#pragma once
// The controller of the main window: at construction it finds or creates the
// database folder and opens the database; afterwards it carries out the main
// window's commands. It holds no widget: it talks to the window through MainView.
#include "app/CKyrMainCtrl.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CBaseKyrDataManager;
class CKyrDockableCtrl;
class CKyrGroup;
class CKyrPerson;
class WebVisit;
class MainView;
class PasswordPrompt;
class Settings;
class CaKyrDatabase;
class CKyrDatabase_BDE;
class CKyrBDataManager;
class CKyrBDBBrowserCtrl;
class CKyrCompleteVavovuTest;

// The dialogs that store a new test: the measurement and manual entry.
class CKyrTestDialogs {
public:
    virtual ~CKyrTestDialogs() = default;
    // Modal; the stored test (the data manager's), or null when none was saved.
    virtual CKyrCompleteVavovuTest* PerformTest(CKyrBDataManager& data, CKyrPerson& person) = 0;
    virtual CKyrCompleteVavovuTest* AddTestManually(CKyrBDataManager& data, CKyrPerson& person) = 0;
};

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
    // What the status bar shows of the browser's selection; false when nothing
    // of that kind is current.
    bool GetSelectedGroupName(std::string& name) const;
    bool GetSelectedPersonName(std::string& name) const;
    bool GetSelectedTestName(std::string& name) const;
    // The time of the last member import, "00:00:00" before the first.
    std::string GetLastImportTimeText() const;

    // --- The workbench's commands -------------------------------------------
    // Parts of the program built elsewhere; a command whose part is not set
    // stays disabled and does nothing.
    using TestHistoryFactory = std::function<std::unique_ptr<CKyrDockableCtrl>(
        const std::vector<CKyrCompleteVavovuTest*>& tests, CKyrPerson* person, CBaseKyrDataManager* data)>;
    using GroupHistoryFactory = std::function<std::unique_ptr<CKyrDockableCtrl>(
        CKyrGroup* group, CBaseKyrDataManager* data, const std::vector<CKyrCompleteVavovuTest*>& tests)>;
    static TestHistoryFactory TestHistoryView;
    static GroupHistoryFactory GroupHistoryView;
    static std::shared_ptr<CKyrTestDialogs> TestDialogs;

    // The comparison of the tests listed in the basket or the search results,
    // or of the selected group's or person's tests.
    void CompareTests() override;
    void ShowTestHistory(CKyrPerson* person) override;
    void ShowGroupHistory(CKyrGroup* group) override;
    bool HasTestHistory() const override { return TestHistoryView != nullptr; }
    bool HasGroupHistory() const override { return GroupHistoryView != nullptr; }
    // The measurement of the current person, from the member's visit when the
    // web link gives one; true when a test was saved.
    bool PerformTest(WebVisit* visit = nullptr);
    bool AddTestManually();
    bool CanTakeTests() const { return TestDialogs != nullptr; }
    bool ChangeDatabase() override;
    // Opens the file in place of the open database; on failure the user is
    // told why and the open database stays as it was.
    bool SwitchDatabase(const std::string& path);
    // Forwarded to the browser and the docked analysis view.
    void Print();
    void PrintPreview();
    void ExportData();
    void DeleteSelected();
    void EditSelected();
    void AddPerson();
    void AddGroup();
    int GetSelectionKind() const;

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
    // The tests of the basket or search list, or of the selection; the name of
    // their source; the group or person compared (tree selections only).
    struct Comparison {
        std::vector<CKyrCompleteVavovuTest*> Tests;
        std::string Source;
        CKyrGroup* Group = nullptr;
        CKyrPerson* Person = nullptr;
    };
    Comparison CollectComparison();
    std::vector<CKyrCompleteVavovuTest*> PersonTests(CKyrPerson* person, bool withDetails);
    // The person for a new test shown in the tree; null without a current person.
    CKyrPerson* PersonForNewTest();
    // True when the measurement goes through the web link instead (or is refused).
    bool HandedToWebLink(CKyrPerson& person);
    void AskForMissingHeight(CKyrPerson& person);

    MainView* Form;
    Settings& settings_;
    PasswordPrompt& passwords_;
    // The open database until the data manager takes it over.
    std::unique_ptr<CKyrDatabase_BDE> database_;
    std::unique_ptr<CKyrBDataManager> DataManager;
    std::unique_ptr<CKyrBDBBrowserCtrl> BrowserCtrl;
    bool terminated_ = false;
};
