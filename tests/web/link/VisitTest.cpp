// Measuring a linked member within a visit, against the local test service:
// a recent open visit is used, a stale one ended and a new one started, the
// test recorded as the visit's measurement activity, the visit ended when
// nothing is left here, and a stored test sent as a visit of its own.
#include "LinkFixture.h"

#include "support/KilledWriter.h"

#include <cctype>
#include <cstdlib>
#include <map>
#include <ctime>
#include <thread>

namespace {

const platform::TDateTime kMinute = 1.0 / (24 * 60);

}  // namespace

class VisitTest : public LinkTest {
protected:
    VisitTest() { link.SetHost(HostFor(link)); }
    // The link's clocks and host read this test's members: what the worker
    // still sends as the link ends must find them.
    ~VisitTest() override { link.Disconnect(); }

    // The window's side of `measuring` (this test's link, or one made by a restart).
    WebLinkHost HostFor(CKyrQuorvexBrowserLink& measuring) {
        WebLinkHost host;
        host.PerformTest = [this, &measuring](WebVisit& visit, int personId) {
            return Measure(measuring, visit, personId);
        };
        host.PerformTestWithoutVisit = [this](int personId) {
            measuredWithoutVisit.push_back(personId);
            return true;
        };
        host.ChooseTrainingProgram = [this](const std::vector<TrainingProgramRow>& rows) {
            offered = rows;
            return choice;
        };
        host.ShowWaiting = [this](const std::string& text) {
            waits.push_back({text, Count("GET mach-api/trainings/?userid=2&fortoday=1")});
        };
        return host;
    }

    // Stands in for the main controller: a test of the person is saved, then
    // recorded in the visit, then the visit's end is checked.
    bool Measure(CKyrQuorvexBrowserLink& measuring, WebVisit& visit, int personId) {
        measured.push_back(personId);
        test = MakeTest(personId);
        measuring.RecordTestInVisit(&visit, &test);
        measuring.CheckVisitEnd(&visit);
        return true;
    }
    CKyrCompleteVavovuTest MakeTest(int personId) {
        CKyrCompleteVavovuTest t(manager->FindPerson(personId));
        t.Created = now - 5 * kMinute;
        t.AdditionalInfo = "nach dem Training";
        t.SetWeight(72.5);
        return t;
    }

    // Connects at `age` after the service's logins and hands member `memberId` over.
    void HandOver(int memberId, platform::TDateTime age) {
        now = ServiceLogin() + age;
        UseClock();
        ASSERT_NO_FATAL_FAILURE(ConnectAndImport());
        ASSERT_TRUE(link.MeasureInVisit(ImportedPerson(memberId).ID, memberId));
    }
    // Both controllers read `now`, the local time of this test's clock.
    void UseClock() {
        web.SetUtcClock([this] { return DateTimeHelper::GetInstance().LocalToUtc(now); });
        web.SetSteadyClock(SteadyOn(now));
        link.SetUtcClock([this] { return DateTimeHelper::GetInstance().LocalToUtc(now); });
    }
    bool Arrived(const std::string& line) const { return Count(line) > 0; }
    // A test of the person of member `memberId`, stored, taken on 1 June 2024 at 17:`minute`.
    CKyrCompleteVavovuTest* StoredTest(int memberId, int minute) {
        CKyrCompleteVavovuTest made = MakeTest(ImportedPerson(memberId).ID);
        made.Created = platform::EncodeDateTime(2024, 6, 1, 17, minute, 0);
        return manager->AddTest(made);
    }
    // Connected on the test's clock, with this station's offers, waiting
    // `timeout` at the most for an answer; member 3's last visit on the
    // service is the one the link sent for him last.
    void ConnectToSendStoredTests(std::chrono::seconds timeout) {
        web.SetAnswerTimeout(timeout);
        now = platform::EncodeDateTime(2024, 6, 3, 9, 0, 0);
        UseClock();
        ASSERT_NO_FATAL_FAILURE(ReadyToSend());
        Control("/control/visit?userid=3&created=1");
    }
    nlohmann::json LastVisitOfMember3() { return WebCtrlTest::Control("/mach-api/visits/?userid=3&last=1", user); }
    // The text of message `id` up to its first "%s".
    static std::string Head(int id) { return platform::LoadStr(id).substr(0, platform::LoadStr(id).find("%s")); }
    // Connected, with this machine's offers loaded: stored tests can be sent.
    void ReadyToSend() {
        ASSERT_NO_FATAL_FAILURE(ConnectAndImport());
        ASSERT_TRUE(Serve(web, [&] { return web.GetEquipment()->GetMachine().GetAvailableActivities().size() == 1; }));
    }

    // The program as a start makes it, on the file `manager` holds and on
    // this test's clock, connected with the first import done.
    struct Program {
        std::unique_ptr<CKyrWebCtrl> web;
        std::unique_ptr<CKyrQuorvexBrowserLink> link;
        ~Program() {
            if (link) link->Disconnect();
        }
    };
    void StartAgain(Program& program, std::chrono::milliseconds timeout) {
        program.web = std::make_unique<CKyrWebCtrl>(*settings);
        program.link = std::make_unique<CKyrQuorvexBrowserLink>(manager.get(), program.web.get());
        program.web->SetAnswerTimeout(timeout);
        program.web->SetUtcClock([this] { return DateTimeHelper::GetInstance().LocalToUtc(now); });
        program.web->SetSteadyClock(SteadyOn(now));
        program.link->SetUtcClock([this] { return DateTimeHelper::GetInstance().LocalToUtc(now); });
        program.link->SetHost(HostFor(*program.link));
        ASSERT_TRUE(program.link->ConnectWebLink());
        ASSERT_TRUE(Serve(*program.web, [&] { return program.link->GetLastImportTime() != 0 && !program.link->IsImporting(); }));
    }

    // Member 3, who has no visit, is handed over; the service meets the start
    // of his visit with `fault` (answered with more than the program reads).
    // The trainer is shown one message; were it a question whether to
    // measure without the visit, "Ja" would be the answer.
    void HandOverWithItsStartAnswered(const std::string& fault) {
        Control("/control/visit?userid=3&created=1");  // member 3's last visit: the one the link made, once made
        Fault("POST", "/mach-api/visits/", fault, 1);
        messages.recorder->answers.push_back(platform::MbResult::Yes);
        ASSERT_NO_FATAL_FAILURE(HandOver(3, 30 * kMinute));
        ASSERT_TRUE(Serve(web, [&] { return !messages.recorder->texts.empty(); }));
        Idle();
        ASSERT_EQ(messages.recorder->texts.size(), 1u) << testing::PrintToString(messages.recorder->texts);
    }

    // The service opens member 3's visit whose start it held; the member's
    // person, measured again, is measured in it: one visit, one measurement,
    // ended after it.
    void MeasuredInTheVisitTheServiceOpened(CKyrWebCtrl& running, CKyrQuorvexBrowserLink& measuring, int person) {
        Release();
        ASSERT_TRUE(OnService([&] { return LastVisitOfMember3().size() == 1; }));
        const int visit = LastVisitOfMember3()[0]["id"];
        const std::string end = "PUT mach-api/visits/" + std::to_string(visit) + "/";
        ASSERT_TRUE(measuring.MeasureInVisit(person, 3));
        ASSERT_TRUE(Serve(running, [&] { return Arrived(end); })) << testing::PrintToString(Wire());
        for (int i = 0; i < 6; ++i) running.WaitForReport(std::chrono::milliseconds(100));
        EXPECT_EQ(measured, std::vector<int>{person});
        EXPECT_TRUE(measuredWithoutVisit.empty());
        EXPECT_EQ(Count("POST mach-api/visits/"), 1u);
        EXPECT_EQ(Count("POST mach-api/visits_activities/"), 1u);
        EXPECT_EQ(VisitOnService(visit)["activities"].size(), 1u);
        EXPECT_EQ(Count(end), 1u);
        EXPECT_EQ(BodyOf(end)["logout"], UtcText(now));
    }

    // The service's activities holding the test taken at `created`, by visit.
    std::map<int, int> VisitsHolding(platform::TDateTime created, const std::vector<int>& visits) {
        std::map<int, int> found;
        for (int visit : visits) {
            const nlohmann::json held = VisitOnService(visit);
            for (const auto& activity : held["activities"])
                if (activity["start_time"] == UtcText(created)) ++found[visit];
        }
        return found;
    }

    // In a waiter (the window's event loop while a send waits): handles the
    // link's reports until the request ends, or until the service holds one
    // more request than `held` (true: the request waited for is that one).
    bool RequestHeld(const std::function<bool()>& finished, std::size_t held) {
        while (!finished() && service.HeldFrom(user) <= held) web.WaitForReport(std::chrono::milliseconds(20));
        return !finished();
    }

    platform::TDateTime now = 0;
    CKyrCompleteVavovuTest test;
    std::vector<int> measured, measuredWithoutVisit;
    std::vector<TrainingProgramRow> offered;
    int choice = -1;
    // What the status bar was told, with the trainings requests made by then.
    std::vector<std::pair<std::string, std::size_t>> waits;
};

TEST_F(VisitTest, AVisitOpened1h59AgoTakesTheTestInItsOpenActivity) {
    ASSERT_NO_FATAL_FAILURE(HandOver(5, 119 * kMinute));
    ASSERT_TRUE(Serve(web, [&] { return Arrived("PUT mach-api/visits/9005/"); }));
    ASSERT_EQ(measured, std::vector<int>{ImportedPerson(5).ID});
    EXPECT_EQ(Count("PUT mach-api/visits_activities/8051/"), 1u);
    EXPECT_EQ(Count("POST mach-api/visits_activities/"), 0u);
    EXPECT_EQ(Count("POST mach-api/visits/"), 0u);
    const nlohmann::json activity = BodyOf("PUT mach-api/visits_activities/8051/");
    EXPECT_EQ(activity["id"], 8051);
    EXPECT_EQ(activity["status"], "F");
    EXPECT_EQ(activity["comments"], "nach dem Training");
    EXPECT_EQ(activity["start_time"], UtcText(test.Created));
    EXPECT_EQ(activity["end_time"], UtcText(test.Created));
    ASSERT_EQ(activity["results"].size(), 38u);
    EXPECT_EQ(activity["results"]["weight_in_test"], 72.5);
    EXPECT_EQ(activity["results"]["segments"]["torso"], nullptr);
    // Nothing left to do here or elsewhere: the visit ends now, unasked.
    EXPECT_EQ(BodyOf("PUT mach-api/visits/9005/")["logout"], UtcText(now));
    EXPECT_TRUE(messages.recorder->texts.empty()) << testing::PrintToString(messages.recorder->texts);
}

TEST_F(VisitTest, AVisitOpened2h01AgoIsEndedAndANewOneTakesTheTest) {
    ASSERT_NO_FATAL_FAILURE(HandOver(5, 121 * kMinute));
    ASSERT_TRUE(Serve(web, [&] { return Count("PUT mach-api/visits/9005/") == 1 && !measured.empty(); }))
        << testing::PrintToString(messages.recorder->texts);
    EXPECT_EQ(BodyOf("PUT mach-api/visits/9005/")["logout"], UtcText(ServiceLogin() + 2.0 / 24));
    const nlohmann::json started = BodyOf("POST mach-api/visits/");
    EXPECT_EQ(started["user"], 5);
    EXPECT_EQ(started["login"], UtcText(now));
    EXPECT_EQ(Count("GET mach-api/trainings/?userid=5&fortoday=1"), 1u);
    ASSERT_TRUE(Serve(web, [&] { return Arrived("POST mach-api/visits_activities/"); }));
    const nlohmann::json activity = BodyOf("POST mach-api/visits_activities/");
    EXPECT_EQ(activity["activity"], 501);
    EXPECT_EQ(activity["activity_name"], "Body composition");
    EXPECT_EQ(activity["status"], "F");
    EXPECT_GT(activity["visit"].get<int>(), 10000);  // the new visit's id
    EXPECT_EQ(activity["results"].size(), 38u);
    Idle();
    EXPECT_EQ(Count("PUT mach-api/visits_activities/8051/"), 0u);
    EXPECT_EQ(Count("PUT mach-api/visits/" + std::to_string(activity["visit"].get<int>()) + "/"), 1u);
}

