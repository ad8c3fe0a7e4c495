// The main controller's measurement commands.
#include "app/CKyrBMainCtrl.h"
#include "app/MainView.h"
#include "browser/CKyrBDBBrowserCtrl.h"
#include "db/CKyrBDataManager.h"
#include "model/CKyrPerson.h"
#include "platform/MessageBox.h"
#include "platform/StringTable.h"

using platform::LoadStr;

namespace {

// Stops the browser's trigger timer for a command's lifetime: nothing reloads
// the model under the open dialog.
class TriggerTimerOff {
public:
    explicit TriggerTimerOff(CKyrBDBBrowserCtrl& browser) : browser_(browser), wasOn_(browser.TriggerTimerEnabled()) {
        browser_.EnableTriggerTimer(false);
    }
    ~TriggerTimerOff() {
        if (wasOn_) browser_.EnableTriggerTimer(true);
    }
    TriggerTimerOff(const TriggerTimerOff&) = delete;
    TriggerTimerOff& operator=(const TriggerTimerOff&) = delete;

private:
    CKyrBDBBrowserCtrl& browser_;
    bool wasOn_;
};

}  // namespace

bool CKyrBMainCtrl::PerformTest(WebVisit* visit) { return Measure(visit, visit == nullptr); }

bool CKyrBMainCtrl::Measure(WebVisit* visit, bool handOver) {
    CKyrPerson* person = BrowserCtrl ? BrowserCtrl->CurrentPerson() : nullptr;
    if (!person || !Form) return false;
    TriggerTimerOff timerOff(*BrowserCtrl);
    if (handOver && MeasureFromVisit(*person)) return false;
    if (person->Height <= 0) AskForHeight(*person);
    ShowPersonInTree(*person);
    CKyrCompleteVavovuTest* test = Form->RunTestDialog(*DataManager, *person, false);
    if (!test) return false;
    BrowserCtrl->AddTestToList(*test);
    AnalyseSelectedTest();
    if (visit) RecordTestInVisit(*visit, *test);
    return true;
}

// The timer is stopped here too: a poll during the dialog would free the
// person whom the dialog stores its test for.
bool CKyrBMainCtrl::AddTestManually() {
    CKyrPerson* person = BrowserCtrl ? BrowserCtrl->CurrentPerson() : nullptr;
    if (!person || !Form) return false;
    TriggerTimerOff timerOff(*BrowserCtrl);
    ShowPersonInTree(*person);
    CKyrCompleteVavovuTest* test = Form->RunTestDialog(*DataManager, *person, true);
    if (!test) return false;
    BrowserCtrl->AddTestToList(*test);
    // A docked analysis would go on showing the test before; it shows the
    // new one, while the list keeps the focus for the next entry.
    if (BrowserCtrl->DockedController()) {
        AnalyseSelectedTest();
        BrowserCtrl->FocusList();
    }
    return true;
}

// The new test goes to the person's own list: unless the database view shows
// it already, the tree goes to the person first (a person clicked in a
// group's list, in the search results or in the basket), so that the dialog
// stands over the list that gets the test.
void CKyrBMainCtrl::ShowPersonInTree(const CKyrPerson& person) {
    if (!BrowserCtrl->ShowsTestsOf(person.ID)) BrowserCtrl->SelectPerson(person.ID);
}

bool CKyrBMainCtrl::MeasureFromVisit(CKyrPerson& person) {
    CKyrQuorvexLink link;
    if (!DataManager->FindQuorvexLinkByLocalId(person.ID, link)) return false;
    if (!BrowserCtrl->WebLink().MeasureInVisit(person.ID, link.GetQuorvexId())) platform::ShowMessage(LoadStr(7241));
    return true;
}

bool CKyrBMainCtrl::PerformTestInVisit(WebVisit& visit, int personId) {
    return SelectHandedOver(personId) && Measure(&visit, false);
}

bool CKyrBMainCtrl::PerformTestWithoutVisit(int personId) {
    return SelectHandedOver(personId) && Measure(nullptr, false);
}

// The person of the hand-over becomes the browser's current person.
bool CKyrBMainCtrl::SelectHandedOver(int personId) {
    if (!BrowserCtrl || !DataManager->FindPerson(personId) || !BrowserCtrl->SelectPerson(personId)) return false;
    const CKyrPerson* person = BrowserCtrl->CurrentPerson();
    return person && person->ID == personId;
}

void CKyrBMainCtrl::RecordTestInVisit(WebVisit& visit, CKyrCompleteVavovuTest& test) {
    BrowserCtrl->WebLink().RecordTestInVisit(&visit, &test);
    BrowserCtrl->WebLink().CheckVisitEnd(&visit);
}

void CKyrBMainCtrl::AskForHeight(CKyrPerson& person) {
    if (platform::MessageBox(LoadStr(7240), LoadStr(7239), platform::MbButtons::YesNo) != platform::MbResult::Yes)
        return;
    CKyrBrowserView* view = BrowserCtrl->View();
    CKyrPerson edited = person;
    if (view && view->EditPerson(edited, false) && DataManager->UpdatePerson(edited)) person.CopyValues(edited);
}
