// The pending store of the web controller: visit and activity writes that the
// service did not take wait in "NetworkSendCache" and are sent again when the
// link is back. An item leaves the store only once its resend was taken.
#include "web/link/CKyrWebCtrl.h"

#include "db/CKyrBDataManager.h"
#include "platform/MessageBox.h"
#include "platform/StringTable.h"
#include "web/link/RefusalText.h"
#include "web/model/WebModelError.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <vector>

using platform::FormatStr;
using platform::LoadStr;

namespace {

constexpr const char* kEndVisit = "end_visit";
constexpr const char* kUpdateActivity = "update_visit_activity";
constexpr const char* kCreateActivity = "create_visit_activity";
constexpr const char* kToDo = "N";  // an activity of a visit nobody has started

// A whole-number field of a stored body ("id" of a visit or activity, "visit"
// of a pending create), -1 when the body has none.
int NumberInBody(const std::string& body, const char* field) {
    try {
        const JSONNode record = JSONNode::Parse(body);
        const JSONNode* value = record.Find(field);
        return value ? value->AsInt() : -1;
    } catch (const WebModelError&) {
        return -1;
    }
}

int IdInBody(const std::string& body) { return NumberInBody(body, "id"); }

std::string HeadOf(const std::string& key) {
    const auto colon = key.find(':');
    return colon == std::string::npos ? std::string() : key.substr(0, colon);
}

// A refusal that sending again cannot change: the service found the write
// itself invalid. 401 (the account), 408 and 429 (the service's load) pass.
bool RefusedAsInvalid(const CKyrWebCommunicationMessage& request) {
    const long status = request.GetStatus();
    return request.GetOutcome() == WebOutcome::Refused && status >= 400 && status < 500 && status != 401 &&
           status != 408 && status != 429;
}

// The visit a pending create belongs to, -1 when the body names none.
int VisitInBody(const std::string& body) { return NumberInBody(body, "visit"); }

bool IsActivityWrite(const std::string& head) { return head == kUpdateActivity || head == kCreateActivity; }

// The items of the store in the order the writes were made.
std::vector<NetworkCacheItem> InWriteOrder(const std::map<std::string, NetworkCacheItem>& store) {
    std::vector<NetworkCacheItem> items;
    for (const auto& [key, item] : store) items.push_back(item);
    std::stable_sort(items.begin(), items.end(),
                     [](const NetworkCacheItem& a, const NetworkCacheItem& b) { return a.Sequence < b.Sequence; });
    return items;
}

}  // namespace

// Every failed create is kept under a key of its own, in the order they
// failed, so that one waiting create never pushes out the next; a create of
// a measurement that waits already (sent again) adds none.
std::string CKyrWebCtrl::StorePending(const CKyrWebCommunicationMessage& request) {
    std::string why;
    std::string key = StorePending(request, why);
    if (key.empty() && DataManager) platform::ShowNotice(FormatStr(LoadStr(9528), {WriteKey(request)}));
    return key;
}

// As above; the database's reason for a row it did not take goes to `why`.
std::string CKyrWebCtrl::StorePending(const CKyrWebCommunicationMessage& request, std::string& why) {
    if (!DataManager) return {};
    const std::string& body = request.GetBody();
    std::string key = WriteKey(request);
    if (request.GetType() == CREATE_VISIT_ACTIVITY) {
        if (DataManager->NetworkSendCache.count(key)) return key;  // this measurement waits already
        const std::string stamp = platform::FormatDateTime("yyyymmddhhnnsszzz", platform::Now());
        for (int n = 1; key.empty() || DataManager->NetworkSendCache.count(key); ++n)
            key = std::string(kCreateActivity) + ":" + stamp + "-" + std::to_string(n);
    }
    NetworkCacheItem item = NetworkCacheItem::Make(key, body);
    item.SetInsertOnly(request.GetType() == CREATE_VISIT_ACTIVITY);
    if (!DataManager->PutNetworkSendItem(item, why)) return {};
    if (const auto here = Refused.find(OpenFile); here != Refused.end())
        here->second.erase(key);  // a newer write of the key gets its own chance
    return key;
}

