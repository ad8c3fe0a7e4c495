// The record of writes in doubt beside the settings: one line per doubt,
// replaced as a whole, kept for this user alone.
#include "web/link/DoubtRecord.h"

#include "FileSystemWithout.h"

#include "platform/StringTable.h"
#include "support/InChild.h"
#include "support/SmallFileSystem.h"
#include "support/TempDir.h"
#include "web/model/DateTimeHelper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const platform::TDateTime kSecond = 1.0 / 86400;

class DoubtRecordTest : public testing::Test {
protected:
    // A doubt of `file` under `key`, sent at `t0` plus `sent` seconds and held
    // for a minute; `lost` when the program stopped waiting for it.
    DoubtRecord::Doubt Doubt(const std::string& file, const std::string& key, double sent, bool lost) const {
        DoubtRecord::Doubt doubt{file, key, R"({"id":8051,"visit":9005})", "run-1", {}};
        doubt.Hold.SentAt = t0 + sent * kSecond;
        doubt.Hold.Lost = lost;
        doubt.Hold.LostAt = lost ? doubt.Hold.SentAt + kSecond : 0;
        doubt.Hold.NotBefore = doubt.Hold.SentAt + 60 * kSecond;
        return doubt;
    }
    std::vector<std::string> Keys(DoubtRecord record) const {
        std::vector<DoubtRecord::Doubt> doubts;
        std::string error;
        EXPECT_TRUE(record.Read(doubts, error)) << error;
        EXPECT_EQ(error, "");
        std::vector<std::string> keys;
        for (const auto& d : doubts) keys.push_back(d.File + " " + d.Key);
        return keys;
    }
    static mode_t Mode(const std::filesystem::path& path) {
        struct stat st {};
        lstat(path.c_str(), &st);
        return st.st_mode & 07777;
    }

    TempDir dir;
    const std::filesystem::path path = dir / "config" / "writes-in-doubt";
    const platform::TDateTime t0 = DateTimeHelper::GetInstance().ParseIsoDateTime("2024-05-02T09:00:00");
};

}  // namespace

// Two files' doubts under one key stay apart; a doubt kept again replaces
// its own line where it stands; a lost one leaves once its hold has ended, one that was on
// its way when its program ended waits for the run that takes it over. Two
// spellings of one file are one. The folder is made for this user alone, the
// file is readable by this user only, and nothing else is left beside it.
TEST_F(DoubtRecordTest, KeepsOneDoubtPerFileAndKeyUntilItsHoldEnds) {
    const std::string a = DoubtRecord::FileName((dir / "first" / "kyr.s3db").string());
    const std::string b = DoubtRecord::FileName((dir / "second" / "kyr.s3db").string());
    EXPECT_EQ(DoubtRecord::FileName((dir / "first" / "." / "kyr.s3db").string()), a);
    DoubtRecord record(path);
    std::string error;
    ASSERT_TRUE(record.Keep(Doubt(a, "update_visit_activity:8051", 0, false), t0, error)) << error;
    ASSERT_TRUE(record.Keep(Doubt(b, "update_visit_activity:8051", 5, true), t0, error)) << error;
    ASSERT_TRUE(record.Keep(Doubt(a, "start_visit:3", 10, false), t0, error)) << error;
    ASSERT_TRUE(record.Keep(Doubt(a, "update_visit_activity:8051", 20, true), t0, error)) << error;
    EXPECT_EQ(Keys(record), (std::vector<std::string>{a + " update_visit_activity:8051",
                                                      b + " update_visit_activity:8051", a + " start_visit:3"}));
    std::vector<DoubtRecord::Doubt> doubts;
    ASSERT_TRUE(record.Read(doubts, error));
    EXPECT_EQ(doubts[0].Write, R"({"id":8051,"visit":9005})");
    EXPECT_EQ(doubts[0].Run, "run-1");
    EXPECT_TRUE(doubts[0].Hold.Lost);
    EXPECT_NEAR(doubts[0].Hold.NotBefore, t0 + 80 * kSecond, 0.001 * kSecond);

    ASSERT_TRUE(record.Forget((dir / "second" / "." / "kyr.s3db").string(), "update_visit_activity:8051",
                              Doubt(b, "update_visit_activity:8051", 5, true).Hold, t0, error));
    EXPECT_EQ(Keys(record), (std::vector<std::string>{a + " update_visit_activity:8051", a + " start_visit:3"}));

    // Long after: the lost update's hold has ended, the start on its way waits.
    ASSERT_TRUE(record.Forget(b, "nothing", WriteHold{}, t0 + 3600 * kSecond, error));
    EXPECT_EQ(Keys(record), (std::vector<std::string>{a + " start_visit:3"}));

    EXPECT_EQ(Mode(path.parent_path()), 0700u);
    EXPECT_EQ(Mode(path), 0600u);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(path.parent_path())) ++files;
    EXPECT_EQ(files, 1u);
}

