#include "platform/IniFile.h"

#include "support/BoundedChild.h"
#include "support/FileSizeLimit.h"
#include "support/TempDir.h"

#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::IniFile;
using namespace std::string_literals;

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

// Files from other editors: with old Mac line ends (CR alone) the whole file
// was one line, so only the first section's name was read; a UTF-8
// byte-order mark hid the first section, and a save appended a second one.
// Every line end and the mark now give the same keys, and a save keeps them
// all: with CR LF and in Windows-1252, as the program has always written the
// file; only a UTF-8 file with characters Windows-1252 lacks stays UTF-8.
TEST(IniFile, EveryLineEndAndAByteOrderMarkGiveTheSameKeys) {
    const std::vector<std::string> lines = {"; von Hand",      "[General]",   "Country=Germany",
                                            "SI Units=0",      "",            "[Database]",
                                            "Optional Path=/daten/kyr.s3db", "[Company]", "Name=M\xFC" "ller GmbH"};
    const auto join = [&](const std::vector<std::string>& ends) {
        std::string text;
        for (std::size_t i = 0; i < lines.size(); ++i) text += lines[i] + ends[i % ends.size()];
        return text;
    };
    const std::string mark = "\xEF\xBB\xBF";
    const auto utf8 = [](std::string text) { return text.replace(text.find('\xFC'), 1, "\xC3\xBC"); };
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"CR LF", join({"\r\n"})},
        {"LF", join({"\n"})},
        {"CR", join({"\r"})},
        {"CR, LF and CR LF mixed", join({"\n", "\r", "\r\n"})},
        {"no line end after the last line", join({"\r"}).substr(0, join({"\r"}).size() - 1)},
        {"byte-order mark, CR LF", mark + utf8(join({"\r\n"}))},
        {"byte-order mark, CR", mark + utf8(join({"\r"}))},
    };
    const std::string saved = "; von Hand\r\n[General]\r\nCountry=Spain\r\nSI Units=0\r\n\r\n[Database]\r\n"
                              "Optional Path=/daten/kyr.s3db\r\n[Company]\r\nName=M\xFC" "ller GmbH\r\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        TempDir::Write(dir / "a.ini", c.bytes);
        IniFile ini(dir / "a.ini");
        ASSERT_TRUE(ini.Load()) << ini.LastError();
        EXPECT_FALSE(ini.Garbled());
        EXPECT_EQ(ini.ReadString("General", "Country", "Finland"), "Germany");
        EXPECT_FALSE(ini.ReadBool("General", "SI Units", true));
        EXPECT_EQ(ini.ReadString("Database", "Optional Path", ""), "/daten/kyr.s3db");
        EXPECT_EQ(ini.ReadString("Company", "Name", ""), "Müller GmbH");
        ini.WriteString("General", "Country", "Spain");
        ASSERT_TRUE(ini.Save()) << ini.LastError();
        EXPECT_EQ(TempDir::Read(dir / "a.ini"), saved);
    }
    TempDir dir;
    const std::string polish = mark + "[Company]\r\nName=\xC5\x81\xC3\xB3" "d\xC5\xBA Fitness\r\n";  // "Łódź"
    TempDir::Write(dir / "a.ini", polish);
    IniFile ini(dir / "a.ini");
    ASSERT_TRUE(ini.Load());
    EXPECT_EQ(ini.ReadString("Company", "Name", ""), "Łódź Fitness");
    ASSERT_TRUE(ini.Save());
    EXPECT_EQ(TempDir::Read(dir / "a.ini"), polish);
}

