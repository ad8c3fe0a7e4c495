// The zip backup of a database folder, checked with Debian's unzip: every
// database file is archived byte for byte, the live file consistently while
// another program writes, and a refused, failed or cancelled backup leaves no
// archive behind.
#include "DbTestSupport.h"

#include "db/CKyrBBackupCtrl.h"
#include "db/Sql.h"
#include "platform/StringTable.h"
#include "support/InChild.h"
#include "support/KilledWriter.h"
#include "support/SuperJournal.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// unzip converts the UTF-8 entry names into the locale's character set; in
// the POSIX locale it reports "Größe.s3db" as a mismatching name. The tools
// get a UTF-8 locale that every Debian system has, whatever the test's own.
std::string Shell(const std::string& cmd, int* status = nullptr) {
    std::string out;
    FILE* p = popen(("LC_ALL=C.UTF-8 " + cmd + " 2>&1").c_str(), "r");
    if (!p) return out;
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int rc = pclose(p);
    if (status) *status = rc;
    return out;
}

std::string QueryText(sqlite3* handle, const std::string& sql) {
    db::SqlStatement st(handle, sql);
    return st.Prepared() && st.Step() == SQLITE_ROW ? st.ColumnText(0) : "";
}

std::vector<fs::path> FilesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(folder)) files.push_back(e.path());
    return files;
}

std::string RandomBytes(std::size_t n) {
    std::mt19937 gen(7);
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(gen());
    return s;
}

// Cancels as soon as the first block has been counted.
class CancellingView : public WaitingBackupView {
public:
    void SetFileProgress(std::uint64_t done) override {
        if (done > 0 && ctrl) ctrl->Cancel();
    }
    CKyrBBackupCtrl* ctrl = nullptr;
};

// Cancels before the worker has had a chance to begin.
class EarlyCancellingView : public WaitingBackupView {
public:
    int RunModal(CKyrBBackupCtrl& ctrl) override {
        ctrl.Cancel();
        return WaitingBackupView::RunModal(ctrl);
    }
};

// Runs `onFile` once, when the backup shows the file named `name`.
class FileWatchingView : public WaitingBackupView {
public:
    void ShowFile(const std::string& shown, std::uint64_t) override {
        if (shown == name && onFile) std::exchange(onFile, nullptr)();
    }
    std::string name;
    std::function<void()> onFile;
};

// Another program, in a process of its own, in the middle of a save into
// `file`: its page cache is too small for the change, so some of the save's
// pages are in the file already, under its write lock. Finish lets it commit.
class SaveInTheMiddle {
public:
    SaveInTheMiddle(const fs::path& file, const std::vector<std::uint8_t>& key) {
        if (pipe(go_) != 0) return;
        child_ = std::make_unique<killed::Child>([&](int out) {
            close(go_[1]);
            sqlite3* db = killed::Connect(file, key);
            const bool saving = sqlite3_exec(db,
                                             "PRAGMA cache_size = 10; BEGIN IMMEDIATE;"
                                             "UPDATE Persons SET LastName = 'Gespeichert';"
                                             "CREATE TABLE Spill(x BLOB);"
                                             "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c "
                                             "WHERE i < 300) INSERT INTO Spill SELECT randomblob(900) FROM c;",
                                             nullptr, nullptr, nullptr) == SQLITE_OK;
            killed::Child::Report(out, saving);
            char go = 0;
            if (read(go_[0], &go, 1) != 1) _exit(5);
            killed::Child::Report(out, sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK ? 2 : 0);
            pause();
        });
        close(go_[0]);
        std::int32_t saving = 0;
        saving_ = child_->Started() && child_->Next(saving) && saving == 1;
    }
    ~SaveInTheMiddle() { close(go_[1]); }
    SaveInTheMiddle(const SaveInTheMiddle&) = delete;
    SaveInTheMiddle& operator=(const SaveInTheMiddle&) = delete;

    bool Saving() const { return saving_; }
    // Lets the save commit; true once it has.
    bool Finish() {
        std::int32_t committed = 0;
        return write(go_[1], "c", 1) == 1 && child_->Next(committed) && committed == 2;
    }

private:
    int go_[2] = {-1, -1};
    std::unique_ptr<killed::Child> child_;
    bool saving_ = false;
};

// Another program, in a process of its own, that keeps the file in WAL mode:
// it adds persons 501 to 600 in a transaction of their own, which stays in
// "<name>-wal" (no checkpoint moves it into the file), and keeps the file open
// until it is killed, as a crash ends it.
class WalWriter {
public:
    WalWriter(const fs::path& file, const std::vector<std::uint8_t>& key)
        : child_([&](int out) {
              sqlite3* db = killed::Connect(file, key);
              const bool ok = sqlite3_exec(db,
                                           "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;"
                                           "WITH RECURSIVE c(i) AS (SELECT 501 UNION ALL SELECT i + 1 FROM c "
                                           "WHERE i < 600) INSERT INTO Persons (ID, LastName) "
                                           "SELECT i, printf('Person %d', i) FROM c;",
                                           nullptr, nullptr, nullptr) == SQLITE_OK;
              killed::Child::Report(out, ok);
              pause();
          }) {
        std::int32_t ok = 0;
        committed_ = child_.Next(ok) && ok;
    }
    bool Committed() const { return committed_; }
    void Kill() { child_.Kill(); }

private:
    killed::Child child_;
    bool committed_ = false;
};

// Runs `sql` on a connection of another program, in a process of its own that
// ends; true when it ran.
bool OtherProgramRuns(const fs::path& file, const std::vector<std::uint8_t>& key, const std::string& sql) {
    killed::Child child([&](int out) { killed::Child::Report(out, killed::Exec(file, key, sql)); });
    std::int32_t ran = 0;
    return child.Next(ran) && ran;
}

