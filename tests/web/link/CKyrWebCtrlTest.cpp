// The web controller against the local test service: every request's path and
// body, paging, replies that cannot be read, and the online state.
#include "WebCtrlFixture.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "platform/StringTable.h"
#include "web/model/DateTimeHelper.h"

using platform::FormatStr;
using platform::LoadStr;

namespace {

const std::string kEquipment = "GET mach-api/equipments/?aslogged=1";

// What a HeldClient lets the test see and decide, kept outside it so that it
// can be read after the client is gone.
struct ClientLife {
    std::mutex lock;
    std::condition_variable changed;
    bool holding = false;  // requests wait for `letGo` after their transfer
    bool letGo = false;
    int inRequest = 0;     // threads inside Request
    int waiting = 0;       // of them, those whose transfer has ended
    bool freed = false;
    bool freedInRequest = false;
};

// A client whose requests, once the service's part of them is over, end only
// when the test lets them: a request the user waits for stays on its way for
// as long as the test likes. It notes whether it was freed meanwhile.
class HeldClient : public CKyrHTTP {
public:
    HeldClient(const std::string& agent, ClientLife& life) : CKyrHTTP(agent), Life(life) {}
    // Freed under a request: noted, and the request let go, so that its
    // thread leaves this object before the test goes on (what it does after
    // is past saving).
    ~HeldClient() override {
        std::unique_lock lock(Life.lock);
        Life.freed = true;
        if (Life.inRequest == 0) return;
        Life.freedInRequest = true;
        Life.letGo = true;
        Life.changed.notify_all();
        Life.changed.wait(lock, [&] { return Life.inRequest == 0; });
    }
    std::string Request(const std::string& method, const std::string& path, const std::string& body,
                        std::string& error) override {
        {
            std::lock_guard lock(Life.lock);
            ++Life.inRequest;
        }
        std::string reply = CKyrHTTP::Request(method, path, body, error);
        std::unique_lock lock(Life.lock);
        ++Life.waiting;
        Life.changed.notify_all();
        Life.changed.wait(lock, [&] { return !Life.holding || Life.letGo; });
        --Life.waiting;
        --Life.inRequest;
        Life.changed.notify_all();
        return reply;
    }

private:
    ClientLife& Life;
};

// Records "page", "done" and "failed" as the member-list handlers are called.
void RecordList(CKyrWebCtrl& web, std::vector<std::string>& calls) {
    web.SetOnUsersPage([&](const std::string&) { calls.push_back("page"); });
    web.SetOnUsersDone([&] { calls.push_back("done"); });
    web.SetOnUsersFailed([&] { calls.push_back("failed"); });
}

}  // namespace

