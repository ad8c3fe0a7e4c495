// Failures the engine told only in its own English, or with the wrong
// reason: a save whose journal cannot be made ("attempt to write a readonly
// database"), a journal of a cut-off save this user may not play back (the
// same), a database in a folder that is not there ("unable to open database
// file"), a new one in a folder that takes no file (told as not there), a
// full temporary folder during a statement ("database or disk is full"), a
// save after the open file was replaced on disk, a database in WAL mode whose
// "-shm" cannot be made ("unable to open database file") and a save beside an
// empty journal of another user (told with the reason of the engine's retry
// for reading only). Each now names the
// file, what is wrong with it and what the user can do, and nothing on disk
// changes. The cases of permissions run as another user in a child: root may
// write every file.
#include "DbTestSupport.h"
#include "NoBrowser.h"

#include "db/CKyrBDataManager.h"
#include "db/DatabaseEvents.h"
#include "db/DatabaseOpener.h"
#include "db/Sql.h"
#include "db/WatchedFiles.h"
#include "platform/SafeFile.h"
#include "platform/StringTable.h"
#include "platform/TemporaryFiles.h"
#include "support/FoldersTakingNoFile.h"
#include "support/InChild.h"
#include "support/KilledWriter.h"
#include "support/OtherUser.h"
#include "support/SmallFileSystem.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <sys/stat.h>

namespace fs = std::filesystem;
using platform::FormatStr;
using platform::LoadStr;

namespace {

void Mode(const fs::path& path, fs::perms perms) { fs::permissions(path, perms); }
constexpr fs::perms kReadOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
constexpr fs::perms kEveryoneWrites = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                      fs::perms::group_write | fs::perms::others_read | fs::perms::others_write;
constexpr fs::perms kOwnerWrites = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                   fs::perms::others_read;
constexpr fs::perms kFolderOfRoot = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec;

// The folder's entries and their bytes.
std::map<std::string, std::string> Contents(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files[entry.path().filename().string()] = entry.is_regular_file() ? TempDir::Read(entry.path()) : "?";
    return files;
}

// The entries of `folder` that are not as in `before` (their bytes or their
// being there), and the size of each; empty when all are. Of `shared`, the
// engine's shared memory that any reader who may write it changes, only its
// being there counts.
std::string ChangedIn(const fs::path& folder, const std::map<std::string, std::string>& before,
                      const std::string& shared = {}) {
    std::map<std::string, std::string> after = Contents(folder);
    std::string changed;
    for (const auto& [name, bytes] : before)
        if (after.count(name) == 0 || (after[name] != bytes && name != shared))
            changed += name + " (" + std::to_string(bytes.size()) + " -> " +
                       (after.count(name) ? std::to_string(after[name].size()) : "gone") + ") ";
    for (const auto& [name, bytes] : after)
        if (before.count(name) == 0) changed += name + " (new) ";
    return changed;
}

// How many groups the database at `file` holds.
int GroupsIn(const fs::path& file, const std::vector<std::uint8_t>& key) {
    return killed::NumberIn(file, key, "SELECT COUNT(*) FROM Groups");
}

// The count of changes kept in "counter_table".
int CounterIn(const fs::path& file, const std::vector<std::uint8_t>& key) {
    return killed::NumberIn(file, key, "SELECT n FROM counter_table");
}

// Root's program (this process's user) in a child: it switches the database
// at `file` to WAL mode and saves a row, which stays in the WAL, and keeps the
// file open until killed. Null when it did not save.
std::unique_ptr<killed::Child> StartRootsWalProgram(const std::string& file, const std::vector<std::uint8_t>& key) {
    auto program = std::make_unique<killed::Child>([&](int out) {
        sqlite3* root = killed::Connect(file, key);
        const bool ok = sqlite3_exec(root,
                                     "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;"
                                     "INSERT INTO Spare VALUES (1);",
                                     nullptr, nullptr, nullptr) == SQLITE_OK;
        killed::Child::Report(out, ok ? 1 : 0);
        pause();
    });
    std::int32_t ok = 0;
    return program->Started() && program->Next(ok) && ok ? std::move(program) : nullptr;
}

// Leaves `folder`/`name` as a database in WAL mode whose writer was killed:
// its persons only in the "-wal", and the "-shm" gone, as a copy of the
// folder or a restart that clears shared memory leaves it. Every user may
// write both files. False when no "-wal" was left.
bool LeaveWalWithoutShm(const fs::path& folder, const std::string& name, const std::vector<std::uint8_t>& key) {
    const fs::path file = folder / name;
    killed::Child child([&](int out) {
        sqlite3* db = killed::Connect(file, key);
        const bool ok = sqlite3_exec(db,
                                     ("PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;"
                                      "CREATE TABLE Persons (ID integer primary key, LastName text);" +
                                      killed::InsertPersons(200))
                                         .c_str(),
                                     nullptr, nullptr, nullptr) == SQLITE_OK;
        killed::Child::Report(out, ok ? 1 : 0);
        pause();
    });
    std::int32_t ok = 0;
    if (!child.Started() || !child.Next(ok) || !ok) return false;
    child.Kill();
    std::error_code ec;
    fs::remove(file.string() + "-shm", ec);
    for (const char* side : {"", "-wal"}) fs::permissions(file.string() + side, kEveryoneWrites, ec);
    return fs::file_size(file.string() + "-wal", ec) > 0;
}

}  // namespace