// The way out of every queued write: kept in the store first, in the order
// the writes were made, then queued (unless `heldBack` behind a write of its
// visit). A kill at any moment leaves it answered or in the store. One the
// file does not take does not go out, and the user is told why. A create of
// a measurement that waits already goes as that one does.
void CKyrWebCtrl::QueueWrite(const CKyrWebCommunicationMessage& write, bool heldBack) {
    if (!DataManager) {  // nothing to keep it in: as the program without a database file
        if (!heldBack) Enqueue(write);
        return;
    }
    const std::string waiting = write.GetType() == CREATE_VISIT_ACTIVITY ? WriteKey(write) : std::string();
    const bool known = !waiting.empty() && DataManager->NetworkSendCache.count(waiting);
    std::string why;
    const std::string key = StorePending(write, why);
    if (key.empty()) {
        platform::ShowNotice(FormatStr(LoadStr(9651), {DescribePendingWrite(WriteKey(write), write.GetBody()), why}));
        return;
    }
    if (heldBack || !ReadyToResend(key)) return;
    const NetworkCacheItem item = DataManager->NetworkSendCache.at(key);
    if (known)
        Resend(item);  // it may have gone out before: its visit is looked at first
    else
        SendPending(write, item);
}

// A queued write is about to leave: the moment is kept first, or it does not
// go. A visit start then fails as one never sent; any other write stays in
// the store (and what waits behind it with it) and is tried again while the
// link runs, and the user is told once why. One taken out of the store
// meanwhile is no longer to go.
void CKyrWebCtrl::WriteLeaving(const CKyrWebReport& report) {
    const CKyrWebCommunicationMessage& write = report.Request;
    const std::string key = WriteKey(write);
    const bool stored = write.GetPendingKey().empty() || (DataManager && DataManager->NetworkSendCache.count(key));
    std::string why;
    if (stored && WriteGoesOut(key, why)) {
        Unnoted.erase(key);
        return;
    }
    if (report.Withheld) *report.Withheld = true;
    if (write.GetType() == START_VISIT) {  // never sent: the hand-over waiting for it is told so now
        VisitStartEnded(write);
        if (OnVisitFailed) OnVisitFailed(VisitStartMember(write), FormatStr(LoadStr(9656), {why}), false);
        return;
    }
    Resending.erase(key);
    if (write.GetType() != END_VISIT) HoldEndsBack(VisitInBody(write.GetBody()));
    if (!stored || !Withheld(key)) return;
    platform::ShowNotice(FormatStr(LoadStr(9652), {DescribePendingWrite(key, write.GetBody()), why}));
}

// A pending write that did not go out as its moment could not be kept: the
// link's timer tries it again (WriteDue). False when the user was told
// of it already.
bool CKyrWebCtrl::Withheld(const std::string& key) {
    UnnotedAt = SteadyNow();
    return Unnoted.insert(key).second;
}

// A write (or the look at its visit before it goes again) that failed waits
// in the store; one whose answer was lost waits there until the service could
// have carried it out. One the service refused as invalid stays there too,
// but is not sent again in this session, and the user is told once, in words
// (unless the user waits for the write and is told by its sender). A refused
// look is told as what it is: the write itself never went, and it does not go
// unlooked, as it could replace what the service got meanwhile. An end of
// its visit waits behind a write that may still pass, not behind one the
// service refused itself: that one would be refused however often it went.
// A write replaced by a newer one of its key while it was on its way is no
// longer kept: its refusal holds nothing back, and the user is not told that
// it stays.
void CKyrWebCtrl::WriteFailed(const CKyrWebCommunicationMessage& request, const std::string& error) {
    std::string key = request.GetPendingKey();
    if (key.empty() && request.GetType() != GET_VISIT) key = StorePending(request);
    if (request.GetType() != GET_VISIT) {
        if (AnswerLost(request))
            HoldLostAnswer(key.empty() ? WriteKey(request) : key);
        else
            WriteSettled(WriteKey(request));  // refused, or it never left
    }
    if (key.empty()) return;
    const bool invalid = RefusedAsInvalid(request), itself = invalid && request.GetType() != GET_VISIT;
    if (!itself) HoldEndsBehind(key);
    if (!invalid) return;
    const std::string refused = RefusedWrite(request, key);
    Refused[OpenFile][key] = Refusal{refused, itself};  // not sent again: this refusal comes once
    const bool replaced = DataManager && DataManager->NetworkSendCache.count(key) && !RefusalOf(key);
    if (replaced || request.IsToldByCaller()) return;
    platform::ShowNotice(RefusalNotice(request, key, refused, error));
}