// Each request kind goes out with its method, path and body, as the service expects them.
TEST_F(WebCtrlTest, EveryRequestKindHasItsPathAndBody) {
    auto web = Connected();
    const platform::TDateTime now = platform::EncodeDateTime(2024, 5, 2, 13, 0, 0);
    const platform::TDateTime utcNow = DateTimeHelper::GetInstance().LocalToUtc(now);
    web->SetUtcClock([utcNow] { return utcNow; });
    web->SetOnEquipment([&](const std::string& reply) { web->ParseEquipment(reply); });
    web->RequestEquipment();
    ASSERT_TRUE(Serve(*web, [&] { return web->GetEquipment() != nullptr; }));
    web->RequestNewUsers("", -1);
    web->RequestNewUsers("", 7);
    web->RequestNewUsers("2024-06-06", 7);
    web->RequestNewUsers("2024-06-06T00:00:00+02:00", -1);  // a value is encoded, not cut
    web->RequestUpdatedUsers("2024-06-06", -1);
    web->RequestUpdatedUsers("", 7);
    web->RequestAvailableActivities();
    web->RequestLastVisit(5);
    web->RequestVersion();
    web->StartVisit(5, nullptr);
    WebTrainingProgram fast;
    fast.FromJson(JSONNode::Parse(R"({"id":70,"user":5,"facility":7,"name":"Kraft","fast_mode":true,)"
                                  R"("description":"","update_1rm_values":false,"training_category":1,)"
                                  R"("training_picture":2,"active":true,"current":true,"activities":[]})"));
    web->StartVisit(5, &fast);
    WebUser late = MemberInVisit(9001, now - 3.0 / 24);  // opened 10:00, ended at 12:00
    web->EndVisit(&late);
    WebUser recent = MemberInVisit(9002, now - 1.0 / 24);  // opened 12:00, ended now
    web->EndVisit(&recent);
    WebUser none;
    web->EndVisit(&none);  // no current visit: nothing
    WebActivity activity;
    activity.SetActivity(501);
    activity.SetVisit(9001);
    activity.SetStatus("F");
    web->CreateVisitActivity(activity);
    WebActivity stored;
    stored.FromJson(JSONNode::Parse(R"({"id":44,"activity":501,"visit":9001,"status":"N"})"));
    web->UpdateVisitActivity(stored);

    const std::vector<std::string> expected = {
        kEquipment,
        "GET mach-api/v1/users/",
        "GET mach-api/v1/users/?membership__facility=7",
        "GET mach-api/v1/users/?date_joined__gt=2024-06-06&membership__facility=7",
        "GET mach-api/v1/users/?date_joined__gt=2024-06-06T00%3a00%3a00%2b02%3a00",
        "GET mach-api/v1/users/?physical_attributes__updated__gt=2024-06-06",
        "GET mach-api/v1/users/?physical_attributes__updated__gt=&membership__facility=7",
        "GET mach-api/available_activities/?machineid=31",
        "GET mach-api/visits/?userid=5&last=1",
        "GET mach-api/version/",
        "POST mach-api/visits/",
        "PUT mach-api/visits/9001/",
        "PUT mach-api/visits/9002/",
        "POST mach-api/visits_activities/",
        "PUT mach-api/visits_activities/44/",
    };
    ASSERT_TRUE(Serve(*web, [&] {
        for (const auto& line : expected)
            if (Count(line) == 0) return false;
        return Count("POST mach-api/visits/") == 2;
    })) << testing::PrintToString(Wire());
    EXPECT_EQ(Count("PUT mach-api/visits/-1/"), 0u);

    std::vector<nlohmann::json> starts;
    for (const auto& entry : service.ArrivedFrom(user))
        if (entry["path"] == "/mach-api/visits/" && entry["method"] == "POST")
            starts.push_back(nlohmann::json::parse(entry["body"].get<std::string>()));
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[0], nlohmann::json::parse(R"({"user":5,"visit_type":1,"facility":7,"login":")" +
                                               UtcText(now) +
                                               R"(","comments":"Visit started with Nimbara Software"})"));
    EXPECT_EQ(starts[1]["visit_type"], 2);
    EXPECT_EQ(starts[1]["training_program"], 70);
    EXPECT_EQ(BodyOf("PUT mach-api/visits/9001/")["logout"], UtcText(now - 1.0 / 24));
    EXPECT_EQ(BodyOf("PUT mach-api/visits/9001/")["comments"], "Visit ended with Nimbara Software");
    EXPECT_EQ(BodyOf("PUT mach-api/visits/9002/")["logout"], UtcText(now));
    const auto created = BodyOf("POST mach-api/visits_activities/");
    EXPECT_FALSE(created.contains("id"));
    EXPECT_EQ(created["activity"], 501);
    EXPECT_EQ(created["status"], "F");
    EXPECT_EQ(BodyOf("PUT mach-api/visits_activities/44/")["id"], 44);
    EXPECT_TRUE(messages.recorder->texts.empty()) << testing::PrintToString(messages.recorder->texts);
}