// A file in WAL mode, closed cleanly (no "-wal"), whose tables a and b hold
// one row each, kept equal by every transaction. Some megabytes lie between
// a's page at the start and b's at the end, so that a copy reads one long
// before the other.
bool PairFile(const fs::path& file, const std::vector<std::uint8_t>& key) {
    return OtherProgramRuns(file, key,
                            "PRAGMA journal_mode = WAL; CREATE TABLE a(v); INSERT INTO a VALUES(0);"
                            "CREATE TABLE filler(x); WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c "
                            "WHERE i < 4000) INSERT INTO filler SELECT randomblob(900) FROM c;"
                            "CREATE TABLE b(v); INSERT INTO b VALUES(0);") &&
           !fs::exists(file.string() + "-wal");
}

// What a restored PairFile holds: its integrity check and the two rows.
std::string Pair(sqlite3* db) {
    db::SqlStatement st(db, "SELECT (SELECT group_concat(integrity_check) FROM pragma_integrity_check) || ' ' || "
                            "(SELECT v FROM a) || ' ' || (SELECT v FROM b)");
    return st.Prepared() && st.Step() == SQLITE_ROW ? st.ColumnText(0) : sqlite3_errmsg(db);
}

// Another program, in a process of its own, that writes into a PairFile once
// told to: `transactions` transactions that raise a and b together (with 0,
// until told to stop), each followed by a checkpoint that moves it into the
// file. A counted writer stops at the first that the file's locks refuse
// (it does not wait); it closes the file and reports how many it committed.
class PairWriter {
public:
    PairWriter(const fs::path& file, const std::vector<std::uint8_t>& key, int transactions) {
        if (pipe(go_) != 0) return;
        child_ = std::make_unique<killed::Child>([&](int out) {
            close(go_[1]);
            char go = 0;
            if (read(go_[0], &go, 1) != 1) _exit(5);
            fcntl(go_[0], F_SETFL, O_NONBLOCK);
            sqlite3* db = killed::Connect(file, key);
            if (!transactions) sqlite3_busy_timeout(db, 10000);  // only a counted writer gives up at once
            int done = 0;
            while (transactions ? done < transactions : read(go_[0], &go, 1) < 0) {
                if (sqlite3_exec(db, "BEGIN IMMEDIATE; UPDATE a SET v = v + 1; UPDATE b SET v = v + 1; COMMIT;"
                                     "PRAGMA wal_checkpoint(PASSIVE);", nullptr, nullptr, nullptr) != SQLITE_OK)
                    break;
                if (++done == 1 && !transactions) killed::Child::Report(out, done);
            }
            sqlite3_close(db);
            killed::Child::Report(out, done);
            pause();
        });
        close(go_[0]);
    }
    ~PairWriter() { close(go_[1]); }
    PairWriter(const PairWriter&) = delete;
    PairWriter& operator=(const PairWriter&) = delete;

    // Lets it write; with a number of transactions, the number it committed
    // once it has closed the file; without, 1 once it committed its first.
    int Go() {
        std::int32_t reported = -1;
        return write(go_[1], "g", 1) == 1 && child_->Next(reported) ? reported : -1;
    }
    // Stops a writer without a number; the number it committed.
    int Stop() {
        std::int32_t done = -1;
        return write(go_[1], "s", 1) == 1 && child_->Next(done) ? done : -1;
    }

private:
    int go_[2] = {-1, -1};
    std::unique_ptr<killed::Child> child_;
};

// Runs `work` in a child process as the user "nobody" when the test runs as
// root, who may write every file whatever its mode; what it returns comes
// back, or "" when the user could not be taken.
std::string AsUser(const std::function<std::string()>& work) {
    int fds[2];
    if (pipe(fds) != 0) return "";
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        const std::string out = work();
        if (write(fds[1], out.data(), out.size()) != static_cast<ssize_t>(out.size())) _exit(4);
        _exit(0);
    }
    close(fds[1]);
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    return out;
}

// The unix file layer under its own name, counting the bytes read through it,
// so that a test sees how far a copy got; `onRead` runs after each read. A
// database file and its journal or WAL have methods of different kinds (only
// the first one's lock and close release the process's lock records of the
// file), so each kind keeps a counting table of its own.
class CountingUnixFiles {
public:
    CountingUnixFiles() {
        real_ = sqlite3_vfs_find("unix");
        vfs_ = *real_;
        vfs_.pNext = nullptr;
        vfs_.xOpen = &Open;
        self_ = this;
        sqlite3_vfs_register(&vfs_, 0);  // after the default, before the real one
    }
    ~CountingUnixFiles() {
        sqlite3_vfs_unregister(&vfs_);
        self_ = nullptr;
    }
    CountingUnixFiles(const CountingUnixFiles&) = delete;
    CountingUnixFiles& operator=(const CountingUnixFiles&) = delete;

    bool Found() const { return sqlite3_vfs_find("unix") == &vfs_; }
    std::atomic<std::uint64_t> bytesRead{0};
    std::function<void(std::uint64_t)> onRead;

private:
    // First member: a file's methods pointer leads back to the real table.
    struct Counted {
        sqlite3_io_methods methods;
        const sqlite3_io_methods* real;
    };

    static int Open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
        const int rc = self_->real_->xOpen(self_->real_, name, file, flags, outFlags);
        if (rc != SQLITE_OK || !file->pMethods) return rc;
        file->pMethods = &self_->CountedFor(file->pMethods).methods;
        return rc;
    }
    static int Read(sqlite3_file* file, void* out, int count, sqlite3_int64 offset) {
        const int rc = reinterpret_cast<const Counted*>(file->pMethods)->real->xRead(file, out, count, offset);
        const std::uint64_t total = self_->bytesRead += static_cast<std::uint64_t>(count);
        if (self_->onRead) self_->onRead(total);
        return rc;
    }
    const Counted& CountedFor(const sqlite3_io_methods* real) {
        std::lock_guard lock(mutex_);
        auto [at, added] = counted_.try_emplace(real, Counted{*real, real});
        if (added) at->second.methods.xRead = &Read;
        return at->second;
    }

    static inline CountingUnixFiles* self_ = nullptr;
    sqlite3_vfs* real_ = nullptr;
    sqlite3_vfs vfs_{};
    std::mutex mutex_;
    std::map<const sqlite3_io_methods*, Counted> counted_;  // nodes stay where they are
};

