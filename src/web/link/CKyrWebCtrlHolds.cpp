// Writes whose answer was lost: the service may still carry such a write out
// after the program gave up on it (a busy service answers after the time-out).
// It is neither looked for nor sent again before one further answer time-out
// has passed; the moment is kept in the database's "NetworkCache", so that a
// restart or another database file opened meanwhile waits as well.
#include "web/link/CKyrWebCtrl.h"

#include "db/CKyrBDataManager.h"
#include "web/model/DateTimeHelper.h"

#include <vector>

namespace {

constexpr const char* kLostAnswer = "lost_answer:";

std::string HoldKey(const std::string& what) { return kLostAnswer + what; }

// One hold as kept: when the program gave up and until when it waits (UTC).
struct Hold {
    platform::TDateTime LostAt = 0;
    platform::TDateTime NotBefore = 0;

    std::string Write() const {
        auto& dates = DateTimeHelper::GetInstance();
        JSONNode value = JSONNode::Object();
        value.PushBack(JSONNode::String("lost_at", dates.FormatIsoDateTime(LostAt)));
        value.PushBack(JSONNode::String("not_before", dates.FormatIsoDateTime(NotBefore)));
        return value.Write();
    }
    // False for a value that cannot be read: such a hold holds nothing back.
    bool Read(const std::string& text) {
        try {
            const JSONNode value = JSONNode::Parse(text);
            const JSONNode* lostAt = value.Find("lost_at");
            const JSONNode* notBefore = value.Find("not_before");
            if (!lostAt || !notBefore) return false;
            auto& dates = DateTimeHelper::GetInstance();
            LostAt = dates.ParseIsoDateTime(lostAt->AsText());
            NotBefore = dates.ParseIsoDateTime(notBefore->AsText());
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }
};

}  // namespace

// Only an answer that did not come: a refusal was an answer, and an answer
// too large to read came from a service that had carried the request out.
bool CKyrWebCtrl::AnswerLost(const CKyrWebCommunicationMessage& request) {
    return request.GetOutcome() == WebOutcome::Unknown;
}

void CKyrWebCtrl::HoldLostAnswer(const std::string& what) {
    if (!DataManager) return;
    Hold hold;
    hold.LostAt = UtcNow();
    hold.NotBefore = hold.LostAt + static_cast<double>(AnswerTimeout.count()) / 86400000.0;
    NetworkCacheItem item = NetworkCacheItem::Make(HoldKey(what), hold.Write());
    DataManager->PutNetworkCacheItem(item);
}

// A clock set back before the moment the program gave up cannot tell how
// long has passed: the wait starts again from now.
bool CKyrWebCtrl::HoldRuns(const std::string& what, platform::TDateTime* until) {
    NetworkCacheItem item;
    Hold hold;
    if (!DataManager || !DataManager->GetNetworkCacheItem(HoldKey(what), item) || !hold.Read(item.GetValue()))
        return false;
    const platform::TDateTime now = UtcNow();
    if (now < hold.LostAt) {
        hold.NotBefore = now + (hold.NotBefore - hold.LostAt);
        hold.LostAt = now;
        item.SetValue(hold.Write());
        DataManager->PutNetworkCacheItem(item);
    }
    if (until) *until = hold.NotBefore;
    return now < hold.NotBefore;
}

void CKyrWebCtrl::ForgetHold(const std::string& what) {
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
// entry is still there has not been looked at since.
bool CKyrWebCtrl::HeldWriteDue() {
    if (!DataManager) return false;
    std::vector<std::string> keys;
    for (const auto& [key, item] : DataManager->NetworkSendCache)
        if (!Resending.count(key) && !Refused.count(key) && DataManager->NetworkCache.count(HoldKey(key)))
            keys.push_back(key);
    for (const std::string& key : keys)
        if (!HoldRuns(key)) return true;
    return false;
}