class EngineTextTest : public OpenerTest {
protected:
    void SetUp() override { fs::permissions(dir.path(), fs::perms::all); }  // open to "nobody"
    // A database with its tables in `folder`, made by this (root) process.
    std::string MadeIn(const fs::path& folder) {
        fs::create_directories(folder);
        const std::string file = (folder / "kyr.s3db").string();
        auto db = Open(file);
        EXPECT_TRUE(db) << error;
        if (db) CKyrBDataManager manager(&browser, std::move(db));
        return file;
    }
    // Opens `file` in this process (a child) with the program's temporary
    // folder, as the file layer sets it from TMPDIR when it is first used,
    // at `folder`.
    std::unique_ptr<CKyrDatabase_BDE> OpenWithTemporaryFolder(const std::string& file, const fs::path& folder) {
        db::WatchedFileSystem();
        sqlite3_free(sqlite3_temp_directory);
        sqlite3_temp_directory = sqlite3_mprintf("%s", folder.c_str());
        return Open(file);
    }
    // A new folder in which every user may write.
    fs::path FolderForEveryone(const std::string& name) {
        const fs::path folder = dir / name;
        fs::create_directories(folder);
        Mode(folder, fs::perms::all);
        return folder;
    }
    // What adding a group says, opened and saved as "nobody" in a child.
    std::string SaveAsNobody(const std::string& file) { return SaveInChild(file, true); }
    // The same as this (root) process's user, or as "nobody".
    std::string SaveInChild(const std::string& file, bool asNobody) {
        return InChild([&] {
            if (asNobody && !BecomeNobody()) return std::string("no other user");
            auto db = Open(file);
            if (!db) return "not opened: " + error;
            CKyrBDataManager manager(&browser, std::move(db));
            messages.recorder->texts.clear();
            CKyrGroup group;
            group.SetName("Frühsport");
            const bool added = manager.AddGroup(group) != nullptr;
            std::string said = added ? "added" : "";
            for (const std::string& text : messages.recorder->texts) said += text;
            return said;
        });
    }

    NoBrowser browser;
};

// A save where the journal cannot be made: the folder this user may not
// write; the file itself read-only for this user; a file system with no free
// file entry (inode); a read-only share. The engine said "attempt to write a
// readonly database", and for the file entries "Der Ordner existiert nicht".
// The message names the journal and its folder, or the file, and why;
// nothing changes.
TEST_F(EngineTextTest, ASaveThatCannotWriteNamesTheFileOrJournalAndWhy) {
    if (geteuid() != 0) GTEST_SKIP() << kNeedsRootToGiveAway;
    const fs::path folder = dir / "Freigabe";
    {
        SCOPED_TRACE("a folder this user may not write");
        const std::string file = MadeIn(folder);
        Mode(folder, kFolderOfRoot);
        Mode(file, fs::perms::all);
        const auto before = Contents(folder);
        EXPECT_EQ(SaveAsNobody(file),
                  FormatStr(LoadStr(9201), {FormatStr(LoadStr(9883), {file + "-journal", LoadStr(9936),
                                                                      folder.string()})}));
        EXPECT_EQ(Contents(folder), before);
    }
    {
        SCOPED_TRACE("a file this user may only read");
        const std::string file = (folder / "kyr.s3db").string();
        Mode(folder, fs::perms::all);
        Mode(file, kReadOnly);
        const auto before = Contents(folder);
        EXPECT_EQ(SaveAsNobody(file), FormatStr(LoadStr(9201), {FormatStr(LoadStr(9884), {file, LoadStr(9936)})}));
        EXPECT_EQ(Contents(folder), before);
    }
    {
        SCOPED_TRACE("a file system with no free file entry");
        SmallFileSystem full(dir / "voll", "size=1m,nr_inodes=64");
        if (!full.mounted) GTEST_SKIP() << "cannot mount a file system here";
        const std::string file = MadeIn(full.path);
        ASSERT_TRUE(full.UseEveryFileEntry());
        const auto before = Contents(full.path);
        EXPECT_EQ(SaveInChild(file, false),
                  FormatStr(LoadStr(9201), {FormatStr(LoadStr(9887), {file + "-journal", LoadStr(9886),
                                                                      full.path.string()})}));
        EXPECT_EQ(Contents(full.path), before);
    }
    {
        SCOPED_TRACE("a read-only share");
        SmallFileSystem share(dir / "share", "size=1m");
        if (!share.mounted) GTEST_SKIP() << "cannot mount a file system here";
        const std::string file = MadeIn(share.path);
        ASSERT_TRUE(share.MakeReadOnly());
        const auto before = Contents(share.path);
        EXPECT_EQ(SaveAsNobody(file), FormatStr(LoadStr(9201), {FormatStr(LoadStr(9884), {file, LoadStr(9937)})}));
        EXPECT_EQ(Contents(share.path), before);
    }
}

// A save of the program's own cut off by a crash, which this user may not
// play back: the file, the journal or their folder is not this user's to
// change. The open said "attempt to write a readonly database" (or "unable to
// open database file"), or played the pages back and then failed to delete
// the journal. It names the file, the journal and what may not be changed;
// file and journal keep their bytes, and a user who may write rolls the
// journal back to a whole file.
TEST_F(EngineTextTest, AJournalThisUserMayNotPlayBackIsNamedAndEverythingStays) {
    if (geteuid() != 0) GTEST_SKIP() << kNeedsRootToGiveAway;
    const struct {
        const char* what;
        std::vector<std::uint8_t> key;
        const char* unwritable;  // "file", "journal" or "folder"
    } cases[] = {
        {"plain, the file", {}, "file"},
        {"standard key, the file", StandardKey(), "file"},
        {"standard key, the journal", StandardKey(), "journal"},
        {"plain, the folder", {}, "folder"},
        {"standard key, the folder", StandardKey(), "folder"},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = dir / ("ordner" + std::to_string(++number));
        fs::create_directories(folder);
        const std::string file = (folder / "kyr.s3db").string(), journal = killed::Journal(file);
        ASSERT_TRUE(killed::Exec(file, c.key, "CREATE TABLE Persons (ID integer primary key, LastName text);" +
                                                  killed::InsertPersons(2000)));
        ASSERT_TRUE(killed::LeaveCutOffSave(file, c.key));
        Mode(folder, fs::perms::all);
        Mode(file, fs::perms::all);
        Mode(journal, fs::perms::all);
        const std::string unwritable = c.unwritable == std::string("file")      ? file
                                       : c.unwritable == std::string("journal") ? journal
                                                                                 : folder.string();
        Mode(unwritable, c.unwritable == std::string("folder") ? kFolderOfRoot : kReadOnly);
        const auto before = Contents(folder);
        const std::string said = InChild([&] {
            if (!BecomeNobody()) return std::string("no other user");
            return Open(file) ? std::string("opened") : error;
        });
        EXPECT_EQ(said, FormatStr(LoadStr(9603), {file, FormatStr(LoadStr(9885), {file, journal, unwritable,
                                                                                  LoadStr(9936)})}));
        EXPECT_TRUE(Contents(folder) == before) << "a file changed";
        auto db = Open(file);  // root may
        ASSERT_NE(db, nullptr) << error;
        EXPECT_EQ(killed::Content(db->GetHandle()), "ok 2000 0");
        EXPECT_FALSE(fs::exists(journal));
    }
}