class BackupTest : public DbTest {
protected:
    void SetUp() override {
        fs::create_directories(folder);
        fs::create_directories(target);
    }
    bool Backup(BackupProgressView& view) {
        CKyrBBackupCtrl ctrl(view);
        if (live && liveObject) ctrl.SetLiveDatabase(*live);
        else if (live) ctrl.SetLiveDatabase(live->GetPath(), live->CopyKey());
        if (auto* c = dynamic_cast<CancellingView*>(&view)) c->ctrl = &ctrl;
        const bool ok = ctrl.Backup(folder, destination);
        archive = ctrl.ArchiveName();
        return ok;
    }
    bool Backup() {
        WaitingBackupView view;
        return Backup(view);
    }
    const std::vector<std::string>& Texts() { return messages.recorder->texts; }
    // The open database "kyr.s3db" and a second file "zweite.s3db" of another
    // program, enciphered with a key this program does not know.
    void LiveAndSecondFile() {
        ASSERT_TRUE(OpenWithKey(own, (folder / "kyr.s3db").string(), StandardKey()));
        ASSERT_TRUE(db::ExecSql(own.GetHandle(), "CREATE TABLE t(x); INSERT INTO t VALUES(1);"));
        live = &own;
        ASSERT_TRUE(killed::Exec(second, otherKey, "CREATE TABLE Persons (ID integer primary key, LastName text);" +
                                                      killed::InsertPersons(500)));
    }
    // What the archive holds of the second file, opened as its program opens it.
    std::string ArchivedSecondFile() {
        const fs::path out = dir / "out";
        fs::remove_all(out);
        Shell("unzip -q '" + archive.string() + "' -d '" + out.string() + "'");
        sqlite3* copy = killed::Connect(out / "zweite.s3db", otherKey);
        const std::string content = killed::Content(copy);
        sqlite3_close(copy);
        return content;
    }
    // What `query` reads from the file `name` restored from the archive.
    std::string Restored(const std::string& name, const std::vector<std::uint8_t>& key,
                         const std::function<std::string(sqlite3*)>& query) {
        const fs::path out = dir / "out";
        fs::remove_all(out);
        Shell("unzip -q '" + archive.string() + "' -d '" + out.string() + "'");
        sqlite3* copy = killed::Connect(out / name, key);
        const std::string content = query(copy);
        sqlite3_close(copy);
        return content;
    }
    // What a plain copy of the file alone, without its journal, holds.
    std::string CopyWithoutJournal(const fs::path& file) {
        const fs::path plain = dir / "plain.s3db";
        fs::copy_file(file, plain, fs::copy_options::overwrite_existing);
        sqlite3* copy = killed::Connect(plain, otherKey);
        const std::string content = killed::Content(copy);
        sqlite3_close(copy);
        return content;
    }
    std::string Tested() {
        int status = -1;
        const std::string out = Shell("unzip -t '" + archive.string() + "'", &status);
        return status == 0 ? "ok" : out;
    }

    fs::path folder = dir / "KyrDB30";
    fs::path target = dir / "backups";
    std::string destination = target.string();
    CKyrDatabase_BDE* live = nullptr;
    bool liveObject = false;  // handed over as the program does: the object, which is looked at
    fs::path archive;
    CKyrDatabase_BDE own{"Kyr Database v.2.0"};
    fs::path second = folder / "zweite.s3db";
    std::vector<std::uint8_t> otherKey = Bytes("Anderes Programm");
};

TEST(BackupName, CarriesTheDateAndTimeToTheMillisecond) {
    std::tm t{};
    t.tm_year = 121;
    t.tm_mon = 5;
    t.tm_mday = 7;
    t.tm_hour = 14;
    t.tm_min = 3;
    t.tm_sec = 9;
    EXPECT_EQ(CKyrBBackupCtrl::ArchiveFileName(t, 123), "KyrDB30_Backup_at_2021_06_07_14_03_09_123.zip");
}

TEST_F(BackupTest, EveryDatabaseFileIsArchivedByteForByte) {
    auto key = StandardKey();
    CKyrDatabase_BDE db("Kyr Database v.2.0");
    ASSERT_TRUE(OpenWithKey(db, (folder / "kyr.s3db").string(), key));
    ASSERT_TRUE(db::ExecSql(db.GetHandle(), "CREATE TABLE t(x); INSERT INTO t VALUES('Größe');"));
    live = &db;
    TempDir::Write(folder / "other.s3db", RandomBytes(100000));
    TempDir::Write(folder / "readonly.s3db", "plain");
    fs::permissions(folder / "readonly.s3db", fs::perms::owner_read);
    TempDir::Write(folder / "empty.s3db", "");
    TempDir::Write(folder / "Größe.s3db", "umlaut");
    TempDir::Write(folder / "notes.txt", "not a database");
    TempDir::Write(folder / "kyr.s3db.bak", "old copy");
    fs::create_directories(folder / "folder.s3db");
    const fs::path cwd = fs::current_path();

    ASSERT_TRUE(Backup()) << ::testing::PrintToString(Texts());
    EXPECT_EQ(fs::current_path(), cwd);
    ASSERT_EQ(FilesIn(target), std::vector<fs::path>{archive});
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0], platform::LoadStr(7095) + ":\n" + archive.string());

    int status = -1;
    const std::string tested = Shell("unzip -t '" + archive.string() + "'", &status);
    EXPECT_EQ(status, 0) << tested;
    EXPECT_EQ(Shell("unzip -Z1 '" + archive.string() + "'"),
              "Größe.s3db\nempty.s3db\nkyr.s3db\nother.s3db\nreadonly.s3db\n");
    const fs::path out = dir / "out";
    Shell("unzip -q '" + archive.string() + "' -d '" + out.string() + "'");
    for (const char* name : {"Größe.s3db", "empty.s3db", "kyr.s3db", "other.s3db", "readonly.s3db"})
        EXPECT_EQ(TempDir::Read(out / name), TempDir::Read(folder / name)) << name;
    EXPECT_TRUE(fs::status(out / "kyr.s3db").permissions() != fs::perms::none);

    CKyrDatabase_BDE copy("copy");
    ASSERT_TRUE(OpenWithKey(copy, (out / "kyr.s3db").string(), key));
    EXPECT_EQ(QueryText(copy.GetHandle(), "SELECT x FROM t"), "Größe");
}

