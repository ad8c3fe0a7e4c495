// A write in doubt in one database file (its answer lost, the service may
// still carry it out) counts for every hand-over until its hold ends,
// whichever file and whichever run of the program makes the hand-over: the
// program ends, or "Wechsle Datenbank" goes to a copy of the file, and it is
// started again with the copy within the hold. The copy may also be put in
// the first file's place (a backup brought back), the first file moved
// aside: it holds no hold of that write and waits for it all the same.
#include "DatabaseSwitchFixture.h"
#include "FileSystemWithout.h"
#include "ProgramRun.h"

#include "support/TempDir.h"


#include <map>
#include <set>

namespace {

const platform::TDateTime kMinute = 1.0 / (24 * 60);
const platform::TDateTime kSecond = 1.0 / 86400;

}  // namespace

class DoubtsAcrossRunsTest : public DatabaseSwitchTest {
protected:
    DoubtsAcrossRunsTest() {
        manager.reset();
        web.SetUtcClock([this] { return now; });
        web.SetSteadyClock(SteadyOn(now));
        // Each test taken five minutes before its hand-over.
        view.takenAt = [this] { return TakenAt(); };
    }

    platform::TDateTime TakenAt() const { return DateTimeHelper::GetInstance().UtcToLocal(now) - 5 * kMinute; }

    // A run of the program with a web link of its own on `file`, on the
    // test's clock; each test taken five minutes before its hand-over.
    struct OwnFile {
        std::unique_ptr<CKyrBDataManager> File;
    };
    struct OwnRun : OwnFile, ProgramRun {
        OwnRun(DoubtsAcrossRunsTest& test, const std::filesystem::path& file)
            : OwnFile{test.OpenManager(file)},
              ProgramRun(
                  *test.settings, *File, [&test] { return test.now; }, SteadyOn(test.now),
                  [&test](CKyrCompleteVavovuTest& made) { made.Created = test.TakenAt(); }),
              Test(test) {}
        bool HandOver(int memberId) {
            const int person = PersonOf(memberId);
            return person != -1 && Link.MeasureInVisit(person, memberId);
        }
        // The link's timer ticks on by a second of its clock until `done`.
        bool Tick(const std::function<bool()>& done) {
            return Serve(Web, [&] {
                Test.now += kSecond;
                Link.OnTriggerTimer();
                return done();
            });
        }
        DoubtsAcrossRunsTest& Test;
    };

    // The program started again on the file the settings name, through the
    // main controller (its link the process-wide one).
    void StartAgain() {
        ctrl = std::make_unique<CKyrBMainCtrl>(&view, program, passwords);
        ASSERT_NE(ctrl->GetBrowserCtrl(), nullptr);
        Link().SetUtcClock([this] { return now; });
        ASSERT_TRUE(Serve(web, [&] { return Link().GetLastImportTime() != 0 && !Link().IsImporting(); }));
    }
    // Member `memberId` handed over with "Test durchführen"; served once the
    // trainer was measured or told something.
    void HandOverAndTold(int memberId) {
        const std::size_t measured = view.measured.size(), told = messages.recorder->texts.size();
        ASSERT_TRUE(ctrl->GetBrowserCtrl()->SelectPerson(PersonOf(memberId)->ID));
        ctrl->PerformTest();
        ASSERT_TRUE(Serve(web, [&] {
            return view.measured.size() > measured || messages.recorder->texts.size() > told;
        })) << testing::PrintToString(Wire());
    }

    // The first file, set up by a start, and its copy, made while nothing waits.
    void TwoFiles() {
        ASSERT_NO_FATAL_FAILURE(Start());
        std::filesystem::create_directories(b.parent_path());
        std::filesystem::copy_file(a, b);
    }
    // With the program ended: A moved aside, and B put in its place, where
    // the next start finds it.
    void BPutInAsPlace() {
        std::filesystem::create_directories(aside.parent_path());
        std::filesystem::rename(a, aside);
        std::filesystem::copy_file(b, a);
        aNow = aside;
        bNow = a;
    }

    // Member 5's update in file A's open visit 9005 answered 504 at once;
    // the service carries it out when the test releases it. The visit's end
    // waits behind it.
    void UpdateInDoubtFromA(const std::function<void()>& handOver) {
        now = DateTimeHelper::GetInstance().ParseIsoDateTime("2024-05-02T09:00:00");  // visit 9005 is 30 min old
        Control("/control/visit?userid=5&kept=1", user);  // the service shows what it carried out
        Fault("PUT", "/mach-api/visits_activities/8051/", "gateway=504", 1);
        firstAt = DateTimeHelper::GetInstance().LocalToUtc(TakenAt());
        handOver();
    }

