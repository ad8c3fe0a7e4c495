#include "platform/IniFile.h"

#include "support/FileSizeLimit.h"
#include "support/TempDir.h"

#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::IniFile;

TEST(IniFile, MatchesSectionsAndKeysWithoutRegardToCase) {
    TempDir dir;
    TempDir::Write(dir / "a.ini", "[General]\r\nSI Units = 0 \r\nCountry=\"Germany\"\r\n");
    IniFile ini(dir / "a.ini");
    ASSERT_TRUE(ini.Load());
    EXPECT_EQ(ini.ReadInteger("GENERAL", "si units", 1), 0);
    EXPECT_EQ(ini.ReadString("general", "COUNTRY", ""), "Germany");
    EXPECT_TRUE(ini.SectionExists("gEnErAl"));
}

TEST(IniFile, MissingOrGarbageValuesGiveTheDefault) {
    TempDir dir;
    TempDir::Write(dir / "a.ini", "[S]\nNum=12x\nHex=$1F\nNeg=-4\nEmpty=\n");
    IniFile ini(dir / "a.ini");
    ASSERT_TRUE(ini.Load());
    EXPECT_EQ(ini.ReadInteger("S", "Num", 7), 7);
    EXPECT_EQ(ini.ReadInteger("S", "Hex", 0), 31);
    EXPECT_EQ(ini.ReadInteger("S", "Neg", 0), -4);
    EXPECT_EQ(ini.ReadInteger("S", "Empty", 5), 5);
    EXPECT_EQ(ini.ReadString("S", "Missing", "def"), "def");
    EXPECT_EQ(ini.ReadString("Nope", "Num", "def"), "def");
    EXPECT_EQ(ini.ReadString("S", "Empty", "def"), "");
    EXPECT_TRUE(ini.ReadBool("S", "Missing", true));
}

TEST(IniFile, MissingFileIsEmptyAndSaveCreatesIt) {
    TempDir dir;
    IniFile ini(dir / "new.ini");
    ASSERT_TRUE(ini.Load());
    EXPECT_FALSE(ini.Exists());
    ini.WriteString("Company", "Name", "Müller GmbH");
    ASSERT_TRUE(ini.Save()) << ini.LastError();
    EXPECT_EQ(TempDir::Read(dir / "new.ini"), "[Company]\r\nName=M\xFCller GmbH\r\n");
    IniFile again(dir / "new.ini");
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(again.ReadString("Company", "Name", ""), "Müller GmbH");
}

TEST(IniFile, KeepsUnknownSectionsCommentsAndOrder) {
    TempDir dir;
    const std::string text = "; made by hand\r\n[Other]\r\nx=1\r\n\r\n[General]\r\nCountry=Finland\r\n";
    TempDir::Write(dir / "a.ini", text);
    IniFile ini(dir / "a.ini");
    ASSERT_TRUE(ini.Load());
    ini.WriteString("general", "Country", "Spain");
    ini.WriteString("Other", "y", "2");
    ini.WriteString("New", "z", "3");
    ASSERT_TRUE(ini.Save());
    EXPECT_EQ(TempDir::Read(dir / "a.ini"),
              "; made by hand\r\n[Other]\r\nx=1\r\ny=2\r\n\r\n[General]\r\nCountry=Spain\r\n[New]\r\nz=3\r\n");
}

TEST(IniFile, DeleteKeyEraseSectionAndReadSection) {
    TempDir dir;
    TempDir::Write(dir / "a.ini", "[A]\nk1=1\nk2=2\n[B]\nk=3\n");
    IniFile ini(dir / "a.ini");
    ASSERT_TRUE(ini.Load());
    EXPECT_EQ(ini.ReadSection("a"), (std::vector<std::string>{"k1", "k2"}));
    ini.DeleteKey("A", "K1");
    ini.EraseSection("b");
    EXPECT_FALSE(ini.ValueExists("A", "k1"));
    EXPECT_FALSE(ini.SectionExists("B"));
    EXPECT_EQ(ini.ReadInteger("A", "k2", 0), 2);
}