// Another program writes in one transaction after another while the backup
// runs; the archived copy is one of the states in between, whole.
TEST_F(BackupTest, LiveFileIsCopiedConsistentlyWhileAnotherProgramWrites) {
    auto key = StandardKey();
    CKyrDatabase_BDE db("Kyr Database v.2.0");
    ASSERT_TRUE(OpenWithKey(db, (folder / "kyr.s3db").string(), key));
    ASSERT_TRUE(db::ExecSql(db.GetHandle(), "CREATE TABLE t(a, b); CREATE INDEX tb ON t(b);"));
    live = &db;
    std::atomic<bool> stop{false};
    std::atomic<int> written{0};
    std::thread writer([&] {
        OtherProgram peer((folder / "kyr.s3db").string(), &key);
        for (int i = 0; !stop; ++i)
            if (peer.Exec("BEGIN; INSERT INTO t VALUES(" + std::to_string(i) + ", randomblob(3000)); INSERT INTO t "
                          "VALUES(-" + std::to_string(i) + ", randomblob(3000)); COMMIT;"))
                ++written;
    });
    // The file has grown by some transactions before the backup starts.
    for (int i = 0; i < 20000 && written < 20; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_GE(written, 20);
    const bool ok = Backup();
    stop = true;
    writer.join();
    ASSERT_TRUE(ok);

    const fs::path out = dir / "out";
    Shell("unzip -q '" + archive.string() + "' -d '" + out.string() + "'");
    CKyrDatabase_BDE copy("copy");
    ASSERT_TRUE(OpenWithKey(copy, (out / "kyr.s3db").string(), key));
    std::string check;
    ASSERT_TRUE(copy.CheckIntegrity(check));
    EXPECT_EQ(check, "ok\n");
    EXPECT_EQ(QueryText(copy.GetHandle(), "SELECT COUNT(*) % 2 FROM t"), "0");
}

// Another program is in the middle of a save into a second file of the folder
// and finishes it only once the backup has reached that file: the archive
// holds the file as it was before or after the save, whole.
TEST_F(BackupTest, FileBeingSavedByAnotherProgramIsArchivedWhole) {
    LiveAndSecondFile();
    SaveInTheMiddle save(second, otherKey);
    ASSERT_TRUE(save.Saving());
    ASSERT_NE(CopyWithoutJournal(second), "ok 500 0");  // the file alone is half-written now
    FileWatchingView view;
    view.name = "zweite.s3db";
    bool finished = false;
    view.onFile = [&] { finished = save.Finish(); };
    ASSERT_TRUE(Backup(view)) << ::testing::PrintToString(Texts());
    EXPECT_TRUE(finished);
    EXPECT_EQ(Tested(), "ok");
    EXPECT_EQ(Shell("unzip -Z1 '" + archive.string() + "'"), "kyr.s3db\nzweite.s3db\n");
    const std::string content = ArchivedSecondFile();
    EXPECT_TRUE(content == "ok 500 0" || content == "ok 0 1") << content;
}

// A save that does not end while the backup waits for it: the backup is not
// complete, its message names the file, and no archive is left.
TEST_F(BackupTest, FileKeptInTheMiddleOfASaveFailsTheBackupByName) {
    LiveAndSecondFile();
    SaveInTheMiddle save(second, otherKey);
    ASSERT_TRUE(save.Saving());
    ScopedLockWait wait(std::chrono::milliseconds(300));
    EXPECT_FALSE(Backup());
    EXPECT_TRUE(FilesIn(target).empty());
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0].rfind(platform::LoadStr(6525), 0), 0u) << Texts()[0];
    EXPECT_NE(Texts()[0].find(second.string()), std::string::npos) << Texts()[0];
    EXPECT_TRUE(save.Finish());
}

// A save into the second file was cut off by a kill after some of its pages
// reached the file: the archive holds the hot journal beside it, and the file
// restored with its journal comes back whole when it is opened.
TEST_F(BackupTest, HotJournalOfAKilledSaveIsArchivedWithItsFile) {
    LiveAndSecondFile();
    ASSERT_TRUE(killed::LeaveCutOffSave(second, otherKey));
    const std::string journal = TempDir::Read(killed::Journal(second));
    ASSERT_NE(CopyWithoutJournal(second), "ok 500 0");
    ASSERT_TRUE(Backup()) << ::testing::PrintToString(Texts());
    EXPECT_EQ(Tested(), "ok");
    EXPECT_EQ(Shell("unzip -Z1 '" + archive.string() + "'"), "kyr.s3db\nzweite.s3db\nzweite.s3db-journal\n");
    EXPECT_EQ(TempDir::Read(killed::Journal(second)), journal);  // the folder's own file is left as it is
    EXPECT_EQ(ArchivedSecondFile(), "ok 500 0");
    EXPECT_FALSE(fs::exists(killed::Journal(dir / "out" / "zweite.s3db")));  // replayed
}

// The journal of a save still running (its program holds the write lock) is
// not hot: the file itself holds the last committed state.
TEST_F(BackupTest, JournalOfASaveStillRunningIsLeftOut) {
    LiveAndSecondFile();
    killed::WriteLockHolder writer(second, otherKey);
    ASSERT_TRUE(writer.Locked());
    TempDir::Write(killed::Journal(second), "journal of the running save");
    ASSERT_TRUE(Backup()) << ::testing::PrintToString(Texts());
    EXPECT_EQ(Shell("unzip -Z1 '" + archive.string() + "'"), "kyr.s3db\nzweite.s3db\n");
    EXPECT_EQ(ArchivedSecondFile(), "ok 500 0");
}

