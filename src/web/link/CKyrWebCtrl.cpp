// The web controller's life, connection and requests; the reply dispatch, the
// readers, the offline operation and the sends of stored tests are in files
// of their own.
#include "web/link/CKyrWebCtrl.h"

#include "model/Settings.h"
#include "platform/MessageBox.h"
#include "platform/StringTable.h"
#include "web/model/WebModelError.h"
#include "web/model/WebTrainingProgram.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <thread>

using platform::FormatStr;
using platform::LoadStr;

namespace {

constexpr const char* kAgent = "Nimbara Quorvex Software";
constexpr platform::TDateTime kTwoHours = 2.0 / 24.0;

// A value put into a query, percent-encoded so that it cannot end the value
// or start another ("+", "&", "#", blanks).
std::string QueryValue(const std::string& value) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (const char c : value) {
        const auto b = static_cast<unsigned char>(c);
        if (std::isalnum(b) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += c;
        } else {
            out += '%';
            out += hex[b >> 4];
            out += hex[b & 0x0F];
        }
    }
    return out;
}

}  // namespace

CKyrWebCtrl* CKyrWebCtrl::GetInstance() {
    static CKyrWebCtrl instance(Settings::GetInstance());
    return &instance;
}

CKyrWebCtrl::CKyrWebCtrl(Settings& settings)
    : Config(settings), Window([this](const CKyrWebReport& report) { WndProc(report); }) {
    Window.SetWakeUp([this] { WakeOwner(); });
}

// Any thread.
void CKyrWebCtrl::WakeOwner() {
    std::function<void()> wakeUp;
    {
        std::lock_guard lock(WakeLock);
        wakeUp = WakeUp;
    }
    if (wakeUp) wakeUp();
}

// By now the browser has disconnected; whatever the worker still holds has no
// data manager left to be kept in.
CKyrWebCtrl::~CKyrWebCtrl() {
    DataManager = nullptr;
    Disconnect();
}

void CKyrWebCtrl::SetWakeUp(std::function<void()> wakeUp) {
    std::lock_guard lock(WakeLock);
    WakeUp = std::move(wakeUp);
}

bool CKyrWebCtrl::HandleReports() {
    bool handled = false;
    while (Window.Drain()) handled = true;
    if (StopDeferred && Dispatching == 0 && Serving == 0) FinishDisconnect();
    return handled;
}

bool CKyrWebCtrl::WaitForReport(std::chrono::milliseconds timeout) {
    const bool handled = Window.WaitAndDrain(timeout);
    HandleReports();
    return handled;
}

// --- Connection -------------------------------------------------------------

bool CKyrWebCtrl::Connect() {
    // The worker waits for the handler that is running, or a request is on its
    // way through the client: neither can be ended here.
    if (Dispatching > 0 || Serving > 0) return false;
    if (StopDeferred) FinishDisconnect();
    ConnectError.clear();
    Connected = false;
    WaitCancelled = false;
    Setbacks = 0;
    // A new connection knows nothing of the service yet, as at the start: its
    // first failure takes the link offline and starts the probe.
    Online = true;
    if (Config.QuorvexAddress.empty() || Config.QuorvexUsername.empty() || Config.QuorvexPassword.empty())
        return false;
    StopWorker();
    if (!ServiceAddress::Parse(Config.QuorvexAddress, Address, ConnectError)) return false;
    std::unique_ptr<CKyrHTTP> http = MakeClient(kAgent);
    http->SetStallTimeout(AnswerTimeout);
    if (!SetUpServiceClient(*http, Config.QuorvexAddress, Config.QuorvexUsername, Config.QuorvexPassword,
                            Config.QuorvexCAFile, ConnectError))
        return false;
    Http = std::move(http);
    std::lock_guard lock(WorkerLock);
    CommunicationThread = std::make_unique<CKyrWebCommunicationThread>(false, Window, Http.get());
    Connected = true;
    return true;
}

