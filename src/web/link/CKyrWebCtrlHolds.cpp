// Writes in doubt: from the moment a write goes out until its answer comes,
// the service may carry it out, also after the program stopped waiting (a
// busy service, a gateway that gave up, a window closed, a crash). Such a
// write is neither looked for nor sent again by any path while its request is
// on its way, nor afterwards before two answer time-outs have passed since it
// went out and one since the program stopped waiting for it.
//
// The moment it goes out is kept in the database's "NetworkCache" before it
// goes out, so that a restart (also after a kill) or another database file
// opened meanwhile waits as well. Within one run the wait is counted on the
// steady clock: a wall clock set forward or back changes nothing.
#include "web/link/CKyrWebCtrl.h"

#include "db/CKyrBDataManager.h"
#include "web/model/DateTimeHelper.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr const char* kLostAnswer = "lost_answer:";

std::string HoldKey(const std::string& what) { return kLostAnswer + what; }

platform::TDateTime Days(std::chrono::milliseconds span) { return static_cast<double>(span.count()) / 86400000.0; }

// One hold as kept (UTC): when the write went out, when the program stopped
// waiting for it (none while it waits, or when the program ended meanwhile),
// and until when it waits.
struct Hold {
    platform::TDateTime SentAt = 0;
    platform::TDateTime LostAt = 0;
    bool Lost = false;
    platform::TDateTime NotBefore = 0;