// A database in a folder that is not there (a share not connected), reached
// by the switch to another file or the copying dialog: "unable to open
// database file". The message names the file and the missing folder; nothing
// is made.
TEST_F(EngineTextTest, ADatabaseInAFolderThatIsNotThereIsNamedWithItsFolder) {
    const fs::path missing = dir / "Freigabe" / "KyrDB30";
    const std::string file = (missing / "kyr.s3db").string();
    EXPECT_EQ(Open(file), nullptr);
    EXPECT_EQ(error, FormatStr(LoadStr(9603), {file, FormatStr(LoadStr(9881), {file, FormatStr(LoadStr(9882),
                                                                                             {missing.string()})})}));
    EXPECT_FALSE(fs::exists(dir / "Freigabe"));
}

// A new database chosen in a folder that is there but takes no new file: one
// of root's, as another user; a read-only bind mount; a file system whose
// file entries (inodes) are all taken. The engine tries the open again for
// reading, which left "not there" as the reason: the user was sent looking
// for a drive that is not connected. The message names the file and the
// system's reason for the first try; nothing is made.
TEST_F(EngineTextTest, ANewDatabaseWhereNoFileCanBeMadeIsToldTheSystemsReason) {
    if (geteuid() != 0) GTEST_SKIP() << kNeedsRootToGiveAway;
    const FoldersTakingNoFile folders(dir.path());
    for (const auto& c : folders.Made) {
        SCOPED_TRACE(c.What);
        const std::string file = (c.Folder / "kyr.s3db").string();
        const auto before = Contents(c.Folder);
        const std::string said = InChild([&] {
            if (c.AsNobody && !BecomeNobody()) return std::string("no other user");
            return Open(file) ? std::string("opened") : error;
        });
        EXPECT_EQ(said, FormatStr(LoadStr(9603), {file, FormatStr(LoadStr(9881), {file, LoadStr(c.Reason)})}));
        EXPECT_EQ(Contents(c.Folder), before);
    }
    if (!folders.NotMade.empty()) GTEST_SKIP() << "cannot mount a file system here for: " << folders.NotMade;
}

// A statement whose sort spills into the engine's temporary files, with the
// temporary folder full ("database or disk is full") or with no free file
// entry (inode) there ("unable to open database file": the engine's
// temporary files have no name of their own). The message names the
// temporary folder, why, and how to choose another; the database is
// unchanged.
TEST_F(EngineTextTest, AFullTemporaryFolderDuringAStatementNamesTheFolder) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can mount a small file system";
    const std::string file = File();
    ASSERT_TRUE(killed::Exec(file, StandardKey(),
                             "CREATE TABLE Persons (ID integer primary key, LastName text);" +
                                 killed::InsertPersons(20000)));
    const std::string bytes = TempDir::Read(file);
    const struct {
        const char* what;
        const char* options;
        bool takeEntries;
        std::string reason;
    } cases[] = {
        {"no space left", "size=64k", false, platform::FileErrorText(ENOSPC)},
        {"no free file entry", "size=1m,nr_inodes=64", true, LoadStr(9886)},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SmallFileSystem full(dir / ("tmp" + std::to_string(++number)), c.options);
        if (!full.mounted) GTEST_SKIP() << "cannot mount a file system here";
        if (c.takeEntries && !full.UseEveryFileEntry()) {
            ADD_FAILURE() << "the file entries could not all be taken";
            continue;
        }
        const std::string said = InChild([&] {
            auto db = OpenWithTemporaryFolder(file, full.path);
            if (!db) return "not opened: " + error;
            std::string reason;
            const bool sorted = db::ExecSql(db->GetHandle(),
                                            "PRAGMA cache_size = 10; SELECT LastName || randomblob(200) AS x FROM "
                                            "Persons ORDER BY x;",
                                            &reason);
            return sorted ? std::string("sorted") : reason;
        });
        EXPECT_EQ(said, FormatStr(LoadStr(9946), {full.path.string(), c.reason}));
        EXPECT_EQ(TempDir::Read(file), bytes);
    }
}

// The register read at the open of a large database sorts its persons in the
// engine's temporary files; with no free file entry (inode) left in the
// temporary folder the reading failed with "unable to open database file".
// The message names the table, the temporary folder and why; nothing changes.
TEST_F(EngineTextTest, ARegisterReadWithNoFileEntryLeftForTemporaryFilesNamesTheFolder) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can mount a small file system";
    const std::string file = MadeIn(dir / "Register");
    ASSERT_TRUE(killed::Exec(file, StandardKey(),
                             "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 12000) "
                             "INSERT INTO Persons (ID, LastName, FirstName) SELECT i, hex(randomblob(150)), 'Anna' "
                             "FROM c;"));
    SmallFileSystem full(dir / "tmp", "size=1m,nr_inodes=64");
    if (!full.mounted) GTEST_SKIP() << "cannot mount a file system here";
    ASSERT_TRUE(full.UseEveryFileEntry());
    const auto before = Contents(dir / "Register");
    const std::string said = InChild([&] {
        auto db = OpenWithTemporaryFolder(file, full.path);
        if (!db) return "not opened: " + error;
        messages.recorder->texts.clear();
        CKyrBDataManager manager(&browser, std::move(db));
        return testing::PrintToString(messages.recorder->texts);
    });
    EXPECT_EQ(said, testing::PrintToString(std::vector<std::string>{FormatStr(
                        LoadStr(9212), {"Persons", FormatStr(LoadStr(9946), {full.path.string(), LoadStr(9886)})})}));
    EXPECT_EQ(Contents(dir / "Register"), before);
}

