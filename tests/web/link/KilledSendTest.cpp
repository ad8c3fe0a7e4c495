// The program killed (SIGKILL, as a crash or a pulled plug ends it) while a
// write to the service is on its way: a hand-over's queued writes and the
// user's own "Send to KYR Quorvex". The program runs in a child process on
// the same database file; the next start is this process. Whether the
// service carried the write out after the kill or never got it, the next
// start leaves one visit and one measurement, and the visit ended.
#include "FileSystemWithout.h"
#include "LinkFixture.h"
#include "ProgramRun.h"

#include "support/KilledWriter.h"
#include "web/link/DoubtRecord.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <thread>

namespace {

const platform::TDateTime kMinute = 1.0 / (24 * 60);
const platform::TDateTime kSecond = 1.0 / 86400;

// What the trainer reads when the record of writes in doubt cannot be (all)
// read or kept, for the reason `why`: asked to check the file and the rights
// of its folder only where they refused.
std::string RecordNotice(const std::string& why, bool refused) {
    return "Die Vermerke des Programms über Daten, die vielleicht noch bei KYR Quorvex ankommen, lassen sich nicht "
           "alle lesen oder schreiben:\n" +
           why +
           "\n\nDiese Vermerke gelten für jede Datenbank: Ohne sie weiß das Programm nach einem Neustart mit einer "
           "anderen Datenbank nichts von diesen Daten, und KYR Quorvex könnte eine Messung von dort noch durch eine "
           "ältere ersetzen oder einen Besuch doppelt öffnen. Die Daten selbst bleiben in ihrer Datenbank "
           "gespeichert." +
           (refused ? " Bitte prüfen Sie die Datei und die Rechte ihres Ordners." : "");
}

}  // namespace

class KilledSendTest : public LinkTest {
protected:
    // One run of the program on the database file, on the test's clock `now`
    // (local time); its tests are taken five minutes before, with the notes
    // `note`.
    struct Program : ProgramRun {
        Program(KilledSendTest& test, CKyrBDataManager& data)
            : ProgramRun(
                  *test.settings, data, [&test] { return DateTimeHelper::GetInstance().LocalToUtc(test.now); },
                  SteadyOn(test.now), [&test](CKyrCompleteVavovuTest& made) {
                      made.Created = test.now - 5 * kMinute;
                      made.AdditionalInfo = test.note;
                  }) {}
    };

    // The program, started on the file and running `work`, then serving its
    // link until it is killed. This process keeps no connection to the file
    // meanwhile.
    std::unique_ptr<killed::Child> Run(const std::function<void(Program&)>& work) {
        manager.reset();
        return std::make_unique<killed::Child>([this, work](int) {
            auto data = OpenManager();
            Program program(*this, *data);
            if (!program.Start()) _exit(3);
            work(program);
            for (;;) program.Web.WaitForReport(std::chrono::milliseconds(100));
        });
    }
    // The next start, on the same file (or where it was moved), a moment
    // after the kill.
    std::unique_ptr<Program> Restart(const std::filesystem::path& file = {}) {
        manager = file.empty() ? OpenManager() : OpenManager(file);
        now += 0.5 * kSecond;
        auto program = std::make_unique<Program>(*this, *manager);
        EXPECT_TRUE(program->Start()) << testing::PrintToString(messages.recorder->texts);
        return program;
    }
    // A first run on the file, half an hour after the service's logins: the
    // import makes its persons.
    void FirstRun() {
        now = ServiceLogin() + 30 * kMinute;
        manager = OpenManager();
        Program first(*this, *manager);
        ASSERT_TRUE(first.Start());
    }
    // The program's trigger timer ticks on by a second of its clock until `done`.
    bool Tick(Program& program, const std::function<bool()>& done) {
        return Serve(program.Web, [&] {
            now += kSecond;
            program.Link.OnTriggerTimer();
            return done();
        });
    }
    // Member 5 measured in a run that counts the update of activity 8051
    // made elsewhere as landed: the test goes into visit 9005 beside it,
    // never into 8051, and the visit is ended.
    void MeasuredBeside8051(Program& program) {
        ASSERT_TRUE(program.Link.MeasureInVisit(program.PersonOf(5), 5));
        ASSERT_TRUE(Serve(program.Web, [&] {
            return Count("PUT mach-api/visits/9005/") == 1u && program.Data.NetworkSendCache.empty();
        })) << testing::PrintToString(Wire());
        EXPECT_EQ(Count("PUT mach-api/visits_activities/8051/"), 0u);
        EXPECT_EQ(Count("POST mach-api/visits_activities/"), 1u);
    }
    static void Idle(Program& program) {
        for (int i = 0; i < 6; ++i) program.Web.WaitForReport(std::chrono::milliseconds(100));
    }
    // The body of the last request of this test sent as `line`.
    nlohmann::json LastBodyOf(const std::string& line) const {
        nlohmann::json body;
        for (const auto& entry : service.ArrivedFrom(user))
            if (Line(entry) == line) body = nlohmann::json::parse(entry["body"].get<std::string>());
        return body;
    }
    // Member 3's visits on the service made for the test taken at `created`.
    nlohmann::json LastVisitOfMember3() { return WebCtrlTest::Control("/mach-api/visits/?userid=3&last=1", user); }
    std::size_t VisitsLoggedInAt(platform::TDateTime created) const {
        std::size_t made = 0;
        for (const auto& entry : service.ArrivedFrom(user))
            if (Line(entry) == "POST mach-api/visits/" &&
                nlohmann::json::parse(entry["body"].get<std::string>())["login"] == UtcText(created))
                ++made;
        return made;
    }
    // A stored test of member 3's person, taken on 1 June 2024 at 17:`minute`.
    int StoredTest(int minute) {
        CKyrCompleteVavovuTest made(&ImportedPerson(3));
        made.Created = platform::EncodeDateTime(2024, 6, 1, 17, minute, 0);
        made.SetWeight(72.5);
        const CKyrCompleteVavovuTest* stored = manager->AddTest(made);
        return stored ? stored->ID : -1;
    }
    CKyrCompleteVavovuTest* TestById(CKyrBDataManager& data, int id) {
        CKyrPerson* person = data.FindPerson(data.FindQuorvexLink(3)->GetLocalId());
        data.LoadPersonTests(person);
        return data.FindTestById(id);
    }
    // The held request is carried out now, or it is lost for good; waits
    // until the service shows it.
    void Settle(bool carriedOut, const std::string& gate, std::size_t lostBefore) {
        if (carriedOut) return Release();
        Control("/control/release?gate=" + gate);
        ASSERT_TRUE(service.WaitForLost(user, lostBefore + 1));
    }

    platform::TDateTime now = 0;
    std::string note;  // of the tests measured at a hand-over
};