// A write that fails half-way (here: the file-size limit, as a full disk would)
// leaves the old file as it was.
TEST(IniFile, FailedSaveLeavesTheOldFileWhole) {
    TempDir dir;
    TempDir::Write(dir / "a.ini", "[A]\nk=old\n");
    IniFile ini(dir / "a.ini");
    ASSERT_TRUE(ini.Load());
    ini.WriteString("A", "k", std::string(64 * 1024, 'x'));

    bool saved_ok = true;
    {
        FileSizeLimit limit(4096);
        saved_ok = ini.Save();
    }

    EXPECT_FALSE(saved_ok);
    EXPECT_NE(ini.LastError().find("a.ini"), std::string::npos) << ini.LastError();
    EXPECT_EQ(TempDir::Read(dir / "a.ini"), "[A]\nk=old\n");
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) left.push_back(e.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{"a.ini"});  // no temporary file left behind
}

TEST(IniFile, SaveIntoAMissingFolderFailsWithTheReason) {
    TempDir dir;
    IniFile ini(dir / "no" / "such" / "a.ini");
    ini.WriteString("A", "k", "v");
    EXPECT_FALSE(ini.Save());
    EXPECT_NE(ini.LastError().find("a.ini"), std::string::npos);
}

TEST(IniFile, BinaryContentIsReportedAsGarbled) {
    TempDir dir;
    TempDir::Write(dir / "bad.ini", std::string("\x01\x00\xFF junk", 8));
    IniFile ini(dir / "bad.ini");
    ASSERT_TRUE(ini.Load());
    EXPECT_TRUE(ini.Garbled());
    TempDir::Write(dir / "good.ini", "[A]\nk=v\n");
    IniFile good(dir / "good.ini");
    ASSERT_TRUE(good.Load());
    EXPECT_FALSE(good.Garbled());
}

// A settings file kept elsewhere and linked into the folder stays linked: the
// save replaces the file the link points to, not the link.
TEST(IniFile, SaveThroughASymbolicLinkKeepsTheLink) {
    TempDir dir;
    std::filesystem::create_directories(dir / "dotfiles");
    TempDir::Write(dir / "dotfiles" / "a.ini", "[A]\r\nk=old\r\n");
    std::filesystem::create_symlink(dir / "dotfiles" / "a.ini", dir / "a.ini");
    IniFile ini(dir / "a.ini");
    ASSERT_TRUE(ini.Load());
    ini.WriteString("A", "k", "new");
    ASSERT_TRUE(ini.Save()) << ini.LastError();
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "a.ini"));
    EXPECT_EQ(TempDir::Read(dir / "dotfiles" / "a.ini"), "[A]\r\nk=new\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "dotfiles"),
                            std::filesystem::directory_iterator()), 1);
}

