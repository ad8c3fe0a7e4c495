// The main window's commands that act on the browser's selection: the
// comparison, the histories, the measurement and manual entry, another
// database file, and the commands forwarded to the browser.
#include "analysis/CComparisonCtrl.h"
#include "app/CKyrBMainCtrl.h"
#include "app/DatabaseSwitch.h"
#include "app/MainView.h"
#include "browser/CKyrBDBBrowserCtrl.h"
#include "db/CKyrBDataManager.h"
#include "model/Settings.h"
#include "platform/MessageBox.h"
#include "platform/StringTable.h"

#include <QCursor>
#include <QGuiApplication>

#include <filesystem>

using platform::LoadStr;

CKyrBMainCtrl::TestHistoryFactory CKyrBMainCtrl::TestHistoryView;
CKyrBMainCtrl::GroupHistoryFactory CKyrBMainCtrl::GroupHistoryView;
std::shared_ptr<CKyrTestDialogs> CKyrBMainCtrl::TestDialogs;

namespace {

// The hourglass while a command runs; the arrow afterwards.
class Hourglass {
public:
    Hourglass() {
        if (qGuiApp) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~Hourglass() {
        if (qGuiApp) QGuiApplication::restoreOverrideCursor();
    }
    Hourglass(const Hourglass&) = delete;
    Hourglass& operator=(const Hourglass&) = delete;
};

}  // namespace

// --- Analyses ------------------------------------------------------------------

std::vector<CKyrCompleteVavovuTest*> CKyrBMainCtrl::PersonTests(CKyrPerson* person, bool withDetails) {
    std::vector<CKyrCompleteVavovuTest*> tests;
    for (CKyrCompleteVavovuTest* t = person ? DataManager->FirstTest(person) : nullptr; t; t = DataManager->NextTest())
        tests.push_back(t);
    if (withDetails)
        for (CKyrCompleteVavovuTest* t : tests) DataManager->LoadTestDetails(*t);
    return tests;
}

CKyrBMainCtrl::Comparison CKyrBMainCtrl::CollectComparison() {
    Comparison c;
    const int panel = BrowserCtrl->InfoPanelKind();
    if (panel == -2 || panel == -1) {
        c.Source = LoadStr(panel == -2 ? 7075 : 7076);
        for (const CKyrListItem& item : BrowserCtrl->ListModel().Items()) {
            CKyrCompleteVavovuTest* test = BrowserCtrl->TestOfItem(item);
            if (!test) continue;
            DataManager->LoadTestDetails(*test);
            c.Tests.push_back(test);
        }
        return c;
    }
    const int kind = BrowserCtrl->GetSelectionKind();
    if (kind == 1 && (c.Group = BrowserCtrl->CurrentGroup())) {
        c.Source = c.Group->Name;
        for (CKyrPerson& person : c.Group->Persons) {
            const auto tests = PersonTests(&person, true);
            c.Tests.insert(c.Tests.end(), tests.begin(), tests.end());
        }
    } else if ((kind == 2 || kind == 3) && (c.Person = BrowserCtrl->CurrentPerson())) {
        c.Source = c.Person->LastName + " " + c.Person->FirstName;
        c.Tests = PersonTests(c.Person, true);
    }
    return c;
}

// Fewer than two tests leave the docked view as it is.
void CKyrBMainCtrl::CompareTests() {
    if (!DataManager || !BrowserCtrl) return;
    Hourglass wait;
    Comparison c = CollectComparison();
    if (c.Tests.size() < 2) {
        platform::ShowMessage(LoadStr(7074));
        return;
    }
    auto ctrl = std::make_unique<CComparisonCtrl>(c.Tests, DataManager.get(), c.Source);
    const bool tree = BrowserCtrl->InfoPanelKind() >= 0;
    if (tree) {
        ctrl->SetGroup(c.Group);
        ctrl->SetPerson(c.Person);
    }
    BrowserCtrl->DockController(std::move(ctrl));
}

void CKyrBMainCtrl::ShowTestHistory(CKyrPerson* person) {
    if (!DataManager || !BrowserCtrl || !person || !TestHistoryView) return;
    std::vector<CKyrCompleteVavovuTest*> tests;
    {
        Hourglass wait;
        tests = PersonTests(person, true);
        if (tests.size() >= 2) BrowserCtrl->DockController(TestHistoryView(tests, person, DataManager.get()));
    }
    if (tests.size() < 2) platform::ShowMessage(LoadStr(7074));
}

void CKyrBMainCtrl::ShowGroupHistory(CKyrGroup* group) {
    if (!DataManager || !BrowserCtrl || !group || !GroupHistoryView) return;
    std::vector<CKyrCompleteVavovuTest*> tests;
    {
        Hourglass wait;
        for (CKyrPerson& person : group->Persons) {
            const auto own = PersonTests(&person, false);
            tests.insert(tests.end(), own.begin(), own.end());
        }
        if (tests.size() >= 2) BrowserCtrl->DockController(GroupHistoryView(group, DataManager.get(), tests));
    }
    if (tests.size() < 2) platform::ShowMessage(LoadStr(7074));
}

// --- Taking a test ---------------------------------------------------------------

CKyrPerson* CKyrBMainCtrl::PersonForNewTest() {
    CKyrPerson* person = BrowserCtrl ? BrowserCtrl->CurrentPerson() : nullptr;
    if (!person) return nullptr;
    if (!BrowserCtrl->GetSelectedTreePerson()) BrowserCtrl->SelectCurrentPerson();
    return BrowserCtrl->CurrentPerson();
}

// A member of the web service is measured from the member's visit, which the
// link asks for and hands back to PerformTest; without the link, not at all.
bool CKyrBMainCtrl::HandedToWebLink(CKyrPerson& person) {
    CKyrQuorvexLink link;
    if (!DataManager->FindQuorvexLinkByLocalId(person.ID, link)) return false;
    CKyrBrowserWebLink& web = BrowserCtrl->WebLink();
    if (web.IsConnected())
        web.RequestLastVisit(link.GetQuorvexId());
    else
        platform::ShowMessage(LoadStr(7241));
    return true;
}

// The person is edited on a copy and taken into the model only once its row
// is written; the measurement goes on in any case.
void CKyrBMainCtrl::AskForMissingHeight(CKyrPerson& person) {
    if (person.Height > 0) return;  // none given, or no value
    if (platform::MessageBox(LoadStr(7240), LoadStr(7239), platform::MbButtons::YesNo, platform::MbIcon::None) !=
        platform::MbResult::Yes)
        return;
    CKyrPerson edited = person;
    if (BrowserCtrl->EditPerson(&edited) && DataManager->UpdatePerson(edited)) person.CopyValues(edited);
}

bool CKyrBMainCtrl::PerformTest(WebVisit* visit) {
    if (!BrowserCtrl || !BrowserCtrl->CurrentPerson() || !TestDialogs) return false;
    const bool timer = BrowserCtrl->TriggerTimerEnabled();
    BrowserCtrl->EnableTriggerTimer(false);
    CKyrCompleteVavovuTest* stored = nullptr;
    CKyrPerson* person = BrowserCtrl->CurrentPerson();
    if (visit || !HandedToWebLink(*person)) {
        AskForMissingHeight(*person);
        person = PersonForNewTest();
        if (person) stored = TestDialogs->PerformTest(*DataManager, *person);
    }
    if (stored) {
        BrowserCtrl->AddTestToList(*stored);
        AnalyseSelectedTest();
        if (visit) {
            BrowserCtrl->WebLink().RecordTestInVisit(visit, stored);
            BrowserCtrl->WebLink().CheckVisitEnd(visit);
        }
    }
    BrowserCtrl->EnableTriggerTimer(timer);
    return stored != nullptr;
}

bool CKyrBMainCtrl::AddTestManually() {
    if (!TestDialogs) return false;
    CKyrPerson* person = PersonForNewTest();
    CKyrCompleteVavovuTest* stored = person ? TestDialogs->AddTestManually(*DataManager, *person) : nullptr;
    if (stored) BrowserCtrl->AddTestToList(*stored);
    return stored != nullptr;
}

// --- Another database file ---------------------------------------------------------

bool CKyrBMainCtrl::ChangeDatabase() {
    if (!BrowserCtrl || !Form) return false;
    const bool timer = BrowserCtrl->TriggerTimerEnabled();
    BrowserCtrl->EnableTriggerTimer(false);
    const std::string folder = std::filesystem::path(settings_.GetDatabasePath()).parent_path().string();
    const auto file = Form->ChooseDatabaseFile(folder);
    const bool changed = file && SwitchDatabase(*file);
    BrowserCtrl->EnableTriggerTimer(timer);
    return changed;
}

// The new file gets a data manager of its own; the old one is given up only
// once the new file is open, and the program goes on with it.
bool CKyrBMainCtrl::SwitchDatabase(const std::string& path) {
    if (!DataManager || !BrowserCtrl) return false;
    std::vector<std::uint8_t> standard;
    settings_.GetDatabaseKey(standard);
    DatabaseSwitch opener(DataManager->GetDatabase()->CopyKey(), standard, passwords_);
    std::unique_ptr<CKyrDatabase_BDE> database = opener.Open(path);
    if (!database) {
        platform::MessageBox(opener.ErrorText() + "\n" + LoadStr(9640), "Nimbara", platform::MbButtons::Ok,
                             platform::MbIcon::Error);
        return false;
    }
    Hourglass wait;
    auto manager = std::make_unique<CKyrBDataManager>(nullptr, std::move(database));
    DataManager->SetBrowser(nullptr);
    BrowserCtrl->ChangeDataManager(manager.get());
    DataManager = std::move(manager);
    settings_.SetDatabasePath(path);
    if (!settings_.Save())
        platform::MessageBox(platform::FormatStr(LoadStr(9003), {settings_.LastError()}), "Nimbara",
                             platform::MbButtons::Ok, platform::MbIcon::Error);
    return true;
}

// --- Forwarded commands ---------------------------------------------------------------

void CKyrBMainCtrl::Print() {
    if (BrowserCtrl) BrowserCtrl->PrintAnalysis();
}

void CKyrBMainCtrl::PrintPreview() {
    if (BrowserCtrl) BrowserCtrl->PreviewAnalysis();
}

void CKyrBMainCtrl::ExportData() {
    if (BrowserCtrl) BrowserCtrl->ExportAnalysis();
}

void CKyrBMainCtrl::DeleteSelected() {
    if (BrowserCtrl) BrowserCtrl->DeleteSelected();
}

void CKyrBMainCtrl::EditSelected() {
    if (BrowserCtrl) BrowserCtrl->EditSelected();
}

void CKyrBMainCtrl::AddPerson() {
    if (BrowserCtrl) BrowserCtrl->AddPerson();
}

void CKyrBMainCtrl::AddGroup() {
    if (BrowserCtrl) BrowserCtrl->AddGroup();
}

int CKyrBMainCtrl::GetSelectionKind() const { return BrowserCtrl ? BrowserCtrl->GetSelectionKind() : 0; }