// The hand-over's write (the measurement created in a new visit, or the
// update of the visit's open measurement) is on its way when the program is
// killed; the end of the visit waits behind it. The service carries it out
// after the kill, or never gets it. The next start looks for it once the
// service could have made it and sends it only if it is missing, then ends
// the visit: one measurement, the visit ended, counted on the service.
TEST_F(KilledSendTest, AHandOversWriteKilledOnItsWayIsLookedForAndSentOnceAfterTheNextStart) {
    const struct {
        const char* name;
        platform::TDateTime age;  // of the member's last visit at the hand-over
        bool update;              // the visit's open measurement is updated (else a new visit's is created)
        bool carriedOut;          // after the kill (else never)
    } cases[] = {{"a new visit's measurement, lost on its way", 121 * kMinute, false, false},
                 {"a new visit's measurement, made after the kill", 130 * kMinute, false, true},
                 {"the open measurement's update, lost on its way", 100 * kMinute, true, false},
                 {"the open measurement's update, made after the kill", 110 * kMinute, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Control("/control/fault?clear=1");
        Control("/control/visit?userid=5&fresh=1");  // as the last-visit lookup shows it: open, to do
        const std::string write = c.update ? "PUT mach-api/visits_activities/8051/" : "POST mach-api/visits_activities/";
        const std::string path = c.update ? "/mach-api/visits_activities/8051/" : "/mach-api/visits_activities/";
        const std::string gate = "w" + std::to_string(&c - cases);
        Fault(c.update ? "PUT" : "POST", path, c.carriedOut ? "hold" : "lost=" + gate, 1);
        now = ServiceLogin() + c.age;
        const platform::TDateTime handedOver = now;  // the end of the visit
        note = c.name;
        const std::size_t held = service.HeldFrom(user), lost = service.LostFrom(user), writes = Count(write);
        {
            auto program = Run([](Program& p) { p.Link.MeasureInVisit(p.PersonOf(5), 5); });
            ASSERT_TRUE(service.WaitForHeld(user, held + 1)) << testing::PrintToString(Wire());
            program->Kill();
        }
        ASSERT_NO_FATAL_FAILURE(Settle(c.carriedOut, gate, lost));
        const int visit = c.update ? 9005 : LastBodyOf(write)["visit"].get<int>();
        const std::string end = "PUT mach-api/visits/" + std::to_string(visit) + "/";
        const std::size_t ends = Count(end);  // a stale visit 9005 is ended before a new one
        const auto measurements = [&] {
            std::size_t n = 0;
            const nlohmann::json held = VisitOnService(visit);
            for (const auto& activity : held["activities"])
                if (activity["comments"] == note) ++n;
            return n;
        };
        if (c.carriedOut) {
            ASSERT_TRUE(OnService([&] { return measurements() == 1; }));
        }

        auto program = Restart();
        ASSERT_TRUE(program);
        EXPECT_EQ(manager->NetworkSendCache.size(), 2u);  // the write, the end behind it
        EXPECT_EQ(Count(end), ends);
        // Looked for once two answer time-outs (60 s) have passed since it went out.
        ASSERT_TRUE(Tick(*program, [&] { return manager->NetworkSendCache.empty() && Count(end) == ends + 1; }))
            << testing::PrintToString(Wire());
        Idle(*program);
        EXPECT_EQ(measurements(), 1u);
        EXPECT_EQ(Count(write), writes + (c.carriedOut ? 1 : 2)) << testing::PrintToString(Wire());  // found: not again
        EXPECT_EQ(Count(end), ends + 1);
        EXPECT_EQ(VisitOnService(visit)["logout"], UtcText(handedOver));
        EXPECT_EQ(Peer().Count("NetworkSendCache"), 0);
        EXPECT_TRUE(messages.recorder->texts.empty()) << testing::PrintToString(messages.recorder->texts);
        program.reset();
        manager.reset();
        manager = OpenManager();
    }
}

// The user's own "Send to KYR Quorvex" of a stored test is killed while the
// visit's post or the measurement's create is on its way; the service
// carries it out after the kill, or never gets it. Sent again at once after
// the next start, nothing goes out that could double it; the create waits in
// the store and goes by itself once the service could have made it; sent
// again then, one visit and one measurement. A visit lost on its way and
// hidden since behind a later visit of the member is sent again only after
// the user was asked.
TEST_F(KilledSendTest, AUsersSendKilledOnItsWayBecomesOneVisitWithOneMeasurement) {
    now = platform::EncodeDateTime(2024, 6, 3, 9, 0, 0);
    {
        Program first(*this, *manager);
        ASSERT_TRUE(first.Start());
    }
    Control("/control/visit?userid=3&created=1");
    const struct {
        const char* name;
        bool visit;       // the visit's post is on its way (else the measurement's create)
        bool carriedOut;  // after the kill (else never)
        bool laterVisit;  // the member has a later visit by the time it is sent again
    } cases[] = {{"the visit, made after the kill", true, true, false},
                 {"the measurement, made after the kill", false, true, false},
                 {"the measurement, lost on its way", false, false, false},
                 {"the visit, lost on its way, behind a later visit", true, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages.recorder->texts.clear();
        Control("/control/fault?clear=1");
        const int minute = 45 + static_cast<int>(&c - cases);
        const int id = StoredTest(minute);
        ASSERT_GT(id, 0);
        const platform::TDateTime created = platform::EncodeDateTime(2024, 6, 1, 17, minute, 0);
        const std::string gate = "s" + std::to_string(&c - cases);
        Fault("POST", c.visit ? "/mach-api/visits/" : "/mach-api/visits_activities/",
              c.carriedOut ? "hold" : "lost=" + gate, 1);
        const std::size_t held = service.HeldFrom(user), lost = service.LostFrom(user);
        const std::size_t creates = Count("POST mach-api/visits_activities/");
        {
            auto program = Run([this, id](Program& p) { p.Link.SendTestToWebService(TestById(p.Data, id)); });
            ASSERT_TRUE(service.WaitForHeld(user, held + 1)) << testing::PrintToString(Wire());
            program->Kill();
        }
        auto program = Restart();
        ASSERT_TRUE(program);
        EXPECT_EQ(manager->NetworkSendCache.size(), c.visit ? 0u : 1u);  // the create waits in the store
        const std::size_t visits = VisitsLoggedInAt(created);
        program->Link.SendTestToWebService(TestById(*manager, id));
        Idle(*program);
        EXPECT_EQ(VisitsLoggedInAt(created), visits);
        EXPECT_EQ(Count("POST mach-api/visits_activities/"), creates + (c.visit ? 0 : 1));
        ASSERT_EQ(messages.recorder->texts.size(), 1u);
        EXPECT_EQ(messages.recorder->texts[0].substr(0, 40), platform::LoadStr(c.visit ? 9573 : 9572).substr(0, 40));

        ASSERT_NO_FATAL_FAILURE(Settle(c.carriedOut, gate, lost));
        if (c.laterVisit) {
            const int later = StoredTest(59);
            program->Link.SendTestToWebService(TestById(*manager, later));
            ASSERT_EQ(LastVisitOfMember3()[0]["login"], UtcText(platform::EncodeDateTime(2024, 6, 1, 17, 59, 0)));
            messages.recorder->answers.push_back(platform::MbResult::Yes);  // nothing there: send it
        }
        // Two answer time-outs (60 s) after it went out, the store looks for it by itself.
        const platform::TDateTime due = now + 61 * kSecond;
        ASSERT_TRUE(Tick(*program, [&] { return now > due && manager->NetworkSendCache.empty(); }))
            << testing::PrintToString(Wire());
        program->Link.SendTestToWebService(TestById(*manager, id));
        ASSERT_TRUE(Serve(program->Web, [&] { return manager->NetworkSendCache.empty(); }));
        Idle(*program);
        const nlohmann::json last = LastVisitOfMember3();
        ASSERT_EQ(last.size(), 1u);
        EXPECT_EQ(last[0]["login"], UtcText(created));
        EXPECT_EQ(VisitOnService(last[0]["id"].get<int>())["activities"].size(), 1u);
        EXPECT_EQ(VisitsLoggedInAt(created), c.visit && !c.carriedOut ? 2u : 1u) << testing::PrintToString(Wire());
        EXPECT_EQ(Count("POST mach-api/visits_activities/") - creates,
                  (c.carriedOut ? 1u : 2u) + (c.laterVisit ? 1u : 0u) - (c.visit && !c.carriedOut ? 1u : 0u))
            << testing::PrintToString(Wire());
        // Asked before a visit that may be there behind the later one is sent again.
        EXPECT_EQ(messages.recorder->texts.size(), c.laterVisit ? 2u : 1u) << testing::PrintToString(messages.recorder->texts);
        if (c.laterVisit && messages.recorder->texts.size() == 2) {
            EXPECT_EQ(messages.recorder->texts[1], platform::FormatStr(platform::LoadStr(9569), {"01.06.2024 17:48"}));
        }
        program.reset();
        manager.reset();
        manager = OpenManager();
    }
}

// The database refuses a row the link keeps before a write goes out (a
// trigger stands in for a full or read-only file): a hand-over's measurement
// in the pending store, or the moment it goes out; for the user's send of a
// stored test, which visit holds the test, the moment its visit goes out, its
// measurement in the pending store or the moment that goes out. That write
// does not go out; the user reads that it waits, or was not sent, because the
// database could not note it, with the database's own reason. Once the file
// takes the row again, the next start (or a send of the test) makes one
// visit with one measurement.
TEST_F(KilledSendTest, AWriteTheDatabaseCannotNoteBeforeItGoesOutDoesNotGo) {
    const std::string reason = "database or disk is full";
    const std::string measurement = "POST mach-api/visits_activities/";
    const struct {
        const char* name;
        const char* table;    // that refuses
        const char* refused;  // the keys it refuses
        bool handOver;        // else the user's send of a stored test
        int text;
        std::string withheld;  // the request that must not go out
        std::size_t waiting;   // writes kept in the store meanwhile
    } cases[] = {
        {"a hand-over's measurement in the store", "NetworkSendCache", "create_visit_activity:%", true, 9651, measurement, 0},
        {"the moment of a hand-over's measurement", "NetworkCache", "lost_answer:create_visit_activity:%", true, 9652,
         measurement, 2},
        {"which visit holds the test sent", "NetworkCache", "sent_test:%", false, 9653, "POST mach-api/visits/", 0},
        {"the moment of the test's visit", "NetworkCache", "lost_answer:sent_test:%", false, 9653, "POST mach-api/visits/", 0},
        {"the test's measurement in the store", "NetworkSendCache", "create_visit_activity:%", false, 9654, measurement, 0},
        {"the moment of the test's measurement", "NetworkCache", "lost_answer:create_visit_activity:%", false, 9655,
         measurement, 1}};
    now = platform::EncodeDateTime(2024, 6, 3, 9, 0, 0);
    {
        Program first(*this, *manager);
        ASSERT_TRUE(first.Start());
    }
    Control("/control/visit?userid=3&created=1");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages.recorder->texts.clear();
        const int test = c.handOver ? -1 : StoredTest(45 + static_cast<int>(&c - cases));
        now = c.handOver ? ServiceLogin() + 121 * kMinute : platform::EncodeDateTime(2024, 6, 3, 9, 0, 0);
        const std::string when = std::string(" WHEN NEW.Key LIKE '") + c.refused + "' BEGIN SELECT RAISE(ABORT, '" + reason + "'); END;";
        const std::string table = c.table;
        ASSERT_TRUE(Peer().Exec("CREATE TRIGGER refuse_insert BEFORE INSERT ON " + table + when +
                                "CREATE TRIGGER refuse_update BEFORE UPDATE ON " + table + when));
        const std::size_t withheld = Count(c.withheld);
        auto program = std::make_unique<Program>(*this, *manager);
        ASSERT_TRUE(program->Start());
        if (c.handOver) {
            ASSERT_TRUE(program->Link.MeasureInVisit(program->PersonOf(5), 5));
            ASSERT_TRUE(Serve(program->Web, [&] { return !messages.recorder->texts.empty(); }));
        } else {
            program->Link.SendTestToWebService(TestById(*manager, test));
        }
        Idle(*program);
        EXPECT_EQ(manager->NetworkSendCache.size(), c.waiting);
        EXPECT_EQ(Count(c.withheld), withheld) << testing::PrintToString(Wire());
        ASSERT_EQ(messages.recorder->texts.size(), 1u) << testing::PrintToString(messages.recorder->texts);
        const std::string& told = messages.recorder->texts[0];
        EXPECT_EQ(told.substr(0, 30), platform::LoadStr(c.text).substr(0, 30)) << told;
        EXPECT_NE(told.find(reason), std::string::npos) << told;

        ASSERT_TRUE(Peer().Exec("DROP TRIGGER refuse_insert; DROP TRIGGER refuse_update;"));
        if (c.waiting > 0 && c.handOver) {
            program = Restart();
            ASSERT_TRUE(Serve(program->Web, [&] { return manager->NetworkSendCache.empty(); }))
                << testing::PrintToString(Wire());
        } else {
            program->Link.SendTestToWebService(TestById(*manager, c.handOver ? program->Saved : test));
        }
        Idle(*program);
        const int visit = LastBodyOf("POST mach-api/visits_activities/")["visit"];
        EXPECT_EQ(VisitOnService(visit)["activities"].size(), 1u);
        EXPECT_EQ(Count(c.withheld), withheld + 1) << testing::PrintToString(Wire());
        if (c.handOver) {
            EXPECT_FALSE(VisitOnService(visit)["logout"].is_null());
        }
        EXPECT_EQ(messages.recorder->texts.size(), 1u) << testing::PrintToString(messages.recorder->texts);
        EXPECT_EQ(Peer().Count("NetworkSendCache"), 0);
    }
}

// The database cannot note the moment a write goes out, so it is held back
// (and what waits behind it: the end of its visit), and the program keeps
// running online: a hand-over's new measurement, its update of the visit's
// open measurement, its end of the visit, or the measurement of a stored test
// sent on its own. While the file refuses the row nothing of it goes out, it
// is tried every 10 s, and the trainer is told once, in words that say so;
// once the file takes rows again it goes out by
// itself as the link's timer ticks, without a reconnect or a restart: one
// measurement in its visit, the visit ended.
struct HeldBackWrite {
    const char* name;
    int member;           // handed over; 0: a stored test of member 3 sent on its own
    const char* refused;  // the moments the file refuses
    std::string told;     // all the trainer reads, the database's reason in it
    int visit;            // that holds the measurement (0: the one made for it)
};

// What the trainer reads of a hand-over's write `what` held back: that it
// goes by itself, how often it is tried and until when.
std::string HandOverWaits(const std::string& what) {
    return "Noch nicht an KYR Quorvex gesendet: " + what +
           ". Es wartet, weil die Datenbank nicht vermerken konnte, wann es gesendet wird:\n"
           "database or disk is full\n\n"
           "Ohne diesen Vermerk könnte es nach einem Absturz doppelt angelegt werden. Es bleibt im Programm "
           "gespeichert und geht von selbst hinaus, sobald die Datenbank den Vermerk aufnimmt: Solange KYR Quorvex "
           "erreichbar ist, versucht das Programm es alle 10 Sekunden wieder (wird es vorher beendet, nach dem "
           "nächsten Start). Bitte prüfen Sie den freien Platz und die Schreibrechte der Datenbankdatei.";
}

const std::string kStoredTestWaits =
    "Der Besuch ist bei KYR Quorvex angelegt; die Messung wartet im Programm und wurde noch nicht gesendet, weil "
    "die Datenbank nicht vermerken konnte, wann sie gesendet wird:\n"
    "database or disk is full\n\n"
    "Ohne diesen Vermerk könnte sie nach einem Absturz doppelt angelegt werden. Sie geht von selbst hinaus, sobald "
    "die Datenbank den Vermerk aufnimmt: Solange KYR Quorvex erreichbar ist, versucht das Programm es alle 10 "
    "Sekunden wieder (wird es vorher beendet, nach dem nächsten Start); ein erneutes Senden ist nicht nötig. Bitte "
    "prüfen Sie den freien Platz und die Schreibrechte der Datenbankdatei.";

void PrintTo(const HeldBackWrite& c, std::ostream* os) { *os << c.name; }

class HeldBackWriteTest : public KilledSendTest, public testing::WithParamInterface<HeldBackWrite> {};

TEST_P(HeldBackWriteTest, GoesOutByItselfOnceTheDatabaseTakesItsMoment) {
    const HeldBackWrite c = GetParam();
    now = platform::EncodeDateTime(2024, 6, 3, 9, 0, 0);
    {
        Program first(*this, *manager);
        ASSERT_TRUE(first.Start());
    }
    Control("/control/visit?userid=3&created=1");  // member 3's last visit: the one the link made last
    const std::string reason = "database or disk is full";
    const int test = c.member > 0 ? -1 : StoredTest(45);
    now = c.member > 0 ? ServiceLogin() + 30 * kMinute : platform::EncodeDateTime(2024, 6, 3, 9, 0, 0);
    // Each refused row is counted: FAIL keeps what the trigger wrote before it.
    const std::string when = std::string(" WHEN NEW.Key LIKE '") + c.refused +
                             "' BEGIN INSERT INTO refused VALUES(NEW.Key); SELECT RAISE(FAIL, '" + reason + "'); END;";
    ASSERT_TRUE(Peer().Exec("CREATE TABLE refused(Key TEXT);"
                            "CREATE TRIGGER refuse_insert BEFORE INSERT ON NetworkCache" + when +
                            "CREATE TRIGGER refuse_update BEFORE UPDATE ON NetworkCache" + when));
    const std::size_t posts = Count("POST mach-api/visits_activities/");
    Program program(*this, *manager);
    ASSERT_TRUE(program.Start());
    if (c.member > 0) {
        ASSERT_TRUE(program.Link.MeasureInVisit(program.PersonOf(c.member), c.member));
        ASSERT_TRUE(Serve(program.Web, [&] { return !messages.recorder->texts.empty(); })) << testing::PrintToString(Wire());
    } else {
        program.Link.SendTestToWebService(TestById(*manager, test));
    }
    Idle(program);
    EXPECT_EQ(messages.recorder->texts, std::vector<std::string>{c.told});
    const int visit = c.visit > 0 ? c.visit : LastVisitOfMember3()[0]["id"].get<int>();
    const std::string end = "PUT mach-api/visits/" + std::to_string(visit) + "/";
    ASSERT_FALSE(manager->NetworkSendCache.empty());

    // A minute of the link's timer (a tick a second) with the file refusing:
    // the file is asked again every 10 s, not at each tick (each time a
    // refused row and, for a measurement, a look at its visit on the
    // service); nothing more goes out, and the trainer is not told again.
    const std::size_t ends = Count(end);
    const std::size_t measurements = Count("POST mach-api/visits_activities/");
    const std::size_t updates = Count("PUT mach-api/visits_activities/8051/");
    const std::size_t requests = Wire().size();
    const int refused = Peer().Count("refused");
    const platform::TDateTime due = now + 60 * kSecond;
    ASSERT_TRUE(Tick(program, [&] { return now >= due; }));
    Idle(program);
    const int tries = Peer().Count("refused") - refused;
    EXPECT_GE(tries, 1);
    EXPECT_LE(tries, 6);  // one every 10 s, not one at each tick
    EXPECT_LE(Wire().size() - requests, 6u) << testing::PrintToString(Wire());
    EXPECT_EQ(Count(end), ends) << testing::PrintToString(Wire());
    EXPECT_EQ(Count("POST mach-api/visits_activities/"), measurements);
    EXPECT_EQ(Count("PUT mach-api/visits_activities/8051/"), updates);
    EXPECT_FALSE(manager->NetworkSendCache.empty());
    EXPECT_EQ(messages.recorder->texts.size(), 1u) << testing::PrintToString(messages.recorder->texts);

    // The file takes rows again: the program, still running and online, sends
    // it as its timer ticks.
    ASSERT_TRUE(Peer().Exec("DROP TRIGGER refuse_insert; DROP TRIGGER refuse_update;"));
    ASSERT_TRUE(Tick(program, [&] { return manager->NetworkSendCache.empty() && (c.member == 0 || Count(end) > ends); }))
        << testing::PrintToString(Wire());
    Idle(program);
    EXPECT_TRUE(program.Web.IsOnline());
    const nlohmann::json kept = VisitOnService(visit);
    ASSERT_EQ(kept["activities"].size(), 1u) << kept.dump();
    EXPECT_EQ(kept["activities"][0]["status"], "F");
    EXPECT_FALSE(kept["logout"].is_null());
    EXPECT_EQ(Count("POST mach-api/visits_activities/"), posts + (c.visit == 9005 ? 0 : 1)) << testing::PrintToString(Wire());
    if (c.member > 0) {
        EXPECT_EQ(Count(end), 1u);
    }
    EXPECT_EQ(messages.recorder->texts.size(), 1u) << testing::PrintToString(messages.recorder->texts);
    EXPECT_EQ(Peer().Count("NetworkSendCache"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Writes, HeldBackWriteTest,
    testing::Values(HeldBackWrite{"new_measurement", 1, "lost_answer:create_visit_activity:%",
                                  HandOverWaits("die Messung vom " + LocalMinute("2024-05-02T08:55:00")), 9001},
                    HeldBackWrite{"measurement_update", 5, "lost_answer:update_visit_activity:%",
                                  HandOverWaits("die Messung vom " + LocalMinute("2024-05-02T08:55:00")), 9005},
                    HeldBackWrite{"visit_end", 3, "lost_answer:end_visit:%",
                                  HandOverWaits("das Ende des Besuchs vom " + LocalMinute("2024-05-02T09:00:00")), 0},
                    HeldBackWrite{"stored_tests_measurement", 0, "lost_answer:create_visit_activity:%", kStoredTestWaits, 0}),
    [](const testing::TestParamInfo<HeldBackWrite>& info) { return std::string(info.param.name); });

// Two hand-overs in a row at an unattended station, each held back while the
// file refuses to note its moment, measured at the same minute: the second
// withheld write reads as the first one's notice, which is still open, so no
// second notice of the same words opens over it. Neither is lost: once the
// file takes rows again each measurement goes into its visit as the link's
// timer ticks, and each visit is ended.
TEST_F(KilledSendTest, HeldBackHandOversOneAfterAnotherEachGoOut) {
    now = platform::EncodeDateTime(2024, 6, 3, 9, 0, 0);
    {
        Program first(*this, *manager);
        ASSERT_TRUE(first.Start());
    }
    const std::string reason = "database or disk is full";
    struct Step {
        int member;
        const char* refused;
        int visit;
    };
    std::string told;
    for (const Step& c : {Step{1, "lost_answer:create_visit_activity:%", 9001}, Step{5, "lost_answer:update_visit_activity:%", 9005}}) {
        SCOPED_TRACE(c.member);
        now = ServiceLogin() + 30 * kMinute;
        const std::string when = std::string(" WHEN NEW.Key LIKE '") + c.refused + "' BEGIN SELECT RAISE(ABORT, '" + reason + "'); END;";
        ASSERT_TRUE(Peer().Exec("CREATE TRIGGER refuse_insert BEFORE INSERT ON NetworkCache" + when +
                                "CREATE TRIGGER refuse_update BEFORE UPDATE ON NetworkCache" + when));
        Program program(*this, *manager);
        ASSERT_TRUE(program.Start());
        const std::string end = "PUT mach-api/visits/" + std::to_string(c.visit) + "/";
        const std::size_t ends = Count(end);
        ASSERT_TRUE(program.Link.MeasureInVisit(program.PersonOf(c.member), c.member));
        ASSERT_TRUE(Serve(program.Web, [&] { return !manager->NetworkSendCache.empty(); })) << testing::PrintToString(Wire());
        // A minute with the file refusing: nothing of the visit goes out.
        const platform::TDateTime due = now + 60 * kSecond;
        ASSERT_TRUE(Tick(program, [&] { return now >= due; }));
        Idle(program);
        EXPECT_EQ(Count(end), ends) << testing::PrintToString(Wire());
        EXPECT_FALSE(manager->NetworkSendCache.empty());
        ASSERT_EQ(messages.recorder->texts.size(), 1u) << testing::PrintToString(messages.recorder->texts);
        if (told.empty()) told = messages.recorder->texts[0];
        EXPECT_EQ(told.substr(0, 30), platform::LoadStr(9652).substr(0, 30)) << told;
        EXPECT_NE(told.find(reason), std::string::npos) << told;
        EXPECT_TRUE(messages.recorder->IsOpen(told));

        ASSERT_TRUE(Peer().Exec("DROP TRIGGER refuse_insert; DROP TRIGGER refuse_update;"));
        ASSERT_TRUE(Tick(program, [&] { return manager->NetworkSendCache.empty() && Count(end) > ends; }))
            << testing::PrintToString(Wire());
        Idle(program);
        const nlohmann::json kept = VisitOnService(c.visit);
        ASSERT_EQ(kept["activities"].size(), 1u) << kept.dump();
        EXPECT_EQ(kept["activities"][0]["status"], "F");
        EXPECT_FALSE(kept["logout"].is_null());
        EXPECT_EQ(Count(end), ends + 1);
        EXPECT_EQ(Peer().Count("NetworkSendCache"), 0);
    }
    EXPECT_EQ(messages.recorder->texts.size(), 1u) << testing::PrintToString(messages.recorder->texts);
}

// The database refuses the moment a stored test's measurement goes out, and
// the program is killed right after the send while the service is busy: the
// create did not go out unnoted (a next start would have looked at once,
// missed the measurement the service was still making and sent it again).
// It waits in the store; the next start, with the file taking rows again,
// sends it once.
TEST_F(KilledSendTest, AMeasurementWhoseMomentWasNotNotedIsNotDoubledByAKill) {
    now = platform::EncodeDateTime(2024, 6, 3, 9, 0, 0);
    {
        Program first(*this, *manager);
        ASSERT_TRUE(first.Start());
    }
    Control("/control/visit?userid=3&created=1");
    const int id = StoredTest(45);
    const std::string refuse = " WHEN NEW.Key LIKE 'lost_answer:create_visit_activity:%' BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END;";
    ASSERT_TRUE(Peer().Exec("CREATE TRIGGER refuse_insert BEFORE INSERT ON NetworkCache" + refuse +
                            "CREATE TRIGGER refuse_update BEFORE UPDATE ON NetworkCache" + refuse));
    Fault("POST", "/mach-api/visits_activities/", "hold", 1);
    const std::size_t held = service.HeldFrom(user);
    const std::string sent = "GET mach-api/version/?sent=1";  // the child's sign that the send has returned
    {
        auto program = Run([this, id, sent](Program& p) {
            p.Link.SendTestToWebService(TestById(p.Data, id));
            p.Web.SendNow(CKyrWebCommunicationMessage::Make(GET_VERSION, "GET", sent.substr(4), ""));
        });
        ASSERT_TRUE(OnService([&] { return service.HeldFrom(user) > held || Count(sent) > 0; }));
        program->Kill();
    }
    Control("/control/fault?clear=1");
    ASSERT_TRUE(Peer().Exec("DROP TRIGGER refuse_insert; DROP TRIGGER refuse_update;"));
    auto program = Restart();
    ASSERT_TRUE(program);
    const platform::TDateTime due = now + 61 * kSecond;
    ASSERT_TRUE(Tick(*program, [&] { return now > due && manager->NetworkSendCache.empty(); }))
        << testing::PrintToString(Wire());
    Release();  // the busy service makes what it was given before the kill, if anything
    Idle(*program);
    const nlohmann::json last = LastVisitOfMember3();
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(VisitOnService(last[0]["id"].get<int>())["activities"].size(), 1u);
    EXPECT_EQ(Count("POST mach-api/visits_activities/"), 1u) << testing::PrintToString(Wire());
    EXPECT_EQ(Count("POST mach-api/visits/"), 1u);
}

// Member 5's update in file A's open visit 9005 is on its way to a busy
// service when the program is killed; the service carries it out later. The
// program is started again with B, a copy of A, a minute later, within the
// update's hold (it was on its way when the program ended),
// and member 5 is measured from B: the test goes beside the update in doubt,
// never into activity 8051, which A's update fills once carried out. A,
// opened again after the hold, sends nothing more: each test once, the
// visit ended once, nothing left waiting. B is started at its own path, or
// put in A's place after the kill (A moved aside with its side files).
class KilledInOneFileTest : public KilledSendTest, public testing::WithParamInterface<bool> {};

TEST_P(KilledInOneFileTest, AnUpdateKilledOnItsWayInOneFileIsCountedByTheNextStartOnAnother) {
    const std::filesystem::path a = dir / "kyr.s3db", aside = dir / "aside" / "kyr.s3db";
    std::filesystem::path b = dir / "second" / "kyr.s3db", aNow = a;
    ASSERT_NO_FATAL_FAILURE(FirstRun());  // A as a first run set it up; B a copy of it
    manager.reset();
    std::filesystem::create_directories(b.parent_path());
    std::filesystem::copy_file(dir / "kyr.s3db", b);
    Control("/control/visit?userid=5&kept=1");  // the service shows what it carried out
    Fault("PUT", "/mach-api/visits_activities/8051/", "hold", 1);
    const std::string update = "PUT mach-api/visits_activities/8051/", end = "PUT mach-api/visits/9005/";
    note = "A";
    const std::size_t held = service.HeldFrom(user);
    {
        auto program = Run([](Program& p) { p.Link.MeasureInVisit(p.PersonOf(5), 5); });
        ASSERT_TRUE(service.WaitForHeld(user, held + 1)) << testing::PrintToString(Wire());
        program->Kill();
    }
    if (GetParam()) {
        std::filesystem::create_directories(aside.parent_path());
        for (const char* side : {"", "-wal", "-shm"})
            if (std::filesystem::exists(a.string() + side))
                std::filesystem::rename(a.string() + side, aside.string() + side);
        std::filesystem::copy_file(b, a);
        aNow = aside;
        b = a;
    }

    // Two answer time-outs after it went out, but a write killed on its way
    // stays in doubt for one more from the next start.
    now += 65 * kSecond;
    note = "B";
    {
        auto data = OpenManager(b);
        Program second(*this, *data);
        ASSERT_TRUE(second.Start());
        ASSERT_TRUE(second.Link.MeasureInVisit(second.PersonOf(5), 5));
        ASSERT_TRUE(Serve(second.Web, [&] { return Count(end) == 1u && data->NetworkSendCache.empty(); }))
            << testing::PrintToString(Wire());
        EXPECT_EQ(Count(update), 1u) << "B filled the activity A's update may still fill";
    }
    const auto holding = [&](const std::string& made) {
        std::size_t n = 0;
        const nlohmann::json visit = VisitOnService(9005);
        for (const auto& activity : visit["activities"])
            if (activity["comments"] == made) ++n;
        return n;
    };
    const auto activity8051 = [&] {
        const nlohmann::json visit = VisitOnService(9005);
        for (const auto& activity : visit["activities"])
            if (activity["id"] == 8051) return activity;
        return nlohmann::json();
    };
    Release();  // the service carries out A's update late
    ASSERT_TRUE(OnService([&] { return activity8051()["comments"] == "A"; })) << VisitOnService(9005).dump();

    now += 2 * kMinute;  // A's hold has long passed
    auto program = Restart(aNow);
    ASSERT_TRUE(program);
    ASSERT_TRUE(Tick(*program, [&] { return manager->NetworkSendCache.empty(); })) << testing::PrintToString(Wire());
    Idle(*program);
    EXPECT_EQ(holding("A"), 1u) << VisitOnService(9005).dump();
    EXPECT_EQ(holding("B"), 1u) << VisitOnService(9005).dump();
    EXPECT_EQ(activity8051()["comments"], "A");
    EXPECT_EQ(Count(update), 1u) << testing::PrintToString(Wire());
    EXPECT_EQ(Count(end), 1u);
    EXPECT_EQ(Count("POST mach-api/visits/"), 0u);
    std::vector<std::uint8_t> key;
    Settings::GetInstance().GetDatabaseKey(key);
    EXPECT_EQ(OtherProgram(aNow.string(), &key).Count("NetworkSendCache"), 0);
    EXPECT_TRUE(messages.recorder->texts.empty()) << testing::PrintToString(messages.recorder->texts);
}

INSTANTIATE_TEST_SUITE_P(KilledSendTest, KilledInOneFileTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "B_put_in_As_place" : "B_at_its_own_path";
                         });

// The record of writes in doubt beside the settings holds, besides a line
// that cannot be read, the update of activity 8051 from another database
// file, in doubt for 50 s more, and a doubt whose hold ended. The trainer is
// told once that a line was passed over, and the start lets go of it and of
// the ended doubt; member 5, measured now, goes beside that update, never
// into 8051.
TEST_F(KilledSendTest, ADamagedLineOfTheRecordOfDoubtsIsNamedAndTheOthersCount) {
    ASSERT_NO_FATAL_FAILURE(FirstRun());
    Control("/control/visit?userid=5&kept=1");
    const platform::TDateTime utc = DateTimeHelper::GetInstance().LocalToUtc(now);
    const std::string taken = UtcText(now - 10 * kMinute);
    const std::string filled = R"({"id":8051,"visit":9005,"activity":501,"status":"F","start_time":")" + taken +
                               R"(","end_time":")" + taken + R"(","comments":"elsewhere"})";
    DoubtRecord::Doubt elsewhere{(dir / "elsewhere" / "kyr.s3db").string(), "update_visit_activity:8051", filled,
                                 "an earlier run", {}};
    elsewhere.Hold = WriteHold{utc - 10 * kSecond, utc - 9 * kSecond, true, utc + 50 * kSecond};
    const std::filesystem::path path = dir / "config" / "writes-in-doubt";
    std::string error;
    ASSERT_TRUE(DoubtRecord(path).Keep(elsewhere, utc, error)) << error;
    DoubtRecord::Doubt ended{"/ended/kyr.s3db", "end_visit:9001", R"({"id":9001})", "an earlier run", {}};
    ended.Hold = WriteHold{utc - 70 * kSecond, utc - 69 * kSecond, true, utc - 9 * kSecond};
    ASSERT_TRUE(DoubtRecord(path).Keep(ended, utc - 10 * kSecond, error)) << error;
    TempDir::Write(path, "{\"file\":\"/x/kyr.s3db\",\"key\":\n" + TempDir::Read(path));

    Program second(*this, *manager);
    ASSERT_TRUE(second.Start());
    // What ended and what cannot be read leave the record at the start.
    EXPECT_EQ(TempDir::Read(path).find("/x/kyr.s3db"), std::string::npos);
    EXPECT_EQ(TempDir::Read(path).find("/ended/kyr.s3db"), std::string::npos);
    ASSERT_NO_FATAL_FAILURE(MeasuredBeside8051(second));
    EXPECT_EQ(messages.recorder->texts,
              std::vector<std::string>{RecordNotice("\"" + path.string() +
                                                    "\" ist teilweise beschädigt: Zeile 1 lässt sich nicht lesen und "
                                                    "wird übergangen; die übrigen Vermerke gelten weiter.",
                                                    false)});
    EXPECT_EQ(TempDir::Read(path).find("/x/kyr.s3db"), std::string::npos);
    EXPECT_NE(TempDir::Read(path).find("elsewhere"), std::string::npos);
}