// The words for a refused write, or for a refused look at its visit. An end
// of the visit kept behind a write whose look is refused keeps that visit
// open on the service until the write can go: the user learns which visit.
std::string CKyrWebCtrl::RefusalNotice(const CKyrWebCommunicationMessage& request, const std::string& key,
                                       const std::string& refused, const std::string& error) const {
    const std::string what = DescribePendingWrite(key, refused);
    if (request.GetType() != GET_VISIT) return FormatStr(LoadStr(9530), {what, error});
    const NetworkCacheItem* end = EndWaitingBehind(key);
    if (!end) return FormatStr(LoadStr(9657), {what, error});
    return FormatStr(LoadStr(9660), {what, error, DescribeVisit(IdInBody(end->GetValue()), end->GetValue())});
}

// The end of its visit kept after the write kept under `key`, which waits
// for it (EndHeldBack); none where it is no activity write (its body names no visit).
const NetworkCacheItem* CKyrWebCtrl::EndWaitingBehind(const std::string& key) const {
    if (!DataManager) return nullptr;
    const auto kept = DataManager->NetworkSendCache.find(key);
    if (kept == DataManager->NetworkSendCache.end()) return nullptr;
    const int visit = VisitInBody(kept->second.GetValue());
    for (const auto& [other, item] : DataManager->NetworkSendCache)
        if (HeadOf(other) == kEndVisit && IdInBody(item.GetValue()) == visit && item.Sequence > kept->second.Sequence)
            return &item;
    return nullptr;
}

// A resend the service took: its item goes, unless a newer write of the same
// key has replaced it meanwhile.
void CKyrWebCtrl::PendingSent(const CKyrWebCommunicationMessage& request) {
    const std::string& key = request.GetPendingKey();
    if (key.empty()) return;
    Resending.erase(key);
    if (!DataManager) return;
    const auto it = DataManager->NetworkSendCache.find(key);
    if (it == DataManager->NetworkSendCache.end() || !CarriesKept(request, it->second)) return;
    WritePassed(it->second);
}

// A pending write the service has taken leaves the store; the next create
// and the end of its visit that waited behind it may go now.
void CKyrWebCtrl::WritePassed(const NetworkCacheItem& passed) {
    const NetworkCacheItem item = passed;  // the store's own goes with the row
    DataManager->RemoveNetworkSendItem(item);
    ForgetHold(item.GetKey());
    Unread.erase(item.GetKey());
    if (!IsActivityWrite(HeadOf(item.GetKey()))) return;
    ResendCreatesOf(VisitInBody(item.GetValue()));
    ResendEndsOf(VisitInBody(item.GetValue()));
}

// In the order the writes were made: an activity's update before the end of
// its visit. An end made after a write of its visit that still waits stays
// behind that write until the service has taken it. Of the creates of one
// visit only the first goes: the look at the visit before the next must see
// what the one before it added. A write whose answer was lost waits until
// the service could have carried it out, and what waits behind it with it.
void CKyrWebCtrl::ResendPending() {
    if (!DataManager) return;
    StoreReadsSeen = DataManager->NetworkSendCacheReads;
    ForgetStaleHolds();
    // A copy: the store changes as replies come.
    for (const NetworkCacheItem& item : InWriteOrder(DataManager->NetworkSendCache)) {
        if (!ReadyToResend(item.GetKey())) continue;
        const std::string head = HeadOf(item.GetKey());
        if (head == kEndVisit && EndHeldBack(IdInBody(item.GetValue()), item.Sequence, true)) continue;
        if (IsCreate(item) && CreateOnItsWay(VisitInBody(item.GetValue()))) continue;
        if (head == kEndVisit || IsActivityWrite(head))
            Resend(item);
        else
            DataManager->RemoveNetworkSendItem(item);  // nothing this program can send
    }
}

