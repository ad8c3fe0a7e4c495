// Measurement visits: a linked person is measured within the member's visit
// on the service, the test is recorded as the visit's measurement activity,
// and the visit ends when nothing is left to do on this machine.
#include "web/link/CKyrQuorvexBrowserLink.h"

#include "db/CKyrBDataManager.h"
#include "model/CKyrVavovuTest.h"
#include "platform/MessageBox.h"
#include "platform/StringTable.h"
#include "web/link/CKyrWebCtrl.h"

using platform::LoadStr;

namespace {

const int MEASUREMENT_ACTIVITY_TYPE = 38;
const platform::TDateTime kTwoHours = 2.0 / 24;
const platform::TDateTime kTwoMinutes = 2.0 / (24 * 60);

// A recorded test's activity: done, at the test's time, with its notes and results.
void FillFromTest(WebActivity& activity, const CKyrCompleteVavovuTest& test) {
    activity.SetStartTime(test.Created);
    activity.SetEndTime(test.Created);
    activity.SetStatus("F");
    activity.SetComments(test.AdditionalInfo);
    CKyrQuorvexBrowserLink::BuildTestResults(activity, test);
}

}  // namespace

bool CKyrQuorvexBrowserLink::IsLinkedToWebService(const CKyrPerson* person) {
    CKyrQuorvexLink link;
    return person && DataManager->FindQuorvexLinkByLocalId(person->ID, link);
}

// The person is kept: whatever the browser selects until the reply arrives,
// this person is measured and recorded in the visit.
bool CKyrQuorvexBrowserLink::MeasureInVisit(int personId, int memberId) {
    if (!Web->IsConnected()) return false;
    HandOverPersonId = personId;
    HandOverMemberId = memberId;
    Web->RequestLastVisit(memberId);
    return true;
}

// Once the hand-over is served (or told why not), a later reply of its
// requests starts nothing.
void CKyrQuorvexBrowserLink::LastVisitReceived(const std::string& reply) {
    if (HandOverPersonId == -1) return;
    bool found = false;
    WebVisit visit;
    try {
        visit = Web->ParseFirstVisit(reply, found);
    } catch (const std::exception& e) {
        return VisitFailed(HandOverMemberId, platform::FormatStr(LoadStr(9524), {"mach-api/visits/", e.what()}));
    }
    WebUser* member = Web->GetUser();
    if (!member) return;
    // The reply to an earlier hand-over, overtaken by a later one: its visit
    // belongs to another member.
    if (found && visit.GetUser() != member->GetId()) return;
    if (!found) return StartMemberVisit(*member);
    // What this program has written to the visit and still waits to go
    // counts as done: the service shows the visit as it was before.
    Web->AddWaitingWrites(visit);
    member->SetCurrentVisit(&visit);
    WebVisit* current = member->GetCurrentVisit();
    if (current->GetLogout() != 0.0) return StartMemberVisit(*member);
    // Real time, not the local clock: summer time beginning or ending in
    // between neither ages the visit by an hour nor keeps it an hour longer.
    if (current->GetLoginInstant() + kTwoHours < UtcNow()) {
        Web->EndVisit(member);
        return StartMemberVisit(*member);
    }
    MeasureWithVisit(*current);
}

// A visit start of the member that is on its way opens the visit this
// hand-over is measured in; one whose answer was lost may still open it, so
// none is started before the service could have opened it.
void CKyrQuorvexBrowserLink::StartMemberVisit(WebUser& member) {
    platform::TDateTime until = 0;
    switch (Web->VisitStartOf(member.GetId(), &until)) {
    case CKyrWebCtrl::VisitStart::OnItsWay: return;
    case CKyrWebCtrl::VisitStart::Held:
        TakeHandOver();
        return platform::ShowMessage(platform::FormatStr(LoadStr(9666), {WriteHold::WallTime(until)}));
    case CKyrWebCtrl::VisitStart::None: break;
    }
    std::vector<WebTrainingProgram>& programmes = member.GetTrainingPrograms();
    if (programmes.empty()) {
        // Asked inside the reply's handling, so the window waits for this one
        // request too: it says on what before it starts.
        WaitShown shown(*this, platform::FormatStr(LoadStr(9559), {Web->GetServiceName()}));
        std::string error;
        Web->LoadTrainingsForToday(&member, error);  // a failure leaves the list empty
    }
    if (programmes.empty()) return Web->StartVisit(member.GetId(), nullptr);
    if (programmes.size() > 1) {
        std::vector<TrainingProgramRow> rows;
        for (const WebTrainingProgram& p : programmes)
            rows.push_back({p.GetName(), p.GetDescription(), Web->HasActivitiesOnThisMachine(p.GetActivities())});
        const int chosen = Host.ChooseTrainingProgram ? Host.ChooseTrainingProgram(rows) : -1;
        if (chosen >= 0 && chosen < static_cast<int>(programmes.size()))
            Web->StartVisit(member.GetId(), &programmes[static_cast<std::size_t>(chosen)]);
        return;
    }
    const WebTrainingProgram* current = member.GetCurrentTrainingProgram();
    const bool offered = current && Web->HasActivitiesOnThisMachine(current->GetActivities());
    Web->StartVisit(member.GetId(), offered ? current : nullptr);
}