// The record holds about 4,000 writes on their way from another database
// file (its run was killed while sending them), just under the 1 MB a record
// is read up to, or twice as many, with its continuation as full; the
// update of activity 8051 among them. The start takes them over and writes
// each with the moment it stopped waiting, which makes every line longer;
// where both files are full, the lines that no longer fit stay as they were
// read. Nothing is told, and the next start still reads every one: member 5,
// measured then, goes beside that update, never into 8051.
class NearItsLimitTest : public KilledSendTest, public testing::WithParamInterface<bool> {};

TEST_P(NearItsLimitTest, ARecordIsReadWholeOnceAStartTookItOver) {
    const bool withContinuation = GetParam();
    ASSERT_NO_FATAL_FAILURE(FirstRun());
    Control("/control/visit?userid=5&kept=1");
    const platform::TDateTime utc = DateTimeHelper::GetInstance().LocalToUtc(now);
    const std::string taken = UtcText(now - 10 * kMinute);
    const auto onItsWay = [&](int activity) {
        const std::string id = std::to_string(activity);
        DoubtRecord::Doubt doubt{(dir / "elsewhere" / "kyr.s3db").string(), "update_visit_activity:" + id,
                                 R"({"id":)" + id + R"(,"visit":9005,"activity":501,"status":"F","start_time":")" +
                                     taken + R"(","end_time":")" + taken + R"(","comments":"elsewhere"})",
                                 "a run killed", {}};
        doubt.Hold = WriteHold{utc - 10 * kSecond, 0, false, utc + 50 * kSecond, "a" + id};
        return doubt;
    };
    const std::filesystem::path path = dir / "config" / "writes-in-doubt";
    std::string error;
    ASSERT_TRUE(DoubtRecord(path).Keep(onItsWay(8051), utc, error)) << error;
    const std::filesystem::path one = dir / "one line" / "writes-in-doubt";
    ASSERT_TRUE(DoubtRecord(one).Keep(onItsWay(10000), utc, error)) << error;
    const std::size_t fit = DoubtRecord::kLargest / std::filesystem::file_size(one);
    std::vector<DoubtRecord::Doubt> doubts;
    for (std::size_t n = 0; n < (withContinuation ? 2 * fit - 2 : fit - 1); ++n) doubts.push_back(onItsWay(10000 + int(n)));
    doubts.push_back(onItsWay(8051));
    ASSERT_TRUE(DoubtRecord(path).Keep(doubts, utc, error)) << error;
    ASSERT_GT(std::filesystem::file_size(path), DoubtRecord::kLargest - 1000);
    if (withContinuation) {
        ASSERT_GT(std::filesystem::file_size(DoubtRecord(path).Continuation()), DoubtRecord::kLargest - 1000);
    }
    const std::size_t kept = doubts.size();

    {
        Program second(*this, *manager);
        ASSERT_TRUE(second.Start());
    }
    EXPECT_TRUE(messages.recorder->texts.empty()) << testing::PrintToString(messages.recorder->texts);
    ASSERT_TRUE(DoubtRecord(path).Read(doubts, error));
    EXPECT_EQ(error, "");
    EXPECT_EQ(doubts.size(), kept);

    // Both files full, the third run's own writes find no room: it says so.
    now += kSecond;
    Program third(*this, *manager);
    ASSERT_TRUE(third.Start());
    ASSERT_NO_FATAL_FAILURE(MeasuredBeside8051(third));
    const std::filesystem::path continued = DoubtRecord(path).Continuation();
    EXPECT_EQ(messages.recorder->texts,
              withContinuation ? std::vector<std::string>{RecordNotice(
                                     "\"" + continued.string() + "\" kann die Vermerke nicht mehr aufnehmen: Sie wären "
                                     "mit 1,1 MB größer, als Nimbara diese Vermerke liest (höchstens 1 MB). Nimbara "
                                     "lässt die Datei, wie sie ist; was es eben vermerken wollte, fehlt darin.",
                                     false)}
                               : std::vector<std::string>{});
    ASSERT_TRUE(DoubtRecord(path).Read(doubts, error));
    EXPECT_EQ(error, "");
    EXPECT_EQ(doubts.size(), kept);
}