// Without the station's equipment record a visit has no facility to name: it
// is refused with a message instead of going out with unset identifiers.
TEST_F(WebCtrlTest, RequestsThatNeedTheEquipmentAreRefusedWithoutIt) {
    auto web = Connected();
    web->StartVisit(5, nullptr);
    web->RequestAvailableActivities();
    WebVisit visit;
    WebActivity activity;
    std::string error;
    EXPECT_EQ(web->SendVisitWithActivity(visit, activity, error), CKyrWebCtrl::TestSend::NotSent);
    EXPECT_EQ(error, LoadStr(9526));
    web->RequestVersion();
    ASSERT_TRUE(Serve(*web, [&] { return Count("GET mach-api/version/") == 1; }));
    EXPECT_EQ(Wire(), std::vector<std::string>{"GET mach-api/version/"});
    EXPECT_EQ(messages.recorder->texts,
              (std::vector<std::string>{LoadStr(9526), "Failed to retrieve available activities for machine\n"
                                                       "No equipment information has been loaded"}));
}

// Three pages: each page handler before the next page is asked for, the
// filters of the first request kept, then the done handler once.
TEST_F(WebCtrlTest, PagingOverThreePagesKeepsItsFilters) {
    auto web = Connected();
    std::vector<std::string> calls;
    web->SetOnUsersPage([&](const std::string& page) {
        std::string ids;
        for (const auto& m : nlohmann::json::parse(page)) ids += std::to_string(m["id"].get<int>());
        calls.push_back("page " + ids);
    });
    web->SetOnUsersDone([&] { calls.push_back("done"); });
    web->SetOnUsersFailed([&] { calls.push_back("failed"); });
    web->RequestNewUsers("2024-01-01", -1);
    ASSERT_TRUE(Serve(*web, [&] { return !calls.empty() && calls.back() == "done"; }));
    EXPECT_EQ(calls, (std::vector<std::string>{"page 12", "page 34", "page 5", "done"}));
    EXPECT_EQ(Wire(), (std::vector<std::string>{"GET mach-api/v1/users/?date_joined__gt=2024-01-01",
                                                "GET mach-api/v1/users/?date_joined__gt=2024-01-01&page=2",
                                                "GET mach-api/v1/users/?date_joined__gt=2024-01-01&page=3"}));
    EXPECT_TRUE(messages.recorder->texts.empty());
}

// A page that is not JSON ends the list with a message: no further page, no
// done handler, and the link goes on with the next request.
TEST_F(WebCtrlTest, APageThatIsNotJsonEndsTheListWithAMessage) {
    auto web = Connected();
    std::vector<std::string> calls;
    RecordList(*web, calls);
    web->Enqueue({GET_NEW_USERS, "GET", "mach-api/v1/users/?tag=garbled&date_joined__gt=2024-01-01", ""});
    ASSERT_TRUE(Serve(*web, [&] { return !calls.empty() && calls.back() != "page"; }));
    web->RequestVersion();
    ASSERT_TRUE(Serve(*web, [&] { return Count("GET mach-api/version/") == 1; }));
    EXPECT_EQ(calls, (std::vector<std::string>{"page", "failed"}));
    EXPECT_EQ(Wire().size(), 3u);  // pages 1 and 2, then the version
    ASSERT_EQ(messages.recorder->texts.size(), 1u);
    EXPECT_TRUE(messages.recorder->texts[0].starts_with(
        FormatStr(LoadStr(9524), {"mach-api/v1/users/", ""})))
        << messages.recorder->texts[0];
    EXPECT_TRUE(web->IsOnline());
}

// A "next" on another host is not followed.
TEST_F(WebCtrlTest, ANextPageOnAnotherHostIsNotFollowed) {
    auto web = Connected();
    std::vector<std::string> calls;
    RecordList(*web, calls);
    web->Enqueue({GET_NEW_USERS, "GET", "mach-api/v1/users/?tag=foreign", ""});
    ASSERT_TRUE(Serve(*web, [&] { return calls.size() == 2; }));
    EXPECT_EQ(calls, (std::vector<std::string>{"page", "failed"}));
    EXPECT_EQ(Wire().size(), 1u);
    ASSERT_EQ(messages.recorder->texts.size(), 1u);
    EXPECT_NE(messages.recorder->texts[0].find("elsewhere.invalid"), std::string::npos);
}

