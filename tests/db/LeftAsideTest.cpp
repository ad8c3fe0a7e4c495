// What a WAL set aside and left holds beyond what its index shows as copied
// into the database file, read from the engine's own WAL and index (changed
// only in the bytes a case is about) or, where the engine never writes such a
// file, from one made by hand. And the removal of a side file that is the
// program's own, which never takes another program's file from its name.
#include "db/LeftAside.h"
#include "db/MoveAside.h"
#include "support/TempDir.h"

#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A WAL and its index as they lie while the connection writing them is still
// open, as when they are set aside; no index where `Index` is empty.
struct Pair {
    std::string Wal, Index;
};

// A database in WAL mode, the engine's own, with three tables (pages 2, 3
// and 4) already in the file and an empty WAL, which is emptied into the file
// only where a case says so.
class Engine {
public:
    explicit Engine(const fs::path& file) : file_(file) {
        sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        Exec("PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;"
             "CREATE TABLE a(x); CREATE TABLE b(x); CREATE TABLE c(x);"
             "PRAGMA wal_checkpoint(TRUNCATE);");
    }
    ~Engine() { sqlite3_close(db_); }
    void Exec(const std::string& sql) {
        char* msg = nullptr;
        EXPECT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &msg), SQLITE_OK) << sql << ": " << (msg ? msg : "");
        sqlite3_free(msg);
    }
    // Three saves in four frames: page 2; page 3; pages 2 and 4.
    void ThreeSaves() {
        Exec("INSERT INTO a VALUES (1);");
        Exec("INSERT INTO b VALUES (1);");
        Exec("BEGIN; INSERT INTO a VALUES (2); INSERT INTO c VALUES (1); COMMIT;");
    }
    std::string Wal() const { return TempDir::Read(file_.string() + "-wal"); }
    std::string Index() const { return TempDir::Read(file_.string() + "-shm"); }
    Pair Now() const { return {Wal(), Index()}; }

private:
    fs::path file_;
    sqlite3* db_ = nullptr;
};

// Pairs the engine wrote, each in its own database.
struct Written {
    Pair ThreeSaves;           // three saves, none copied
    Pair CopiedUpToAReader;    // the same, the first copied while a reader kept its snapshot after it
    Pair BegunAnew;            // the index of the three saves' WAL once emptied into the file and begun anew
    std::string BeforeRestart; // the three saves' WAL before it was copied and begun anew
    Pair Restarted;            // the three saves copied, then one more written over their first frame
    Pair WithUncommittedTail;  // the three saves, then frames of a save not yet ended
};

Written WriteWithTheEngine(const fs::path& folder) {
    Written w;
    {
        Engine engine(folder / "saves.db");
        engine.ThreeSaves();
        w.ThreeSaves = engine.Now();
        // The emptying in full, truncation and all: only the index is left
        // to pair with the WAL as it was before.
        engine.Exec("PRAGMA wal_checkpoint(TRUNCATE);");
        w.BegunAnew = {w.ThreeSaves.Wal, engine.Index()};
    }
    {
        Engine engine(folder / "reader.db");
        engine.Exec("INSERT INTO a VALUES (1);");
        sqlite3* reader = nullptr;
        sqlite3_open_v2((folder / "reader.db").c_str(), &reader, SQLITE_OPEN_READWRITE, nullptr);
        EXPECT_EQ(sqlite3_exec(reader, "BEGIN; SELECT COUNT(*) FROM a;", nullptr, nullptr, nullptr), SQLITE_OK);
        engine.Exec("INSERT INTO b VALUES (1);");
        engine.Exec("BEGIN; INSERT INTO a VALUES (2); INSERT INTO c VALUES (1); COMMIT;");
        engine.Exec("PRAGMA wal_checkpoint(PASSIVE);");
        w.CopiedUpToAReader = engine.Now();
        sqlite3_exec(reader, "COMMIT;", nullptr, nullptr, nullptr);
        sqlite3_close(reader);
    }
    {
        Engine engine(folder / "restarted.db");
        engine.ThreeSaves();
        w.BeforeRestart = engine.Wal();
        engine.Exec("PRAGMA wal_checkpoint(PASSIVE);");
        engine.Exec("INSERT INTO b VALUES (2);");
        w.Restarted = engine.Now();
    }
    {
        // A save larger than the cache spills its pages into the WAL before
        // it ends.
        Engine engine(folder / "tail.db");
        engine.ThreeSaves();
        engine.Exec("PRAGMA cache_size = 5; BEGIN;"
                    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200)"
                    "INSERT INTO c SELECT randomblob(800) FROM n;");
        w.WithUncommittedTail = engine.Now();
        engine.Exec("ROLLBACK;");
    }
    return w;
}

