#pragma once
// The controller of the main window: at construction it finds or creates the
// database folder and opens the database; afterwards it carries out the main
// window's commands. It holds no widget: it talks to the window through MainView.
#include "app/CKyrMainCtrl.h"

#include <cstddef>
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
class CKyrBrowserWebLink;
class CKyrPerson;
class WebVisit;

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
    void HideWebImportButton() override;
    void ShowClientForm(QWidget* form) override;
    void UpdateMenus() override;
    // Docks the history of the person's tests, details loaded; refused with a
    // message for fewer than two tests.
    void ShowTestHistory(CKyrPerson* person) override;
    void AnalyseSelectedTest() override;
    // Docks the single-test view of a copy of `test`, details loaded.
    void AnalyseTest(const CKyrCompleteVavovuTest& test);
    void ImportOldDatabase() override;
    // Docks the comparison of the tests listed in the basket or the search
    // results, else of the selected group's or person's tests; from
    // kComparisonProgressFrom tests on with a progress window.
    void CompareTests();
    static constexpr int kComparisonProgressFrom = 1000;
    // Docks the history of the tests of all the group's persons.
    void ShowGroupHistory(CKyrGroup* group) override;

    // The settings dialog.
    void ShowSettings();
    // Zips the database folder into the backup folder of the settings.
    void BackupDatabase();

    // "Wechsle Datenbank": the file chosen in the window's file dialog opens in
    // place of the open database (SwitchDatabase); false when nothing changed.
    // Refused while a test is being sent: the send holds the link and the
    // data manager of the open file.
    bool ChangeDatabase() override;
    // A test is being sent to the web service (the window answers meanwhile);
    // the window closes only after it, CancelWebSend ending it at once.
    bool IsSendingToWebService() const;
    void CancelWebSend();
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

    // "Test durchführen": measures the browser's current person (from the
    // member's visit when the web link calls); true when a test was saved.
    bool PerformTest(WebVisit* visit = nullptr);
    // The web link's measurement within a member's visit: the person of the
    // hand-over is selected and measured, whatever the browser shows now.
    bool PerformTestInVisit(WebVisit& visit, int personId);
    // The web link's measurement of a linked person without a visit (the
    // service could not open one and the user chose to measure anyway).
    bool PerformTestWithoutVisit(int personId);
    // "Test manuell hinzufügen"; true when a test was saved.
    bool AddTestManually();

protected:
    // The web link's part of a measurement. A person linked to a member of the
    // web service is measured from the member's visit; true when the person is
    // linked (the measurement does not start here then; the web link asks for
    // the member's visit, or the person is refused while it is not connected).
    virtual bool MeasureFromVisit(CKyrPerson& person);
    // Measures the browser's current person; a linked one is handed to the web
    // link first when `handOver` holds.
    bool Measure(WebVisit* visit, bool handOver);
    bool SelectHandedOver(int personId);
    // After a measurement from a visit: the test goes into the visit, and the
    // web link decides whether the visit ends.
    virtual void RecordTestInVisit(WebVisit& visit, CKyrCompleteVavovuTest& test);

private:
    // Returns false when the start must end here.
    bool PrepareDatabaseFolder(const std::string& path);
    bool OpenDatabase(const std::string& path);
    // Ends the start after telling the user why the file cannot be used.
    void Refuse(const std::string& message);
    // Why the file's change log and its triggers are missing, as the message
    // to show; empty when they are in place.
    static std::string ChangeLogMissing(CKyrBDataManager& data);
    void Terminate() { terminated_ = true; }
    std::unique_ptr<CKyrBrowserWebLink> MakeWebLink();
    void TellWritesLeftWaiting(const std::string& file, std::size_t count, std::size_t refused);
    static bool SameFile(const std::string& a, const std::string& b);
    // Offers to edit a missing height before a measurement; the person in the
    // model changes only once the edited copy was written.
    void AskForHeight(CKyrPerson& person);
    void ShowPersonInTree(const CKyrPerson& person);
    int TestsToCompare();

    MainView* Form;
    Settings& settings_;
    PasswordPrompt& passwords_;
    // The open database until the data manager takes it over.
    std::unique_ptr<CKyrDatabase_BDE> database_;
    std::unique_ptr<CKyrBDataManager> DataManager;
    std::unique_ptr<CKyrBDBBrowserCtrl> BrowserCtrl;
    bool terminated_ = false;
};