// The visit of a hand-over that no longer waits (served already, or the
// trainer went on to another member) takes no test, and the visit the member
// is measured in stays as it is.
void CKyrQuorvexBrowserLink::VisitStarted(const std::string& reply) {
    if (HandOverPersonId == -1) return;
    WebVisit visit;
    try {
        visit = Web->ParseVisit(reply);
    } catch (const std::exception& e) {
        return TellStartUnread(platform::FormatStr(LoadStr(9524), {"mach-api/visits/", e.what()}));
    }
    WebUser* member = Web->GetUser();
    if (!member || member->GetId() != HandOverMemberId || visit.GetUser() != HandOverMemberId) return;
    member->SetCurrentVisit(&visit);
    MeasureWithVisit(*member->GetCurrentVisit());
}

// The service answered the visit start, but the program cannot read the
// answer: whether it opened the visit is not known. It has answered, so the
// next hand-over's look at the member's last visit can tell; measuring
// without the visit now could make a second one of it later.
void CKyrQuorvexBrowserLink::TellStartUnread(const std::string& why) {
    TakeHandOver();
    platform::ShowMessage(platform::FormatStr(LoadStr(9667), {why}));
}

// The person of the hand-over is not left waiting without a word. A visit
// that was not opened: the user may measure without it, and the test is kept
// here to be sent later ("Send to KYR Quorvex"). A start whose answer was
// lost: the service may still open the visit, so the user learns from when
// a hand-over finds it; one answered unread as above. The failure of another
// member's hand-over, one the trainer went on from, answers for none.
void CKyrQuorvexBrowserLink::VisitFailed(int memberId, const std::string& why, bool unread) {
    if (HandOverPersonId == -1 || memberId != HandOverMemberId) return;
    if (unread) return TellStartUnread(why);
    const int personId = TakeHandOver();
    platform::TDateTime until = 0;
    if (Web->VisitStartOf(memberId, &until) == CKyrWebCtrl::VisitStart::Held)
        return platform::ShowMessage(platform::FormatStr(LoadStr(9665), {why, WriteHold::WallTime(until)}));
    if (platform::MessageBox(platform::FormatStr(LoadStr(9566), {why}), LoadStr(9567), platform::MbButtons::YesNo,
                             platform::MbIcon::Warning) == platform::MbResult::Yes &&
        Host.PerformTestWithoutVisit)
        Host.PerformTestWithoutVisit(personId);
}

void CKyrQuorvexBrowserLink::MeasureWithVisit(WebVisit& visit) {
    const int personId = TakeHandOver();  // one measurement per hand-over
    if (personId != -1 && Host.PerformTest) Host.PerformTest(visit, personId);
}

int CKyrQuorvexBrowserLink::TakeHandOver() {
    const int personId = HandOverPersonId;
    HandOverPersonId = HandOverMemberId = -1;
    return personId;
}

// A test goes only into the visit of the member linked to its person.
bool CKyrQuorvexBrowserLink::MeasuredPersonIsMember(const CKyrCompleteVavovuTest& test, const WebVisit& visit) const {
    CKyrQuorvexLink link;
    const WebUser* member = Web->GetUser();
    return DataManager->FindQuorvexLinkByLocalId(test.PersonID, link) && member &&
           member->GetCurrentVisit() == &visit && member->GetId() == link.GetQuorvexId() &&
           visit.GetUser() == link.GetQuorvexId();
}

// A new activity for the machine's measurement offer; false (and the user
// told) when this machine offers no measurement, or nothing is known of its
// offers yet (no connection, or the service has not described the machine).
bool CKyrQuorvexBrowserLink::NewMeasurementActivity(const WebVisit& visit, const CKyrCompleteVavovuTest& test,
                                                    WebActivity& activity) {
    WebAvailableActivity offer;
    if (!Web->FindAvailableActivityByType(MEASUREMENT_ACTIVITY_TYPE, offer)) {
        TellNotSent(LoadStr(!Web->IsConnected() ? 9507 : !Web->GetEquipment() ? 9526 : 9564));
        return false;
    }
    activity.SetActivity(offer.GetId());
    activity.SetActivityName(offer.GetName());
    activity.SetVisit(visit.GetId());
    FillFromTest(activity, test);
    return true;
}

void CKyrQuorvexBrowserLink::RecordTestInVisit(WebVisit* visit, CKyrCompleteVavovuTest* test) {
    if (!visit || !test) return;
    if (!MeasuredPersonIsMember(*test, *visit)) return TellNotSent(LoadStr(9565));
    WebActivity open;
    if (Web->FindOpenActivityByType(visit->GetActivitiesCopy(), MEASUREMENT_ACTIVITY_TYPE, open)) {
        // Results the service sent as null would swallow the test's values.
        if (!open.GetResults().IsObject()) open.SetResults(JSONNode::Object());
        FillFromTest(open, *test);
        Web->UpdateVisitActivity(open);
        for (WebActivity& activity : visit->GetActivities()) {
            if (activity.GetId() == open.GetId()) {
                activity = open;
                break;
            }
        }
        return KeepVisitOfTest(*visit, *test);
    }
    WebActivity created;
    if (!NewMeasurementActivity(*visit, *test, created)) return;
    Web->CreateVisitActivity(created);
    visit->GetActivities().push_back(created);
    KeepVisitOfTest(*visit, *test);
}