// A cancel that comes before the worker has begun is a cancel all the same.
TEST_F(BackupTest, EarlyCancelIsACancel) {
    TempDir::Write(folder / "a.s3db", RandomBytes(1000));
    for (int run = 0; run < 50; ++run) {
        SCOPED_TRACE(run);
        messages.recorder->texts.clear();
        EarlyCancellingView view;
        EXPECT_FALSE(Backup(view));
        EXPECT_TRUE(FilesIn(target).empty());
        EXPECT_EQ(Texts(), std::vector<std::string>{platform::LoadStr(7097)});
    }
    for (int run = 0; run < 200; ++run) {
        Zipper zipper;
        ASSERT_TRUE(zipper.OpenArchive((target / "x.zip").string()));
        ASSERT_TRUE(zipper.Start({{(folder / "a.s3db").string(), "a.s3db", std::nullopt}}));
        zipper.Cancel();
        zipper.Wait();
        ASSERT_EQ(zipper.ErrorCode(), Zipper::Cancelled) << "run " << run;
    }
}

TEST_F(BackupTest, CancelLeavesNoArchive) {
    TempDir::Write(folder / "a.s3db", RandomBytes(4 << 20));
    TempDir::Write(folder / "b.s3db", RandomBytes(1000));
    CancellingView view;
    EXPECT_FALSE(Backup(view));
    EXPECT_TRUE(FilesIn(target).empty());
    EXPECT_EQ(Texts(), std::vector<std::string>{platform::LoadStr(7097)});
}

// The unix file layer holds names of at most 512 bytes, and a database's
// journal is named by its path and "-journal": a file whose path, with its
// symbolic links resolved, is longer than 504 bytes cannot be read under the
// engine's locks, and the backup says so by name (and which long path a short
// one leads to) instead of writing past the layer's buffers.
TEST_F(BackupTest, PathsTooLongForTheFileLayerFailTheBackupByName) {
    ASSERT_TRUE(killed::Exec(dir / "source.s3db", otherKey,
                             "CREATE TABLE Persons (ID integer primary key, LastName text);" +
                                 killed::InsertPersons(500)));
    const fs::path base = fs::canonical(dir.path());
    int number = 0;
    for (const LongPathCase& c : kLongPathCases) {
        SCOPED_TRACE(std::to_string(c.Length) + (c.ThroughLink ? " through a link" : ""));
        const LongPath path(base, ++number, c.Length, c.ThroughLink);
        ASSERT_EQ(path.Resolved.string().size(), c.Length);
        fs::copy_file(dir / "source.s3db", path.Resolved);
        folder = path.Given.parent_path();
        messages.recorder->texts.clear();
        const bool fits = c.Length <= 504;
        EXPECT_EQ(Backup(), fits) << ::testing::PrintToString(Texts());
        if (fits) {
            EXPECT_EQ(Tested(), "ok");
            EXPECT_EQ(Shell("unzip -Z1 '" + archive.string() + "'"), path.Given.filename().string() + "\n");
            fs::remove(archive);
            continue;
        }
        EXPECT_TRUE(FilesIn(target).empty());
        ASSERT_EQ(Texts().size(), 1u);
        EXPECT_EQ(Texts()[0], platform::LoadStr(6525) + ": 5\n" + path.Given.string() + ": " + path.Reason());
    }
}

// Another program kept the second file in WAL mode and was killed: its last
// transaction is only in "zweite.s3db-wal". No program holds the file open
// any more, so the pair is archived together and the restored file opens
// with every committed person.
TEST_F(BackupTest, WalOfAProgramThatEndedIsArchivedWithItsFile) {
    LiveAndSecondFile();
    WalWriter writer(second, otherKey);
    ASSERT_TRUE(writer.Committed());
    writer.Kill();
    ASSERT_EQ(CopyWithoutJournal(second), "ok 500 0");  // the file alone lacks persons 501 to 600
    ASSERT_TRUE(Backup()) << ::testing::PrintToString(Texts());
    EXPECT_EQ(Tested(), "ok");
    EXPECT_EQ(Shell("unzip -Z1 '" + archive.string() + "'"), "kyr.s3db\nzweite.s3db\nzweite.s3db-wal\n");
    EXPECT_EQ(ArchivedSecondFile(), "ok 600 0");
    // The copy under the exclusive lock left no lock behind in this process.
    EXPECT_TRUE(killed::Exec(second, otherKey, "BEGIN EXCLUSIVE; COMMIT;"));
}

// A file in WAL mode that was closed cleanly has no "-wal"; another program
// that opens it while it is copied commits and checkpoints into it. The copy
// keeps it out (a plain header says WAL mode), or, where the enciphered header
// does not say, is made again once that program has gone: the archive holds a
// committed state, never the start from before and the end from after.
TEST_F(BackupTest, WalFileWithoutItsWalIsNotChangedUnderTheCopy) {
    for (const bool enciphered : {false, true}) {
        SCOPED_TRACE(enciphered ? "enciphered" : "plain");
        const std::vector<std::uint8_t> key = enciphered ? otherKey : std::vector<std::uint8_t>{};
        fs::remove_all(folder);
        fs::create_directories(folder);
        ASSERT_TRUE(PairFile(second, key));
        if (!enciphered) {
            ASSERT_EQ(TempDir::Read(second).substr(18, 2), std::string(2, '\2'));  // WAL mode in the header
        }
        PairWriter writer(second, key, 300);
        int committed = -1;
        {
            CountingUnixFiles files;
            ASSERT_TRUE(files.Found());
            files.onRead = [&](std::uint64_t total) {
                if (total >= (1u << 20) && committed < 0) committed = writer.Go();  // a's page is copied
            };
            ASSERT_TRUE(Backup()) << ::testing::PrintToString(Texts());
        }
        EXPECT_EQ(committed, enciphered ? 300 : 0);  // ran during the copy, or the copy kept it out
        // The copy left no lock behind in this process: a connection of its
        // own writes the file at once.
        EXPECT_TRUE(killed::Exec(second, key, "BEGIN EXCLUSIVE; COMMIT;"));
        EXPECT_EQ(Tested(), "ok");
        const std::string state = std::to_string(committed);
        EXPECT_EQ(Restored("zweite.s3db", key, Pair), "ok " + state + " " + state);
    }
}

