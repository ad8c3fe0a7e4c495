// Offline operation through the browser's link: the probe while the service is
// down, the pending store in the database file, resending once it answers, the
// cached equipment after a restart, and requests left queued at exit.
#include "ProgramRun.h"
#include "WebCtrlFixture.h"

#include "db/DbTestSupport.h"
#include "support/KilledWriter.h"
#include "platform/StringTable.h"
#include "web/link/CKyrNetworkProbe.h"
#include "web/link/CKyrQuorvexBrowserLink.h"

#include <atomic>
#include <cmath>
#include <thread>

using namespace std::chrono_literals;

class OfflineTest : public WebCtrlTest {
protected:
    OtherProgram Peer() {
        std::vector<std::uint8_t> key;
        Settings::GetInstance().GetDatabaseKey(key);
        return OtherProgram((dir / "kyr.s3db").string(), &key);
    }
    // Handles whatever arrives for a while, for "nothing more happens".
    static void Idle(CKyrWebCtrl& web) {
        for (int i = 0; i < 6; ++i) web.WaitForReport(100ms);
    }
    // Moves the link's clock on by one trigger-timer tick (a second) at a
    // time for `seconds`; each tick's requests are handled until the link
    // waits offline for its probe's pause (the state every failure here ends in).
    bool RunClock(CKyrWebCtrl& web, CKyrQuorvexBrowserLink& link, platform::TDateTime& now, int seconds) {
        const platform::TDateTime start = now;
        for (int s = 0; s <= seconds; ++s) {
            now = start + s / 86400.0;
            link.OnTriggerTimer();
            if (!Serve(web, [&] { return !web.IsOnline() && !link.IsProbing(); })) return false;
        }
        return true;
    }
    // Moves the link's clock on by a trigger-timer tick (a second) at a time,
    // handling what arrives, until `done` holds.
    static bool Ticking(CKyrWebCtrl& web, CKyrQuorvexBrowserLink& link, platform::TDateTime& now,
                        const std::function<bool()>& done) {
        return Serve(web, [&] {
            now += 1.0 / 86400;
            link.OnTriggerTimer();
            return done();
        });
    }
    // The same for a minute of the link's clock.
    static bool TickAMinute(CKyrWebCtrl& web, CKyrQuorvexBrowserLink& link, platform::TDateTime& now) {
        const platform::TDateTime due = now + 60.0 / 86400;
        return Ticking(web, link, now, [&] { return now >= due; });
    }
    // The link on the clock `now`, connected, with the equipment, its offers
    // and the first import.
    void ConnectOnClock(CKyrWebCtrl& web, CKyrQuorvexBrowserLink& link, platform::TDateTime& now) {
        link.SetUtcClock([&now] { return now; });
        ASSERT_TRUE(link.ConnectWebLink());
        ASSERT_TRUE(Serve(web, [&] { return link.GetLastImportTime() != 0 && !link.IsImporting() && Offers(web); }));
        Idle(web);
    }
    // A create of a measurement in visit 9001 waits in the store, and the
    // service refuses it (503) until told otherwise.
    void PutRefusedCreate() {
        Fault("POST", "/mach-api/visits_activities/", "status=503");
        PutPendingCreate("2027-03-01T08:40:00.000Z");
    }
    // A create of a measurement in visit 9001 taken at `time` (UTC) waits in the store.
    void PutPendingCreate(const std::string& time) {
        NetworkCacheItem create = NetworkCacheItem::Make(
            "create_visit_activity:20270301100000000-1",
            R"({"activity":501,"visit":9001,"status":"F","start_time":")" + time + R"(","end_time":")" + time + R"("})");
        create.SetInsertOnly(true);
        ASSERT_TRUE(manager->PutNetworkSendItem(create));
    }
    // The update of activity 44 that records the measurement taken at 08:40
    // (UTC) in visit 9001, and the end of that visit behind it, wait in the store.
    void PutUpdateAndEnd() {
        NetworkCacheItem update = NetworkCacheItem::Make(
            "update_visit_activity:44", R"({"id":44,"activity":501,"visit":9001,"status":"F",)"
                                        R"("start_time":"2027-03-01T08:40:00.000Z","end_time":"2027-03-01T08:40:00.000Z"})");
        ASSERT_TRUE(manager->PutNetworkSendItem(update));
        NetworkCacheItem end =
            NetworkCacheItem::Make("end_visit:9001", R"({"id":9001,"user":1,"login":"2027-03-01T08:00:00.000Z"})");
        ASSERT_TRUE(manager->PutNetworkSendItem(end));
    }
    // The update of activity 8051 of visit 9005 that records member 5's
    // measurement taken at `taken` (UTC) waits in the store; `member` is in
    // that visit, logged in at 08:00 UTC that day.
    void PutMeasurementOfMember5(const std::string& taken, WebUser& member) {
        const nlohmann::json update = {{"id", 8051},    {"activity", 501},    {"visit", 9005},
                                       {"status", "F"}, {"start_time", taken}, {"end_time", taken},
                                       {"comments", "vor dem Ende"}};
        NetworkCacheItem measurement = NetworkCacheItem::Make("update_visit_activity:8051", update.dump());
        ASSERT_TRUE(manager->PutNetworkSendItem(measurement));
        auto& h = DateTimeHelper::GetInstance();
        member = MemberInVisit(9005, h.UtcToLocal(h.ParseIsoDateTime(taken.substr(0, 11) + "08:00:00")));
    }
    // Visit 9005 on the service holds member 5's measurement once and is ended.
    void ExpectMeasuredAndEnded() {
        const nlohmann::json visit = VisitOnService(9005);
        ASSERT_EQ(visit["activities"].size(), 1u) << visit.dump();
        EXPECT_EQ(visit["activities"][0]["comments"], "vor dem Ende");
        EXPECT_EQ(visit["activities"][0]["status"], "F");
        EXPECT_FALSE(visit["logout"].is_null()) << visit.dump();
    }
    // The same, where the end of the visit logged in at `login` (UTC) waits behind it.
    static std::string LookRefusedVisitOpen(const std::string& what, const std::string& why, const std::string& login,
                                            int visit) {
        return LookRefused(what, why) + "\n\nDer Besuch vom " + LocalMinute(login) + " (Nummer " +
               std::to_string(visit) +
               ") bleibt so lange bei KYR Quorvex offen: Das Programm beendet ihn erst, nachdem diese Daten gesendet "
               "sind, damit er nicht ohne sie abgeschlossen wird. Lehnt KYR Quorvex die Abfrage auch nach einem "
               "Neustart ab (etwa weil es den Besuch nicht kennt), wenden Sie sich bitte an die Betreuung Ihres "
               "Webdienstes.";
    }
    static std::string LookUnread(const std::string& what, const std::string& why) {
        return "Noch nicht an KYR Quorvex gesendet: " + what +
               ". Bevor das Programm etwas sendet, das gewartet hat, sieht es bei KYR Quorvex nach, was der Besuch "
               "dort schon enthält; die Antwort darauf konnte es nicht lesen:\n" + why +
               "\n\nDie Daten bleiben im Programm gespeichert. Das Programm sieht von selbst wieder nach, zuerst nach "
               "wenigen Sekunden, dann in längeren Abständen, und sendet sie, sobald es die Antwort lesen kann (wird "
               "es vorher beendet, nach dem nächsten Start).";
    }
    bool Offers(CKyrWebCtrl& web) {
        const WebEquipment* e = web.GetEquipment();
        return e && e->GetId() == 12 && e->GetMachine().GetAvailableActivities().size() == 1;
    }
};

// The service is down: the end of a visit waits in "NetworkSendCache" (the
// later of two ends of the same visit), a resend that fails again keeps it,
// and once the probe finds the service it is sent once and the row is gone.
TEST_F(OfflineTest, AnEndVisitWaitsWhileTheServiceIsDownAndIsSentOnceWhenItIsBack) {
    const int port = ParkedPort();
    UsePort(port);
    CKyrWebCtrl web(*settings);
    CKyrQuorvexBrowserLink link(manager.get(), &web, 100ms);
    ASSERT_TRUE(link.ConnectWebLink());
    ASSERT_TRUE(Serve(web, [&] { return link.IsProbing(); }));
    EXPECT_FALSE(web.IsOnline());

    const platform::TDateTime login = platform::EncodeDateTime(2024, 5, 2, 10, 0, 0);
    WebUser member = MemberInVisit(9001, login);
    const platform::TDateTime loginUtc = DateTimeHelper::GetInstance().LocalToUtc(login);
    web.SetUtcClock([&] { return loginUtc + 0.5 / 24; });
    web.EndVisit(&member);
    web.SetUtcClock([&] { return loginUtc + 1.0 / 24; });
    web.EndVisit(&member);
    ASSERT_TRUE(Serve(web, [&] {
        const auto it = manager->NetworkSendCache.find("end_visit:9001");
        return it != manager->NetworkSendCache.end() && it->second.GetValue().find(UtcText(login + 1.0 / 24)) !=
                                                             std::string::npos;
    }));
    web.ResendPending();  // still down: it stays
    Idle(web);
    EXPECT_EQ(manager->NetworkSendCache.size(), 1u);
    EXPECT_EQ(Peer().Count("NetworkSendCache"), 1);
    EXPECT_TRUE(Wire().empty());

    BringUp(port);
    ASSERT_TRUE(Serve(web, [&] { return manager->NetworkSendCache.empty() && Offers(web); }));
    EXPECT_TRUE(web.IsOnline());
    EXPECT_FALSE(link.IsProbing());
    Idle(web);
    EXPECT_EQ(Count("PUT mach-api/visits/9001/"), 1u);
    EXPECT_EQ(BodyOf("PUT mach-api/visits/9001/")["logout"], UtcText(login + 1.0 / 24));
    EXPECT_EQ(Count("GET mach-api/equipments/?aslogged=1"), 1u);  // asked again once back
    EXPECT_EQ(Peer().Count("NetworkSendCache"), 0);
    EXPECT_TRUE(messages.recorder->texts.empty()) << testing::PrintToString(messages.recorder->texts);
    link.Disconnect();
}

// A start while the service is down works from the equipment and offered
// activities that the last good start cached in the database.
TEST_F(OfflineTest, ARestartWhileTheServiceIsDownUsesTheCachedEquipment) {
    {
        auto web = std::make_unique<CKyrWebCtrl>(*settings);
        CKyrQuorvexBrowserLink link(manager.get(), web.get(), 100ms);
        ASSERT_TRUE(link.ConnectWebLink());
        ASSERT_TRUE(Serve(*web, [&] { return Offers(*web); }));
        link.Disconnect();
    }
    manager = OpenManager();
    UsePort(ParkedPort());
    CKyrWebCtrl web(*settings);
    CKyrQuorvexBrowserLink link(manager.get(), &web, 100ms);
    ASSERT_TRUE(link.ConnectWebLink());
    ASSERT_TRUE(Serve(web, [&] { return Offers(web); }));
    EXPECT_FALSE(web.IsOnline());
    EXPECT_TRUE(link.IsProbing());
    EXPECT_EQ(web.GetEquipment()->GetFacility().GetId(), 7);
    link.Disconnect();
}