    // B's hand-over of member 5 within A's hold: the test goes beside the
    // update in doubt, never into activity 8051; then the service carries
    // out A's update. Once A's hold has passed, A is opened again and sends
    // nothing more. Each test once in 9005, 8051 holding A's, the visit
    // ended once as B ended it, nothing left waiting in either file.
    void EachTestOnceInItsVisit() {
        EXPECT_EQ(VisitsHolding(firstAt), (std::map<int, int>{{9005, 1}})) << VisitOnService(9005).dump();
        EXPECT_EQ(VisitsHolding(secondAt), (std::map<int, int>{{9005, 1}})) << VisitOnService(9005).dump();
        EXPECT_EQ(Activity8051()["start_time"], UtcIso(firstAt)) << "a measurement replaced by an older one";
        std::set<int> ids;
        const nlohmann::json visit = VisitOnService(9005);
        for (const auto& activity : visit["activities"]) ids.insert(activity["id"].get<int>());
        EXPECT_EQ(ids.size(), visit["activities"].size());
        EXPECT_EQ(Count("POST mach-api/visits/"), 0u);
        EXPECT_EQ(Count(end), 1u) << testing::PrintToString(Wire());
        EXPECT_EQ(VisitOnService(9005)["logout"], UtcIso(endedAt));
        EXPECT_EQ(Waiting(aNow), 0);
        EXPECT_EQ(Waiting(bNow), 0);
    }
    // B, started by a run of its own within A's hold, measures member 5; the
    // run ends once the visit was ended.
    void BMeasuresWithinAsHold() {
        OwnRun second(*this, bNow);
        ASSERT_TRUE(second.Start());
        secondAt = DateTimeHelper::GetInstance().LocalToUtc(TakenAt());
        endedAt = now;
        ASSERT_TRUE(second.HandOver(5));
        ASSERT_TRUE(Serve(second.Web, [&] { return Count(end) == 1u && second.Data.NetworkSendCache.empty(); }))
            << testing::PrintToString(Wire());
        EXPECT_EQ(second.Measured, 1);
    }
    // A, opened again by a run of its own once A's hold has long passed,
    // sends what waited there: it is found on the service and leaves.
    void AOpenedAgainAfterItsHold() {
        now += 120 * kSecond;
        OwnRun third(*this, aNow);
        ASSERT_TRUE(third.Start());
        ASSERT_TRUE(third.Tick([&] { return third.Data.NetworkSendCache.empty(); })) << testing::PrintToString(Wire());
        ASSERT_TRUE(QueuedSent(third.Web));
    }

    const std::filesystem::path a = dir / "first" / "kyr.s3db", b = dir / "second" / "kyr.s3db",
                                aside = dir / "aside" / "kyr.s3db";
    std::filesystem::path aNow = a, bNow = b;  // where A and B lie once the program ended
    const std::string end = "PUT mach-api/visits/9005/";
    platform::TDateTime firstAt = 0, secondAt = 0, endedAt = 0;  // UTC
};

// The program ends normally, or after "Wechsle Datenbank" to B, while A's
// update is in doubt; it is started again with B within that minute (at its
// own path, or put in A's place), and member 5 is measured from B.
struct EndedWith {
    bool switched;
    bool inAsPlace;
};

class UpdateInDoubtAcrossRunsTest : public DoubtsAcrossRunsTest, public testing::WithParamInterface<EndedWith> {};