// Replies that are not JSON, or not the record expected, neither crash nor
// stop the link; a garbled equipment reply neither replaces the cached one
// nor the record in use.
TEST_F(WebCtrlTest, UnreadableRepliesEndTheirHandlingOnly) {
    auto web = Connected();
    int equipments = 0;
    web->SetOnEquipment([&](const std::string& reply) {
        ++equipments;
        web->ParseEquipment(reply);
    });
    web->RequestEquipment();
    ASSERT_TRUE(Serve(*web, [&] { return equipments == 1; }));
    ASSERT_NE(web->GetEquipment(), nullptr);
    EXPECT_EQ(web->GetEquipment()->GetId(), 12);
    web->Enqueue({GET_EQUIPMENT, "GET", "mach-api/equipments/?aslogged=1&body=nonjson", ""});
    web->Enqueue({GET_EQUIPMENT, "GET", "mach-api/equipments/?aslogged=1&body=empty", ""});
    web->Enqueue({GET_LAST_VISIT, "GET", "mach-api/visits/?userid=1&last=1&body=nonjson", ""});
    web->Enqueue({GET_AVAILABLE_ACTIVITIES, "GET", "mach-api/available_activities/?machineid=31&body=nonjson", ""});
    ASSERT_TRUE(Serve(*web, [&] { return messages.recorder->texts.size() == 3; }));
    EXPECT_EQ(web->GetEquipment()->GetId(), 12);  // the good record stays
    NetworkCacheItem cached;
    ASSERT_TRUE(manager->GetNetworkCacheItem("equipment", cached));
    EXPECT_EQ(nlohmann::json::parse(cached.GetValue())[0]["id"], 12);
}

// Two failures call the offline handler once; a write that succeeds while
// offline does not bring the link back; a read that succeeds does, once.
TEST_F(WebCtrlTest, OnlineStateFollowsTheReplies) {
    auto web = Connected();
    std::vector<std::string> calls;
    web->SetOnOnline([&] { calls.push_back("online"); });
    web->SetOnOffline([&] { calls.push_back("offline"); });
    web->Enqueue({GET_VERSION, "GET", "mach-api/version/?status=503", ""});
    web->Enqueue({GET_LAST_VISIT, "GET", "mach-api/visits/?status=500", ""});
    web->Enqueue({CREATE_VISIT_ACTIVITY, "POST", "mach-api/visits_activities/", "{}"});
    // The worker sends a request only once the report before it was handled:
    // a fourth failure reaching the service says the write's report was.
    web->Enqueue({GET_VERSION, "GET", "mach-api/version/?status=503", ""});
    ASSERT_TRUE(Serve(*web, [&] { return Wire().size() == 4; }));
    EXPECT_FALSE(web->IsOnline());
    web->RequestVersion();
    web->RequestVersion();
    ASSERT_TRUE(Serve(*web, [&] { return Wire().size() == 6; }));  // the first version's report was handled
    EXPECT_TRUE(web->IsOnline());
    Serve(*web, [&] { return !web->WaitForReport(std::chrono::milliseconds(300)); });  // nothing more happens
    EXPECT_EQ(calls, (std::vector<std::string>{"offline", "online"}));
}

// A handler that disconnects the link does not wait for the worker that waits
// for the handler: the worker ends once the handler has returned.
TEST_F(WebCtrlTest, DisconnectInsideAHandlerEndsTheWorkerAfterIt) {
    auto web = Connected();
    bool called = false;
    web->SetOnLastVisit([&](const std::string&) {
        called = true;
        web->Disconnect();
        EXPECT_FALSE(web->Connect());  // refused here too
    });
    web->RequestLastVisit(1);
    web->RequestVersion();
    ASSERT_TRUE(Serve(*web, [&] { return called; }));
    web->HandleReports();
    EXPECT_EQ(web->GetUser(), nullptr);
    web->RequestVersion();  // no worker: dropped
    EXPECT_EQ(Count("GET mach-api/version/"), 0u);
}

