// Writes in doubt: from the moment a write goes out until its answer comes,
// the service may carry it out, also after the program stopped waiting (a
// busy service, a gateway that gave up, a window closed, a crash). Such a
// write is neither looked for nor sent again by any path while its request is
// on its way, nor afterwards before two answer time-outs have passed since it
// went out and one since the program stopped waiting for it.
//
// The moment it goes out is kept in the database's "NetworkCache" before it
// goes out, so that a restart (also after a kill) waits as well, and in the
// record of doubts beside the settings (DoubtRecord), so that a hand-over
// from any other database file, in this run or a later one, counts the
// write as landed until its hold ends. Within one run the wait is counted
// on the steady clock: a wall clock set forward or back changes nothing.
#include "web/link/CKyrWebCtrl.h"

#include "db/CKyrBDataManager.h"
#include "model/Settings.h"
#include "platform/MessageBox.h"
#include "platform/StringTable.h"
#include "web/link/DoubtRecord.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr const char* kLostAnswer = "lost_answer:";

std::string HoldKey(const std::string& what) { return kLostAnswer + what; }

platform::TDateTime Days(std::chrono::milliseconds span) { return static_cast<double>(span.count()) / 86400000.0; }

bool ReadHold(const CKyrBDataManager* data, const std::string& what, WriteHold& hold) {
    NetworkCacheItem item;
    return data && data->GetNetworkCacheItem(HoldKey(what), item) && hold.Read(item.GetValue());
}

// False, with the database's reason, when the file did not take the hold.
bool KeepHold(CKyrBDataManager* data, const std::string& what, const WriteHold& hold, std::string& why) {
    if (!data) return true;
    NetworkCacheItem item = NetworkCacheItem::Make(HoldKey(what), hold.Write());
    return data->PutNetworkCacheItem(item, why);
}

// A hold kept later than the moment the write went out: one the file does
// not take only shortens what a later run waits (the first was kept).
void KeepHold(CKyrBDataManager* data, const std::string& what, const WriteHold& hold) {
    std::string ignored;
    KeepHold(data, what, hold, ignored);
}

}  // namespace

// An answer that did not come, a gateway's 502 or 504 (it passed the request
// on and gave up waiting), or one larger than the program reads (cut off
// unread, it says nothing of what was done): the service may have carried it
// out. A refusal of the service was an answer.
bool CKyrWebCtrl::AnswerLost(const CKyrWebCommunicationMessage& request) {
    return request.GetOutcome() == WebOutcome::Unknown || request.GetOutcome() == WebOutcome::TooLarge;
}

// The doubts of the file left stay with this run until their holds end; the
// record beside the settings tells what other runs left in doubt in other
// files.
void CKyrWebCtrl::SetDataManager(CKyrBDataManager* dataManager) {
    if (dataManager == DataManager) return;
    KeepDoubtsOfFileLeft();
    Doubts.clear();  // another file keeps its own
    DataManager = dataManager;
    const bool file = DataManager && DataManager->GetDatabase();
    OpenFile = file ? DoubtRecord::FileName(DataManager->GetDatabase()->GetPath()) : std::string();
    if (DataManager) TakeOverDoubtsOfOtherRuns();
}

// The writes of the file being left that are in doubt now: the service may
// still carry them out after a write made from the next file (which knows
// nothing of them), so a hand-over counts them as landed until their hold
// has passed (AddWaitingWrites), and no visit start of the same member goes
// out meanwhile (VisitStartOf). Those of files left before are kept until
// theirs has. Read from this run's own record of the doubts, not from the
// file: the data manager may be gone by the time the link lets go of it.
void CKyrWebCtrl::KeepDoubtsOfFileLeft() {
    const auto steady = SteadyNow();
    std::erase_if(LeftInDoubt, [&](const InDoubtElsewhere& left) { return left.Until <= steady; });
    for (const auto& [key, doubt] : Doubts)
        if (doubt.OnItsWay || steady < doubt.Until)
            KeepLeftInDoubt({key, doubt.Write, doubt.Until});  // one on its way holds from when it went
}