// Another program switched the program's own database into WAL mode; its
// last transaction lies only in "kyr.s3db-wal" (it was killed), and the
// program's connection, reading the file since, keeps a WAL beside it. Every
// backup, with that connection open or closed, archives the database whole.
TEST_F(BackupTest, OwnDatabaseLeftInWalModeIsArchivedWhole) {
    const fs::path kyr = folder / "kyr.s3db";
    ASSERT_TRUE(OpenWithKey(own, kyr.string(), StandardKey()));
    ASSERT_TRUE(db::ExecSql(own.GetHandle(), "CREATE TABLE Persons (ID integer primary key, LastName text);" +
                                                 killed::InsertPersons(500)));
    live = &own;
    ASSERT_TRUE(OtherProgramRuns(kyr, StandardKey(), "PRAGMA journal_mode = WAL;"));
    WalWriter writer(kyr, StandardKey());
    ASSERT_TRUE(writer.Committed());
    writer.Kill();
    ASSERT_EQ(QueryText(own.GetHandle(), "SELECT COUNT(*) FROM Persons"), "600");
    for (int run = 0; run < 4; ++run) {
        SCOPED_TRACE(run);
        if (run == 2) own.Close();  // the last connection: takes the WAL into the file
        EXPECT_EQ(fs::exists(kyr.string() + "-wal"), run < 2);
        messages.recorder->texts.clear();
        ASSERT_TRUE(Backup()) << ::testing::PrintToString(Texts());
        EXPECT_EQ(Tested(), "ok");
        EXPECT_EQ(Shell("unzip -Z1 '" + archive.string() + "'"), "kyr.s3db\n");
        EXPECT_EQ(Restored("kyr.s3db", StandardKey(), killed::Content), "ok 600 0");
        fs::remove(archive);
    }
}

// Another program holds the program's own database open in WAL mode and
// commits and checkpoints while it is backed up: the archive holds one
// committed state of it, with every transaction committed before.
TEST_F(BackupTest, OwnDatabaseHeldOpenInWalModeIsArchivedAsOneCommittedState) {
    const fs::path kyr = folder / "kyr.s3db";
    ASSERT_TRUE(PairFile(kyr, StandardKey()));
    ASSERT_TRUE(OpenWithKey(own, kyr.string(), StandardKey()));
    live = &own;
    PairWriter writer(kyr, StandardKey(), 0);
    ASSERT_EQ(writer.Go(), 1);
    const bool ok = Backup();
    const int committed = writer.Stop();
    ASSERT_TRUE(ok) << ::testing::PrintToString(Texts());
    EXPECT_EQ(Tested(), "ok");
    const std::string state = Restored("kyr.s3db", StandardKey(), Pair);
    ASSERT_EQ(state.substr(0, 3), "ok ");
    const std::string a = state.substr(3, state.find(' ', 3) - 3);
    EXPECT_EQ(state, "ok " + a + " " + a);
    EXPECT_GE(std::stoi(a), 1);
    EXPECT_LE(std::stoi(a), committed);
}

// The user may only read a WAL pair that a killed program left: without a
// descriptor that may write, the file cannot be locked so that no other
// program changes it during the copy. The backup says so and what to do, not
// the engine's "disk I/O error"; a file in rollback mode that may only be read
// is archived all the same.
TEST_F(BackupTest, WalPairTheUserMayOnlyReadFailsWithItsReason) {
    ASSERT_TRUE(killed::Exec(second, otherKey, "CREATE TABLE Persons (ID integer primary key, LastName text);"));
    WalWriter writer(second, otherKey);
    ASSERT_TRUE(writer.Committed());
    writer.Kill();
    const fs::path readable = folder / "lesen.s3db";
    ASSERT_TRUE(killed::Exec(readable, otherKey, "CREATE TABLE t(x); INSERT INTO t VALUES(1);"));
    using fs::perms;
    for (const fs::path& file : FilesIn(folder))
        fs::permissions(file, perms::owner_read | perms::group_read | perms::others_read);  // the WAL's too
    for (const fs::path& open : {dir.path(), folder})
        fs::permissions(open, perms::owner_all | perms::group_read | perms::group_exec | perms::others_read |
                                  perms::others_exec);
    fs::permissions(target, fs::perms::all);
    const std::string zip = (target / "x.zip").string();
    const std::string result = AsUser([&] {
        Zipper zipper;
        if (!zipper.OpenArchive(zip)) return std::string("cannot create the archive");
        zipper.Start({{readable.string(), "lesen.s3db", std::nullopt}, {second.string(), "zweite.s3db", std::nullopt}});
        zipper.Wait();
        zipper.CloseArchive();
        return std::to_string(zipper.ErrorCode()) + " " + zipper.ErrorText();
    });
    EXPECT_EQ(result, std::to_string(Zipper::CannotOpen) + " " + second.string() + ": " + platform::LoadStr(9809));
    EXPECT_EQ(Shell("unzip -Z1 '" + zip + "'"), "lesen.s3db\n");
}

// While another program holds a file open in WAL mode, its transactions may
// move from "-wal" into the file at any moment, and no lock keeps the pair
// still while it holds the file open: the backup fails and names the file.
TEST_F(BackupTest, FileHeldOpenInWalModeFailsTheBackupByName) {
    LiveAndSecondFile();
    ScopedLockWait wait(std::chrono::milliseconds(300));
    WalWriter writer(second, otherKey);
    ASSERT_TRUE(writer.Committed());
    EXPECT_FALSE(Backup());
    EXPECT_TRUE(FilesIn(target).empty());
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0], platform::LoadStr(6525) + ": 5\n" + second.string() + ": " +
                              platform::FormatStr(platform::LoadStr(9807), {second.filename().string() + "-wal"}));
}

