#include "app/CKyrBMainCtrl.h"

#include "analysis/CAnalyzeCtrl.h"
#include "app/CKyrDBConvertCtrl.h"
#include "analysis/CComparisonCtrl.h"
#include "analysis/CGroupAnalyzeCtrl.h"
#include "app/CKyrSyncCtrl.h"
#include "app/MainView.h"
#include "app/PasswordPrompt.h"
#include "app/WebReportsWake.h"
#include "browser/BrowserMenuStates.h"
#include "browser/BrowserText.h"
#include "browser/CKyrBDBBrowserCtrl.h"
#include "db/CKyrBDataManager.h"
#include "db/CKyrDatabase_BDE.h"
#include "db/DatabaseEvents.h"
#include "db/DatabaseOpener.h"
#include "model/Settings.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/StringTable.h"
#include "reports/TFKyrReportPreviewForm.h"
#include "web/link/CKyrQuorvexBrowserLink.h"
#include "web/link/CKyrWebCtrl.h"
#include "widgets/WorkProgress.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <QCursor>
#include <QGuiApplication>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <vector>

using platform::LoadStr;

CKyrBMainCtrl::CKyrBMainCtrl(MainView* form, Settings& settings, PasswordPrompt& passwords)
    : Form(form), settings_(settings), passwords_(passwords) {
    // A site's key that cannot be read must not be replaced by the built-in
    // one: a file enciphered with the site's key would ask for a password, and
    // a new one would be made under a key nobody meant.
    if (const std::string badKey = settings_.DatabaseKeyError(); !badKey.empty()) {
        Refuse(badKey);
        return;
    }
    std::string path = settings_.GetDatabasePath();
    // The settings supply the default path when the file names none; an empty
    // value written into the file falls back to it here and is saved at once.
    if (path.empty()) {
        path = platform::DefaultDatabasePath().string();
        settings_.SetDatabasePath(path);
        settings_.Save();
    }
    if (!PrepareDatabaseFolder(path) || !OpenDatabase(path)) return;
    // The data manager takes the database over; the browser shows its groups
    // and persons (the main window gives it its form and buttons).
    DataManager = std::make_unique<CKyrBDataManager>(nullptr, std::move(database_));
    // Without the change log neither this program nor the others sharing the
    // file would see each other's changes.
    if (const std::string missing = ChangeLogMissing(*DataManager); !missing.empty()) {
        DataManager.reset();
        Refuse(missing);
        return;
    }
    BrowserCtrl = std::make_unique<CKyrBDBBrowserCtrl>(DataManager.get(), this, MakeWebLink());
    BrowserCtrl->OnRecordsGone = &TFKyrReportPreviewForm::CloseShowingDeleted;
    BrowserCtrl->BuildTree(-1);
    BrowserCtrl->PreloadTests();  // once the window shows
}

// The browser's link to the web service. The worker's reports are handled on
// this (the GUI) thread: each wakes the event loop, which handles them.
std::unique_ptr<CKyrBrowserWebLink> CKyrBMainCtrl::MakeWebLink() {
    CKyrWebCtrl* web = CKyrWebCtrl::GetInstance();
    // As long-lived as the link, which may still wake it while the program ends.
    static WebReportsWake wake(web);
    web->SetWakeUp([] { wake.Post(); });
    // A send the user waits for: the window goes on answering until the
    // service has (the wake-up above ends each wait for an event).
    web->SetWaiter([](const std::function<bool()>& finished) {
        if (!QCoreApplication::instance()) return;
        QEventLoop loop;
        while (!finished()) loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    });
    auto link = std::make_unique<CKyrQuorvexBrowserLink>(DataManager.get(), web);
    WebLinkHost host;
    host.RefreshStatusBar = [this] { RefreshStatusBar(); };
    host.EnableTriggerTimer = [this](bool on) {
        if (!BrowserCtrl) return false;
        const bool wasOn = BrowserCtrl->TriggerTimerEnabled();
        BrowserCtrl->EnableTriggerTimer(on);
        return wasOn;
    };
    host.HoldTreeSort = [this](bool hold) {
        if (BrowserCtrl) BrowserCtrl->TreeModel().HoldSort(hold);
    };
    host.PerformTest = [this](WebVisit& visit, int personId) { return PerformTestInVisit(visit, personId); };
    host.PerformTestWithoutVisit = [this](int personId) { return PerformTestWithoutVisit(personId); };
    host.ChooseTrainingProgram = [this](const std::vector<TrainingProgramRow>& programmes) {
        return Form ? Form->ChooseTrainingProgram(programmes) : -1;
    };
    host.ShowWaiting = [this](const std::string& text) {
        if (Form) Form->ShowWaiting(text);
    };
    link->SetHost(std::move(host));
    return link;
}

