// The web controller's handling of the worker's reports on the owner's thread:
// online state, offline cache, pending store, paging and the handlers.
#include "web/link/CKyrWebCtrl.h"

#include "db/CKyrBDataManager.h"
#include "platform/MessageBox.h"
#include "platform/StringTable.h"
#include "web/model/WebModelError.h"
#include "web/model/WebRecordRules.h"

#include <algorithm>
#include <cctype>

using platform::FormatStr;
using platform::LoadStr;

namespace {

// Counts the reply handling running on the owner's thread, also when it ends
// by an exception.
struct DispatchDepth {
    int& depth;
    explicit DispatchDepth(int& d) : depth(d) { ++depth; }
    ~DispatchDepth() { --depth; }
};

bool EqualsNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool IsWrite(int type) {
    return type == UPDATE_VISIT_ACTIVITY || type == END_VISIT || type == CREATE_VISIT_ACTIVITY;
}

}  // namespace

// Whatever a reply or a handler throws ends that reply's handling with a
// message; the program and the worker go on.
void CKyrWebCtrl::WndProc(const CKyrWebReport& report) {
    DispatchDepth depth(Dispatching);
    try {
        if (report.Message == WM_WEB_SUCCESS)
            Succeeded(report.Request);
        else if (report.Message == WM_WEB_FAILURE)
            Failed(report.Request);
    } catch (const std::exception& e) {
        ShowUnreadable(report.Request, e.what());
    } catch (...) {
        ShowUnreadable(report.Request, "?");
    }
}

void CKyrWebCtrl::Succeeded(const CKyrWebCommunicationMessage& request) {
    const std::string& reply = request.GetResponse();
    switch (request.GetType()) {
    case GET_NEW_USERS:
        SetOnline(true);
        HandleUsersPage(reply);
        break;
    case GET_EQUIPMENT:
        SetOnline(true);
        CacheReply("equipment", reply);
        if (OnEquipment) OnEquipment(reply);
        break;
    case GET_AVAILABLE_ACTIVITIES:
        SetOnline(true);
        CacheReply("available_activities", reply);
        ParseAvailableActivities(reply);
        break;
    case START_VISIT:
        SetOnline(true);
        if (OnVisitStarted) OnVisitStarted(reply);
        break;
    case GET_LAST_VISIT:
        SetOnline(true);
        if (OnLastVisit) OnLastVisit(reply);
        break;
    case GET_VERSION:
        SetOnline(true);
        break;
    case GET_UPDATED_USERS:
        SetOnline(true);
        HandleUpdatedUsersPage(reply);
        break;
    default:
        if (IsWrite(request.GetType())) PendingSent(request);
        break;
    }
}

void CKyrWebCtrl::Failed(const CKyrWebCommunicationMessage& request) {
    const bool resend = !request.GetPendingKey().empty();
    if (resend) Resending.erase(request.GetPendingKey());  // it stays in the store
    SetOnline(false);
    NetworkCacheItem cached;
    switch (request.GetType()) {
    case GET_EQUIPMENT:
        if (DataManager && DataManager->GetNetworkCacheItem("equipment", cached) && OnEquipment)
            OnEquipment(cached.GetValue());
        break;
    case GET_AVAILABLE_ACTIVITIES:
        if (DataManager && DataManager->GetNetworkCacheItem("available_activities", cached))
            ParseAvailableActivities(cached.GetValue());
        break;
    case GET_NEW_USERS:
        UsersFailed();
        break;
    default:
        if (IsWrite(request.GetType()) && !resend) StorePending(request);
        break;
    }
}

void CKyrWebCtrl::SetOnline(bool value) {
    if (value && !Online && OnOnline) OnOnline();
    if (!value && Online && OnOffline) OnOffline();
    Online = value;
}

// Only a reply that reads as JSON replaces the cached one: a garbled answer
// must not take the place of the last good one that stands in while offline.
void CKyrWebCtrl::CacheReply(const char* key, const std::string& reply) {
    if (!DataManager) return;
    try {
        JSONNode::Parse(reply);
    } catch (const WebModelError&) {
        return;
    }
    NetworkCacheItem item = NetworkCacheItem::Make(key, reply);
    DataManager->PutNetworkCacheItem(item);
}