// A request the user waits for runs while the owner's thread serves its
// events. A disconnect then (the last window of the program going) ends the
// request at once, as the answer lost; the client it runs on is freed only
// after it, and the link connects again as usual.
TEST_F(WebCtrlTest, ADisconnectWhileTheUserWaitsEndsTheRequestAndFreesTheClientAfterIt) {
    auto web = Connected();
    Fault("GET", "/mach-api/version/", "hold=version", 1);
    int rounds = 0;
    web->SetWaiter([&](const std::function<bool()>& finished) {
        while (!finished()) {
            if (++rounds == 1) {
                EXPECT_TRUE(service.WaitForHeld(user, 1));
                web->Disconnect();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    std::string error;
    WebOutcome outcome = WebOutcome::Answered;
    {
        CKyrWebCtrl::UserWait wait(*web);
        EXPECT_EQ(web->SendNow({GET_VERSION, "GET", "mach-api/version/", ""}, error, &outcome), "");
    }
    EXPECT_GE(rounds, 1);
    EXPECT_EQ(error, FormatStr(LoadStr(9513), {"localhost"}));
    EXPECT_EQ(outcome, WebOutcome::Unknown);
    EXPECT_FALSE(web->IsConnected());
    web->HandleReports();  // the worker ends now
    EXPECT_EQ(web->SendNow({GET_VERSION, "GET", "mach-api/version/", ""}, error), "");
    EXPECT_EQ(error, LoadStr(9507));
    Control("/control/release?gate=version", user);
    ASSERT_TRUE(web->Connect()) << web->GetConnectError();
    EXPECT_NE(web->SendNow({GET_VERSION, "GET", "mach-api/version/", ""}, error), "");
    EXPECT_EQ(error, "");
}

// The window's loop goes on while the user waits for a request: a
// disconnect then (the window closing) and the reports it handles meanwhile
// free neither the worker nor the client while the request is still on its
// way on its own thread; once it has ended, the next report frees them.
TEST_F(WebCtrlTest, NeitherADisconnectNorTheReportsFreeTheClientWhileARequestTheUserWaitsForIsOnItsWay) {
    ClientLife life;
    auto web = std::make_unique<CKyrWebCtrl>(*settings);
    web->SetDataManager(manager.get());
    web->SetClientMaker([&](const std::string& agent) { return std::make_unique<HeldClient>(agent, life); });
    ASSERT_TRUE(web->Connect()) << web->GetConnectError();
    Fault("GET", "/mach-api/version/", "hold=version", 1);
    {
        std::lock_guard lock(life.lock);
        life.holding = true;
    }
    bool freedWhileOnItsWay = true;
    web->SetWaiter([&](const std::function<bool()>& finished) {
        EXPECT_TRUE(service.WaitForHeld(user, 1));
        web->Disconnect();
        // The request ends (aborted) as far as the service goes, but is
        // still on its way; the window handles its reports meanwhile.
        for (bool ended = false; !ended;) {
            web->HandleReports();
            std::unique_lock lock(life.lock);
            ended = life.changed.wait_for(lock, std::chrono::milliseconds(5),
                                          [&] { return life.waiting > 0 || life.freed; });
        }
        web->HandleReports();
        {
            std::lock_guard lock(life.lock);
            freedWhileOnItsWay = life.freed;
            life.letGo = true;
            life.changed.notify_all();
        }
        while (!finished()) {
            web->HandleReports();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    std::string error;
    WebOutcome outcome = WebOutcome::Answered;
    {
        CKyrWebCtrl::UserWait wait(*web);
        EXPECT_EQ(web->SendNow({GET_VERSION, "GET", "mach-api/version/", ""}, error, &outcome), "");
    }
    EXPECT_FALSE(freedWhileOnItsWay);
    EXPECT_FALSE(life.freedInRequest);
    EXPECT_EQ(error, FormatStr(LoadStr(9513), {"localhost"}));
    EXPECT_EQ(outcome, WebOutcome::Unknown);
    web->HandleReports();
    EXPECT_TRUE(life.freed);  // the worker and the client end now
    EXPECT_FALSE(life.freedInRequest);
    Control("/control/release?gate=version", user);
}

TEST_F(WebCtrlTest, SynchronousRequestsLeaveTheOnlineStateAlone) {
    auto web = Connected();
    WebUser member;
    member.SetId(1);
    std::string error;
    ASSERT_TRUE(web->LoadTrainingsForToday(&member, error)) << error;
    ASSERT_EQ(member.GetTrainingPrograms().size(), 1u);
    EXPECT_EQ(member.GetTrainingPrograms()[0].GetName(), "Kraft");
    const std::string reply =
        web->SendNow({GET_VERSION, "GET", "mach-api/version/?status=500", ""}, error);
    EXPECT_EQ(reply, "");
    EXPECT_EQ(error, FormatStr(LoadStr(9580), {"localhost", "500 Internal Server Error (" + LoadStr(9592) + ")", "fault"}));
    EXPECT_TRUE(web->IsOnline());
}

// A "next" that leads back to a page of the list already read ends the list
// with a message: no page is asked for twice.
TEST_F(WebCtrlTest, ANextPageThatWasReadAlreadyEndsTheList) {
    auto web = Connected();
    std::vector<std::string> calls;
    RecordList(*web, calls);
    web->Enqueue({GET_NEW_USERS, "GET", "mach-api/v1/users/?tag=loop", ""});
    ASSERT_TRUE(Serve(*web, [&] { return !calls.empty() && calls.back() == "failed"; }));
    Serve(*web, [&] { return !web->WaitForReport(std::chrono::milliseconds(300)); });
    EXPECT_EQ(calls, (std::vector<std::string>{"page", "page", "failed"}));
    EXPECT_EQ(Wire(), (std::vector<std::string>{"GET mach-api/v1/users/?tag=loop",
                                                "GET mach-api/v1/users/?tag=loop&page=2"}));
    ASSERT_EQ(messages.recorder->texts.size(), 1u);
    EXPECT_EQ(messages.recorder->texts[0],
              FormatStr(LoadStr(9531), {"https://localhost:" + std::to_string(service.Port("good")) +
                                            "/mach-api/v1/users/?tag=loop"}));
}

// A message of the link does not wait for its OK, and the same one is not
// shown again while it is still open: a list that loops twice brings one
// message; once it has been closed, the next loop brings it again.
TEST_F(WebCtrlTest, TheSameMessageIsNotShownAgainWhileItIsOpen) {
    auto web = Connected();
    std::vector<std::string> calls;
    RecordList(*web, calls);
    const std::string text = FormatStr(
        LoadStr(9531), {"https://localhost:" + std::to_string(service.Port("good")) + "/mach-api/v1/users/?tag=loop"});
    const auto loop = [&](std::size_t lists) {
        web->Enqueue({GET_NEW_USERS, "GET", "mach-api/v1/users/?tag=loop", ""});
        return Serve(*web, [&] {
            return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), "failed")) == lists;
        });
    };
    ASSERT_TRUE(loop(1));
    EXPECT_TRUE(messages.recorder->IsOpen(text));
    ASSERT_TRUE(loop(2));
    EXPECT_EQ(messages.recorder->texts, std::vector<std::string>{text});
    messages.recorder->CloseNotices();  // someone clicks OK
    ASSERT_TRUE(loop(3));
    EXPECT_EQ(messages.recorder->texts, (std::vector<std::string>{text, text}));
}

// A reply that keeps coming is refused once it passes the limit, while it
// arrives, with the unreadable-reply message; the list ends there.
TEST_F(WebCtrlTest, AReplyOverTheLimitIsRefusedWhileItArrives) {
    auto web = Connected();
    std::vector<std::string> calls;
    RecordList(*web, calls);
    web->Enqueue({GET_NEW_USERS, "GET", "mach-api/v1/users/?body=endless", ""});
    ASSERT_TRUE(Serve(*web, [&] { return calls == std::vector<std::string>{"failed"}; }));
    ASSERT_EQ(messages.recorder->texts.size(), 1u);
    EXPECT_EQ(messages.recorder->texts[0],
              FormatStr(LoadStr(9524), {"mach-api/v1/users/", FormatStr(LoadStr(9529), {"32"})}));
}
