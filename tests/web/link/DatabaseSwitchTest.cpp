// "Wechsle Datenbank" with a web link, through the main controller against the
// local test service: the link made for the new file works as after a start.
#include "DatabaseSwitchFixture.h"

#include <map>
#include <set>

// Another file with a person of its own linked to member 1 (179 cm) and the
// end of visit 9001 waiting to be sent. After the switch the link imports
// into it (member 5 joined after the check date, member 1's height changed),
// sends its pending end, imports again on the interval and hands a member to
// the measuring window.
TEST_F(DatabaseSwitchTest, TheLinkOfTheNewFileImportsSendsAndMeasuresAsAfterAStart) {
    {
        CKyrGroup group;
        group.SetName("Studio");
        CKyrPerson person(manager->AddGroup(group));
        person.SetLastName("Müller");
        person.SetFirstName("Jürgen");
        person.SetHeight(179);
        person.SetWeight(72000);
        CKyrPerson* stored = manager->AddPerson(person);
        ASSERT_NE(stored, nullptr);
        CKyrQuorvexLink link;
        link.SetLocalId(stored->ID);
        link.SetQuorvexId(1);
        ASSERT_TRUE(manager->AddQuorvexLink(link));
        const platform::TDateTime login = platform::EncodeDateTime(2024, 3, 10, 8, 0, 0);
        WebUser member = MemberInVisit(9001, login);
        member.GetCurrentVisit()->SetLogout(login + 1.0 / 24);
        NetworkCacheItem end = NetworkCacheItem::Make("end_visit:9001", member.GetCurrentVisit()->ToJson().Write());
        ASSERT_TRUE(manager->PutNetworkSendItem(end));
        manager.reset();
    }
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_EQ(Count("PUT mach-api/visits/9001/"), 0u);
    Control("/control/member?id=1&height=1815&updated=2024-03-10T12:00:00.000Z", user);

    ASSERT_NO_FATAL_FAILURE(SwitchTo(dir / "kyr.s3db"));
    EXPECT_TRUE(view.webButton);
    ASSERT_TRUE(Serve(web, [&] {
        return ctrl->GetDataManager()->NetworkSendCache.empty() && Link().GetLastImportTime() != 0 &&
               !Link().IsImporting();
    })) << testing::PrintToString(Wire());
    EXPECT_EQ(Count("PUT mach-api/visits/9001/"), 1u);
    EXPECT_EQ(BodyOf("PUT mach-api/visits/9001/")["logout"], UtcText(platform::EncodeDateTime(2024, 3, 10, 9, 0, 0)));
    ASSERT_NE(PersonOf(5), nullptr) << "the member joined after the check date";
    EXPECT_EQ(PersonOf(5)->LastName, "Kaya");
    ASSERT_NE(PersonOf(1), nullptr);
    EXPECT_EQ(PersonOf(1)->LastName, "Müller");
    EXPECT_EQ(PersonOf(1)->Height, 181);
    EXPECT_EQ(ctrl->GetDataManager()->QuorvexLinks.size(), 2u);
    const std::string joined = "GET mach-api/v1/users/?date_joined__gt=2024-03-09";
    EXPECT_EQ(Count(joined), 1u);  // the start asked for every member

    // The interval goes on with the new file.
    now += 181.5 / 86400;
    ctrl->GetBrowserCtrl()->OnTriggerTimer();
    ASSERT_TRUE(Link().IsImporting());
    ASSERT_TRUE(Serve(web, [&] { return !Link().IsImporting(); }));
    EXPECT_EQ(Count(joined), 2u);

    // "Test durchführen" on the new member: the measuring window opens within its visit.
    ASSERT_TRUE(ctrl->GetBrowserCtrl()->SelectPerson(PersonOf(5)->ID));
    ctrl->PerformTest();
    ASSERT_TRUE(Serve(web, [&] { return !view.measured.empty(); })) << testing::PrintToString(messages.recorder->texts);
    EXPECT_EQ(view.measured, std::vector<int>{PersonOf(5)->ID});
    EXPECT_EQ(Count("GET mach-api/visits/?userid=5&last=1"), 1u);
    EXPECT_TRUE(messages.recorder->texts.empty()) << testing::PrintToString(messages.recorder->texts);
}