// Writes still queued when the link ends go to the pending store, each create
// under a key of its own; they all go out after the next connect, with a
// create an older program kept under ":none", each once.
TEST_F(OfflineTest, WritesQueuedAtExitWaitAndAreAllSentLater) {
    auto web = Connected();
    Fault("GET", "/mach-api/version/", "hold=exit", 1);  // the writes wait behind it until the link ends
    web->Enqueue({GET_VERSION, "GET", "mach-api/version/", ""});
    WebActivity first, second;
    first.SetActivity(501);
    first.SetStatus("F");
    second.SetActivity(502);
    second.SetStatus("F");
    web->CreateVisitActivity(first);
    web->CreateVisitActivity(second);
    WebUser member = MemberInVisit(9001, platform::Now() - 0.1);
    web->EndVisit(&member);
    WebActivity stored;
    stored.FromJson(JSONNode::Parse(R"({"id":44,"activity":501,"visit":9001,"status":"N"})"));
    web->UpdateVisitActivity(stored);
    ASSERT_TRUE(service.WaitForHeld(user, 1));
    web->Disconnect();
    Control("/control/release?gate=exit", user);

    std::vector<std::string> keys;
    for (const auto& [key, item] : manager->NetworkSendCache) keys.push_back(key);
    ASSERT_EQ(keys.size(), 4u) << testing::PrintToString(keys);
    EXPECT_TRUE(keys[0].starts_with("create_visit_activity:"));
    EXPECT_TRUE(keys[1].starts_with("create_visit_activity:"));
    EXPECT_EQ(nlohmann::json::parse(manager->NetworkSendCache[keys[0]].GetValue())["activity"], 501);
    EXPECT_EQ(nlohmann::json::parse(manager->NetworkSendCache[keys[1]].GetValue())["activity"], 502);
    EXPECT_EQ(keys[2], "end_visit:9001");
    EXPECT_EQ(keys[3], "update_visit_activity:44");
    EXPECT_EQ(Peer().Count("NetworkSendCache"), 4);

    NetworkCacheItem old = NetworkCacheItem::Make("create_visit_activity:none", R"({"activity":503,"status":"F"})");
    old.SetInsertOnly(true);
    ASSERT_TRUE(manager->PutNetworkSendItem(old));
    NetworkCacheItem unknown = NetworkCacheItem::Make("something_else:1", "{}");
    ASSERT_TRUE(manager->PutNetworkSendItem(unknown));

    ASSERT_TRUE(web->Connect());
    web->ResendPending();
    web->ResendPending();  // what is on its way is not queued twice
    ASSERT_TRUE(Serve(*web, [&] { return manager->NetworkSendCache.empty(); }));
    Idle(*web);
    EXPECT_EQ(Count("POST mach-api/visits_activities/"), 3u);
    EXPECT_EQ(Count("PUT mach-api/visits/9001/"), 1u);
    EXPECT_EQ(Count("PUT mach-api/visits_activities/44/"), 1u);
    EXPECT_EQ(Peer().Count("NetworkSendCache"), 0);
}

// The probe asks at once, then at every interval, and ends as soon as it is
// stopped, also right after it was made.
TEST(NetworkProbeTest, AsksAtOnceThenAtEveryIntervalAndStopsAtOnce) {
    std::atomic<int> asked{0};
    {
        CKyrNetworkProbe probe([&] { ++asked; }, 30s);
        probe.Stop();
        EXPECT_FALSE(probe.IsRunning());
    }  // returns at once, not after 30 s
    EXPECT_LE(asked.load(), 1);
    asked = 0;
    {
        CKyrNetworkProbe probe([&] { ++asked; }, 20ms);
        for (int i = 0; i < 500 && asked < 3; ++i) std::this_thread::sleep_for(10ms);
    }
    EXPECT_GE(asked.load(), 3);
}

// The service stored a measurement but its answer was lost (the connection
// closed without one), or it refused the create: before the create goes out
// again its visit is read, so the measurement is recorded exactly once. The
// lost one is read only once the service could have carried it out.
TEST_F(OfflineTest, ACreateWhoseOutcomeIsUnknownIsRecordedOnce) {
    const struct {
        const char* fault;
        std::size_t posts;
        const char* time;  // of the measurement
        bool lost;         // the answer
    } cases[] = {{"drop", 1, "2024-05-02T08:40:00.000Z", true}, {"status=503", 2, "2024-05-02T08:50:00.000Z", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        Control("/control/fault?clear=1", user);
        Fault("POST", "/mach-api/visits_activities/", c.fault, 1);
        auto web = Connected();
        platform::TDateTime now = platform::EncodeDateTime(2027, 3, 1, 10, 0, 0);
        web->SetUtcClock([&now] { return now; });
        web->SetSteadyClock(SteadyOn(now));
        web->RequestVersion();  // as in the program, a read comes first
        ASSERT_TRUE(Serve(*web, [&] { return Count("GET mach-api/version/") == std::size_t(&c - cases) + 1; }));
        const std::size_t postsBefore = Count("POST mach-api/visits_activities/");
        const std::size_t activitiesBefore = VisitOnService(9001)["activities"].size();
        WebActivity activity;
        activity.FromJson(JSONNode::Parse(R"({"activity":501,"visit":9001,"status":"F","start_time":")" +
                                          std::string(c.time) + R"(","end_time":")" + c.time + R"("})"));
        web->CreateVisitActivity(activity);
        ASSERT_TRUE(Serve(*web, [&] { return !web->IsOnline(); }));  // it failed
        EXPECT_EQ(manager->NetworkSendCache.size(), 1u);
        web->ResendPending();
        if (c.lost) {
            Idle(*web);
            EXPECT_EQ(manager->NetworkSendCache.size(), 1u);  // held for two answer time-outs (60 s)
            now += 61.0 / 86400;
            web->ResendPending();
        }
        ASSERT_TRUE(Serve(*web, [&] { return manager->NetworkSendCache.empty(); }));
        Idle(*web);
        EXPECT_EQ(Count("POST mach-api/visits_activities/") - postsBefore, c.posts);
        EXPECT_EQ(VisitOnService(9001)["activities"].size(), activitiesBefore + 1);
        EXPECT_EQ(Peer().Count("NetworkSendCache"), 0);
    }
    EXPECT_EQ(Count("GET mach-api/visits/9001/"), 2u * 3u);  // per case: a look before, the check, a look after
}

// The service makes a measurement's create only after the link gave up
// waiting for its answer (a busy service), or after a gateway in front of it
// answered 502 or 504 at once. Neither when the link is back
// online a moment later nor after a restart is the visit looked at or the
// create sent again before the service could have carried it out (two answer
// time-outs after it went out): within a run the wait is counted on the
// steady clock, so a wall clock set back or forward changes nothing; across a
// restart a clock set back starts the wait again. Then the look finds it, and
// the measurement is recorded once.
TEST_F(OfflineTest, ACreateAnsweredAfterTheTimeOutIsLookedForOnlyOnceTheServiceCouldHaveMadeIt) {
    const struct {
        const char* name;
        bool restart;
        double wall;  // seconds the wall clock moves on before the link is asked again
        const char* time;  // of the measurement
        const char* fault = "hold";
    } cases[] = {{"back online", false, 0.5, "2027-03-01T08:40:00.000Z"},
                 {"after a restart", true, 0.5, "2027-03-01T08:50:00.000Z"},
                 {"the clock set back", false, -3600, "2027-03-01T09:00:00.000Z"},
                 {"the clock set forward", false, 7200, "2027-03-01T09:10:00.000Z"},
                 {"after a restart with the clock set back", true, -3600, "2027-03-01T09:20:00.000Z"},
                 {"a gateway's 504", false, 0.5, "2027-03-01T09:30:00.000Z", "gateway=504"},
                 {"a gateway's 502, after a restart", true, 0.5, "2027-03-01T09:40:00.000Z", "gateway=502"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool restart = c.restart;
        Control("/control/fault?clear=1", user);
        platform::TDateTime now = platform::EncodeDateTime(2027, 3, 1, 10, 0, 0);
        platform::TDateTime steady = now;
        auto web = std::make_unique<CKyrWebCtrl>(*settings);
        auto link = std::make_unique<CKyrQuorvexBrowserLink>(manager.get(), web.get());
        const auto start = [&] {
            web->SetAnswerTimeout(1s);
            web->SetUtcClock([&now] { return now; });
            web->SetSteadyClock(SteadyOn(steady));
            ConnectOnClock(*web, *link, now);
        };
        ASSERT_NO_FATAL_FAILURE(start());
        const std::size_t activities = VisitOnService(9001)["activities"].size();
        const std::size_t looks = Count("GET mach-api/visits/9001/");
        const std::size_t posts = Count("POST mach-api/visits_activities/");
        const std::string time = c.time;
        Fault("POST", "/mach-api/visits_activities/", c.fault, 1);
        WebActivity activity;
        activity.FromJson(JSONNode::Parse(R"({"activity":501,"visit":9001,"status":"F","start_time":")" + time +
                                          R"(","end_time":")" + time + R"("})"));
        web->CreateVisitActivity(activity);
        ASSERT_TRUE(Serve(*web, [&] { return AnswerLost(); }));
        EXPECT_EQ(manager->NetworkSendCache.size(), 1u);
        EXPECT_TRUE(web->IsHoldingWrites());
        now += c.wall / 86400;
        steady += 0.5 / 86400;
        if (restart) {
            link->Disconnect();
            link.reset();
            web.reset();
            manager = OpenManager();
            web = std::make_unique<CKyrWebCtrl>(*settings);
            link = std::make_unique<CKyrQuorvexBrowserLink>(manager.get(), web.get());
            ASSERT_NO_FATAL_FAILURE(start());
        } else {
            // The probe finds the service; a pause the link takes first passes
            // on its wall clock alone.
            ASSERT_TRUE(Serve(*web, [&] {
                if (link->IsPausing()) {
                    now += 1.0 / 86400;
                    link->OnTriggerTimer();
                }
                return web->IsOnline() && !link->IsProbing();
            }));
        }
        link->OnTriggerTimer();
        ASSERT_TRUE(QueuedSent(*web));  // what was queued before has gone out
        Idle(*web);
        EXPECT_EQ(Count("GET mach-api/visits/9001/"), looks) << testing::PrintToString(Wire());
        EXPECT_EQ(Count("POST mach-api/visits_activities/"), posts + 1);
        EXPECT_EQ(manager->NetworkSendCache.size(), 1u);

        Release();
        ASSERT_TRUE(OnService([&] { return VisitOnService(9001)["activities"].size() == activities + 1; }));
        now += 2.5 / 86400;  // two time-outs after it went out (or after the clock was set back before a restart)
        steady += 2.5 / 86400;
        link->OnTriggerTimer();
        ASSERT_TRUE(Serve(*web, [&] { return manager->NetworkSendCache.empty(); })) << testing::PrintToString(Wire());
        Idle(*web);
        EXPECT_EQ(Count("POST mach-api/visits_activities/"), posts + 1);
        EXPECT_EQ(VisitOnService(9001)["activities"].size(), activities + 1);
        EXPECT_FALSE(web->IsHoldingWrites());
        EXPECT_EQ(Peer().Count("NetworkSendCache"), 0);
        EXPECT_EQ(Peer().Query("SELECT COUNT(*) FROM NetworkCache WHERE Key LIKE 'lost_answer:%'"), "0");
        link->Disconnect();
    }
}