// An activity still open on another machine: the user decides; No keeps the visit.
TEST_F(VisitTest, AnActivityOpenElsewhereAsksBeforeTheVisitEnds) {
    messages.recorder->answers.push_back(platform::MbResult::No);
    ASSERT_NO_FATAL_FAILURE(HandOver(4, 60 * kMinute));
    ASSERT_TRUE(Serve(web, [&] { return Arrived("POST mach-api/visits_activities/"); }));
    ASSERT_EQ(messages.recorder->texts.size(), 1u);
    EXPECT_EQ(messages.recorder->texts[0],
              "Es gibt keine weiteren Aktivitäten für dieses Gerät.\nEs gibt aber noch Aktivitäten auf anderen "
              "Geräten.\nMöchten Sie den Besuch trotzdem beenden?");
    Idle();
    EXPECT_EQ(Count("PUT mach-api/visits/9004/"), 0u);
    EXPECT_EQ(BodyOf("POST mach-api/visits_activities/")["visit"], 9004);
}

// Two programmes for today: the user's choice goes with the new visit; a
// closed choice starts nothing.
TEST_F(VisitTest, TheChosenTrainingProgrammeGoesWithTheNewVisit) {
    choice = 1;
    ASSERT_NO_FATAL_FAILURE(HandOver(2, 10 * kMinute));  // member 2's last visit has ended
    ASSERT_TRUE(Serve(web, [&] { return !measured.empty(); }));
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(offered[0].Name, "Ausdauer");
    EXPECT_EQ(offered[0].Description, "Ausdauer description");
    EXPECT_TRUE(offered[0].OfferedHere);
    EXPECT_EQ(offered[1].Name, "Rücken");
    EXPECT_FALSE(offered[1].OfferedHere);
    EXPECT_EQ(BodyOf("POST mach-api/visits/")["training_program"], 72);
    // The window waits for the programmes: the status bar said on what before they were asked.
    const std::string name = "localhost:" + std::to_string(service.Port("good"));
    EXPECT_EQ(waits, (std::vector<std::pair<std::string, std::size_t>>{
                         {platform::FormatStr(platform::LoadStr(9559), {name}), 0u}, {"", 1u}}));

    choice = -1;
    measured.clear();
    ASSERT_TRUE(link.MeasureInVisit(ImportedPerson(2).ID, 2));
    Idle();
    EXPECT_TRUE(measured.empty());
    EXPECT_EQ(Count("POST mach-api/visits/"), 1u);
}

// The visit of member 5 takes no test of another member's person.
TEST_F(VisitTest, ATestOfAnotherPersonIsNotRecordedInTheVisit) {
    now = ServiceLogin() + 30 * kMinute;
    UseClock();
    ASSERT_NO_FATAL_FAILURE(ConnectAndImport());
    link.SetHost({});
    ASSERT_TRUE(link.MeasureInVisit(ImportedPerson(5).ID, 5));
    ASSERT_TRUE(Serve(web, [&] { return web.GetUser() && web.GetUser()->GetCurrentVisit(); }));
    CKyrCompleteVavovuTest other = MakeTest(ImportedPerson(4).ID);
    link.RecordTestInVisit(web.GetUser()->GetCurrentVisit(), &other);
    Idle();
    EXPECT_EQ(Count("PUT mach-api/visits_activities/8051/"), 0u);
    EXPECT_EQ(Count("POST mach-api/visits_activities/"), 0u);
    ASSERT_EQ(messages.recorder->texts.size(), 1u);
    EXPECT_NE(messages.recorder->texts[0].find("KYR Quorvex gesendet"), std::string::npos);
}

// A stored test goes out as a visit of its own, two minutes long.
TEST_F(VisitTest, AStoredTestIsSentAsAVisitOfItsOwn) {
    ASSERT_NO_FATAL_FAILURE(ReadyToSend());
    CKyrCompleteVavovuTest* stored = StoredTest(3, 45);
    ASSERT_NE(stored, nullptr);
    const platform::TDateTime created = stored->Created;
    link.SendTestToWebService(stored);
    const nlohmann::json visit = BodyOf("POST mach-api/visits/");
    EXPECT_EQ(visit["user"], 3);
    EXPECT_EQ(visit["login"], UtcText(created));
    EXPECT_EQ(visit["logout"], UtcText(created + 2 * kMinute));
    ASSERT_TRUE(Serve(web, [&] { return Arrived("POST mach-api/visits_activities/"); }));
    const nlohmann::json activity = BodyOf("POST mach-api/visits_activities/");
    EXPECT_EQ(activity["status"], "F");
    EXPECT_EQ(activity["start_time"], UtcText(created));
    EXPECT_EQ(activity["results"]["weight_in_test"], 72.5);
    EXPECT_TRUE(messages.recorder->texts.empty()) << testing::PrintToString(messages.recorder->texts);
}

// A stored test that cannot go out (this station's offers never loaded, the
// service being down) is not dropped silently: the user is told, and told
// the true reason (nothing is known of the machine yet), not that the
// machine offers no measurement.
TEST_F(VisitTest, AStoredTestThatCannotBeSentIsReported) {
    UsePort(ParkedPort());
    ASSERT_TRUE(link.ConnectWebLink());
    CKyrGroup group;
    group.SetName("Studio");
    CKyrPerson made(manager->AddGroup(group));
    made.SetLastName("Kaya");
    CKyrPerson* person = manager->AddPerson(made);
    CKyrQuorvexLink linked;
    linked.SetLocalId(person->ID);
    linked.SetQuorvexId(5);
    ASSERT_TRUE(manager->AddQuorvexLink(linked));
    CKyrCompleteVavovuTest unsent = MakeTest(person->ID);
    CKyrCompleteVavovuTest* stored = manager->AddTest(unsent);
    ASSERT_NE(stored, nullptr);
    link.SendTestToWebService(stored);
    ASSERT_EQ(messages.recorder->texts.size(), 1u);
    EXPECT_EQ(messages.recorder->texts[0],
              platform::FormatStr(platform::LoadStr(9563), {platform::LoadStr(9526)}));
    EXPECT_EQ(Count("POST mach-api/visits/"), 0u);
}

// A stored test whose measurement the service refuses as invalid (400) after
// its visit was made: one failure, one message. The user reads that the test
// was not sent and why, in words (the status with what it means and the
// service's own message), neither the reply's headers nor the program's key
// for the write it keeps.
TEST_F(VisitTest, ARefusedMeasurementGivesOneMessageInWords) {
    ASSERT_NO_FATAL_FAILURE(ReadyToSend());
    CKyrCompleteVavovuTest* stored = StoredTest(3, 45);
    ASSERT_NE(stored, nullptr);
    Fault("POST", "/mach-api/visits_activities/", "status=400");

    link.SendTestToWebService(stored);
    Idle();
    ASSERT_EQ(messages.recorder->texts.size(), 1u) << testing::PrintToString(messages.recorder->texts);
    const std::string why = platform::FormatStr(
        platform::LoadStr(9580), {"localhost", "400 Bad Request (" + platform::LoadStr(9583) + ")", "fault"});
    EXPECT_EQ(messages.recorder->texts[0], platform::FormatStr(platform::LoadStr(9563), {why}));
    EXPECT_EQ(Count("POST mach-api/visits/"), 1u);
    EXPECT_EQ(Count("POST mach-api/visits_activities/"), 1u);

    // Sent again in this session: refused again, told once again, the same way.
    link.SendTestToWebService(stored);
    Idle();
    ASSERT_EQ(messages.recorder->texts.size(), 2u) << testing::PrintToString(messages.recorder->texts);
    EXPECT_EQ(messages.recorder->texts[1], messages.recorder->texts[0]);
    EXPECT_EQ(Count("POST mach-api/visits/"), 1u);
}