// A line is one hold of one write: two holds of one file and key (the one
// of a file once at that path, and the one of the file there now) stay
// apart, each replaced and let go of by its own id; a line of the version
// before, without an id, is replaced and let go of as one without. Keeping
// many doubts at once replaces each one's line where it stands, and what
// ended leaves.
TEST_F(DoubtRecordTest, EachHoldOfAFileAndKeyKeepsALineOfItsOwn) {
    DoubtRecord record(path);
    std::string error;
    const auto held = [&](const char* id, double sent, bool lost) {
        DoubtRecord::Doubt doubt = Doubt("/a/kyr.s3db", "start_visit:3", sent, lost);
        doubt.Hold.Id = id;
        return doubt;
    };
    const auto ids = [&] {
        std::vector<DoubtRecord::Doubt> doubts;
        EXPECT_TRUE(record.Read(doubts, error)) << error;
        std::vector<std::string> kept;
        for (const auto& d : doubts) kept.push_back(d.Hold.Id + (d.Hold.Lost ? " lost" : ""));
        return kept;
    };
    ASSERT_TRUE(record.Keep(held("", 0, false), t0, error)) << error;
    ASSERT_TRUE(record.Keep(held("first", 0, false), t0, error)) << error;
    ASSERT_TRUE(record.Keep(held("second", 5, false), t0, error)) << error;
    EXPECT_EQ(ids(), (std::vector<std::string>{"", "first", "second"}));

    ASSERT_TRUE(record.Keep(std::vector{held("first", 0, true), held("", 0, true)}, t0, error)) << error;
    EXPECT_EQ(ids(), (std::vector<std::string>{" lost", "first lost", "second"}));
    ASSERT_TRUE(record.Forget("/a/kyr.s3db", "start_visit:3", held("second", 5, false).Hold, t0, error)) << error;
    EXPECT_EQ(ids(), (std::vector<std::string>{" lost", "first lost"}));
    ASSERT_TRUE(record.Forget("/a/kyr.s3db", "start_visit:3", held("", 0, true).Hold, t0, error)) << error;
    EXPECT_EQ(ids(), (std::vector<std::string>{"first lost"}));

    // Kept once its hold has ended: its line leaves, and nothing takes its place.
    ASSERT_TRUE(record.Keep(held("second", 3600, false), t0, error)) << error;
    ASSERT_TRUE(record.Keep(std::vector{held("first", 0, true)}, t0 + 3600 * kSecond, error)) << error;
    EXPECT_EQ(ids(), std::vector<std::string>{"second"});
}

// A file holds a doubt itself only when it keeps that very hold: the same
// id, whatever its times (a file put at the path may have sent a write of
// the same key in the same second). Holds of the version before carry no
// id and are told apart by when they were sent.
TEST_F(DoubtRecordTest, AHoldIsTheSameOnlyWithItsOwnId) {
    const WriteHold sent{t0, 0, false, t0 + 60 * kSecond, "first"};
    WriteHold other = sent;
    other.Id = "second";
    EXPECT_TRUE(sent.SameAs(sent));
    EXPECT_FALSE(sent.SameAs(other));
    WriteHold old = sent, unnamed = sent;
    old.Id = unnamed.Id = "";
    EXPECT_TRUE(old.SameAs(unnamed));
    EXPECT_FALSE(old.SameAs(sent));
    unnamed.SentAt += kSecond;
    EXPECT_FALSE(old.SameAs(unnamed));
}

// Lines that cannot be read are named and passed over; the others count,
// and the next change leaves them out. The notice names a few lines by
// number, and of many only how many there are and the first five, so that
// it stays short whatever the file holds.
struct DamagedLines {
    const char* name;
    std::size_t damaged;  // lines put after the first doubt's line, each a line of its own
    const char* told;     // after the file's name
};

void PrintTo(const DamagedLines& c, std::ostream* os) { *os << c.name; }

class DamagedLinesTest : public DoubtRecordTest, public testing::WithParamInterface<DamagedLines> {};

TEST_P(DamagedLinesTest, AreNamedInShortAndTheOthersCount) {
    const DamagedLines c = GetParam();
    DoubtRecord record(path);
    std::string error;
    ASSERT_TRUE(record.Keep(Doubt("/a/kyr.s3db", "end_visit:9005", 0, true), t0, error)) << error;
    ASSERT_TRUE(record.Keep(Doubt("/a/kyr.s3db", "start_visit:3", 0, true), t0, error)) << error;
    std::string text = TempDir::Read(path), damaged;
    for (std::size_t i = 0; i < c.damaged; ++i) damaged += "{\"file\":\"/a/kyr.s3db\",\"key\":\n";
    text.insert(text.find('\n') + 1, damaged);
    TempDir::Write(path, text);

    std::vector<DoubtRecord::Doubt> doubts;
    ASSERT_TRUE(record.Read(doubts, error));
    EXPECT_EQ(error, "\"" + path.string() + "\" ist teilweise beschädigt: " + c.told);
    ASSERT_EQ(doubts.size(), 2u);
    EXPECT_EQ(doubts[0].Key, "end_visit:9005");
    EXPECT_EQ(doubts[1].Key, "start_visit:3");

    ASSERT_TRUE(record.Forget("/a/kyr.s3db", "end_visit:9005", Doubt("/a/kyr.s3db", "end_visit:9005", 0, true).Hold, t0,
                              error)) << error;
    EXPECT_EQ(Keys(record), std::vector<std::string>{"/a/kyr.s3db start_visit:3"});
}