void CKyrWebCtrl::KeepLeftInDoubt(const InDoubtElsewhere& left) {
    for (InDoubtElsewhere& known : LeftInDoubt)
        if (known.Key == left.Key && known.Write.GetValue() == left.Write.GetValue()) {
            known.Until = std::max(known.Until, left.Until);
            return;
        }
    LeftInDoubt.push_back(left);
}

// Doubts that earlier runs (ended, killed or crashed) left in other files,
// as the record beside the settings keeps them: counted like those of a
// file this run left, for as long as each one's hold runs by the wall
// clock, taken over as TakeOverHold takes over a hold of the open file.
// Those the open file holds itself are its own holds; those of this run are
// known. A file put at the path of one that kept a doubt (a backup, a copy)
// holds no such hold: it waits for that doubt like any other file. All that
// changed is written back at once, with the holds that ended let go of.
void CKyrWebCtrl::TakeOverDoubtsOfOtherRuns() {
    DoubtRecord record = Record();
    std::vector<DoubtRecord::Doubt> doubts;
    std::string problem;
    const bool read = record.Read(doubts, problem);
    if (!problem.empty()) TellRecordProblem(record, problem);
    if (!read) return;
    const platform::TDateTime now = UtcNow();
    std::vector<DoubtRecord::Doubt> takenOver;
    for (DoubtRecord::Doubt& doubt : doubts) {
        if (doubt.Run == RunId || HoldsItself(doubt)) continue;
        if (doubt.Hold.TakeOver(now, Days(AnswerTimeout))) takenOver.push_back(doubt);
        const auto left = std::chrono::milliseconds(std::llround((doubt.Hold.NotBefore - now) * 86400000.0));
        if (left <= decltype(left)::zero()) continue;
        KeepLeftInDoubt({doubt.Key, doubt.Write.empty() ? NetworkCacheItem{} : NetworkCacheItem::Make(doubt.Key, doubt.Write),
                         SteadyNow() + std::min(left, std::chrono::milliseconds(2 * AnswerTimeout))});
    }
    std::string why;
    record.Keep(takenOver, now, why);
    if (!why.empty()) TellRecordProblem(record, why);
}

// Whether the open file keeps this very hold of the doubt itself.
bool CKyrWebCtrl::HoldsItself(const DoubtRecord::Doubt& doubt) const {
    WriteHold held;
    return DoubtRecord::SameFile(doubt.File, OpenFile) && ReadHold(DataManager, doubt.Key, held) &&
           held.SameAs(doubt.Hold);
}

// Where every run of this user finds the doubts: beside the settings.
DoubtRecord CKyrWebCtrl::Record() const { return DoubtRecord(Config.File().parent_path() / "writes-in-doubt"); }

// A doubt of the open file, kept (or its hold changed) in the record as
// this run's, from the moment it begins: a kill keeps it too. A record that
// cannot be kept does not stop the write (its own file keeps its hold);
// the user is told once what that means.
void CKyrWebCtrl::RecordDoubt(const std::string& what, const WriteHold& hold) {
    if (OpenFile.empty()) return;
    const auto known = Doubts.find(what);
    const std::string write = known == Doubts.end() ? std::string() : known->second.Write.GetValue();
    DoubtRecord record = Record();
    std::string why;
    record.Keep({OpenFile, what, write, RunId, hold}, UtcNow(), why);
    if (!why.empty()) TellRecordProblem(record, why);
}

void CKyrWebCtrl::ForgetDoubt(const std::string& what, const WriteHold& hold) {
    if (OpenFile.empty()) return;
    DoubtRecord record = Record();
    std::string why;
    record.Forget(OpenFile, what, hold, UtcNow(), why);
    if (!why.empty()) TellRecordProblem(record, why);
}

// The user is asked to check the file and the rights of its folder only
// where they refused; what the record holds (damaged lines, a file too
// large) is said in `why` itself. Each is told once per run: a change that
// could not be kept is told also after the user heard of what the record
// held.
void CKyrWebCtrl::TellRecordProblem(const DoubtRecord& record, const std::string& why) {
    bool& told = record.Refused() ? RecordRefusalTold : RecordTold;
    if (told) return;
    told = true;
    platform::ShowNotice(platform::FormatStr(platform::LoadStr(record.Refused() ? 9680 : 9687), {why}));
}