// The service created the visit of a stored test, but its answer was lost:
// the connection closed without one, or it came after the time limit. The
// user is told that the outcome is not known, and sending the test again
// (once the service could have made it) finds the visit on the service and
// adds only its measurement; once that is there, a further send adds
// nothing. A refusal is "not sent", and the next send creates the visit once.
TEST_F(VisitTest, AStoredTestWhoseAnswerWasLostBecomesOneVisit) {
    ASSERT_NO_FATAL_FAILURE(ConnectToSendStoredTests(std::chrono::seconds(5)));
    const std::string unknown = Head(9568);
    const std::string notSent = platform::FormatStr(platform::LoadStr(9563), {""});
    const auto lastVisit = [&] { return LastVisitOfMember3(); };
    const struct {
        const char* fault;
        std::string told;
        std::size_t posts;  // of the visit, by both sends
    } cases[] = {{"drop", unknown, 1}, {"late=600", unknown, 1}, {"status=503", notSent, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        messages.recorder->texts.clear();
        CKyrCompleteVavovuTest* stored = StoredTest(3, 45 + static_cast<int>(&c - cases));
        ASSERT_NE(stored, nullptr);
        const CKyrCompleteVavovuTest& made = *stored;
        const std::size_t posts = Count("POST mach-api/visits/");
        const std::size_t activities = Count("POST mach-api/visits_activities/");
        Fault("POST", "/mach-api/visits/", c.fault, 1);

        link.SendTestToWebService(stored);
        ASSERT_EQ(messages.recorder->texts.size(), 1u);
        EXPECT_TRUE(messages.recorder->texts[0].starts_with(c.told)) << messages.recorder->texts[0];
        Idle();
        EXPECT_EQ(Count("POST mach-api/visits_activities/"), activities);
        if (c.told == unknown) {  // the service holds the visit (it is made on arrival)
            ASSERT_TRUE(OnService([&] { return lastVisit()[0]["login"] == UtcText(made.Created); }));
            now += 11.0 / 86400;  // two time-outs after it went out
        }

        link.SendTestToWebService(stored);
        ASSERT_TRUE(Serve(web, [&] { return Count("POST mach-api/visits_activities/") == activities + 1; }));
        nlohmann::json visits = lastVisit();
        ASSERT_EQ(visits.size(), 1u);
        EXPECT_EQ(visits[0]["login"], UtcText(made.Created));
        EXPECT_EQ(VisitOnService(visits[0]["id"].get<int>())["activities"].size(), 1u);

        link.SendTestToWebService(stored);
        Idle();
        EXPECT_EQ(Count("POST mach-api/visits/"), posts + c.posts);
        EXPECT_EQ(Count("POST mach-api/visits_activities/"), activities + 1);
        EXPECT_EQ(lastVisit()[0]["id"], visits[0]["id"]);
        EXPECT_EQ(messages.recorder->texts.size(), 1u) << testing::PrintToString(messages.recorder->texts);
    }
}

// A stored test whose visit is made but whose measurement the service
// refuses (503): the user is told that the measurement waits to be sent, and
// sending the test again stores no second create. Once the service takes
// writes again the visit holds the measurement once, and a further send adds
// nothing and says nothing.
TEST_F(VisitTest, TwoSendsWithAFailingMeasurementBecomeOneMeasurement) {
    ASSERT_NO_FATAL_FAILURE(ReadyToSend());
    Control("/control/visit?userid=3&created=1");
    CKyrCompleteVavovuTest made = MakeTest(ImportedPerson(3).ID);
    made.Created = platform::EncodeDateTime(2024, 6, 1, 17, 45, 0);
    CKyrCompleteVavovuTest* stored = manager->AddTest(made);
    ASSERT_NE(stored, nullptr);
    Fault("POST", "/mach-api/visits_activities/", "status=503");
    const std::string waits = platform::LoadStr(9571).substr(0, platform::LoadStr(9571).find("%s"));
    const auto told = [&](const std::string& text) { return text.starts_with(waits) || text == platform::LoadStr(9572); };

    for (int send = 1; send <= 2; ++send) {
        SCOPED_TRACE(send);
        link.SendTestToWebService(stored);
        Idle();
        ASSERT_EQ(messages.recorder->texts.size(), static_cast<std::size_t>(send));
        EXPECT_TRUE(told(messages.recorder->texts.back())) << messages.recorder->texts.back();
        EXPECT_EQ(manager->NetworkSendCache.size(), 1u);
    }
    EXPECT_EQ(Peer().Count("NetworkSendCache"), 1);

    Control("/control/fault?clear=1");
    web.ResendPending();  // as when the link is back online
    ASSERT_TRUE(Serve(web, [&] { return manager->NetworkSendCache.empty(); })) << testing::PrintToString(Wire());
    Idle();
    const nlohmann::json visits = WebCtrlTest::Control("/mach-api/visits/?userid=3&last=1", user);
    ASSERT_EQ(visits.size(), 1u);
    EXPECT_EQ(visits[0]["login"], UtcText(made.Created));
    EXPECT_EQ(VisitOnService(visits[0]["id"].get<int>())["activities"].size(), 1u);

    link.SendTestToWebService(stored);
    Idle();
    EXPECT_EQ(VisitOnService(visits[0]["id"].get<int>())["activities"].size(), 1u);
    EXPECT_EQ(Count("POST mach-api/visits/"), 1u);
    EXPECT_EQ(messages.recorder->texts.size(), 2u) << testing::PrintToString(messages.recorder->texts);
}

// Stored tests of the day before the member's last visit: the service names
// only that later visit as the last, so a visit made for such a test cannot
// be looked for there. A test sent in full is never sent again. When the
// answer to a send was lost, the next send says why it cannot check and asks
// first: "No" sends nothing, "Yes" sends it once more, and only once.
TEST_F(VisitTest, ATestOlderThanTheMembersLastVisitGetsNoSecondVisitUnasked) {
    now = platform::EncodeDateTime(2024, 6, 3, 9, 0, 0);
    UseClock();
    ASSERT_NO_FATAL_FAILURE(ConnectAndImport());
    ASSERT_TRUE(Serve(web, [&] { return web.GetEquipment()->GetMachine().GetAvailableActivities().size() == 1; }));
    Control("/control/visit?userid=2&login=2024-06-02T07:00:00.000Z");  // the member came again the next day
    const auto storedTest = [&](int minute) {
        CKyrCompleteVavovuTest made = MakeTest(ImportedPerson(2).ID);
        made.Created = platform::EncodeDateTime(2024, 6, 1, 17, minute, 0);
        return manager->AddTest(made);
    };
    const auto visitPosts = [&] { return Count("POST mach-api/visits/"); };
    const auto measurements = [&] { return Count("POST mach-api/visits_activities/"); };

    CKyrCompleteVavovuTest* full = storedTest(15);
    ASSERT_NE(full, nullptr);
    link.SendTestToWebService(full);
    link.SendTestToWebService(full);
    Idle();
    EXPECT_EQ(visitPosts(), 1u);
    EXPECT_EQ(measurements(), 1u);
    EXPECT_TRUE(messages.recorder->texts.empty()) << testing::PrintToString(messages.recorder->texts);

    CKyrCompleteVavovuTest* lost = storedTest(45);
    ASSERT_NE(lost, nullptr);
    Fault("POST", "/mach-api/visits/", "drop", 1);
    link.SendTestToWebService(lost);
    ASSERT_EQ(messages.recorder->texts.size(), 1u);
    const std::string unknown = platform::LoadStr(9568).substr(0, platform::LoadStr(9568).find("%s"));
    EXPECT_TRUE(messages.recorder->texts[0].starts_with(unknown)) << messages.recorder->texts[0];
    EXPECT_EQ(visitPosts(), 2u);  // carried out, the answer lost
    now += 61.0 / 86400;           // two time-outs after it went out

    const std::string asked = platform::FormatStr(platform::LoadStr(9569), {"01.06.2024 17:45"});
    messages.recorder->answers.push_back(platform::MbResult::No);
    link.SendTestToWebService(lost);
    Idle();
    ASSERT_EQ(messages.recorder->texts.size(), 2u);
    EXPECT_EQ(messages.recorder->texts[1], asked);
    EXPECT_EQ(visitPosts(), 2u);
    EXPECT_EQ(measurements(), 1u);

    messages.recorder->answers.push_back(platform::MbResult::Yes);  // the user looked: it is not there
    link.SendTestToWebService(lost);
    ASSERT_TRUE(Serve(web, [&] { return measurements() == 2u; }));
    link.SendTestToWebService(lost);
    Idle();
    EXPECT_EQ(visitPosts(), 3u);
    EXPECT_EQ(measurements(), 2u);
    ASSERT_EQ(messages.recorder->texts.size(), 3u) << testing::PrintToString(messages.recorder->texts);
    EXPECT_EQ(messages.recorder->texts[2], asked);
}

// A test whose visit was deleted on the service since it was sent goes again
// as a visit of its own; while the service cannot be asked, nothing is sent.
TEST_F(VisitTest, ATestWhoseVisitWasDeletedOnTheServiceIsSentAgain) {
    ASSERT_NO_FATAL_FAILURE(ReadyToSend());
    CKyrCompleteVavovuTest made = MakeTest(ImportedPerson(3).ID);
    made.Created = platform::EncodeDateTime(2024, 6, 1, 17, 45, 0);
    CKyrCompleteVavovuTest* stored = manager->AddTest(made);
    ASSERT_NE(stored, nullptr);
    WebVisit own;
    own.SetLogin(made.Created);
    web.KeepSentVisit(3, own.GetLoginInstant(), 987654);  // no longer on the service

    Fault("GET", "/mach-api/visits/987654/", "status=503", 1);
    link.SendTestToWebService(stored);
    ASSERT_EQ(messages.recorder->texts.size(), 1u);
    EXPECT_TRUE(messages.recorder->texts[0].starts_with(platform::FormatStr(platform::LoadStr(9563), {""})))
        << messages.recorder->texts[0];
    EXPECT_EQ(Count("POST mach-api/visits/"), 0u);

    link.SendTestToWebService(stored);
    ASSERT_TRUE(Serve(web, [&] { return Count("POST mach-api/visits_activities/") == 1u; }));
    EXPECT_EQ(Count("POST mach-api/visits/"), 1u);
    EXPECT_EQ(messages.recorder->texts.size(), 1u) << testing::PrintToString(messages.recorder->texts);
    link.SendTestToWebService(stored);  // now known by the visit that holds it
    Idle();
    EXPECT_EQ(Count("POST mach-api/visits/"), 1u);
    EXPECT_EQ(Count("POST mach-api/visits_activities/"), 1u);
}

// A stored test whose visit or whose measurement the service makes only
// after the link gave up waiting for the answer (a busy service). The user
// sends again meanwhile: nothing goes out that could double it, and the user
// is told from when to send the test again, or that its measurement waits in
// the program. Once the service could have made it, the visit is found and
// the measurement looked for: one visit with one measurement.
TEST_F(VisitTest, AStoredTestAnsweredAfterTheTimeOutBecomesOneVisitWithOneMeasurement) {
    ASSERT_NO_FATAL_FAILURE(ConnectToSendStoredTests(std::chrono::seconds(1)));
    const auto lastVisit = [&] { return LastVisitOfMember3(); };
    const std::string heldVisit = platform::FormatStr(platform::LoadStr(9573), {"09:00:02"});
    const struct {
        const char* held;   // the request the service makes late
        const char* fault;  // a busy service, or a gateway in front of it that gives up at once
        std::string first, again;
    } cases[] = {{"/mach-api/visits/", "hold", Head(9568), heldVisit},
                 {"/mach-api/visits_activities/", "hold", Head(9574), platform::LoadStr(9572)},
                 {"/mach-api/visits/", "gateway=504", Head(9568), heldVisit},
                 {"/mach-api/visits_activities/", "gateway=502", Head(9574), platform::LoadStr(9572)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.held) + " " + c.fault);
        const bool visitHeld = std::string(c.held) == "/mach-api/visits/";
        messages.recorder->texts.clear();
        now = platform::EncodeDateTime(2024, 6, 3, 9, 0, 0);
        CKyrCompleteVavovuTest* stored = StoredTest(3, 45 + static_cast<int>(&c - cases));
        ASSERT_NE(stored, nullptr);
        const CKyrCompleteVavovuTest& made = *stored;
        const std::size_t visits = Count("POST mach-api/visits/");
        const std::size_t measurements = Count("POST mach-api/visits_activities/");
        Fault("POST", c.held, c.fault, 1);

        link.SendTestToWebService(stored);
        ASSERT_EQ(messages.recorder->texts.size(), 1u);
        EXPECT_TRUE(messages.recorder->texts[0].starts_with(c.first)) << messages.recorder->texts[0];
        if (!visitHeld) {  // the user reads from when the link looks for it
            EXPECT_NE(messages.recorder->texts[0].find("09:00:02"), std::string::npos) << messages.recorder->texts[0];
        }
        now += 0.5 / 86400;
        link.SendTestToWebService(stored);  // the user sends again meanwhile
        ASSERT_EQ(messages.recorder->texts.size(), 2u);
        EXPECT_EQ(messages.recorder->texts[1], c.again);
        EXPECT_EQ(Count("POST mach-api/visits/"), visits + 1);
        EXPECT_EQ(Count("POST mach-api/visits_activities/"), measurements + (visitHeld ? 0 : 1));

        Release();
        ASSERT_TRUE(OnService([&] {
            const nlohmann::json last = lastVisit();
            return last.size() == 1 && last[0]["login"] == UtcText(made.Created) &&
                   (visitHeld || VisitOnService(last[0]["id"].get<int>())["activities"].size() == 1);
        }));
        now += 2.0 / 86400;  // two time-outs after it went out
        link.OnTriggerTimer();
        link.SendTestToWebService(stored);
        ASSERT_TRUE(Serve(web, [&] { return manager->NetworkSendCache.empty(); })) << testing::PrintToString(Wire());
        Idle();
        const nlohmann::json last = lastVisit();
        ASSERT_EQ(last.size(), 1u);
        EXPECT_EQ(last[0]["login"], UtcText(made.Created));
        EXPECT_EQ(VisitOnService(last[0]["id"].get<int>())["activities"].size(), 1u);
        EXPECT_EQ(Count("POST mach-api/visits/"), visits + 1);
        EXPECT_EQ(Count("POST mach-api/visits_activities/"), measurements + 1);
        EXPECT_EQ(messages.recorder->texts.size(), 2u) << testing::PrintToString(messages.recorder->texts);
    }
}