// The writes of files left while in doubt count first, then the open file's
// own in the order they were made.
void CKyrWebCtrl::AddWaitingWrites(WebVisit& visit) const {
    if (visit.GetId() <= 0) return;
    std::vector<NetworkCacheItem> waiting;
    const auto steady = SteadyNow();
    for (const InDoubtElsewhere& left : LeftInDoubt)
        if (left.Until > steady) waiting.push_back(left.Write);
    if (DataManager)
        for (const NetworkCacheItem& item : InWriteOrder(DataManager->NetworkSendCache)) waiting.push_back(item);
    for (const NetworkCacheItem& item : waiting) AddWaitingWrite(visit, item);
}

// A body that cannot be read tells nothing about the visit.
void CKyrWebCtrl::AddWaitingWrite(WebVisit& visit, const NetworkCacheItem& item) {
    const std::string head = HeadOf(item.GetKey());
    try {
        if (head == kEndVisit && IdInBody(item.GetValue()) == visit.GetId()) {
            WebVisit ended;
            ended.FromJson(JSONNode::Parse(item.GetValue()));
            if (ended.GetLogout() != 0.0) visit.SetLogoutInstant(ended.GetLogoutInstant());
        } else if (head == kUpdateActivity) {
            WebActivity updated;
            updated.FromJson(JSONNode::Parse(item.GetValue()));
            if (updated.GetVisit() != visit.GetId() || updated.GetId() <= 0) return;
            for (WebActivity& activity : visit.GetActivities())
                if (activity.GetId() == updated.GetId()) activity = updated;
        }
    } catch (const std::exception&) {
    }
}

// Whether the end of the visit made at `madeBefore` must wait for a write of
// the visit made before it: a create (its visit is read before it goes out
// again, so an end queued now would overtake it), or an update that is not
// already queued ahead of the end (one that is and fails takes the end back
// out of the queue). When the writes are `sentAgain`, an update on its way is
// being looked at first too, so the end waits for its answer instead of
// being looked at beside it (ResendEndsOf sends it once the update passed).
// A write whose look was refused or could not be read may pass at a later
// try, so the end waits for it. One the service refused itself as invalid
// would be refused again however often it went: waiting for it would keep
// the visit open for good, so the end passes it by. It stays kept and goes
// again at the next start, where an end waits for it only until it is
// refused again.
bool CKyrWebCtrl::EndHeldBack(int visit, std::int64_t madeBefore, bool sentAgain) const {
    if (!DataManager || visit <= 0) return false;
    for (const auto& [key, item] : DataManager->NetworkSendCache) {
        const Refusal* refused = RefusalOf(key);
        if (item.Sequence >= madeBefore || !IsActivityWrite(HeadOf(key)) || VisitInBody(item.GetValue()) != visit ||
            (refused && refused->Itself))
            continue;
        const bool create = HeadOf(key) == kCreateActivity || IdInBody(item.GetValue()) == -1;
        if (create || sentAgain || !Resending.count(key)) return true;
    }
    return false;
}

// A write of the visit failed while the end of the visit waits in the queue
// behind it: the end is taken out and kept behind the write (in the store,
// where a resent one still is), so that the service never sees the visit
// closed before its measurement.
void CKyrWebCtrl::HoldEndsBack(int visit) {
    if (visit <= 0) return;
    std::vector<CKyrWebCommunicationMessage> ends;
    {
        std::lock_guard lock(WorkerLock);
        if (!CommunicationThread) return;
        const std::string path = "mach-api/visits/" + std::to_string(visit) + "/";
        ends = CommunicationThread->Withdraw(
            [&](const CKyrWebCommunicationMessage& m) { return m.GetType() == END_VISIT && m.GetPath() == path; });
    }
    for (const CKyrWebCommunicationMessage& end : ends) {
        if (end.GetPendingKey().empty())
            StorePending(end);
        else
            Resending.erase(end.GetPendingKey());
    }
}