// "Abbrechen" while a large file is copied under its lock ends the copy
// within a block or two, long before its end; nothing is left behind.
TEST_F(BackupTest, CancelInsideALargeCopyStopsIt) {
    constexpr std::uint64_t size = 64u << 20, cancelAt = 4u << 20;
    TempDir::Write(folder / "gross.s3db", std::string(size, 'x'));
    const std::size_t openFiles = FilesIn("/proc/self/fd").size();
    CountingUnixFiles files;
    ASSERT_TRUE(files.Found());
    CKyrBBackupCtrl* running = nullptr;
    files.onRead = [&](std::uint64_t total) {
        if (total >= cancelAt && running) std::exchange(running, nullptr)->Cancel();
    };
    WaitingBackupView view;
    CKyrBBackupCtrl ctrl(view);
    running = &ctrl;
    EXPECT_FALSE(ctrl.Backup(folder, destination));
    EXPECT_LT(files.bytesRead, 2 * cancelAt);
    EXPECT_TRUE(FilesIn(target).empty());
    EXPECT_EQ(FilesIn("/proc/self/fd").size(), openFiles);  // no temporary copy stays open
    EXPECT_EQ(Texts(), std::vector<std::string>{platform::LoadStr(7097)});
}

// A file that vanished after the listing ends the backup with its code and name.
TEST_F(BackupTest, FileThatCannotBeOpenedEndsTheWorkerWithItsCode) {
    TempDir::Write(folder / "a.s3db", "first");
    Zipper zipper;
    ASSERT_TRUE(zipper.OpenArchive((target / "x.zip").string()));
    ASSERT_TRUE(zipper.Start({{(folder / "a.s3db").string(), "a.s3db", std::nullopt},
                              {(folder / "gone.s3db").string(), "gone.s3db", std::nullopt}}));
    EXPECT_FALSE(zipper.Start({}));  // one worker at a time
    zipper.Wait();
    EXPECT_TRUE(zipper.Finished());
    EXPECT_EQ(zipper.ErrorCode(), Zipper::CannotOpen);
    EXPECT_NE(zipper.ErrorText().find("gone.s3db"), std::string::npos);
    EXPECT_EQ(zipper.CurrentProgress().Total, 5u);
}

// A FIFO under a side name of a file in the folder hung the backup's worker
// for good in its open (of the journal, or of the WAL under the exclusive
// lock; the own database's connection in its check for a leftover journal):
// "Abbrechen" and the close box could not end it, and a ".part" was left.
// Now the backup ends at once in a child that must end, names the FIFO, and
// leaves nothing in the backup folder.
TEST_F(BackupTest, AFifoBesideAFileFailsTheBackupByNameAndNothingWaits) {
    LiveAndSecondFile();
    for (const fs::path& file : {folder / "kyr.s3db", second})
        for (const char* side : {"-journal", "-wal"}) {
            const std::string fifo = file.string() + side;
            SCOPED_TRACE(fifo);
            ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
            const std::string said = InChild([&] {
                const bool ok = Backup();
                return (ok ? "ok" : "failed") + std::string(Texts().size() == 1 ? "\n" + Texts()[0] : "");
            });
            fs::remove(fifo);
            EXPECT_EQ(said, "failed\n" + platform::LoadStr(6525) + ": 5\n" + file.string() + ": " +
                                platform::FormatStr(platform::LoadStr(9871), {fifo, platform::LoadStr(9872)}));
            EXPECT_TRUE(FilesIn(target).empty());
        }
    EXPECT_TRUE(Backup()) << ::testing::PrintToString(Texts());  // nothing of the FIFOs stays in the way
}

// A journal beside the open database whose last record names a
// super-journal: the backup's own connection to it played it back, waiting
// for good on a FIFO of that name ("Abbrechen" could not end it) or deleting
// the user's file of that name. The backup now fails at once, naming the
// journal, and leaves no archive; file, journal and the named file stay. A
// file whose key the program does not know is copied as it lies, with such a
// journal beside it, which plays nothing back.
TEST_F(BackupTest, AJournalNamingASuperJournalFailsTheBackupByNameAndNothingWaitsOrIsDeleted) {
    LiveAndSecondFile();
    const fs::path kyr = folder / "kyr.s3db", notes = folder / "Notizen.txt", fifo = dir / "Leitung";
    TempDir::Write(notes, "Trainingsplan\n");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_TRUE(killed::Exec(kyr, StandardKey(), "CREATE TABLE Persons (ID integer primary key, LastName text);" +
                                                     killed::InsertPersons(500)));
    ASSERT_TRUE(killed::LeaveCutOffSave(kyr, StandardKey()));
    const std::string journal = killed::Journal(kyr), original = TempDir::Read(journal);
    for (const fs::path& named : {fifo, notes}) {
        SCOPED_TRACE(named);
        TempDir::Write(journal, original);
        ASSERT_TRUE(superjournal::Name(journal, named.string()));
        const std::string bytes = TempDir::Read(kyr), left = TempDir::Read(journal);
        const std::string said = InChild([&] {
            const bool ok = Backup();
            return (ok ? "ok" : "failed") + std::string(Texts().size() == 1 ? "\n" + Texts()[0] : "");
        });
        EXPECT_EQ(said, "failed\n" + platform::LoadStr(6525) + ": 5\n" + kyr.string() + ": " +
                            platform::FormatStr(platform::LoadStr(9880), {journal, named.string()}));
        EXPECT_TRUE(FilesIn(target).empty());
        EXPECT_TRUE(TempDir::Read(kyr) == bytes) << "the file changed";
        EXPECT_TRUE(TempDir::Read(journal) == left) << "the journal changed";
        EXPECT_EQ(TempDir::Read(notes), "Trainingsplan\n");
        EXPECT_EQ(fs::symlink_status(fifo).type(), fs::file_type::fifo);
    }

    fs::remove(journal);
    ASSERT_TRUE(killed::LeaveCutOffSave(second, otherKey));
    ASSERT_TRUE(superjournal::Name(killed::Journal(second), notes.string()));
    const std::string secondJournal = TempDir::Read(killed::Journal(second));
    EXPECT_EQ(InChild([&] { return Backup() ? std::string("ok") : ::testing::PrintToString(Texts()); }), "ok");
    ASSERT_EQ(FilesIn(target).size(), 1u);
    archive = FilesIn(target)[0];
    EXPECT_EQ(Shell("unzip -Z1 '" + archive.string() + "'"), "kyr.s3db\nzweite.s3db\nzweite.s3db-journal\n");
    EXPECT_TRUE(TempDir::Read(killed::Journal(second)) == secondJournal) << "the journal changed";
    EXPECT_EQ(TempDir::Read(notes), "Trainingsplan\n");
}

