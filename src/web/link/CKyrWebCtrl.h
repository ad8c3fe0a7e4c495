#pragma once
// The link to the web service: reads the account from the settings, owns the
// HTTPS client and the worker thread with its queue, builds every request the
// program sends, and handles the worker's reports on the owner's (GUI) thread:
// the online state, the offline cache of the equipment and offered activities,
// the pending store of visit and activity writes, the paging of member lists
// and the handlers the browser registers. It also keeps this station's
// equipment record and the member being served.
//
// Plain C++: the GUI asks it to HandleReports when the wake-up hook fires.
// Everything but RequestVersion (the network probe's thread) runs on the
// owner's thread.
#include "db/NetworkCacheItem.h"
#include "platform/DateTime.h"
#include "web/link/CKyrHTTP.h"
#include "web/link/CKyrWebCommunicationThread.h"
#include "web/link/CKyrWebMailbox.h"
#include "web/link/DoubtRecord.h"
#include "web/link/Mutex.h"
#include "web/link/ServiceAddress.h"
#include "web/link/WebMessageType.h"
#include "web/link/WriteHold.h"
#include "web/model/WebActivity.h"
#include "web/model/WebAvailableActivity.h"
#include "web/model/WebEquipment.h"
#include "web/model/WebUser.h"
#include "web/model/WebVisit.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class CKyrBDataManager;
class Settings;

class CKyrWebCtrl {
public:
    using TextHandler = std::function<void(const std::string&)>;
    using Handler = std::function<void()>;

    // The process-wide link over the process-wide settings; made on first use,
    // on the GUI thread.
    static CKyrWebCtrl* GetInstance();

    explicit CKyrWebCtrl(Settings& settings);
    ~CKyrWebCtrl();
    CKyrWebCtrl(const CKyrWebCtrl&) = delete;
    CKyrWebCtrl& operator=(const CKyrWebCtrl&) = delete;

    // --- life and connection
    // Makes client and worker for the settings' address and account; false (and
    // no client) when any of them is empty or the address is refused
    // (GetConnectError says why). Refused inside a reply handler.
    bool Connect();
    // Empties the handlers and ends the worker; requests still queued come
    // back as failures, so writes among them go to the pending store. Inside a
    // reply handler the worker is ended once the handler has returned. Not
    // connected afterwards: Connect makes client and worker anew.
    void Disconnect();
    bool IsConnected() const { return Connected; }
    // How long a sent request may wait for the service's answer (without a
    // byte coming); taken by the next Connect.
    void SetAnswerTimeout(std::chrono::milliseconds timeout) { AnswerTimeout = timeout; }
    // Makes the client of each Connect (for the given user agent); tests
    // stand in their own.
    using ClientMaker = std::function<std::unique_ptr<CKyrHTTP>(const std::string& agent)>;
    void SetClientMaker(ClientMaker maker) { MakeClient = std::move(maker); }
    bool IsOnline() const { return Online; }
    Settings& GetSettings() { return Config; }
    const std::string& GetConnectError() const { return ConnectError; }

    // Called on the worker's thread whenever a report waits; the GUI queues a
    // call of HandleReports on its own thread. Any thread, any time.
    void SetWakeUp(std::function<void()> wakeUp);
    // Owner's thread: handles the reports that wait; true when one was handled.
    bool HandleReports();
    // Owner's thread: waits up to `timeout` for one report and handles it.
    bool WaitForReport(std::chrono::milliseconds timeout);