// The refusal of the very write the open file keeps under `key` now, if the
// service refused it in this session; none for another write kept under the
// key since, nor for one another file keeps.
const CKyrWebCtrl::Refusal* CKyrWebCtrl::RefusalOf(const std::string& key) const {
    if (!DataManager) return nullptr;
    const auto kept = DataManager->NetworkSendCache.find(key);
    return kept == DataManager->NetworkSendCache.end() ? nullptr : RefusalIn(OpenFile, kept->second);
}

// The refusal of the write `kept` as database file `file` keeps it, if the
// service refused that very write in this session.
const CKyrWebCtrl::Refusal* CKyrWebCtrl::RefusalIn(const std::string& file, const NetworkCacheItem& kept) const {
    const auto there = Refused.find(file);
    if (there == Refused.end()) return nullptr;
    const auto refused = there->second.find(kept.GetKey());
    return refused != there->second.end() && refused->second.Write == kept.GetValue() ? &refused->second : nullptr;
}

std::size_t CKyrWebCtrl::RefusedAmong(const std::string& database,
                                      const std::map<std::string, NetworkCacheItem>& store) const {
    const std::string file = DoubtRecord::FileName(database);
    return static_cast<std::size_t>(std::count_if(store.begin(), store.end(), [&](const auto& kept) {
        return RefusalIn(file, kept.second) != nullptr;
    }));
}

// The write a refused request was for, as the store keeps writes: the kept
// one when the request carries it or looked at its visit (a look has no
// body); one replaced by a newer write while on its way is its own body.
std::string CKyrWebCtrl::RefusedWrite(const CKyrWebCommunicationMessage& request, const std::string& key) const {
    if (!DataManager || !DataManager->NetworkSendCache.count(key)) return request.GetBody();
    const NetworkCacheItem& kept = DataManager->NetworkSendCache.at(key);
    return request.GetType() == GET_VISIT || CarriesKept(request, kept) ? kept.GetValue() : request.GetBody();
}

// The kept activity write `key` (or the look before it) did not pass: an
// end of its visit queued behind it goes back to wait in the store.
void CKyrWebCtrl::HoldEndsBehind(const std::string& key) {
    if (!DataManager || !IsActivityWrite(HeadOf(key))) return;
    const auto it = DataManager->NetworkSendCache.find(key);
    if (it != DataManager->NetworkSendCache.end()) HoldEndsBack(VisitInBody(it->second.GetValue()));
}

// Whether a create of the visit (or the look at the visit before it) is
// queued or on its way.
bool CKyrWebCtrl::CreateOnItsWay(int visit) const {
    if (!DataManager || visit <= 0) return false;
    for (const std::string& key : Resending) {
        const auto it = DataManager->NetworkSendCache.find(key);
        if (it != DataManager->NetworkSendCache.end() && IsCreate(it->second) &&
            VisitInBody(it->second.GetValue()) == visit)
            return true;
    }
    return false;
}

// The next create of the visit, once the one before it was taken.
void CKyrWebCtrl::ResendCreatesOf(int visit) {
    if (!DataManager || visit <= 0 || CreateOnItsWay(visit)) return;
    for (const NetworkCacheItem& item : InWriteOrder(DataManager->NetworkSendCache))
        if (IsCreate(item) && VisitInBody(item.GetValue()) == visit && ReadyToResend(item.GetKey()))
            return Resend(item);
}

// A create, also one an older program kept as an update of id -1.
bool CKyrWebCtrl::IsCreate(const NetworkCacheItem& item) {
    const std::string head = HeadOf(item.GetKey());
    return head == kCreateActivity || (head == kUpdateActivity && IdInBody(item.GetValue()) == -1);
}