INSTANTIATE_TEST_SUITE_P(KilledSendTest, NearItsLimitTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "and_its_continuation_both_full" : "just_under_its_limit";
                         });

// File A keeps the hold of its update of activity 8051 as the version before
// kept it (no id), ended long ago, and the record holds that hold's line and
// another one of A's path and key, also without an id, still held: the
// update of a file that lay at A's path before, sent ten seconds ago. The
// start on A lets go of its ended hold and of that hold's line only. Member
// 5, measured in the next run from B within the other hold, goes beside
// that update, never into 8051.
TEST_F(KilledSendTest, LettingGoOfAHoldOfTheVersionBeforeLeavesAnotherHoldOfItsKey) {
    ASSERT_NO_FATAL_FAILURE(FirstRun());
    manager.reset();
    const std::filesystem::path b = dir / "second" / "kyr.s3db";
    std::filesystem::create_directories(b.parent_path());
    std::filesystem::copy_file(dir / "kyr.s3db", b);
    manager = OpenManager();
    Control("/control/visit?userid=5&kept=1");
    auto& dates = DateTimeHelper::GetInstance();
    const platform::TDateTime utc = dates.LocalToUtc(now);
    const std::string key = "update_visit_activity:8051", taken = UtcText(now - 10 * kMinute);
    const std::string filled = R"({"id":8051,"visit":9005,"activity":501,"status":"F","start_time":")" + taken +
                               R"(","end_time":")" + taken + R"(","comments":"elsewhere"})";
    const auto held = [&](double sent, bool lost) {
        DoubtRecord::Doubt doubt{DoubtRecord::FileName((dir / "kyr.s3db").string()), key, filled, "an earlier run", {}};
        doubt.Hold = WriteHold{utc + sent * kSecond, lost ? utc + (sent + 1) * kSecond : 0, lost,
                               utc + (sent + 60) * kSecond};
        return doubt;
    };
    // The file's hold ended; its line was left as on its way (the run was
    // killed before it noted that its answer was lost).
    NetworkCacheItem hold = NetworkCacheItem::Make("lost_answer:" + key, held(-300, true).Hold.Write());
    ASSERT_TRUE(manager->PutNetworkCacheItem(hold));
    const std::filesystem::path path = dir / "config" / "writes-in-doubt";
    std::string error;
    ASSERT_TRUE(DoubtRecord(path).Keep(held(-300, false), utc - 300 * kSecond, error)) << error;
    const std::string itsOwn = TempDir::Read(path);
    ASSERT_TRUE(DoubtRecord(path).Keep(held(-10, true), utc, error)) << error;
    TempDir::Write(path, itsOwn + TempDir::Read(path));

    {
        Program first(*this, *manager);
        ASSERT_TRUE(first.Start());
        ASSERT_TRUE(Tick(first, [&] { return !manager->NetworkCache.count("lost_answer:" + key); }));
    }
    std::vector<DoubtRecord::Doubt> doubts;
    ASSERT_TRUE(DoubtRecord(path).Read(doubts, error)) << error;
    EXPECT_EQ(doubts.size(), 1u) << "only the other hold's line stays";
    EXPECT_TRUE(std::any_of(doubts.begin(), doubts.end(), [&](const DoubtRecord::Doubt& d) {
        return std::abs(d.Hold.SentAt - (utc - 10 * kSecond)) < 0.01 * kSecond;
    }));

    manager = OpenManager(b);
    now += kSecond;
    Program second(*this, *manager);
    ASSERT_TRUE(second.Start());
    ASSERT_NO_FATAL_FAILURE(MeasuredBeside8051(second));
    EXPECT_TRUE(messages.recorder->texts.empty()) << testing::PrintToString(messages.recorder->texts);
}