// A save after the open file was moved away and copied back, or after a copy
// was put in its place (a sync tool, a file brought back from a backup): the
// engine writes into no file that is no longer at its path, and said
// "attempt to write a readonly database". The message names the file and
// that it was replaced while open; no file changes.
TEST_F(EngineTextTest, ASaveAfterTheOpenFileWasReplacedOnDiskNamesTheFileAndChangesNothing) {
    const struct {
        const char* what;
        void (*replace)(const fs::path& file, const fs::path& other);
    } cases[] = {
        {"moved away and copied back",
         [](const fs::path& file, const fs::path& other) {
             fs::rename(file, other);
             fs::copy_file(other, file);
         }},
        {"a copy put in its place",
         [](const fs::path& file, const fs::path& other) {
             fs::copy_file(file, other);
             fs::rename(other, file);
         }},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = dir / ("ordner" + std::to_string(++number));
        const std::string file = MadeIn(folder);
        auto db = Open(file);
        if (!db) {
            ADD_FAILURE() << error;
            continue;
        }
        CKyrBDataManager manager(&browser, std::move(db));
        c.replace(file, folder / "kyr-kopie.s3db");
        const auto before = Contents(folder);
        messages.recorder->texts.clear();
        CKyrGroup group;
        group.SetName("Frühsport");
        EXPECT_EQ(manager.AddGroup(group), nullptr);
        EXPECT_EQ(messages.recorder->texts,
                  std::vector<std::string>{FormatStr(LoadStr(9201), {FormatStr(LoadStr(9888), {file})})});
        EXPECT_EQ(Contents(folder), before);
    }
}

// A database in WAL mode left with its "-wal" by a crash and without its
// "-shm", in a folder that takes no new file: one of root's, as another user;
// a read-only bind mount; a file system with no free file entry (inode). The
// engine makes the "-shm" at its first read, outside the open of any file,
// and said only "unable to open database file". The message names the
// "-shm", the system's reason for the first try and the folder; nothing
// changes, plain or enciphered.
TEST_F(EngineTextTest, AWalDatabaseWhoseShmCannotBeMadeNamesItAndTheSystemsReason) {
    if (geteuid() != 0) GTEST_SKIP() << kNeedsRootToGiveAway;
    const struct {
        const char* what;
        const char* name;
        std::vector<std::uint8_t> key;
    } keys[] = {{"plain", "klar.s3db", {}}, {"standard key", "kyr.s3db", StandardKey()}};
    bool left = true;
    const FoldersTakingNoFile folders(dir.path(), [&](const fs::path& folder) {
        for (const auto& k : keys) left = LeaveWalWithoutShm(folder, k.name, k.key) && left;
    });
    ASSERT_TRUE(left) << "no database was left with its -wal";
    for (const auto& c : folders.Made)
        for (const auto& k : keys) {
            SCOPED_TRACE(std::string(c.What) + ", " + k.what);
            const std::string file = (c.Folder / k.name).string();
            const auto before = Contents(c.Folder);
            const std::string said = InChild([&] {
                if (c.AsNobody && !BecomeNobody()) return std::string("no other user");
                return Open(file) ? std::string("opened") : error;
            });
            const int text = c.Reason == 9936 ? 9947 : 9948;
            EXPECT_EQ(said, FormatStr(LoadStr(9603), {file, FormatStr(LoadStr(text), {file + "-shm", LoadStr(c.Reason),
                                                                                     c.Folder.string()})}));
            EXPECT_EQ(ChangedIn(c.Folder, before), "");
        }
    if (!folders.NotMade.empty()) GTEST_SKIP() << "cannot mount a file system here for: " << folders.NotMade;
}

// A save beside an empty or zeroed journal of another user (root's, mode
// 644), which a program of root's in another journal mode leaves: the engine
// opens it for reading only after the first try was refused, and the save
// failed with "Systemfehler 9 (Bad file descriptor)", in a sticky folder
// every time. The message names the journal and the first try's reason;
// the files stay as they are, plain or enciphered.
TEST_F(EngineTextTest, ASaveBesideAJournalOfAnotherUserNamesTheFirstReason) {
    if (geteuid() != 0) GTEST_SKIP() << kNeedsRootToGiveAway;
    const struct {
        const char* what;
        std::string journal;
        bool sticky;
        std::vector<std::uint8_t> key;
    } cases[] = {
        {"empty, plain", "", false, {}},
        {"empty, standard key", "", false, StandardKey()},
        {"zeroed, plain, sticky folder", std::string(4096, '\0'), true, {}},
        {"zeroed, standard key, sticky folder", std::string(4096, '\0'), true, StandardKey()},
        {"empty, standard key, sticky folder", "", true, StandardKey()},
        {"zeroed, plain", std::string(512, '\0'), false, {}},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = dir / ("fremd" + std::to_string(++number));
        fs::create_directories(folder);
        const std::string file = (folder / "kyr.s3db").string(), journal = killed::Journal(file);
        auto db = killed::Exec(file, c.key, "CREATE TABLE Spare (x);") ? Open(file) : nullptr;
        if (!db) {
            ADD_FAILURE() << "not made: " << error;
            continue;
        }
        { CKyrBDataManager manager(&browser, std::move(db)); }  // the program's tables
        TempDir::Write(journal, c.journal);
        Mode(journal, kOwnerWrites);
        Mode(file, kEveryoneWrites);
        Mode(folder, c.sticky ? fs::perms::all | fs::perms::sticky_bit : fs::perms::all);
        const auto before = Contents(folder);
        EXPECT_EQ(SaveAsNobody(file), FormatStr(LoadStr(9201), {FormatStr(LoadStr(9949), {journal, LoadStr(9936)})}));
        EXPECT_EQ(ChangedIn(folder, before), "");
    }
}