// Not connected from here on, even while the worker's end waits for the
// handler: the next Connect (another database file) makes the link anew.
void CKyrWebCtrl::Disconnect() {
    Connected = false;
    OnUsersPage = OnUpdatedUsersPage = OnEquipment = OnVisitStarted = OnLastVisit = nullptr;
    OnUsersDone = OnUpdatedUsersDone = OnOnline = OnOffline = OnUsersFailed = nullptr;
    OnVisitFailed = nullptr;
    if (Dispatching > 0 || Serving > 0) {
        // HandleReports ends the worker once the handler returned and the
        // request the user waits for has ended; that one ends at once.
        StopDeferred = true;
        if (Serving > 0 && Http) Http->Abort();
    } else {
        FinishDisconnect();
    }
}

void CKyrWebCtrl::FinishDisconnect() {
    StopDeferred = false;
    StopWorker();
    PagesRead.clear();  // the lists on their way end with the worker
    Equipment.reset();
    User.reset();
}

// Ends the worker (handling the report in flight and the requests handed
// back), then frees the client. Never inside a reply handler.
void CKyrWebCtrl::StopWorker() {
    std::unique_ptr<CKyrWebCommunicationThread> worker;
    {
        std::lock_guard lock(WorkerLock);
        worker = std::move(CommunicationThread);
    }
    worker.reset();
    Http.reset();
    Resending.clear();
    VisitStarts.clear();  // handed back unsent
    EquipmentRequests = 0;
}

// A write's moment is kept before it goes out (WM_WEB_SENDING).
bool CKyrWebCtrl::Enqueue(const CKyrWebCommunicationMessage& message) {
    std::lock_guard lock(WorkerLock);
    if (!CommunicationThread) return false;
    CKyrWebCommunicationMessage queued = message;
    queued.SetToldBeforeSending(!WriteKey(message).empty());
    CommunicationThread->Enqueue(queued);
    return true;
}

void CKyrWebCtrl::Queue(int type, const char* method, const std::string& path, const std::string& body) {
    Enqueue(CKyrWebCommunicationMessage::Make(type, method, path, body));
}

// A record read from the service, not the empty one an empty reply leaves.
bool CKyrWebCtrl::HasEquipmentRecord() const { return Equipment && Equipment->GetId() != -1; }

// --- Requests ---------------------------------------------------------------

void CKyrWebCtrl::RequestNewUsers(const std::string& date, int facility) {
    std::string path = "mach-api/v1/users/";
    if (!date.empty()) path += "?date_joined__gt=" + QueryValue(date);
    if (facility != -1)
        path += (date.empty() ? "?" : "&") + std::string("membership__facility=") + std::to_string(facility);
    QueueList(GET_NEW_USERS, path);
}

void CKyrWebCtrl::RequestUpdatedUsers(const std::string& date, int facility) {
    std::string path = "mach-api/v1/users/?physical_attributes__updated__gt=" + QueryValue(date);
    if (facility != -1) path += "&membership__facility=" + std::to_string(facility);
    QueueList(GET_UPDATED_USERS, path);
}

// The first page of a member list; its later pages carry the same list id.
void CKyrWebCtrl::QueueList(int type, const std::string& path) {
    CKyrWebCommunicationMessage first = CKyrWebCommunicationMessage::Make(type, "GET", path, "");
    first.SetListId(++LastListId);
    Enqueue(first);
}

void CKyrWebCtrl::RequestEquipment() {
    if (Enqueue(CKyrWebCommunicationMessage::Make(GET_EQUIPMENT, "GET", "mach-api/equipments/?aslogged=1", "")))
        ++EquipmentRequests;
}

void CKyrWebCtrl::RequestAvailableActivities() {
    if (!HasEquipmentRecord()) {
        platform::ShowNotice(
            "Failed to retrieve available activities for machine\nNo equipment information has been loaded");
        return;
    }
    Queue(GET_AVAILABLE_ACTIVITIES, "GET",
          "mach-api/available_activities/?machineid=" + std::to_string(Equipment->GetMachine().GetId()));
}

void CKyrWebCtrl::RequestVersion() { Queue(GET_VERSION, "GET", "mach-api/version/"); }