INSTANTIATE_TEST_SUITE_P(
    DoubtRecord, DamagedLinesTest,
    testing::Values(
        DamagedLines{"one", 1, "Zeile 2 lässt sich nicht lesen und wird übergangen; die übrigen Vermerke gelten weiter."},
        DamagedLines{"two", 2,
                     "Die Zeilen 2 und 3 lassen sich nicht lesen und werden übergangen; die übrigen Vermerke gelten "
                     "weiter."},
        DamagedLines{"five", 5,
                     "Die Zeilen 2, 3, 4, 5 und 6 lassen sich nicht lesen und werden übergangen; die übrigen Vermerke "
                     "gelten weiter."},
        DamagedLines{"six", 6,
                     "6 Zeilen lassen sich nicht lesen, die Zeilen 2, 3, 4, 5, 6 und 1 weitere; sie werden übergangen, "
                     "die übrigen Vermerke gelten weiter."},
        DamagedLines{"twenty_thousand", 20000,
                     "20.000 Zeilen lassen sich nicht lesen, die Zeilen 2, 3, 4, 5, 6 und 19.995 weitere; sie werden "
                     "übergangen, die übrigen Vermerke gelten weiter."}),
    [](const testing::TestParamInfo<DamagedLines>& info) { return info.param.name; });

// A file larger than any record of ours (1 MB) is not read: it is set aside
// beside the record under a name no other file has, unchanged, and the next
// change begins a new record. A file at the limit is read.
TEST_F(DoubtRecordTest, AFileAboveTheLimitIsSetAsideUnreadAndANewRecordBegun) {
    const std::size_t limit = std::size_t(1) << 20;
    std::string error;
    ASSERT_TRUE(DoubtRecord(path).Keep(Doubt("/a/kyr.s3db", "end_visit:9005", 0, false), t0, error)) << error;
    std::string atLimit = TempDir::Read(path);
    atLimit.resize(limit, '\n');
    TempDir::Write(path, atLimit);
    EXPECT_EQ(Keys(DoubtRecord(path)), std::vector<std::string>{"/a/kyr.s3db end_visit:9005"});

    const std::string above = atLimit + "x";
    TempDir::Write(path, above);
    TempDir::Write(dir / "config" / "writes-in-doubt.zu-gross", "someone else's\n");
    DoubtRecord record(path);
    std::vector<DoubtRecord::Doubt> doubts;
    ASSERT_TRUE(record.Read(doubts, error));
    EXPECT_TRUE(doubts.empty());
    const std::filesystem::path aside = dir / "config" / "writes-in-doubt.zu-gross-2";
    EXPECT_EQ(error, "\"" + path.string() +
                         "\" ist mit 1,1 MB zu groß für diese Vermerke (höchstens 1 MB). Nimbara liest die Datei "
                         "nicht, sondern hat sie als \"" +
                         aside.string() + "\" beiseitegelegt und beginnt die Vermerke neu.");
    EXPECT_EQ(TempDir::Read(aside), above);
    EXPECT_EQ(TempDir::Read(dir / "config" / "writes-in-doubt.zu-gross"), "someone else's\n");
    EXPECT_FALSE(std::filesystem::exists(path));

    // Found so by a change: the change is kept in a new record, and said.
    TempDir::Write(path, above);
    error.clear();
    EXPECT_TRUE(record.Keep(Doubt("/a/kyr.s3db", "start_visit:3", 0, false), t0, error));
    EXPECT_NE(error.find("writes-in-doubt.zu-gross-3\" beiseitegelegt"), std::string::npos) << error;
    EXPECT_EQ(Keys(record), std::vector<std::string>{"/a/kyr.s3db start_visit:3"});
    EXPECT_EQ(TempDir::Read(dir / "config" / "writes-in-doubt.zu-gross-3"), above);
}

// Another file comes to the record's place between the look at a file too
// large and setting it aside: the file set aside is checked to be the one
// looked at, so the other goes back to its place unchanged (or, where the
// record is set aside as a second name, only that name goes again), and the
// record is neither read nor set aside; the notice says why.
class CameMeanwhileTest : public DoubtRecordTest, public testing::WithParamInterface<bool> {};

TEST_P(CameMeanwhileTest, AFileThatCameToItsPlaceMeanwhileIsNotSetAside) {
    FileSystemWithout missing(true);
    if (!GetParam()) DoubtRecord::RenameCall = &::renameat2;
    static std::filesystem::path arriving;
    arriving = dir / "arriving";
    TempDir::Write(arriving, "arrived\n");
    std::filesystem::create_directories(path.parent_path());
    TempDir::Write(path, std::string((std::size_t(1) << 20) + 1, '\n'));
    DoubtRecord::BeforeSetAside = [](const std::filesystem::path& record) {
        std::filesystem::rename(arriving, record);
    };
    DoubtRecord record(path);
    std::vector<DoubtRecord::Doubt> doubts;
    std::string error;
    EXPECT_FALSE(record.Read(doubts, error));
    DoubtRecord::BeforeSetAside = nullptr;
    EXPECT_EQ(error, "\"" + path.string() +
                         "\" ist mit 1,1 MB zu groß für diese Vermerke (höchstens 1 MB). Nimbara liest die Datei "
                         "nicht; beiseitelegen ließ sie sich nicht: An ihrer Stelle liegt inzwischen eine andere "
                         "Datei.");
    EXPECT_EQ(TempDir::Read(path), "arrived\n");
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(path.parent_path())) ++files;
    EXPECT_EQ(files, 1u);
}