// A stored test's measurement was refused and waits in the store; the user
// sends the test again, and its create goes out to a busy service that makes
// it only after the link gave up. While the window waits, the trigger timer
// ticks, the link's pause ends and the probe finds the service: the stored
// create is neither looked for nor sent while the user's send of it is on
// its way, and once that ended in doubt only after the service could have
// made it. One measurement.
TEST_F(VisitTest, AStoredCreateIsNotSentAgainWhileTheUsersSendOfItIsOnItsWay) {
    ASSERT_NO_FATAL_FAILURE(ConnectToSendStoredTests(std::chrono::seconds(1)));
    CKyrCompleteVavovuTest* stored = StoredTest(3, 45);
    ASSERT_NE(stored, nullptr);
    Fault("POST", "/mach-api/visits_activities/", "status=503");
    link.SendTestToWebService(stored);
    ASSERT_EQ(messages.recorder->texts.size(), 1u);
    EXPECT_TRUE(messages.recorder->texts[0].starts_with(Head(9571))) << messages.recorder->texts[0];
    ASSERT_TRUE(link.IsPausing());
    ASSERT_EQ(manager->NetworkSendCache.size(), 1u);
    const int visit = LastVisitOfMember3()[0]["id"];
    Control("/control/fault?clear=1");
    Fault("POST", "/mach-api/visits_activities/", "hold", 1);
    const std::size_t held = service.HeldFrom(user);
    // The window's event loop while the user waits: the trigger timer ticks a
    // second of the link's clock each time, until the send has ended and the
    // link is back online (the pending writes went out then, if any did).
    web.SetWaiter([&](const std::function<bool()>& finished) {
        if (!RequestHeld(finished, held)) return;  // a read before it
        for (int i = 0; i < 600 && !(finished() && web.IsOnline() && !link.IsPausing()); ++i) {
            now += 1.0 / 86400;
            link.OnTriggerTimer();
            web.WaitForReport(std::chrono::milliseconds(50));
        }
    });

    link.SendTestToWebService(stored);
    ASSERT_EQ(messages.recorder->texts.size(), 2u);
    EXPECT_TRUE(messages.recorder->texts[1].starts_with(Head(9574))) << messages.recorder->texts[1];
    ASSERT_TRUE(QueuedSent(web));
    Idle();
    EXPECT_EQ(Count("POST mach-api/visits_activities/"), 2u) << testing::PrintToString(Wire());

    Release();
    ASSERT_TRUE(OnService([&] { return VisitOnService(visit)["activities"].size() == 1; }));
    // The trigger timer ticks on until the link has looked (its pause after the
    // lost answer, two time-outs after the create went out).
    ASSERT_TRUE(Serve(web, [&] {
        now += 1.0 / 86400;
        link.OnTriggerTimer();
        return manager->NetworkSendCache.empty();
    })) << testing::PrintToString(Wire());
    Idle();
    EXPECT_EQ(Count("POST mach-api/visits_activities/"), 2u) << testing::PrintToString(Wire());
    EXPECT_EQ(VisitOnService(visit)["activities"].size(), 1u);
    EXPECT_EQ(Peer().Count("NetworkSendCache"), 0);
}

// The window is closed 5 s after a stored test's visit went out to a busy
// service, and the program starts again. Sent again 35 s after it went out,
// the test is not sent: the service may still make the visit, and the user
// reads from when to send it again, two answer time-outs after it went out.
// Sent then, the visit the service has made meanwhile gets the measurement:
// one visit, one measurement.
TEST_F(VisitTest, AVisitCutOffByClosingTheWindowWaitsTwoTimeOutsFromWhenItWentOut) {
    ASSERT_NO_FATAL_FAILURE(ConnectToSendStoredTests(std::chrono::seconds(30)));
    CKyrCompleteVavovuTest* stored = StoredTest(3, 45);
    ASSERT_NE(stored, nullptr);
    const int testId = stored->ID;
    const platform::TDateTime created = stored->Created;
    Fault("POST", "/mach-api/visits/", "hold=closing", 1);
    const std::size_t held = service.HeldFrom(user);
    web.SetWaiter([&](const std::function<bool()>& finished) {
        if (!RequestHeld(finished, held)) return;  // the look for the member's last visit before it
        now += 5.0 / 86400;
        link.CancelSending();  // the window closes
        while (!finished()) web.WaitForReport(std::chrono::milliseconds(50));
    });
    link.SendTestToWebService(stored);
    ASSERT_EQ(messages.recorder->texts.size(), 1u);
    EXPECT_TRUE(messages.recorder->texts[0].starts_with(Head(9568))) << messages.recorder->texts[0];
    link.Disconnect();

    // The next start, on the same file.
    manager = OpenManager();
    CKyrWebCtrl again(*settings);
    CKyrQuorvexBrowserLink restarted(manager.get(), &again);
    now += 30.0 / 86400;
    again.SetUtcClock([this] { return DateTimeHelper::GetInstance().LocalToUtc(now); });
    again.SetSteadyClock(SteadyOn(now));
    restarted.SetUtcClock([this] { return DateTimeHelper::GetInstance().LocalToUtc(now); });
    ASSERT_TRUE(restarted.ConnectWebLink());
    ASSERT_TRUE(Serve(again, [&] {
        return !restarted.IsImporting() && again.GetEquipment() &&
               again.GetEquipment()->GetMachine().GetAvailableActivities().size() == 1;
    }));
    manager->LoadPersonTests(&ImportedPerson(3));
    CKyrCompleteVavovuTest* reloaded = manager->FindTestById(testId);
    ASSERT_NE(reloaded, nullptr);
    restarted.SendTestToWebService(reloaded);
    EXPECT_EQ(Count("POST mach-api/visits/"), 1u);
    ASSERT_EQ(messages.recorder->texts.size(), 2u);
    EXPECT_EQ(messages.recorder->texts[1], platform::FormatStr(platform::LoadStr(9573), {"09:01:00"}));

    Control("/control/release?gate=closing");
    ASSERT_TRUE(OnService([&] {
        const nlohmann::json last = LastVisitOfMember3();
        return last.size() == 1 && last[0]["login"] == UtcText(created);
    }));
    now += 25.0 / 86400;  // 60 s after it went out
    restarted.SendTestToWebService(reloaded);
    ASSERT_TRUE(Serve(again, [&] { return Count("POST mach-api/visits_activities/") == 1u; }));
    for (int i = 0; i < 6; ++i) again.WaitForReport(std::chrono::milliseconds(100));
    const nlohmann::json last = LastVisitOfMember3();
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(VisitOnService(last[0]["id"].get<int>())["activities"].size(), 1u);
    EXPECT_EQ(Count("POST mach-api/visits/"), 1u);
    EXPECT_EQ(messages.recorder->texts.size(), 2u) << testing::PrintToString(messages.recorder->texts);
    restarted.Disconnect();
}

// The service makes the measurement of a member's visit only after the link
// gave up waiting for its answer (a busy service), while the end of the visit
// waits behind it. The link is back online at once, yet the visit is looked
// at only once the service could have made the measurement: the visit holds
// it once, and is ended after it, once.
TEST_F(VisitTest, AMeasurementAnsweredAfterTheTimeOutIsRecordedOnce) {
    web.SetAnswerTimeout(std::chrono::seconds(1));
    Fault("POST", "/mach-api/visits_activities/", "hold", 1);
    ASSERT_NO_FATAL_FAILURE(HandOver(5, 121 * kMinute));  // a new visit takes the test as a new activity
    ASSERT_TRUE(Serve(web, [&] { return AnswerLost(); }));
    EXPECT_EQ(manager->NetworkSendCache.size(), 2u);  // the create, the end behind it
    ASSERT_TRUE(Serve(web, [&] { return web.IsOnline() && !link.IsProbing(); }));     // the probe found the service
    const int visit = BodyOf("POST mach-api/visits_activities/")["visit"];
    const std::string look = "GET mach-api/visits/" + std::to_string(visit) + "/";
    const std::string end = "PUT mach-api/visits/" + std::to_string(visit) + "/";
    now += 0.5 / (24 * 3600);
    link.OnTriggerTimer();
    ASSERT_TRUE(QueuedSent(web));  // what was queued before has gone out
    Idle();
    EXPECT_EQ(Count(look), 0u) << testing::PrintToString(Wire());
    EXPECT_EQ(Count(end), 0u);
    EXPECT_EQ(Count("POST mach-api/visits_activities/"), 1u);

    Release();
    ASSERT_TRUE(OnService([&] { return VisitOnService(visit)["activities"].size() == 1; }));
    now += 2.0 / (24 * 3600);  // two time-outs after it went out
    link.OnTriggerTimer();
    ASSERT_TRUE(Serve(web, [&] { return Arrived(end) && manager->NetworkSendCache.empty(); }))
        << testing::PrintToString(Wire());
    Idle();
    const std::vector<std::string> wire = Wire();
    const auto last = std::find(wire.rbegin(), wire.rend(), look);  // the link's look, after the test's
    EXPECT_TRUE(last != wire.rend() && std::find(wire.rbegin(), last, end) != last) << testing::PrintToString(wire);
    EXPECT_EQ(Count("POST mach-api/visits_activities/"), 1u);
    EXPECT_EQ(Count(end), 1u);
    EXPECT_EQ(VisitOnService(visit)["activities"].size(), 1u);
    EXPECT_EQ(Peer().Count("NetworkSendCache"), 0);
}

// A member list comes from a slow service (each page as slow as the test
// lets it) while a hand-over is measured: the new visit's measurement waits
// in the queue behind a page, the end of the visit behind it. The trainer
// sends the new test with "Send to KYR Quorvex" meanwhile, and the send's
// look at the visit gets in before the queued create: it sends nothing that
// could double it and says that the measurement waits and goes by itself.
// One measurement, then the visit's end.
TEST_F(VisitTest, ASendOfATestWhoseHandOverCreateWaitsInTheQueueDoublesNothing) {
    now = ServiceLogin() + 121 * kMinute;
    UseClock();
    ASSERT_NO_FATAL_FAILURE(ConnectAndImport());
    CKyrCompleteVavovuTest* saved = nullptr;
    WebLinkHost host;
    host.PerformTest = [&](WebVisit& visit, int personId) {
        link.ImportMembers();  // as the trigger timer starts it meanwhile
        CKyrCompleteVavovuTest made = MakeTest(personId);
        saved = manager->AddTest(made);
        link.RecordTestInVisit(&visit, saved);
        link.CheckVisitEnd(&visit);
        return saved != nullptr;
    };
    link.SetHost(host);
    Fault("GET", "/mach-api/v1/users/", "hold=page", 1);
    const std::size_t held = service.HeldFrom(user);
    ASSERT_TRUE(link.MeasureInVisit(ImportedPerson(5).ID, 5));
    ASSERT_TRUE(Serve(web, [&] { return saved && service.HeldFrom(user) > held; }));
    // The window's event loop while the send waits: the page comes now, and
    // the send's requests run while its report waits for the window.
    web.SetWaiter([&](const std::function<bool()>& finished) {
        Control("/control/release?gate=page");
        TestService::WaitFor(finished);
    });
    link.SendTestToWebService(saved);
    ASSERT_TRUE(Serve(web, [&] { return manager->NetworkSendCache.empty() && !link.IsImporting(); }))
        << testing::PrintToString(Wire());
    Idle();
    const int visit = BodyOf("POST mach-api/visits_activities/")["visit"];
    EXPECT_EQ(Count("POST mach-api/visits_activities/"), 1u) << testing::PrintToString(Wire());
    EXPECT_EQ(VisitOnService(visit)["activities"].size(), 1u);
    EXPECT_EQ(Count("PUT mach-api/visits/" + std::to_string(visit) + "/"), 1u);
    EXPECT_EQ(Count("POST mach-api/visits/"), 1u);
    EXPECT_EQ(messages.recorder->texts, std::vector<std::string>{platform::LoadStr(9572)});
}