// The browser goes first, with the data manager told, so that neither is ever
// left calling the other.
CKyrBMainCtrl::~CKyrBMainCtrl() {
    if (DataManager) DataManager->SetBrowser(nullptr);
    BrowserCtrl.reset();
    DataManager.reset();
}

CaKyrDatabase* CKyrBMainCtrl::Database() const {
    return DataManager ? DataManager->GetDatabase() : database_.get();
}

// The folder must exist before the database file can be made in it. The user is
// asked first; a refusal ends the start without any further message.
bool CKyrBMainCtrl::PrepareDatabaseFolder(const std::string& path) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::error_code ec;
    if (std::filesystem::is_directory(folder, ec)) return true;
    const std::string shown = (folder / "").string();
    const auto answer = platform::MessageBox(
        LoadStr(7072) + "\n" + shown + "\n" + LoadStr(7073), "Nimbara", platform::MbButtons::YesNo,
        platform::MbIcon::Question);
    if (answer != platform::MbResult::Yes) {
        Terminate();
        return false;
    }
    // All missing levels: on a fresh system even the data folder above the
    // default database folder does not exist yet.
    std::filesystem::create_directories(folder, ec);
    if (ec || !std::filesystem::is_directory(folder))
        throw std::runtime_error(LoadStr(6516) + " " + shown + " " + LoadStr(6517));
    return true;
}

// Without key, with the standard key, then with one typed password (see
// DatabaseOpener). Only a key that does not fit leads on to the next attempt,
// and finally to "Falsches Passwort!"; a damaged, locked or inaccessible file
// ends the start with the engine's reason, since no password can mend it. The
// file itself is left as it was.
bool CKyrBMainCtrl::OpenDatabase(const std::string& path) {
    std::vector<std::uint8_t> standard;
    settings_.GetDatabaseKey(standard);
    DatabaseOpener opener("Kyr Database v.2.0", standard, [this] { return TypedKey(passwords_); });
    database_ = opener.Open(path);
    if (database_) return true;
    Refuse(opener.ErrorText());
    return false;
}

std::string CKyrBMainCtrl::ChangeLogMissing(CKyrBDataManager& data) {
    CaKyrDatabase* database = data.GetDatabase();
    std::string reason;
    if (DatabaseEvents::InstallChangeLog(database, &reason)) return {};
    return platform::FormatStr(LoadStr(9607), {database->GetPath(), reason});
}

void CKyrBMainCtrl::Refuse(const std::string& message) {
    platform::MessageBox(message, "Nimbara", platform::MbButtons::Ok, platform::MbIcon::Error);
    Terminate();
}

void CKyrBMainCtrl::SetAnalysisViewActive(bool) {}

bool CKyrBMainCtrl::EnableExport(bool enable) {
    if (Form) Form->SetExportEnabled(enable);
    return true;
}

bool CKyrBMainCtrl::EnablePrint(bool enable) {
    if (Form) Form->SetPrintEnabled(enable);
    return true;
}

// No change event is handled while the dialog has the target open; after an
// action the register is read afresh, keeping the selection.
void CKyrBMainCtrl::SynchronizeDatabases() {
    if (!DataManager || !BrowserCtrl) return;
    const bool timer = BrowserCtrl->TriggerTimerEnabled();
    BrowserCtrl->EnableTriggerTimer(false);
    int result = 2;
    {
        CKyrSyncCtrl sync(*DataManager, settings_, passwords_);
        if (Form) result = Form->RunSyncDialog(sync);
    }
    if (result == 1) DataManager->ReloadRegister();
    BrowserCtrl->EnableTriggerTimer(timer);
}

// The backup controller tells each outcome, a failure or a cancel with the
// reason, in one message of its own; a further "failed" box would say it twice.
void CKyrBMainCtrl::BackupDatabase() {
    CaKyrDatabase* database = Database();
    const std::string path = database ? database->GetPath() : "";
    if (path.empty()) {
        platform::ShowMessage(LoadStr(6520));
        return;
    }
    std::unique_ptr<BackupProgressView> window = Form ? Form->CreateBackupView() : nullptr;
    WaitingBackupView waiting;
    CKyrBBackupCtrl backup(window ? *window : waiting);
    backup.SetLiveDatabase(*database);
    backup.Backup(std::filesystem::path(path).parent_path(), settings_.GetBackupPath());
}

void CKyrBMainCtrl::RefreshStatusBar() {
    if (Form) Form->InvalidateStatusBar();
}