// A database in WAL mode that every user may write, beside a "-shm" (or a
// "-wal") of another user (root's): root's program still has the file open,
// or was killed with it open. Mode 644: this user opens that file for
// reading only, and a save was refused naming the database file as one that
// can only be read, though the database file may be written. Mode 600: this
// user cannot open the "-shm" at all, which is said of the file that is
// there, not as one that cannot be made. The message names the side file and
// the system's reason (the database file itself, where that is this user's
// to read only too); every file keeps its bytes, plain or enciphered. Once
// the file named may be written, the next save goes into the file.
TEST_F(EngineTextTest, ASideFileOfAnotherUserIsNamedWithWhatThisUserMayNotDoWithIt) {
    if (geteuid() != 0) GTEST_SKIP() << kNeedsRootToGiveAway;
    constexpr fs::perms kOwnerOnly = fs::perms::owner_read | fs::perms::owner_write;
    const struct {
        const char* what;
        const char* side;  // root's own, the other one every user may write
        fs::perms mode;
        bool rootsProgramOpen;
        fs::perms fileMode;
        std::vector<std::uint8_t> key;
    } cases[] = {
        {"-shm 644, root's program open, plain", "-shm", kOwnerWrites, true, kEveryoneWrites, {}},
        {"-shm 644, root's program open, standard key", "-shm", kOwnerWrites, true, kEveryoneWrites, StandardKey()},
        {"-shm 644, root's program killed, plain", "-shm", kOwnerWrites, false, kEveryoneWrites, {}},
        {"-shm 644, root's program killed, standard key", "-shm", kOwnerWrites, false, kEveryoneWrites,
         StandardKey()},
        {"-shm 600, root's program open, standard key", "-shm", kOwnerOnly, true, kEveryoneWrites, StandardKey()},
        {"-shm 600, root's program killed, plain", "-shm", kOwnerOnly, false, kEveryoneWrites, {}},
        {"-wal 644, root's program open, plain", "-wal", kOwnerWrites, true, kEveryoneWrites, {}},
        {"-wal 644, root's program killed, standard key", "-wal", kOwnerWrites, false, kEveryoneWrites,
         StandardKey()},
        {"-shm 644 and the file 644, root's program open, plain", "-shm", kOwnerWrites, true, kOwnerWrites, {}},
    };
    EXPECT_EQ(LoadStr(9889), "Die Datei \"%s\" der Datenbank kann nur gelesen werden: %s Die Datenbankdatei selbst "
                             "darf geschrieben werden, doch ohne diese Datei wird keine Änderung gespeichert; die "
                             "Datenbank bleibt unverändert. Bitte lassen Sie sich das Schreiben in die Datei erlauben.");
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = dir / ("geteilt" + std::to_string(++number));
        fs::create_directories(folder);
        const std::string file = (folder / "kyr.s3db").string(), roots = file + c.side;
        auto db = killed::Exec(file, c.key, "CREATE TABLE Spare (x);") ? Open(file) : nullptr;
        if (!db) {
            ADD_FAILURE() << "not made: " << error;
            continue;
        }
        { CKyrBDataManager manager(&browser, std::move(db)); }  // the program's tables
        const int groups = GroupsIn(file, c.key);
        const std::unique_ptr<killed::Child> rootsProgram = StartRootsWalProgram(file, c.key);
        if (!rootsProgram) {
            ADD_FAILURE() << "root's program did not write";
            continue;
        }
        if (!c.rootsProgramOpen) rootsProgram->Kill();
        for (const char* side : {"-wal", "-shm"}) Mode(file + side, kEveryoneWrites);
        Mode(roots, c.mode);
        Mode(file, c.fileMode);
        const auto before = Contents(folder);
        const std::string said = SaveAsNobody(file);
        if (c.fileMode != kEveryoneWrites)
            EXPECT_EQ(said, FormatStr(LoadStr(9201), {FormatStr(LoadStr(9884), {file, LoadStr(9936)})}));
        else if (c.mode == kOwnerWrites)
            EXPECT_EQ(said, FormatStr(LoadStr(9201), {FormatStr(LoadStr(9889), {roots, LoadStr(9936)})}));
        else
            EXPECT_EQ(said, "not opened: " +
                                FormatStr(LoadStr(9603), {file, FormatStr(LoadStr(9878), {roots, LoadStr(9936)})}));
        EXPECT_EQ(ChangedIn(folder, before, c.side == std::string("-wal") ? "kyr.s3db-shm" : ""), "");
        // Allowed what the message asks for, the save goes through and is in
        // the file; with the database file allowed, the side file is left.
        const std::string named = c.fileMode != kEveryoneWrites ? file : roots;
        Mode(named, kEveryoneWrites);
        if (named == file) {
            EXPECT_EQ(SaveAsNobody(file), FormatStr(LoadStr(9201), {FormatStr(LoadStr(9889), {roots, LoadStr(9936)})}));
            EXPECT_EQ(GroupsIn(file, c.key), groups);
        } else {
            EXPECT_EQ(SaveAsNobody(file), "added");
            EXPECT_EQ(GroupsIn(file, c.key), groups + 1);
        }
    }
}

namespace {

// This program kept running as "nobody" in a child: it opens the file once and
// carries out the test's orders one at a time, each answered with what it
// said. 's' saves a group, 'p' a person in the first group, in one
// transaction with its other rows ("added", or the messages shown); 'w' opens the
// same file again as "Wechsle Datenbank" does: the new connection first, the
// old one closed once the new file is ready; 'h' holds the file with a second
// connection of this program, as the backup's reading does, and 'l' lets it go.
// Every other order ('s', 'p', the tick 't', ...) goes to the test's function.
class StationAsNobody {
public:
    using Save = std::function<std::string(CKyrBDataManager&, char order)>;
    using OpenFile = std::function<std::unique_ptr<CKyrDatabase_BDE>()>;
    StationAsNobody(const OpenFile& open, const Save& save, CaKyrBrowserEvents& browser)
        : orders_(killed::MakePipe()), child_([&, this](int out) {
              close(orders_[1]);
              if (!BecomeNobody()) return Tell(out, "no other user");
              auto manager = std::make_unique<CKyrBDataManager>(&browser, open());
              Tell(out, "opened");
              sqlite3* second = nullptr;
              for (char order = 0; read(orders_[0], &order, 1) == 1;) {
                  std::string said = "done";
                  if (std::string_view("whl").find(order) == std::string_view::npos) said = save(*manager, order);
                  if (order == 'w') {
                      auto next = std::make_unique<CKyrBDataManager>(&browser, open());
                      manager = std::move(next);
                  }
                  if (order == 'h') {
                      sqlite3_open_v2(manager->GetDatabase()->GetPath().c_str(), &second, SQLITE_OPEN_READWRITE,
                                      db::WatchedFileSystem());
                      sqlite3_exec(second, "BEGIN; SELECT COUNT(*) FROM sqlite_master;", nullptr, nullptr, nullptr);
                  }
                  if (order == 'l') sqlite3_close(std::exchange(second, nullptr));
                  Tell(out, said);
              }
          }) {
        close(orders_[0]);
        Opened = Told() == "opened";
    }
    ~StationAsNobody() { close(orders_[1]); }
    StationAsNobody(const StationAsNobody&) = delete;
    StationAsNobody& operator=(const StationAsNobody&) = delete;

