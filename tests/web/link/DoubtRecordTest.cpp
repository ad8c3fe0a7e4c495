// The record of writes in doubt beside the settings: one line per doubt,
// replaced as a whole, kept for this user alone.
#include "web/link/DoubtRecord.h"

#include "platform/StringTable.h"
#include "support/TempDir.h"
#include "web/model/DateTimeHelper.h"

#include <gtest/gtest.h>

#include <functional>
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
// its own line; a lost one leaves once its hold has ended, one that was on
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
    EXPECT_EQ(Keys(record), (std::vector<std::string>{b + " update_visit_activity:8051", a + " start_visit:3",
                                                      a + " update_visit_activity:8051"}));
    std::vector<DoubtRecord::Doubt> doubts;
    ASSERT_TRUE(record.Read(doubts, error));
    EXPECT_EQ(doubts[2].Write, R"({"id":8051,"visit":9005})");
    EXPECT_EQ(doubts[2].Run, "run-1");
    EXPECT_TRUE(doubts[2].Hold.Lost);
    EXPECT_NEAR(doubts[2].Hold.NotBefore, t0 + 80 * kSecond, 0.001 * kSecond);

    ASSERT_TRUE(record.Forget((dir / "second" / "." / "kyr.s3db").string(), "update_visit_activity:8051", "", t0, error));
    EXPECT_EQ(Keys(record), (std::vector<std::string>{a + " start_visit:3", a + " update_visit_activity:8051"}));

    // Long after: the lost update's hold has ended, the start on its way waits.
    ASSERT_TRUE(record.Forget(b, "nothing", "", t0 + 3600 * kSecond, error));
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
// many doubts at once replaces each one's line, and what ended leaves.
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
    EXPECT_EQ(ids(), (std::vector<std::string>{"second", "first lost", " lost"}));
    ASSERT_TRUE(record.Forget("/a/kyr.s3db", "start_visit:3", "second", t0, error)) << error;
    EXPECT_EQ(ids(), (std::vector<std::string>{"first lost", " lost"}));
    ASSERT_TRUE(record.Forget("/a/kyr.s3db", "start_visit:3", "", t0, error)) << error;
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

    ASSERT_TRUE(record.Forget("/a/kyr.s3db", "end_visit:9005", "", t0, error)) << error;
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

    // Found so by a change: the change is made in a new record, and said.
    TempDir::Write(path, above);
    error.clear();
    EXPECT_FALSE(record.Keep(Doubt("/a/kyr.s3db", "start_visit:3", 0, false), t0, error));
    EXPECT_NE(error.find("writes-in-doubt.zu-gross-3\" beiseitegelegt"), std::string::npos) << error;
    EXPECT_EQ(Keys(record), std::vector<std::string>{"/a/kyr.s3db start_visit:3"});
    EXPECT_EQ(TempDir::Read(dir / "config" / "writes-in-doubt.zu-gross-3"), above);
}

// Another file comes to the record's place between the look at a file too
// large and setting it aside: the file set aside is checked to be the one
// looked at, so the other goes back to its place unchanged, and the record
// is neither read nor set aside; the notice says why.
TEST_F(DoubtRecordTest, AFileThatCameToItsPlaceMeanwhileIsNotSetAside) {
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
    EXPECT_FALSE(std::filesystem::exists(dir / "config" / "writes-in-doubt.zu-gross"));
}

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