// A later "Send to KYR Quorvex" of the test finds its measurement in this
// visit instead of making a visit of its own for it.
void CKyrQuorvexBrowserLink::KeepVisitOfTest(const WebVisit& visit, const CKyrCompleteVavovuTest& test) {
    WebVisit own;
    own.SetLogin(test.Created);
    Web->KeepSentVisit(visit.GetUser(), own.GetLoginInstant(), visit.GetId());
}

void CKyrQuorvexBrowserLink::CheckVisitEnd(WebVisit* visit) {
    if (!visit || !Web->GetOpenActivitiesHere(*visit).empty()) return;
    if (!Web->GetOpenActivities(*visit).empty() &&
        platform::MessageBox(LoadStr(9562), LoadStr(9561), platform::MbButtons::YesNo, platform::MbIcon::None) !=
            platform::MbResult::Yes)
        return;
    WebUser* member = Web->GetUser();
    if (member && member->GetCurrentVisit() == visit) Web->EndVisit(member);
}

// A stored test goes out as a visit of its own: checked in at the test's
// time, out two minutes (of real time) later. One send at a time; the window
// answers while it waits, and nothing of the test is read after the first
// request (it may be reloaded or deleted meanwhile).
void CKyrQuorvexBrowserLink::SendTestToWebService(CKyrCompleteVavovuTest* test) {
    if (!test) return;
    if (Sending) return platform::ShowMessage(LoadStr(9578));
    DataManager->LoadTestDetails(*test);
    CKyrPerson* person = test->Person ? test->Person : DataManager->FindPerson(test->PersonID);
    CKyrQuorvexLink link;
    if (!person || !DataManager->FindQuorvexLinkByLocalId(person->ID, link)) return;
    WebVisit visit;
    visit.SetUser(link.GetQuorvexId());
    visit.SetLogin(test->Created);
    visit.SetLogoutInstant(visit.GetLoginInstant() + kTwoMinutes);
    WebActivity activity;
    if (!NewMeasurementActivity(visit, *test, activity)) return;
    visit.GetActivities().push_back(activity);
    const std::string when = platform::FormatDateTime("dd.mm.yyyy hh:nn", test->Created);
    test = nullptr;

    Sending = true;
    struct SendEnds {
        bool& sending;
        ~SendEnds() { sending = false; }
    } ends{Sending};
    std::string error;
    using Send = CKyrWebCtrl::TestSend;
    Send sent = SendWhileWaiting(visit, activity, error, false);
    if (sent == Send::Uncheckable) {
        // Only the user can look on the service for a visit behind a later one.
        if (platform::MessageBox(platform::FormatStr(LoadStr(9569), {when}), LoadStr(9570),
                                 platform::MbButtons::YesNo, platform::MbIcon::Warning) != platform::MbResult::Yes)
            return;
        sent = SendWhileWaiting(visit, activity, error, true);
    }
    switch (sent) {
    case Send::Sent: break;
    case Send::Waiting:
        platform::ShowMessage(error.empty() ? LoadStr(9572) : platform::FormatStr(LoadStr(9571), {error}));
        break;
    case Send::Unknown: platform::ShowMessage(platform::FormatStr(LoadStr(9568), {error})); break;
    case Send::Held:
    case Send::InDoubt:
    case Send::NotNoted: platform::ShowMessage(error); break;
    default: TellNotSent(error); break;
    }
}

// The status bar names the service and the cursor shows the wait until the
// service has answered (or not); the outcome is told after.
CKyrWebCtrl::TestSend CKyrQuorvexBrowserLink::SendWhileWaiting(const WebVisit& visit, WebActivity& activity,
                                                               std::string& error, bool evenIfThere) {
    WaitShown shown(*this, platform::FormatStr(LoadStr(9576), {Web->GetServiceName()}));
    CKyrWebCtrl::UserWait wait(*Web);
    return Web->SendVisitWithActivity(visit, activity, error, evenIfThere);
}

CKyrQuorvexBrowserLink::WaitShown::WaitShown(CKyrQuorvexBrowserLink& link, const std::string& text)
    : Link(link), Before(link.Waiting) {
    Link.ShowWaiting(text);
}

CKyrQuorvexBrowserLink::WaitShown::~WaitShown() { Link.ShowWaiting(Before); }

void CKyrQuorvexBrowserLink::ShowWaiting(const std::string& text) {
    Waiting = text;
    if (Host.ShowWaiting) Host.ShowWaiting(text);
}

void CKyrQuorvexBrowserLink::CancelSending() {
    if (Sending) Web->CancelWaiting();
}

void CKyrQuorvexBrowserLink::TellNotSent(const std::string& why) const {
    platform::ShowMessage(platform::FormatStr(LoadStr(9563), {why}));
}