    bool Opened = false;  // the file open before the test goes on

    std::string Do(char order) { return write(orders_[1], &order, 1) == 1 ? Told() : "the program ended"; }

private:
    std::string Told() {
        std::int32_t size = 0;
        if (!child_.Next(size)) return "the program ended";
        std::string said;
        for (std::int32_t part = 0; static_cast<std::int32_t>(said.size()) < size && child_.Next(part);)
            said.append(reinterpret_cast<const char*>(&part), sizeof part);
        return said.substr(0, static_cast<std::size_t>(size));
    }
    static void Tell(int out, const std::string& said) {
        killed::Child::Report(out, static_cast<std::int32_t>(said.size()));
        std::string padded = said + std::string((4 - said.size() % 4) % 4, '\0');
        for (std::size_t i = 0; i < padded.size(); i += 4) {
            std::int32_t part = 0;
            std::memcpy(&part, padded.data() + i, sizeof part);
            killed::Child::Report(out, part);
        }
    }
    std::array<int, 2> orders_;
    killed::Child child_;
};

}  // namespace

// The same "-shm" or "-wal" of root's, but this program (as "nobody") stays
// open: a save is refused naming that file (9889). Once root lets every user
// write it, as the message asks, the next save of the running program goes
// into the file, also after "Wechsle Datenbank" to the same file. The engine
// had opened that file for reading only and kept it so while the program was
// open (the "-shm" as long as any connection of the program uses the file), so
// every later save was refused as if the database file could only be read
// (9884), which it may be written. While a second connection of the program
// still holds the file (the backup reading it), the save is refused saying
// so, and goes in once that connection is gone.
TEST_F(EngineTextTest, ASideFileMadeWritableAfterItWasNamedTakesTheNextSave) {
    if (geteuid() != 0) GTEST_SKIP() << kNeedsRootToGiveAway;
    const struct {
        const char* what;
        const char* side;
        bool rootsProgramOpen;
        std::vector<std::uint8_t> key;
        std::string then;  // the orders after the side file was made writable
        std::string told;  // what each said: d done, a added, A added on the connection opened anew,
                           // H refused as still held read-only, on the connection opened anew
    } cases[] = {
        {"-shm, root's program open, plain, a save", "-shm", true, {}, "ss", "Aa"},
        {"-shm, root's program killed, standard key, a save", "-shm", false, StandardKey(), "ss", "Aa"},
        {"-shm, root's program open, standard key, the same file opened again", "-shm", true, StandardKey(), "wss",
         "dAa"},
        {"-wal, root's program open, plain, a save", "-wal", true, {}, "ss", "Aa"},
        {"-shm, root's program open, plain, a save of several rows", "-shm", true, {}, "ps", "Aa"},
        {"-wal, root's program killed, standard key, the same file opened again", "-wal", false, StandardKey(),
         "wss", "dAa"},
        {"-shm, root's program open, plain, a save while the backup reads", "-shm", true, {}, "hslss", "dHdAa"},
        {"-shm, root's program open, standard key, no save before it was made writable", "-shm", true,
         StandardKey(), "ss", "Aa"},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = FolderForEveryone("offen" + std::to_string(++number));
        const std::string file = (folder / "kyr.s3db").string(), roots = file + c.side;
        auto db = killed::Exec(file, c.key, "CREATE TABLE Spare (x);") ? Open(file) : nullptr;
        if (!db) {
            ADD_FAILURE() << "not made: " << error;
            continue;
        }
        {
            CKyrBDataManager manager(&browser, std::move(db));
            CKyrGroup morning;
            morning.SetName("Morgens");
            ASSERT_NE(manager.AddGroup(morning), nullptr);
        }
        const int groups = GroupsIn(file, c.key), counted = CounterIn(file, c.key);
        const std::unique_ptr<killed::Child> rootsProgram = StartRootsWalProgram(file, c.key);
        if (!rootsProgram) {
            ADD_FAILURE() << "root's program did not write";
            continue;
        }
        if (!c.rootsProgramOpen) rootsProgram->Kill();
        for (const char* side : {"", "-wal", "-shm"}) Mode(file + side, kEveryoneWrites);
        Mode(roots, kOwnerWrites);
        StationAsNobody station([&] { return Open(file); },
                                [&](CKyrBDataManager& manager, char save) {
                                    messages.recorder->texts.clear();
                                    const auto mark = [&](const char* sql) {
                                        return db::ExecSql(manager.GetDatabase()->GetHandle(), sql);
                                    };
                                    mark("CREATE TEMP TABLE IF NOT EXISTS Station (x);");
                                    CKyrGroup group;
                                    group.SetName("Frühsport");
                                    CKyrPerson person(manager.FirstGroup());
                                    person.SetLastName("Berg");
                                    const bool added = save == 'p' ? manager.AddPerson(person) != nullptr
                                                                   : manager.AddGroup(group) != nullptr;
                                    std::string said = added ? "added" : "";
                                    for (const std::string& text : messages.recorder->texts) said += text;
                                    if (!mark("SELECT x FROM temp.Station;")) said += " (opened anew)";
                                    return said;
                                },
                                browser);
        if (!station.Opened) {
            ADD_FAILURE() << "the program did not open the file";
            continue;
        }
        const bool savedBefore = !std::string(c.what).ends_with("no save before it was made writable");
        if (savedBefore) {
            EXPECT_EQ(station.Do('s'),
                      FormatStr(LoadStr(9201), {FormatStr(LoadStr(9889), {roots, LoadStr(9936)})}));
        }
        Mode(roots, kEveryoneWrites);
        const std::string held =
            FormatStr(LoadStr(9201),
                      {"Die Datei \"" + file + "-shm\" der Datenbank darf inzwischen geschrieben werden, doch Nimbara "
                       "hält sie noch so offen, wie es sie vorher öffnen konnte: nur zum Lesen, solange die "
                       "Datenbank im Programm noch ein zweites Mal offen ist (etwa für eine Sicherung). Diese "
                       "Änderung wurde deshalb nicht gespeichert; die Datenbank bleibt unverändert. Sobald die "
                       "Datenbank nur noch einmal offen ist, wird die nächste Änderung wieder gespeichert."});
        const std::map<char, std::string> meaning = {
            {'d', "done"}, {'a', "added"}, {'A', "added (opened anew)"}, {'H', held + " (opened anew)"}};
        for (std::size_t i = 0; i < c.then.size(); ++i) EXPECT_EQ(station.Do(c.then[i]), meaning.at(c.told[i]));
        EXPECT_EQ(GroupsIn(file, c.key), groups + 2 - static_cast<int>(std::count(c.then.begin(), c.then.end(), 'p')));
        EXPECT_EQ(CounterIn(file, c.key), counted + 2) << "the counter triggers were not made again";
    }
}