// A second hand-over before the first reply: only the later member's person
// is measured, in that member's visit.
TEST_F(VisitTest, ALaterHandOverOvertakesAnEarlierOne) {
    ASSERT_NO_FATAL_FAILURE(HandOver(5, 30 * kMinute));
    ASSERT_TRUE(link.MeasureInVisit(ImportedPerson(4).ID, 4));
    messages.recorder->answers.push_back(platform::MbResult::No);  // the activity open elsewhere
    ASSERT_TRUE(Serve(web, [&] { return Arrived("POST mach-api/visits_activities/"); }));
    Idle();
    EXPECT_EQ(measured, std::vector<int>{ImportedPerson(4).ID});
    EXPECT_EQ(BodyOf("POST mach-api/visits_activities/")["visit"], 9004);
    EXPECT_EQ(Count("PUT mach-api/visits_activities/8051/"), 0u);
}

// The trainer goes on to another member before the first member's last
// visit was read: the reply for the first member (who has no visit) starts no
// visit for the second, who is measured in the open visit he has.
TEST_F(VisitTest, ALaterHandOverGetsNoVisitStartedByTheEarliersReply) {
    ASSERT_NO_FATAL_FAILURE(HandOver(3, 30 * kMinute));  // member 3 has no visit
    ASSERT_TRUE(link.MeasureInVisit(ImportedPerson(5).ID, 5));  // member 5's is open and recent
    ASSERT_TRUE(Serve(web, [&] { return Arrived("PUT mach-api/visits/9005/"); }));
    ASSERT_TRUE(QueuedSent(web));
    Idle();
    EXPECT_EQ(measured, std::vector<int>{ImportedPerson(5).ID});
    EXPECT_EQ(Count("POST mach-api/visits/"), 0u) << testing::PrintToString(Wire());
    EXPECT_EQ(Count("PUT mach-api/visits_activities/8051/"), 1u);
}

// The member's visit cannot be opened: the last-visit request gets no answer,
// or the service refuses the start of a new visit. The user is told and may
// measure without the visit (the test then waits to be sent on its own).
TEST_F(VisitTest, AVisitThatCannotBeOpenedIsToldAndOffersToMeasureWithoutIt) {
    Fault("GET", "/mach-api/visits/", "drop");
    ASSERT_NO_FATAL_FAILURE(HandOver(1, 30 * kMinute));
    ASSERT_TRUE(Serve(web, [&] { return messages.recorder->texts.size() == 1; }));
    const std::string question = platform::LoadStr(9566).substr(0, platform::LoadStr(9566).find("%s"));
    EXPECT_TRUE(messages.recorder->texts[0].starts_with(question)) << messages.recorder->texts[0];
    EXPECT_NE(messages.recorder->texts[0].find("localhost"), std::string::npos);  // why
    EXPECT_EQ(measuredWithoutVisit, std::vector<int>{ImportedPerson(1).ID});
    EXPECT_TRUE(measured.empty());

    Control("/control/fault?clear=1");
    Fault("POST", "/mach-api/visits/", "status=503");
    messages.recorder->answers.push_back(platform::MbResult::No);
    now = ServiceLogin() + 3.0 / 24;  // the open visit is stale: ended, and a new one refused
    ASSERT_TRUE(link.MeasureInVisit(ImportedPerson(1).ID, 1));
    ASSERT_TRUE(Serve(web, [&] { return messages.recorder->texts.size() == 2; }));
    EXPECT_TRUE(messages.recorder->texts[1].starts_with(question)) << messages.recorder->texts[1];
    EXPECT_NE(messages.recorder->texts[1].find("503"), std::string::npos);
    Idle();
    EXPECT_EQ(measuredWithoutVisit.size(), 1u);  // "No": nothing more
    EXPECT_TRUE(measured.empty());
    EXPECT_EQ(Count("POST mach-api/visits/"), 1u);
}

// The trainer has gone on to another member while the visit start of the
// first waits for the service's answer, which is then lost, or comes, read or
// unreadable: that start answers for the later hand-over in no way, which is
// measured in its own member's visit without a word about the first.
TEST_F(VisitTest, AVisitStartAnswersForNoOtherMembersHandOver) {
    web.SetAnswerTimeout(std::chrono::seconds(5));  // ample for the second hand-over to come first
    now = ServiceLogin() + 30 * kMinute;
    UseClock();
    ASSERT_NO_FATAL_FAILURE(ConnectAndImport());
    const struct {
        const char* fault;
        const char* gate;  // opened once the trainer went on: the start is answered
    } cases[] = {{"hold", nullptr}, {"hold=later", "later"}, {"hold=garbled:html", "garbled"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        now += 20.0 / 86400;  // past the hold of the case before
        measured.clear();
        messages.recorder->texts.clear();
        const std::size_t held = service.HeldFrom(user);
        const std::size_t ends = Count("PUT mach-api/visits/9005/");
        const std::size_t updates = Count("PUT mach-api/visits_activities/8051/");
        Fault("POST", "/mach-api/visits/", c.fault, 1);
        ASSERT_TRUE(link.MeasureInVisit(ImportedPerson(3).ID, 3));  // member 3 has no visit: one is started
        ASSERT_TRUE(Serve(web, [&] { return service.HeldFrom(user) == held + 1; }));
        ASSERT_TRUE(link.MeasureInVisit(ImportedPerson(5).ID, 5));  // member 5's visit is open and recent
        if (c.gate) Control(std::string("/control/release?gate=") + c.gate);
        ASSERT_TRUE(Serve(web, [&] { return Count("PUT mach-api/visits/9005/") == ends + 1; }))
            << testing::PrintToString(messages.recorder->texts);
        Idle();
        EXPECT_EQ(measured, std::vector<int>{ImportedPerson(5).ID});
        EXPECT_TRUE(measuredWithoutVisit.empty());
        EXPECT_EQ(Count("PUT mach-api/visits_activities/8051/"), updates + 1);
        EXPECT_TRUE(messages.recorder->texts.empty()) << testing::PrintToString(messages.recorder->texts);
        Release();
    }
}

// The database cannot note the moment a hand-over's visit start goes out:
// the start does not go (cut off on its way, nothing would keep the next
// hand-over from opening a second visit). The trainer reads that the visit
// was not opened, with the database's reason, and may measure without it;
// with the file taking the row again, the next hand-over opens one visit.
TEST_F(VisitTest, AVisitStartTheDatabaseCannotNoteDoesNotGoOut) {
    const std::string reason = "database or disk is full";
    const std::string when = " WHEN NEW.Key LIKE 'lost_answer:start_visit:%' BEGIN SELECT RAISE(ABORT, '" + reason + "'); END;";
    ASSERT_TRUE(Peer().Exec("CREATE TRIGGER refuse_insert BEFORE INSERT ON NetworkCache" + when +
                            "CREATE TRIGGER refuse_update BEFORE UPDATE ON NetworkCache" + when));
    messages.recorder->answers.push_back(platform::MbResult::No);
    ASSERT_NO_FATAL_FAILURE(HandOver(3, 30 * kMinute));  // member 3 has no visit: one is started
    ASSERT_TRUE(Serve(web, [&] { return !messages.recorder->texts.empty(); }));
    Idle();
    ASSERT_EQ(messages.recorder->texts.size(), 1u) << testing::PrintToString(messages.recorder->texts);
    const std::string& told = messages.recorder->texts[0];
    EXPECT_TRUE(told.starts_with(Head(9566))) << told;
    EXPECT_NE(told.find(Head(9656)), std::string::npos) << told;
    EXPECT_NE(told.find(reason), std::string::npos) << told;
    EXPECT_EQ(Count("POST mach-api/visits/"), 0u) << testing::PrintToString(Wire());
    EXPECT_TRUE(measured.empty());
    EXPECT_TRUE(measuredWithoutVisit.empty());  // "Nein"

    ASSERT_TRUE(Peer().Exec("DROP TRIGGER refuse_insert; DROP TRIGGER refuse_update;"));
    const int person = ImportedPerson(3).ID;
    ASSERT_TRUE(link.MeasureInVisit(person, 3));
    ASSERT_TRUE(Serve(web, [&] { return !measured.empty(); })) << testing::PrintToString(Wire());
    Idle();
    EXPECT_EQ(Count("POST mach-api/visits/"), 1u);
    EXPECT_EQ(measured, std::vector<int>{person});
    EXPECT_EQ(messages.recorder->texts.size(), 1u) << testing::PrintToString(messages.recorder->texts);
}

// The service answers the start of a visit with something that is not a
// visit: whether it opened one is not known, and the trainer is not told it
// was not opened. The next hand-over looks before it opens one.
TEST_F(VisitTest, AnUnreadableAnswerToAVisitStartIsNotToldAsAVisitNotOpened) {
    Fault("POST", "/mach-api/visits/", "html", 1);
    ASSERT_NO_FATAL_FAILURE(HandOver(3, 30 * kMinute));
    ASSERT_TRUE(Serve(web, [&] { return !messages.recorder->texts.empty(); }));
    EXPECT_TRUE(messages.recorder->texts[0].starts_with(Head(9667))) << messages.recorder->texts[0];
    EXPECT_TRUE(measuredWithoutVisit.empty());
    EXPECT_TRUE(measured.empty());

    const std::size_t looks = Count("GET mach-api/visits/?userid=3&last=1");
    ASSERT_TRUE(link.MeasureInVisit(ImportedPerson(3).ID, 3));
    ASSERT_TRUE(Serve(web, [&] { return Arrived("POST mach-api/visits_activities/"); }));
    EXPECT_EQ(Count("GET mach-api/visits/?userid=3&last=1"), looks + 1);
    EXPECT_EQ(measured, std::vector<int>{ImportedPerson(3).ID});
    EXPECT_EQ(messages.recorder->texts.size(), 1u) << testing::PrintToString(messages.recorder->texts);
}

// The service opens the visit but answers its start with more than the
// program reads: that says nothing about whether the visit was opened. The
// trainer is not told it was not opened nor offered to measure without it
// (which "Ja" would make a second visit of, sent later on its own); the next
// hand-over looks first and measures in the visit the service opened: one
// visit, one measurement, ended after it.
TEST_F(VisitTest, AVisitStartAnsweredWithMoreThanTheProgramReadsOpensNoSecondVisit) {
    ASSERT_NO_FATAL_FAILURE(HandOverWithItsStartAnswered("huge"));
    const std::string& told = messages.recorder->texts[0];
    EXPECT_TRUE(told.starts_with(Head(9667))) << told;
    EXPECT_NE(told.find(platform::FormatStr(platform::LoadStr(9529), {"32"})), std::string::npos) << told;
    EXPECT_TRUE(measuredWithoutVisit.empty());
    EXPECT_TRUE(measured.empty());
    ASSERT_EQ(LastVisitOfMember3().size(), 1u);  // the service opened it

    ASSERT_NO_FATAL_FAILURE(MeasuredInTheVisitTheServiceOpened(web, link, ImportedPerson(3).ID));
    EXPECT_EQ(messages.recorder->texts.size(), 1u) << testing::PrintToString(messages.recorder->texts);
}

// The service answers a visit start with more than the program reads, as
// though done, but did not open the visit. The trainer reads only that it is
// not known whether the visit was opened and that the next "Test durchführen"
// looks first; it does: it finds no visit, opens one and measures in it. One
// visit, one measurement, ended after it, and nothing else told.
TEST_F(VisitTest, AVisitStartAnsweredWithMoreThanTheProgramReadsThatOpenedNothingIsOpenedByTheNextHandOver) {
    ASSERT_NO_FATAL_FAILURE(HandOverWithItsStartAnswered("huge_undone"));
    EXPECT_EQ(messages.recorder->texts[0],
              "Die Antwort von KYR Quorvex auf das Öffnen des Besuchs konnte das Programm nicht lesen:\n"
              "Die Antwort des Webdienstes auf \"mach-api/visits/\" konnte nicht gelesen werden: die Antwort ist "
              "größer als 32 MB\n\n"
              "Ob der Besuch geöffnet wurde, ist nicht bekannt; es wird noch nicht gemessen. Bitte starten Sie die "
              "Messung noch einmal mit \"Test durchführen\". Das Programm sieht dann zuerst nach, ob der Besuch "
              "angelegt wurde, und misst darin; sonst öffnet es ihn neu.");
    EXPECT_TRUE(measuredWithoutVisit.empty());
    EXPECT_TRUE(measured.empty());
    EXPECT_TRUE(LastVisitOfMember3().empty());  // the service opened none
    EXPECT_EQ(Count("POST mach-api/visits/"), 1u);

    // The trainer starts the measurement again at once.
    const std::size_t looks = Count("GET mach-api/visits/?userid=3&last=1");
    const int person = ImportedPerson(3).ID;
    ASSERT_TRUE(link.MeasureInVisit(person, 3));
    ASSERT_TRUE(Serve(web, [&] {
        return Arrived("POST mach-api/visits_activities/") || messages.recorder->texts.size() > 1;
    })) << testing::PrintToString(Wire());
    ASSERT_EQ(messages.recorder->texts.size(), 1u) << testing::PrintToString(messages.recorder->texts);
    const int visit = BodyOf("POST mach-api/visits_activities/")["visit"];
    const std::string end = "PUT mach-api/visits/" + std::to_string(visit) + "/";
    ASSERT_TRUE(Serve(web, [&] { return Arrived(end); })) << testing::PrintToString(Wire());
    Idle();
    EXPECT_EQ(Count("GET mach-api/visits/?userid=3&last=1"), looks + 1);  // looked first
    EXPECT_EQ(Count("POST mach-api/visits/"), 2u);
    const nlohmann::json last = LastVisitOfMember3();
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0]["id"], visit);
    EXPECT_EQ(measured, std::vector<int>{person});
    EXPECT_TRUE(measuredWithoutVisit.empty());
    const nlohmann::json kept = VisitOnService(visit);
    ASSERT_EQ(kept["activities"].size(), 1u) << kept.dump();
    EXPECT_EQ(kept["activities"][0]["status"], "F");
    EXPECT_EQ(Count("POST mach-api/visits_activities/"), 1u);
    EXPECT_EQ(Count(end), 1u);
    EXPECT_EQ(BodyOf(end)["logout"], UtcText(now));
    EXPECT_EQ(messages.recorder->texts.size(), 1u) << testing::PrintToString(messages.recorder->texts);
    EXPECT_TRUE(manager->NetworkSendCache.empty());
}