TEST_P(UpdateInDoubtAcrossRunsTest, IsCountedByTheNextRunOnAnotherFile) {
    const bool switched = GetParam().switched;
    ASSERT_NO_FATAL_FAILURE(TwoFiles());
    UpdateInDoubtFromA([&] {
        HandOverAndTold(5);
        ASSERT_TRUE(Serve(web, [&] { return ctrl->GetDataManager()->NetworkSendCache.size() == 2u && !web.IsOnline(); }))
            << testing::PrintToString(Wire());
    });
    if (switched) {
        ASSERT_NO_FATAL_FAILURE(SwitchTo(b));
        ASSERT_TRUE(Serve(web, [&] { return Link().GetLastImportTime() != 0 && !Link().IsImporting(); }));
        EXPECT_EQ(messages.recorder->texts,
                  std::vector<std::string>{platform::FormatStr(platform::LoadStr(9668), {a.string(), "2"})});
        messages.recorder->texts.clear();
    }
    ctrl.reset();  // the program ends
    if (GetParam().inAsPlace) BPutInAsPlace();

    now += 10 * kSecond;  // within the minute A's update is in doubt
    ASSERT_NO_FATAL_FAILURE(BMeasuresWithinAsHold());
    Release();  // the service carries out A's update late
    ASSERT_TRUE(OnService([&] { return Activity8051()["start_time"] == UtcIso(firstAt); }));
    ASSERT_NO_FATAL_FAILURE(AOpenedAgainAfterItsHold());

    EachTestOnceInItsVisit();
    EXPECT_TRUE(messages.recorder->texts.empty()) << testing::PrintToString(messages.recorder->texts);
}

INSTANTIATE_TEST_SUITE_P(TwoFiles, UpdateInDoubtAcrossRunsTest,
                         testing::Values(EndedWith{false, false}, EndedWith{true, false}, EndedWith{false, true},
                                         EndedWith{true, true}),
                         [](const testing::TestParamInfo<EndedWith>& info) {
                             return std::string(info.param.switched ? "switched_to_B_then_ended" : "ended") +
                                    (info.param.inAsPlace ? "_B_put_in_As_place" : "");
                         });

// A record of doubts above 1 MB lies beside the settings, on a file system
// that cannot rename without replacing: it is set aside as a second name
// (linked), or, where that is refused too, it stays where it lies and the
// doubts go on beside it. Either way A's update in doubt is kept for the next
// run, and B's hand-over within its hold goes beside it, never into 8051. The
// trainer is told at each start that finds the large file, and not asked to
// check any rights.
class RecordTooLargeWithoutRenameTest : public DoubtsAcrossRunsTest, public testing::WithParamInterface<bool> {};

TEST_P(RecordTooLargeWithoutRenameTest, KeepsAsUpdateInDoubtForTheNextRun) {
    const bool links = GetParam();
    FileSystemWithout missing(links);
    const std::filesystem::path record = dir / "config" / "writes-in-doubt";
    const std::string large = std::string(DoubtRecord::kLargest, 'x') + "\n";
    TempDir::Write(record, large);
    const std::string tooLarge = "\"" + record.string() + "\" ist mit 1,1 MB zu groß für diese Vermerke (höchstens 1 MB). ";
    const std::string notice =
        "Die Vermerke des Programms über Daten, die vielleicht noch bei KYR Quorvex ankommen, lassen sich nicht alle "
        "lesen oder schreiben:\n" +
        tooLarge +
        (links ? "Nimbara liest die Datei nicht, sondern hat sie als \"" + record.string() +
                     ".zu-gross\" beiseitegelegt und beginnt die Vermerke neu."
               : "Nimbara liest die Datei nicht, und beiseitelegen ließ sie sich nicht: Keine Berechtigung. Sie bleibt "
                 "unverändert liegen; neue Vermerke schreibt Nimbara, solange sie dort liegt, in \"" +
                     record.string() + ".fortsetzung\".") +
        "\n\nDiese Vermerke gelten für jede Datenbank: Ohne sie weiß das Programm nach einem Neustart mit einer anderen "
        "Datenbank nichts von diesen Daten, und KYR Quorvex könnte eine Messung von dort noch durch eine ältere "
        "ersetzen oder einen Besuch doppelt öffnen. Die Daten selbst bleiben in ihrer Datenbank gespeichert.";
    ASSERT_NO_FATAL_FAILURE(TwoFiles());
    EXPECT_EQ(messages.recorder->texts, std::vector<std::string>{notice});
    messages.recorder->CloseNotices();  // read at the counter
    messages.recorder->texts.clear();
    UpdateInDoubtFromA([&] {
        HandOverAndTold(5);
        ASSERT_TRUE(Serve(web, [&] { return ctrl->GetDataManager()->NetworkSendCache.size() == 2u && !web.IsOnline(); }))
            << testing::PrintToString(Wire());
    });
    ctrl.reset();

    now += 10 * kSecond;  // within the minute A's update is in doubt
    ASSERT_NO_FATAL_FAILURE(BMeasuresWithinAsHold());
    messages.recorder->CloseNotices();
    Release();  // the service carries out A's update late
    ASSERT_TRUE(OnService([&] { return Activity8051()["start_time"] == UtcIso(firstAt); }));
    ASSERT_NO_FATAL_FAILURE(AOpenedAgainAfterItsHold());

    EachTestOnceInItsVisit();
    EXPECT_EQ(messages.recorder->texts, std::vector<std::string>(links ? 0 : 2, notice));
    EXPECT_TRUE(TempDir::Read(links ? record.string() + ".zu-gross" : record.string()) == large) << "the large file changed";
}

