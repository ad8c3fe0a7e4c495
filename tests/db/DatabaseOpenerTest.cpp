// Opening a file whose key is not known yet: keys that do not fit never touch
// the journal of a cut-off save, a stub shorter than a page is damaged and
// stays as it is, and a change log that another program's lock keeps from
// being made is reported.
#include "DbTestSupport.h"

#include "db/DatabaseEvents.h"
#include "db/DatabaseOpener.h"
#include "db/HotJournal.h"
#include "db/Sql.h"
#include "db/WatchedFiles.h"
#include "platform/StringTable.h"
#include "support/InChild.h"
#include "support/KilledWriter.h"
#include "support/SuperJournal.h"

#include <fstream>
#include <memory>
#include <functional>
#include <grp.h>
#include <sys/stat.h>

namespace {

using Key = DatabaseOpener::Key;

const std::string kPassword = "Geheimnis";

// 2000 persons, enciphered with `key`.
void ManyPersons(const std::string& file, const std::vector<std::uint8_t>& key) {
    ASSERT_TRUE(killed::Exec(file, key, "CREATE TABLE Persons (ID integer primary key, LastName text);" +
                                            killed::InsertPersons(2000)));
}

std::string Content(CKyrDatabase_BDE& db) { return killed::Content(db.GetHandle()); }

// Power failed while the file's first sector was being written: its bytes are
// lost (zeros here), and page 1 no longer deciphers with any key.
void TearFirstSector(const std::string& file) {
    std::fstream io(file, std::ios::in | std::ios::out | std::ios::binary);
    const std::string zeros(512, '\0');
    ASSERT_TRUE(io.write(zeros.data(), std::streamsize(zeros.size())));
}

}  // namespace

class DatabaseOpenerTest : public DbTest {
protected:
    // An opener as the start builds it; the password question answers `typed`.
    std::unique_ptr<CKyrDatabase_BDE> Open(const std::string& file, std::optional<std::string> typed,
                                           const Key* held = nullptr) {
        DatabaseOpener opener("Kyr Database v.2.0", StandardKey(), [&, typed]() -> Key {
            ++asked;
            if (!typed) return std::nullopt;
            return Bytes(*typed);
        });
        if (held) opener.UseHeldKey(*held);
        auto db = opener.Open(file);
        error = opener.ErrorText();
        return db;
    }

    int asked = 0;
    std::string error;
};

// A save cut off after some of its pages reached the file, enciphered with a
// password: the keys tried before it (none, the standard key, a wrong
// password) leave file and journal byte for byte as they were; the password
// then replays the journal and the file is whole.
TEST_F(DatabaseOpenerTest, KeysThatDoNotFitLeaveTheCutOffSaveAlone) {
    const std::string file = File();
    ManyPersons(file, Bytes(kPassword));
    ASSERT_TRUE(killed::LeaveCutOffSave(file, Bytes(kPassword)));
    const std::string bytes = TempDir::Read(file), journal = TempDir::Read(killed::Journal(file));
    const Key standard = StandardKey(), none;
    for (const Key* held : {static_cast<const Key*>(nullptr), &standard, &none}) {
        for (const std::optional<std::string>& typed : {std::optional<std::string>(), std::optional<std::string>("falsch")}) {
            EXPECT_EQ(Open(file, typed, held), nullptr);
            EXPECT_EQ(error, "Falsches Passwort!");
            ASSERT_EQ(TempDir::Read(file), bytes);
            ASSERT_EQ(TempDir::Read(killed::Journal(file)), journal);
        }
    }
    EXPECT_EQ(asked, 6);
    auto db = Open(file, kPassword);
    ASSERT_NE(db, nullptr) << error;
    EXPECT_EQ(Content(*db), "ok 2000 0");
    EXPECT_FALSE(std::filesystem::exists(killed::Journal(file)));
}

// The same with the standard key, found without a question, on the way the
// start, the switch to another file and the copy dialog's target open it.
TEST_F(DatabaseOpenerTest, CutOffSaveWithTheStandardKeyIsReplayedWithoutAQuestion) {
    const Key standard = StandardKey(), none, other = Bytes(kPassword);
    for (const Key* held : {static_cast<const Key*>(nullptr), &standard, &none, &other}) {
        const std::string file = File("Sicherung 100% #2?ä.s3db");  // the characters a URI reserves
        std::filesystem::remove(file);
        ManyPersons(file, StandardKey());
        ASSERT_TRUE(killed::LeaveCutOffSave(file, StandardKey()));
        auto db = Open(file, std::nullopt, held);
        ASSERT_NE(db, nullptr) << error;
        EXPECT_EQ(Content(*db), "ok 2000 0");
    }
    EXPECT_EQ(asked, 0);
}