// The record holds member 3's visit start from another database file, on
// its way when its program was killed three days ago: its hold ended long
// since (a write killed on its way a minute ago still holds, see above). The
// start lets go of it, and member 3 handed over now is checked in at once
// and measured, with nothing to tell.
TEST_F(KilledSendTest, AVisitStartLeftOnItsWayDaysAgoHoldsNothing) {
    ASSERT_NO_FATAL_FAILURE(FirstRun());
    const platform::TDateTime utc = DateTimeHelper::GetInstance().LocalToUtc(now), sent = utc - 3.0;
    DoubtRecord::Doubt start{(dir / "elsewhere" / "kyr.s3db").string(), "start_visit:3", "", "a run killed", {}};
    start.Hold.SentAt = sent;
    start.Hold.NotBefore = sent + 60 * kSecond;
    const std::filesystem::path path = dir / "config" / "writes-in-doubt";
    std::string error;
    ASSERT_TRUE(DoubtRecord(path).Keep(start, sent, error)) << error;

    Program second(*this, *manager);
    ASSERT_TRUE(second.Start());
    EXPECT_EQ(TempDir::Read(path).find("start_visit:3"), std::string::npos);
    ASSERT_TRUE(second.Link.MeasureInVisit(second.PersonOf(3), 3));
    ASSERT_TRUE(Serve(second.Web, [&] { return second.Measured == 1 && manager->NetworkSendCache.empty(); }))
        << testing::PrintToString(Wire()) << testing::PrintToString(messages.recorder->texts);
    EXPECT_EQ(Count("POST mach-api/visits/"), 1u);
    EXPECT_TRUE(messages.recorder->texts.empty()) << testing::PrintToString(messages.recorder->texts);
}