// The program is killed (SIGKILL) while a pending create it sends again is
// on its way to a busy service, which carries it out after the kill. The
// next start neither looks for it nor sends it before the service could have
// made it (two answer time-outs after it went out, one after the start), then
// finds it there: one measurement.
TEST_F(OfflineTest, AKillWhileACreateIsOnItsWayLeavesOneMeasurement) {
    const std::size_t activities = VisitOnService(9001)["activities"].size();
    ASSERT_NO_FATAL_FAILURE(PutPendingCreate("2027-03-01T08:45:00.000Z"));
    manager.reset();  // the program to be killed has the file to itself
    Fault("POST", "/mach-api/visits_activities/", "hold", 1);
    platform::TDateTime now = platform::EncodeDateTime(2027, 3, 1, 10, 0, 0);

    killed::Child program([&](int) {
        auto data = OpenManager();
        CKyrWebCtrl web(*settings);
        CKyrQuorvexBrowserLink link(data.get(), &web);
        web.SetUtcClock([&now] { return now; });
        link.SetUtcClock([&now] { return now; });
        link.ConnectWebLink();  // sends what waits: the look at the visit, then the create
        for (;;) web.WaitForReport(100ms);
    });
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(service.WaitForHeld(user, 1));  // the create is on its way
    program.Kill();
    const std::size_t looks = Count("GET mach-api/visits/9001/");  // the killed program's among them

    manager = OpenManager();
    now += 0.5 / 86400;
    CKyrWebCtrl web(*settings);
    CKyrQuorvexBrowserLink link(manager.get(), &web);
    web.SetUtcClock([&now] { return now; });
    web.SetSteadyClock(SteadyOn(now));
    ASSERT_NO_FATAL_FAILURE(ConnectOnClock(web, link, now));
    link.OnTriggerTimer();
    ASSERT_TRUE(QueuedSent(web));
    Idle(web);
    EXPECT_EQ(Count("GET mach-api/visits/9001/"), looks) << testing::PrintToString(Wire());
    EXPECT_EQ(Count("POST mach-api/visits_activities/"), 1u);
    EXPECT_EQ(manager->NetworkSendCache.size(), 1u);

    Release();
    ASSERT_TRUE(OnService([&] { return VisitOnService(9001)["activities"].size() == activities + 1; }));
    now += 60.0 / 86400;  // two time-outs (30 s) after it went out
    link.OnTriggerTimer();
    ASSERT_TRUE(Serve(web, [&] { return manager->NetworkSendCache.empty(); })) << testing::PrintToString(Wire());
    Idle(web);
    EXPECT_EQ(Count("POST mach-api/visits_activities/"), 1u);
    EXPECT_EQ(VisitOnService(9001)["activities"].size(), activities + 1);
    EXPECT_EQ(Peer().Query("SELECT COUNT(*) FROM NetworkCache WHERE Key LIKE 'lost_answer:%'"), "0");
    link.Disconnect();
}

// A hold kept for a pending create was damaged in the file (or written by a
// clock far off): its wait ends in the year 2200 or at the last moment a date
// can name, it is unreadable, or it names a moment it went out or was lost
// after the end of its wait. No write is ever in doubt for longer than two
// answer time-outs, so the start holds the create that long from now at most,
// keeps that in the file (a restart does not prolong it), then looks at the
// visit and sends it: once.
TEST_F(OfflineTest, ADamagedHoldHoldsItsWriteTwoTimeOutsFromTheStartAtMostThenItGoesOutOnce) {
    const struct {
        const char* name;
        const char* hold;
    } cases[] = {
        {"waits until 2200", R"({"sent_at":"2027-03-01T09:59:00.000Z","not_before":"2200-01-01T00:00:00.000Z"})"},
        {"waits until 9999-12-31", R"({"sent_at":"2027-03-01T09:59:00.000Z","not_before":"9999-12-31T23:59:59.999Z"})"},
        {"waits until an unreadable date", R"({"sent_at":"2027-03-01T09:59:00.000Z","not_before":"irgendwann"})"},
        {"waits until the lowest date", R"({"sent_at":"2027-03-01T09:59:00.000Z","not_before":"0001-01-01T00:00:00.000Z"})"},
        {"went out in 9999", R"({"sent_at":"9999-12-31T23:59:59.999Z","not_before":"2027-03-01T10:01:00.000Z"})"},
        {"went out at an unreadable date", R"({"sent_at":"gestern","not_before":"2027-03-01T10:01:00.000Z"})"},
        {"was lost in 9999", R"({"sent_at":"2027-03-01T09:59:00.000Z","lost_at":"9999-12-31T00:00:00.000Z",)"
                             R"("not_before":"2200-01-01T00:00:00.000Z"})"},
    };
    const std::string held = "lost_answer:create_visit_activity:20270301100000000-1";
    int minute = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Control("/control/fault?clear=1", user);
        const std::string time = "2027-03-01T07:" + std::to_string(10 + minute++) + ":00.000Z";
        ASSERT_NO_FATAL_FAILURE(PutPendingCreate(time));
        NetworkCacheItem hold = NetworkCacheItem::Make(held, c.hold);
        ASSERT_TRUE(manager->PutNetworkCacheItem(hold));
        const std::size_t activities = VisitOnService(9001)["activities"].size();
        const std::size_t looks = Count("GET mach-api/visits/9001/");
        const std::size_t posts = Count("POST mach-api/visits_activities/");

        platform::TDateTime now = platform::EncodeDateTime(2027, 3, 1, 10, 0, 0);
        platform::TDateTime steady = 1;  // a machine up for a day
        CKyrWebCtrl web(*settings);
        CKyrQuorvexBrowserLink link(manager.get(), &web);
        web.SetUtcClock([&now] { return now; });
        web.SetSteadyClock(SteadyOn(steady));
        ASSERT_NO_FATAL_FAILURE(ConnectOnClock(web, link, now));  // the start sends what waits
        EXPECT_TRUE(web.IsHoldingWrites());
        const auto kept = nlohmann::json::parse(Peer().Query("SELECT Value FROM NetworkCache WHERE Key = '" + held + "'"),
                                                nullptr, false);
        EXPECT_EQ(kept.is_object() ? kept.value("not_before", "") : "", "2027-03-01T10:01:00.000Z") << kept;

        now += 59.0 / 86400;  // a second before two time-outs (30 s) have passed
        steady += 59.0 / 86400;
        link.OnTriggerTimer();
        ASSERT_TRUE(QueuedSent(web));
        Idle(web);
        EXPECT_EQ(Count("GET mach-api/visits/9001/"), looks) << testing::PrintToString(Wire());
        EXPECT_EQ(Count("POST mach-api/visits_activities/"), posts);
        EXPECT_EQ(manager->NetworkSendCache.size(), 1u);

        now += 2.0 / 86400;
        steady += 2.0 / 86400;
        link.OnTriggerTimer();
        EXPECT_TRUE(Serve(web, [&] { return manager->NetworkSendCache.empty(); })) << testing::PrintToString(Wire());
        Idle(web);
        EXPECT_EQ(Count("GET mach-api/visits/9001/"), looks + 1);
        EXPECT_EQ(Count("POST mach-api/visits_activities/"), posts + 1);
        EXPECT_EQ(VisitOnService(9001)["activities"].size(), activities + 1);
        EXPECT_FALSE(web.IsHoldingWrites());
        EXPECT_EQ(Peer().Query("SELECT COUNT(*) FROM NetworkCache WHERE Key LIKE 'lost_answer:%'"), "0");
        link.Disconnect();
        while (!manager->NetworkSendCache.empty())  // a case that failed leaves the next one its own create
            manager->RemoveNetworkSendItem(manager->NetworkSendCache.begin()->second);
        manager->RemoveNetworkCacheItem(held);
    }
}

// Pending writes go out in the order they were made, not in the order of
// their keys: an activity's update before the end of its visit. A write that
// replaced one of the same key counts as made when it replaced it. The order
// holds after a restart, and for rows an older program wrote.
TEST_F(OfflineTest, PendingWritesAreResentInTheOrderTheyWereMade) {
    const auto put = [&](const std::string& key, const std::string& body) {
        NetworkCacheItem item = NetworkCacheItem::Make(key, body);
        ASSERT_TRUE(manager->PutNetworkSendItem(item));
    };
    put("end_visit:9001", R"({"id":9001,"user":1,"comments":"first"})");
    put("update_visit_activity:44", R"({"id":44,"activity":501,"visit":9001,"status":"F"})");
    put("end_visit:9001", R"({"id":9001,"user":1,"comments":"replaced"})");
    ASSERT_TRUE(Peer().Exec("INSERT INTO NetworkSendCache (Key, Value, Timestamp) VALUES "
                            "('update_visit_activity:46', '{\"id\":46,\"status\":\"F\"}', '45000'), "
                            "('end_visit:9004', '{\"id\":9004,\"user\":4}', '45000')"));
    manager = OpenManager();  // a restart reads the rows in the order they were written
    auto web = Connected();
    web->ResendPending();
    ASSERT_TRUE(Serve(*web, [&] { return manager->NetworkSendCache.empty(); }));
    // Each write whose body names a visit is looked at there first, so one
    // that names none may overtake it; what was made earlier still leaves first.
    const std::vector<std::string> wire = Wire();
    const auto at = [&](const std::string& line) { return std::find(wire.begin(), wire.end(), line) - wire.begin(); };
    for (const char* line : {"PUT mach-api/visits_activities/44/", "PUT mach-api/visits/9001/",
                             "PUT mach-api/visits_activities/46/", "PUT mach-api/visits/9004/"})
        EXPECT_EQ(Count(line), 1u) << line;
    EXPECT_LT(at("PUT mach-api/visits_activities/44/"), at("PUT mach-api/visits/9001/")) << testing::PrintToString(wire);
    EXPECT_LT(at("PUT mach-api/visits_activities/46/"), at("PUT mach-api/visits/9004/")) << testing::PrintToString(wire);
    EXPECT_EQ(Count("GET mach-api/visits/9001/"), 2u);
    EXPECT_EQ(Count("GET mach-api/visits/9004/"), 1u);
    EXPECT_EQ(BodyOf("PUT mach-api/visits/9001/")["comments"], "replaced");
}