// A measurement's create is on its way to a busy service when "Wechsle
// Datenbank" ends the link: its answer is lost, and it waits in the file it
// belongs to. Back on that file before the service could have made it, the
// link neither looks for it nor sends it; afterwards it is looked for once
// and recorded once.
TEST_F(DatabaseSwitchTest, ACreateCutOffByASwitchIsLookedForOnlyOnceTheServiceCouldHaveMadeIt) {
    manager.reset();
    web.SetAnswerTimeout(std::chrono::seconds(1));
    web.SetUtcClock([this] { return now; });
    web.SetSteadyClock(SteadyOn(now));
    ASSERT_NO_FATAL_FAILURE(Start());
    const std::size_t activities = VisitOnService(9001)["activities"].size();
    const std::size_t looks = Count("GET mach-api/visits/9001/");
    Fault("POST", "/mach-api/visits_activities/", "hold", 1);
    WebActivity activity;
    activity.FromJson(JSONNode::Parse(R"({"activity":501,"visit":9001,"status":"F",)"
                                      R"("start_time":"2024-03-10T08:40:00.000Z","end_time":"2024-03-10T08:40:00.000Z"})"));
    web.CreateVisitActivity(activity);
    ASSERT_TRUE(Serve(web, [&] { return Count("POST mach-api/visits_activities/") == 1u; }));  // on its way

    ASSERT_NO_FATAL_FAILURE(SwitchTo(dir / "kyr.s3db"));
    ASSERT_TRUE(Serve(web, [&] { return Link().GetLastImportTime() != 0 && !Link().IsImporting(); }));
    EXPECT_TRUE(ctrl->GetDataManager()->NetworkSendCache.empty());
    std::vector<std::uint8_t> key;
    Settings::GetInstance().GetDatabaseKey(key);
    EXPECT_EQ(OtherProgram((dir / "first" / "kyr.s3db").string(), &key).Count("NetworkSendCache"), 1);

    now += 0.5 / 86400;
    ASSERT_NO_FATAL_FAILURE(SwitchTo(dir / "first" / "kyr.s3db"));
    ASSERT_TRUE(Serve(web, [&] { return Link().GetLastImportTime() != 0 && !Link().IsImporting(); }));
    ctrl->GetBrowserCtrl()->OnTriggerTimer();
    ASSERT_TRUE(QueuedSent(web));  // what was queued before has gone out
    EXPECT_EQ(Count("GET mach-api/visits/9001/"), looks) << testing::PrintToString(Wire());
    EXPECT_EQ(ctrl->GetDataManager()->NetworkSendCache.size(), 1u);

    Release();
    ASSERT_TRUE(OnService([&] { return VisitOnService(9001)["activities"].size() == activities + 1; }));
    now += 2.0 / 86400;  // two time-outs after it went out
    ctrl->GetBrowserCtrl()->OnTriggerTimer();
    ASSERT_TRUE(Serve(web, [&] { return ctrl->GetDataManager()->NetworkSendCache.empty(); }))
        << testing::PrintToString(Wire());
    EXPECT_EQ(Count("POST mach-api/visits_activities/"), 1u);
    EXPECT_EQ(VisitOnService(9001)["activities"].size(), activities + 1);
}

// The same file again: the link comes back as well, and what the switch
// left queued does not stay marked as an import that never ends.
TEST_F(DatabaseSwitchTest, SwitchingToTheSameFileKeepsTheLinkAlive) {
    ASSERT_NO_FATAL_FAILURE(Start());
    Control("/control/member?id=2&height=1655&updated=2024-03-10T12:00:00.000Z", user);
    Link().ImportMembers();
    ASSERT_TRUE(Link().IsImporting());
    ASSERT_NO_FATAL_FAILURE(SwitchTo(dir / "first" / "kyr.s3db"));  // with the import on its way
    EXPECT_TRUE(view.webButton);
    ASSERT_TRUE(Serve(web, [&] { return Link().GetLastImportTime() != 0 && !Link().IsImporting(); }))
        << testing::PrintToString(Wire());
    ASSERT_NE(PersonOf(2), nullptr);
    EXPECT_EQ(PersonOf(2)->Height, 165);
    EXPECT_EQ(ctrl->GetDataManager()->QuorvexLinks.size(), 5u);

    now += 181.5 / 86400;
    ctrl->GetBrowserCtrl()->OnTriggerTimer();
    EXPECT_TRUE(Link().IsImporting());
    ASSERT_TRUE(Serve(web, [&] { return !Link().IsImporting(); }));

    ASSERT_TRUE(ctrl->GetBrowserCtrl()->SelectPerson(PersonOf(1)->ID));
    ctrl->PerformTest();
    ASSERT_TRUE(Serve(web, [&] { return !view.measured.empty(); })) << testing::PrintToString(messages.recorder->texts);
    EXPECT_EQ(view.measured, std::vector<int>{PersonOf(1)->ID});
    EXPECT_TRUE(messages.recorder->texts.empty()) << testing::PrintToString(messages.recorder->texts);
}