    // What this run knows of writes in doubt belongs to the file: another one
    // (or none) starts from what that file keeps. The doubts of the file left
    // count on for the next file's hand-overs until their holds end, and so do
    // those that earlier runs left in other files (kept beside the settings).
    void SetDataManager(CKyrBDataManager* dataManager);
    void SetOnUsersPage(TextHandler h) { OnUsersPage = std::move(h); }
    void SetOnUsersDone(Handler h) { OnUsersDone = std::move(h); }
    void SetOnUpdatedUsersPage(TextHandler h) { OnUpdatedUsersPage = std::move(h); }
    void SetOnUpdatedUsersDone(Handler h) { OnUpdatedUsersDone = std::move(h); }
    void SetOnEquipment(TextHandler h) { OnEquipment = std::move(h); }
    void SetOnVisitStarted(TextHandler h) { OnVisitStarted = std::move(h); }
    void SetOnLastVisit(TextHandler h) { OnLastVisit = std::move(h); }
    void SetOnOnline(Handler h) { OnOnline = std::move(h); }
    void SetOnOffline(Handler h) { OnOffline = std::move(h); }
    // A member list (new or updated members) ended early: a page failed, could
    // not be read or pointed elsewhere. The import may then try again.
    void SetOnUsersFailed(Handler h) { OnUsersFailed = std::move(h); }
    // The last-visit or start-visit request of a hand-over failed: for which
    // member, and why (as the user reads it); `unread` when the service
    // answered a start with more than the program reads, so it may have
    // opened the visit. The measurement cannot start within the visit now.
    using VisitFailedHandler = std::function<void(int member, const std::string& why, bool unread)>;
    void SetOnVisitFailed(VisitFailedHandler h) { OnVisitFailed = std::move(h); }
    // The clock of visit times, giving the current instant in UTC (so a time
    // taken from it goes out as the instant it is, whatever summer time
    // does); tests stand in their own.
    void SetUtcClock(std::function<platform::TDateTime()> utcNow) { UtcNow = std::move(utcNow); }
    // The clock that measures how long a write in doubt has waited within this
    // run, which the wall clock set forward or back does not move; tests stand
    // in their own.
    using SteadyClock = std::function<std::chrono::steady_clock::time_point()>;
    void SetSteadyClock(SteadyClock steadyNow) { SteadyNow = std::move(steadyNow); }

    WebEquipment* GetEquipment() { return Equipment.get(); }
    // An equipment request is queued or on its way.
    bool IsAskingForEquipment() const { return EquipmentRequests > 0; }
    WebUser* GetUser() { return User.get(); }

    // --- requests (the outcome arrives through the handlers)
    void RequestNewUsers(const std::string& date, int facility);
    void RequestUpdatedUsers(const std::string& date, int facility);
    void RequestEquipment();
    void RequestAvailableActivities();
    // Any thread (the network probe's).
    void RequestVersion();
    void RequestLastVisit(int memberId);
    void StartVisit(int memberId, const WebTrainingProgram* programme);
    // Where the visit start of a member stands. One queued or on its way is
    // answered later (through the handlers); one whose answer was lost is
    // held like any write in doubt, and the service may still open its
    // visit: `until` says until when. A start in doubt from another database
    // file (this run's or an earlier one's) holds as well.
    enum class VisitStart { None, OnItsWay, Held };
    VisitStart VisitStartOf(int memberId, platform::TDateTime* until = nullptr);
    void EndVisit(WebUser* member);
    void CreateVisitActivity(const WebActivity& activity);
    void UpdateVisitActivity(const WebActivity& activity);
    // False when there is no worker (not connected): the message is dropped.
    bool Enqueue(const CKyrWebCommunicationMessage& message);

    // --- synchronous requests (the caller gets the reply)
    // How the owner's thread waits for a request the user waits for: it goes
    // on handling its events (the window answers) and returns once `finished`
    // holds; the wake-up hook is called whenever `finished` may have come
    // true. Without one the owner's thread blocks until the reply.
    using Waiter = std::function<void(const std::function<bool()>& finished)>;
    void SetWaiter(Waiter waiter) { WaitForRequest = std::move(waiter); }
    // Marks a command the user started and waits for (a stored test being
    // sent). While one lives, its synchronous requests run on a thread of
    // their own and the owner's thread waits through the waiter; the worker
    // and the client stay until they have ended. A request made inside a
    // reply's handling still blocks: the worker waits for that handling.
    class UserWait {
    public:
        explicit UserWait(CKyrWebCtrl& web) : Web(web) { ++Web.UserWaits; }
        ~UserWait() { --Web.UserWaits; }
        UserWait(const UserWait&) = delete;
        UserWait& operator=(const UserWait&) = delete;