// A link in the place of the record of writes in doubt: nothing is read or
// written through it, the trainer is told once why, and the hand-over's
// writes go out all the same (their own file keeps their holds).
TEST_F(KilledSendTest, ARecordOfDoubtsThatCannotBeKeptIsToldOnceAndTheWritesStillGo) {
    ASSERT_NO_FATAL_FAILURE(FirstRun());
    Control("/control/visit?userid=5&fresh=1");
    const std::filesystem::path path = dir / "config" / "writes-in-doubt", target = dir / "elsewhere";
    TempDir::Write(target, "kept\n");
    std::filesystem::create_symlink(target, path);

    Program second(*this, *manager);
    ASSERT_TRUE(second.Start());
    EXPECT_EQ(messages.recorder->texts.size(), 1u);
    messages.recorder->CloseNotices();  // read at the counter
    ASSERT_TRUE(second.Link.MeasureInVisit(second.PersonOf(5), 5));
    ASSERT_TRUE(Serve(second.Web, [&] {
        return Count("PUT mach-api/visits/9005/") == 1u && manager->NetworkSendCache.empty();
    })) << testing::PrintToString(Wire());
    EXPECT_EQ(Count("PUT mach-api/visits_activities/8051/"), 1u);
    EXPECT_EQ(messages.recorder->texts,
              std::vector<std::string>{RecordNotice(
                  "\"" + path.string() + "\" ist eine symbolische Verknüpfung; Nimbara folgt ihr hier nicht und ändert "
                  "nichts daran.",
                  true)});
    EXPECT_TRUE(std::filesystem::is_symlink(path));
    EXPECT_EQ(TempDir::Read(target), "kept\n");
}

