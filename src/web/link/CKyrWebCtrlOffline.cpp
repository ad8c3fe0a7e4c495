// The pending store of the web controller: visit and activity writes that the
// service did not take wait in "NetworkSendCache" and are sent again when the
// link is back. An item leaves the store only once its resend was taken.
#include "web/link/CKyrWebCtrl.h"

#include "db/CKyrBDataManager.h"
#include "platform/MessageBox.h"
#include "platform/StringTable.h"
#include "web/model/WebModelError.h"

using platform::FormatStr;
using platform::LoadStr;

namespace {

constexpr const char* kEndVisit = "end_visit";
constexpr const char* kUpdateActivity = "update_visit_activity";
constexpr const char* kCreateActivity = "create_visit_activity";

// The "id" of a visit or activity body, -1 when it has none.
int IdInBody(const std::string& body) {
    try {
        const JSONNode record = JSONNode::Parse(body);
        const JSONNode* id = record.Find("id");
        return id ? id->AsInt() : -1;
    } catch (const WebModelError&) {
        return -1;
    }
}

std::string HeadOf(const std::string& key) {
    const auto colon = key.find(':');
    return colon == std::string::npos ? std::string() : key.substr(0, colon);
}

}  // namespace

// Every failed create is kept under a key of its own, in the order they
// failed, so that one waiting create never pushes out the next.
void CKyrWebCtrl::StorePending(const CKyrWebCommunicationMessage& request) {
    if (!DataManager) return;
    const std::string& body = request.GetBody();
    std::string key;
    switch (request.GetType()) {
    case END_VISIT: key = std::string(kEndVisit) + ":" + std::to_string(IdInBody(body)); break;
    case UPDATE_VISIT_ACTIVITY: key = std::string(kUpdateActivity) + ":" + std::to_string(IdInBody(body)); break;
    default: {
        const std::string stamp = platform::FormatDateTime("yyyymmddhhnnsszzz", platform::Now());
        for (int n = 1; key.empty() || DataManager->NetworkSendCache.count(key); ++n)
            key = std::string(kCreateActivity) + ":" + stamp + "-" + std::to_string(n);
        break;
    }
    }
    NetworkCacheItem item = NetworkCacheItem::Make(key, body);
    item.SetInsertOnly(request.GetType() == CREATE_VISIT_ACTIVITY);
    if (!DataManager->PutNetworkSendItem(item)) platform::ShowMessage(FormatStr(LoadStr(9528), {key}));
}

// A resend the service took: its item goes, unless a newer write of the same
// key has replaced it meanwhile.
void CKyrWebCtrl::PendingSent(const CKyrWebCommunicationMessage& request) {
    const std::string& key = request.GetPendingKey();
    if (key.empty()) return;
    Resending.erase(key);
    if (!DataManager) return;
    const auto it = DataManager->NetworkSendCache.find(key);
    if (it == DataManager->NetworkSendCache.end() || it->second.GetValue() != request.GetBody()) return;
    const NetworkCacheItem item = it->second;
    DataManager->RemoveNetworkSendItem(item);
}

void CKyrWebCtrl::ResendPending() {
    if (!DataManager) return;
    const auto pending = DataManager->NetworkSendCache;  // the store changes as replies come
    for (const auto& [key, item] : pending) {
        if (Resending.count(key)) continue;
        const std::string head = HeadOf(key);
        if (head == kEndVisit || head == kUpdateActivity || head == kCreateActivity)
            Resend(item);
        else
            DataManager->RemoveNetworkSendItem(item);  // nothing this program can send
    }
}

// Sends the write as it was first sent: an end or an update to its record's
// path, a create (also one kept as update of id -1) to the collection.
void CKyrWebCtrl::Resend(const NetworkCacheItem& item) {
    const std::string head = HeadOf(item.GetKey());
    const std::string& body = item.GetValue();
    const int id = IdInBody(body);
    CKyrWebCommunicationMessage message;
    if (head == kEndVisit)
        message = CKyrWebCommunicationMessage::Make(END_VISIT, "PUT", "mach-api/visits/" + std::to_string(id) + "/", body);
    else if (head == kUpdateActivity && id != -1)
        message = CKyrWebCommunicationMessage::Make(
            UPDATE_VISIT_ACTIVITY, "PUT", "mach-api/visits_activities/" + std::to_string(id) + "/", body);
    else
        message = CKyrWebCommunicationMessage::Make(UPDATE_VISIT_ACTIVITY, "POST", "mach-api/visits_activities/", body);
    message.SetPendingKey(item.GetKey());
    if (Enqueue(message)) Resending.insert(item.GetKey());
}