    private:
        CKyrWebCtrl& Web;
    };
    // The program is closing: the request a waiting command has on its way
    // ends at once (with the worker's, as a disconnect ends it), and so does
    // any it would still make; whether the service carried it out is then not
    // known. Until the next Connect.
    void CancelWaiting();
    // The service as the user knows it: its address from the settings.
    std::string GetServiceName() const { return Address.ToText(); }
    std::string SendNow(const CKyrWebCommunicationMessage& message);
    // `outcome`, when given, tells whether a failed request may have been
    // carried out; `status` the status of a refused one.
    std::string SendNow(const CKyrWebCommunicationMessage& message, std::string& error,
                        WebOutcome* outcome = nullptr, long* status = nullptr);
    // Fills the member's programmes for today; false with `error` when the
    // service did not answer or the reply could not be read (the list is then empty).
    bool LoadTrainingsForToday(WebUser* member, std::string& error);
    // What became of a stored test sent on its own.
    enum class TestSend {
        Sent,         // the visit holds the measurement (it did already, or it was added now)
        Waiting,      // the visit is there; the measurement waits in the pending store
        NotSent,      // nothing of it reached the service (`error` says why)
        Unknown,      // the visit may have been created, but the answer was lost
        Uncheckable,  // an earlier send's answer was lost and a later visit of the
                      // member hides whether it arrived: nothing was sent
        Held,         // an earlier send's answer was lost a moment ago and the service
                      // may still make its visit: nothing was sent (`error` says until when)
        InDoubt,      // the visit is there; the answer to its measurement was lost and
                      // it is looked for later, sent only if missing (`error` says all)
        NotNoted,     // what was to go next did not: the database could not note it
                      // before it left (`error` says all, with the database's reason)
    };
    // Records a stored test as a visit of its own, with its measurement. What
    // an earlier send of the test learnt is kept with it: the visit the
    // service made for it is never made again, only a measurement it lacks
    // is added (at once, and when that fails through the pending store). A
    // send whose answer was lost is looked for as the member's last visit,
    // once the service could have carried it out; where a later visit hides
    // it, it is sent again only `evenIfThere`.
    TestSend SendVisitWithActivity(const WebVisit& visit, WebActivity& activity, std::string& error,
                                   bool evenIfThere = false);
    // Keeps with the test (member and login of its visit) which visit of the
    // service holds it, -1 while its create is on its way or its answer was
    // lost; read back by SentVisitOf, false when nothing is known. False when
    // the file did not take it: with `why` the database's reason, without it
    // the user is told.
    bool KeepSentVisit(int member, platform::TDateTime loginUtc, int visit, std::string* why = nullptr);
    bool SentVisitOf(int member, platform::TDateTime loginUtc, int& visit) const;

    // --- offline operation
    // Every visit and activity write passes through the pending store: it is
    // kept there before it is queued, in the order the writes were made, and
    // leaves it only with its answer (or a refusal as invalid, kept but not
    // sent again). A write the file cannot keep, or whose moment of going out
    // it cannot keep, does not go out; the user is told why.
    // Queues every pending write again, in the order the writes were made;
    // each leaves the store once the service has taken it. A write already on
    // its way is not queued twice, and one the service refused as invalid is
    // kept but not sent again in this session. The end of a visit goes after
    // the writes of the visit that may still pass, not after one the service
    // refused itself as invalid, so no visit stays open for good behind a
    // measurement that cannot pass. Every write is looked at on
    // the service before it goes again (its visit is read): what the visit
    // holds already leaves the store unsent (a measurement made before, an
    // end of a visit ended already), and an update whose activity another
    // measurement fills by now goes as a new measurement beside it. So a
    // write that waited, also in a file opened again later, replaces nothing
    // the service got meanwhile.
    void ResendPending();
    // The visit as the service will keep it once the writes of it that wait
    // in the pending store (on their way, held, or not sent yet) have landed:
    // an activity whose update waits is filled, and a visit whose end waits
    // is ended. A hand-over decides on this, so that it neither fills an
    // activity again (which would replace the waiting update and lose its
    // test) nor measures in a visit already ended. Writes of another database
    // file that are in doubt (left with "Wechsle Datenbank", or by an earlier
    // run that ended, was killed or crashed) count as well until the service
    // could have carried them out: it may still do so.
    void AddWaitingWrites(WebVisit& visit) const;
    // How many of the writes in `store`, the pending store of database file
    // `database`, the service refused in this session (the write itself, or
    // the look at its visit): they stay kept there and go again only after a
    // restart, also where the file is opened again before.
    std::size_t RefusedAmong(const std::string& database, const std::map<std::string, NetworkCacheItem>& store) const;
    // How long the probe waits before it asks after the link went offline:
    // at once the first time, then longer each time the link falls back
    // before a write succeeded or the user asked for something, up to
    // `longest`. After a refusal from the service (it is reachable) it never
    // asks at once.
    std::chrono::milliseconds RetryPause(std::chrono::milliseconds longest) const;
    // A write whose request is on its way, or whose answer was lost, may
    // still be carried out by the service: it is neither looked for nor sent
    // again while it is on its way, nor before two answer time-outs have
    // passed since it went out and one since the program stopped waiting for
    // it (kept in the database before it goes out, so a restart waits too,
    // also after a kill). Whether such a write still waits.
    bool IsHoldingWrites();
    // Whether a kept write is due (ResendPending sends it): one held has
    // waited long enough, one withheld as the file could not keep its moment
    // is to be tried again, or the store was read afresh from the file since
    // the last resend ("Erneuere"), which may bring writes another station
    // kept in it meanwhile.
    bool WriteDue();