// The start finds a damaged line in the record and tells so. Later in the
// run the disk refuses the record (full): the doubt of member 5's hand-over
// cannot be kept, and the trainer is told that too, once, though the record
// was spoken of before; the writes go all the same.
TEST_F(KilledSendTest, ADoubtNotKeptIsToldThoughTheRecordWasSpokenOfBefore) {
    ASSERT_NO_FATAL_FAILURE(FirstRun());
    Control("/control/visit?userid=5&fresh=1");
    const std::filesystem::path path = dir / "config" / "writes-in-doubt";
    TempDir::Write(path, "{\"file\":\"/x/kyr.s3db\",\"key\":\n");
    Program second(*this, *manager);
    ASSERT_TRUE(second.Start());
    const std::string damaged = RecordNotice("\"" + path.string() + "\" ist teilweise beschädigt: Zeile 1 lässt sich nicht "
                                             "lesen und wird übergangen; die übrigen Vermerke gelten weiter.",
                                             false);
    ASSERT_EQ(messages.recorder->texts, std::vector<std::string>{damaged});
    messages.recorder->CloseNotices();  // read at the counter

    struct Full {
        static int Rename(const char*, const char*) {
            errno = ENOSPC;
            return -1;
        }
    };
    DoubtRecord::Replacing.Rename = &Full::Rename;
    const bool served = second.Link.MeasureInVisit(second.PersonOf(5), 5) && Serve(second.Web, [&] {
        return Count("PUT mach-api/visits/9005/") == 1u && manager->NetworkSendCache.empty();
    });
    DoubtRecord::Replacing.Rename = &::rename;
    ASSERT_TRUE(served) << testing::PrintToString(Wire());
    EXPECT_EQ(Count("PUT mach-api/visits_activities/8051/"), 1u);
    EXPECT_EQ(messages.recorder->texts,
              (std::vector<std::string>{
                  damaged, RecordNotice("\"" + path.string() +
                                            "\" kann nicht geschrieben werden: Auf dem Datenträger ist kein Platz mehr.",
                                        true)}));
}