// A cut-off save whose first sector was then torn: the file's page 1 reads
// with no key, but the journal keeps it whole, enciphered as the file held it.
// The key is judged on that copy: keys that do not fit leave file and journal
// byte for byte, the right one replays the journal and the file is whole.
TEST_F(DatabaseOpenerTest, TornFirstSectorOfACutOffSaveOpensWithTheRightKey) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> key;
        std::optional<std::string> typed;  // the password the question answers
        int questions;
    };
    for (const Case& c : {Case {"password.s3db", Bytes(kPassword), kPassword, 1},
                          Case {"standard.s3db", StandardKey(), std::nullopt, 0}}) {
        SCOPED_TRACE(c.name);
        const std::string file = File(c.name);
        ManyPersons(file, c.key);
        const std::string pageOne = TempDir::Read(file).substr(0, CKyrDatabase_BDE::kPageSize);
        ASSERT_TRUE(killed::LeaveCutOffSave(file, c.key));
        EXPECT_EQ(HotJournal::CopyOfPageOne(file), pageOne);
        TearFirstSector(file);
        const std::string bytes = TempDir::Read(file), journal = TempDir::Read(killed::Journal(file));
        if (c.typed) {
            const Key standard = StandardKey();
            for (const Key* held : {static_cast<const Key*>(nullptr), &standard}) {
                EXPECT_EQ(Open(file, "falsch", held), nullptr);
                EXPECT_EQ(error, "Falsches Passwort!");
                ASSERT_EQ(TempDir::Read(file), bytes);
                ASSERT_EQ(TempDir::Read(killed::Journal(file)), journal);
            }
        }
        asked = 0;
        auto db = Open(file, c.typed);
        ASSERT_NE(db, nullptr) << error;
        EXPECT_EQ(asked, c.questions);
        EXPECT_EQ(Content(*db), "ok 2000 0");
        EXPECT_FALSE(std::filesystem::exists(killed::Journal(file)));
        EXPECT_EQ(TempDir::Read(file).substr(0, pageOne.size()), pageOne);
    }
}

// A path may begin with two or more slashes (the system takes them as one);
// the key trial's reading of a file with a journal still finds it.
TEST_F(DatabaseOpenerTest, PathBeginningWithSlashesOpensWithItsJournal) {
    for (const std::string slashes : {"/", "//"}) {
        const std::string file = File();
        std::filesystem::remove(file);
        ManyPersons(file, StandardKey());
        ASSERT_TRUE(killed::LeaveCutOffSave(file, StandardKey()));
        const std::string named = slashes + file;
        SCOPED_TRACE(named);
        auto db = Open(named, std::nullopt);
        ASSERT_NE(db, nullptr) << error;
        EXPECT_EQ(Content(*db), "ok 2000 0");
        EXPECT_FALSE(std::filesystem::exists(killed::Journal(file)));
    }
    EXPECT_EQ(asked, 0);
}

// The engine opens a database only when the name of its journal, the path and
// "-journal", fits into the 512 bytes of its file layer, measured with its
// symbolic links resolved. A longer path is refused with a message that says
// so (and which long path a short one leads to), and nothing is made there.
TEST_F(DatabaseOpenerTest, PathTooLongForTheEngineIsRefusedAsTooLong) {
    const std::filesystem::path base = std::filesystem::canonical(dir.path());
    int number = 0;
    for (const LongPathCase& c : kLongPathCases) {
        SCOPED_TRACE(std::to_string(c.Length) + (c.ThroughLink ? " through a link" : ""));
        const LongPath path(base, ++number, c.Length, c.ThroughLink);
        ASSERT_EQ(path.Resolved.string().size(), c.Length);
        auto db = Open(path.Given.string(), std::nullopt);
        if (c.Length <= 504) {
            ASSERT_NE(db, nullptr) << error;
            EXPECT_TRUE(db->IsReadable());
            continue;
        }
        EXPECT_EQ(db, nullptr);
        EXPECT_EQ(error, platform::FormatStr(platform::LoadStr(9603), {path.Given.string(), path.Reason()}));
        EXPECT_FALSE(std::filesystem::exists(path.Resolved));
    }
    EXPECT_EQ(asked, 0);
}