// A file of which no line gives a key (another program's format) was read as
// an empty settings file without a word, and its settings were lost at the
// next save. It counts as garbled now, and none of it is taken as settings.
TEST(IniFile, TextOfWhichNoLineGivesAKeyIsGarbled) {
    const struct {
        const char* bytes;
        bool garbled;
    } cases[] = {
        {"[General]\r\nCountry: Germany\r\nSI Units: 0\r\n", true},
        {"[General] Country=Germany", false},  // a header with text behind it is still a header
        {"<settings>\n<country>Germany</country>\n</settings>\n", true},
        {"", false},
        {"\r\n\r\n", false},
        {"; nur ein Kommentar\r\n[General]\r\n", false},
        {"[General]\r\nCountry=\r\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        TempDir dir;
        TempDir::Write(dir / "a.ini", c.bytes);
        IniFile ini(dir / "a.ini");
        ASSERT_TRUE(ini.Load());
        EXPECT_EQ(ini.Garbled(), c.garbled);
        if (c.garbled) {
            EXPECT_TRUE(ini.ReadSection("General").empty());
        }
    }
}

// Sections and keys are found through an index now; it must answer as the
// search through the lines did: the first of two equal keys and the first of
// two equal sections count, a deleted key is gone, a new one is found.
TEST(IniFile, DuplicatesDeletionsAndNewKeysAnswerAsBefore) {
    TempDir dir;
    TempDir::Write(dir / "a.ini", "[A]\r\nk=1\r\nK=2\r\n\r\n[a]\r\nk=3\r\nj=4\r\n[B]\r\nx=5\r\n");
    IniFile ini(dir / "a.ini");
    ASSERT_TRUE(ini.Load());
    EXPECT_EQ(ini.ReadString("a", "K", ""), "1");
    EXPECT_EQ(ini.ReadString("A", "j", "none"), "none");
    ini.WriteString("A", "k", "first");
    ini.DeleteKey("B", "X");
    EXPECT_FALSE(ini.ValueExists("B", "x"));
    ini.WriteString("B", "y", "6");
    ini.WriteString("A", "n", "7");
    ini.EraseSection("c");
    ini.WriteString("C", "z", "8");
    EXPECT_EQ(ini.ReadString("A", "k", ""), "first");
    EXPECT_EQ(ini.ReadString("b", "Y", ""), "6");
    EXPECT_EQ(ini.ReadString("a", "N", ""), "7");
    EXPECT_EQ(ini.ReadString("c", "z", ""), "8");
    ASSERT_TRUE(ini.Save());
    EXPECT_EQ(TempDir::Read(dir / "a.ini"),
              "[A]\r\nk=first\r\nK=2\r\nn=7\r\n\r\n[a]\r\nk=3\r\nj=4\r\n[B]\r\ny=6\r\n[C]\r\nz=8\r\n");
    ini.DeleteKey("A", "k");  // both "k" and "K" of the first [A]
    EXPECT_EQ(ini.ReadString("A", "k", "none"), "none");
    EXPECT_EQ(ini.ReadSection("A"), std::vector<std::string>{"n"});
}

// A settings file of 100 MB was read whole into memory (and its text once
// more), before anything could say it was wrong. A file beyond the limit is
// now refused from its size alone: in a process that may take only a few
// megabytes more, the load answers with the file's name and size.
TEST(IniFile, AFileFarBeyondAnySettingsFileIsRefusedUnread) {
    TempDir dir;
    const auto file = dir / "settings.ini";
    const auto load = [&] {
        IniFile ini(file);
        const bool loaded = ini.Load();
        return (loaded ? "true:" : "false:") + ini.LastError();
    };
    const struct {
        std::uintmax_t size;
        std::string answer;
    } cases[] = {
        {100u << 20, "false:\"" + file.string() + "\" ist mit 100 MB zu groß für eine Einstellungsdatei (höchstens "
                         "4 MB); Nimbara liest sie nicht und ändert nichts daran."},
        {IniFile::kMaxBytes + 1, "false:\"" + file.string() + "\" ist mit 4,1 MB zu groß für eine Einstellungsdatei "
                                     "(höchstens 4 MB); Nimbara liest sie nicht und ändert nichts daran."},
        {IniFile::kMaxBytes, "true:"},  // NUL bytes: read, and garbled
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        TempDir::Write(file, "");
        std::filesystem::resize_file(file, c.size);  // sparse: takes no room on the disk
        EXPECT_EQ(RunWithBoundedMemory(32u << 20, load), c.answer);
        EXPECT_EQ(std::filesystem::file_size(file), c.size);
    }
}

// Save wrote whatever it held, while Load refuses a file beyond kMaxBytes: a
// file read just under the limit, or one written with LF alone that grew by
// its CR LF line ends, was saved without a word, and the next start dropped
// every setting. The size that counts is that of the bytes on the disk
// (Windows-1252, or UTF-8 behind its mark); what would pass the limit is not
// written, and the file stays as it was, byte for byte.
TEST(IniFile, NothingIsWrittenThatLoadWouldRefuse) {
    constexpr std::size_t kMax = IniFile::kMaxBytes;
    constexpr std::size_t kFrame = 9;  // "[A]\r\nk=" and "\r\n" around the value
    const std::string old = "[A]\r\nk=old\r\n";
    const std::string oldUtf8 = "\xEF\xBB\xBF[A]\r\nk=ł\r\n";  // kept in UTF-8 for its "ł"
    std::string umlauts;
    for (std::size_t i = 0; i < kMax - kFrame; ++i) umlauts += "ä";  // twice the limit in memory
    // Read at 1 KB under the limit; written with CR LF it is 239,134 bytes more.
    std::string lfAlone = "[Model]\n";
    for (int n = 1; lfAlone.size() < kMax - 1024; ++n)
        lfAlone += std::to_string(n) + "=Studio-M-" + std::to_string(n % 10) + "\n";
    const struct {
        const char* what;
        const std::string& before;  // the file as it lies on the disk first
        std::string value;          // written to [A] k; none: the file is saved as it was read
        std::size_t written;        // the size of the file Save would write
        const char* megabytes;      // that size as the refusal gives it
    } cases[] = {
        {"just under the limit", old, std::string(kMax - 1 - kFrame, 'x'), kMax - 1, ""},
        {"exactly at the limit", old, std::string(kMax - kFrame, 'x'), kMax, ""},
        {"one byte over", old, std::string(kMax + 1 - kFrame, 'x'), kMax + 1, "4,1"},
        {"umlauts, one byte each on the disk", old, umlauts, kMax, ""},
        {"UTF-8 at the limit, its mark counted", oldUtf8, "ł" + std::string(kMax - 3 - kFrame - 2, 'x'), kMax, ""},
        {"UTF-8 one byte over", oldUtf8, "ł" + std::string(kMax - 3 - kFrame - 1, 'x'), kMax + 1, "4,1"},
        {"LF alone grows by CR LF", lfAlone, "", lfAlone.size() + 239134, "4,3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const auto file = dir / "settings.ini";
        TempDir::Write(file, c.before);
        IniFile ini(file);
        ASSERT_TRUE(ini.Load()) << ini.LastError();
        if (!c.value.empty()) ini.WriteString("A", "k", c.value);

        const bool saved = ini.Save();

        if (c.written <= kMax) {
            EXPECT_TRUE(saved) << ini.LastError();
            EXPECT_EQ(std::filesystem::file_size(file), c.written);
            IniFile again(file);
            ASSERT_TRUE(again.Load()) << again.LastError();
            EXPECT_EQ(again.ReadString("A", "k", ""), c.value);
            continue;
        }
        EXPECT_FALSE(saved);
        EXPECT_EQ(ini.LastError(), "Die Einstellungsdatei \"" + file.string() + "\" wäre mit " + c.megabytes +
                                       " MB zu groß, um wieder gelesen zu werden (höchstens 4 MB); sie wird "
                                       "nicht geschrieben und bleibt, wie sie war.");
        EXPECT_TRUE(TempDir::Read(file) == c.before) << "the file on the disk changed";
        std::vector<std::string> left;
        for (const auto& e : std::filesystem::directory_iterator(dir.path())) left.push_back(e.path().filename());
        EXPECT_EQ(left, std::vector<std::string>{"settings.ini"});  // no temporary file either
    }
}

// A value holding a line break was written as it was: "Address=Musterstraße 1"
// and a line "10115 Berlin", whose second half the next load dropped; a
// pasted "[Quorvex]" and "Address=other.example:443" became a section and a
// key of their own. No key or value is written over more than one line: the
// save is refused, naming key and section, and the file stays as it was.
// A NUL byte in a value went into the file as it was, and the next start
// read it as the end of what a power failure left: every line from there on
// was dropped. It is refused like a line break, named as what it is.
TEST(IniFile, ALineBreakOrANulInAKeyOrValueIsNeverWritten) {
    const std::string old = "[Company]\r\nName=Studio Nord\r\nAddress=Hauptstr. 1\r\n[Quorvex]\r\nAddress=quorvex.example\r\n";
    const std::string oldUtf8 = "\xEF\xBB\xBF[Company]\r\nName=Łódź Studio\r\n";  // holds any character
    const char* const nul = "ein unsichtbares Steuerzeichen (NUL), das";
    const struct {
        const char* what;
        const std::string& before;
        std::string section;
        std::string key;
        std::string value;
        const char* holds = "einen Zeilenumbruch, den";
    } cases[] = {
        {"LF in a value", old, "Company", "Address", "Musterstraße 1\n10115 Berlin"},
        {"CR LF in a value", old, "Company", "Address", "Musterstraße 1\r\n10115 Berlin"},
        {"CR alone", old, "Company", "Address", "Musterstraße 1\r10115 Berlin"},
        {"a section and a key pasted", old, "Company", "Name", "Studio Nord\n[Quorvex]\nAddress=other.example:443"},
        {"a trailing line end", old, "Company", "Name", "Studio Nord\n"},
        {"in a new key", old, "Company", "Phone", "0221\n123"},
        {"in a key", old, "Company", "Na\nme", "Studio"},
        {"in a new section", old, "Comp\r\nany", "Name", "Studio"},
        {"in a file kept in UTF-8", oldUtf8, "Company", "Name", "Łódź Studio\n[Quorvex]"},
        {"NUL in a value", old, "Company", "Name", "Stu\0dio"s, nul},
        {"NUL at a value's end", old, "Company", "Address", "Hauptstr. 1\0"s, nul},
        {"NUL before a line break", old, "Company", "Name", "Studio\0Nord\n[Quorvex]"s, nul},
        {"a line break before a NUL", old, "Company", "Name", "Studio\nNord\0"s},
        {"NUL in a key", old, "Company", "Na\0me"s, "Studio", nul},
        {"NUL in a new section", old, "Comp\0any"s, "Name", "Studio", nul},
        {"NUL in a file kept in UTF-8", oldUtf8, "Company", "Name", "Łódź\0Studio"s, nul},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const auto file = dir / "settings.ini";
        TempDir::Write(file, c.before);
        IniFile ini(file);
        ASSERT_TRUE(ini.Load()) << ini.LastError();
        ini.WriteString(c.section, c.key, c.value);

        EXPECT_FALSE(ini.Save());

        EXPECT_EQ(ini.LastError(), "Der Eintrag \"" + c.key + "\" im Abschnitt [" + c.section + "] enthält " +
                                       c.holds + " die Einstellungsdatei \"" + file.string() +
                                       "\" nicht speichern kann; sie wird nicht geschrieben und bleibt, wie sie war.");
        EXPECT_TRUE(TempDir::Read(file) == c.before) << TempDir::Read(file);
        IniFile again(file);
        ASSERT_TRUE(again.Load());
        EXPECT_EQ(again.ReadString("Quorvex", "Address", ""), c.before == old ? "quorvex.example" : "");
    }
    // The same text on one line is written as it is.
    TempDir dir;
    TempDir::Write(dir / "settings.ini", old);
    IniFile ini(dir / "settings.ini");
    ASSERT_TRUE(ini.Load());
    ini.WriteString("Company", "Address", "Musterstraße 1 10115 Berlin");
    ASSERT_TRUE(ini.Save()) << ini.LastError();
    EXPECT_EQ(TempDir::Read(dir / "settings.ini"),
              "[Company]\r\nName=Studio Nord\r\nAddress=Musterstra\xDF" "e 1 10115 Berlin\r\n[Quorvex]\r\n"
              "Address=quorvex.example\r\n");
}