INSTANTIATE_TEST_SUITE_P(DoubtRecordTest, CameMeanwhileTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "linked" : "renamed";
                         });

// What lies in the record's place and is not this user's own file is
// neither read nor written through, and named: a link, another user's file,
// a FIFO. It is left as it is.
TEST_F(DoubtRecordTest, WhatItMayNotTrustIsNamedAndLeftAsItIs) {
    const std::filesystem::path target = dir / "elsewhere";
    TempDir::Write(target, "kept\n");
    struct Case {
        const char* name;
        std::function<void()> make;
        std::string why;
    };
    std::vector<Case> cases = {
        {"a link", [&] { std::filesystem::create_symlink(target, path); },
         platform::FormatStr(platform::LoadStr(9020), {path.string()})},
        {"a FIFO", [&] { mkfifo(path.c_str(), 0600); }, platform::FormatStr(platform::LoadStr(9022), {path.string()})},
    };
    if (geteuid() == 0)  // only root can give a file away
        cases.push_back({"another user's file",
                         [&] {
                             TempDir::Write(path, "kept\n");
                             ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
                         },
                         platform::FormatStr(platform::LoadStr(9021), {path.string(), "nobody"})});
    std::filesystem::create_directories(path.parent_path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(path);
        c.make();
        const std::string before = std::filesystem::is_regular_file(std::filesystem::symlink_status(path))
                                       ? TempDir::Read(path)
                                       : std::string();
        DoubtRecord record(path);
        std::vector<DoubtRecord::Doubt> doubts;
        std::string error;
        EXPECT_FALSE(record.Read(doubts, error));
        EXPECT_EQ(error, c.why);
        error.clear();
        EXPECT_FALSE(record.Keep(Doubt("/a/kyr.s3db", "start_visit:3", 0, true), t0, error));
        EXPECT_EQ(error, c.why);
        EXPECT_EQ(TempDir::Read(target), "kept\n");
        if (!before.empty()) EXPECT_EQ(TempDir::Read(path), before);
    }
}

// Where the file system cannot rename without replacing, a record too large
// is set aside as a second name (a link, which never replaces another file)
// and loses its first, unchanged; the name taken by another file is passed
// over. Where it cannot be linked either, it stays where it lies, unchanged,
// and the doubts go on in "writes-in-doubt.fortsetzung", which every later
// read takes in: no later doubt goes unrecorded. Once the large file is gone,
// the next change takes them back into the record.
class WithoutRenameTest : public DoubtRecordTest, public testing::WithParamInterface<bool> {};

TEST_P(WithoutRenameTest, ARecordTooLargeNeverStopsLaterDoubtsFromBeingKept) {
    const bool links = GetParam();
    FileSystemWithout missing(links);
    std::string error;
    ASSERT_TRUE(DoubtRecord(path).Keep(Doubt("/a/kyr.s3db", "end_visit:9005", 0, false), t0, error)) << error;
    const std::string above = TempDir::Read(path) + std::string(DoubtRecord::kLargest, '\n');
    TempDir::Write(path, above);
    const std::filesystem::path taken = dir / "config" / "writes-in-doubt.zu-gross",
                                aside = dir / "config" / "writes-in-doubt.zu-gross-2",
                                continued = dir / "config" / "writes-in-doubt.fortsetzung";
    TempDir::Write(taken, "someone else's\n");
    const std::string tooLarge = "\"" + path.string() + "\" ist mit 1,1 MB zu groß für diese Vermerke (höchstens 1 MB). ";
    const std::string told =
        links ? tooLarge + "Nimbara liest die Datei nicht, sondern hat sie als \"" + aside.string() +
                    "\" beiseitegelegt und beginnt die Vermerke neu."
              : tooLarge + "Nimbara liest die Datei nicht, und beiseitelegen ließ sie sich nicht: Keine Berechtigung. Sie "
                           "bleibt unverändert liegen; neue Vermerke schreibt Nimbara, solange sie dort liegt, in \"" +
                    continued.string() + "\".";

    DoubtRecord record(path);
    std::vector<DoubtRecord::Doubt> doubts;
    ASSERT_TRUE(record.Read(doubts, error)) << error;
    EXPECT_TRUE(doubts.empty());
    EXPECT_EQ(error, told);
    EXPECT_TRUE(TempDir::Read(links ? aside : path) == above) << "the large file changed";
    EXPECT_EQ(std::filesystem::exists(path), !links);
    EXPECT_EQ(TempDir::Read(taken), "someone else's\n");

    // This run and the next keep and read their doubts.
    error.clear();
    EXPECT_TRUE(record.Keep(Doubt("/a/kyr.s3db", "start_visit:3", 0, false), t0, error)) << error;
    EXPECT_EQ(error, links ? "" : told);
    ASSERT_TRUE(DoubtRecord(path).Read(doubts, error)) << error;
    EXPECT_EQ(error, links ? "" : told);
    ASSERT_EQ(doubts.size(), 1u);
    EXPECT_EQ(doubts[0].Key, "start_visit:3");
    EXPECT_TRUE(TempDir::Read(links ? aside : path) == above) << "the large file changed";
    if (links) return;
    EXPECT_NE(TempDir::Read(continued).find("start_visit:3"), std::string::npos);
    EXPECT_EQ(Mode(continued), 0600u);

    // The large file taken away: the record takes the doubts back.
    std::filesystem::remove(path);
    EXPECT_TRUE(record.Keep(Doubt("/b/kyr.s3db", "start_visit:4", 0, false), t0, error)) << error;
    EXPECT_EQ(error, "");
    EXPECT_EQ(Keys(record), (std::vector<std::string>{"/a/kyr.s3db start_visit:3", "/b/kyr.s3db start_visit:4"}));
    EXPECT_FALSE(std::filesystem::exists(continued));
}