// A "-wal" that is no file or cannot be read was reported against the
// database file, in English ("cannot open the file", "read error"). The
// backup now names the WAL itself, in German, with what is wrong with it.
TEST_F(BackupTest, AWalThatCannotBeReadIsNamedWithItsReason) {
    const fs::path wal = second.string() + "-wal";
    const struct {
        const char* what;
        std::function<void()> make;
        std::string reason;
    } cases[] = {
        {"a folder", [&] { fs::create_directory(wal); },
         platform::FormatStr(platform::LoadStr(9871), {wal.string(), platform::LoadStr(9873)})},
        {"a link to a device", [&] { fs::create_symlink("/dev/null", wal); },
         platform::FormatStr(platform::LoadStr(9871),
                             {wal.string(), platform::FormatStr(platform::LoadStr(9874), {"/dev/null"})})},
        {"a file this user may not read",
         [&] {
             TempDir::Write(wal, std::string(32, 'w'));
             fs::permissions(wal, fs::perms::owner_read | fs::perms::owner_write);
         },
         platform::FormatStr(platform::LoadStr(9878), {wal.string(), platform::LoadStr(9936)})},
    };
    ASSERT_TRUE(killed::Exec(second, otherKey, "CREATE TABLE t(x); INSERT INTO t VALUES(1);"));
    using fs::perms;
    fs::permissions(second, perms::all);  // the exclusive lock needs a descriptor that may write
    for (const fs::path& open : {dir.path(), folder, target}) fs::permissions(open, perms::all);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (geteuid() != 0 && c.reason.find(platform::LoadStr(9936)) != std::string::npos) continue;  // own file
        fs::remove_all(wal);
        c.make();
        const std::string zip = (target / "x.zip").string();
        const std::string result = AsUser([&] {
            Zipper zipper;
            if (!zipper.OpenArchive(zip)) return std::string("cannot create the archive");
            zipper.Start({{second.string(), "zweite.s3db", std::nullopt}});
            zipper.Wait();
            zipper.CloseArchive();
            return std::to_string(zipper.ErrorCode()) + " " + zipper.ErrorText();
        });
        EXPECT_EQ(result, std::to_string(Zipper::CannotOpen) + " " + second.string() + ": " + c.reason);
        fs::remove(zip);
    }
    fs::remove_all(wal);
}

TEST_F(BackupTest, RefusedBackupsWriteNothingAndSayWhy) {
    struct Case {
        const char* what;
        bool withFile;
        std::string destination;
        int message;
    };
    const Case cases[] = {
        {"no database file", false, target.string(), 9801},
        {"empty backup path", true, "", 9800},
        {"missing backup folder", true, (dir / "missing").string(), 6523},
        {"backup path is a file", true, (dir / "file").string(), 6523},
    };
    TempDir::Write(dir / "file", "x");
    TempDir::Write(folder / "notes.txt", "no database");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.withFile) TempDir::Write(folder / "kyr.s3db", "data");
        destination = c.destination;
        messages.recorder->texts.clear();
        EXPECT_FALSE(Backup());
        EXPECT_TRUE(FilesIn(target).empty());
        EXPECT_EQ(TempDir::Read(dir / "file"), "x");
        ASSERT_EQ(Texts().size(), 1u);
        const std::string expected = platform::LoadStr(c.message);
        EXPECT_EQ(Texts()[0].substr(0, std::min(expected.size(), expected.find('%'))),
                  expected.substr(0, expected.find('%')));
    }
}

}  // namespace

// The program's own database in WAL mode, a save of it waiting in the WAL
// behind a reader, is replaced by another database in WAL mode, and backed
// up before the program's first look at it. The backup's own connection
// opens the file now at the path: it took the program's WAL and index
// for that file's, read the replaced file's pages into the copy and, when it
// closed, wrote them into the file put in place and deleted the WAL with the
// program's save. Now the look comes first and sets the pair aside: the
// archive holds the file put in place, which keeps its bytes.
TEST_F(BackupTest, AFileReplacedJustBeforeTheBackupIsArchivedAsItLiesAndKeepsItsBytes) {
    const fs::path kyr = folder / "kyr.s3db", other = dir / "andere.s3db";
    ASSERT_TRUE(OpenWithKey(own, kyr.string(), StandardKey()));
    ASSERT_TRUE(db::ExecSql(own.GetHandle(), "PRAGMA journal_mode = WAL; CREATE TABLE Persons (ID integer primary "
                                             "key, LastName text);" +
                                                 killed::InsertPersons(500)));
    ASSERT_TRUE(killed::Exec(other, StandardKey(),
                             "PRAGMA journal_mode = WAL; CREATE TABLE Persons (ID integer primary key, LastName "
                             "text);" + killed::InsertPersons(200)));
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open_v2(kyr.c_str(), &reader, SQLITE_OPEN_READWRITE, db::WatchedFileSystem()), SQLITE_OK);
    CKyrDatabase_BDE::ConfigureCodec(reader);
    const std::vector<std::uint8_t> key = StandardKey();
    sqlite3_key(reader, key.data(), static_cast<int>(key.size()));
    ASSERT_TRUE(db::ExecSql(reader, "BEGIN; SELECT COUNT(*) FROM Persons;"));
    ASSERT_TRUE(db::ExecSql(own.GetHandle(), "DELETE FROM Persons WHERE ID > 100;"));  // waits behind the reader
    fs::copy_file(other, folder / "neu.tmp");
    fs::rename(folder / "neu.tmp", kyr);
    const std::string putInPlace = TempDir::Read(kyr);
    live = &own;
    liveObject = true;
    ASSERT_TRUE(Backup()) << ::testing::PrintToString(Texts());
    EXPECT_EQ(Restored("kyr.s3db", StandardKey(), killed::Content), "ok 200 0");
    EXPECT_TRUE(TempDir::Read(kyr) == putInPlace) << "the file put in place changed";
    sqlite3_close(reader);
}