// The record is in order when the program starts, and nothing is told then.
// While it runs, a file larger than any record comes to the record's place
// (set aside, or, where it can be neither renamed nor linked, left where it
// lies), or a line of the record is damaged: before member 5's hand-over, or
// while the end of the visit is on its way, so that the first to find it is
// a write going out or the answer of one. The trainer is told so once, as at
// a start, and the writes go all the same.
struct FoundInARun {
    const char* name;
    enum { SetAside, LeftWhereItLies, Damaged } what;
    bool whileTheEndIsOnItsWay;
};

void PrintTo(const FoundInARun& c, std::ostream* os) { *os << c.name; }

class FoundInARunTest : public KilledSendTest, public testing::WithParamInterface<FoundInARun> {};

TEST_P(FoundInARunTest, IsToldAsAtAStart) {
    const FoundInARun c = GetParam();
    std::optional<FileSystemWithout> missing;
    if (c.what == FoundInARun::LeftWhereItLies) missing.emplace(false);
    ASSERT_NO_FATAL_FAILURE(FirstRun());
    Control("/control/visit?userid=5&fresh=1");
    const std::filesystem::path path = dir / "config" / "writes-in-doubt";
    const std::string end = "PUT mach-api/visits/9005/";
    const auto spoil = [&] {
        if (c.what == FoundInARun::Damaged)
            TempDir::Write(path, "{\"file\":\"/x/kyr.s3db\",\"key\":\n" + TempDir::Read(path));
        else
            TempDir::Write(path, std::string(DoubtRecord::kLargest, 'x') + "\n");
    };
    const std::string tooLarge =
        "\"" + path.string() + "\" ist mit 1,1 MB zu groß für diese Vermerke (höchstens 1 MB). Nimbara liest die Datei ";
    const std::string told =
        c.what == FoundInARun::SetAside
            ? tooLarge + "nicht, sondern hat sie als \"" + path.string() + ".zu-gross\" beiseitegelegt und beginnt die "
                                                                           "Vermerke neu."
        : c.what == FoundInARun::LeftWhereItLies
            ? tooLarge + "nicht, und beiseitelegen ließ sie sich nicht: Keine Berechtigung. Sie bleibt unverändert "
                         "liegen; neue Vermerke schreibt Nimbara, solange sie dort liegt, in \"" +
                  path.string() + ".fortsetzung\"."
            : "\"" + path.string() + "\" ist teilweise beschädigt: Zeile 1 lässt sich nicht lesen und wird übergangen; "
                                     "die übrigen Vermerke gelten weiter.";

    Program second(*this, *manager);
    ASSERT_TRUE(second.Start());
    ASSERT_TRUE(messages.recorder->texts.empty()) << testing::PrintToString(messages.recorder->texts);
    if (c.whileTheEndIsOnItsWay) Fault("PUT", "/mach-api/visits/9005/", "hold=end", 1);
    else spoil();
    ASSERT_TRUE(second.Link.MeasureInVisit(second.PersonOf(5), 5));
    if (c.whileTheEndIsOnItsWay) {
        ASSERT_TRUE(Serve(second.Web, [&] { return service.HeldFrom(user) == 1u; })) << testing::PrintToString(Wire());
        EXPECT_TRUE(messages.recorder->texts.empty()) << testing::PrintToString(messages.recorder->texts);
        spoil();
        Control("/control/release?gate=end");
    }
    ASSERT_TRUE(Serve(second.Web, [&] { return Count(end) == 1u && manager->NetworkSendCache.empty(); }))
        << testing::PrintToString(Wire());
    EXPECT_EQ(Count("PUT mach-api/visits_activities/8051/"), 1u);
    EXPECT_EQ(messages.recorder->texts, std::vector<std::string>{RecordNotice(told, false)});
}

INSTANTIATE_TEST_SUITE_P(
    KilledSendTest, FoundInARunTest,
    testing::Values(FoundInARun{"set_aside_before_a_write_goes_out", FoundInARun::SetAside, false},
                    FoundInARun{"left_where_it_lies_before_a_write_goes_out", FoundInARun::LeftWhereItLies, false},
                    FoundInARun{"damaged_before_a_write_goes_out", FoundInARun::Damaged, false},
                    FoundInARun{"set_aside_while_the_end_is_on_its_way", FoundInARun::SetAside, true},
                    FoundInARun{"left_where_it_lies_while_the_end_is_on_its_way", FoundInARun::LeftWhereItLies, true}),
    [](const testing::TestParamInfo<FoundInARun>& info) { return info.param.name; });
