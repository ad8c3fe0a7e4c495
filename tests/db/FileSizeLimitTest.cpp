// A write into the database past the file-size limit (ulimit -f) said only
// "disk I/O error". It now names the file that could not be written and why,
// as every other file of the program does, and a first start that cannot
// write its new database leaves no empty file behind. Every failure is told
// with its own file and reason: a side file that the engine could not open is
// named, and no later failure is told with an earlier one's file.
#include "DbTestSupport.h"
#include "NoBrowser.h"

#include "db/CKyrBDataManager.h"
#include "db/DatabaseOpener.h"
#include "db/Sql.h"
#include "platform/SafeFile.h"
#include "platform/StringTable.h"
#include "support/FileSizeLimit.h"
#include "support/InChild.h"
#include "support/KilledWriter.h"
#include "support/NotAFile.h"

#include <cerrno>
#include <grp.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// "<file>" kann nicht geschrieben werden: <reason> (the reason of EFBIG).
std::string NotWritten(const std::string& file) {
    return platform::FormatStr(platform::LoadStr(9931), {file, platform::FileErrorText(EFBIG)});
}

}  // namespace

class FileSizeLimitTest : public OpenerTest {
protected:
    NoBrowser browser;
};

// Under a limit of 16 KiB, adding a group said "… konnte nicht in der
// Datenbank gespeichert werden: disk I/O error". The message names the file
// and the reason; nothing stored is lost, and once the limit is lifted the
// group is added.
TEST_F(FileSizeLimitTest, AGroupWrittenPastTheLimitNamesTheFile) {
    auto database = Open(File());
    ASSERT_TRUE(database) << error;
    CKyrBDataManager manager(&browser, std::move(database));
    ASSERT_GT(fs::file_size(File()), 16u * 1024u);
    CKyrGroup group;
    group.SetName("Frühsport");
    {
        FileSizeLimit limit(16 * 1024);
        EXPECT_EQ(manager.AddGroup(group), nullptr);
    }
    ASSERT_EQ(messages.recorder->texts.size(), 1u);
    const std::string& text = messages.recorder->texts[0];
    const bool named = text == platform::FormatStr(platform::LoadStr(9201), {NotWritten(File())}) ||
                       text == platform::FormatStr(platform::LoadStr(9201), {NotWritten(File() + "-journal")});
    EXPECT_TRUE(named) << text;
    EXPECT_EQ(killed::Content(manager.GetDatabase()->GetHandle()).substr(0, 3), "ok ");
    EXPECT_NE(manager.AddGroup(group), nullptr);
}

// A first start under "ulimit -f 0" said the database "kann nicht geöffnet
// werden: disk I/O error" and left an empty "kyr.s3db", which the next start
// took for a database. The new file's own write is named, and nothing is left.
TEST_F(FileSizeLimitTest, ANewDatabaseThatCannotBeWrittenIsNamedAndNotLeftEmpty) {
    {
        FileSizeLimit limit(0);
        EXPECT_EQ(Open(File()), nullptr);
    }
    const bool named = error == platform::FormatStr(platform::LoadStr(9603), {File(), NotWritten(File())}) ||
                       error == platform::FormatStr(platform::LoadStr(9603), {File(), NotWritten(File() + "-journal")});
    EXPECT_TRUE(named) << error;
    EXPECT_FALSE(fs::exists(File()));
    EXPECT_FALSE(fs::exists(File() + "-journal"));
    EXPECT_NE(Open(File()), nullptr) << error;
}

// An empty file that was there before is the user's: a failed creation in it
// leaves it there.
TEST_F(FileSizeLimitTest, AnEmptyFileThatWasThereStays) {
    TempDir::Write(File(), "");
    {
        FileSizeLimit limit(0);
        EXPECT_EQ(Open(File()), nullptr);
    }
    EXPECT_TRUE(fs::exists(File()));
}