// A file cut by a power failure ends in NUL bytes: the whole lines before the
// damage are read, the line it cut into is not, and the file counts as garbled.
TEST(IniFile, APowerCutKeepsTheWholeLinesBeforeTheDamage) {
    TempDir dir;
    const std::string head = "[Database]\r\nOptional Path=/daten/kyr.s3db\r\n[Company]\r\n";
    const struct {
        std::string bytes;
        const char* name;  // "Company"/"Name", when read
    } cases[] = {
        {head + "Name=Fitness Nord\r\n" + std::string(4096, '\0'), "Fitness Nord"},
        {head + "Name=Fitn" + std::string(4096, '\0'), ""},  // the cut line
        {head + std::string(4096, '\0') + "Name=danach\r\n", ""},
    };
    for (const auto& c : cases) {
        TempDir::Write(dir / "a.ini", c.bytes);
        IniFile ini(dir / "a.ini");
        ASSERT_TRUE(ini.Load());
        EXPECT_TRUE(ini.Garbled());
        EXPECT_EQ(ini.ReadString("Database", "Optional Path", ""), "/daten/kyr.s3db");
        EXPECT_TRUE(ini.SectionExists("Company"));
        EXPECT_EQ(ini.ReadString("Company", "Name", ""), c.name);
    }
    // Random bytes without any section give nothing, NUL or not: none of
    // them is written back.
    const std::string elf = std::string("\x7f" "ELF\x02\x01") + std::string(2, '\0') + "[A]\nk=v\n";
    for (const std::string& junk : {elf, std::string("k=v\nx\n")}) {
        TempDir::Write(dir / "a.ini", junk);
        IniFile ini(dir / "a.ini");
        ASSERT_TRUE(ini.Load());
        EXPECT_TRUE(ini.Garbled());
        EXPECT_FALSE(ini.SectionExists("A"));
        ASSERT_TRUE(ini.Save());
        EXPECT_EQ(TempDir::Read(dir / "a.ini"), "");
    }
}

// A link whose target is missing (a share that is not mounted) is no missing
// file: it is named with its target, and a save leaves it a link.
TEST(IniFile, ALinkWhoseTargetIsMissingIsNamedAndKept) {
    TempDir dir;
    std::filesystem::create_directories(dir / "share");
    std::filesystem::create_symlink(dir / "share" / "a.ini", dir / "a.ini");
    IniFile ini(dir / "a.ini");
    EXPECT_FALSE(ini.Load());
    EXPECT_NE(ini.LastError().find((dir / "share" / "a.ini").string()), std::string::npos) << ini.LastError();
    EXPECT_NE(ini.LastError().find("fehlt"), std::string::npos) << ini.LastError();
    ini.WriteString("A", "k", "v");
    EXPECT_FALSE(ini.Save());
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "a.ini"));
    EXPECT_TRUE(std::filesystem::is_empty(dir / "share"));
}

namespace {

// Loads `file` in a child process, so that a load that waits for ever (on a
// FIFO without a writer) shows as a failure instead of stopping the tests:
// the child is ended after a generous bound. The child's answer: the load's
// result, then LastError; empty when it did not come back.
std::string LoadInAChild(const std::filesystem::path& file) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        alarm(60);
        IniFile ini(file);
        const std::string answer = (ini.Load() ? "true:" : "false:") + ini.LastError();
        [[maybe_unused]] const auto written = write(fds[1], answer.data(), answer.size());
        _exit(0);
    }
    close(fds[1]);
    std::string answer;
    char buffer[4096];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, std::size_t(n));
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    return answer;
}

}  // namespace

// A FIFO in the file's place made the load wait for a writer for ever (the
// start hung before any window). Only a regular file is read; anything else is
// named, and left as it is.
TEST(IniFile, OnlyARegularFileIsReadAnythingElseIsNamed) {
    TempDir dir;
    const auto file = dir / "settings.ini";
    const std::string notAFile = "\"" + file.string() + "\" ist keine gewöhnliche Datei.";
    const struct {
        const char* what;
        std::function<void()> make;
        std::string error;
    } cases[] = {
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); }, notAFile},
        {"a link to a FIFO",
         [&] {
             ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
             std::filesystem::create_symlink(dir / "fifo", file);
         },
         notAFile},
        {"a folder", [&] { std::filesystem::create_directories(file); },
         "\"" + file.string() + "\" ist ein Ordner, keine Datei."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(file);
        std::filesystem::remove_all(dir / "fifo");
        c.make();
        EXPECT_EQ(LoadInAChild(file), "false:" + c.error);
        const auto type = std::filesystem::symlink_status(file).type();
        IniFile ini(file);  // nothing read, so that the save has nothing to keep
        ini.WriteString("General", "Country", "Germany");
        EXPECT_FALSE(ini.Save());
        EXPECT_EQ(std::filesystem::symlink_status(file).type(), type);
    }
}