// A pending update of an activity that fails again when it is resent, or
// whose look at its visit before it fails, takes the end of its visit, queued
// or looked at behind it, back: the end goes out only after the update, once.
TEST_F(OfflineTest, AnEndWaitsBehindAnUpdateOfItsVisitThatFailsAgain) {
    const struct {
        const char* name;
        const char* method;
        const char* path;
        std::vector<std::string> puts;
    } cases[] = {{"the update", "PUT", "/mach-api/visits_activities/44/",
                  {"PUT mach-api/visits_activities/44/", "PUT mach-api/visits_activities/44/", "PUT mach-api/visits/9001/"}},
                 {"the look before it", "GET", "/mach-api/visits/9001/",
                  {"PUT mach-api/visits_activities/44/", "PUT mach-api/visits/9001/"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fault(c.method, c.path, "status=503", 1);
        NetworkCacheItem update = NetworkCacheItem::Make("update_visit_activity:44",
                                                         R"({"id":44,"activity":501,"visit":9001,"status":"F"})");
        ASSERT_TRUE(manager->PutNetworkSendItem(update));
        NetworkCacheItem end = NetworkCacheItem::Make("end_visit:9001", R"({"id":9001,"user":1})");
        ASSERT_TRUE(manager->PutNetworkSendItem(end));
        const std::size_t before = Wire().size();
        CKyrWebCtrl web(*settings);
        CKyrQuorvexBrowserLink link(manager.get(), &web);
        platform::TDateTime now = platform::EncodeDateTime(2027, 3, 1, 10, 0, 0);
        link.SetUtcClock([&] { return now; });
        ASSERT_TRUE(link.ConnectWebLink());
        ASSERT_TRUE(Serve(web, [&] {
            if (link.IsPausing()) {  // a trigger-timer tick while the link waits out its pause
                now += 1.0 / 86400;
                link.OnTriggerTimer();
            }
            return manager->NetworkSendCache.empty();
        }));
        Idle(web);
        const std::vector<std::string> wire = Wire();
        std::vector<std::string> writes;
        for (auto line = wire.begin() + static_cast<long>(before); line != wire.end(); ++line)
            if (line->starts_with("PUT")) writes.push_back(*line);
        EXPECT_EQ(writes, c.puts) << testing::PrintToString(wire);
        EXPECT_EQ(Peer().Count("NetworkSendCache"), 0);
        link.Disconnect();
    }
}

// The look at a waiting update's visit before it goes again is answered with
// a page that is no visit (a proxy in front of the service), or with another
// visit (a cache that mixed the answers up): a failed try like any other.
// The trainer is told once that the measurement waits and goes by itself;
// the link falls back and looks again after the pause of any failed write,
// which grows while such answers come (5 s, then 10 s), never at each tick.
// Once the service answers, the update goes, then the end behind it, each
// once. The trainer closes each message at once: it is not told again at
// each try.
struct NoAnswer {
    const char* fault;
    const char* why;  // as the trainer reads it
};

class LookNotAnsweredTest : public OfflineTest, public testing::WithParamInterface<NoAnswer> {};

TEST_P(LookNotAnsweredTest, ALookAnsweredWithWhatIsNotTheVisitIsAFailedTryAndTheWriteGoesAgain) {
    Fault("GET", "/mach-api/visits/9001/", GetParam().fault);
    ASSERT_NO_FATAL_FAILURE(PutUpdateAndEnd());
    CKyrWebCtrl web(*settings);
    CKyrQuorvexBrowserLink link(manager.get(), &web);
    platform::TDateTime now = platform::EncodeDateTime(2027, 3, 1, 10, 0, 0);
    link.SetUtcClock([&] { return now; });
    const auto tick = [&] {
        messages.recorder->CloseNotices();
        now += 1.0 / 86400;
        link.OnTriggerTimer();
    };
    ASSERT_TRUE(link.ConnectWebLink());
    const std::string look = "GET mach-api/visits/9001/";
    ASSERT_TRUE(Serve(web, [&] { return Count(look) == 1u && link.IsPausing(); }))
        << "the unread look did not count as a failed try: " << testing::PrintToString(Wire());
    const platform::TDateTime failedAt = now;
    ASSERT_TRUE(Serve(web, [&] {
        tick();
        return Count(look) >= 3u;
    })) << "not looked at again: " << testing::PrintToString(Wire());
    EXPECT_GE(std::lround((now - failedAt) * 86400), 15) << "looked again before the pause had passed";
    EXPECT_TRUE(Puts().empty()) << testing::PrintToString(Wire());
    const std::string told = LookUnread("die Messung vom " + LocalMinute("2027-03-01T08:40:00"), GetParam().why);
    EXPECT_EQ(messages.recorder->texts, std::vector<std::string>{told});

    Control("/control/fault?clear=1", user);
    ASSERT_TRUE(Serve(web, [&] {
        tick();
        return manager->NetworkSendCache.empty();
    })) << "the service answers again, but nothing goes: " << testing::PrintToString(Wire());
    Idle(web);
    EXPECT_EQ(Puts(), (std::vector<std::string>{"PUT mach-api/visits_activities/44/", "PUT mach-api/visits/9001/"}));
    EXPECT_EQ(messages.recorder->texts, std::vector<std::string>{told});
    EXPECT_EQ(Peer().Count("NetworkSendCache"), 0);
    link.Disconnect();
}

INSTANTIATE_TEST_SUITE_P(
    OfflineTest, LookNotAnsweredTest,
    testing::Values(NoAnswer{"html", "Die Antwort des Webdienstes ist kein gültiges JSON (Fehler bei Byte 1)."},
                    NoAnswer{"visit=9005", "Die Antwort ist der Besuch 9005; gefragt war nach dem Besuch 9001."}),
    [](const testing::TestParamInfo<NoAnswer>& info) {
        return std::string(info.param.fault) == "html" ? "a_page" : "another_visit";
    });

// The look at the visit of a waiting update is refused (404: the service
// does not know the visit, or something in front of it says so), at every
// start. Only the look failed: the trainer is told so, not that the service
// refused the measurement. It does not go unlooked (it could replace what the
// service got meanwhile) and stays stored, and as after any refusal nothing
// more is tried in this session. The end of the visit waits behind it, so the
// visit stays open on the service: each start tells which visit and why, once.
// Once the visit reads again, both go once, the end last.
TEST_F(OfflineTest, ALookRefusedIsToldAsSuchAndItsWriteWaitsForTheNextStart) {
    Fault("GET", "/mach-api/visits/9001/", "status=404");
    ASSERT_NO_FATAL_FAILURE(PutUpdateAndEnd());
    platform::TDateTime now = platform::EncodeDateTime(2027, 3, 1, 10, 0, 0);
    const std::string why = "Der Webdienst \"localhost\" antwortete mit dem Status 404 Not Found (nicht gefunden): \"fault\"";
    const std::string told = LookRefusedVisitOpen("die Messung vom " + LocalMinute("2027-03-01T08:40:00"), why,
                                                  "2027-03-01T08:00:00", 9001);
    for (int start = 1; start <= 2; ++start) {
        messages.recorder->texts.clear();
        CKyrWebCtrl web(*settings);
        CKyrQuorvexBrowserLink link(manager.get(), &web);
        link.SetUtcClock([&] { return now; });
        ASSERT_TRUE(link.ConnectWebLink());
        ASSERT_TRUE(Ticking(web, link, now, [&] { return !messages.recorder->texts.empty(); }))
            << "start " << start << ": " << testing::PrintToString(Wire());
        ASSERT_TRUE(TickAMinute(web, link, now));
        Idle(web);
        EXPECT_EQ(messages.recorder->texts, std::vector<std::string>{told}) << "start " << start;
        EXPECT_EQ(Count("GET mach-api/visits/9001/"), static_cast<std::size_t>(start)) << testing::PrintToString(Wire());
        EXPECT_TRUE(Puts().empty()) << "start " << start << ": " << testing::PrintToString(Wire());
        EXPECT_EQ(Peer().Count("NetworkSendCache"), 2);
        link.Disconnect();
        messages.recorder->CloseNotices();  // the trainer reads it; the program ends
    }
    Control("/control/fault?clear=1", user);
    messages.recorder->texts.clear();
    CKyrWebCtrl web(*settings);
    CKyrQuorvexBrowserLink link(manager.get(), &web);
    link.SetUtcClock([&] { return now; });
    ASSERT_TRUE(link.ConnectWebLink());
    ASSERT_TRUE(Serve(web, [&] { return manager->NetworkSendCache.empty(); })) << testing::PrintToString(Wire());
    Idle(web);
    EXPECT_EQ(Puts(), (std::vector<std::string>{"PUT mach-api/visits_activities/44/", "PUT mach-api/visits/9001/"}));
    EXPECT_TRUE(messages.recorder->texts.empty()) << testing::PrintToString(messages.recorder->texts);
    link.Disconnect();
}

// The end of visit 9001 was kept before the measurement of the visit that
// waits with it, and every look at the visit is refused (404). That end does
// not wait for the measurement: each is told as a look refused, and neither
// text says the visit waits for the measurement.
TEST_F(OfflineTest, AnEndKeptBeforeAMeasurementWhoseLookIsRefusedIsNotSaidToWaitForIt) {
    Fault("GET", "/mach-api/visits/9001/", "status=404");
    NetworkCacheItem end =
        NetworkCacheItem::Make("end_visit:9001", R"({"id":9001,"user":1,"login":"2027-03-01T08:00:00.000Z"})");
    ASSERT_TRUE(manager->PutNetworkSendItem(end));
    NetworkCacheItem update = NetworkCacheItem::Make(
        "update_visit_activity:44", R"({"id":44,"activity":501,"visit":9001,"status":"F",)"
                                    R"("start_time":"2027-03-01T08:40:00.000Z","end_time":"2027-03-01T08:40:00.000Z"})");
    ASSERT_TRUE(manager->PutNetworkSendItem(update));
    platform::TDateTime now = platform::EncodeDateTime(2027, 3, 1, 10, 0, 0);
    CKyrWebCtrl web(*settings);
    CKyrQuorvexBrowserLink link(manager.get(), &web);
    link.SetUtcClock([&] { return now; });
    ASSERT_TRUE(link.ConnectWebLink());
    ASSERT_TRUE(Ticking(web, link, now, [&] { return messages.recorder->texts.size() >= 2u; }))
        << testing::PrintToString(Wire()) << testing::PrintToString(messages.recorder->texts);
    ASSERT_TRUE(TickAMinute(web, link, now));
    Idle(web);
    const std::string why = "Der Webdienst \"localhost\" antwortete mit dem Status 404 Not Found (nicht gefunden): \"fault\"";
    EXPECT_EQ(messages.recorder->texts,
              (std::vector<std::string>{LookRefused("das Ende des Besuchs vom " + LocalMinute("2027-03-01T08:00:00"), why),
                                        LookRefused("die Messung vom " + LocalMinute("2027-03-01T08:40:00"), why)}));
    EXPECT_TRUE(Puts().empty()) << testing::PrintToString(Wire());
    EXPECT_EQ(Peer().Count("NetworkSendCache"), 2);
    link.Disconnect();
}

// The measurement of member 5 (the update of activity 8051 of visit 9005)
// waits in the store, and the look at its visit is refused once (404); the
// visit itself reads fine afterwards. However the end of the visit is made,
// it never goes before the measurement: kept with it from before, made anew
// once the look was refused (a hand-over finding the visit stale, the check
// after a further measurement), or made while the look is on its way (it is
// queued behind the look and comes back out when the look is refused).
// Nothing of the visit is sent in this session, and after a restart the
// measurement arrives once and then the visit is ended once.
enum class EndMade { Before, AfterTheRefusal, WhileLooking };

struct EndBehindRefusedLook {
    const char* name;
    EndMade made;
};

void PrintTo(const EndBehindRefusedLook& c, std::ostream* os) { *os << c.name; }

class EndBehindRefusedLookTest : public OfflineTest, public testing::WithParamInterface<EndBehindRefusedLook> {};

TEST_P(EndBehindRefusedLookTest, GoesOnlyAfterTheMeasurement) {
    const EndBehindRefusedLook c = GetParam();
    const std::string taken = "2027-03-01T08:40:00.000Z";
    WebUser member;
    ASSERT_NO_FATAL_FAILURE(PutMeasurementOfMember5(taken, member));
    if (c.made == EndMade::Before) {
        NetworkCacheItem end = NetworkCacheItem::Make(
            "end_visit:9005", R"({"id":9005,"user":5,"login":"2027-03-01T08:00:00.000Z","logout":"2027-03-01T09:00:00.000Z"})");
        ASSERT_TRUE(manager->PutNetworkSendItem(end));
    }
    Fault("GET", "/mach-api/visits/9005/", c.made == EndMade::WhileLooking ? "hold=look:status=404" : "status=404", 1);
    platform::TDateTime now = platform::EncodeDateTime(2027, 3, 1, 10, 0, 0);
    const std::string end = "PUT mach-api/visits/9005/";
    {
        CKyrWebCtrl web(*settings);
        CKyrQuorvexBrowserLink link(manager.get(), &web);
        link.SetUtcClock([&] { return now; });
        web.SetUtcClock([&] { return now; });
        ASSERT_TRUE(link.ConnectWebLink());
        if (c.made == EndMade::WhileLooking) {
            ASSERT_TRUE(service.WaitForHeld(user, 1));
            web.EndVisit(&member);
            ASSERT_TRUE(Serve(web, [&] { return manager->NetworkSendCache.count("end_visit:9005") > 0; }));
            Control("/control/release?gate=look", user);
        }
        ASSERT_TRUE(Ticking(web, link, now, [&] { return !messages.recorder->texts.empty(); }))
            << testing::PrintToString(Wire());
        if (c.made == EndMade::AfterTheRefusal) web.EndVisit(&member);
        // A minute on: the probe finds the service again, and what waits is
        // looked at anew.
        ASSERT_TRUE(TickAMinute(web, link, now));
        Idle(web);
        EXPECT_EQ(Count(end), 0u) << "the visit was ended before its measurement: " << testing::PrintToString(Wire());
        EXPECT_TRUE(Puts().empty()) << testing::PrintToString(Wire());
        EXPECT_EQ(Peer().Count("NetworkSendCache"), 2);
        const std::string why = "Der Webdienst \"localhost\" antwortete mit dem Status 404 Not Found (nicht gefunden): \"fault\"";
        const std::string what = "die Messung vom " + LocalMinute(taken);
        // An end kept by the time the look is refused keeps the visit open, and the trainer is told.
        EXPECT_EQ(messages.recorder->texts,
                  std::vector<std::string>{c.made == EndMade::AfterTheRefusal
                                               ? LookRefused(what, why)
                                               : LookRefusedVisitOpen(what, why, "2027-03-01T08:00:00", 9005)});
        link.Disconnect();
    }
    CKyrWebCtrl web(*settings);
    CKyrQuorvexBrowserLink link(manager.get(), &web);
    link.SetUtcClock([&] { return now; });
    web.SetUtcClock([&] { return now; });
    ASSERT_TRUE(link.ConnectWebLink());
    ASSERT_TRUE(Serve(web, [&] { return manager->NetworkSendCache.empty(); })) << testing::PrintToString(Wire());
    Idle(web);
    EXPECT_EQ(Puts(), (std::vector<std::string>{"PUT mach-api/visits_activities/8051/", end}));
    ExpectMeasuredAndEnded();
    EXPECT_EQ(Peer().Count("NetworkSendCache"), 0);
    EXPECT_EQ(messages.recorder->texts.size(), 1u) << testing::PrintToString(messages.recorder->texts);
    link.Disconnect();
}

// The same end, made while the look at the measurement's visit is on its
// way (queued behind it), and the look answered with a page that is no
// visit: a failed try. The end comes back out of the queue, and once the
// look reads again the measurement goes, then the end, each once.
TEST_F(OfflineTest, AnEndQueuedBehindALookThatCannotBeReadGoesAfterTheMeasurement) {
    WebUser member;
    ASSERT_NO_FATAL_FAILURE(PutMeasurementOfMember5("2027-03-01T08:40:00.000Z", member));
    Fault("GET", "/mach-api/visits/9005/", "hold=look:html", 1);
    platform::TDateTime now = platform::EncodeDateTime(2027, 3, 1, 10, 0, 0);
    CKyrWebCtrl web(*settings);
    CKyrQuorvexBrowserLink link(manager.get(), &web);
    link.SetUtcClock([&] { return now; });
    web.SetUtcClock([&] { return now; });
    ASSERT_TRUE(link.ConnectWebLink());
    ASSERT_TRUE(service.WaitForHeld(user, 1));
    web.EndVisit(&member);
    ASSERT_TRUE(Serve(web, [&] { return manager->NetworkSendCache.count("end_visit:9005") > 0; }));
    Control("/control/release?gate=look", user);
    ASSERT_TRUE(Ticking(web, link, now, [&] { return manager->NetworkSendCache.empty(); }))
        << testing::PrintToString(Wire());
    Idle(web);
    EXPECT_EQ(Puts(), (std::vector<std::string>{"PUT mach-api/visits_activities/8051/", "PUT mach-api/visits/9005/"}));
    ExpectMeasuredAndEnded();
    EXPECT_EQ(Peer().Count("NetworkSendCache"), 0);
    link.Disconnect();
}

INSTANTIATE_TEST_SUITE_P(Offline, EndBehindRefusedLookTest,
                         testing::Values(EndBehindRefusedLook{"kept_before", EndMade::Before},
                                         EndBehindRefusedLook{"made_after_the_refusal", EndMade::AfterTheRefusal},
                                         EndBehindRefusedLook{"made_while_looking", EndMade::WhileLooking}),
                         [](const testing::TestParamInfo<EndBehindRefusedLook>& info) { return info.param.name; });

// Member 5's measurement in visit 9005 (the update of activity 8051) is
// refused by the service as invalid (400) at every try, over three starts of
// the program on the same database file. Sent again it is refused again, so
// the end of the visit does not wait for it: however the end was made (at
// the hand-over that measured, where it goes as queued, right behind the
// refusal; at a hand-over after the refusal; or kept from a run before, the
// version before included), it goes once the measurement was refused, and
// the visit is ended on the service. The measurement stays kept: each start
// sends it once more, and each time the trainer reads that it was refused.
// The member's next hand-over, 50 s after the end, opens a new visit, which
// is ended too: no visit of the member stays open.
enum class EndOfRefused { WithTheMeasurement, AtAHandOverAfterTheRefusal, KeptBefore };

struct EndBehindRefusedMeasurement {
    const char* name;
    EndOfRefused made;
    std::size_t looks;  // at visit 9005 in the first run, before the end went
};

void PrintTo(const EndBehindRefusedMeasurement& c, std::ostream* os) { *os << c.name; }

class EndBehindRefusedMeasurementTest : public OfflineTest,
                                        public testing::WithParamInterface<EndBehindRefusedMeasurement> {
protected:
    // The program on the database file, opened anew as a start opens it, on
    // the test's clock; each test taken five minutes before its hand-over.
    std::unique_ptr<ProgramRun> NewRun() {
        manager.reset();
        manager = OpenManager();
        return std::make_unique<ProgramRun>(*settings, *manager, [this] { return now; }, SteadyOn(now),
                                            [this](CKyrCompleteVavovuTest& made) { made.Created = TakenAt(); });
    }
    platform::TDateTime TakenAt() const { return DateTimeHelper::GetInstance().UtcToLocal(now) - 5.0 / (24 * 60); }
    static bool HandOver(ProgramRun& run) { return run.Link.MeasureInVisit(run.PersonOf(5), 5); }
    static std::vector<std::string> Waiting(const ProgramRun& run) {
        std::vector<std::string> keys;
        for (const auto& [key, item] : run.Data.NetworkSendCache) keys.push_back(key);
        return keys;
    }
    nlohmann::json LastVisitOfMember5() { return Control("/mach-api/visits/?userid=5&last=1", user); }

    platform::TDateTime now = DateTimeHelper::GetInstance().ParseIsoDateTime("2024-05-02T09:00:00");
};

TEST_P(EndBehindRefusedMeasurementTest, GoesAndNoVisitOfTheMemberStaysOpen) {
    const EndBehindRefusedMeasurement c = GetParam();
    auto& dates = DateTimeHelper::GetInstance();
    Control("/control/visit?userid=5&kept=1", user);  // the service shows what it carried out
    Fault("PUT", "/mach-api/visits_activities/8051/", "status=400");
    std::string refused = "2024-05-02T08:40:00.000Z";  // when the refused measurement was taken (UTC)
    if (c.made != EndOfRefused::WithTheMeasurement) {
        WebUser member;
        ASSERT_NO_FATAL_FAILURE(PutMeasurementOfMember5(refused, member));
    }
    if (c.made == EndOfRefused::KeptBefore) {
        NetworkCacheItem kept = NetworkCacheItem::Make(
            "end_visit:9005", R"({"id":9005,"user":5,"visit_type":1,"facility":7,"login":"2024-05-02T08:30:00.000Z",)"
                              R"("logout":"2024-05-02T08:58:00.000Z","comments":"Visit ended with Nimbara Software"})");
        ASSERT_TRUE(manager->PutNetworkSendItem(kept));
    }
    const std::string end = "PUT mach-api/visits/9005/", look = "GET mach-api/visits/9005/";
    const std::string measurement = "PUT mach-api/visits_activities/8051/";
    for (std::size_t start = 1; start <= 3; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        const std::unique_ptr<ProgramRun> run = NewRun();
        ASSERT_TRUE(run->Start());
        if (start == 1 && c.made == EndOfRefused::WithTheMeasurement) {
            refused = dates.FormatIsoDateTime(dates.LocalToUtc(TakenAt()));
            ASSERT_TRUE(HandOver(*run));
        }
        ASSERT_TRUE(Serve(run->Web, [&] { return messages.recorder->texts.size() == start; }))
            << "the refusal was not told: " << testing::PrintToString(messages.recorder->texts)
            << testing::PrintToString(Wire());
        if (start == 1) {
            if (c.made == EndOfRefused::AtAHandOverAfterTheRefusal) {
                ASSERT_TRUE(HandOver(*run));
            }
            EXPECT_TRUE(Ticking(run->Web, run->Link, now,
                                [&] { return Count(end) == 1u && run->Data.NetworkSendCache.size() == 1u; }))
                << "the visit was not ended: " << testing::PrintToString(Wire());
            EXPECT_EQ(Count(look), c.looks) << testing::PrintToString(Wire());
            now += 50.0 / 86400;
            const std::size_t ends = CountStartingWith("PUT mach-api/visits/");
            ASSERT_TRUE(HandOver(*run));
            EXPECT_TRUE(Ticking(run->Web, run->Link, now, [&] {
                return CountStartingWith("PUT mach-api/visits/") > ends && run->Data.NetworkSendCache.size() == 1u;
            })) << "the new visit was not ended: " << testing::PrintToString(Wire());
        }
        ASSERT_TRUE(QueuedSent(run->Web));
        Idle(run->Web);
        EXPECT_EQ(Count(measurement), start) << testing::PrintToString(Wire());
        EXPECT_EQ(Count(end), 1u) << testing::PrintToString(Wire());
        EXPECT_EQ(Waiting(*run), std::vector<std::string>{"update_visit_activity:8051"});
        messages.recorder->CloseNotices();  // the program ends, and its messages with it
        now += 120.0 / 86400;
    }

    const std::string told =
        "KYR Quorvex hat die Messung vom " + LocalMinute(refused) +
        " als ungültig abgelehnt:\nDer Webdienst \"localhost\" antwortete mit dem Status 400 Bad Request (ungültige "
        "Anfrage): \"fault\"\n\nDie Daten bleiben im Programm gespeichert, werden aber erst nach einem Neustart des "
        "Programms noch einmal gesendet.";
    EXPECT_EQ(messages.recorder->texts, std::vector<std::string>(3, told));
    const nlohmann::json first = VisitOnService(9005);
    EXPECT_FALSE(first["logout"].is_null()) << "visit 9005 stays open: " << first.dump();
    for (const auto& activity : first["activities"]) {
        if (activity["id"] == 8051) {
            EXPECT_EQ(activity["status"], "N") << "the refused measurement arrived";
        }
    }
    EXPECT_EQ(Count("POST mach-api/visits/"), 1u) << testing::PrintToString(Wire());
    const nlohmann::json last = LastVisitOfMember5();
    ASSERT_EQ(last.size(), 1u);
    EXPECT_NE(last[0]["id"], 9005) << "no new visit";
    EXPECT_FALSE(last[0]["logout"].is_null()) << "the new visit stays open: " << last[0].dump();
    EXPECT_EQ(last[0]["activities"].size(), 1u) << last[0].dump();
    EXPECT_EQ(Peer().Count("NetworkSendCache"), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Offline, EndBehindRefusedMeasurementTest,
    testing::Values(EndBehindRefusedMeasurement{"made_with_the_measurement", EndOfRefused::WithTheMeasurement, 0},
                    EndBehindRefusedMeasurement{"made_at_a_hand_over_after_the_refusal",
                                                EndOfRefused::AtAHandOverAfterTheRefusal, 2},
                    EndBehindRefusedMeasurement{"kept_before", EndOfRefused::KeptBefore, 2}),
    [](const testing::TestParamInfo<EndBehindRefusedMeasurement>& info) { return info.param.name; });

// The update of activity 44 in visit 9001 is on its way when another station
// keeps its own measurement of the activity in the same file, with the end
// of the visit behind it, and the trainer reads the file afresh
// ("Erneuere"). The service then refuses the update on its way as invalid
// (400). That write is no longer kept: its refusal holds back neither the
// other station's measurement nor the end behind it, and the trainer is not
// told that data which are gone stay kept. The other station's measurement
// goes, then the end, each once.
TEST_F(OfflineTest, ARefusalOfAWriteReplacedOnItsWayHoldsBackNoNewerWriteOfItsKey) {
    const auto update = [](const std::string& comments) {
        return R"({"id":44,"activity":501,"visit":9001,"status":"F","start_time":"2027-03-01T08:40:00.000Z",)"
               R"("end_time":"2027-03-01T08:40:00.000Z","comments":")" + comments + R"("})";
    };
    NetworkCacheItem ours = NetworkCacheItem::Make("update_visit_activity:44", update("ours"));
    ASSERT_TRUE(manager->PutNetworkSendItem(ours));
    Fault("PUT", "/mach-api/visits_activities/44/", "hold=put:status=400", 1);
    CKyrWebCtrl web(*settings);
    CKyrQuorvexBrowserLink link(manager.get(), &web);
    platform::TDateTime now = platform::EncodeDateTime(2027, 3, 1, 10, 0, 0);
    link.SetUtcClock([&] { return now; });
    ASSERT_TRUE(link.ConnectWebLink());
    ASSERT_TRUE(Serve(web, [&] { return service.HeldFrom(user) == 1u; })) << testing::PrintToString(Wire());

    ASSERT_TRUE(Peer().Exec("UPDATE NetworkSendCache SET Value = '" + update("theirs") +
                            "', rowid = (SELECT MAX(rowid) + 1 FROM NetworkSendCache) "
                            "WHERE Key = 'update_visit_activity:44';"));
    ASSERT_TRUE(Peer().Exec(R"(INSERT INTO NetworkSendCache (Key, Value, Timestamp) VALUES ('end_visit:9001', )"
                            R"('{"id":9001,"user":1,"login":"2027-03-01T08:00:00.000Z"}', 0);)"));
    ASSERT_TRUE(manager->ReloadRegister());
    Control("/control/release?gate=put", user);
    ASSERT_TRUE(Ticking(web, link, now, [&] { return manager->NetworkSendCache.empty(); }))
        << testing::PrintToString(Wire()) << testing::PrintToString(messages.recorder->texts);
    ASSERT_TRUE(QueuedSent(web));
    EXPECT_EQ(Puts(), (std::vector<std::string>{"PUT mach-api/visits_activities/44/", "PUT mach-api/visits_activities/44/",
                                                "PUT mach-api/visits/9001/"}));
    std::vector<std::string> comments;
    for (const auto& entry : service.ArrivedFrom(user))
        if (Line(entry) == "PUT mach-api/visits_activities/44/")
            comments.push_back(nlohmann::json::parse(entry["body"].get<std::string>())["comments"]);
    EXPECT_EQ(comments, (std::vector<std::string>{"ours", "theirs"}));
    EXPECT_TRUE(messages.recorder->texts.empty()) << testing::PrintToString(messages.recorder->texts);
    EXPECT_EQ(Peer().Count("NetworkSendCache"), 0);
    link.Disconnect();
}

// Member 5's measurement (the update of activity 8051) waits, with the end
// of visit 9005 behind it. Another station has filled the activity
// meanwhile, so the measurement goes beside it as a new activity of the
// visit (a POST), and the service refuses that as invalid (400) at every
// try. The refusal is the kept update's own: the trainer is told once, as
// the message says the data stay kept and go again only after a restart;
// the measurement is posted once however often the link comes back within
// two minutes, the end does not wait for it, and the other station's
// measurement stays as it is.
TEST_F(OfflineTest, AMeasurementRefusedAsANewActivityIsToldOnceAndNotPostedAgainInTheRun) {
    const std::string other = "2024-05-02T08:45:00.000Z", ours = "2024-05-02T08:50:00.000Z";
    Control("/control/activity?visit=9005&id=8051&state=F&start=" + other, user);
    Fault("POST", "/mach-api/visits_activities/", "status=400");
    WebUser member;
    ASSERT_NO_FATAL_FAILURE(PutMeasurementOfMember5(ours, member));
    NetworkCacheItem end = NetworkCacheItem::Make(
        "end_visit:9005",
        R"({"id":9005,"user":5,"login":"2024-05-02T08:00:00.000Z","logout":"2024-05-02T08:58:00.000Z"})");
    ASSERT_TRUE(manager->PutNetworkSendItem(end));
    platform::TDateTime now = DateTimeHelper::GetInstance().ParseIsoDateTime("2024-05-02T09:00:00");
    CKyrWebCtrl web(*settings);
    CKyrQuorvexBrowserLink link(manager.get(), &web);
    link.SetUtcClock([&] { return now; });
    web.SetUtcClock([&] { return now; });
    ASSERT_TRUE(link.ConnectWebLink());
    ASSERT_TRUE(Ticking(web, link, now, [&] { return Count("POST mach-api/visits_activities/") > 0; }))
        << testing::PrintToString(Wire());
    ASSERT_TRUE(TickAMinute(web, link, now));
    ASSERT_TRUE(TickAMinute(web, link, now));
    ASSERT_TRUE(QueuedSent(web));
    Idle(web);

    EXPECT_EQ(Count("POST mach-api/visits_activities/"), 1u) << testing::PrintToString(Wire());
    EXPECT_EQ(Count("PUT mach-api/visits_activities/8051/"), 0u);
    EXPECT_EQ(Puts(), std::vector<std::string>{"PUT mach-api/visits/9005/"}) << testing::PrintToString(Wire());
    EXPECT_EQ(messages.recorder->texts,
              std::vector<std::string>{RefusedAsInvalid("die Messung vom " + LocalMinute(ours))});
    EXPECT_EQ(Peer().Query("SELECT Key FROM NetworkSendCache"), "update_visit_activity:8051");
    const nlohmann::json visit = VisitOnService(9005);
    ASSERT_EQ(visit["activities"].size(), 1u) << visit.dump();
    EXPECT_EQ(visit["activities"][0]["start_time"], other);
    EXPECT_FALSE(visit["logout"].is_null()) << visit.dump();
    link.Disconnect();
}

// Member 5's measurement in visit 9005 waits, and so do the ends of two
// visits: that of visit 9001, kept after the measurement, and that of visit
// 9005, kept after it or before it. Every look at visit 9005 is refused
// (404). The trainer is told which visit stays open behind the measurement:
// visit 9005 where its end was kept after the measurement, none where it was
// kept before (that end is told as a look refused of its own); never visit
// 9001, whose end waits for nothing of visit 9005 and goes once.
struct TwoEndsKept {
    const char* name;
    bool ownEndAfter;  // the end of visit 9005 kept after its measurement
};

void PrintTo(const TwoEndsKept& c, std::ostream* os) { *os << c.name; }

class TwoEndsKeptTest : public OfflineTest, public testing::WithParamInterface<TwoEndsKept> {};

TEST_P(TwoEndsKeptTest, ALookRefusedNamesOnlyTheVisitWhoseEndWaitsForIt) {
    const TwoEndsKept c = GetParam();
    const std::string taken = "2027-03-01T08:40:00.000Z";
    const auto keepEnd = [&](int visit, const std::string& login) {
        const nlohmann::json body = {{"id", visit},
                                     {"user", visit == 9005 ? 5 : 1},
                                     {"login", login},
                                     {"logout", "2027-03-01T09:00:00.000Z"}};
        NetworkCacheItem end = NetworkCacheItem::Make("end_visit:" + std::to_string(visit), body.dump());
        ASSERT_TRUE(manager->PutNetworkSendItem(end));
    };
    if (!c.ownEndAfter) {
        ASSERT_NO_FATAL_FAILURE(keepEnd(9005, "2027-03-01T08:00:00.000Z"));
    }
    WebUser member;
    ASSERT_NO_FATAL_FAILURE(PutMeasurementOfMember5(taken, member));
    ASSERT_NO_FATAL_FAILURE(keepEnd(9001, "2027-03-01T07:30:00.000Z"));
    if (c.ownEndAfter) {
        ASSERT_NO_FATAL_FAILURE(keepEnd(9005, "2027-03-01T08:00:00.000Z"));
    }
    Fault("GET", "/mach-api/visits/9005/", "status=404");
    platform::TDateTime now = platform::EncodeDateTime(2027, 3, 1, 10, 0, 0);
    CKyrWebCtrl web(*settings);
    CKyrQuorvexBrowserLink link(manager.get(), &web);
    link.SetUtcClock([&] { return now; });
    web.SetUtcClock([&] { return now; });
    ASSERT_TRUE(link.ConnectWebLink());
    const std::size_t refusals = c.ownEndAfter ? 1u : 2u;
    ASSERT_TRUE(Ticking(web, link, now, [&] { return messages.recorder->texts.size() >= refusals; }))
        << testing::PrintToString(Wire()) << testing::PrintToString(messages.recorder->texts);
    ASSERT_TRUE(TickAMinute(web, link, now));
    ASSERT_TRUE(QueuedSent(web));
    Idle(web);

    const std::string why = "Der Webdienst \"localhost\" antwortete mit dem Status 404 Not Found (nicht gefunden): \"fault\"";
    const std::string measurement = "die Messung vom " + LocalMinute(taken);
    const std::vector<std::string> told =
        c.ownEndAfter ? std::vector<std::string>{LookRefusedVisitOpen(measurement, why, "2027-03-01T08:00:00", 9005)}
                      : std::vector<std::string>{LookRefused("das Ende des Besuchs vom " +
                                                                 LocalMinute("2027-03-01T08:00:00"), why),
                                                 LookRefused(measurement, why)};
    EXPECT_EQ(messages.recorder->texts, told);
    EXPECT_EQ(Puts(), std::vector<std::string>{"PUT mach-api/visits/9001/"}) << testing::PrintToString(Wire());
    EXPECT_FALSE(VisitOnService(9001)["logout"].is_null());
    EXPECT_EQ(Peer().Count("NetworkSendCache"), 2);
    link.Disconnect();
}

INSTANTIATE_TEST_SUITE_P(Offline, TwoEndsKeptTest,
                         testing::Values(TwoEndsKept{"its_own_end_kept_after_it", true},
                                         TwoEndsKept{"its_own_end_kept_before_it", false}),
                         [](const testing::TestParamInfo<TwoEndsKept>& info) { return info.param.name; });

// The update that records a measurement in activity 8051 of visit 9005
// waits in the store, and meanwhile the activity may have changed on the
// service. The visit is looked at before the update goes: an activity still
// to do ("N") takes it as made; one another station has filled ("F") or
// started ("S") by now keeps what it holds, and the measurement goes beside
// it as a new activity of the visit. Either way the measurement is in the
// visit once, with all its results, and nothing else is replaced.
struct MeanwhileOnTheService {
    const char* name;
    const char* status;  // of 8051 as another station set it; none: left to do
};

void PrintTo(const MeanwhileOnTheService& c, std::ostream* os) { *os << c.name; }

class WaitingUpdateTest : public OfflineTest, public testing::WithParamInterface<MeanwhileOnTheService> {};

TEST_P(WaitingUpdateTest, ReplacesNothingTheActivityGotMeanwhileAndArrivesWhole) {
    const MeanwhileOnTheService c = GetParam();
    const std::string other = "2024-05-02T08:45:00.000Z", ours = "2024-05-02T08:50:00.000Z";
    if (c.status)
        Control("/control/activity?visit=9005&id=8051&state=" + std::string(c.status) + "&start=" + other, user);
    const nlohmann::json results = {{"weight_kg", 72.5}, {"fat_percent", 18.25}, {"segments", {{{"name", "Arm links"}, {"fat_kg", 1.5}}}}};
    const nlohmann::json update = {{"id", 8051},         {"activity", 501}, {"visit", 9005},
                                   {"status", "F"},      {"start_time", ours}, {"end_time", ours},
                                   {"comments", "nach dem Training"}, {"results", results}};
    NetworkCacheItem item = NetworkCacheItem::Make("update_visit_activity:8051", update.dump());
    ASSERT_TRUE(manager->PutNetworkSendItem(item));
    auto web = Connected();
    web->ResendPending();
    ASSERT_TRUE(Serve(*web, [&] { return manager->NetworkSendCache.empty(); })) << testing::PrintToString(Wire());
    Idle(*web);

    const nlohmann::json visit = VisitOnService(9005);
    nlohmann::json slot, measurement;
    std::size_t measured = 0;
    for (const auto& activity : visit["activities"]) {
        if (activity["id"] == 8051) slot = activity;
        if (activity["start_time"] == ours) ++measured, measurement = activity;
    }
    EXPECT_EQ(measured, 1u) << visit.dump();
    EXPECT_EQ(measurement["results"], results) << "the measurement arrived without its results";
    EXPECT_EQ(measurement["end_time"], ours);
    EXPECT_EQ(measurement["status"], "F");
    EXPECT_EQ(measurement["comments"], "nach dem Training");
    EXPECT_EQ(measurement["activity"], 501);
    if (c.status) {
        EXPECT_EQ(slot["status"], c.status) << "replaced: " << visit.dump();
        EXPECT_EQ(slot["start_time"], other);
        EXPECT_EQ(visit["activities"].size(), 2u);
    } else {
        EXPECT_EQ(measurement["id"], 8051);
        EXPECT_EQ(visit["activities"].size(), 1u);
    }
    EXPECT_EQ(Count("PUT mach-api/visits_activities/8051/"), c.status ? 0u : 1u);
    EXPECT_EQ(Count("POST mach-api/visits_activities/"), c.status ? 1u : 0u);
    EXPECT_TRUE(messages.recorder->texts.empty()) << testing::PrintToString(messages.recorder->texts);
}

INSTANTIATE_TEST_SUITE_P(Resend, WaitingUpdateTest,
                         testing::Values(MeanwhileOnTheService{"left_to_do", nullptr},
                                         MeanwhileOnTheService{"filled_by_another_station", "F"},
                                         MeanwhileOnTheService{"started_on_another_machine", "S"}),
                         [](const testing::TestParamInfo<MeanwhileOnTheService>& info) { return info.param.name; });

// The look at a waiting create's visit is on its way when the create becomes
// a write in doubt: its moment is kept as every send keeps it, and its
// answer is lost. (The user's send of the test waits while the look is on
// its way, so the hold is put in place here by hand: whatever brings a write
// into doubt then, it must not go again.) The look's answer shows the visit
// without the measurement, but the service may still make it: the create is
// left alone until its hold has passed, and only then looked for again and
// sent.
TEST_F(OfflineTest, AWriteThatWentOutWhileItsVisitWasLookedAtIsLeftAloneUntilItsHoldHasPassed) {
    auto& dates = DateTimeHelper::GetInstance();
    platform::TDateTime now = dates.ParseIsoDateTime("2027-03-01T09:00:00");  // UTC
    ASSERT_NO_FATAL_FAILURE(PutPendingCreate("2027-03-01T08:40:00.000Z"));
    Fault("GET", "/mach-api/visits/9001/", "hold=look", 1);
    auto web = Connected();
    web->SetUtcClock([&] { return now; });
    web->SetSteadyClock(SteadyOn(now));
    web->ResendPending();
    ASSERT_TRUE(service.WaitForHeld(user, 1));

    const std::string key = "create_visit_activity:20270301100000000-1";
    NetworkCacheItem hold = NetworkCacheItem::Make(
        "lost_answer:" + key, R"({"sent_at":")" + dates.FormatIsoDateTime(now) + R"(","lost_at":")" +
                                  dates.FormatIsoDateTime(now) + R"(","not_before":")" +
                                  dates.FormatIsoDateTime(now + 60.0 / 86400) + R"("})");
    ASSERT_TRUE(manager->PutNetworkCacheItem(hold));
    Control("/control/release?gate=look", user);
    ASSERT_TRUE(QueuedSent(*web));  // the look's answer was handled before
    EXPECT_EQ(Count("POST mach-api/visits_activities/"), 0u) << "sent again while in doubt";
    EXPECT_EQ(manager->NetworkSendCache.count(key), 1u);
    EXPECT_TRUE(web->IsHoldingWrites());

    now += 61.0 / 86400;
    EXPECT_TRUE(web->WriteDue());
    web->ResendPending();
    ASSERT_TRUE(Serve(*web, [&] { return manager->NetworkSendCache.empty(); })) << testing::PrintToString(Wire());
    EXPECT_EQ(Count("GET mach-api/visits/9001/"), 2u);
    EXPECT_EQ(Count("POST mach-api/visits_activities/"), 1u);
    EXPECT_EQ(VisitOnService(9001)["activities"].size(), 1u);
}

// A write the service refuses as invalid (400) while its version check
// succeeds: it is sent once, the user is told once, in words (what was
// refused and why, not the program's key for it nor the reply's headers), it
// stays stored, and the other writes go out; no storm of requests follows.
TEST_F(OfflineTest, AWriteRefusedAsInvalidIsKeptAndNotSentAgain) {
    Fault("PUT", "/mach-api/visits/9001/", "status=400");
    NetworkCacheItem end =
        NetworkCacheItem::Make("end_visit:9001", R"({"id":9001,"user":1,"login":"2024-03-10T07:00:00.000Z"})");
    ASSERT_TRUE(manager->PutNetworkSendItem(end));
    NetworkCacheItem update = NetworkCacheItem::Make("update_visit_activity:44", R"({"id":44,"status":"F"})");
    ASSERT_TRUE(manager->PutNetworkSendItem(update));
    CKyrWebCtrl web(*settings);
    CKyrQuorvexBrowserLink link(manager.get(), &web);
    ASSERT_TRUE(link.ConnectWebLink());
    ASSERT_TRUE(Serve(web, [&] {
        return Count("PUT mach-api/visits/9001/") > 0 && Count("PUT mach-api/visits_activities/44/") > 0 &&
               !messages.recorder->texts.empty();
    })) << testing::PrintToString(Wire());
    // No storm follows: ten seconds more, and nothing is sent again.
    for (const auto end = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < end;)
        web.WaitForReport(100ms);
    EXPECT_EQ(Count("PUT mach-api/visits/9001/"), 1u);
    EXPECT_EQ(Count("PUT mach-api/visits_activities/44/"), 1u);
    EXPECT_LE(Count("GET mach-api/version/"), 2u) << testing::PrintToString(Wire());
    // Besides: the fault set, the equipment, its offered activities and the import's three pages.
    EXPECT_LE(Wire().size(), 10u) << testing::PrintToString(Wire());
    ASSERT_EQ(messages.recorder->texts.size(), 1u) << testing::PrintToString(messages.recorder->texts);
    EXPECT_EQ(messages.recorder->texts[0],
              "KYR Quorvex hat das Ende des Besuchs vom " + LocalMinute("2024-03-10T07:00:00") +
                  " als ungültig abgelehnt:\n"
                  "Der Webdienst \"localhost\" antwortete mit dem Status 400 Bad Request (ungültige Anfrage): \"fault\"\n\n"
                  "Die Daten bleiben im Programm gespeichert, werden aber erst nach einem Neustart des Programms noch "
                  "einmal gesendet.");
    EXPECT_EQ(messages.recorder->texts[0].find("end_visit"), std::string::npos);
    EXPECT_EQ(Peer().Query("SELECT Key FROM NetworkSendCache"), "end_visit:9001");
    link.Disconnect();
}

// A request that fails again right after the service answered the probe (the
// equipment answering 503) is asked again after a growing pause, not at once.
TEST_F(OfflineTest, ARequestThatKeepsFailingIsRetriedWithAGrowingPause) {
    Fault("GET", "/mach-api/equipments/", "status=503");
    CKyrWebCtrl web(*settings);
    CKyrQuorvexBrowserLink link(manager.get(), &web);
    platform::TDateTime now = platform::EncodeDateTime(2027, 3, 1, 10, 0, 0);
    link.SetUtcClock([&] { return now; });
    ASSERT_TRUE(link.ConnectWebLink());
    ASSERT_TRUE(RunClock(web, link, now, 10));
    const std::size_t asked = Count("GET mach-api/equipments/?aslogged=1");
    EXPECT_GE(asked, 2u);  // it is asked again
    EXPECT_LE(asked, 5u);  // after 0 and 5 seconds
    EXPECT_LE(Count("GET mach-api/version/"), 5u);
    link.Disconnect();
}

// One pending create that the service keeps refusing (503): the look at its
// visit before each try succeeds, yet that read does not start the count
// afresh; the pause before the next try grows (5, 10, 20 s up to the probe's
// interval), so 30 s of the link's clock bring a handful of requests, not a
// storm. Once the service takes it, the create leaves the store.
TEST_F(OfflineTest, APendingCreateRefusedAgainAndAgainWaitsLongerEachTime) {
    CKyrWebCtrl web(*settings);
    CKyrQuorvexBrowserLink link(manager.get(), &web);
    platform::TDateTime now = platform::EncodeDateTime(2027, 3, 1, 10, 0, 0);
    ASSERT_NO_FATAL_FAILURE(ConnectOnClock(web, link, now));
    ASSERT_NO_FATAL_FAILURE(PutRefusedCreate());
    const std::size_t before = Wire().size();
    web.ResendPending();
    ASSERT_TRUE(RunClock(web, link, now, 30)) << Wire().size() - before << " requests";
    const std::size_t posts = Count("POST mach-api/visits_activities/");
    EXPECT_GE(posts, 2u);  // it is tried again
    EXPECT_LE(posts, 3u);  // at 0, 5 and 15 s
    EXPECT_LE(Count("GET mach-api/visits/9001/"), 3u);
    EXPECT_LE(Count("GET mach-api/version/"), 2u);
    EXPECT_LE(Wire().size() - before, 8u) << testing::PrintToString(Wire());
    EXPECT_EQ(manager->NetworkSendCache.size(), 1u);

    Control("/control/fault?clear=1", user);
    now += 30.0 / 86400;
    link.OnTriggerTimer();
    ASSERT_TRUE(Serve(web, [&] { return manager->NetworkSendCache.empty(); }));
    EXPECT_EQ(VisitOnService(9001)["activities"].size(), 1u);
    EXPECT_TRUE(web.IsOnline());
    link.Disconnect();
}

// A pending create refused (503) waits out its pause although an import
// succeeds meanwhile and brings the link online: the service sees no resend
// before the pause has passed, then the create and the end of its visit
// behind it go once, in the order they were made.
TEST_F(OfflineTest, APendingCreateKeepsItsPauseAcrossASuccessfulImport) {
    settings->QuorvexImportInterval = 2;  // seconds: an import falls inside the pause
    CKyrWebCtrl web(*settings);
    CKyrQuorvexBrowserLink link(manager.get(), &web);
    platform::TDateTime now = platform::EncodeDateTime(2027, 3, 1, 10, 0, 0);
    ASSERT_NO_FATAL_FAILURE(ConnectOnClock(web, link, now));
    ASSERT_NO_FATAL_FAILURE(PutRefusedCreate());
    NetworkCacheItem end = NetworkCacheItem::Make("end_visit:9001", R"({"id":9001,"user":1})");
    ASSERT_TRUE(manager->PutNetworkSendItem(end));
    web.ResendPending();
    ASSERT_TRUE(Serve(web, [&] { return !web.IsOnline() && link.IsPausing(); }));  // 5 s from now
    ASSERT_EQ(Count("POST mach-api/visits_activities/"), 1u);

    const std::string memberPage = "GET mach-api/v1/users/";
    const std::size_t pagesBefore = CountStartingWith(memberPage);
    for (int s = 1; s <= 4; ++s) {  // the import is due at 3 s
        now += 1.0 / 86400;
        link.OnTriggerTimer();
        ASSERT_TRUE(Serve(web, [&] { return !link.IsImporting(); }));
        Idle(web);
    }
    EXPECT_GT(CountStartingWith(memberPage), pagesBefore);
    EXPECT_TRUE(web.IsOnline()) << testing::PrintToString(Wire());
    EXPECT_TRUE(link.IsPausing());
    EXPECT_EQ(Count("POST mach-api/visits_activities/"), 1u) << testing::PrintToString(Wire());
    EXPECT_EQ(Count("GET mach-api/visits/9001/"), 1u);
    EXPECT_EQ(Count("PUT mach-api/visits/9001/"), 0u);
    EXPECT_EQ(manager->NetworkSendCache.size(), 2u);

    Control("/control/fault?clear=1", user);
    const std::size_t before = Wire().size();
    now += 1.0 / 86400;  // 5 s: the pause has passed
    link.OnTriggerTimer();
    ASSERT_TRUE(Serve(web, [&] { return manager->NetworkSendCache.empty(); })) << testing::PrintToString(Wire());
    Idle(web);
    const auto wire = Wire();
    std::vector<std::string> sent;
    for (auto line = wire.begin() + static_cast<long>(before); line != wire.end(); ++line)
        if (!line->starts_with(memberPage)) sent.push_back(*line);
    EXPECT_EQ(sent, (std::vector<std::string>{"GET mach-api/visits/9001/", "POST mach-api/visits_activities/",
                                              "GET mach-api/visits/9001/", "PUT mach-api/visits/9001/"}));
    EXPECT_EQ(VisitOnService(9001)["activities"].size(), 1u);
    EXPECT_EQ(Peer().Count("NetworkSendCache"), 0);
    link.Disconnect();
}

// Two creates of one measurement wait (an older program kept one per send,
// under keys of their own), with a create of another measurement of the same
// visit between them: the visit is looked at before each, and each look only
// once the create before it was answered, so the measurement is recorded
// once and the other one once.
TEST_F(OfflineTest, CreatesOfOneVisitAreLookedAtOneAfterTheOther) {
    const auto create = [&](const std::string& key, const char* time) {
        NetworkCacheItem item = NetworkCacheItem::Make(
            "create_visit_activity:" + key, R"({"activity":501,"visit":9001,"status":"F","start_time":")" +
                                                std::string(time) + R"(","end_time":")" + time + R"("})");
        item.SetInsertOnly(true);
        ASSERT_TRUE(manager->PutNetworkSendItem(item));
    };
    create("20270301100000000-1", "2027-03-01T08:40:00.000Z");
    create("20270301100100000-1", "2027-03-01T09:10:00.000Z");
    create("20270301100200000-1", "2027-03-01T08:40:00.000Z");
    const std::size_t before = VisitOnService(9001)["activities"].size();
    auto web = Connected();
    web->ResendPending();
    ASSERT_TRUE(Serve(*web, [&] { return manager->NetworkSendCache.empty(); })) << testing::PrintToString(Wire());
    Idle(*web);
    const std::string look = "GET mach-api/visits/9001/", post = "POST mach-api/visits_activities/";
    EXPECT_EQ(Wire(), (std::vector<std::string>{look, look, post, look, post, look}));
    const nlohmann::json activities = VisitOnService(9001)["activities"];
    ASSERT_EQ(activities.size(), before + 2) << activities.dump();
    EXPECT_EQ(activities[before]["start_time"], "2027-03-01T08:40:00.000Z");
    EXPECT_EQ(activities[before + 1]["start_time"], "2027-03-01T09:10:00.000Z");
    EXPECT_EQ(Peer().Count("NetworkSendCache"), 0);
}