// A write the service carries out but answers with more than the program
// reads: a hand-over's new measurement, its update of the visit's open
// measurement, its end of the visit, or the measurement of a stored test sent
// on its own. It may have been done: it is neither looked for nor sent again
// before the service could have carried it out (two answer time-outs), and
// the user is not told it was not done. Then it is looked for or sent as any
// write in doubt: one measurement in its visit, the visit ended.
struct TooLargeWrite {
    const char* name;
    int member;  // handed over; 0: a stored test of member 3 sent on its own
    const char* method;
    const char* path;  // answered with too much
    int visit;         // that holds the measurement (0: the one the send made)
};

void PrintTo(const TooLargeWrite& c, std::ostream* os) { *os << c.name; }

class TooLargeWriteTest : public VisitTest, public testing::WithParamInterface<TooLargeWrite> {
protected:
    // The link's clock ticks on a second at a time until `done`.
    bool Tick(const std::function<bool()>& done) {
        return Serve(web, [&] {
            if (done()) return true;
            now += 1.0 / 86400;
            link.OnTriggerTimer();
            return done();
        });
    }
};

TEST_P(TooLargeWriteTest, IsTakenAsMaybeDone) {
    const TooLargeWrite c = GetParam();
    const std::string line = std::string(c.method) + " " + std::string(c.path).substr(1);
    const std::string tooLarge = platform::FormatStr(platform::LoadStr(9529), {"32"});
    int visit = c.visit;
    if (c.member > 0) {
        Fault(c.method, c.path, "huge", 1);
        ASSERT_NO_FATAL_FAILURE(HandOver(c.member, 30 * kMinute));
        ASSERT_TRUE(Serve(web, [&] { return Arrived(line); }));
        ASSERT_TRUE(QueuedSent(web));  // its answer is handled
        ASSERT_EQ(messages.recorder->texts.size(), 1u) << testing::PrintToString(messages.recorder->texts);
    } else {
        ASSERT_NO_FATAL_FAILURE(ConnectToSendStoredTests(std::chrono::seconds(30)));
        CKyrCompleteVavovuTest* stored = StoredTest(3, 45);
        ASSERT_NE(stored, nullptr);
        Fault(c.method, c.path, "huge", 1);
        link.SendTestToWebService(stored);
        ASSERT_EQ(messages.recorder->texts.size(), 1u) << testing::PrintToString(messages.recorder->texts);
        EXPECT_TRUE(messages.recorder->texts[0].starts_with(Head(9574))) << messages.recorder->texts[0];
        visit = LastVisitOfMember3()[0]["id"];
    }
    EXPECT_NE(messages.recorder->texts[0].find(tooLarge), std::string::npos) << messages.recorder->texts[0];
    const std::string look = "GET mach-api/visits/" + std::to_string(visit) + "/";
    const std::string end = "PUT mach-api/visits/" + std::to_string(visit) + "/";

    const platform::TDateTime due = now + 59.0 / 86400;
    ASSERT_TRUE(Tick([&] { return now >= due; }));
    ASSERT_TRUE(QueuedSent(web));
    EXPECT_EQ(Count(line), 1u) << testing::PrintToString(Wire());
    EXPECT_EQ(Count(look), 0u) << testing::PrintToString(Wire());

    const bool handedOver = c.member > 0;  // a stored test's visit goes out ended
    ASSERT_TRUE(Tick([&] { return manager->NetworkSendCache.empty() && (!handedOver || Arrived(end)); }))
        << testing::PrintToString(Wire());
    Idle();
    const nlohmann::json kept = VisitOnService(visit);
    ASSERT_EQ(kept["activities"].size(), 1u) << kept.dump();
    EXPECT_EQ(kept["activities"][0]["status"], "F");
    EXPECT_EQ(kept["activities"][0]["comments"], "nach dem Training");
    EXPECT_FALSE(kept["logout"].is_null());
    EXPECT_EQ(Count("POST mach-api/visits_activities/"), c.visit == 9005 ? 0u : 1u) << testing::PrintToString(Wire());
    EXPECT_EQ(Count("POST mach-api/visits/"), handedOver ? 0u : 1u);
    EXPECT_EQ(messages.recorder->texts.size(), 1u) << testing::PrintToString(messages.recorder->texts);
    EXPECT_EQ(Peer().Count("NetworkSendCache"), 0);
}

INSTANTIATE_TEST_SUITE_P(Writes, TooLargeWriteTest,
                         testing::Values(TooLargeWrite{"new_measurement", 1, "POST", "/mach-api/visits_activities/", 9001},
                                         TooLargeWrite{"measurement_update", 5, "PUT", "/mach-api/visits_activities/8051/", 9005},
                                         TooLargeWrite{"visit_end", 5, "PUT", "/mach-api/visits/9005/", 9005},
                                         TooLargeWrite{"stored_tests_measurement", 0, "POST", "/mach-api/visits_activities/", 0}),
                         [](const testing::TestParamInfo<TooLargeWrite>& info) { return std::string(info.param.name); });

// A hand-over's visit start whose answer is lost: a gateway answers 502 or
// 504 at once and the service opens the visit later, or the service opens it
// only after the link gave up waiting, while the trainer has measured the
// member again. The trainer reads that it is not known whether the visit was
// opened, and from when to measure again; measuring again before the service
// opened it opens no second visit, also after a restart. Once the service has
// opened it, the next hand-over finds it and takes the test in it: one visit,
// one measurement, the visit ended after it.
struct LostVisitStart {
    const char* fault;     // on the start's POST
    bool againOnItsWay;    // the trainer measures the member again while the start waits for its answer
    bool restart;          // the program starts again after the trainer was told
};

class LostVisitStartTest : public VisitTest, public testing::WithParamInterface<LostVisitStart> {};

TEST_P(LostVisitStartTest, BecomesOneVisitWithOneMeasurement) {
    const LostVisitStart c = GetParam();
    // Ample for the trainer's second hand-over to come while the start waits.
    const std::chrono::seconds timeout(c.againOnItsWay ? 5 : 1);
    web.SetAnswerTimeout(timeout);
    Control("/control/visit?userid=3&created=1");  // member 3's last visit: the one the link made, once made
    Fault("POST", "/mach-api/visits/", c.fault, 1);
    ASSERT_NO_FATAL_FAILURE(HandOver(3, 30 * kMinute));  // member 3 has no visit: one is started
    const int person = ImportedPerson(3).ID;
    if (c.againOnItsWay) {
        ASSERT_TRUE(Serve(web, [&] { return service.HeldFrom(user) == 1; }));
        ASSERT_TRUE(link.MeasureInVisit(person, 3));
    }
    ASSERT_TRUE(Serve(web, [&] { return !messages.recorder->texts.empty(); }));
    Idle();
    // Two answer time-outs after it went out, on the link's clock.
    auto& dates = DateTimeHelper::GetInstance();
    const std::string until = platform::FormatDateTime(
        "hh:nn:ss", dates.UtcToLocal(dates.LocalToUtc(now) + 2.0 * timeout.count() / 86400));
    ASSERT_EQ(messages.recorder->texts.size(), 1u) << testing::PrintToString(messages.recorder->texts);
    EXPECT_TRUE(messages.recorder->texts[0].starts_with(Head(9665))) << messages.recorder->texts[0];
    EXPECT_NE(messages.recorder->texts[0].find(until + " Uhr"), std::string::npos) << messages.recorder->texts[0];
    EXPECT_TRUE(measured.empty());
    EXPECT_TRUE(measuredWithoutVisit.empty());

    CKyrWebCtrl* running = &web;
    CKyrQuorvexBrowserLink* measuring = &link;
    Program restarted;
    if (c.restart) {
        link.Disconnect();
        manager = OpenManager();
        ASSERT_NO_FATAL_FAILURE(StartAgain(restarted, timeout));
        running = restarted.web.get();
        measuring = restarted.link.get();
    }

    // Measured again before the service has opened the visit.
    ASSERT_TRUE(measuring->MeasureInVisit(person, 3));
    ASSERT_TRUE(Serve(*running, [&] { return messages.recorder->texts.size() == 2; }))
        << testing::PrintToString(Wire());
    EXPECT_EQ(messages.recorder->texts[1], platform::FormatStr(platform::LoadStr(9666), {until}));
    EXPECT_EQ(Count("POST mach-api/visits/"), 1u);
    EXPECT_TRUE(measured.empty());

    ASSERT_NO_FATAL_FAILURE(MeasuredInTheVisitTheServiceOpened(*running, *measuring, person));
    EXPECT_EQ(messages.recorder->texts.size(), 2u) << testing::PrintToString(messages.recorder->texts);
}