// An address edited in settings.ini meanwhile that the link refuses: after
// the switch the tool bar no longer shows the link, the user reads why, and
// "Test durchführen" on a linked person says that the link is down.
TEST_F(DatabaseSwitchTest, ALinkThatCannotComeBackSaysWhyAndIsNotShownAsActive) {
    ASSERT_NO_FATAL_FAILURE(Start());
    program.QuorvexAddress = "localhost:" + std::to_string(service.Port("good")) + "/mach-api";
    ASSERT_NO_FATAL_FAILURE(SwitchTo(dir / "first" / "kyr.s3db"));
    EXPECT_FALSE(view.webButton);
    EXPECT_FALSE(web.IsConnected());
    ASSERT_EQ(messages.recorder->texts.size(), 1u);
    EXPECT_EQ(messages.recorder->texts[0], platform::FormatStr(platform::LoadStr(9516), {web.GetConnectError()}));
    EXPECT_NE(web.GetConnectError(), "");

    ASSERT_TRUE(ctrl->GetBrowserCtrl()->SelectPerson(PersonOf(1)->ID));
    ctrl->PerformTest();
    EXPECT_TRUE(view.measured.empty());
    ASSERT_EQ(messages.recorder->texts.size(), 2u);
    EXPECT_EQ(messages.recorder->texts[1], platform::LoadStr(7241));
}

// The end of a visit waits in the file (the service refuses it for now).
// Opening the same file again sends it on at once: nothing is told, also
// when the file is named otherwise. Opening another file tells how many
// writes wait in the one left, and where.
TEST_F(DatabaseSwitchTest, WhatWaitsInTheFileLeftIsToldOnlyWhenAnotherFileIsOpened) {
    manager.reset();
    ASSERT_NO_FATAL_FAILURE(Start());
    Fault("PUT", "/mach-api/visits/9001/", "status=503");
    NetworkCacheItem end = NetworkCacheItem::Make("end_visit:9001", R"({"id":9001,"user":1})");
    ASSERT_TRUE(ctrl->GetDataManager()->PutNetworkSendItem(end));

    const std::filesystem::path left = dir / "first" / "kyr.s3db";
    for (const std::filesystem::path& same : {dir / "first" / "." / "kyr.s3db", left}) {
        SCOPED_TRACE(same.string());
        const std::size_t sent = Count("PUT mach-api/visits/9001/");
        ASSERT_NO_FATAL_FAILURE(SwitchTo(same));
        ASSERT_TRUE(Serve(web, [&] { return Count("PUT mach-api/visits/9001/") == sent + 1 && !web.IsOnline(); }));
        EXPECT_TRUE(messages.recorder->texts.empty()) << testing::PrintToString(messages.recorder->texts);
    }

    ASSERT_NO_FATAL_FAILURE(SwitchTo(dir / "kyr.s3db"));
    EXPECT_EQ(messages.recorder->texts, std::vector<std::string>{LeftWaiting(left, 1)});
}