INSTANTIATE_TEST_SUITE_P(DoubtRecord, WithoutRenameTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "linked_aside" : "left_where_it_lies";
                         });

// In a folder that takes no new file (every file entry taken), what cannot
// be kept is told as the folder's refusal, whose rights and room the user is
// asked to check: a change of a record there (it needs a file beside it to
// replace the record), and a record too large that can be neither renamed
// nor linked, where the doubts cannot go on beside it either; nothing is
// then read, and the notice does not say that the record goes on elsewhere.
TEST_F(DoubtRecordTest, WhatAFolderThatTakesNoFileRefusesIsToldAsRefused) {
    FileSystemWithout missing(false);
    const std::filesystem::path folder = dir / "voll", record = folder / "writes-in-doubt";
    SmallFileSystem small(folder, "size=4m,nr_inodes=64,mode=0700");
    if (!small.mounted) GTEST_SKIP() << "no tmpfs can be mounted here";
    std::string error;
    ASSERT_TRUE(DoubtRecord(record).Keep(Doubt("/a/kyr.s3db", "end_visit:9005", 0, false), t0, error)) << error;
    const std::string kept = TempDir::Read(record);
    ASSERT_TRUE(small.UseEveryFileEntry());

    DoubtRecord doubts(record);
    EXPECT_FALSE(doubts.Keep(Doubt("/a/kyr.s3db", "start_visit:3", 0, false), t0, error));
    EXPECT_TRUE(doubts.Refused());
    EXPECT_EQ(error, "\"" + record.string() + "\" kann nicht geschrieben werden: Auf dem Datenträger ist kein Platz mehr.");
    EXPECT_EQ(TempDir::Read(record), kept);

    const std::string above(DoubtRecord::kLargest + 1, '\n');
    TempDir::Write(record, above);
    std::vector<DoubtRecord::Doubt> read;
    EXPECT_FALSE(doubts.Read(read, error));
    EXPECT_TRUE(doubts.Refused());
    EXPECT_EQ(error, "\"" + record.string() +
                         "\" ist mit 1,1 MB zu groß für diese Vermerke (höchstens 1 MB). Nimbara liest die Datei nicht; "
                         "beiseitelegen ließ sie sich nicht: Keine Berechtigung.\n\"" +
                         record.string() + ".fortsetzung\" kann nicht geschrieben werden: Auf dem Datenträger ist kein "
                                           "Platz mehr.");
    EXPECT_TRUE(TempDir::Read(record) == above) << "the large file changed";
    EXPECT_FALSE(std::filesystem::exists(record.string() + ".fortsetzung"));
}

// A file too large that goes away before it is set aside (another run set
// it aside, or the user removed it): there is nothing left to read, and
// nothing to tell.
TEST_F(DoubtRecordTest, AFileTooLargeThatWentAwayMeanwhileLeavesNothingToTell) {
    TempDir::Write(path, std::string(DoubtRecord::kLargest + 1, '\n'));
    DoubtRecord::BeforeSetAside = [](const std::filesystem::path& record) { std::filesystem::remove(record); };
    std::vector<DoubtRecord::Doubt> doubts;
    std::string error;
    const bool read = DoubtRecord(path).Read(doubts, error);
    DoubtRecord::BeforeSetAside = nullptr;
    EXPECT_TRUE(read);
    EXPECT_EQ(error, "");
    EXPECT_TRUE(doubts.empty());
}

