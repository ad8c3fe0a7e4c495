// The backup's temporary copies of the databases lie in the program's
// temporary folder ($TMPDIR when it names a folder the user may write in,
// else /tmp; never the current folder) and have no name there: a kill in the
// middle of a copy leaves none behind. A temporary folder that cannot take a
// copy is named, not the database that was being copied.
#include "DbTestSupport.h"

#include "db/CKyrBBackupCtrl.h"
#include "platform/StringTable.h"
#include "platform/TemporaryFiles.h"
#include "support/FileSizeLimit.h"
#include "support/KilledWriter.h"
#include "support/OpenFiles.h"

#include <chrono>
#include <optional>
#include <set>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    return names;
}

// The named leftovers of earlier versions' copies in /tmp.
std::set<std::string> BackupLeftoversInTmp() {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/tmp", ec))
        if (entry.path().filename().string().rfind("nimbara-backup-", 0) == 0) names.insert(entry.path().filename());
    return names;
}

class ScopedTmpdir {
public:
    explicit ScopedTmpdir(const fs::path& value) {
        if (const char* old = std::getenv("TMPDIR")) old_ = old;
        setenv("TMPDIR", value.c_str(), 1);
    }
    ~ScopedTmpdir() {
        if (old_) setenv("TMPDIR", old_->c_str(), 1);
        else unsetenv("TMPDIR");
    }
    ScopedTmpdir(const ScopedTmpdir&) = delete;
    ScopedTmpdir& operator=(const ScopedTmpdir&) = delete;

private:
    std::optional<std::string> old_;
};

}  // namespace

class TemporaryCopyTest : public DbTest {
protected:
    // One database folder to back up: the program's own database (copied
    // under its key; in WAL mode by the engine, page by page) or another
    // program's file, enciphered with a key this program does not know
    // (copied as it lies, under the file's lock).
    struct Source {
        const char* what;
        fs::path file;
        std::vector<std::uint8_t> key;
        bool own;
        bool wal;
    };
    std::vector<Source> Sources() {
        return {{"own database in WAL mode", dir / "wal" / "kyr.s3db", StandardKey(), true, true},
                {"own database", dir / "own" / "kyr.s3db", StandardKey(), true, false},
                {"another program's file", dir / "other" / "zweite.s3db", Bytes("Anderes Programm"), false, false}};
    }
    // About `kilobytes` of pages that do not compress.
    static void Fill(const Source& source, int kilobytes) {
        fs::create_directories(source.file.parent_path());
        ASSERT_TRUE(killed::Exec(source.file, source.key,
                                 std::string(source.wal ? "PRAGMA journal_mode = WAL;" : "") +
                                     "CREATE TABLE Big(b); WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                                     "FROM c WHERE i < " + std::to_string(kilobytes) +
                                     ") INSERT INTO Big SELECT randomblob(900) FROM c;"));
        ASSERT_FALSE(fs::exists(source.file.string() + "-wal"));
    }
    bool Backup(const Source& source) {
        WaitingBackupView view;
        CKyrBBackupCtrl ctrl(view);
        if (source.own) ctrl.SetLiveDatabase(source.file.string(), source.key);
        const bool ok = ctrl.Backup(source.file.parent_path(), backups.string());
        fs::remove(ctrl.ArchiveName());
        return ok;
    }

    fs::path backups = dir / "backups";
    fs::path cwd = dir / "cwd";
};

// A kill during the copy of the program's own database in WAL mode left its
// enciphered copy "$TMPDIR/nimbara-backup-XXXXXX" for good; with TMPDIR naming
// a missing folder or a file, that copy was made in the current folder; the
// other copies ignored TMPDIR. A child backs the folder up again and again and
// is killed as soon as a copy is on its way: the copy was where it belongs,
// and nothing is left there or in the current folder.
TEST_F(TemporaryCopyTest, ACopyKilledOnItsWayLeavesNothingInTheTemporaryOrTheCurrentFolder) {
    fs::create_directories(dir / "tmp");
    fs::create_directories(backups);
    fs::create_directories(cwd);
    TempDir::Write(dir / "file", "not a folder");
    const std::set<std::string> leftBefore = BackupLeftoversInTmp();
    const struct {
        const char* what;
        fs::path tmpdir;
        fs::path expected;
    } folders[] = {{"TMPDIR a folder", dir / "tmp", dir / "tmp"},
                   {"TMPDIR a missing folder", dir / "missing", "/tmp"},
                   {"TMPDIR a file", dir / "file", "/tmp"}};
    for (const Source& source : Sources()) {
        if (source.own && !source.wal) continue;  // copied as the other program's file is
        SCOPED_TRACE(source.what);
        Fill(source, 16 * 1024);
        const std::int64_t full = std::int64_t(fs::file_size(source.file));
        for (const auto& f : folders) {
            SCOPED_TRACE(f.what);
            const ScopedTmpdir tmpdir(f.tmpdir);
            killed::Child child([&](int) {
                if (chdir(cwd.c_str()) != 0) _exit(3);
                for (;;) Backup(source);
            });
            ASSERT_TRUE(child.Started());
            // Where a copy may go: the temporary folders, or the current one.
            const std::set<fs::path> places = {dir / "tmp", "/tmp", cwd};
            std::optional<fs::path> seen;
            const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!seen && std::chrono::steady_clock::now() < bound)  // until a copy is on its way
                for (const auto& copy : openfiles::CopiesOnTheirWay(child.Pid(), full))
                    if (places.count(copy.Path.parent_path())) seen = copy.Path.parent_path();
            child.Kill();
            ASSERT_TRUE(seen) << "no copy seen on its way";
            EXPECT_EQ(*seen, f.expected);
            EXPECT_EQ(Names(cwd), std::vector<std::string>{});
            EXPECT_EQ(Names(dir / "tmp"), std::vector<std::string>{});
            EXPECT_EQ(BackupLeftoversInTmp(), leftBefore);
        }
    }
}

// A temporary folder too small for a copy failed the backup with the
// database's name and "No space left on device" (here: "File too large",
// past the file-size limit, which stands in for a full folder): as though the
// database could not be read. The message names the temporary folder, and no
// archive and no copy are left.
TEST_F(TemporaryCopyTest, ATemporaryFolderThatCannotTakeTheCopyIsNamed) {
    fs::create_directories(dir / "tmp");
    fs::create_directories(backups);
    const ScopedTmpdir tmpdir(dir / "tmp");
    for (const Source& source : Sources()) {
        SCOPED_TRACE(source.what);
        Fill(source, 1024);
        messages.recorder->texts.clear();
        {
            FileSizeLimit limit(256 * 1024);
            EXPECT_FALSE(Backup(source));
        }
        ASSERT_EQ(messages.recorder->texts.size(), 1u);
        EXPECT_EQ(messages.recorder->texts[0], platform::LoadStr(6525) + ": 5\n" + source.file.string() + ": " +
                                                   platform::TemporaryFileErrorText(EFBIG));
        EXPECT_NE(platform::TemporaryFileErrorText(EFBIG).find("\"" + (dir / "tmp").string() + "\""),
                  std::string::npos);
        EXPECT_EQ(Names(backups), std::vector<std::string>{});
        EXPECT_EQ(Names(dir / "tmp"), std::vector<std::string>{});
    }
}
