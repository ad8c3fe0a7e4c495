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
#include <cstdlib>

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

// The member whose last visit the path asks for, -1 when it names none.
int MemberLookedUp(const std::string& path) {
    const auto at = path.find("userid=");
    return at == std::string::npos ? -1 : std::atoi(path.c_str() + at + 7);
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
            Failed(report.Request, std::string(report.Error));
        else if (report.Message == WM_WEB_SENDING)
            WriteLeaving(report);
    } catch (const std::exception& e) {
        ShowUnreadable(report.Request, e.what());
    } catch (...) {
        ShowUnreadable(report.Request, "?");
    }
}

void CKyrWebCtrl::Succeeded(const CKyrWebCommunicationMessage& request) {
    const std::string& reply = request.GetResponse();
    // Reads that succeed on the way (the probe, the look at a visit before a
    // create) do not mean that the write which failed will go through now.
    if (IsWrite(request.GetType()) || request.GetType() == START_VISIT) Setbacks = 0;
    switch (request.GetType()) {
    case GET_NEW_USERS:
        SetOnline(true);
        HandleUsersPage(request);
        break;
    case GET_EQUIPMENT:
        SetOnline(true);  // still counted as asked: coming online does not ask again
        if (EquipmentRequests > 0) --EquipmentRequests;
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
        VisitStartEnded(request);
        // As with the last visit: the answer for a member a later hand-over
        // has replaced, readable or not, answers for no one.
        if (OnVisitStarted && User && User->GetId() == VisitStartMember(request)) OnVisitStarted(reply);
        break;
    case GET_LAST_VISIT:
        SetOnline(true);
        // The reply for a member a later hand-over has replaced goes to no one:
        // it would start a visit for the member served now.
        if (OnLastVisit && User && User->GetId() == MemberLookedUp(request.GetPath())) OnLastVisit(reply);
        break;
    case GET_VERSION:
        SetOnline(true);
        break;
    case GET_UPDATED_USERS:
        SetOnline(true);
        HandleUpdatedUsersPage(request);
        break;
    case GET_VISIT:
        LookAnswered(request);
        break;
    default:
        if (IsWrite(request.GetType())) {
            WriteSettled(WriteKey(request));
            PendingSent(request);
        }
        break;
    }
}

// A reply refused at the size limit is an unreadable reply, and the user is
// told so (by the hand-over a visit start belongs to, or by the command the
// user waits for); any other failure only moves the link offline.
void CKyrWebCtrl::Failed(const CKyrWebCommunicationMessage& request, const std::string& error) {
    if (!request.GetPendingKey().empty()) Resending.erase(request.GetPendingKey());  // it stays in the store
    if (request.GetType() == GET_EQUIPMENT && EquipmentRequests > 0) --EquipmentRequests;
    // A service that answered with a refusal is reachable: asking it at once
    // whether it is would only bring the same request again at once.
    if (request.GetOutcome() == WebOutcome::Refused && Online) Setbacks = std::max(Setbacks, 1);
    SetOnline(false);
    const bool tooLarge = request.GetOutcome() == WebOutcome::TooLarge;
    if (tooLarge && request.GetType() != START_VISIT && !request.IsToldByCaller()) platform::ShowNotice(error);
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
    case GET_UPDATED_USERS:
        ListEnded(request);
        break;
    case GET_LAST_VISIT:
        if (OnVisitFailed) OnVisitFailed(MemberLookedUp(request.GetPath()), error, false);
        break;
    case START_VISIT:
        VisitStartEnded(request);
        if (OnVisitFailed) OnVisitFailed(VisitStartMember(request), error, tooLarge);
        break;
    default:
        if (IsWrite(request.GetType()) || request.GetType() == GET_VISIT) WriteFailed(request, error);
        break;
    }
}