INSTANTIATE_TEST_SUITE_P(Faults, LostVisitStartTest,
                         testing::Values(LostVisitStart{"gateway=504", false, false},
                                         LostVisitStart{"hold", true, false},
                                         LostVisitStart{"gateway=502", false, true},
                                         LostVisitStart{"hold", true, true}),
                         [](const testing::TestParamInfo<LostVisitStart>& info) {
                             std::string name = std::string(info.param.fault) + (info.param.againOnItsWay ? "_again" : "") +
                                                (info.param.restart ? "_restart" : "");
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

// The program ends while a hand-over's visit start is on its way to a busy
// service, which opens the visit after that: the program is killed, or its
// window is closed 5 s after the start went out. After the next start the
// member is measured again: no second visit is opened before the service
// could have opened the first (two answer time-outs after it went out), and
// once it has, the test goes into it: one visit, one measurement.
class EndedVisitStartTest : public VisitTest, public testing::WithParamInterface<bool> {};  // killed, or closed

TEST_P(EndedVisitStartTest, TheNextStartOpensNoSecondVisit) {
    now = ServiceLogin() + 30 * kMinute;
    UseClock();
    ASSERT_NO_FATAL_FAILURE(ConnectAndImport());
    const int person = ImportedPerson(3).ID;
    link.Disconnect();
    manager.reset();  // the program that ends has the file to itself
    Control("/control/visit?userid=3&created=1");
    Fault("POST", "/mach-api/visits/", "hold", 1);
    const platform::TDateTime sentAt = now;

    if (GetParam()) {
        killed::Child program([&](int) {
            manager = OpenManager();
            Program killedOne;
            StartAgain(killedOne, std::chrono::seconds(30));
            killedOne.link->MeasureInVisit(person, 3);
            for (;;) killedOne.web->WaitForReport(std::chrono::milliseconds(100));
        });
        ASSERT_TRUE(program.Started());
        ASSERT_TRUE(service.WaitForHeld(user, 1));  // the visit start is on its way
        program.Kill();
    } else {
        manager = OpenManager();
        Program closing;
        ASSERT_NO_FATAL_FAILURE(StartAgain(closing, std::chrono::seconds(30)));
        ASSERT_TRUE(closing.link->MeasureInVisit(person, 3));
        ASSERT_TRUE(Serve(*closing.web, [&] { return service.HeldFrom(user) == 1; }));
        now += 5.0 / 86400;
        closing.link->Disconnect();  // the window closes
        EXPECT_TRUE(messages.recorder->texts.empty()) << testing::PrintToString(messages.recorder->texts);
    }

    manager = OpenManager();  // the next start
    now += 0.5 / 86400;
    Program restarted;
    ASSERT_NO_FATAL_FAILURE(StartAgain(restarted, std::chrono::seconds(30)));
    ASSERT_TRUE(restarted.link->MeasureInVisit(person, 3));
    ASSERT_TRUE(Serve(*restarted.web, [&] { return !messages.recorder->texts.empty(); }))
        << testing::PrintToString(Wire());
    auto& dates = DateTimeHelper::GetInstance();
    const std::string until = platform::FormatDateTime("hh:nn:ss", dates.UtcToLocal(dates.LocalToUtc(sentAt) + 60.0 / 86400));
    EXPECT_EQ(messages.recorder->texts[0], platform::FormatStr(platform::LoadStr(9666), {until}));
    EXPECT_EQ(Count("POST mach-api/visits/"), 1u);

    ASSERT_NO_FATAL_FAILURE(MeasuredInTheVisitTheServiceOpened(*restarted.web, *restarted.link, person));
    EXPECT_EQ(messages.recorder->texts.size(), 1u) << testing::PrintToString(messages.recorder->texts);
}

INSTANTIATE_TEST_SUITE_P(Ends, EndedVisitStartTest, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "killed" : "closed"; });

// Member 5's open visit holds the measurement to do. The trainer measures
// the member; the update that records the test does not come back (a
// gateway's 504 at once, the service carrying it out later or never, or no
// answer in time), and the end of the visit waits behind it; or the program
// is killed while the update is on its way and starts again. The trainer
// measures the member again meanwhile, and the service still shows the visit
// open and its measurement to do. The first test goes into that activity as
// it was made, the visit is ended after it, and the second test goes into a
// new visit, ended too, as if the first update had landed: each test once
// on the service, in its own visit.
struct SecondHandOver {
    const char* name;
    const char* fault;   // on the first update
    const char* gate;    // opened once the trainer measured again (none: Release)
    bool carriedOut;     // the service carries the first update out at last
    bool killed;         // the program is killed while the update is on its way
    int timeout;         // seconds the link waits for an answer
};

void PrintTo(const SecondHandOver& c, std::ostream* os) { *os << c.name; }

class SecondHandOverTest : public VisitTest, public testing::WithParamInterface<SecondHandOver> {
protected:
    static void IdleOn(CKyrWebCtrl& running) {
        for (int i = 0; i < 6; ++i) running.WaitForReport(std::chrono::milliseconds(100));
    }
};

TEST_P(SecondHandOverTest, LeavesEachTestOnceInItsOwnVisit) {
    const SecondHandOver c = GetParam();
    const std::chrono::seconds timeout(c.timeout);
    web.SetAnswerTimeout(timeout);
    now = ServiceLogin() + 30 * kMinute;
    UseClock();
    Control("/control/visit?userid=5&kept=1");  // the service shows what was carried out
    Fault("PUT", "/mach-api/visits_activities/8051/", c.fault, 1);
    const std::string update = "PUT mach-api/visits_activities/8051/", end = "PUT mach-api/visits/9005/";
    const platform::TDateTime firstAt = now;
    ASSERT_NO_FATAL_FAILURE(ConnectAndImport());
    const int person = ImportedPerson(5).ID;

    CKyrWebCtrl* running = &web;
    CKyrQuorvexBrowserLink* measuring = &link;
    Program restarted;
    if (c.killed) {
        link.Disconnect();
        manager.reset();  // the program that is killed has the file to itself
        killed::Child program([&](int) {
            manager = OpenManager();
            Program killedOne;
            StartAgain(killedOne, timeout);
            killedOne.link->MeasureInVisit(person, 5);
            for (;;) killedOne.web->WaitForReport(std::chrono::milliseconds(100));
        });
        ASSERT_TRUE(program.Started());
        ASSERT_TRUE(service.WaitForHeld(user, 1));  // the update is on its way
        program.Kill();
        manager = OpenManager();
        now += 0.5 / 86400;
        ASSERT_NO_FATAL_FAILURE(StartAgain(restarted, timeout));
        running = restarted.web.get();
        measuring = restarted.link.get();
    } else {
        ASSERT_TRUE(link.MeasureInVisit(person, 5));
        ASSERT_TRUE(Serve(web, [&] { return Arrived(update) && AnswerLost(); })) << testing::PrintToString(Wire());
        ASSERT_EQ(measured, std::vector<int>{person});
        EXPECT_EQ(manager->NetworkSendCache.size(), 2u);  // the update, the end behind it
        now += timeout.count() / 3.0 / 86400;             // the update is still held
    }

    // Measured again: the service shows the visit as it was before.
    const platform::TDateTime secondAt = now;
    const std::size_t visitsBefore = Count("POST mach-api/visits/");
    ASSERT_TRUE(measuring->MeasureInVisit(person, 5));
    ASSERT_TRUE(Serve(*running, [&] { return measured.size() == (c.killed ? 1u : 2u) && QueuedSent(*running); }))
        << testing::PrintToString(Wire());
    IdleOn(*running);
    EXPECT_EQ(Count(update), 1u) << "the first update waits: nothing of it went again";
    if (!c.killed) {
        // The trainer sends the first test with "Send to KYR Quorvex"
        // meanwhile: it is told that the measurement waits, and nothing goes.
        CKyrCompleteVavovuTest first = MakeTest(person);
        first.Created = firstAt - 5 * kMinute;
        CKyrCompleteVavovuTest* stored = manager->AddTest(first);
        ASSERT_NE(stored, nullptr);
        const std::size_t writes = Count(update) + CountStartingWith("POST ");
        link.SendTestToWebService(stored);
        EXPECT_EQ(messages.recorder->texts, std::vector<std::string>{platform::LoadStr(9572)});
        EXPECT_EQ(Count(update) + CountStartingWith("POST "), writes) << testing::PrintToString(Wire());
        messages.recorder->texts.clear();
    }

    if (c.gate) {
        Control(std::string("/control/release?gate=") + c.gate);
        ASSERT_TRUE(c.carriedOut || service.WaitForLost(user, 1));
    } else {
        Release();  // a gateway's or a busy service's request is carried out now
    }
    // Once the service could have carried out the first update, it is sent
    // again as it was made, then the visit's end.
    ASSERT_TRUE(Serve(*running, [&] {
        now += 1.0 / 86400;
        measuring->OnTriggerTimer();
        return Arrived(end) && manager->NetworkSendCache.empty();
    })) << testing::PrintToString(Wire());
    IdleOn(*running);

    const nlohmann::json last = WebCtrlTest::Control("/mach-api/visits/?userid=5&last=1", user);
    ASSERT_EQ(last.size(), 1u);
    const int second = last[0]["id"];
    EXPECT_NE(second, 9005) << "no new visit for the second test";
    std::vector<int> visits{9005};
    if (second != 9005) visits.push_back(second);
    EXPECT_EQ(Count("POST mach-api/visits/"), visitsBefore + 1);
    EXPECT_EQ(VisitsHolding(firstAt - 5 * kMinute, visits), (std::map<int, int>{{9005, 1}}));
    EXPECT_EQ(VisitsHolding(secondAt - 5 * kMinute, visits), (std::map<int, int>{{second, 1}}));
    EXPECT_EQ(VisitOnService(9005)["activities"].size(), 1u);
    EXPECT_EQ(VisitOnService(9005)["logout"], UtcText(firstAt));
    EXPECT_EQ(Count(end), 1u);
    const std::vector<std::string> wire = Wire();
    const auto lastUpdate = std::find(wire.rbegin(), wire.rend(), update);
    EXPECT_TRUE(lastUpdate != wire.rend() && std::find(wire.rbegin(), lastUpdate, end) != lastUpdate)
        << "the visit ended before its measurement: " << testing::PrintToString(wire);
    if (second != 9005) {
        EXPECT_EQ(VisitOnService(second)["activities"].size(), 1u);
        EXPECT_EQ(VisitOnService(second)["logout"], UtcText(secondAt));
        EXPECT_EQ(Count("PUT mach-api/visits/" + std::to_string(second) + "/"), 1u);
    }
    EXPECT_EQ(Peer().Count("NetworkSendCache"), 0);
    EXPECT_TRUE(measuredWithoutVisit.empty());
    EXPECT_TRUE(messages.recorder->texts.empty()) << testing::PrintToString(messages.recorder->texts);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SecondHandOverTest,
    testing::Values(SecondHandOver{"answered_504_never_carried_out", "status=504", nullptr, false, false, 30},
                    SecondHandOver{"answered_504_carried_out_later", "gateway=504", nullptr, true, false, 30},
                    SecondHandOver{"no_answer_in_time_carried_out_later", "hold", nullptr, true, false, 5},
                    SecondHandOver{"no_answer_in_time_never_carried_out", "lost=gone", "gone", false, false, 5},
                    SecondHandOver{"killed_on_its_way_carried_out_later", "hold", nullptr, true, true, 30},
                    SecondHandOver{"killed_on_its_way_never_carried_out", "lost=gone", "gone", false, true, 30}),
    [](const testing::TestParamInfo<SecondHandOver>& info) { return info.param.name; });

// Member 5's open visit holds the measurement to do here and an activity
// started on another machine. The trainer measures the member and keeps the
// visit open ("Nein"); the update that records the test is answered 504 and
// held. Measured again, the service still shows the measurement to do: the
// second test goes beside the first as a new measurement of the visit, the
// trainer is asked again, and "Ja" ends the visit once both are in it.
TEST_F(VisitTest, ASecondTestInAVisitKeptOpenGoesBesideTheWaitingFirst) {
    web.SetAnswerTimeout(std::chrono::seconds(30));
    now = ServiceLogin() + 30 * kMinute;
    UseClock();
    Control("/control/visit?userid=5&kept=1&elsewhere=1");
    Fault("PUT", "/mach-api/visits_activities/8051/", "status=504", 1);
    const std::string update = "PUT mach-api/visits_activities/8051/", end = "PUT mach-api/visits/9005/";
    const std::string create = "POST mach-api/visits_activities/";
    const platform::TDateTime firstAt = now;
    ASSERT_NO_FATAL_FAILURE(ConnectAndImport());
    const int person = ImportedPerson(5).ID;
    messages.recorder->answers.push_back(platform::MbResult::No);
    ASSERT_TRUE(link.MeasureInVisit(person, 5));
    ASSERT_TRUE(Serve(web, [&] { return Arrived(update) && AnswerLost(); })) << testing::PrintToString(Wire());
    EXPECT_EQ(manager->NetworkSendCache.size(), 1u);  // the update; the visit stays open

    now += 10.0 / 86400;
    const platform::TDateTime secondAt = now;
    messages.recorder->answers.push_back(platform::MbResult::Yes);
    ASSERT_TRUE(link.MeasureInVisit(person, 5));
    ASSERT_TRUE(Serve(web, [&] { return measured.size() == 2 && QueuedSent(web); })) << testing::PrintToString(Wire());
    Idle();
    EXPECT_EQ(Count(update), 1u);
    EXPECT_EQ(Count("POST mach-api/visits/"), 0u);
    EXPECT_EQ(messages.recorder->texts, std::vector<std::string>(2, platform::LoadStr(9562)));

    ASSERT_TRUE(Serve(web, [&] {
        now += 1.0 / 86400;
        link.OnTriggerTimer();
        return Arrived(end) && manager->NetworkSendCache.empty();
    })) << testing::PrintToString(Wire());
    Idle();
    EXPECT_EQ(VisitsHolding(firstAt - 5 * kMinute, {9005}), (std::map<int, int>{{9005, 1}}));
    EXPECT_EQ(VisitsHolding(secondAt - 5 * kMinute, {9005}), (std::map<int, int>{{9005, 1}}));
    const nlohmann::json visit = VisitOnService(9005);
    ASSERT_EQ(visit["activities"].size(), 3u);
    EXPECT_EQ(visit["activities"][0]["start_time"], UtcText(firstAt - 5 * kMinute));  // 8051, as first made
    EXPECT_EQ(visit["logout"], UtcText(secondAt));
    EXPECT_EQ(Count(end), 1u);
    EXPECT_EQ(Count(create), 1u);
    const std::vector<std::string> wire = Wire();
    const auto at = [&](const std::string& line) { return std::find(wire.rbegin(), wire.rend(), line).base(); };
    EXPECT_TRUE(at(end) > at(update) && at(end) > at(create)) << "ended before its measurements: "
                                                              << testing::PrintToString(wire);
    EXPECT_EQ(Peer().Count("NetworkSendCache"), 0);
    EXPECT_EQ(messages.recorder->texts.size(), 2u) << testing::PrintToString(messages.recorder->texts);
}

namespace {

// The process's time zone for the life of the object; the one before comes back after.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) saved = old, hadZone = true;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedTimeZone() {
        if (hadZone)
            setenv("TZ", saved.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::string saved;
    bool hadZone = false;
};

}  // namespace

// Measuring in Berlin on the days summer time begins and ends, with a fixed
// clock: the age of a visit is the time that really passed, and the times
// taken from the clock go out as the instants they are.
class ClockChangeTest : public VisitTest {
protected:
    // The worker ends before the zone is restored.
    void TearDown() override { link.Disconnect(); }

    // Member `memberId`'s last visit, open, was logged in at `instant` (UTC).
    void CheckedInAt(int memberId, const std::string& instant) {
        Control("/control/visit?userid=" + std::to_string(memberId) + "&login=" + instant);
    }
    // At `instant` (UTC) the link connects and member `memberId` is handed over.
    void HandOverAt(int memberId, const std::string& instant) {
        utcNow = DateTimeHelper::GetInstance().ParseIsoDateTime(instant);
        now = DateTimeHelper::GetInstance().UtcToLocal(utcNow);
        web.SetUtcClock([this] { return utcNow; });
        web.SetSteadyClock(SteadyOn(utcNow));
        link.SetUtcClock([this] { return utcNow; });
        ASSERT_NO_FATAL_FAILURE(ConnectAndImport());
        ASSERT_TRUE(link.MeasureInVisit(ImportedPerson(memberId).ID, memberId));
    }

    ScopedTimeZone zone{"Europe/Berlin"};
    platform::TDateTime utcNow = 0;
};

// 28 March 2027: at 02:00 the clocks go on to 03:00. Checked in at 01:30
// (00:30 UTC), measured at 04:15 (02:15 UTC): 1 h 45 later, though the clock
// on the wall moved on 2 h 45. The visit takes the test, and ends now.
TEST_F(ClockChangeTest, WhenSummerTimeBeginsAVisitOpened1h45AgoTakesTheTest) {
    CheckedInAt(5, "2027-03-28T00:30:00.000Z");
    ASSERT_NO_FATAL_FAILURE(HandOverAt(5, "2027-03-28T02:15:00.000Z"));
    ASSERT_EQ(platform::FormatDateTime("hh:nn", now), "04:15");
    ASSERT_TRUE(Serve(web, [&] { return Arrived("PUT mach-api/visits/9005/"); }))
        << testing::PrintToString(Wire());
    ASSERT_EQ(measured, std::vector<int>{ImportedPerson(5).ID});
    EXPECT_EQ(Count("PUT mach-api/visits_activities/8051/"), 1u);
    EXPECT_EQ(Count("POST mach-api/visits/"), 0u);
    EXPECT_EQ(BodyOf("PUT mach-api/visits_activities/8051/")["start_time"], "2027-03-28T02:10:00.000Z");
    const nlohmann::json ended = BodyOf("PUT mach-api/visits/9005/");
    EXPECT_EQ(ended["login"], "2027-03-28T00:30:00.000Z");
    EXPECT_EQ(ended["logout"], "2027-03-28T02:15:00.000Z");
    Idle();
    EXPECT_EQ(Count("PUT mach-api/visits/9005/"), 1u);
}

// 31 October 2027: at 03:00 the clocks go back to 02:00, so 02:00 to 03:00
// comes twice. Checked in at 01:15 (23:15 UTC the day before), measured at
// 02:30 the second time round (01:30 UTC): 2 h 15 later, though the clock on
// the wall moved on 1 h 15. The visit ends two hours after its check-in and a
// new one, checked in now, takes the test.
TEST_F(ClockChangeTest, WhenSummerTimeEndsAVisitOpened2h15AgoIsEndedAndANewOneTakesTheTest) {
    CheckedInAt(5, "2027-10-30T23:15:00.000Z");
    ASSERT_NO_FATAL_FAILURE(HandOverAt(5, "2027-10-31T01:30:00.000Z"));
    ASSERT_EQ(platform::FormatDateTime("hh:nn", now), "02:30");
    ASSERT_TRUE(Serve(web, [&] { return Arrived("POST mach-api/visits_activities/"); }))
        << testing::PrintToString(Wire());
    const nlohmann::json stale = BodyOf("PUT mach-api/visits/9005/");
    EXPECT_EQ(stale["login"], "2027-10-30T23:15:00.000Z");
    EXPECT_EQ(stale["logout"], "2027-10-31T01:15:00.000Z");
    EXPECT_EQ(BodyOf("POST mach-api/visits/")["login"], "2027-10-31T01:30:00.000Z");
    EXPECT_EQ(Count("PUT mach-api/visits_activities/8051/"), 0u);

    const nlohmann::json activity = BodyOf("POST mach-api/visits_activities/");
    const std::string newVisit = "PUT mach-api/visits/" + std::to_string(activity["visit"].get<int>()) + "/";
    ASSERT_TRUE(Serve(web, [&] { return Arrived(newVisit); })) << testing::PrintToString(Wire());
    EXPECT_EQ(BodyOf(newVisit)["login"], "2027-10-31T01:30:00.000Z");
    EXPECT_EQ(BodyOf(newVisit)["logout"], "2027-10-31T01:30:00.000Z");
    // The test's own time is the local time the database keeps (02:25), which
    // the repeated hour holds twice; it goes out as the earlier instant.
    EXPECT_EQ(activity["start_time"], "2027-10-31T00:25:00.000Z");
    Idle();
    EXPECT_EQ(Count("POST mach-api/visits/"), 1u);
    EXPECT_EQ(Count("PUT mach-api/visits/9005/"), 1u);
}

// The create of the measurement fails while the end of its visit waits in the
// queue behind it: the connection dropped after the service stored it, or the
// service refused it. The end stays behind the create and goes out after it,
// once; the measurement is in the visit once.
class VisitEndAfterFailedCreateTest : public VisitTest, public testing::WithParamInterface<const char*> {};

TEST_P(VisitEndAfterFailedCreateTest, TheVisitEndsOnlyAfterItsMeasurement) {
    Fault("POST", "/mach-api/visits_activities/", GetParam(), 1);
    ASSERT_NO_FATAL_FAILURE(HandOver(5, 121 * kMinute));  // a new visit takes the test as a new activity
    ASSERT_TRUE(Serve(web, [&] { return Arrived("POST mach-api/visits_activities/"); }));
    const int visit = BodyOf("POST mach-api/visits_activities/")["visit"];
    const std::string end = "PUT mach-api/visits/" + std::to_string(visit) + "/";
    // The trigger timer ticks a second of the link's clock whenever the link
    // waits out the pause after a failure, or a write whose answer was lost
    // waits until the service could have carried it out.
    ASSERT_TRUE(Serve(web, [&] {
        if (link.IsPausing() || web.IsHoldingWrites()) {
            now += 1.0 / 86400;
            link.OnTriggerTimer();
        }
        return Arrived(end) && manager->NetworkSendCache.empty();
    })) << testing::PrintToString(Wire());
    Idle();
    const std::vector<std::string> wire = Wire();
    const auto last = [&](const std::string& line) {
        for (std::size_t i = wire.size(); i > 0; --i)
            if (wire[i - 1] == line) return static_cast<long>(i - 1);
        return -1L;
    };
    EXPECT_GT(last(end), last("POST mach-api/visits_activities/")) << testing::PrintToString(wire);
    EXPECT_GT(last(end), last("GET mach-api/visits/" + std::to_string(visit) + "/")) << testing::PrintToString(wire);
    EXPECT_EQ(Count(end), 1u);
    EXPECT_EQ(VisitOnService(visit)["activities"].size(), 1u);
    EXPECT_EQ(BodyOf(end)["logout"], UtcText(ServiceLogin() + 121 * kMinute));
    EXPECT_EQ(Peer().Count("NetworkSendCache"), 0);
}

INSTANTIATE_TEST_SUITE_P(Failures, VisitEndAfterFailedCreateTest, testing::Values("drop", "status=503"));