// The key a write is (or would be) kept under in the pending store, or held
// under while in doubt (a hand-over's visit start, never kept in the store);
// empty for anything but a write of a visit or an activity, and for a create
// whose body names no measurement.
std::string CKyrWebCtrl::WriteKey(const CKyrWebCommunicationMessage& write) {
    const int type = write.GetType();
    if (type == START_VISIT) return VisitStartKey(VisitStartMember(write));
    if (type != END_VISIT && type != UPDATE_VISIT_ACTIVITY && type != CREATE_VISIT_ACTIVITY) return {};
    if (!write.GetPendingKey().empty()) return write.GetPendingKey();
    const std::string& body = write.GetBody();
    switch (type) {
    case END_VISIT: return std::string(kEndVisit) + ":" + std::to_string(IdInBody(body));
    case UPDATE_VISIT_ACTIVITY: return std::string(kUpdateActivity) + ":" + std::to_string(IdInBody(body));
    case CREATE_VISIT_ACTIVITY: return CreateKey(body);
    default: return {};
    }
}

// One visit start in doubt per member: a second one would open a second visit.
std::string CKyrWebCtrl::VisitStartKey(int member) { return "start_visit:" + std::to_string(member); }

int CKyrWebCtrl::VisitStartMember(const CKyrWebCommunicationMessage& start) {
    return NumberInBody(start.GetBody(), "user");
}

// One key per measurement: its visit, its offer and its start. A body that
// does not name them has none.
std::string CKyrWebCtrl::CreateKey(const std::string& body) {
    try {
        const JSONNode record = JSONNode::Parse(body);
        const JSONNode* visit = record.Find("visit");
        const JSONNode* offer = record.Find("activity");
        const JSONNode* start = record.Find("start_time");
        if (!visit || !offer || !start || visit->AsInt() <= 0 || start->AsText().empty()) return {};
        return std::string(kCreateActivity) + ":" + std::to_string(visit->AsInt()) + "-" +
               std::to_string(offer->AsInt()) + "-" + start->AsText();
    } catch (const WebModelError&) {
        return {};
    }
}

// The ends of the visit that no earlier write holds back any more.
void CKyrWebCtrl::ResendEndsOf(int visit) {
    if (!DataManager || visit <= 0) return;
    for (const NetworkCacheItem& item : InWriteOrder(DataManager->NetworkSendCache))
        if (HeadOf(item.GetKey()) == kEndVisit && IdInBody(item.GetValue()) == visit &&
            ReadyToResend(item.GetKey()) && !EndHeldBack(visit, item.Sequence, true))
            Resend(item);
}

// An end made while a write of its visit waits in the store goes behind it.
void CKyrWebCtrl::QueueEnd(const CKyrWebCommunicationMessage& end, int visit) {
    QueueWrite(end, EndHeldBack(visit, std::numeric_limits<std::int64_t>::max(), false));
}

// A pending write may go again unless it is on its way, was refused as
// invalid, or waits since its answer was lost.
bool CKyrWebCtrl::ReadyToResend(const std::string& key) {
    return !Resending.count(key) && !RefusalOf(key) && !HoldRuns(key);
}

// A write that waited is looked at on the service before it goes again: its
// visit is read first, as the service may hold it already (its answer was
// lost) or hold something newer (another database file, a restored backup or
// another station wrote meanwhile). Any hold has passed by now.
void CKyrWebCtrl::Resend(const NetworkCacheItem& item) {
    ForgetHold(item.GetKey());
    const std::string& body = item.GetValue();
    const int visit = HeadOf(item.GetKey()) == kEndVisit ? IdInBody(body) : VisitInBody(body);
    if (visit <= 0) return IsCreate(item) ? SendCreate(item) : SendAsMade(item);  // no visit to look in
    SendPending(CKyrWebCommunicationMessage::Make(GET_VISIT, "GET", "mach-api/visits/" + std::to_string(visit) + "/", ""),
                item);
}

// An end or an update as it was made, to its record's path.
void CKyrWebCtrl::SendAsMade(const NetworkCacheItem& item) {
    const bool end = HeadOf(item.GetKey()) == kEndVisit;
    const std::string path = std::string(end ? "mach-api/visits/" : "mach-api/visits_activities/") +
                             std::to_string(IdInBody(item.GetValue())) + "/";
    SendPending(CKyrWebCommunicationMessage::Make(end ? END_VISIT : UPDATE_VISIT_ACTIVITY, "PUT", path, item.GetValue()),
                item);
}

