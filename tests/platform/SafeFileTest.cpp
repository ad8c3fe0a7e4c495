// The atomic save on the names and files a user's folder may hold: the longest
// names, write-protected files, folders, links whose target is missing.
#include "platform/SafeFile.h"

#include "support/TempDir.h"

#include <algorithm>
#include <cerrno>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

}  // namespace

// A name may take 255 bytes; the temporary file beside it must not need more.
TEST(SafeFile, EveryNameTheFileSystemTakesCanBeWritten) {
    TempDir dir;
    const std::string names[] = {
        Repeat("a", 251) + ".xls",   // 255 bytes
        Repeat("ä", 125) + ".pdf",   // 254 bytes in 129 characters
        Repeat("€", 83) + "a.pdf",   // 254 bytes: the cut falls inside a character
        "kurz.txt",
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        std::string error;
        ASSERT_TRUE(platform::WriteFileAtomically(dir / name, "neu", error)) << error;
        EXPECT_EQ(TempDir::Read(dir / name), "neu");
        ASSERT_TRUE(platform::WriteFileAtomically(dir / name, "neuer", error)) << error;
        EXPECT_EQ(TempDir::Read(dir / name), "neuer");
    }
    std::vector<std::string> expected(std::begin(names), std::end(names));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(dir.path()), expected);  // no temporary file left behind
}

// A file without any write bit is left as it is, also for root, who may
// write anything; a folder is called a folder. The reasons are German.
TEST(SafeFile, WriteProtectedFilesAndFoldersAreLeftAsTheyAre) {
    TempDir dir;
    const fs::path file = dir / "geschützt.xls";
    TempDir::Write(file, "alt");
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::create_directories(dir / "ordner.pdf");
    ASSERT_EQ(mkfifo((dir / "fifo.xls").c_str(), 0600), 0);
    const struct {
        fs::path path;
        std::string reason;
    } cases[] = {
        {file, "Die Datei \"" + file.string() + "\" ist schreibgeschützt; sie bleibt unverändert."},
        {dir / "ordner.pdf", "\"" + (dir / "ordner.pdf").string() + "\" ist ein Ordner, keine Datei."},
        {dir / "fifo.xls", "\"" + (dir / "fifo.xls").string() + "\" ist keine gewöhnliche Datei."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(platform::ReplaceRefusal(c.path), c.reason);
        std::string error;
        EXPECT_FALSE(platform::WriteFileAtomically(c.path, "neu", error));
        EXPECT_EQ(error, c.reason);
    }
    EXPECT_EQ(TempDir::Read(file), "alt");
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    EXPECT_TRUE(fs::is_empty(dir / "ordner.pdf"));
    EXPECT_TRUE(fs::is_fifo(dir / "fifo.xls"));
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string> {"fifo.xls", "geschützt.xls", "ordner.pdf"}));
    EXPECT_EQ(platform::ReplaceRefusal(dir / "neu.pdf"), "");  // nothing there yet
}

// Through a link the file it names is written; a link whose target is missing
// is named with its target and stays a link.
TEST(SafeFile, ALinkWhoseTargetIsMissingStaysALink) {
    TempDir dir;
    fs::create_directories(dir / "share");
    fs::create_symlink(dir / "share" / "a.ini", dir / "a.ini");
    std::string error;
    EXPECT_FALSE(platform::WriteFileAtomically(dir / "a.ini", "neu", error));
    EXPECT_EQ(error, "Die Verknüpfung \"" + (dir / "a.ini").string() + "\" zeigt auf \"" +
                         (dir / "share" / "a.ini").string() + "\"; dieses Ziel fehlt.");
    EXPECT_TRUE(fs::is_symlink(dir / "a.ini"));
    EXPECT_TRUE(fs::is_empty(dir / "share"));
}

// What went wrong reads in German, whatever the system's language.
TEST(SafeFile, FailuresGiveTheirReasonInGerman) {
    TempDir dir;
    std::string error;
    EXPECT_FALSE(platform::WriteFileAtomically(dir / "fehlt" / "a.xls", "x", error));
    EXPECT_EQ(error, "\"" + (dir / "fehlt" / "a.xls").string() +
                         "\" kann nicht geschrieben werden: Der Ordner existiert nicht.");
    EXPECT_EQ(platform::FileErrorText(ENOSPC), "Auf dem Datenträger ist kein Platz mehr.");
    EXPECT_EQ(platform::FileErrorText(EROFS), "Der Datenträger ist nur zum Lesen eingebunden.");
    EXPECT_EQ(platform::FileErrorText(ENAMETOOLONG), "Der Name ist zu lang.");
    EXPECT_EQ(platform::FileErrorText(EXDEV).rfind("Systemfehler " + std::to_string(EXDEV) + " (", 0), 0u);
}