// Whether a write of a file left (this run's or an earlier one's) under
// `what` is still in doubt, and until when.
bool CKyrWebCtrl::HeldElsewhere(const std::string& what, platform::TDateTime* until) const {
    const auto steady = SteadyNow();
    auto latest = steady;
    for (const InDoubtElsewhere& left : LeftInDoubt)
        if (left.Key == what) latest = std::max(latest, left.Until);
    if (latest == steady) return false;
    if (until) *until = UtcNow() + Days(std::chrono::duration_cast<std::chrono::milliseconds>(latest - steady));
    return true;
}

// The doubt about a write, with the write as the store keeps it (none for a
// visit start, which is not kept there).
CKyrWebCtrl::InDoubt& CKyrWebCtrl::DoubtOf(const std::string& what) {
    InDoubt& doubt = Doubts[what];
    if (!DataManager) return doubt;
    if (const auto it = DataManager->NetworkSendCache.find(what); it != DataManager->NetworkSendCache.end())
        doubt.Write = it->second;
    return doubt;
}

// Kept before the request goes out: a kill from here on leaves the moment.
// False, with the database's reason, when the file did not take it: the
// write must not go out then (a later run would not know to wait for it).
bool CKyrWebCtrl::WriteGoesOut(const std::string& what, std::string& why) {
    if (what.empty()) return true;
    WriteHold hold;
    hold.SentAt = UtcNow();
    hold.NotBefore = hold.SentAt + 2 * Days(AnswerTimeout);
    hold.Id = WriteHold::NewId();
    if (!KeepHold(DataManager, what, hold, why)) return false;
    InDoubt& doubt = DoubtOf(what);
    doubt.HoldId = hold.Id;
    doubt.OnItsWay = true;
    doubt.Until = std::max(doubt.Until, SteadyNow() + 2 * AnswerTimeout);
    RecordDoubt(what, hold);
    return true;
}

// The wait for the answer ended without one (time-out, a gateway's error, a
// close or a disconnect): one further answer time-out from now at least.
void CKyrWebCtrl::HoldLostAnswer(const std::string& what) {
    if (what.empty()) return;
    const auto steady = SteadyNow();
    const auto known = Doubts.find(what);
    InDoubt& doubt = DoubtOf(what);
    if (known == Doubts.end()) doubt.Until = steady + 2 * AnswerTimeout;  // when it went out is not known here
    doubt.OnItsWay = false;
    doubt.Until = std::max(doubt.Until, steady + AnswerTimeout);
    const platform::TDateTime now = UtcNow();
    WriteHold hold;
    if (!ReadHold(DataManager, what, hold)) {
        hold = WriteHold{};
        hold.SentAt = now;
        hold.NotBefore = now + 2 * Days(AnswerTimeout);
        hold.Id = doubt.HoldId.empty() ? WriteHold::NewId() : doubt.HoldId;
    }
    doubt.HoldId = hold.Id;
    hold.Lost = true;
    hold.LostAt = now;
    hold.NotBefore = std::max(hold.NotBefore, now + Days(AnswerTimeout));
    KeepHold(DataManager, what, hold);
    RecordDoubt(what, hold);
}

// The request whose going out was kept has ended with an answer, a refusal
// or without leaving: it is no longer in doubt.
void CKyrWebCtrl::WriteSettled(const std::string& what) {
    const auto it = Doubts.find(what);
    if (it != Doubts.end() && it->second.OnItsWay) ForgetHold(what);
}