// Two measurements of one visit wait: the service refused the first (503),
// and was still making the second when its answer was lost (a busy service).
// The first going out and being taken does not send the second after it: it
// waits until the service could have made it, and the look at the visit then
// finds it. Each measurement is on the service once.
TEST_F(OfflineTest, ACreateWhoseAnswerWasLostWaitsThoughTheCreateBeforeItInItsVisitGoesOut) {
    CKyrWebCtrl web(*settings);
    web.SetDataManager(manager.get());
    web.SetAnswerTimeout(1s);
    platform::TDateTime now = platform::EncodeDateTime(2027, 3, 1, 10, 0, 0);
    web.SetUtcClock([&now] { return now; });
    web.SetSteadyClock(SteadyOn(now));
    ASSERT_TRUE(web.Connect()) << web.GetConnectError();
    const auto measurement = [](const std::string& time) {
        WebActivity activity;
        activity.FromJson(JSONNode::Parse(R"({"activity":501,"visit":9001,"status":"F","start_time":")" + time +
                                          R"(","end_time":")" + time + R"("})"));
        return activity;
    };
    const std::size_t before = VisitOnService(9001)["activities"].size();
    const std::string post = "POST mach-api/visits_activities/";
    Fault("POST", "/mach-api/visits_activities/", "status=503", 1);
    web.CreateVisitActivity(measurement("2027-03-01T08:40:00.000Z"));
    ASSERT_TRUE(Serve(web, [&] { return !web.IsOnline(); }));  // refused
    Fault("POST", "/mach-api/visits_activities/", "hold", 1);
    web.CreateVisitActivity(measurement("2027-03-01T09:10:00.000Z"));
    ASSERT_TRUE(Serve(web, [&] { return AnswerLost(); }));  // given up after 1 s
    ASSERT_EQ(manager->NetworkSendCache.size(), 2u);

    web.ResendPending();
    ASSERT_TRUE(Serve(web, [&] { return manager->NetworkSendCache.size() == 1; })) << testing::PrintToString(Wire());
    ASSERT_TRUE(QueuedSent(web));
    Idle(web);
    EXPECT_EQ(Count(post), 3u) << testing::PrintToString(Wire());
    EXPECT_EQ(VisitOnService(9001)["activities"].size(), before + 1);

    Release();  // the service makes the second one now
    ASSERT_TRUE(OnService([&] { return VisitOnService(9001)["activities"].size() >= before + 2; }));
    now += 600.0 / 86400;  // well past any wait for a lost answer
    web.ResendPending();
    ASSERT_TRUE(Serve(web, [&] { return manager->NetworkSendCache.empty(); })) << testing::PrintToString(Wire());
    Idle(web);
    EXPECT_EQ(Count(post), 3u) << testing::PrintToString(Wire());
    const nlohmann::json activities = VisitOnService(9001)["activities"];
    ASSERT_EQ(activities.size(), before + 2) << activities.dump();
    EXPECT_EQ(activities[before]["start_time"], "2027-03-01T08:40:00.000Z");
    EXPECT_EQ(activities[before + 1]["start_time"], "2027-03-01T09:10:00.000Z");
    EXPECT_EQ(Peer().Count("NetworkSendCache"), 0);
    web.Disconnect();
}