void CKyrWebCtrl::SendCreate(const NetworkCacheItem& item) {
    SendPending(
        CKyrWebCommunicationMessage::Make(UPDATE_VISIT_ACTIVITY, "POST", "mach-api/visits_activities/", item.GetValue()),
        item);
}

// The measurement of a waiting update whose activity holds another one by
// now: it goes beside it as a new measurement of the visit, under the
// update's key (so that its hold, and the look before any later resend,
// find it), and replaces nothing.
void CKyrWebCtrl::SendAsNewMeasurement(const NetworkCacheItem& item) {
    SendPending(CKyrWebCommunicationMessage::Make(UPDATE_VISIT_ACTIVITY, "POST", "mach-api/visits_activities/",
                                                  NewMeasurementBody(item.GetValue())),
                item);
}

// The measurement an update records, as a new activity of its visit: the
// same offer, times, status, notes and results, none of the slot it filled.
std::string CKyrWebCtrl::NewMeasurementBody(const std::string& update) {
    WebActivity filled;
    filled.FromJson(JSONNode::Parse(update));
    WebActivity created;
    created.SetActivity(filled.GetActivity());
    created.SetActivityName(filled.GetActivityName());
    created.SetVisit(filled.GetVisit());
    created.SetStartTime(filled.GetStartTime());
    created.SetEndTime(filled.GetEndTime());
    created.SetStatus(filled.GetStatus());
    created.SetComments(filled.GetComments());
    created.SetResults(filled.GetResults());
    return created.ToJson().Write();
}

// Whether the request carries the write the store keeps under its key (not a
// newer one of the key made meanwhile).
bool CKyrWebCtrl::CarriesKept(const CKyrWebCommunicationMessage& request, const NetworkCacheItem& item) {
    if (item.GetValue() == request.GetBody()) return true;
    return request.GetMethod() == "POST" && HeadOf(item.GetKey()) == kUpdateActivity && !IsCreate(item) &&
           NewMeasurementBody(item.GetValue()) == request.GetBody();
}

// Marked as on its way, so that the next ResendPending does not queue it twice.
void CKyrWebCtrl::SendPending(CKyrWebCommunicationMessage message, const NetworkCacheItem& item) {
    message.SetPendingKey(item.GetKey());
    if (Enqueue(message)) Resending.insert(item.GetKey());
}

// Times as the service keeps them: to the second.
bool CKyrWebCtrl::SameTime(platform::TDateTime a, platform::TDateTime b) { return std::abs(a - b) * 86400.0 < 1.0; }

// One test makes one activity: the same offer at the same times.
bool CKyrWebCtrl::SameMeasurement(const WebActivity& a, const WebActivity& b) {
    return a.GetActivity() == b.GetActivity() && SameTime(a.GetStartTime(), b.GetStartTime()) &&
           SameTime(a.GetEndTime(), b.GetEndTime());
}

// Whether the visit already holds the activity to create.
bool CKyrWebCtrl::VisitHolds(const WebVisit& visit, const WebActivity& created) {
    for (const WebActivity& activity : visit.GetActivities())
        if (SameMeasurement(activity, created)) return true;
    return false;
}

// The pending writes of the measurement in its visit: its create (more than
// one only where an older program kept one per send) or the update of the
// visit's open activity that records it.
std::vector<NetworkCacheItem> CKyrWebCtrl::PendingWritesOf(const WebActivity& created) const {
    std::vector<NetworkCacheItem> found;
    if (!DataManager) return found;
    for (const auto& [key, item] : DataManager->NetworkSendCache) {
        if (!IsActivityWrite(HeadOf(key))) continue;
        WebActivity pending;
        try {
            pending.FromJson(JSONNode::Parse(item.GetValue()));
        } catch (const std::exception&) {
            continue;
        }
        if (pending.GetVisit() == created.GetVisit() && SameMeasurement(pending, created)) found.push_back(item);
    }
    return found;
}