    // --- reply readers and activity queries (throw WebModelError on a reply
    // that cannot be read)
    std::vector<WebUser> ParseUsers(const std::string& text);
    WebVisit ParseFirstVisit(const std::string& text, bool& found);
    WebVisit ParseVisit(const std::string& text);
    // The first element becomes the equipment record (or an empty one for an
    // empty array, when null is returned). An unreadable reply keeps the old one.
    WebEquipment* ParseEquipment(const std::string& text);
    std::vector<WebActivity> GetOpenActivitiesHere(const WebVisit& visit) const;
    std::vector<WebActivity> GetOpenActivities(const WebVisit& visit) const;
    bool IsActivityOnThisMachine(const WebActivity& activity) const;
    bool HasActivitiesOnThisMachine(const std::vector<WebActivity>& activities) const;
    bool FindOpenActivityByType(const std::vector<WebActivity>& activities, int type,
                                WebActivity& found) const;
    bool FindAvailableActivityByType(int type, WebAvailableActivity& found) const;

    // --- reply dispatch
    void WndProc(const CKyrWebReport& report);
    void ParseAvailableActivities(const std::string& text);

private:
    void Succeeded(const CKyrWebCommunicationMessage& request);
    void Failed(const CKyrWebCommunicationMessage& request, const std::string& error);
    void SetOnline(bool value);
    void HandleUsersPage(const CKyrWebCommunicationMessage& page);
    void HandleUpdatedUsersPage(const CKyrWebCommunicationMessage& page);
    void HandlePage(const CKyrWebCommunicationMessage& page, const TextHandler& onPage, const Handler& onDone);
    bool NextPagePath(const std::string& next, std::string& path) const;
    void QueueList(int type, const std::string& path);
    void ListEnded(const CKyrWebCommunicationMessage& page);
    void ShowUnreadable(const CKyrWebCommunicationMessage& request, const std::string& why);
    void CacheReply(const char* key, const std::string& reply);
    std::string StorePending(const CKyrWebCommunicationMessage& request);
    std::string StorePending(const CKyrWebCommunicationMessage& request, std::string& why);
    void QueueWrite(const CKyrWebCommunicationMessage& write, bool heldBack = false);
    void WriteLeaving(const CKyrWebReport& report);
    bool Withheld(const std::string& key);
    TestSend NotNoted(int text, const std::string& why, std::string& error) const;
    void PendingSent(const CKyrWebCommunicationMessage& request);
    void WriteFailed(const CKyrWebCommunicationMessage& request, const std::string& error);
    void Resend(const NetworkCacheItem& item);
    void SendCreate(const NetworkCacheItem& item);
    void SendAsMade(const NetworkCacheItem& item);
    void SendAsNewMeasurement(const NetworkCacheItem& item);
    static std::string NewMeasurementBody(const std::string& update);
    static bool CarriesKept(const CKyrWebCommunicationMessage& request, const NetworkCacheItem& item);
    void SendPending(CKyrWebCommunicationMessage message, const NetworkCacheItem& item);
    void LookAnswered(const CKyrWebCommunicationMessage& look);
    void LookUnread(const CKyrWebCommunicationMessage& look, const std::string& why);
    void WaitingWriteChecked(const CKyrWebCommunicationMessage& check, const WebVisit& visit);
    void EndChecked(const NetworkCacheItem& item, const WebVisit& visit);
    static bool FilledElsewhere(const WebVisit& visit, int id);
    bool FindSentVisit(const WebVisit& visit, WebVisit& sent, bool& found, bool& hidden, std::string& error);
    bool ReadVisit(int id, WebVisit& visit, bool& gone, std::string& error);
    WebOutcome PostVisit(const WebVisit& visit, WebVisit& made, std::string& error);
    TestSend AddMeasurement(const WebVisit& sent, WebActivity& activity, std::string& error);
    static std::string CreateKey(const std::string& body);
    static bool IsCreate(const NetworkCacheItem& item);
    bool CreateOnItsWay(int visit) const;
    void ResendCreatesOf(int visit);
    static bool VisitHolds(const WebVisit& visit, const WebActivity& activity);
    static bool SameMeasurement(const WebActivity& a, const WebActivity& b);
    std::vector<NetworkCacheItem> PendingWritesOf(const WebActivity& created) const;
    static bool SameTime(platform::TDateTime a, platform::TDateTime b);
    void WritePassed(const NetworkCacheItem& item);
    static bool AnswerLost(const CKyrWebCommunicationMessage& request);
    // Holds by the key of the write in doubt: a pending write's (as it is or
    // would be kept in the store), a hand-over's visit start (one per
    // member), or a sent test's.
    static std::string WriteKey(const CKyrWebCommunicationMessage& write);
    static std::string VisitStartKey(int member);
    static int VisitStartMember(const CKyrWebCommunicationMessage& start);
    void VisitStartEnded(const CKyrWebCommunicationMessage& start);
    bool WriteGoesOut(const std::string& what, std::string& why);
    void HoldLostAnswer(const std::string& what);
    void WriteSettled(const std::string& what);
    bool TakeOverHold(const std::string& what);
    bool HoldRuns(const std::string& what, platform::TDateTime* until = nullptr);
    void ForgetHold(const std::string& what);
    void ForgetStaleHolds();
    void KeepDoubtsOfFileLeft();
    struct InDoubtElsewhere;
    void KeepLeftInDoubt(const InDoubtElsewhere& left);
    void TakeOverDoubtsOfOtherRuns();
    bool HoldsItself(const DoubtRecord::Doubt& doubt) const;
    DoubtRecord Record() const;
    void RecordDoubt(const std::string& what, const WriteHold& hold);
    void ForgetDoubt(const std::string& what, const WriteHold& hold);
    void TellRecordProblem(const DoubtRecord& record, const std::string& why);
    bool HeldElsewhere(const std::string& what, platform::TDateTime* until) const;
    struct InDoubt;
    InDoubt& DoubtOf(const std::string& what);
    static void AddWaitingWrite(WebVisit& visit, const NetworkCacheItem& item);
    bool ReadyToResend(const std::string& key);
    bool EndHeldBack(int visit, std::int64_t madeBefore, bool sentAgain) const;
    struct Refusal;
    const Refusal* RefusalOf(const std::string& key) const;
    const Refusal* RefusalIn(const std::string& file, const NetworkCacheItem& kept) const;
    std::string RefusedWrite(const CKyrWebCommunicationMessage& request, const std::string& key) const;
    std::string RefusalNotice(const CKyrWebCommunicationMessage& request, const std::string& key,
                              const std::string& refused, const std::string& error) const;
    const NetworkCacheItem* EndWaitingBehind(const std::string& key) const;
    void HoldEndsBack(int visit);
    void HoldEndsBehind(const std::string& key);
    void ResendEndsOf(int visit);
    void QueueEnd(const CKyrWebCommunicationMessage& end, int visit);
    void Queue(int type, const char* method, const std::string& path, const std::string& body = {});
    bool HasEquipmentRecord() const;
    void StopWorker();
    void FinishDisconnect();
    std::string SendWhileServing(CKyrWebCommunicationThread& worker, const CKyrWebCommunicationMessage& message,
                                 std::string& error, WebOutcome* outcome, long* status);
    void WakeOwner();