// A hand-over's visit start is no longer on its way: answered, refused or
// never sent, it is settled; when its answer was lost, the service may still
// open the visit, and the start is held as any write in doubt. One answered
// with more than the program reads was answered: the service has done what
// it did, and the next hand-over's look at the member's last visit finds a
// visit it opened, so that look is not held back.
void CKyrWebCtrl::VisitStartEnded(const CKyrWebCommunicationMessage& start) {
    const auto queued = VisitStarts.find(VisitStartMember(start));
    if (queued != VisitStarts.end()) VisitStarts.erase(queued);
    if (start.GetOutcome() == WebOutcome::Unknown)
        HoldLostAnswer(WriteKey(start));
    else
        WriteSettled(WriteKey(start));
}

void CKyrWebCtrl::SetOnline(bool value) {
    if (!value && Online) ++Setbacks;
    if (value && !Online && OnOnline) OnOnline();
    if (!value && Online && OnOffline) OnOffline();
    Online = value;
}

std::chrono::milliseconds CKyrWebCtrl::RetryPause(std::chrono::milliseconds longest) const {
    if (Setbacks <= 1) return std::chrono::milliseconds(0);
    const std::chrono::milliseconds pause = std::chrono::seconds(5) * (1LL << std::min(Setbacks - 2, 16));
    return std::min(pause, longest);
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

void CKyrWebCtrl::HandleUsersPage(const CKyrWebCommunicationMessage& page) {
    std::lock_guard lock(PageLock);
    HandlePage(page, OnUsersPage, OnUsersDone);
}

void CKyrWebCtrl::HandleUpdatedUsersPage(const CKyrWebCommunicationMessage& page) {
    HandlePage(page, OnUpdatedUsersPage, OnUpdatedUsersDone);
}

// One page: its members go to the page handler, then the next page is queued
// or the done handler runs. A page that cannot be read, a failing page handler,
// a "next" that leads elsewhere or back to a page of this list already read
// ends the list there, with a message.
void CKyrWebCtrl::HandlePage(const CKyrWebCommunicationMessage& page, const TextHandler& onPage,
                             const Handler& onDone) {
    const int type = page.GetType();
    PagesRead[page.GetListId()].insert(page.GetPath());
    std::string results, next;
    try {
        const JSONNode reply = JSONNode::Parse(page.GetResponse());
        if (!reply.IsObject()) throw WebRecordError(WebRecordError::Kind::NotAnObject, "");
        for (const char* key : {"count", "next", "previous", "results"})
            webrules::Lookup(reply, key, webrules::Presence::Required);
        next = reply.Find("next")->AsText();
        const JSONNode& list = *reply.Find("results");
        results = list.IsArray() || list.IsObject() ? list.Write() : std::string();
        if (onPage) onPage(results);
    } catch (const std::exception& e) {
        ShowUnreadable(CKyrWebCommunicationMessage::Make(type, "GET", "mach-api/v1/users/", ""), e.what());
        ListEnded(page);
        return;
    }
    if (next == "null" || next.empty()) {
        PagesRead.erase(page.GetListId());
        if (onDone) onDone();
        return;
    }
    std::string path;
    if (!NextPagePath(next, path)) {
        platform::ShowNotice(FormatStr(LoadStr(9525), {next, Address.Host + "/mach-api/"}));
        ListEnded(page);
        return;
    }
    if (PagesRead[page.GetListId()].count(path)) {
        platform::ShowNotice(FormatStr(LoadStr(9531), {next}));
        ListEnded(page);
        return;
    }
    CKyrWebCommunicationMessage following = CKyrWebCommunicationMessage::Make(type, "GET", path, "");
    following.SetListId(page.GetListId());
    Enqueue(following);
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

// A list that ended early, of new or of updated members: the import may try
// again later.
void CKyrWebCtrl::ListEnded(const CKyrWebCommunicationMessage& page) {
    PagesRead.erase(page.GetListId());
    if (OnUsersFailed) OnUsersFailed();
}

void CKyrWebCtrl::ShowUnreadable(const CKyrWebCommunicationMessage& request, const std::string& why) {
    std::string path = request.GetPath();
    path = path.substr(0, path.find('?'));
    platform::ShowNotice(FormatStr(LoadStr(9524), {path, why}));
}