// The WAL's header and frame header hold big-endian words; the index's
// header the machine's, in two copies.
constexpr std::size_t kWalHeader = 32, kFrameHeader = 24, kIndexHeader = 48;
constexpr std::size_t kMagic = 0, kFormat = 4, kSalt1 = 16;
constexpr std::size_t kIsInit = 12, kMaxFrame = 16, kIndexSalt1 = 32, kBackfill = 96, kBackfillAttempted = 128;

void PutBig(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = char(value >> (24 - 8 * i));
}

std::uint32_t Big(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value = value << 8 | std::uint8_t(bytes[at + i]);
    return value;
}

std::string WithBig(std::string bytes, std::size_t at, std::uint32_t value) {
    PutBig(bytes, at, value);
    return bytes;
}

// The index with `value` at `at` in the first copy of its header only.
std::string WithInFirstCopy(std::string index, std::size_t at, std::uint32_t value) {
    std::memcpy(index.data() + at, &value, sizeof value);
    return index;
}

// The index with `value` at `at`, in both copies where it lies in the header.
std::string WithInIndex(std::string index, std::size_t at, std::uint32_t value) {
    index = WithInFirstCopy(index, at, value);
    return at < kIndexHeader ? WithInFirstCopy(index, at + kIndexHeader, value) : index;
}

// The index with its first salt counted `by` on (big-endian, as the WAL has it).
std::string WithFirstSaltOn(std::string index, std::uint32_t by) {
    const std::uint32_t salt = Big(index, kIndexSalt1) + by;
    PutBig(index, kIndexSalt1, salt);
    PutBig(index, kIndexSalt1 + kIndexHeader, salt);
    return index;
}

// A WAL made by hand: a header with the given page size, and frames with the
// given page numbers and commit sizes (nonzero: it ends a save), all with the
// header's salts.
struct HandFrame {
    std::uint32_t Page, CommitSize;
};
std::string HandMadeWal(std::uint32_t pageSize, const std::vector<HandFrame>& frames) {
    std::string wal(kWalHeader + frames.size() * (kFrameHeader + std::size_t(pageSize)), '\0');
    PutBig(wal, kMagic, 0x377f0682);
    PutBig(wal, kFormat, 3007000);
    PutBig(wal, 8, pageSize);
    PutBig(wal, kSalt1, 0x1234);
    PutBig(wal, kSalt1 + 4, 0x5678);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const std::size_t at = kWalHeader + i * (kFrameHeader + pageSize);
        PutBig(wal, at, frames[i].Page);
        PutBig(wal, at + 4, frames[i].CommitSize);
        wal.replace(at + 8, 8, wal, kSalt1, 8);
    }
    return wal;
}

const std::vector<HandFrame> kTwoSaves = {{2, 4}, {3, 0}, {4, 4}};

std::string Told(const std::optional<db::WalBacklog>& backlog) {
    if (!backlog) return "nothing waits";
    static const char* const kCopied[] = {"none copied", "none copied, earlier saves passed over",
                                          "copy cut off", "copy unknown"};
    return std::to_string(backlog->Saves) + " saves, " + std::to_string(backlog->Pages) + " pages, " +
           kCopied[int(backlog->Copied)];
}

std::optional<db::WalBacklog> Backlog(int saves, int pages, db::WalBacklog::Copy copied) {
    return db::WalBacklog{saves, pages, copied};
}

class LeftAsideTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = new TempDir;
        written = new Written(WriteWithTheEngine(folder->path()));
    }
    static void TearDownTestSuite() {
        delete written;
        delete folder;
    }
    // What BacklogOf tells of the pair written as files.
    std::optional<db::WalBacklog> Read(const Pair& pair) {
        const fs::path wal = dir / "kyr.s3db-wal.ersetzt", index = dir / "kyr.s3db-shm.ersetzt";
        TempDir::Write(wal, pair.Wal);
        if (!pair.Index.empty()) TempDir::Write(index, pair.Index);
        const int walFd = open(wal.c_str(), O_RDONLY);
        const int indexFd = pair.Index.empty() ? -1 : open(index.c_str(), O_RDONLY);
        EXPECT_GE(walFd, 0);
        const auto backlog = db::BacklogOf(walFd, indexFd);
        close(walFd);
        if (indexFd >= 0) close(indexFd);
        fs::remove(wal);
        fs::remove(index);
        return backlog;
    }
    static TempDir* folder;
    static Written* written;
    TempDir dir;
};
TempDir* LeftAsideTest::folder = nullptr;
Written* LeftAsideTest::written = nullptr;

using Copy = db::WalBacklog::Copy;

// Counted are the saves in frames of the WAL's own generation that ended,
// beyond what an index of this WAL shows as copied; a file that is no WAL,
// or holds no save waiting, gives nothing. An index that does not describe
// this WAL (another's, or one whose header is torn or unfinished) tells
// nothing of how far the copy got.
TEST_F(LeftAsideTest, TheSavesAndPagesWaitingAreToldFromTheWalAndAnIndexOfIt) {
    const Written& w = *written;
    const Pair& three = w.ThreeSaves;
    // What the cases start from: four frames of 1024-byte pages; a save of
    // more pages than the cache holds left frames before it ended; an index
    // emptied and begun anew has no frame and the first salt one on.
    const std::size_t frame = kFrameHeader + 1024;
    ASSERT_EQ(three.Wal.size(), kWalHeader + 4 * frame);
    ASSERT_GT(w.WithUncommittedTail.Wal.size(), kWalHeader + 5 * frame);
    ASSERT_EQ(w.BegunAnew.Index.substr(kMaxFrame, 4), std::string(4, '\0'));
    ASSERT_EQ(Big(w.BegunAnew.Index, kIndexSalt1), Big(three.Wal, kSalt1) + 1);
    const struct {
        const char* what;
        Pair pair;
        std::optional<db::WalBacklog> told;
    } cases[] = {
        {"three saves with their index", three, Backlog(3, 3, Copy::NotBegun)},
        {"three saves without an index", {three.Wal, ""}, Backlog(3, 3, Copy::Unknown)},
        {"the checksums in the other byte order", {WithBig(three.Wal, kMagic, 0x377f0683), three.Index},
         Backlog(3, 3, Copy::NotBegun)},
        {"another magic", {WithBig(three.Wal, kMagic, 0x377f0680), three.Index}, std::nullopt},
        {"another format", {WithBig(three.Wal, kFormat, 3007001), three.Index}, std::nullopt},
        {"an empty WAL", {"", three.Index}, std::nullopt},

        {"made by hand, pages of 512 bytes", {HandMadeWal(512, kTwoSaves), ""}, Backlog(2, 3, Copy::Unknown)},
        {"made by hand, pages of 65536 bytes", {HandMadeWal(65536, kTwoSaves), ""}, Backlog(2, 3, Copy::Unknown)},
        {"made by hand, pages of 256 bytes", {HandMadeWal(256, kTwoSaves), ""}, std::nullopt},
        {"made by hand, pages of 131072 bytes", {HandMadeWal(131072, kTwoSaves), ""}, std::nullopt},
        {"made by hand, pages of 1000 bytes", {HandMadeWal(1000, kTwoSaves), ""}, std::nullopt},

        // Frames written over the first of an earlier generation: the later
        // ones of that generation are stale, and count with no index only
        // if the salts are not looked at.
        {"begun anew and written over, with its index", w.Restarted, Backlog(1, 1, Copy::NotBegun)},
        {"begun anew and written over, without an index", {w.Restarted.Wal, ""}, Backlog(1, 1, Copy::Unknown)},
        {"frames of a save not yet ended, without an index", {w.WithUncommittedTail.Wal, ""},
         Backlog(3, 3, Copy::Unknown)},
        {"frames of a save not yet ended, with its index", w.WithUncommittedTail, Backlog(3, 3, Copy::NotBegun)},

        {"copied up to a reader's snapshot", w.CopiedUpToAReader, Backlog(2, 3, Copy::Earlier)},
        {"its copy begun and cut off",
         {w.CopiedUpToAReader.Wal, WithInIndex(w.CopiedUpToAReader.Index, kBackfill, 0)},
         Backlog(3, 3, Copy::CutOff)},
        {"copied in full", {three.Wal, WithInIndex(WithInIndex(three.Index, kBackfill, 4), kBackfillAttempted, 4)},
         std::nullopt},

        {"emptied into the file and begun anew", w.BegunAnew, std::nullopt},
        {"the index of its next generation", {w.BeforeRestart, w.Restarted.Index}, Backlog(3, 3, Copy::Unknown)},
        {"an index with no frame and the first salt two on", {three.Wal, WithFirstSaltOn(w.BegunAnew.Index, 1)},
         Backlog(3, 3, Copy::Unknown)},
        {"an index whose header copies differ", {three.Wal, WithInFirstCopy(three.Index, kMaxFrame, 2)},
         Backlog(3, 3, Copy::Unknown)},
        {"an index not finished", {three.Wal, WithInIndex(three.Index, kIsInit, 0)}, Backlog(3, 3, Copy::Unknown)},
        {"an index of another version", {three.Wal, WithInIndex(three.Index, 0, 3007001)},
         Backlog(3, 3, Copy::Unknown)},
    };
    for (const auto& c : cases) EXPECT_EQ(Told(Read(c.pair)), Told(c.told)) << c.what;
}

