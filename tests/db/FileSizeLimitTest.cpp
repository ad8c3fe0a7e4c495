// A write into the database past the file-size limit (ulimit -f) said only
// "disk I/O error". It now names the file that could not be written and why,
// as every other file of the program does, and a first start that cannot
// write its new database leaves no empty file behind.
#include "DbTestSupport.h"

#include "db/CKyrBDataManager.h"
#include "db/DatabaseOpener.h"
#include "db/Sql.h"
#include "platform/SafeFile.h"
#include "platform/StringTable.h"
#include "support/FileSizeLimit.h"
#include "support/KilledWriter.h"

#include <cerrno>

namespace fs = std::filesystem;

namespace {

class NoBrowser : public CaKyrBrowserEvents {
public:
    void OnGroupInserted(CKyrGroup&) override {}
    void OnGroupDeleted(CKyrGroup&) override {}
    void OnGroupUpdated(CKyrGroup&) override {}
    void OnPersonInserted(CKyrPerson&) override {}
    void OnPersonDeleted(CKyrPerson&) override {}
    void OnPersonUpdated(CKyrPerson&) override {}
    void OnTestInserted(CKyrCompleteVavovuTest&) override {}
    void OnTestDeleted() override {}
    void OnRegisterReloaded() override {}
};

// "<file>" kann nicht geschrieben werden: <reason> (the reason of EFBIG).
std::string NotWritten(const std::string& file) {
    return platform::FormatStr(platform::LoadStr(9931), {file, platform::FileErrorText(EFBIG)});
}

}  // namespace

class FileSizeLimitTest : public DbTest {
protected:
    std::unique_ptr<CKyrDatabase_BDE> Open(const std::string& file) {
        DatabaseOpener opener("Kyr Database v.2.0", StandardKey(), [] { return DatabaseOpener::Key(); });
        auto db = opener.Open(file);
        error = opener.ErrorText();
        return db;
    }
    std::string error;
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