// A copy B of the file A, made while nothing waited (a restored backup is
// the same). In A member 5 is measured in the open visit 9005; the update
// that records the test in its measurement activity 8051 does not land (a
// gateway's 504, the service carrying it out never, before B's hand-over or
// after it; or a 503), and the visit's end waits behind it. "Wechsle
// Datenbank" to B tells what waits in A. In B the member is measured again:
// the service shows what it carried out, and B records the second test and
// ends the visit. A is opened again (switched back, or at the next start):
// what waited there replaces nothing the service got since, and ends no
// visit a second time. Each test once in 9005, the visit ended once, as B
// ended it, nothing left waiting in either file.
struct WaitingInAFileLeft {
    const char* name;
    const char* fault;  // on A's update
    bool carriedOut;    // the service carries A's update out at last
    bool late;          // only after B's hand-over, which comes while A's update is in doubt
    bool restart;       // A comes back by a start, not by a switch
};

void PrintTo(const WaitingInAFileLeft& c, std::ostream* os) { *os << c.name; }

class WaitingInAFileLeftTest : public DatabaseSwitchTest, public testing::WithParamInterface<WaitingInAFileLeft> {};

TEST_P(WaitingInAFileLeftTest, ReplacesNothingTheServiceGotFromAnotherFileMeanwhile) {
    const WaitingInAFileLeft c = GetParam();
    const std::filesystem::path a = dir / "first" / "kyr.s3db", b = dir / "second" / "kyr.s3db";
    manager.reset();
    web.SetAnswerTimeout(std::chrono::seconds(1));
    web.SetUtcClock([this] { return now; });
    web.SetSteadyClock(SteadyOn(now));
    ASSERT_NO_FATAL_FAILURE(Start());
    std::filesystem::create_directories(b.parent_path());
    std::filesystem::copy_file(a, b);
    now = DateTimeHelper::GetInstance().ParseIsoDateTime("2024-05-02T09:00:00");  // visit 9005 is 30 min old
    const platform::TDateTime minute = 1.0 / (24 * 60);
    // The first test 5 minutes before its hand-over, the second 4 (tests a second apart are one).
    view.takenAt = [&] {
        return DateTimeHelper::GetInstance().UtcToLocal(now) - (6.0 - static_cast<double>(view.measured.size())) * minute;
    };
    Control("/control/visit?userid=5&kept=1", user);  // the service shows what it carried out
    Fault("PUT", "/mach-api/visits_activities/8051/", c.fault, 1);
    const std::string update = "PUT mach-api/visits_activities/8051/", end = "PUT mach-api/visits/9005/";

    const platform::TDateTime firstAt = now - 5 * minute;
    ASSERT_NO_FATAL_FAILURE(HandOver());
    ASSERT_TRUE(Serve(web, [&] { return ctrl->GetDataManager()->NetworkSendCache.size() == 2u && !web.IsOnline(); }))
        << testing::PrintToString(Wire());
    EXPECT_EQ(Count(end), 0u) << "the end waits behind the update";

    ASSERT_NO_FATAL_FAILURE(SwitchTo(b));
    ASSERT_TRUE(Serve(web, [&] { return Link().GetLastImportTime() != 0 && !Link().IsImporting(); }));
    EXPECT_EQ(messages.recorder->texts, std::vector<std::string>{LeftWaiting(a, 2)});
    messages.recorder->texts.clear();
    if (c.carriedOut && !c.late) {
        Release();
        ASSERT_TRUE(OnService([&] { return Activity8051()["status"] == "F"; }));
    }

    now += (c.late ? 0.5 : 10.0) / 86400;  // late: within the two time-outs A's update is in doubt
    const platform::TDateTime secondAt = now - 4 * minute, endedAt = now;
    ASSERT_NO_FATAL_FAILURE(HandOver());
    ASSERT_TRUE(Serve(web, [&] { return Count(end) == 1u && ctrl->GetDataManager()->NetworkSendCache.empty(); }))
        << testing::PrintToString(Wire());
    if (c.carriedOut && c.late) {
        Release();
        ASSERT_TRUE(OnService([&] { return Activity8051()["start_time"] == UtcIso(firstAt); }));
    }

    now += 5.0 / 86400;  // what A holds could have been carried out long since
    if (c.restart) {
        ctrl.reset();
        program.SetDatabasePath(a.string());
        ctrl = std::make_unique<CKyrBMainCtrl>(&view, program, passwords);
        ASSERT_NE(ctrl->GetBrowserCtrl(), nullptr);
        Link().SetUtcClock([this] { return now; });
    } else {
        ASSERT_NO_FATAL_FAILURE(SwitchTo(a));
    }
    ASSERT_TRUE(Serve(web, [&] {
        now += 1.0 / 86400;
        ctrl->GetBrowserCtrl()->OnTriggerTimer();
        return ctrl->GetDataManager()->NetworkSendCache.empty() && !Link().IsImporting();
    })) << testing::PrintToString(Wire());
    ASSERT_TRUE(QueuedSent(web));

    EXPECT_EQ(VisitsHolding(firstAt), (std::map<int, int>{{9005, 1}})) << testing::PrintToString(VisitOnService(9005));
    EXPECT_EQ(VisitsHolding(secondAt), (std::map<int, int>{{9005, 1}})) << testing::PrintToString(VisitOnService(9005));
    // B fills the activity only when it sees it open: A's update neither
    // landed before nor was in doubt still.
    EXPECT_EQ(Activity8051()["start_time"], UtcIso(c.carriedOut || c.late ? firstAt : secondAt))
        << "a measurement replaced by an older one";
    std::set<int> ids;
    const nlohmann::json visit = VisitOnService(9005);
    for (const auto& activity : visit["activities"]) ids.insert(activity["id"].get<int>());
    EXPECT_EQ(ids.size(), visit["activities"].size()) << "a measurement made anew keeps the id of the one it met";
    EXPECT_EQ(Count("POST mach-api/visits/"), 0u);
    EXPECT_EQ(Count(end), 1u) << testing::PrintToString(Wire());
    EXPECT_EQ(VisitOnService(9005)["logout"], UtcIso(endedAt));
    EXPECT_EQ(Waiting(a), 0);
    EXPECT_EQ(Waiting(b), 0);
    EXPECT_TRUE(messages.recorder->texts.empty()) << testing::PrintToString(messages.recorder->texts);
}