// A member at the counter: after a failure of the link the probe asks at once
// again, however long the pause had grown.
void CKyrWebCtrl::RequestLastVisit(int memberId) {
    Setbacks = 0;
    User = std::make_unique<WebUser>();
    User->SetId(memberId);
    Queue(GET_LAST_VISIT, "GET", "mach-api/visits/?userid=" + std::to_string(memberId) + "&last=1");
}

// A visit names this station's facility; without the equipment record there
// is none to name, and the visit is not sent.
void CKyrWebCtrl::StartVisit(int memberId, const WebTrainingProgram* programme) {
    if (!HasEquipmentRecord()) {
        platform::ShowNotice(LoadStr(9526));
        return;
    }
    WebVisit visit;
    visit.SetComments("Visit started with Nimbara Software");
    visit.SetFacility(Equipment->GetFacility().GetId());
    visit.SetLoginInstant(UtcNow());
    visit.SetUser(memberId);
    visit.SetVisitType(1);
    if (programme) {
        visit.SetTrainingProgram(programme->GetId());
        visit.SetVisitType(programme->GetFastMode() ? 2 : 1);
    }
    if (Enqueue(CKyrWebCommunicationMessage::Make(START_VISIT, "POST", "mach-api/visits/", visit.ToJson().Write())))
        VisitStarts.insert(memberId);
}

// A start whose answer was lost is held from when it went out (the moment is
// kept before it leaves, as for every write), so that no second visit is
// opened while the service may still open the first.
CKyrWebCtrl::VisitStart CKyrWebCtrl::VisitStartOf(int memberId, platform::TDateTime* until) {
    if (VisitStarts.count(memberId)) return VisitStart::OnItsWay;
    const std::string key = VisitStartKey(memberId);
    return HoldRuns(key, until) || HeldElsewhere(key, until) ? VisitStart::Held : VisitStart::None;
}

// The visit is closed at most two hours (of real time) after it was opened.
void CKyrWebCtrl::EndVisit(WebUser* member) {
    WebVisit* visit = member ? member->GetCurrentVisit() : nullptr;
    if (!visit) return;
    visit->SetComments("Visit ended with Nimbara Software");
    visit->SetLogoutInstant(std::min(visit->GetLoginInstant() + kTwoHours, UtcNow()));
    QueueEnd(CKyrWebCommunicationMessage::Make(END_VISIT, "PUT", "mach-api/visits/" + std::to_string(visit->GetId()) + "/",
                                               visit->ToJson().Write()),
             visit->GetId());
}

void CKyrWebCtrl::CreateVisitActivity(const WebActivity& activity) {
    QueueWrite(CKyrWebCommunicationMessage::Make(CREATE_VISIT_ACTIVITY, "POST", "mach-api/visits_activities/",
                                                 activity.ToJson().Write()));
}

void CKyrWebCtrl::UpdateVisitActivity(const WebActivity& activity) {
    QueueWrite(CKyrWebCommunicationMessage::Make(UPDATE_VISIT_ACTIVITY, "PUT",
                                                 "mach-api/visits_activities/" + std::to_string(activity.GetId()) + "/",
                                                 activity.ToJson().Write()));
}

// --- Synchronous requests -----------------------------------------------------

namespace {

// The worker's HTTP lock, for the length of one request.
struct HttpHold {
    CKyrWebCommunicationThread& worker;
    explicit HttpHold(CKyrWebCommunicationThread& w) : worker(w) { worker.LockHttp(); }
    ~HttpHold() { worker.UnlockHttp(); }
    HttpHold(const HttpHold&) = delete;
    HttpHold& operator=(const HttpHold&) = delete;
};

std::string Perform(CKyrHTTP& http, const CKyrWebCommunicationMessage& message, std::string& error) {
    const std::string& method = message.GetMethod();
    return method == "GET"    ? http.Get(message.GetPath(), error)
           : method == "POST" ? http.Post(message.GetPath(), message.GetBody(), error)
                              : http.Put(message.GetPath(), message.GetBody(), error);
}

}  // namespace

std::string CKyrWebCtrl::SendNow(const CKyrWebCommunicationMessage& message) {
    std::string error;
    return SendNow(message, error);
}