// The start takes over the lines left on their way and writes each with the
// moment the program stopped waiting: a record just under the limit grows.
// It is never written larger than it is read: the lines beyond go on in the
// continuation, and every line is read back, with nothing to tell. What both
// cannot hold is not written at all, and said; both stay as they were.
TEST_F(DoubtRecordTest, ARecordIsNeverWrittenLargerThanItIsRead) {
    const auto onTheirWay = [&](std::size_t count, bool lost) {
        std::vector<DoubtRecord::Doubt> doubts;
        for (std::size_t n = 0; n < count; ++n) {
            doubts.push_back(Doubt("/elsewhere/kyr.s3db", "update_visit_activity:" + std::to_string(10000 + n), 0, lost));
            doubts.back().Hold.Id = "a" + std::to_string(10000 + n);
        }
        return doubts;
    };
    std::string error;
    ASSERT_TRUE(DoubtRecord(path).Keep(onTheirWay(1, false), t0, error)) << error;
    const std::size_t line = std::filesystem::file_size(path), lines = DoubtRecord::kLargest / line;
    ASSERT_TRUE(DoubtRecord(path).Keep(onTheirWay(lines, false), t0, error)) << error;
    ASSERT_GT(std::filesystem::file_size(path), DoubtRecord::kLargest - line);

    ASSERT_TRUE(DoubtRecord(path).Keep(onTheirWay(lines, true), t0, error)) << error;
    std::vector<DoubtRecord::Doubt> doubts;
    ASSERT_TRUE(DoubtRecord(path).Read(doubts, error));
    EXPECT_EQ(error, "");
    ASSERT_EQ(doubts.size(), lines);
    EXPECT_TRUE(std::all_of(doubts.begin(), doubts.end(), [](const auto& d) { return d.Hold.Lost; }));
    for (std::size_t n = 0; n < lines; ++n) ASSERT_EQ(doubts[n].Hold.Id, "a" + std::to_string(10000 + n));
    const std::filesystem::path continued = dir / "config" / "writes-in-doubt.fortsetzung";
    EXPECT_LE(std::filesystem::file_size(path), DoubtRecord::kLargest);
    EXPECT_LE(std::filesystem::file_size(continued), DoubtRecord::kLargest);

    // Writes of 600 kB each: the second goes on in the continuation, the
    // third fits nowhere.
    std::filesystem::remove(continued);
    std::filesystem::remove(path);
    const auto large = [&](const char* key) {
        DoubtRecord::Doubt doubt = Doubt("/a/kyr.s3db", key, 0, false);
        doubt.Write = std::string(600 * 1024, 'x');
        return doubt;
    };
    ASSERT_TRUE(DoubtRecord(path).Keep(large("end_visit:1"), t0, error)) << error;
    ASSERT_TRUE(DoubtRecord(path).Keep(large("end_visit:2"), t0, error)) << error;
    const std::string record = TempDir::Read(path), continuation = TempDir::Read(continued);
    EXPECT_FALSE(DoubtRecord(path).Keep(large("end_visit:3"), t0, error));
    EXPECT_EQ(error, "\"" + continued.string() +
                         "\" kann die Vermerke nicht mehr aufnehmen: Sie wären mit 1,2 MB größer, als Nimbara diese "
                         "Vermerke liest (höchstens 1 MB). Nimbara lässt die Datei, wie sie ist; was es eben "
                         "vermerken wollte, fehlt darin.");
    EXPECT_EQ(TempDir::Read(path), record);
    EXPECT_EQ(TempDir::Read(continued), continuation);
    EXPECT_EQ(Keys(DoubtRecord(path)), (std::vector<std::string>{"/a/kyr.s3db end_visit:1", "/a/kyr.s3db end_visit:2"}));
}

// Two holds of the version before (no id) of one file and key, sent at
// different moments (of the file once at that path, and of the one there
// now): letting go of one leaves the other.
TEST_F(DoubtRecordTest, LettingGoOfAHoldWithoutAnIdLeavesTheOtherHoldsOfItsKey) {
    std::string error;
    DoubtRecord record(path);
    ASSERT_TRUE(record.Keep(Doubt("/a/kyr.s3db", "start_visit:3", 0, true), t0, error)) << error;
    const std::string first = TempDir::Read(path);
    ASSERT_TRUE(record.Keep(Doubt("/a/kyr.s3db", "start_visit:3", 5, true), t0, error)) << error;
    TempDir::Write(path, first + TempDir::Read(path));
    ASSERT_EQ(Keys(record), (std::vector<std::string>{"/a/kyr.s3db start_visit:3", "/a/kyr.s3db start_visit:3"}));

    ASSERT_TRUE(record.Forget("/a/kyr.s3db", "start_visit:3", Doubt("/a/kyr.s3db", "start_visit:3", 0, true).Hold, t0,
                              error))
        << error;
    std::vector<DoubtRecord::Doubt> doubts;
    ASSERT_TRUE(record.Read(doubts, error)) << error;
    ASSERT_EQ(doubts.size(), 1u);
    EXPECT_NEAR(doubts[0].Hold.SentAt, t0 + 5 * kSecond, 0.001 * kSecond);
}

// A record at its limit of 1 MB and its continuation: 4,110 doubts of 256
// bytes a line, 4,096 in the record and 14 beyond. A change of a line in the
// record moves lines between the two files: letting go of it takes the first
// line beyond back into the record; keeping it again as lost (the hold of a
// lost answer), longer by the moment it was lost, pushes the record's last
// line out into the continuation. Cut off where either file takes its new
// content: the program killed there (SIGKILL, in a child process), or the
// disk refusing it there. Every doubt the change did not touch stays in one
// of the two files at least; the change answers that it was kept only where
// it was; both files are read with nothing to tell, and no temporary file is
// left beside them. So also for a record of three doubts alone.
struct CutOff {
    const char* name;
    bool forget;          // else kept again, as lost
    bool killed;          // else refused
    bool atRecord;        // else at the continuation
    int doubts = 4110;
};

void PrintTo(const CutOff& c, std::ostream* os) { *os << c.name; }

class CutOffTest : public DoubtRecordTest, public testing::WithParamInterface<CutOff> {
protected:
    static inline std::filesystem::path cutAt;
    static void Kill(const std::filesystem::path& target) {
        if (target == cutAt) raise(SIGKILL);
    }
    static int Refuse(const char* from, const char* to) {
        if (to != cutAt.string()) return ::rename(from, to);
        errno = ENOSPC;
        return -1;
    }
    DoubtRecord::Doubt Numbered(int n, bool lost) const {
        DoubtRecord::Doubt doubt = Doubt("/a/kyr.s3db", "update_visit_activity:" + std::to_string(10000 + n), 0, lost);
        doubt.Hold.Id = "a" + std::to_string(10000 + n);
        doubt.Write = std::string(padding, 'x');
        return doubt;
    }
    std::size_t padding = 0;
};