INSTANTIATE_TEST_SUITE_P(
    TwoFiles, WaitingInAFileLeftTest,
    testing::Values(WaitingInAFileLeft{"held_504_switched_back", "status=504", false, false, false},
                    WaitingInAFileLeft{"held_504_started_again", "status=504", false, false, true},
                    WaitingInAFileLeft{"refused_503_switched_back", "status=503", false, false, false},
                    WaitingInAFileLeft{"refused_503_started_again", "status=503", false, false, true},
                    WaitingInAFileLeft{"carried_out_before_the_second_switched_back", "gateway=504", true, false, false},
                    WaitingInAFileLeft{"carried_out_before_the_second_started_again", "gateway=504", true, false, true},
                    WaitingInAFileLeft{"held_504_the_second_within_its_hold", "status=504", false, true, false},
                    WaitingInAFileLeft{"carried_out_after_the_second_switched_back", "gateway=504", true, true, false},
                    WaitingInAFileLeft{"carried_out_after_the_second_started_again", "gateway=504", true, true, true}),
    [](const testing::TestParamInfo<WaitingInAFileLeft>& info) { return info.param.name; });

// File A keeps member 5's measurement in visit 9005 (the update of activity
// 8051), which the service refuses as invalid (400) when A is opened. Then
// another measurement of the same activity (another station's, a restored
// backup's) and the end of the visit behind it are kept under the same keys:
// in file B, opened with "Wechsle Datenbank", or in A itself by another
// station, read afresh with "Erneuere". That measurement is a write of its
// own: it is looked at and sent in the same run, though the link is back
// online and idle by then (the clock runs on after the refusal), and the end
// of the visit goes only after it, once. Refused as invalid too, it is told
// as what it is, and the end goes after the refusal. Its answer lost (in
// doubt), an end the trainer makes meanwhile waits until it is looked at and
// sent again. A's refusal holds for A's measurement alone.
struct AnotherWriteUnderARefusedKey {
    const char* name;
    bool switched;  // to file B; else A read afresh
    bool refused;   // the second measurement is refused as well
    bool inDoubt;  // a gateway answers the second measurement 504 once (it is never carried
                    // out), and while it is in doubt the trainer ends the visit
};

void PrintTo(const AnotherWriteUnderARefusedKey& c, std::ostream* os) { *os << c.name; }