// A file that is not empty but shorter than one page was never written whole
// by an engine: damaged, whatever key is tried, and left as it is. An empty
// file is still a new database, enciphered with the standard key.
TEST_F(DatabaseOpenerTest, FileShorterThanAPageIsDamagedAndLeftAlone) {
    std::string enciphered;
    ManyPersons(File("whole.s3db"), StandardKey());
    enciphered = TempDir::Read(File("whole.s3db"));
    const std::string plainHeader("SQLite format 3\0\4\0\1\1\0\100\40\40", 24);
    const std::string cases[] = {
        std::string(1, '\0'), "x", std::string(100, 'x'), plainHeader, enciphered.substr(0, 512),
        enciphered.substr(0, CKyrDatabase_BDE::kPageSize - 1),
    };
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(bytes.size());
        const std::string file = File("stub.s3db");
        TempDir::Write(file, bytes);
        for (const bool held : {false, true}) {
            const Key standard = StandardKey();
            EXPECT_EQ(Open(file, kPassword, held ? &standard : nullptr), nullptr);
            EXPECT_EQ(error, "Die Datenbank \"" + file + "\" kann nicht geöffnet werden: database disk image is malformed");
        }
        EXPECT_EQ(asked, 0);
        EXPECT_EQ(TempDir::Read(file), bytes);
        EXPECT_FALSE(std::filesystem::exists(killed::Journal(file)));
    }
    const std::string empty = File("empty.s3db");
    TempDir::Write(empty, "");
    ASSERT_NE(Open(empty, std::nullopt), nullptr) << error;
    EXPECT_GE(TempDir::Read(empty).size(), static_cast<std::size_t>(CKyrDatabase_BDE::kPageSize));
    EXPECT_FALSE(CKyrDatabase_BDE::IsPlainFile(empty));
}

// Another program, in a process of its own, holds the write lock on a file it
// made without the change log: the log cannot be made, and the reason says why.
// Once the lock is gone it is made.
TEST_F(DatabaseOpenerTest, ChangeLogBehindAnotherProgramsLockIsReported) {
    ScopedLockWait wait(std::chrono::milliseconds(300));
    const std::string file = File();
    ManyPersons(file, StandardKey());
    auto db = Open(file, std::nullopt);
    ASSERT_NE(db, nullptr);
    ASSERT_TRUE(db::ExecSql(db->GetHandle(), "CREATE TABLE Groups (ID integer primary key);"
                                             "CREATE TABLE VavovuTests (ID integer primary key);"
                                             "CREATE TABLE KyrQuorvexLinks (ID integer primary key);"));
    {
        killed::WriteLockHolder other(file, StandardKey());
        ASSERT_TRUE(other.Locked());
        std::string reason;
        EXPECT_FALSE(DatabaseEvents::InstallChangeLog(db.get(), &reason));
        EXPECT_EQ(reason, "database is locked");
        EXPECT_EQ(db->CheckTable("Change_Log"), 1);
    }
    EXPECT_TRUE(DatabaseEvents::InstallChangeLog(db.get()));
    EXPECT_TRUE(db::ExecSql(db->GetHandle(), "UPDATE Persons SET LastName = 'y' WHERE ID = 2"));
    db::SqlStatement st(db->GetHandle(), "SELECT TableName || TableID || Event FROM Change_Log");
    ASSERT_EQ(st.Step(), SQLITE_ROW);
    EXPECT_EQ(st.ColumnText(0), "Persons2U");
}