TEST_P(CutOffTest, LosesNoDoubtAndAnswersOnlyWhatWasKept) {
    const CutOff c = GetParam();
    const int kDoubts = c.doubts;
    const bool continues = kDoubts > 3;
    std::string error;
    {
        DoubtRecord::Doubt sample = Numbered(0, false);
        sample.Write.clear();
        ASSERT_TRUE(DoubtRecord(dir / "sample").Keep(sample, t0, error)) << error;
        padding = 256 - std::filesystem::file_size(dir / "sample");
    }
    std::vector<DoubtRecord::Doubt> doubts;
    for (int n = 0; n < kDoubts; ++n) doubts.push_back(Numbered(n, false));
    ASSERT_TRUE(DoubtRecord(path).Keep(doubts, t0, error)) << error;
    const std::filesystem::path continued = path.string() + ".fortsetzung";
    if (continues) {
        ASSERT_EQ(std::filesystem::file_size(path), DoubtRecord::kLargest);
        ASSERT_EQ(std::filesystem::file_size(continued), 14u * 256);
    }

    cutAt = c.atRecord ? path : continued;
    const std::string answer = InChild([&] {
        if (c.killed) DoubtRecord::Replacing.BeforeReplace = &Kill;
        else DoubtRecord::Replacing.Rename = &Refuse;
        DoubtRecord record(path);
        std::string why;
        const bool kept = c.forget ? record.Forget("/a/kyr.s3db", Numbered(0, false).Key, Numbered(0, false).Hold, t0, why)
                                   : record.Keep(Numbered(0, true), t0, why);
        return std::string(kept ? "kept" : "not kept: ") + why;
    });

    ASSERT_TRUE(DoubtRecord(path).Read(doubts, error));
    EXPECT_EQ(error, "");
    std::map<std::string, int> lost;  // by key: how many of its lines are lost
    std::set<std::string> keys;
    for (const auto& d : doubts) {
        keys.insert(d.Key);
        lost[d.Key] += d.Hold.Lost;
    }
    const std::string changed = Numbered(0, false).Key;
    for (int n = 1; n < kDoubts; ++n)
        ASSERT_TRUE(keys.count(Numbered(n, false).Key)) << "lost: " << Numbered(n, false).Key << "; " << answer;
    const bool inFiles = c.forget ? !keys.count(changed) : lost[changed] > 0;
    if (!c.forget) {
        EXPECT_TRUE(keys.count(changed)) << "the doubt kept again is gone; " << answer;
    }
    if (c.killed) {
        EXPECT_EQ(answer.rfind("child ended without an answer", 0), 0u) << answer;
    } else {
        EXPECT_EQ(answer == "kept", inFiles) << answer;
        if (answer != "kept") {
            EXPECT_EQ(answer, "not kept: \"" + cutAt.string() +
                                  "\" kann nicht geschrieben werden: Auf dem Datenträger ist kein Platz mehr.");
        }
    }
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path.parent_path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    std::vector<std::string> files{"writes-in-doubt", "writes-in-doubt.fortsetzung"};
    files.resize(continues ? 2 : 1);
    EXPECT_EQ(names, files);

    // The same change once more, not cut off: it is kept, and a line that
    // stood in both files stands once.
    DoubtRecord record(path);
    ASSERT_TRUE(c.forget ? record.Forget("/a/kyr.s3db", changed, Numbered(0, false).Hold, t0, error)
                         : record.Keep(Numbered(0, true), t0, error))
        << error;
    ASSERT_TRUE(record.Read(doubts, error));
    EXPECT_EQ(doubts.size(), std::size_t(kDoubts - c.forget));
    keys.clear();
    for (const auto& d : doubts) keys.insert(d.Key + (d.Hold.Lost ? " lost" : ""));
    EXPECT_EQ(keys.size(), doubts.size());
    EXPECT_EQ(keys.count(changed + " lost"), c.forget ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(
    DoubtRecord, CutOffTest,
    testing::Values(CutOff{"forget_killed_at_the_record", true, true, true},
                    CutOff{"forget_refused_at_the_record", true, false, true},
                    CutOff{"kept_again_killed_at_the_record", false, true, true},
                    CutOff{"kept_again_refused_at_the_record", false, false, true},
                    CutOff{"forget_killed_at_the_continuation", true, true, false},
                    CutOff{"forget_refused_at_the_continuation", true, false, false},
                    CutOff{"kept_again_killed_at_the_continuation", false, true, false},
                    CutOff{"kept_again_refused_at_the_continuation", false, false, false},
                    CutOff{"forget_refused_without_a_continuation", true, false, true, 3},
                    CutOff{"kept_again_refused_without_a_continuation", false, false, true, 3}),
    [](const testing::TestParamInfo<CutOff>& info) { return info.param.name; });

// A change that takes the lines of the continuation back into the record
// removes the continuation, emptied, only while it is the file it read:
// another run's continuation, put in its place while the record was
// written, stays with its doubts.
TEST_F(DoubtRecordTest, AContinuationThatCameMeanwhileIsNotRemoved) {
    static std::filesystem::path another, continued;
    another = dir / "another" / "writes-in-doubt";
    continued = path.string() + ".fortsetzung";
    std::string error;
    ASSERT_TRUE(DoubtRecord(path).Keep(Doubt("/a/kyr.s3db", "start_visit:1", 0, false), t0, error)) << error;
    ASSERT_TRUE(DoubtRecord(dir / "beyond" / "writes-in-doubt").Keep(Doubt("/a/kyr.s3db", "start_visit:2", 0, false), t0, error))
        << error;
    std::filesystem::rename(dir / "beyond" / "writes-in-doubt", continued);
    ASSERT_TRUE(DoubtRecord(another).Keep(Doubt("/b/kyr.s3db", "start_visit:4", 0, false), t0, error)) << error;
    DoubtRecord::Replacing.BeforeReplace = [](const std::filesystem::path&) {
        std::filesystem::rename(another, continued);
    };
    const bool kept = DoubtRecord(path).Keep(Doubt("/a/kyr.s3db", "start_visit:3", 0, false), t0, error);
    DoubtRecord::Replacing.BeforeReplace = nullptr;
    ASSERT_TRUE(kept) << error;
    EXPECT_EQ(Keys(DoubtRecord(path)),
              (std::vector<std::string>{"/a/kyr.s3db start_visit:1", "/a/kyr.s3db start_visit:2",
                                        "/a/kyr.s3db start_visit:3", "/b/kyr.s3db start_visit:4"}));
}

// The start takes over what other runs left on their way, and writes each
// line longer by the moment its program stopped waiting. Where the record
// and its continuation are both near their limit, that rewrite is never
// refused: as many lines as fit are written anew and the others stay as
// they were read, for the next start to take over; every doubt stays, and
// nothing is told. Once those taken over have ended and left, each later
// start finds room for more, until all are taken over.
TEST_F(DoubtRecordTest, TheRewriteOfLinesReadIsNeverRefused) {
    const auto doubt = [&](std::size_t n, bool lost) {
        DoubtRecord::Doubt made = Doubt("/elsewhere/kyr.s3db", "update_visit_activity:" + std::to_string(10000 + n), 0, lost);
        made.Hold.Id = "a" + std::to_string(10000 + n);
        return made;
    };
    std::string error;
    ASSERT_TRUE(DoubtRecord(path).Keep(doubt(0, false), t0, error)) << error;
    const std::size_t lines = 2 * (DoubtRecord::kLargest / std::filesystem::file_size(path)) - 2;
    std::vector<DoubtRecord::Doubt> onTheirWay;
    for (std::size_t n = 0; n < lines; ++n) onTheirWay.push_back(doubt(n, false));
    ASSERT_TRUE(DoubtRecord(path).Keep(onTheirWay, t0, error)) << error;
    ASSERT_GT(std::filesystem::file_size(path.string() + ".fortsetzung"), DoubtRecord::kLargest - 1000);

    // A start every hour takes over every line still on its way.
    std::set<std::string> left;
    for (const auto& d : onTheirWay) left.insert(d.Key);
    std::vector<std::size_t> takenOver;
    for (int start = 0; start < 10 && !left.empty(); ++start) {
        const platform::TDateTime now = t0 + start * 3600 * kSecond;
        std::vector<DoubtRecord::Doubt> taking;
        for (std::size_t n = 0; n < lines; ++n) {
            if (!left.count(onTheirWay[n].Key)) continue;
            taking.push_back(doubt(n, true));
            taking.back().Hold.LostAt = now;
            taking.back().Hold.NotBefore = now + 60 * kSecond;
        }
        EXPECT_TRUE(DoubtRecord(path).Keep(taking, now, error));
        EXPECT_EQ(error, "");
        std::vector<DoubtRecord::Doubt> read;
        ASSERT_TRUE(DoubtRecord(path).Read(read, error));
        EXPECT_EQ(error, "");
        std::size_t still = 0;
        for (const auto& d : read) {
            if (d.Hold.Lost) left.erase(d.Key);
            else ++still;
        }
        ASSERT_EQ(still, left.size()) << "a doubt was lost";
        takenOver.push_back(taking.size() - still);
        ASSERT_GT(takenOver.back(), 0u);
    }
    EXPECT_TRUE(left.empty()) << testing::PrintToString(takenOver);
    EXPECT_GT(takenOver.size(), 1u);
}

// A line that stands twice (a change cut off between the two files leaves
// it in both) and is kept anew is written once, changed.
TEST_F(DoubtRecordTest, ALineStandingTwiceIsKeptAnewOnce) {
    DoubtRecord::Doubt doubt = Doubt("/a/kyr.s3db", "update_visit_activity:8051", 0, false);
    doubt.Hold.Id = "a1";
    std::string error;
    DoubtRecord record(path);
    ASSERT_TRUE(record.Keep(doubt, t0, error)) << error;
    TempDir::Write(path, TempDir::Read(path) + TempDir::Read(path));
    ASSERT_EQ(Keys(record).size(), 2u);

    DoubtRecord::Doubt lost = Doubt("/a/kyr.s3db", "update_visit_activity:8051", 0, true);
    lost.Hold.Id = "a1";
    ASSERT_TRUE(record.Keep(lost, t0, error)) << error;
    std::vector<DoubtRecord::Doubt> doubts;
    ASSERT_TRUE(record.Read(doubts, error)) << error;
    ASSERT_EQ(doubts.size(), 1u);
    EXPECT_TRUE(doubts[0].Hold.Lost);
}