// A hold kept by an earlier run or for another database file opened since
// (see WriteHold::TakeOver); one that cannot be read waits as long as any.
// From now on it is this run's doubt, in the record too.
bool CKyrWebCtrl::TakeOverHold(const std::string& what) {
    NetworkCacheItem item;
    if (!DataManager || !DataManager->GetNetworkCacheItem(HoldKey(what), item)) return false;
    const platform::TDateTime now = UtcNow();
    WriteHold hold;
    bool changed = false;
    if (!hold.Read(item.GetValue())) {
        hold = WriteHold{now, now, true, now + 2 * Days(AnswerTimeout), WriteHold::NewId()};
        changed = true;
    }
    if (hold.TakeOver(now, Days(AnswerTimeout))) changed = true;
    if (changed) KeepHold(DataManager, what, hold);
    const auto left = std::chrono::milliseconds(std::llround((hold.NotBefore - now) * 86400000.0));
    InDoubt& doubt = DoubtOf(what);
    doubt.OnItsWay = false;
    doubt.HoldId = hold.Id;
    doubt.Until = SteadyNow() + std::clamp(left, decltype(left)::zero(), 2 * AnswerTimeout);
    if (now < hold.NotBefore) RecordDoubt(what, hold);
    return true;
}

bool CKyrWebCtrl::HoldRuns(const std::string& what, platform::TDateTime* until) {
    auto it = Doubts.find(what);
    if (it == Doubts.end()) {
        if (!TakeOverHold(what)) return false;
        it = Doubts.find(what);
    }
    const auto steady = SteadyNow();
    if (until) {
        const auto left = std::max(std::chrono::steady_clock::duration::zero(), it->second.Until - steady);
        *until = UtcNow() + Days(std::chrono::duration_cast<std::chrono::milliseconds>(left));
    }
    return it->second.OnItsWay || steady < it->second.Until;
}

// The record's line of this hold goes with it; one of another file once at
// this path (another hold) stays. A hold of the version before has no id:
// its line is told by when it went out, so one that is not known lets go of
// no line.
void CKyrWebCtrl::ForgetHold(const std::string& what) {
    WriteHold hold;
    const auto known = Doubts.find(what);
    if (known != Doubts.end() && !known->second.HoldId.empty()) hold.Id = known->second.HoldId;
    else if (!ReadHold(DataManager, what, hold)) hold = WriteHold{};
    Doubts.erase(what);
    ForgetDoubt(what, hold);
    if (DataManager && DataManager->NetworkCache.count(HoldKey(what))) DataManager->RemoveNetworkCacheItem(HoldKey(what));
}

// Holds of writes no longer waiting, and passed holds of anything else.
void CKyrWebCtrl::ForgetStaleHolds() {
    if (!DataManager) return;
    std::vector<std::string> held;
    for (const auto& [key, item] : DataManager->NetworkCache)
        if (key.starts_with(kLostAnswer)) held.push_back(key.substr(std::string(kLostAnswer).size()));
    for (const std::string& what : held)
        if (!DataManager->NetworkSendCache.count(what) && !HoldRuns(what)) ForgetHold(what);
}

bool CKyrWebCtrl::IsHoldingWrites() {
    if (!DataManager) return false;
    std::vector<std::string> keys;
    for (const auto& [key, item] : DataManager->NetworkSendCache) keys.push_back(key);
    for (const std::string& key : keys)
        if (HoldRuns(key)) return true;
    return false;
}

// A held write is forgotten as soon as it is sent again, so one whose hold
// entry is still there has not been looked at since. A write withheld as its
// moment could not be kept is tried again every so often: it goes once the
// file takes the row (it costs the file one refused row each time). A store
// read afresh from the file is sent as after a start: what another station
// kept in it meanwhile has its chance in this run, not only at the next
// start (the link is online by now, so nothing else would send it).
bool CKyrWebCtrl::WriteDue() {
    if (!DataManager) return false;
    if (DataManager->NetworkSendCacheReads != StoreReadsSeen) return true;
    if (SteadyNow() - UnnotedAt >= kUnnotedRetry)
        for (const std::string& key : Unnoted)
            if (DataManager->NetworkSendCache.count(key) && ReadyToResend(key)) return true;
    std::vector<std::string> keys;
    for (const auto& [key, item] : DataManager->NetworkSendCache)
        if (!Resending.count(key) && !RefusalOf(key) && DataManager->NetworkCache.count(HoldKey(key)))
            keys.push_back(key);
    for (const std::string& key : keys)
        if (!HoldRuns(key)) return true;
    return false;
}