// The calls a removal makes through its hooks.
int renames = 0;
std::vector<std::string> steps;
int CountedRename(int fromAt, const char* from, int toAt, const char* to, unsigned flags) {
    ++renames;
    return ::renameat2(fromAt, from, toAt, to, flags);
}
void CountedStep(const char* step) { steps.emplace_back(step); }

// Another program's file at the name is never taken from it, not even for a
// moment (one opening it meanwhile would find none, or make a new one): it
// stays as it is, and only the program's own file is removed.
TEST(RemoveIfOursTest, AnotherProgramsFileIsNeverTakenFromItsName) {
    for (const bool ours : {false, true}) {
        TempDir dir;
        const std::string name = (dir / "kyr.s3db-wal").string();
        TempDir::Write(name, "Sicherungen eines anderen Programms");
        TempDir::Write(dir / "unsere", "");
        const db::FileId there = db::FileAt(name);
        db::MoveCalls calls;
        calls.Rename = &CountedRename;
        calls.At = &CountedStep;
        renames = 0;
        steps.clear();
        int error = -1;
        EXPECT_TRUE(db::RemoveIfOurs(name, db::Only(ours ? there : db::FileAt((dir / "unsere").string())), "removing the WAL",
                                     error, calls))
            << ours;
        EXPECT_EQ(error, 0) << ours;
        if (ours) {
            EXPECT_FALSE(fs::exists(name));
            EXPECT_EQ(steps, std::vector<std::string>{"removing the WAL"});
            EXPECT_GT(renames, 0);
        } else {
            EXPECT_TRUE(db::FileAt(name) == there);
            EXPECT_EQ(TempDir::Read(name), "Sicherungen eines anderen Programms");
            EXPECT_EQ(steps, std::vector<std::string>{});
            EXPECT_EQ(renames, 0);
        }
        // Nothing is left under a name of the program's own.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), ours ? 1 : 2);
    }
}

}  // namespace
