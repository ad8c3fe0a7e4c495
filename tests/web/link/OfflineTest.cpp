// Offline operation through the browser's link: the probe while the service is
// down, the pending store in the database file, resending once it answers, the
// cached equipment after a restart, and requests left queued at exit.
#include "WebCtrlFixture.h"

#include "db/DbTestSupport.h"
#include "web/link/CKyrNetworkProbe.h"
#include "web/link/CKyrQuorvexBrowserLink.h"

#include <atomic>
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
    web.SetClock([&] { return login + 0.5 / 24; });
    web.EndVisit(&member);
    web.SetClock([&] { return login + 1.0 / 24; });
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
    web->Enqueue({GET_VERSION, "GET", "mach-api/version/?delay=3", ""});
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
    for (int i = 0; i < 500 && Count("GET mach-api/version/?delay=3") == 0; ++i) std::this_thread::sleep_for(10ms);
    web->Disconnect();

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