std::string CKyrWebCtrl::SendNow(const CKyrWebCommunicationMessage& message, std::string& error,
                                 WebOutcome* outcome, long* status) {
    if (outcome) *outcome = WebOutcome::NotSent;
    if (status) *status = 0;
    CKyrWebCommunicationThread* worker = CommunicationThread.get();  // changed on this thread only
    if (!worker || !worker->GetHttp() || StopDeferred) {
        error = LoadStr(9507);
        return {};
    }
    const std::string& method = message.GetMethod();
    if (method != "GET" && method != "POST" && method != "PUT") {
        error = FormatStr(LoadStr(9509), {method});
        return {};
    }
    if (WaitCancelled) {
        error = LoadStr(9579);
        return {};
    }
    if (UserWaits > 0 && Dispatching == 0 && WaitForRequest)
        return SendWhileServing(*worker, message, error, outcome, status);
    HttpHold hold(*worker);
    CKyrHTTP& http = *worker->GetHttp();
    const std::string reply = Perform(http, message, error);
    if (outcome) *outcome = http.GetOutcome();
    if (status) *status = http.GetStatus();
    return reply;
}

// The request runs on a thread of its own, after the worker's request in
// progress (the HTTP lock), while the owner's thread keeps handling its
// events: the window answers however long the service takes. Worker and
// client are not ended before the request has (Disconnect defers, Connect
// refuses), and the thread has ended before this returns.
std::string CKyrWebCtrl::SendWhileServing(CKyrWebCommunicationThread& worker, const CKyrWebCommunicationMessage& message,
                                          std::string& error, WebOutcome* outcome, long* status) {
    struct Result {
        std::string reply, error;
        WebOutcome outcome = WebOutcome::NotSent;
        long status = 0;
        std::atomic<bool> done{false};
    } result;
    struct Served {  // also when the waiter throws: the thread uses what lives here
        int& serving;
        std::thread thread;
        ~Served() {
            if (thread.joinable()) thread.join();
            --serving;
        }
    } served{++Serving, {}};
    served.thread = std::thread([&] {
        try {
            HttpHold hold(worker);
            CKyrHTTP& http = *worker.GetHttp();
            result.reply = Perform(http, message, result.error);
            result.outcome = http.GetOutcome();
            result.status = http.GetStatus();
        } catch (const std::exception& e) {
            result.error = FormatStr(LoadStr(9511), {e.what()});
            result.outcome = WebOutcome::Unknown;
        } catch (...) {
            result.error = FormatStr(LoadStr(9511), {"?"});
            result.outcome = WebOutcome::Unknown;
        }
        result.done = true;
        WakeOwner();
    });
    WaitForRequest([&] { return result.done.load(); });
    served.thread.join();
    const bool lost = result.outcome == WebOutcome::NotSent || result.outcome == WebOutcome::Unknown;
    if (WaitCancelled && lost && !result.error.empty()) result.error = LoadStr(9579);
    if (StopDeferred && Serving == 1 && Dispatching == 0) WakeOwner();  // HandleReports ends the worker
    error = result.error;
    if (outcome) *outcome = result.outcome;
    if (status) *status = result.status;
    return result.reply;
}

// The program is closing: nothing more goes out for the command that waits.
void CKyrWebCtrl::CancelWaiting() {
    WaitCancelled = true;
    if (Serving > 0 && Http) Http->Abort();
}

bool CKyrWebCtrl::LoadTrainingsForToday(WebUser* member, std::string& error) {
    if (!member) return false;
    member->GetTrainingPrograms().clear();
    const std::string path = "mach-api/trainings/?userid=" + std::to_string(member->GetId()) + "&fortoday=1";
    const std::string reply = SendNow(CKyrWebCommunicationMessage::Make(GET_TRAININGS, "GET", path, ""), error);
    if (!error.empty()) return false;
    try {
        std::vector<WebTrainingProgram> programmes;
        WebTrainingProgram::ParseList(JSONNode::Parse(reply), programmes);
        member->GetTrainingPrograms() = std::move(programmes);
        return true;
    } catch (const std::exception& e) {
        error = FormatStr(LoadStr(9524), {path, e.what()});
        return false;
    }
}