// A FIFO under one of the database's own side names, made by anyone who may
// write into a shared folder, hung the start for good: the engine's check for
// a leftover journal opened "kyr.s3db-journal" for reading and waited for a
// writer; a "-wal" hung the same way. Every opener (the start, "Wechsle
// Datenbank" with the key held so far, the copying dialog) now names it at
// once, in a child that must end; the FIFO and the file stay as they were, and
// no new database is made beside it.
TEST_F(DatabaseOpenerTest, AFifoBesideTheDatabaseIsNamedAndNothingWaits) {
    const std::string existing = File("kyr.s3db"), fresh = File("neu.s3db");
    ASSERT_TRUE(Open(existing, std::nullopt));
    const std::string bytes = TempDir::Read(existing);
    const Key held = StandardKey();
    for (const char* side : {"-journal", "-wal", "-shm"})
        for (const std::string& file : {existing, fresh})
            for (const Key* key : {static_cast<const Key*>(nullptr), &held}) {
                SCOPED_TRACE(file + side + (key ? ", key held" : ""));
                const std::string fifo = file + side;
                ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
                const std::string said = InChild([&] {
                    const bool opened = Open(file, std::nullopt, key) != nullptr;
                    return opened ? "opened" : error + (asked ? " (asked for a password)" : "");
                });
                EXPECT_EQ(said, platform::FormatStr(platform::LoadStr(9603),
                                                    {file, platform::FormatStr(platform::LoadStr(9871),
                                                                               {fifo, platform::LoadStr(9872)})}));
                struct stat st {};
                EXPECT_TRUE(lstat(fifo.c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
                if (file == existing) EXPECT_EQ(TempDir::Read(existing), bytes);
                else EXPECT_FALSE(std::filesystem::exists(fresh));
                std::filesystem::remove(fifo);
            }
}

// A FIFO made while the program has the file open: the next statement's look
// for a leftover journal would wait on it for good. It fails at once instead.
TEST_F(DatabaseOpenerTest, AFifoMadeWhileTheFileIsOpenFailsTheStatementInsteadOfWaiting) {
    const std::string file = File("kyr.s3db");
    for (const char* side : {"-journal", "-wal"}) {
        SCOPED_TRACE(side);
        const std::string said = InChild([&] {
            auto db = Open(file, std::nullopt);
            if (!db || !db::ExecSql(db->GetHandle(), "CREATE TABLE IF NOT EXISTS t(x); INSERT INTO t VALUES(1);"))
                return std::string("not opened");
            if (mkfifo((file + side).c_str(), 0600) != 0) return std::string("no FIFO");
            const bool read = db::ExecSql(db->GetHandle(), "SELECT COUNT(*) FROM t;");
            const bool written = db::ExecSql(db->GetHandle(), "INSERT INTO t VALUES(2);");
            return std::string(read ? "read" : "not read") + (written ? ", written" : ", not written");
        });
        EXPECT_EQ(said, "not read, not written");
        std::filesystem::remove(file + side);
    }
}

// A journal beside the file whose last record names a super-journal (only a
// transaction over several databases, which this program never makes, writes
// one): its playback opened that name for reading and deleted it when no
// journal named in it referred back. A FIFO of that name hung the open for
// good; a document of the user's under that name was deleted while the file
// opened normally. A record naming the database's own "-shm" or "-wal" (not
// there) made the engine take the save as done and delete the journal unplayed,
// and the file opened half-written; one naming the journal itself was played
// back and the journal deleted. Every opener now refuses the file and names
// the journal, in a child that must end: nothing is played back, nothing is
// deleted, and file, journal and the named file stay as they were.
TEST_F(DatabaseOpenerTest, AJournalNamingASuperJournalIsNamedAndNothingWaitsOrIsDeleted) {
    const std::string notes = File("Notizen.txt"), fifo = File("Leitung"), missing = File("fehlt.txt");
    TempDir::Write(notes, "Trainingsplan\n");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const Key standard = StandardKey();
    const struct {
        const char* what;
        std::vector<std::uint8_t> key;
        std::optional<std::string> typed;
        const Key* held;
    } cases[] = {
        {"plain", {}, std::nullopt, nullptr},
        {"standard key", StandardKey(), std::nullopt, nullptr},
        {"standard key, the switch holding it", StandardKey(), std::nullopt, &standard},
        {"password", Bytes(kPassword), kPassword, nullptr},
    };
    // Also the file's own side files and its journal, as the engine spells them.
    const auto Named = [&](const std::string& file) {
        return std::vector<std::string> {notes, fifo, missing, file + "-shm", file + "-wal", killed::Journal(file)};
    };
    int number = 0;
    for (const auto& c : cases)
        for (std::size_t n = 0; n < Named("").size(); ++n) {
            const std::string file = File("kyr" + std::to_string(++number) + ".s3db"), named = Named(file)[n];
            SCOPED_TRACE(std::string(c.what) + ", naming " + named);
            ManyPersons(file, c.key);
            ASSERT_TRUE(killed::LeaveCutOffSave(file, c.key));
            ASSERT_TRUE(superjournal::Name(killed::Journal(file), named));
            const std::string bytes = TempDir::Read(file), journal = TempDir::Read(killed::Journal(file));
            const std::string said = InChild([&] { return Open(file, c.typed, c.held) ? "opened" : error; });
            EXPECT_EQ(said, platform::FormatStr(platform::LoadStr(9603),
                                                {file, platform::FormatStr(platform::LoadStr(9880),
                                                                           {killed::Journal(file), named})}));
            EXPECT_TRUE(TempDir::Read(file) == bytes) << "the file changed";
            EXPECT_TRUE(TempDir::Read(killed::Journal(file)) == journal) << "the journal changed";
            EXPECT_EQ(TempDir::Read(notes), "Trainingsplan\n");
            EXPECT_EQ(std::filesystem::symlink_status(fifo).type(), std::filesystem::file_type::fifo);
            EXPECT_FALSE(std::filesystem::exists(missing));
            EXPECT_FALSE(std::filesystem::exists(file + "-shm"));
            EXPECT_FALSE(std::filesystem::exists(file + "-wal"));
        }
}

// The program's own journal of a cut-off save rolls back to a whole file
// however the file is given: through a link to its folder or to the file,
// with "//" or "./" in the path, or relative to the current folder. A record
// naming the file's "-shm" in that spelling is refused all the same, and file
// and journal keep their bytes.
TEST_F(DatabaseOpenerTest, OwnJournalsRollBackThroughEveryPathSpellingAndRecordsAreRefusedInEach) {
    namespace fs = std::filesystem;
    const fs::path real = dir / "echt", file = real / "kyr.s3db";
    fs::create_directories(real);
    fs::create_directory_symlink(real, dir / "verknüpft");
    fs::create_symlink(file, dir / "verweis.s3db");
    const std::string journal = (fs::canonical(real) / "kyr.s3db-journal").string();
    const std::string spellings[] = {
        (dir / "verknüpft" / "kyr.s3db").string(), (dir / "verweis.s3db").string(),
        dir.path().string() + "//echt//kyr.s3db", dir.path().string() + "/./echt/./kyr.s3db", "echt/kyr.s3db",
    };
    for (const std::string& spelling : spellings)
        for (const bool named : {false, true}) {
            SCOPED_TRACE(spelling + (named ? ", naming its -shm" : ""));
            fs::remove(file);
            ManyPersons(file.string(), StandardKey());
            ASSERT_TRUE(killed::LeaveCutOffSave(file, StandardKey()));
            if (named) {
                ASSERT_TRUE(superjournal::Name(killed::Journal(file), spelling + "-shm"));
            }
            const std::string bytes = TempDir::Read(file), kept = TempDir::Read(killed::Journal(file));
            const std::string said = InChild([&] {
                if (chdir(dir.path().c_str()) != 0) return std::string("no folder");
                auto db = Open(spelling, std::nullopt);
                return db ? Content(*db) : error;
            });
            if (!named) {
                EXPECT_EQ(said, "ok 2000 0");
                EXPECT_FALSE(fs::exists(killed::Journal(file)));
                continue;
            }
            EXPECT_EQ(said, platform::FormatStr(platform::LoadStr(9603),
                                                {spelling, platform::FormatStr(platform::LoadStr(9880),
                                                                               {journal, spelling + "-shm"})}));
            EXPECT_TRUE(TempDir::Read(file) == bytes) << "the file changed";
            EXPECT_TRUE(TempDir::Read(killed::Journal(file)) == kept) << "the journal changed";
            fs::remove(killed::Journal(file));
        }
}

// Such a journal left while the program has the file open (a station of the
// site that crashed, or anyone who may write into the folder): the next
// statement failed in English or waited on the FIFO for good. It fails at once
// with the journal named, and reads again once the journal is gone.
TEST_F(DatabaseOpenerTest, AJournalNamingASuperJournalMadeWhileOpenFailsTheStatementByName) {
    const std::string file = File(), fifo = File("Leitung");
    ManyPersons(file, StandardKey());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string said = InChild([&] {
        auto db = Open(file, std::nullopt);
        if (!db) return "not opened: " + error;
        if (!killed::LeaveCutOffSave(file, StandardKey()) || !superjournal::Name(killed::Journal(file), fifo))
            return std::string("no journal");
        std::string read, written;
        db::ExecSql(db->GetHandle(), "SELECT COUNT(*) FROM Persons;", &read);
        db::ExecSql(db->GetHandle(), "UPDATE Persons SET LastName = 'x' WHERE ID = 1;", &written);
        return read + "\n" + written;
    });
    const std::string named = platform::FormatStr(platform::LoadStr(9880), {killed::Journal(file), fifo});
    EXPECT_EQ(said, named + "\n" + named);
    EXPECT_EQ(std::filesystem::symlink_status(fifo).type(), std::filesystem::file_type::fifo);
    ASSERT_TRUE(std::filesystem::exists(killed::Journal(file)));
}

// The file layer looks for and deletes the side files of an open database
// only: the engine's own journal comes and goes as ever, and nothing else is
// deleted through it, whatever name the engine is handed.
TEST_F(DatabaseOpenerTest, TheFileLayerDeletesOnlyTheSideFilesOfAnOpenDatabase) {
    const std::string file = File(), notes = File("Notizen.txt");
    TempDir::Write(notes, "Trainingsplan\n");
    sqlite3_vfs* files = sqlite3_vfs_find(db::WatchedFileSystem());
    ASSERT_NE(files, nullptr);
    int found = -1;
    EXPECT_EQ(files->xDelete(files, notes.c_str(), 0), SQLITE_IOERR_DELETE);
    EXPECT_EQ(files->xAccess(files, notes.c_str(), SQLITE_ACCESS_EXISTS, &found), SQLITE_CANTOPEN);
    {
        auto db = Open(file, std::nullopt);
        ASSERT_NE(db, nullptr) << error;
        ASSERT_TRUE(db::ExecSql(db->GetHandle(), "CREATE TABLE t(x); INSERT INTO t VALUES(1);"));
        EXPECT_FALSE(std::filesystem::exists(killed::Journal(file)));
        EXPECT_EQ(files->xDelete(files, notes.c_str(), 0), SQLITE_IOERR_DELETE);
        TempDir::Write(file + "-wal", "w");  // an empty one counts as none
        EXPECT_EQ(files->xAccess(files, (file + "-wal").c_str(), SQLITE_ACCESS_EXISTS, &found), SQLITE_OK);
        EXPECT_EQ(found, 1);
        EXPECT_EQ(files->xDelete(files, (file + "-wal").c_str(), 0), SQLITE_OK);
        EXPECT_FALSE(std::filesystem::exists(file + "-wal"));
    }
    TempDir::Write(file + "-wal", "");
    EXPECT_EQ(files->xDelete(files, (file + "-wal").c_str(), 0), SQLITE_IOERR_DELETE);
    EXPECT_TRUE(std::filesystem::exists(file + "-wal"));
    EXPECT_EQ(TempDir::Read(notes), "Trainingsplan\n");
}

// A "-wal" that is no file or that the user may not read: the engine said
// only "unable to open database file", in English, of the database. The open
// names the WAL itself and what is wrong with it.
TEST_F(DatabaseOpenerTest, AWalThatCannotBeReadIsNamedWithItsReason) {
    namespace fs = std::filesystem;
    const std::string file = File("w.s3db"), wal = file + "-wal";
    ASSERT_TRUE(Open(file, std::nullopt));
    const struct {
        const char* what;
        std::function<void()> make;
        std::string reason;
    } cases[] = {
        {"a folder", [&] { fs::create_directory(wal); },
         platform::FormatStr(platform::LoadStr(9871), {wal, platform::LoadStr(9873)})},
        {"a link to a device", [&] { fs::create_symlink("/dev/null", wal); },
         platform::FormatStr(platform::LoadStr(9871), {wal, platform::FormatStr(platform::LoadStr(9874), {"/dev/null"})})},
        {"a file this user may not read",
         [&] {
             TempDir::Write(wal, "");
             fs::permissions(wal, fs::perms::owner_read | fs::perms::owner_write);
         },
         platform::FormatStr(platform::LoadStr(9878), {wal, platform::LoadStr(9936)})},
    };
    fs::permissions(dir.path(), fs::perms::all);
    fs::permissions(file, fs::perms::all);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(wal);
        c.make();
        const std::string said = InChild([&] {
            // Root reads every file: the case needs another user.
            if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
                return std::string("no other user");
            return Open(file, std::nullopt) ? std::string("opened") : error;
        });
        if (said == "opened" && geteuid() != 0 && c.reason.find(platform::LoadStr(9936)) != std::string::npos)
            continue;  // this user's own file
        EXPECT_EQ(said, platform::FormatStr(platform::LoadStr(9603), {file, c.reason}));
    }
    fs::remove_all(wal);
}