    Settings& Config;
    std::unique_ptr<CKyrHTTP> Http;
    std::unique_ptr<CKyrWebCommunicationThread> CommunicationThread;
    std::recursive_mutex WorkerLock;  // guards CommunicationThread against the probe's Enqueue
    CKyrWebMailbox Window;
    std::mutex WakeLock;
    std::function<void()> WakeUp;
    ServiceAddress Address;  // where Connect found the service
    bool Online = true;
    bool Connected = false;
    std::string ConnectError;
    std::chrono::milliseconds AnswerTimeout{30000};
    CKyrBDataManager* DataManager = nullptr;  // not owned
    std::unique_ptr<WebEquipment> Equipment;
    std::unique_ptr<WebUser> User;
    Mutex PageLock;
    std::set<std::string> Resending;  // pending keys whose resend is on its way
    // The writes the service refused as invalid (this session), by the
    // database file that keeps them and their key in its pending store. A
    // refusal holds for the write refused alone, in its own file, also once
    // that file is opened again in this session: another write kept under
    // the key since (a newer one, another file's, one another station kept)
    // has its own chance.
    struct Refusal {
        std::string Write;    // the body refused, as the store kept it
        bool Itself = false;  // the service refused the write itself, not the look at its visit
    };
    std::map<std::string, std::map<std::string, Refusal>> Refused;  // by OpenFile, then by key
    std::uint64_t StoreReadsSeen = 0;  // DataManager's NetworkSendCacheReads at the last resend
    std::set<std::string> Unnoted;    // pending keys withheld as their moment could not be kept (told once)
    std::set<std::string> Unread;     // pending keys whose look at their visit could not be read (told once)
    std::chrono::steady_clock::time_point UnnotedAt{};  // when one was last withheld
    static constexpr std::chrono::seconds kUnnotedRetry{10};  // how often those are tried again
    std::multiset<int> VisitStarts;   // members whose visit start is queued or on its way
    int Setbacks = 0;                 // offline again since a write succeeded or the user acted
    int LastListId = 0;               // of the member lists asked for
    int EquipmentRequests = 0;        // equipment requests not answered yet
    std::map<int, std::set<std::string>> PagesRead;  // paths of each list's pages so far
    int Dispatching = 0;              // depth of reply handling on the owner's thread
    bool StopDeferred = false;        // a Disconnect inside a handler or a request, carried out after it
    int UserWaits = 0;                // commands the user waits for (UserWait)
    int Serving = 0;                  // requests on their own thread, the owner serving events meanwhile
    bool WaitCancelled = false;       // see CancelWaiting
    Waiter WaitForRequest;
    std::function<platform::TDateTime()> UtcNow = platform::NowUtc;
    SteadyClock SteadyNow = [] { return std::chrono::steady_clock::now(); };
    // Writes in doubt as this run knows them: on their way, or held until
    // `Until` on the steady clock.
    struct InDoubt {
        bool OnItsWay = false;
        std::chrono::steady_clock::time_point Until{};
        NetworkCacheItem Write;  // as kept in the store, for a switch to another file
        std::string HoldId;      // of its hold, as the file and the record keep it
    };
    std::map<std::string, InDoubt> Doubts;
    // A write of a database file left while it was in doubt (by this run or
    // an earlier one), until when; the key it is held under (a visit start
    // has no write).
    struct InDoubtElsewhere {
        std::string Key;
        NetworkCacheItem Write;
        std::chrono::steady_clock::time_point Until{};
    };
    std::vector<InDoubtElsewhere> LeftInDoubt;
    const std::string RunId = WriteHold::NewId();  // names this run's doubts in the record beside the settings
    std::string OpenFile;     // the database file of DataManager, as the record names it
    bool RecordTold = false;         // the user was told what the record holds (damaged, too large)
    bool RecordRefusalTold = false;  // and that a change of it could not be kept
    ClientMaker MakeClient = [](const std::string& agent) { return std::make_unique<CKyrHTTP>(agent); };

    TextHandler OnUsersPage, OnUpdatedUsersPage, OnEquipment, OnVisitStarted, OnLastVisit;
    VisitFailedHandler OnVisitFailed;
    Handler OnUsersDone, OnUpdatedUsersDone, OnOnline, OnOffline, OnUsersFailed;
};