// A link made anew while the service is down (another database file opened)
// probes for it as after a start, and imports once it is back.
TEST_F(OfflineTest, ALinkMadeAnewWhileTheServiceIsDownProbesAndImportsOnceItIsBack) {
    const int port = ParkedPort();
    UsePort(port);
    CKyrWebCtrl web(*settings);
    {
        CKyrQuorvexBrowserLink before(manager.get(), &web, 100ms);
        ASSERT_TRUE(before.ConnectWebLink());
        ASSERT_TRUE(Serve(web, [&] { return before.IsProbing(); }));
        before.Disconnect();
    }
    CKyrQuorvexBrowserLink link(manager.get(), &web, 100ms);
    ASSERT_TRUE(link.ConnectWebLink());
    ASSERT_TRUE(Serve(web, [&] { return link.IsProbing(); }))
        << "online " << web.IsOnline() << ", pausing " << link.IsPausing() << ", sent "
        << testing::PrintToString(Wire());
    EXPECT_FALSE(web.IsOnline());

    BringUp(port);
    ASSERT_TRUE(Serve(web, [&] {
        return web.IsOnline() && link.GetLastImportTime() != 0 && !link.IsImporting() &&
               manager->QuorvexLinks.size() == 5;
    })) << testing::PrintToString(Wire());
    EXPECT_FALSE(link.IsProbing());
    link.Disconnect();
}