// The file layer's note of a refused write outlived its call: a later failure
// that no write of the layer caused (here the engine's own page limit,
// "database or disk is full") was told with the earlier refusal's file and
// reason. Each failure is told with its own now.
TEST_F(FileSizeLimitTest, ALaterFailureIsNotToldWithAnEarlierRefusal) {
    auto database = Open(File());
    ASSERT_TRUE(database) << error;
    CKyrBDataManager manager(&browser, std::move(database));
    sqlite3* handle = manager.GetDatabase()->GetHandle();
    CKyrGroup group;
    group.SetName("Frühsport");
    {
        FileSizeLimit limit(16 * 1024);
        EXPECT_EQ(manager.AddGroup(group), nullptr);
    }
    ASSERT_EQ(messages.recorder->texts.size(), 1u);
    EXPECT_NE(messages.recorder->texts[0].find(platform::FileErrorText(EFBIG)), std::string::npos)
        << messages.recorder->texts[0];
    db::SqlStatement pages(handle, "PRAGMA page_count;");
    ASSERT_EQ(pages.Step(), SQLITE_ROW);
    ASSERT_TRUE(db::ExecSql(handle, "PRAGMA max_page_count = " + std::to_string(pages.ColumnInt(0)) + ";"));
    std::string reason;
    EXPECT_FALSE(db::ExecSql(handle, "CREATE TABLE Big(x); INSERT INTO Big VALUES(zeroblob(100000));", &reason));
    EXPECT_EQ(reason, "database or disk is full");
}

// The same for a side file the engine cannot open: after a FIFO refused at
// "-journal", a journal that this user may not read is told as such (as the
// start tells it), not as the FIFO.
TEST_F(FileSizeLimitTest, AnUnreadableJournalIsNotToldAsTheFifoBeforeIt) {
    namespace fs = std::filesystem;
    ASSERT_TRUE(Open(File())) << error;
    fs::permissions(dir.path(), fs::perms::all);
    fs::permissions(File(), fs::perms::all);
    const std::string journal = File() + "-journal";
    const std::string said = InChild([&] {
        // Root reads every file: the case needs another user.
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
            return std::string("no other user");
        auto db = Open(File());
        if (!db) return "not opened: " + error;
        std::string first, second;
        if (mkfifo(journal.c_str(), 0600) != 0) return std::string("no FIFO");
        db::ExecSql(db->GetHandle(), "SELECT COUNT(*) FROM sqlite_master;", &first);
        fs::remove(journal);
        TempDir::Write(journal, "journal of another user");
        fs::permissions(journal, fs::perms::none);
        db::ExecSql(db->GetHandle(), "SELECT COUNT(*) FROM sqlite_master;", &second);
        return first + "\n" + second;
    });
    EXPECT_EQ(said, platform::FormatStr(platform::LoadStr(9871), {journal, platform::LoadStr(9872)}) + "\n" +
                        platform::FormatStr(platform::LoadStr(9878), {journal, platform::LoadStr(9936)}));
}

// A FIFO or a folder made at "-journal" or "-wal" while the file is open
// failed the save with the engine's "unable to open database file". The
// save's message names it with its kind, as the start does, and once it is
// gone the save goes through.
TEST_F(FileSizeLimitTest, ASideFileMadeWhileOpenIsNamedInTheSavesMessage) {
    namespace fs = std::filesystem;
    auto database = Open(File());
    ASSERT_TRUE(database) << error;
    CKyrBDataManager manager(&browser, std::move(database));
    CKyrGroup group;
    group.SetName("Frühsport");
    for (const char* side : {"-journal", "-wal"})
        for (const NotAFile& k : FifoAndFolder()) {
            const std::string path = File() + side;
            SCOPED_TRACE(std::string(k.What) + " at " + path);
            ASSERT_TRUE(k.Make(path));
            messages.recorder->texts.clear();
            EXPECT_EQ(manager.AddGroup(group), nullptr);
            EXPECT_EQ(messages.recorder->texts,
                      std::vector<std::string>{platform::FormatStr(
                          platform::LoadStr(9201),
                          {platform::FormatStr(platform::LoadStr(9871), {path, platform::LoadStr(k.Kind)})})});
            fs::remove(path);
        }
    messages.recorder->texts.clear();
    EXPECT_NE(manager.AddGroup(group), nullptr);
    EXPECT_TRUE(messages.recorder->texts.empty()) << messages.recorder->texts[0];
}