// The answer to the look at a waiting write's visit: a visit decides what
// becomes of the write; anything else is a failed try.
// A visit other than the one asked for (a cache or a proxy that mixed the
// answers up) tells nothing of the write's own: it is read as no answer.
void CKyrWebCtrl::LookAnswered(const CKyrWebCommunicationMessage& look) {
    WebVisit visit;
    try {
        visit = ParseVisit(look.GetResponse());
    } catch (const std::exception& e) {
        return LookUnread(look, e.what());
    }
    const std::string prefix = "mach-api/visits/", asked = look.GetPath().substr(prefix.size());
    const std::string answered = std::to_string(visit.GetId());
    if (asked != answered + "/")
        return LookUnread(look, FormatStr(LoadStr(9659), {answered, asked.substr(0, asked.size() - 1)}));
    SetOnline(true);
    Unread.erase(look.GetPendingKey());
    WaitingWriteChecked(look, visit);
}

// A look answered with what is no visit (a proxy's page, a record cut
// short) tells nothing of what the service holds, so the write does not go
// now: the link falls back as after any failed write and sends it again
// once the pause has passed. Something answered, so it is not asked again at
// once. The trainer is told once while the looks at the write stay unread.
void CKyrWebCtrl::LookUnread(const CKyrWebCommunicationMessage& look, const std::string& why) {
    const std::string& key = look.GetPendingKey();
    Resending.erase(key);
    HoldEndsBehind(key);
    if (Online) Setbacks = std::max(Setbacks, 1);
    SetOnline(false);
    if (!DataManager || !DataManager->NetworkSendCache.count(key) || !Unread.insert(key).second) return;
    const std::string body = DataManager->NetworkSendCache.at(key).GetValue();
    platform::ShowNotice(FormatStr(LoadStr(9658), {DescribePendingWrite(key, body), why}));
}

// The visit of a waiting write was read. What the visit holds already leaves
// the store unsent: a measurement made before (its answer was lost), an end
// (this one, or a later one from elsewhere, which an older end must not
// replace). An update whose activity holds another measurement by now goes
// as a new measurement beside it. Anything else goes as made, unless it went
// out meanwhile (the user's send) and may still be carried out.
void CKyrWebCtrl::WaitingWriteChecked(const CKyrWebCommunicationMessage& check, const WebVisit& visit) {
    const std::string& key = check.GetPendingKey();
    Resending.erase(key);
    if (!DataManager) return;
    const auto it = DataManager->NetworkSendCache.find(key);
    if (it == DataManager->NetworkSendCache.end()) return;
    const NetworkCacheItem item = it->second;
    if (HeadOf(key) == kEndVisit) return EndChecked(item, visit);
    WebActivity pending;
    pending.FromJson(JSONNode::Parse(item.GetValue()));
    if (VisitHolds(visit, pending)) return WritePassed(item);
    if (HoldRuns(key)) return;
    if (IsCreate(item))
        SendCreate(item);
    else if (FilledElsewhere(visit, pending.GetId()))
        SendAsNewMeasurement(item);
    else
        SendAsMade(item);
}

// A waiting end goes only to a visit the service still shows open, and only
// while no write of the visit made before it waits (one may have failed
// since the end was looked at).
void CKyrWebCtrl::EndChecked(const NetworkCacheItem& item, const WebVisit& visit) {
    if (visit.GetLogout() != 0.0) return WritePassed(item);
    if (EndHeldBack(visit.GetId(), item.Sequence, false) || HoldRuns(item.GetKey())) return;
    SendAsMade(item);
}

// Whether activity `id` of the visit is no longer to do: something else (not
// the update, which the visit does not hold) fills it or has started it. One
// the visit does not show is left to the service to refuse.
bool CKyrWebCtrl::FilledElsewhere(const WebVisit& visit, int id) {
    for (const WebActivity& activity : visit.GetActivities())
        if (activity.GetId() == id) return activity.GetStatus() != kToDo;
    return false;
}
