// Failures the engine told only in its own English: a save whose journal
// cannot be made ("attempt to write a readonly database"), a journal of a
// cut-off save this user may not play back (the same), a database in a folder
// that is not there ("unable to open database file") and a full temporary
// folder during a statement ("database or disk is full"). Each now names the
// file, what is wrong with it and what the user can do, and nothing on disk
// changes. The cases of permissions run as another user in a child: root may
// write every file.
#include "DbTestSupport.h"
#include "NoBrowser.h"

#include "db/CKyrBDataManager.h"
#include "db/DatabaseOpener.h"
#include "db/Sql.h"
#include "db/WatchedFiles.h"
#include "platform/SafeFile.h"
#include "platform/StringTable.h"
#include "platform/TemporaryFiles.h"
#include "support/InChild.h"
#include "support/KilledWriter.h"
#include "support/OtherUser.h"
#include "support/SmallFileSystem.h"

#include <cerrno>
#include <sys/stat.h>

namespace fs = std::filesystem;
using platform::FormatStr;
using platform::LoadStr;

namespace {

void Mode(const fs::path& path, fs::perms perms) { fs::permissions(path, perms); }
constexpr fs::perms kReadOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
constexpr fs::perms kFolderOfRoot = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec;

// The folder's entries and their bytes.
std::map<std::string, std::string> Contents(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files[entry.path().filename().string()] = entry.is_regular_file() ? TempDir::Read(entry.path()) : "?";
    return files;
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
    // What adding a group says, opened and saved as "nobody" in a child.
    std::string SaveAsNobody(const std::string& file) {
        return InChild([&] {
            if (!BecomeNobody()) return std::string("no other user");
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
// write; the file itself read-only for this user; a read-only share. The
// engine said "attempt to write a readonly database". The message names the
// journal and its folder, or the file, and why; nothing changes.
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

// A statement whose sort spills into the engine's temporary files, with the
// temporary folder full: "database or disk is full". The message names the
// temporary folder and how to choose another; the database is unchanged.
TEST_F(EngineTextTest, AFullTemporaryFolderDuringAStatementNamesTheFolder) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can mount a small file system";
    const std::string file = File();
    ASSERT_TRUE(killed::Exec(file, StandardKey(),
                             "CREATE TABLE Persons (ID integer primary key, LastName text);" +
                                 killed::InsertPersons(20000)));
    SmallFileSystem full(dir / "tmp", "size=64k");
    if (!full.mounted) GTEST_SKIP() << "cannot mount a file system here";
    const std::string bytes = TempDir::Read(file);
    const std::string said = InChild([&] {
        // The program's temporary folder, as the file layer sets it from
        // TMPDIR when it is first used: here the full one.
        db::WatchedFileSystem();
        sqlite3_free(sqlite3_temp_directory);
        sqlite3_temp_directory = sqlite3_mprintf("%s", full.path.c_str());
        auto db = Open(file);
        if (!db) return "not opened: " + error;
        std::string reason;
        const bool sorted = db::ExecSql(db->GetHandle(),
                                        "PRAGMA cache_size = 10; SELECT LastName || randomblob(200) AS x FROM Persons "
                                        "ORDER BY x;",
                                        &reason);
        return sorted ? std::string("sorted") : reason;
    });
    EXPECT_EQ(said, platform::TemporaryFileErrorText(ENOSPC, full.path));
    EXPECT_EQ(TempDir::Read(file), bytes);
}