    std::string Write() const {
        auto& dates = DateTimeHelper::GetInstance();
        JSONNode value = JSONNode::Object();
        value.PushBack(JSONNode::String("sent_at", dates.FormatIsoDateTime(SentAt)));
        if (Lost) value.PushBack(JSONNode::String("lost_at", dates.FormatIsoDateTime(LostAt)));
        value.PushBack(JSONNode::String("not_before", dates.FormatIsoDateTime(NotBefore)));
        return value.Write();
    }
    // False for a value that cannot be read.
    // One kept by the version before, without "sent_at", went out when it was lost.
    bool Read(const std::string& text) {
        try {
            const JSONNode value = JSONNode::Parse(text);
            const JSONNode* sentAt = value.Find("sent_at");
            const JSONNode* lostAt = value.Find("lost_at");
            const JSONNode* notBefore = value.Find("not_before");
            if ((!sentAt && !lostAt) || !notBefore) return false;
            auto& dates = DateTimeHelper::GetInstance();
            Lost = lostAt != nullptr;
            if (Lost) LostAt = dates.ParseIsoDateTime(lostAt->AsText());
            SentAt = sentAt ? dates.ParseIsoDateTime(sentAt->AsText()) : LostAt;
            NotBefore = dates.ParseIsoDateTime(notBefore->AsText());
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }
};

bool ReadHold(const CKyrBDataManager* data, const std::string& what, Hold& hold) {
    NetworkCacheItem item;
    return data && data->GetNetworkCacheItem(HoldKey(what), item) && hold.Read(item.GetValue());
}

// False, with the database's reason, when the file did not take the hold.
bool KeepHold(CKyrBDataManager* data, const std::string& what, const Hold& hold, std::string& why) {
    if (!data) return true;
    NetworkCacheItem item = NetworkCacheItem::Make(HoldKey(what), hold.Write());
    return data->PutNetworkCacheItem(item, why);
}

// A hold kept later than the moment the write went out: one the file does
// not take only shortens what a later run waits (the first was kept).
void KeepHold(CKyrBDataManager* data, const std::string& what, const Hold& hold) {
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

void CKyrWebCtrl::SetDataManager(CKyrBDataManager* dataManager) {
    if (dataManager != DataManager) {
        KeepDoubtsOfFileLeft();
        Doubts.clear();  // another file keeps its own
    }
    DataManager = dataManager;
}

// The writes of the file being left that are in doubt now: the service may
// still carry them out after a write made from the next file (which knows
// nothing of them), so a hand-over counts them as landed until their hold
// has passed (AddWaitingWrites). Those of files left before are kept until
// theirs has. Read from this run's own record of the doubts, not from the
// file: the data manager may be gone by the time the link lets go of it.
void CKyrWebCtrl::KeepDoubtsOfFileLeft() {
    const auto steady = SteadyNow();
    std::erase_if(LeftInDoubt, [&](const InDoubtElsewhere& left) { return left.Until <= steady; });
    for (const auto& [key, doubt] : Doubts)
        if (!doubt.Write.GetKey().empty() && (doubt.OnItsWay || steady < doubt.Until))
            LeftInDoubt.push_back({doubt.Write, doubt.Until});  // one on its way holds from when it went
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
    Hold hold;
    hold.SentAt = UtcNow();
    hold.NotBefore = hold.SentAt + 2 * Days(AnswerTimeout);
    if (!KeepHold(DataManager, what, hold, why)) return false;
    InDoubt& doubt = DoubtOf(what);
    doubt.OnItsWay = true;
    doubt.Until = std::max(doubt.Until, SteadyNow() + 2 * AnswerTimeout);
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
    Hold hold;
    if (!ReadHold(DataManager, what, hold)) {
        hold = Hold{};
        hold.SentAt = now;
        hold.NotBefore = now + 2 * Days(AnswerTimeout);
    }
    hold.Lost = true;
    hold.LostAt = now;
    hold.NotBefore = std::max(hold.NotBefore, now + Days(AnswerTimeout));
    KeepHold(DataManager, what, hold);
}

// The request whose going out was kept has ended with an answer, a refusal
// or without leaving: it is no longer in doubt.
void CKyrWebCtrl::WriteSettled(const std::string& what) {
    const auto it = Doubts.find(what);
    if (it != Doubts.end() && it->second.OnItsWay) ForgetHold(what);
}

// A hold kept by an earlier run or for another database file opened since.
// One without the moment the program stopped waiting was on its way when
// that program ended (a kill, a crash): it stopped waiting no earlier than
// now, as far as this run can tell. A clock set back before the last moment
// kept cannot tell how long has passed: the wait starts again from now.
// No write is in doubt for longer than two answer time-outs: no hold waits
// longer from now, and one that cannot be read or ends before the moments
// it names (a damaged file, a clock far off) tells nothing else, so it waits
// that long.
bool CKyrWebCtrl::TakeOverHold(const std::string& what) {
    NetworkCacheItem item;
    if (!DataManager || !DataManager->GetNetworkCacheItem(HoldKey(what), item)) return false;
    const platform::TDateTime now = UtcNow();
    const platform::TDateTime longest = now + 2 * Days(AnswerTimeout);
    Hold hold;
    bool changed = false;
    if (!hold.Read(item.GetValue()) || hold.NotBefore < std::max(hold.SentAt, hold.LostAt)) {
        hold = Hold{now, now, true, longest};
        changed = true;
    }
    if (!hold.Lost) {
        hold.Lost = true;
        hold.LostAt = now;
        hold.NotBefore = std::max(hold.NotBefore, now + Days(AnswerTimeout));
        changed = true;
    }
    const platform::TDateTime latest = std::max(hold.SentAt, hold.LostAt);
    if (now < latest) {
        hold.NotBefore = now + (hold.NotBefore - latest);
        hold.SentAt = std::min(hold.SentAt, now);
        hold.LostAt = now;
        changed = true;
    }
    if (hold.NotBefore > longest) {
        hold.NotBefore = longest;
        changed = true;
    }
    if (changed) KeepHold(DataManager, what, hold);
    const auto left = std::chrono::milliseconds(std::llround((hold.NotBefore - now) * 86400000.0));
    InDoubt& doubt = DoubtOf(what);
    doubt.OnItsWay = false;
    doubt.Until = SteadyNow() + std::clamp(left, decltype(left)::zero(), 2 * AnswerTimeout);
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

void CKyrWebCtrl::ForgetHold(const std::string& what) {
    Doubts.erase(what);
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
// file takes the row (it costs the file one refused row each time).
bool CKyrWebCtrl::HeldWriteDue() {
    if (!DataManager) return false;
    if (SteadyNow() - UnnotedAt >= kUnnotedRetry)
        for (const std::string& key : Unnoted)
            if (DataManager->NetworkSendCache.count(key) && ReadyToResend(key)) return true;
    std::vector<std::string> keys;
    for (const auto& [key, item] : DataManager->NetworkSendCache)
        if (!Resending.count(key) && !Refused.count(key) && DataManager->NetworkCache.count(HoldKey(key)))
            keys.push_back(key);
    for (const std::string& key : keys)
        if (!HoldRuns(key)) return true;
    return false;
}