// Member 5's measurements in visit 9005 kept under one key in two files.
class RefusedKeyTest : public DatabaseSwitchTest {
protected:
    // Member 5's measurement taken at `taken` (UTC), as the update of activity 8051.
    static std::string Measurement(const std::string& taken) {
        return nlohmann::json{{"id", 8051},       {"activity", 501}, {"visit", 9005},   {"status", "F"},
                              {"start_time", taken}, {"end_time", taken}, {"comments", taken}}
            .dump();
    }
    static std::string Refused(const std::string& taken) {
        return RefusedAsInvalid("die Messung vom " + LocalMinute(taken));
    }
};

class AnotherWriteUnderARefusedKeyTest : public RefusedKeyTest,
                                         public testing::WithParamInterface<AnotherWriteUnderARefusedKey> {};

TEST_P(AnotherWriteUnderARefusedKeyTest, GetsItsOwnChanceAndTheEndWaitsForIt) {
    const AnotherWriteUnderARefusedKey c = GetParam();
    const std::filesystem::path a = dir / "first" / "kyr.s3db", b = dir / "kyr.s3db";
    const std::string first = "2024-05-02T08:40:00.000Z", second = "2024-05-02T08:45:00.000Z";
    const std::string endBody = R"({"id":9005,"user":5,"visit_type":1,"facility":7,"login":"2024-05-02T08:30:00.000Z",)"
                                R"("logout":"2024-05-02T08:58:00.000Z","comments":"Visit ended with Nimbara Software"})";
    manager.reset();
    web.SetUtcClock([this] { return now; });  // a write in doubt is held until the test's clock moves on
    web.SetSteadyClock(SteadyOn(now));
    {
        const std::unique_ptr<CKyrBDataManager> kept = OpenManager(a);
        NetworkCacheItem measurement = NetworkCacheItem::Make("update_visit_activity:8051", Measurement(first));
        ASSERT_TRUE(kept->PutNetworkSendItem(measurement));
    }
    if (c.switched) {
        const std::unique_ptr<CKyrBDataManager> other = OpenManager(b);
        NetworkCacheItem measurement = NetworkCacheItem::Make("update_visit_activity:8051", Measurement(second));
        NetworkCacheItem end = NetworkCacheItem::Make("end_visit:9005", endBody);
        ASSERT_TRUE(other->PutNetworkSendItem(measurement));
        ASSERT_TRUE(other->PutNetworkSendItem(end));
    }
    Control("/control/visit?userid=5&kept=1", user);  // the service shows what it carried out
    Fault("PUT", "/mach-api/visits_activities/8051/", "status=400", c.refused ? 0 : 1);
    ASSERT_NO_FATAL_FAILURE(Start());
    now = DateTimeHelper::GetInstance().ParseIsoDateTime("2024-05-02T09:00:00");  // visit 9005 is 30 min old
    ASSERT_TRUE(Serve(web, [&] { return !messages.recorder->texts.empty(); })) << testing::PrintToString(Wire());
    std::vector<std::string> told{Refused(first)};
    ASSERT_EQ(messages.recorder->texts, told);
    ASSERT_EQ(Puts(), std::vector<std::string>{"PUT mach-api/visits_activities/8051/"});
    // The clock runs on, a tick of the trigger timer a second, while the
    // trainer reads the message and goes on working (37 s as measured): the
    // pause after the refusal passes, and the link is back online and idle
    // before the file is switched or read afresh.
    const platform::TDateTime refusedAt = now;
    ASSERT_TRUE(Ticking([&] {
        return now >= refusedAt + 37.0 / 86400 && web.IsOnline() && !Link().IsPausing() && !Link().IsProbing();
    })) << testing::PrintToString(Wire());
    ASSERT_TRUE(QueuedSent(web));
    ASSERT_EQ(Puts(), std::vector<std::string>{"PUT mach-api/visits_activities/8051/"});
    if (c.inDoubt) {
        Fault("PUT", "/mach-api/visits_activities/8051/", "gateway=504", 1);
    }

    if (c.switched) {
        ASSERT_NO_FATAL_FAILURE(SwitchTo(b));
        told.push_back(LeftWaiting(a, 1, 1));  // its measurement was refused
    } else {  // another station keeps its measurement and the end in A; the trainer reads A afresh
        std::vector<std::uint8_t> key;
        Settings::GetInstance().GetDatabaseKey(key);
        OtherProgram station(a.string(), &key);
        ASSERT_TRUE(station.Exec("UPDATE NetworkSendCache SET Value = '" + Measurement(second) +
                                 "', rowid = (SELECT MAX(rowid) + 1 FROM NetworkSendCache) "
                                 "WHERE Key = 'update_visit_activity:8051';"))
            << station.error;
        ASSERT_TRUE(station.Exec("INSERT INTO NetworkSendCache (Key, Value, Timestamp) VALUES ('end_visit:9005', '" +
                                 endBody + "', 0);"))
            << station.error;
        ctrl->GetBrowserCtrl()->RefreshDatabase();
    }
    if (c.refused) told.push_back(Refused(second));
    const std::string end = "PUT mach-api/visits/9005/";
    std::string endedAt = "2024-05-02T08:58:00.000Z";
    if (c.inDoubt) {
        ASSERT_TRUE(Ticking([&] {
            for (const auto& [key, item] : ctrl->GetDataManager()->NetworkCache)
                if (key.starts_with("lost_answer:") && item.GetValue().find("lost_at") != std::string::npos) return true;
            return false;
        })) << testing::PrintToString(Wire());
        ASSERT_EQ(service.HeldFrom(user), 1u);
        const DateTimeHelper& h = DateTimeHelper::GetInstance();
        WebUser member = MemberInVisit(9005, h.UtcToLocal(h.ParseIsoDateTime("2024-05-02T08:30:00")));
        web.EndVisit(&member);
        endedAt = UtcIso(now);
        ASSERT_TRUE(QueuedSent(web));
        EXPECT_EQ(Count(end), 0u) << "the visit was ended while its measurement was in doubt";
    }
    ASSERT_TRUE(Ticking([&] {
        return Count(end) == 1u && ctrl->GetDataManager()->NetworkSendCache.size() == (c.refused ? 1u : 0u) &&
               messages.recorder->texts.size() == told.size();
    })) << testing::PrintToString(Wire()) << testing::PrintToString(messages.recorder->texts);
    ASSERT_TRUE(QueuedSent(web));

    std::vector<std::string> puts(c.inDoubt ? 3 : 2, "PUT mach-api/visits_activities/8051/");
    puts.push_back(end);
    EXPECT_EQ(Puts(), puts) << "the second measurement did not pass before the end";
    EXPECT_EQ(Count("POST mach-api/visits_activities/"), 0u) << testing::PrintToString(Wire());
    const nlohmann::json activity = Activity8051();
    EXPECT_EQ(activity["status"], c.refused ? "N" : "F") << activity.dump();
    if (!c.refused) {
        EXPECT_EQ(activity["start_time"], second) << activity.dump();
    }
    EXPECT_EQ(VisitOnService(9005)["logout"], endedAt);
    EXPECT_EQ(messages.recorder->texts, told);
    EXPECT_EQ(Waiting(a), c.switched || c.refused ? 1 : 0);
    if (c.switched) {
        EXPECT_EQ(Waiting(b), c.refused ? 1 : 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    TwoFiles, AnotherWriteUnderARefusedKeyTest,
    testing::Values(AnotherWriteUnderARefusedKey{"switched_to_another_file", true, false, false},
                    AnotherWriteUnderARefusedKey{"switched_to_another_file_refused_too", true, true, false},
                    AnotherWriteUnderARefusedKey{"switched_to_another_file_in_doubt_when_the_visit_is_ended", true, false, true},
                    AnotherWriteUnderARefusedKey{"read_afresh_from_another_station", false, false, false},
                    AnotherWriteUnderARefusedKey{"read_afresh_from_another_station_refused_too", false, true, false},
                    AnotherWriteUnderARefusedKey{"read_afresh_from_another_station_in_doubt_when_the_visit_is_ended", false, false, true}),
    [](const testing::TestParamInfo<AnotherWriteUnderARefusedKey>& info) { return info.param.name; });

// File A and file B each keep their own measurement of member 5 under the
// same key, and the service refuses each of them: the update itself as
// invalid (400), or the look at visit 9005 before it (404). Within one run,
// with the clock running, "Wechsle Datenbank" goes from A to B, back to A
// and to B again. Each refusal comes once and is told once, and as its
// message says, the measurement then waits in its file for the next start:
// opened again in the same run, neither file sends it a second time. Each
// file left tells that its measurement waits there, and that, refused, it
// goes again only after a restart.
struct RefusedInEachFile {
    const char* name;
    bool look;  // the look at the visit is refused, not the update itself
};

void PrintTo(const RefusedInEachFile& c, std::ostream* os) { *os << c.name; }

class RefusedInEachFileTest : public RefusedKeyTest, public testing::WithParamInterface<RefusedInEachFile> {};

TEST_P(RefusedInEachFileTest, GoesOnceInTheRunThoughItsFileIsOpenedAgain) {
    const RefusedInEachFile c = GetParam();
    const std::filesystem::path a = dir / "first" / "kyr.s3db", b = dir / "kyr.s3db";
    const std::map<std::filesystem::path, std::string> taken{{a, "2024-05-02T08:40:00.000Z"},
                                                             {b, "2024-05-02T08:45:00.000Z"}};
    manager.reset();
    web.SetUtcClock([this] { return now; });
    web.SetSteadyClock(SteadyOn(now));
    for (const auto& [file, at] : taken) {
        const std::unique_ptr<CKyrBDataManager> kept = OpenManager(file);
        NetworkCacheItem measurement = NetworkCacheItem::Make("update_visit_activity:8051", Measurement(at));
        ASSERT_TRUE(kept->PutNetworkSendItem(measurement));
    }
    Control("/control/visit?userid=5&kept=1", user);  // the service shows what it carried out
    if (c.look)
        Fault("GET", "/mach-api/visits/9005/", "status=404");
    else
        Fault("PUT", "/mach-api/visits_activities/8051/", "status=400");
    const std::string why = "Der Webdienst \"localhost\" antwortete mit dem Status 404 Not Found (nicht gefunden): \"fault\"";
    const auto refusal = [&](const std::filesystem::path& file) {
        return c.look ? LookRefused("die Messung vom " + LocalMinute(taken.at(file)), why) : Refused(taken.at(file));
    };

    ASSERT_NO_FATAL_FAILURE(Start());
    now = DateTimeHelper::GetInstance().ParseIsoDateTime("2024-05-02T09:00:00");  // visit 9005 is 30 min old
    std::vector<std::string> told;
    const std::vector<std::filesystem::path> opened{a, b, a, b};
    for (std::size_t n = 0; n < opened.size(); ++n) {
        SCOPED_TRACE("file " + std::to_string(n + 1) + ": " + opened[n].string());
        if (n > 0) {
            ASSERT_NO_FATAL_FAILURE(SwitchTo(opened[n]));
            told.push_back(LeftWaiting(opened[n - 1], 1, 1));
        }
        if (n < 2) told.push_back(refusal(opened[n]));
        // A minute of the clock: the pauses after a refusal pass, and the
        // link comes back online and resends what may go.
        const platform::TDateTime from = now;
        ASSERT_TRUE(Ticking([&] {
            return now >= from + 60.0 / 86400 && web.IsOnline() && !Link().IsPausing() && !Link().IsProbing();
        })) << testing::PrintToString(Wire());
        ASSERT_TRUE(QueuedSent(web));
        EXPECT_EQ(messages.recorder->texts, told) << testing::PrintToString(Wire());
    }
    EXPECT_EQ(Count("GET mach-api/visits/9005/"), 2u) << testing::PrintToString(Wire());
    EXPECT_EQ(Count("PUT mach-api/visits_activities/8051/"), c.look ? 0u : 2u) << testing::PrintToString(Wire());
    EXPECT_EQ(Count("POST mach-api/visits_activities/"), 0u);
    Control("/control/fault?clear=1", user);
    EXPECT_EQ(Activity8051()["status"], "N");
    EXPECT_EQ(Waiting(a), 1);
    EXPECT_EQ(Waiting(b), 1);
}

INSTANTIATE_TEST_SUITE_P(TwoFiles, RefusedInEachFileTest,
                         testing::Values(RefusedInEachFile{"refused_itself", false},
                                         RefusedInEachFile{"its_look_refused", true}),
                         [](const testing::TestParamInfo<RefusedInEachFile>& info) { return info.param.name; });
