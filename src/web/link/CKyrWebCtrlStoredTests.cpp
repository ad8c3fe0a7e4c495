// The web controller's sends of stored tests, each as a visit of its own with
// its measurement: what a send learnt about the visit it made is kept with
// the test in the database's "NetworkCache", so that one test never becomes
// two visits or two measurements.
#include "web/link/CKyrWebCtrl.h"

#include "db/CKyrBDataManager.h"
#include "platform/StringTable.h"
#include "web/model/DateTimeHelper.h"

#include <algorithm>

using platform::FormatStr;
using platform::LoadStr;

namespace {

// The key of what is known about the send of the test that became the
// member's visit logged in at `loginUtc`.
std::string SentTestKey(int member, platform::TDateTime loginUtc) {
    return "sent_test:" + std::to_string(member) + ":" + DateTimeHelper::GetInstance().FormatIsoDateTime(loginUtc);
}

}  // namespace

// What an earlier send of the test learnt decides: the visit made for it is
// never made again. Without it the member's last visit is looked at, which
// finds the visit of a send whose answer was lost unless a later visit of the
// member hides it; a test sent before and hidden so is not sent again unasked.
// Until the service could have carried out a send whose answer was lost,
// nothing is looked at or sent: its visit may still be made.
CKyrWebCtrl::TestSend CKyrWebCtrl::SendVisitWithActivity(const WebVisit& visit, WebActivity& activity,
                                                         std::string& error, bool evenIfThere) {
    if (!HasEquipmentRecord()) {
        error = LoadStr(9526);
        return TestSend::NotSent;
    }
    const int member = visit.GetUser();
    const platform::TDateTime login = visit.GetLoginInstant();
    const std::string key = SentTestKey(member, login);
    int known = -1;
    bool sentBefore = SentVisitOf(member, login, known);
    platform::TDateTime until = 0;
    if (known <= 0 && HoldRuns(key, &until)) {
        error = FormatStr(LoadStr(9573), {WriteHold::WallTime(until)});
        return TestSend::Held;
    }
    WebVisit sent;
    if (known > 0) {
        bool gone = false;
        if (ReadVisit(known, sent, gone, error)) return AddMeasurement(sent, activity, error);
        if (!gone) return TestSend::NotSent;
        error.clear();  // deleted on the service since: the test goes as if never sent
        sentBefore = false;
    }
    bool found = false, hidden = false;
    if (!FindSentVisit(visit, sent, found, hidden, error)) return TestSend::NotSent;
    if (found) {
        KeepSentVisit(member, login, sent.GetId());
        return AddMeasurement(sent, activity, error);
    }
    if (sentBefore && hidden && !evenIfThere) return TestSend::Uncheckable;
    // Kept before it goes out: after a kill the next send knows to wait and
    // look, also behind a later visit. Without it nothing goes.
    std::string why;
    if (!sentBefore && !KeepSentVisit(member, login, -1, &why)) return NotNoted(9653, why, error);
    if (!WriteGoesOut(key, why)) {
        if (!sentBefore && DataManager && DataManager->NetworkCache.count(key)) DataManager->RemoveNetworkCacheItem(key);
        return NotNoted(9653, why, error);
    }
    const WebOutcome outcome = PostVisit(visit, sent, error);
    if (outcome == WebOutcome::Unknown) {
        HoldLostAnswer(key);
        return TestSend::Unknown;
    }
    WriteSettled(key);
    if (outcome == WebOutcome::TooLarge) return TestSend::Unknown;
    if (outcome != WebOutcome::Answered) {
        if (!sentBefore && DataManager && DataManager->NetworkCache.count(key)) DataManager->RemoveNetworkCacheItem(key);
        return TestSend::NotSent;
    }
    KeepSentVisit(member, login, sent.GetId());
    return AddMeasurement(sent, activity, error);
}