// The file replaced while this program (as "nobody") holds root's "-shm",
// which it may only read, its WAL emptied by root: the program's saves were
// refused (9889), so nothing of its waits. Its tick sets the pair aside and
// cannot empty it, since the index can only be read; the WAL set aside holds
// no save, and nothing is told of saves kept there. When the program closes
// the file, the pair set aside goes, as it does once emptied: it stayed
// behind, with nothing in it and no word of it.
TEST_F(EngineTextTest, APairSetAsideWithoutSavesIsNotToldWhenItsIndexCanOnlyBeRead) {
    if (geteuid() != 0) GTEST_SKIP() << kNeedsRootToGiveAway;
    const fs::path folder = dir / "offen";
    const std::string file = MadeIn(folder), shm = file + "-shm";
    Mode(folder, fs::perms::all);
    const std::vector<std::uint8_t> key = StandardKey();
    ASSERT_TRUE(killed::Exec(file, key, "CREATE TABLE Spare (x);"));
    ASSERT_TRUE(killed::Exec(folder / "sicherung.s3db", {}, "CREATE TABLE Other (x);"));
    const std::unique_ptr<killed::Child> rootsProgram = StartRootsWalProgram(file, key);
    ASSERT_TRUE(rootsProgram) << "root's program did not write";
    ASSERT_TRUE(killed::Exec(file, key, "PRAGMA wal_checkpoint(TRUNCATE);"));
    ASSERT_EQ(fs::file_size(file + "-wal"), 0u);
    for (const char* side : {"", "-wal"}) Mode(file + side, kEveryoneWrites);
    Mode(shm, kOwnerWrites);
    StationAsNobody station([&] { return Open(file); },
                            [&](CKyrBDataManager& manager, char order) {
                                messages.recorder->texts.clear();
                                std::string said = "done";
                                if (order == 't') DatabaseEvents::GetInstance().Poll();
                                if (order == 'c') manager.GetDatabase()->Close();
                                CKyrGroup group;
                                group.SetName("Frühsport");
                                if (order == 's') said = manager.AddGroup(group) ? "added" : "";
                                for (const std::string& text : messages.recorder->texts) said += text;
                                return said;
                            },
                            browser);
    ASSERT_TRUE(station.Opened);
    EXPECT_EQ(station.Do('s'), FormatStr(LoadStr(9201), {FormatStr(LoadStr(9889), {shm, LoadStr(9936)})}));
    fs::copy_file(folder / "sicherung.s3db", folder / "tmp");
    fs::rename(folder / "tmp", file);
    EXPECT_EQ(station.Do('t'), "done");
    EXPECT_TRUE(fs::exists(shm + ".ersetzt")) << "the pair was not set aside";
    EXPECT_EQ(station.Do('t'), "done");
    EXPECT_EQ(station.Do('c'), "done");
    EXPECT_FALSE(fs::exists(file + "-wal.ersetzt"));
    EXPECT_FALSE(fs::exists(shm + ".ersetzt"));
}

namespace {

// Where the file put in place comes from while the program opens its file
// anew: the hook is a plain function, run in the program's child.
std::string replacementAtReopen, pathAtReopen;

void PutAnotherFileInPlace() {
    fs::copy_file(replacementAtReopen, pathAtReopen + ".neu");
    fs::rename(pathAtReopen + ".neu", pathAtReopen);
}

// Or the file is moved away then, to `replacementAtReopen`.
void MoveTheFileAway() {
    std::error_code ec;
    fs::rename(pathAtReopen, replacementAtReopen, ec);
}

// The text of `sql`'s first row on the database at `file`, read on a
// connection of its own.
std::string TextIn(const fs::path& file, const std::vector<std::uint8_t>& key, const char* sql) {
    sqlite3* db = killed::Connect(file, key);
    sqlite3_stmt* st = nullptr;
    std::string text = "unread";
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return text;
}

}  // namespace