INSTANTIATE_TEST_SUITE_P(TwoFiles, RecordTooLargeWithoutRenameTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "linked_aside" : "left_where_it_lies";
                         });

// A hold from an earlier run: the update went out from A in a run that then
// ended; the next run starts on A within its hold, takes the hold over, and
// "Wechsle Datenbank" goes to B before it has passed. B's hand-over counts
// A's update as landed.
TEST_F(DoubtsAcrossRunsTest, AHoldTakenOverFromAnEarlierRunCountsForTheFileSwitchedTo) {
    ASSERT_NO_FATAL_FAILURE(TwoFiles());
    ctrl.reset();
    UpdateInDoubtFromA([&] {
        OwnRun first(*this, a);
        ASSERT_TRUE(first.Start());
        ASSERT_TRUE(first.HandOver(5));
        ASSERT_TRUE(Serve(first.Web, [&] { return first.Data.NetworkSendCache.size() == 2u && !first.Web.IsOnline(); }))
            << testing::PrintToString(Wire());
    });

    now += 5 * kSecond;
    ASSERT_NO_FATAL_FAILURE(StartAgain());
    EXPECT_EQ(ctrl->GetDataManager()->NetworkSendCache.size(), 2u);  // held
    ASSERT_NO_FATAL_FAILURE(SwitchTo(b));
    ASSERT_TRUE(Serve(web, [&] { return Link().GetLastImportTime() != 0 && !Link().IsImporting(); }));
    EXPECT_EQ(messages.recorder->texts,
              std::vector<std::string>{platform::FormatStr(platform::LoadStr(9668), {a.string(), "2"})});
    messages.recorder->texts.clear();

    now += 5 * kSecond;
    secondAt = DateTimeHelper::GetInstance().LocalToUtc(TakenAt());
    endedAt = now;
    ASSERT_NO_FATAL_FAILURE(HandOverAndTold(5));
    ASSERT_TRUE(Serve(web, [&] { return Count(end) == 1u && ctrl->GetDataManager()->NetworkSendCache.empty(); }))
        << testing::PrintToString(Wire());
    Release();
    ASSERT_TRUE(OnService([&] { return Activity8051()["start_time"] == UtcIso(firstAt); }));
    ctrl.reset();
    ASSERT_NO_FATAL_FAILURE(AOpenedAgainAfterItsHold());

    EachTestOnceInItsVisit();
    EXPECT_EQ(view.measured.size(), 1u);
    EXPECT_TRUE(messages.recorder->texts.empty()) << testing::PrintToString(messages.recorder->texts);
}

// Member 3's visit start is refused in A (400: the service opened nothing),
// the trainer does not measure without the visit, and the program ends.
// Member 3 handed over from B, in the next run started within the minute the
// start would have been held had its answer been lost, is checked in at once
// and measured, with nothing to tell.
TEST_F(DoubtsAcrossRunsTest, AVisitStartRefusedInOneFileHoldsNoHandOverFromAnother) {
    ASSERT_NO_FATAL_FAILURE(TwoFiles());
    now = DateTimeHelper::GetInstance().ParseIsoDateTime("2024-05-02T09:00:00");
    Fault("POST", "/mach-api/visits/", "status=400", 1);
    messages.recorder->answers.push_back(platform::MbResult::No);
    ASSERT_NO_FATAL_FAILURE(HandOverAndTold(3));
    ASSERT_EQ(messages.recorder->texts.size(), 1u);
    messages.recorder->texts.clear();
    ctrl.reset();

    now += 10 * kSecond;
    OwnRun second(*this, b);
    ASSERT_TRUE(second.Start());
    ASSERT_TRUE(second.HandOver(3));
    ASSERT_TRUE(Serve(second.Web, [&] { return second.Measured == 1 && second.Data.NetworkSendCache.empty(); }))
        << testing::PrintToString(Wire()) << testing::PrintToString(messages.recorder->texts);
    EXPECT_EQ(Count("POST mach-api/visits/"), 2u);
    EXPECT_EQ(Count("POST mach-api/visits_activities/"), 1u);
    EXPECT_TRUE(messages.recorder->texts.empty()) << testing::PrintToString(messages.recorder->texts);
}