void CKyrWebCtrl::ParseAvailableActivities(const std::string& text) {
    const JSONNode reply = JSONNode::Parse(text);
    if (!Equipment) return;
    std::vector<WebAvailableActivity> offered;
    WebAvailableActivity::ParseList(reply, offered);
    Equipment->GetMachine().GetAvailableActivities() = std::move(offered);
}

// --- Paging -----------------------------------------------------------------

void CKyrWebCtrl::HandleUsersPage(const std::string& reply) {
    std::lock_guard lock(PageLock);
    HandlePage(reply, GET_NEW_USERS, OnUsersPage, OnUsersDone);
}

void CKyrWebCtrl::HandleUpdatedUsersPage(const std::string& reply) {
    HandlePage(reply, GET_UPDATED_USERS, OnUpdatedUsersPage, OnUpdatedUsersDone);
}

// One page: its members go to the page handler, then the next page is queued
// or the done handler runs. A page that cannot be read, a failing page handler
// or a "next" that leads elsewhere ends the list there, with a message.
void CKyrWebCtrl::HandlePage(const std::string& reply, int type, const TextHandler& onPage,
                             const Handler& onDone) {
    std::string results, next;
    const CKyrWebCommunicationMessage request = CKyrWebCommunicationMessage::Make(type, "GET", "mach-api/v1/users/", "");
    try {
        const JSONNode page = JSONNode::Parse(reply);
        if (!page.IsObject()) throw WebRecordError(WebRecordError::Kind::NotAnObject, "");
        for (const char* key : {"count", "next", "previous", "results"})
            webrules::Lookup(page, key, webrules::Presence::Required);
        next = page.Find("next")->AsText();
        const JSONNode& list = *page.Find("results");
        results = list.IsArray() || list.IsObject() ? list.Write() : std::string();
        if (onPage) onPage(results);
    } catch (const std::exception& e) {
        ShowUnreadable(request, e.what());
        if (type == GET_NEW_USERS) UsersFailed();
        return;
    }
    if (next == "null" || next.empty()) {
        if (onDone) onDone();
        return;
    }
    std::string path;
    if (!NextPagePath(next, path)) {
        platform::ShowMessage(FormatStr(LoadStr(9525), {next, Address.Host + "/mach-api/"}));
        if (type == GET_NEW_USERS) UsersFailed();
        return;
    }
    Queue(type, "GET", path);
}

// The path from "mach-api/" on, when "next" is an address on the configured
// host (any scheme and port: a proxy in front of the service may name its
// own) or a path below "mach-api/".
bool CKyrWebCtrl::NextPagePath(const std::string& next, std::string& path) const {
    std::string rest = next;
    const auto scheme = rest.find("://");
    if (scheme != std::string::npos) {
        const std::string name = rest.substr(0, scheme);
        if (!EqualsNoCase(name, "https") && !EqualsNoCase(name, "http")) return false;
        rest.erase(0, scheme + 3);
        const auto slash = rest.find('/');
        ServiceAddress host;
        std::string ignored;
        if (slash == std::string::npos || !ServiceAddress::Parse(rest.substr(0, slash), host, ignored) ||
            !EqualsNoCase(host.Host, Address.Host))
            return false;
        rest.erase(0, slash);
    }
    if (rest.starts_with("/")) rest.erase(0, 1);
    if (!rest.starts_with("mach-api/")) return false;
    path = rest;
    return true;
}

void CKyrWebCtrl::UsersFailed() {
    if (OnUsersFailed) OnUsersFailed();
}

void CKyrWebCtrl::ShowUnreadable(const CKyrWebCommunicationMessage& request, const std::string& why) {
    std::string path = request.GetPath();
    path = path.substr(0, path.find('?'));
    platform::ShowMessage(FormatStr(LoadStr(9524), {path, why}));
}