// Creates the visit of a stored test; `made` as the service answered it.
WebOutcome CKyrWebCtrl::PostVisit(const WebVisit& visit, WebVisit& made, std::string& error) {
    if (!HasEquipmentRecord()) {  // the link went down while the look before it waited
        error = LoadStr(9526);
        return WebOutcome::NotSent;
    }
    WebVisit copy = visit;
    copy.GetActivities().clear();
    copy.SetComments("Visit ended with Nimbara Software");
    copy.SetFacility(Equipment->GetFacility().GetId());
    copy.SetVisitType(1);
    const std::string path = "mach-api/visits/";
    WebOutcome outcome = WebOutcome::NotSent;
    const std::string reply =
        SendNow(CKyrWebCommunicationMessage::Make(START_VISIT, "POST", path, copy.ToJson().Write()), error, &outcome);
    if (!error.empty()) return outcome;
    try {
        made = ParseVisit(reply);
    } catch (const std::exception& e) {
        error = FormatStr(LoadStr(9524), {path, e.what()});
        return WebOutcome::Unknown;  // answered, so most likely created
    }
    return WebOutcome::Answered;
}

// The visit made for the test gets its measurement unless it holds it
// already. It is sent at once, so that the user learns whether it arrived; a
// create that fails waits in the pending store (one per test) as any failed
// write does. While this test's create is on its way from the store, or its
// answer was lost and the service may still carry it out, nothing is added.
CKyrWebCtrl::TestSend CKyrWebCtrl::AddMeasurement(const WebVisit& sent, WebActivity& activity, std::string& error) {
    activity.SetVisit(sent.GetId());
    const std::vector<NetworkCacheItem> waiting = PendingWritesOf(activity);
    const auto passed = [&] {
        for (const NetworkCacheItem& item : waiting)
            if (IsCreate(item) && DataManager && DataManager->NetworkSendCache.count(item.GetKey()) &&
                !Resending.count(item.GetKey()))
                WritePassed(item);
    };
    if (VisitHolds(sent, activity)) {
        passed();
        return TestSend::Sent;
    }
    const CKyrWebCommunicationMessage create = CKyrWebCommunicationMessage::Make(
        CREATE_VISIT_ACTIVITY, "POST", "mach-api/visits_activities/", activity.ToJson().Write());
    // On its way, held, or an update of the visit's own activity: sent from the store only.
    for (const NetworkCacheItem& item : waiting)
        if (Resending.count(item.GetKey()) || !IsCreate(item) || HoldRuns(item.GetKey())) return TestSend::Waiting;
    if (HoldRuns(WriteKey(create))) return TestSend::Waiting;  // the measurement's own create is on its way
    for (const NetworkCacheItem& item : waiting) ForgetHold(item.GetKey());  // looked at just now
    // The create waits in the store from before it goes out, so that neither a
    // kill nor a resend of the store meanwhile can double or lose it.
    std::string key, why;
    for (const NetworkCacheItem& item : waiting)
        if (key.empty() && IsCreate(item)) key = item.GetKey();
    if (key.empty()) key = StorePending(create, why);
    if (key.empty()) return NotNoted(9654, why, error);
    if (!WriteGoesOut(key, why)) {  // it waits in the store, tried again as the link's timer ticks
        Withheld(key);
        return NotNoted(9655, why, error);
    }
    const std::string& held = key;  // the create's name while in doubt
    WebOutcome outcome = WebOutcome::NotSent;
    long status = 0;
    SendNow(create, error, &outcome, &status);
    if (error.empty()) {
        Setbacks = 0;
        if (!key.empty() && DataManager && DataManager->NetworkSendCache.count(key))
            WritePassed(DataManager->NetworkSendCache.at(key));
        ForgetHold(WriteKey(create));
        passed();
        return TestSend::Sent;
    }
    CKyrWebCommunicationMessage failed = create;
    failed.SetOutcome(outcome, status);
    failed.SetPendingKey(key);
    failed.SetToldByCaller(true);  // the user waits for this send and reads its outcome once
    WndProc(CKyrWebReport{WM_WEB_FAILURE, failed, error});  // kept and sent again as a queued write would be
    // One refused as invalid stays in the store but does not go by itself.
    const std::vector<NetworkCacheItem> kept = PendingWritesOf(activity);
    const bool goes = std::any_of(kept.begin(), kept.end(),
                                  [&](const NetworkCacheItem& item) { return !RefusalOf(item.GetKey()); });
    if (!goes) return TestSend::NotSent;
    platform::TDateTime until = 0;
    if (AnswerLost(failed) && HoldRuns(held, &until)) {
        error = FormatStr(LoadStr(9574), {error, WriteHold::WallTime(until)});
        return TestSend::InDoubt;
    }
    return TestSend::Waiting;
}