// Member 3, who has no visit, is handed over in A; the visit start is
// answered 504 at once, and the trainer reads that it is not known whether
// the visit was opened, and from when to measure again. Within that hold the
// member is handed over from B: after "Wechsle Datenbank", or in the next
// run started with B. No second visit is opened and nothing is measured; the
// trainer reads from when to measure again. The service then opens A's
// visit late; the hand-over after the hold (from A after switching back, or
// from B in the run started again) measures in it: one visit, one
// measurement, the visit ended once after it. B may be started again in A's
// place (A moved aside).
enum class BOpened { Switched, StartedAgain, StartedAgainInAsPlace };

class VisitStartInDoubtAcrossFilesTest : public DoubtsAcrossRunsTest, public testing::WithParamInterface<BOpened> {
protected:
    nlohmann::json LastVisitOfMember3() { return WebCtrlTest::Control("/mach-api/visits/?userid=3&last=1", user); }
};

TEST_P(VisitStartInDoubtAcrossFilesTest, OpensNoSecondVisitAndTheVisitTheServiceOpenedTakesTheTest) {
    const bool startedAgain = GetParam() != BOpened::Switched;
    ASSERT_NO_FATAL_FAILURE(TwoFiles());
    now = DateTimeHelper::GetInstance().ParseIsoDateTime("2024-05-02T09:00:00");
    Control("/control/visit?userid=3&created=1", user);  // member 3's last visit: the one the link made, once made
    Fault("POST", "/mach-api/visits/", "gateway=504", 1);
    ASSERT_NO_FATAL_FAILURE(HandOverAndTold(3));
    ASSERT_EQ(messages.recorder->texts.size(), 1u) << testing::PrintToString(messages.recorder->texts);
    const std::string head = platform::LoadStr(9665).substr(0, platform::LoadStr(9665).find("%s"));
    EXPECT_TRUE(messages.recorder->texts[0].starts_with(head)) << messages.recorder->texts[0];
    auto& dates = DateTimeHelper::GetInstance();
    const std::string until = platform::FormatDateTime("hh:nn:ss", dates.UtcToLocal(now + 60 * kSecond));
    const std::string again = platform::FormatStr(platform::LoadStr(9666), {until});
    messages.recorder->texts.clear();

    now += 10 * kSecond;
    std::unique_ptr<OwnRun> second;
    if (startedAgain) {
        ctrl.reset();
        if (GetParam() == BOpened::StartedAgainInAsPlace) BPutInAsPlace();
        second = std::make_unique<OwnRun>(*this, bNow);
        ASSERT_TRUE(second->Start());
        ASSERT_TRUE(second->HandOver(3));
        ASSERT_TRUE(Serve(second->Web, [&] { return !messages.recorder->texts.empty(); })) << testing::PrintToString(Wire());
        EXPECT_EQ(second->Measured, 0);
    } else {
        ASSERT_NO_FATAL_FAILURE(SwitchTo(b));
        ASSERT_TRUE(Serve(web, [&] { return Link().GetLastImportTime() != 0 && !Link().IsImporting(); }));
        ASSERT_NO_FATAL_FAILURE(HandOverAndTold(3));
        EXPECT_TRUE(view.measured.empty());
    }
    EXPECT_EQ(messages.recorder->texts, std::vector<std::string>{again});
    EXPECT_EQ(Count("POST mach-api/visits/"), 1u) << testing::PrintToString(Wire());

    Release();  // the service opens A's visit late
    ASSERT_TRUE(OnService([&] { return LastVisitOfMember3().size() == 1; }));
    const int visit = LastVisitOfMember3()[0]["id"];
    const std::string ended = "PUT mach-api/visits/" + std::to_string(visit) + "/";
    now += 60 * kSecond;  // the hold has passed
    if (startedAgain) {
        ASSERT_TRUE(second->HandOver(3));
        ASSERT_TRUE(Serve(second->Web, [&] { return Count(ended) == 1u && second->Data.NetworkSendCache.empty(); }))
            << testing::PrintToString(Wire());
        EXPECT_EQ(second->Measured, 1);
    } else {
        ASSERT_NO_FATAL_FAILURE(SwitchTo(a));
        ASSERT_TRUE(Serve(web, [&] { return Link().GetLastImportTime() != 0 && !Link().IsImporting(); }));
        ASSERT_NO_FATAL_FAILURE(HandOverAndTold(3));
        ASSERT_TRUE(Serve(web, [&] { return Count(ended) == 1u && ctrl->GetDataManager()->NetworkSendCache.empty(); }))
            << testing::PrintToString(Wire());
        EXPECT_EQ(view.measured.size(), 1u);
    }
    second.reset();
    ctrl.reset();
    EXPECT_EQ(Count("POST mach-api/visits/"), 1u) << testing::PrintToString(Wire());
    EXPECT_EQ(Count("POST mach-api/visits_activities/"), 1u);
    EXPECT_EQ(VisitOnService(visit)["activities"].size(), 1u);
    EXPECT_EQ(Count(ended), 1u);
    EXPECT_EQ(VisitOnService(visit)["logout"], UtcIso(now));
    EXPECT_EQ(Waiting(aNow), 0);
    EXPECT_EQ(Waiting(bNow), 0);
    EXPECT_EQ(messages.recorder->texts, std::vector<std::string>{again});
}