void CKyrBMainCtrl::ShowWebImportButton() {
    if (Form) Form->ShowWebImportButton();
}

void CKyrBMainCtrl::HideWebImportButton() {
    if (Form) Form->HideWebImportButton();
}

// The web account may have been typed in just now: the link comes up at once.
void CKyrBMainCtrl::ShowSettings() {
    if (Form) Form->RunSettingsDialog(Database());
    if (BrowserCtrl) BrowserCtrl->ConnectWebLink();
}

void CKyrBMainCtrl::ShowClientForm(QWidget* form) {
    if (Form) Form->ShowClientForm(form);
}

// The commands follow the selection; the status bar names it.
void CKyrBMainCtrl::UpdateMenus() {
    if (Form && BrowserCtrl) Form->SetMenuStates(MenuStatesFor(BrowserCtrl->GetSelectionKind(), BrowserCtrl->InfoPanelKind()));
    RefreshStatusBar();
}

void CKyrBMainCtrl::AnalyseSelectedTest() {
    CKyrCompleteVavovuTest* test = BrowserCtrl ? BrowserCtrl->GetSelectedTest() : nullptr;
    if (test) AnalyseTest(*test);
}

// The view gets its own copy: the cached test may be reloaded or deleted while
// the view is docked.
void CKyrBMainCtrl::AnalyseTest(const CKyrCompleteVavovuTest& test) {
    if (!DataManager || !BrowserCtrl) return;
    if (qGuiApp) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    auto copy = std::make_unique<CKyrCompleteVavovuTest>(test);
    DataManager->LoadTestDetails(*copy);
    BrowserCtrl->DockController(std::make_unique<CAnalyzeCtrl>(std::move(copy), DataManager.get()));
    if (qGuiApp) QGuiApplication::restoreOverrideCursor();
}

void CKyrBMainCtrl::ShowTestHistory(CKyrPerson* person) {
    if (!DataManager || !BrowserCtrl || !person) return;
    if (qGuiApp) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    std::vector<CKyrCompleteVavovuTest*> tests;
    for (CKyrCompleteVavovuTest* t = DataManager->FirstTest(person); t; t = DataManager->NextTest()) tests.push_back(t);
    DataManager->LoadTestDetails(tests);
    if (tests.size() >= 2) BrowserCtrl->DockController(std::make_unique<CAnalyzeCtrl>(tests, person, DataManager.get()));
    if (qGuiApp) QGuiApplication::restoreOverrideCursor();
    if (tests.size() < 2) platform::ShowMessage(LoadStr(7074));
}