// The program runs as "nobody" beside root's "-shm" (644), and a save was
// refused naming it (9889). Then a file is put at the path: an older backup
// of the same database (the file moved away first), or another database
// copied over it; or the file is moved away and back after the program
// looked at it, which set its pair aside. Another station opens the file now
// at the path, which makes a new pair that "nobody" may write, and saves.
// The program's next saves are refused naming the replacement (9888): the
// connection whose side file became writable was opened anew at the path
// and the saves went into whatever file lay there, with no word, or were
// refused with an untrue reason. The same when another file comes to the
// path just as the connection is opened anew; and when the file is moved
// away just then, no file is made at the path (an empty database there
// would be what the next station opens). Every save of the other station is
// in the file at the path, which holds nothing of the program's, and the
// file moved away holds no save the program refused.
TEST_F(EngineTextTest, ASaveAfterTheFileWasReplacedIsRefusedThoughItsSideFileBecameWritable) {
    if (geteuid() != 0) GTEST_SKIP() << kNeedsRootToGiveAway;
    enum class Put {
        BackupAfterMovingAway,
        OtherCopiedOver,
        MovedAwayAndBack,
        OtherWhileOpeningAnew,
        MovedAwayWhileOpeningAnew
    };
    const struct {
        const char* what;
        Put put;
        std::vector<std::uint8_t> key;
    } cases[] = {
        {"an older backup put in place, plain", Put::BackupAfterMovingAway, {}},
        {"an older backup put in place, standard key", Put::BackupAfterMovingAway, StandardKey()},
        {"another database copied over it, standard key", Put::OtherCopiedOver, StandardKey()},
        {"moved away and back after the look, plain", Put::MovedAwayAndBack, {}},
        {"another database put there while the connection is opened anew, plain", Put::OtherWhileOpeningAnew, {}},
        {"moved away while the connection is opened anew, standard key", Put::MovedAwayWhileOpeningAnew,
         StandardKey()},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = FolderForEveryone("ersetzt" + std::to_string(++number));
        const std::string file = (folder / "kyr.s3db").string(), roots = file + "-shm";
        const std::string movedAway = (folder / "kyr-alt.s3db").string(), other = (folder / "andere.s3db").string();
        auto db = killed::Exec(file, c.key, "CREATE TABLE Spare (x);") ? Open(file) : nullptr;
        auto otherDb = killed::Exec(other, c.key, "CREATE TABLE Spare (x);") ? Open(other) : nullptr;
        if (!db || !otherDb) {
            ADD_FAILURE() << "not made: " << error;
            continue;
        }
        for (auto* made : {&db, &otherDb}) {
            CKyrBDataManager manager(&browser, std::move(*made));
            for (const char* name : {"Morgens", "Abends"}) {
                CKyrGroup group;
                group.SetName(name);
                ASSERT_NE(manager.AddGroup(group), nullptr);
                if (made == &db) break;  // the other database has one group more
            }
        }
        ASSERT_TRUE(killed::Exec(other, c.key, "PRAGMA journal_mode = WAL;"));
        const int groups = GroupsIn(file, c.key), otherGroups = GroupsIn(other, c.key);
        const std::unique_ptr<killed::Child> rootsProgram = StartRootsWalProgram(file, c.key);
        if (!rootsProgram) {
            ADD_FAILURE() << "root's program did not write";
            continue;
        }
        const std::string backup = (folder / "sicherung.s3db").string();
        fs::copy_file(file, backup);  // in WAL mode, without root's save still in the WAL
        for (const std::string& made : {file, file + "-wal", roots, other, backup}) Mode(made, kEveryoneWrites);
        Mode(roots, kOwnerWrites);
        const auto act = [&](CKyrBDataManager& manager, char order) {
            messages.recorder->texts.clear();
            std::string said;
            if (order == 'k') {
                manager.GetDatabase()->EmptyWaitingWal();  // the program's look at its file, as at each tick
                said = "looked";
            } else {
                CKyrGroup group;
                group.SetName("Frühsport");
                CKyrPerson person(manager.FirstGroup());
                person.SetLastName("Berg");
                const bool added =
                    order == 'p' ? manager.AddPerson(person) != nullptr : manager.AddGroup(group) != nullptr;
                said = added ? "added" : "";
                for (const std::string& text : messages.recorder->texts) said += text;
            }
            return said;
        };
        const bool atTheReopen = c.put == Put::OtherWhileOpeningAnew || c.put == Put::MovedAwayWhileOpeningAnew;
        replacementAtReopen = c.put == Put::MovedAwayWhileOpeningAnew ? movedAway : other, pathAtReopen = file;
        if (c.put == Put::OtherWhileOpeningAnew) CKyrDatabase_BDE::OpeningAgain = &PutAnotherFileInPlace;
        if (c.put == Put::MovedAwayWhileOpeningAnew) CKyrDatabase_BDE::OpeningAgain = &MoveTheFileAway;
        auto program = std::make_unique<StationAsNobody>([&] { return Open(file); }, act, browser);
        CKyrDatabase_BDE::OpeningAgain = nullptr;
        if (!program->Opened) {
            ADD_FAILURE() << "the program did not open the file";
            continue;
        }
        EXPECT_EQ(program->Do('s'), FormatStr(LoadStr(9201), {FormatStr(LoadStr(9889), {roots, LoadStr(9936)})}));
        switch (c.put) {
            case Put::BackupAfterMovingAway:
                fs::rename(file, movedAway);
                fs::rename(backup, file);
                break;
            case Put::OtherCopiedOver:
                fs::copy_file(other, file + ".neu");
                fs::rename(file + ".neu", file);
                break;
            case Put::MovedAwayAndBack: fs::rename(file, movedAway); break;
            case Put::OtherWhileOpeningAnew:
            case Put::MovedAwayWhileOpeningAnew: Mode(roots, kEveryoneWrites); break;
        }
        std::unique_ptr<StationAsNobody> station;
        if (!atTheReopen) {
            EXPECT_EQ(program->Do('k'), "looked");
            if (c.put == Put::MovedAwayAndBack) fs::rename(movedAway, file);
            station = std::make_unique<StationAsNobody>([&] { return Open(file); }, act, browser);
            ASSERT_TRUE(station->Opened);
            EXPECT_EQ(station->Do('s'), "added");
            struct stat shm {};
            EXPECT_TRUE(::stat(roots.c_str(), &shm) == 0 && shm.st_uid != 0) << "no index of the station's";
        }
        const std::string refused = FormatStr(LoadStr(9201), {FormatStr(LoadStr(9888), {file})});
        for (const char order : {'s', 'p', 's'}) EXPECT_EQ(program->Do(order), refused) << order;
        program.reset();
        station.reset();
        rootsProgram->Kill();
        if (c.put == Put::MovedAwayWhileOpeningAnew) {
            EXPECT_FALSE(fs::exists(file)) << "a file was made at the path";
            EXPECT_EQ(GroupsIn(movedAway, c.key), groups) << "the file moved away";
            continue;
        }
        if (c.put == Put::OtherWhileOpeningAnew) {
            EXPECT_TRUE(TempDir::Read(file) == TempDir::Read(other)) << "the file put in place changed";
        }
        const int expected = c.put == Put::MovedAwayAndBack        ? groups + 1
                             : c.put == Put::OtherWhileOpeningAnew ? otherGroups
                             : c.put == Put::OtherCopiedOver       ? otherGroups + 1
                                                                   : groups + 1;
        EXPECT_EQ(GroupsIn(file, c.key), expected) << "the file at the path";
        EXPECT_EQ(TextIn(file, c.key, "PRAGMA integrity_check"), "ok");
        EXPECT_EQ(killed::NumberIn(file, c.key, "SELECT COUNT(*) FROM Persons"), 0);
        if (c.put == Put::BackupAfterMovingAway) {
            EXPECT_EQ(GroupsIn(movedAway, c.key), groups) << "the file moved away";
        }
    }
}