INSTANTIATE_TEST_SUITE_P(TwoFiles, VisitStartInDoubtAcrossFilesTest,
                         testing::Values(BOpened::Switched, BOpened::StartedAgain, BOpened::StartedAgainInAsPlace),
                         [](const testing::TestParamInfo<BOpened>& info) {
                             return info.param == BOpened::Switched       ? "switched_to_B"
                                    : info.param == BOpened::StartedAgain ? "started_again_with_B"
                                                                          : "started_again_with_B_in_As_place";
                         });

// Member 3's visit start goes out at 09:00:00.400 (UTC) and is answered 504:
// the service may open the visit until 09:01:00.400. The trainer reads from
// when to measure again, on this desktop's wall clock, never a moment before
// the hold ends: in that run (9665), and in the next run started within the
// hold, on the same file (its own hold) or on another (the record beside the
// settings) (9666). A fraction of a second counts as the next one.
class HoldEndToldTest : public DoubtsAcrossRunsTest, public testing::WithParamInterface<bool> {};

TEST_P(HoldEndToldTest, IsNeverBeforeTheHoldEnds) {
    const bool otherFile = GetParam();
    ASSERT_NO_FATAL_FAILURE(TwoFiles());
    auto& dates = DateTimeHelper::GetInstance();
    now = dates.ParseIsoDateTime("2024-05-02T09:00:00") + 0.4 * kSecond;
    const std::string wall =
        platform::FormatDateTime("hh:nn:ss", dates.UtcToLocal(dates.ParseIsoDateTime("2024-05-02T09:01:01")));
    const std::string why = "Der Webdienst \"localhost\" antwortete mit dem Status 504 Gateway Timeout (der Zugang zum "
                            "Webdienst hat nicht rechtzeitig geantwortet).";
    Fault("POST", "/mach-api/visits/", "gateway=504", 1);
    ASSERT_NO_FATAL_FAILURE(HandOverAndTold(3));
    EXPECT_EQ(messages.recorder->texts,
              std::vector<std::string>{platform::FormatStr(platform::LoadStr(9665), {why, wall})});
    messages.recorder->texts.clear();
    ctrl.reset();

    now += 10 * kSecond;
    OwnRun second(*this, otherFile ? b : a);
    ASSERT_TRUE(second.Start());
    ASSERT_TRUE(second.HandOver(3));
    ASSERT_TRUE(Serve(second.Web, [&] { return !messages.recorder->texts.empty(); })) << testing::PrintToString(Wire());
    EXPECT_EQ(messages.recorder->texts, std::vector<std::string>{platform::FormatStr(platform::LoadStr(9666), {wall})});
    EXPECT_EQ(Count("POST mach-api/visits/"), 1u) << testing::PrintToString(Wire());
    Release();
}

INSTANTIATE_TEST_SUITE_P(StartedAgain, HoldEndToldTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "with_another_file" : "with_the_same_file";
                         });