namespace {

struct WaitCursor {
    WaitCursor() {
        if (qGuiApp) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor() {
        if (qGuiApp) QGuiApplication::restoreOverrideCursor();
    }
};

void AddTestsOf(CKyrBDataManager& data, CKyrPerson& person, std::vector<CKyrCompleteVavovuTest*>& tests) {
    for (CKyrCompleteVavovuTest* t = data.FirstTest(&person); t; t = data.NextTest()) tests.push_back(t);
}

// Group order, then each person's order of tests.
std::vector<CKyrCompleteVavovuTest*> TestsOfGroup(CKyrBDataManager& data, CKyrGroup& group) {
    std::vector<CKyrCompleteVavovuTest*> tests;
    for (CKyrPerson& person : group.Persons) AddTestsOf(data, person, tests);
    return tests;
}

// The tests among the list's items, in list order. A test whose person's
// tests were never read is found once every person's are; FirstTest reads
// only those not read yet, so no test found before is replaced.
std::vector<CKyrCompleteVavovuTest*> ListedTests(CKyrBDataManager& data, const std::vector<CKyrListItem>& items) {
    bool missing = false;
    for (const CKyrListItem& item : items) missing |= item.Kind == 3 && !data.FindTestById(item.ID);
    if (missing)
        for (const CKyrGroup& group : data.Groups())
            for (const CKyrPerson& person : group.Persons) data.FirstTest(data.FindPerson(person.ID));
    std::vector<CKyrCompleteVavovuTest*> tests;
    for (const CKyrListItem& item : items)
        if (item.Kind == 3)
            if (CKyrCompleteVavovuTest* t = data.FindTestById(item.ID)) tests.push_back(t);
    return tests;
}

void TooFewTests() { platform::MessageBox(LoadStr(7074)); }

}  // namespace

// How many tests the comparison will hold, counted without reading them.
int CKyrBMainCtrl::TestsToCompare() {
    const int panel = BrowserCtrl->InfoPanelKind();
    if (panel == -2 || panel == -1) {
        const auto& items = BrowserCtrl->ListModel().Items();
        return int(std::count_if(items.begin(), items.end(), [](const CKyrListItem& i) { return i.Kind == 3; }));
    }
    if (BrowserCtrl->GetSelectionKind() == 1)
        return BrowserCtrl->CurrentGroup() ? DataManager->CountTests(BrowserCtrl->CurrentGroup(), nullptr) : 0;
    if (BrowserCtrl->GetSelectionKind() >= 2)
        return BrowserCtrl->CurrentPerson() ? DataManager->CountTests(nullptr, BrowserCtrl->CurrentPerson()) : 0;
    return 0;
}

// A large comparison says what it does while it loads. Its window is put on
// screen before any test is taken from the cache, since that costs a round of
// events that might change the cache.
void CKyrBMainCtrl::CompareTests() {
    if (!DataManager || !BrowserCtrl) return;
    std::unique_ptr<WorkProgress> progress;
    if (Form && TestsToCompare() >= kComparisonProgressFrom) progress = Form->StartWork(LoadStr(9961), 3);
    const auto step = [&progress] {
        if (progress) progress->Step();
    };
    std::vector<CKyrCompleteVavovuTest*> tests;
    std::string source;
    CKyrGroup* group = nullptr;
    CKyrPerson* person = nullptr;
    {
        const WaitCursor wait;
        const int panel = BrowserCtrl->InfoPanelKind();
        if (panel == -2 || panel == -1) {
            tests = ListedTests(*DataManager, BrowserCtrl->ListModel().Items());
            source = LoadStr(panel == -2 ? 7075 : 7076);
        } else if (BrowserCtrl->GetSelectionKind() == 1) {
            group = BrowserCtrl->CurrentGroup();
            if (group) {
                source = group->Name;
                tests = TestsOfGroup(*DataManager, *group);
            }
        } else if (BrowserCtrl->GetSelectionKind() >= 2) {
            person = BrowserCtrl->CurrentPerson();
            if (person) {
                source = PersonTreeText(*person);
                AddTestsOf(*DataManager, *person, tests);
            }
        }
        step();
        DataManager->LoadTestDetails(tests);
        step();
    }
    if (tests.size() < 2) {
        progress.reset();
        return TooFewTests();
    }
    const WaitCursor wait;
    auto comparison = std::make_unique<CComparisonCtrl>(tests, DataManager.get(), source);
    comparison->SetGroup(group);
    comparison->SetPerson(person);
    step();
    BrowserCtrl->DockController(std::move(comparison));
}

void CKyrBMainCtrl::ShowGroupHistory(CKyrGroup* group) {
    if (!DataManager || !BrowserCtrl || !group) return;
    std::vector<CKyrCompleteVavovuTest*> tests = TestsOfGroup(*DataManager, *group);
    if (tests.size() < 2) return TooFewTests();
    const WaitCursor wait;
    BrowserCtrl->DockController(std::make_unique<CGroupAnalyzeCtrl>(*group, DataManager.get(), tests));
}

bool CKyrBMainCtrl::GetSelectedGroupName(std::string& name) const {
    CKyrGroup* group = BrowserCtrl ? BrowserCtrl->CurrentGroup() : nullptr;
    if (group) name = group->Name;
    return group != nullptr;
}

bool CKyrBMainCtrl::GetSelectedPersonName(std::string& name) const {
    CKyrPerson* person = BrowserCtrl ? BrowserCtrl->CurrentPerson() : nullptr;
    if (person) name = PersonTreeText(*person);
    return person != nullptr;
}

bool CKyrBMainCtrl::GetSelectedTestName(std::string& name) const {
    CKyrCompleteVavovuTest* test = BrowserCtrl ? BrowserCtrl->CurrentTest() : nullptr;
    if (test) name = test->Name;
    return test != nullptr;
}
std::string CKyrBMainCtrl::GetLastImportTimeText() const {
    return BrowserCtrl ? BrowserCtrl->GetLastImportTimeText() : "00:00:00";
}

// No change-log poll runs from the file dialog to the reload: the import's own
// rows come back as events once the register has been read afresh.
void CKyrBMainCtrl::ImportOldDatabase() {
    if (!Form || !DataManager || !BrowserCtrl) return;
    const CaKyrDBBrowserCtrl::TriggerTimerHold hold(*BrowserCtrl);
    const std::string file = Form->ChooseOldDatabaseFile();
    if (file.empty()) return;
    const auto view = Form->CreateConvertView();
    if (view && CKyrDBConvertCtrl::Run(*DataManager, *view, file)) DataManager->ReloadRegister();
}