// Nothing more of the send went out: the database did not take what had to
// be kept before it. The user reads message `text` with the database's reason.
CKyrWebCtrl::TestSend CKyrWebCtrl::NotNoted(int text, const std::string& why, std::string& error) const {
    error = FormatStr(LoadStr(text), {why});
    return TestSend::NotNoted;
}

// The member's last visit, when it is `visit` (the same member, logged in at
// the same second); `found` false when it is another or there is none.
// `hidden` when it is another visit logged in later: the service names only
// the last, so `visit` could be there behind it unseen.
bool CKyrWebCtrl::FindSentVisit(const WebVisit& visit, WebVisit& sent, bool& found, bool& hidden,
                                std::string& error) {
    const std::string path = "mach-api/visits/?userid=" + std::to_string(visit.GetUser()) + "&last=1";
    const std::string reply = SendNow(CKyrWebCommunicationMessage::Make(GET_LAST_VISIT, "GET", path, ""), error);
    if (!error.empty()) return false;
    try {
        sent = ParseFirstVisit(reply, found);
    } catch (const std::exception& e) {
        error = FormatStr(LoadStr(9524), {"mach-api/visits/", e.what()});
        return false;
    }
    const bool same = SameTime(sent.GetLoginInstant(), visit.GetLoginInstant());
    hidden = found && !same && sent.GetLoginInstant() > visit.GetLoginInstant();
    found = found && sent.GetUser() == visit.GetUser() && same;
    return true;
}

// Visit `id` as the service keeps it, with its activities; `gone` when the
// service says there is no such visit.
bool CKyrWebCtrl::ReadVisit(int id, WebVisit& visit, bool& gone, std::string& error) {
    const std::string path = "mach-api/visits/" + std::to_string(id) + "/";
    WebOutcome outcome = WebOutcome::NotSent;
    long status = 0;
    const std::string reply =
        SendNow(CKyrWebCommunicationMessage::Make(GET_VISIT, "GET", path, ""), error, &outcome, &status);
    gone = outcome == WebOutcome::Refused && status == 404;
    if (!error.empty()) return false;
    try {
        visit = ParseVisit(reply);
    } catch (const std::exception& e) {
        error = FormatStr(LoadStr(9524), {"mach-api/visits/", e.what()});
        return false;
    }
    return true;
}

bool CKyrWebCtrl::KeepSentVisit(int member, platform::TDateTime loginUtc, int visit, std::string* why) {
    if (!DataManager) return true;
    if (visit > 0) ForgetHold(SentTestKey(member, loginUtc));
    JSONNode value = JSONNode::Object();
    value.PushBack(JSONNode::Number("visit", visit));
    NetworkCacheItem item = NetworkCacheItem::Make(SentTestKey(member, loginUtc), value.Write());
    return why ? DataManager->PutNetworkCacheItem(item, *why) : DataManager->PutNetworkCacheItem(item);
}

bool CKyrWebCtrl::SentVisitOf(int member, platform::TDateTime loginUtc, int& visit) const {
    NetworkCacheItem item;
    if (!DataManager || !DataManager->GetNetworkCacheItem(SentTestKey(member, loginUtc), item)) return false;
    try {
        const JSONNode value = JSONNode::Parse(item.GetValue());
        const JSONNode* id = value.Find("visit");
        visit = id ? id->AsInt() : -1;
    } catch (const std::exception&) {
        visit = -1;
    }
    return true;
}
