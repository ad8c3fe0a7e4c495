/*
 * Checks the file side of exporting: writing the bytes, the messages shown, the question before
 * replacing a file, and how the target file is chosen. The fixture swaps in a message service that
 * records each message, and restores the previous service afterwards. Failures are forced by a
 * missing folder, a folder without write permission, a small mounted file system, or a file-size
 * limit. After each failure the tests expect the old file unchanged and the folder holding only
 * its expected names. The file-type tests cover extensions, SPSS style detection, the dialog
 * filter string and the names proposed to the dialog.
 */
#include "export/ExportFile.h"

#include "platform/MessageBox.h"
#include "platform/StringTable.h"
#include "support/FileSizeLimit.h"
#include "support/SmallFileSystem.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <vector>

namespace {

// Records text and caption of every message.
class CaptionRecorder : public platform::MessageBoxService {
public:
    // Stores the text and caption of each message and answers Ok, so no test ever waits on a
    // dialog.
    platform::MbResult Show(const std::string& text, const std::string& caption, platform::MbButtons,
                            platform::MbIcon) override {
        shown.push_back({text, caption});
        return platform::MbResult::Ok;
    }
    std::vector<std::pair<std::string, std::string>> shown;
};

// Every TEST_F here reads its messages from this recorder; a test that installs its own service is
// still restored by TearDown.
class ExportFileTest : public ::testing::Test {
protected:
    // SetMessageBoxService returns the service it replaces, which TearDown puts back so later
    // tests see the usual one.
    void SetUp() override { previous = platform::SetMessageBoxService(messages); }
    void TearDown() override { platform::SetMessageBoxService(previous); }

    // With comma decimals and terminated cells, one row is "Müller", a tab, 72.45 rounded to
    // "72,5", a tab, then CRLF; in Latin-1 that is 14 bytes, so 10000 rows come to 140000 bytes.
    static ExportText SomeText(std::size_t rows = 3) {
        ExportText text({',', true}, ExportText::CellEnd::Terminated);
        for (std::size_t i = 0; i < rows; ++i) {
            text.Text("Müller");
            text.Number(72.45);
            text.EndLine();
        }
        return text;
    }

    // The folder holds only these names: no temporary file was left behind.
    static std::vector<std::string> Names(const std::filesystem::path& folder) {
        std::vector<std::string> names;
        // Listing every entry also catches a temporary file left beside the target after a failed
        // write.
        for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename());
        return names;
    }

    // Each failure must show exactly one message, with the export error caption and text that says
    // nothing was exported.
    void ExpectFailureShown() {
        ASSERT_EQ(messages->shown.size(), 1u);
        EXPECT_EQ(messages->shown[0].second, "Fehler beim Exportieren!");
        EXPECT_NE(messages->shown[0].first.find("nicht exportiert"), std::string::npos) << messages->shown[0].first;
    }

    TempDir dir;
    std::shared_ptr<CaptionRecorder> messages = std::make_shared<CaptionRecorder>();
    std::shared_ptr<platform::MessageBoxService> previous;
};

}  // namespace

// The old content is longer than the new, so comparing the whole file proves it was truncated and
// not partly overwritten.
TEST_F(ExportFileTest, WritesTheBytesAndReportsSuccess) {
    const auto file = dir / "daten.xls";
    TempDir::Write(file, "old content that is longer than the new one ..........................");
    ASSERT_TRUE(WriteExportFile(file.string(), SomeText(1)));
    EXPECT_EQ(TempDir::Read(file), "M\xFCller\t72,5\t\r\n");
    ASSERT_EQ(messages->shown.size(), 1u);
    EXPECT_EQ(messages->shown[0].first, "Daten erfolgreich exportiert!");
    EXPECT_EQ(Names(dir.path()), std::vector<std::string> {"daten.xls"});
}

// A path through folders that do not exist and an empty name must both fail with the failure
// message, never the success message.
TEST_F(ExportFileTest, MissingFolderOrNameIsReportedNeverSuccess) {
    EXPECT_FALSE(WriteExportFile((dir / "nicht/da/daten.xls").string(), SomeText()));
    ExpectFailureShown();
    messages->shown.clear();
    EXPECT_FALSE(WriteExportFile("", SomeText()));
    ExpectFailureShown();
}

TEST_F(ExportFileTest, ReadOnlyFolderKeepsTheOldFile) {
    const auto folder = dir / "ro";
    TempDir::Write(folder / "daten.xls", "alt");
    std::unique_ptr<SmallFileSystem> readOnly;
    // Root ignores permission bits, so the test mounts a small file system, copies the old file
    // into it and makes the mount read-only; without a mount the test is skipped.
    if (geteuid() == 0) {
        // Permissions do not stop root: a read-only mount over a copy does.
        readOnly = std::make_unique<SmallFileSystem>(dir / "mnt", "size=64k");
        if (!readOnly->mounted) GTEST_SKIP() << "cannot mount a file system here";
        TempDir::Write(readOnly->path / "daten.xls", "alt");
        ASSERT_TRUE(readOnly->MakeReadOnly());
    } else {
        // Read and execute only, so no file, temporary or final, can be created in the folder.
        std::filesystem::permissions(folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    }
    // The target is the copy on the read-only mount if one was made, otherwise the file in the
    // protected folder.
    const auto target = (readOnly ? readOnly->path : folder) / "daten.xls";
    EXPECT_FALSE(WriteExportFile(target.string(), SomeText()));
    ExpectFailureShown();
    EXPECT_EQ(TempDir::Read(target), "alt");
    EXPECT_EQ(Names(target.parent_path()), std::vector<std::string> {"daten.xls"});
}

TEST_F(ExportFileTest, FullFileSystemKeepsTheOldFile) {
    // A 16k file system cannot hold the 140000 bytes of 10000 rows, so the write runs out of
    // space.
    SmallFileSystem small(dir / "small", "size=16k");
    if (!small.mounted) GTEST_SKIP() << "cannot mount a file system here";
    const auto file = small.path / "daten.xls";
    TempDir::Write(file, "alt");
    EXPECT_FALSE(WriteExportFile(file.string(), SomeText(10000)));
    ExpectFailureShown();
    // The failure message must carry the out-of-space reason as well as the general text.
    EXPECT_NE(messages->shown[0].first.find("Auf dem Datenträger ist kein Platz mehr."), std::string::npos)
        << messages->shown[0].first;
    EXPECT_EQ(TempDir::Read(file), "alt");
    EXPECT_EQ(Names(small.path), std::vector<std::string> {"daten.xls"});
}

// A write that fails half-way (the file-size limit stands in for a failing
// writer) is reported and leaves the old file whole.
TEST_F(ExportFileTest, FailingWriteKeepsTheOldFile) {
    const auto file = dir / "daten.xls";
    TempDir::Write(file, "alt");
    const ExportText big = SomeText(10000);
    bool written = true;
    {
        // The limit is scoped to this block so that the file reads after it run without it; 140000
        // bytes pass 4096 early in the write.
        FileSizeLimit limit(4096);
        written = WriteExportFile(file.string(), big);
    }
    EXPECT_FALSE(written);
    ExpectFailureShown();
    EXPECT_EQ(TempDir::Read(file), "alt");
    EXPECT_EQ(Names(dir.path()), std::vector<std::string> {"daten.xls"});
}

// A name may take 255 bytes: the longest the file system takes is written,
// and no temporary file is left beside it.
TEST_F(ExportFileTest, TheLongestNameTheFileSystemTakesIsWritten) {
    // 251 + 4 gives 255 bytes; 247 + 2 for "ü" in UTF-8 + 4 gives 253, so both names fit the
    // 255-byte limit.
    for (const std::string& name : {std::string(251, 'a') + ".xls", std::string(247, 'b') + "ü.txt"}) {
        SCOPED_TRACE(name.size());
        messages->shown.clear();
        const auto file = dir / name;
        ASSERT_TRUE(WriteExportFile(file.string(), SomeText(1)));
        EXPECT_EQ(TempDir::Read(file), "M\xFCller\t72,5\t\r\n");
        EXPECT_EQ(Names(dir.path()), std::vector<std::string> {name});
        std::filesystem::remove(file);
    }
}

// A file without any write bit is left as it is, as other programs leave it,
// and said to be write-protected; a folder of that name is called a folder.
// Neither is offered for replacing. Root may write anything: the file's own
// mode bits decide.
TEST_F(ExportFileTest, AWriteProtectedFileOrAFolderIsNamedAndLeftAlone) {
    // Answers Yes to everything and counts Yes/No questions, so a question asked about the
    // protected file or the folder would show up as a count above zero.
    struct Asking : platform::MessageBoxService {
        platform::MbResult Show(const std::string& text, const std::string&, platform::MbButtons buttons,
                                platform::MbIcon) override {
            shown.push_back(text);
            questions += buttons == platform::MbButtons::YesNo;
            return platform::MbResult::Yes;
        }
        std::vector<std::string> shown;
        int questions = 0;
    };
    auto asking = std::make_shared<Asking>();
    platform::SetMessageBoxService(asking);
    const auto file = dir / "daten.xls";
    TempDir::Write(file, "alt");
    // Read bits only, so the file has no write bit for anyone.
    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                           std::filesystem::perms::others_read);
    std::filesystem::create_directories(dir / "ordner.xls");
    const std::string protectedText =
        "Die Datei \"" + file.string() + "\" ist schreibgeschützt; sie bleibt unverändert.";
    const std::string folderText = "\"" + (dir / "ordner.xls").string() + "\" ist ein Ordner, keine Datei.";
    // Both calls refuse without asking; each shows one message, checked in order below.
    EXPECT_FALSE(MayReplaceFile(file.string()));
    EXPECT_FALSE(MayReplaceFile((dir / "ordner.xls").string()));
    EXPECT_EQ(asking->shown, (std::vector<std::string> {protectedText, folderText}));
    EXPECT_EQ(asking->questions, 0);

    // Written all the same (a caller without the question), it stays as it was.
    asking->shown.clear();
    // Even with no question asked, the write refuses; the message joins the general failure text
    // and the write-protection text with a line break.
    EXPECT_FALSE(WriteExportFile(file.string(), SomeText()));
    ASSERT_EQ(asking->shown.size(), 1u);
    EXPECT_EQ(asking->shown[0],
              "Die Daten wurden nicht exportiert; eine vorhandene Datei dieses Namens ist unverändert.\n" +
                  protectedText);
    EXPECT_EQ(TempDir::Read(file), "alt");
    // The mode bits are compared too, so the write must not have added a write bit to get in.
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                  std::filesystem::perms::others_read);
    // Two names, daten.xls and ordner.xls, and no temporary file.
    EXPECT_EQ(Names(dir.path()).size(), 2u);
}

// An extension is added only when the path has no point anywhere, so a point in a folder name such
// as max.muster counts too; index 2 is the .txt type.
TEST(ExportFileTypes, ExtensionOnlyForANameWithoutAnyPoint) {
    const ExportFileType& xls = kBrowserExportFileType;
    EXPECT_EQ(WithExportExtension("/home/a/daten", xls), "/home/a/daten.xls");
    EXPECT_EQ(WithExportExtension("/home/a/daten.txt", xls), "/home/a/daten.txt");
    EXPECT_EQ(WithExportExtension("/home/max.muster/daten", xls), "/home/max.muster/daten");
    EXPECT_EQ(WithExportExtension("/home/a/daten", kAnalysisExportFileTypes[2]), "/home/a/daten.txt");
}

// Style names match case-sensitively; the filter joins each type's description and upper-case
// pattern with '|'.
TEST(ExportFileTypes, StylesAndFilter) {
    EXPECT_TRUE(IsSpssStyle("SPSS"));
    EXPECT_FALSE(IsSpssStyle("spss"));
    EXPECT_FALSE(IsSpssStyle("Normal"));
    EXPECT_EQ(std::string(kAnalysisExportFileTypes[1].Style), "SPSS");
    EXPECT_EQ(ExportFilter({kAnalysisExportFileTypes.begin(), kAnalysisExportFileTypes.end()}),
              "Excel Dateien, üblicher Stiel (*.xls)|*.XLS|Excel Dateien, SPSS Stiel (*.xls)|*.XLS|"
              "Txt Dateien, üblicher Stiel (*.txt)|*.TXT");
}

namespace {

// Records what the dialog was given and returns the preset answer; the empty default stands for a
// cancelled dialog.
class AnsweringPrompt : public ExportFilePrompt {
public:
    std::optional<Choice> AskExportFile(const std::string& title, const std::string& filter,
                                        const std::string& proposedName) override {
        askedTitle = title;
        askedFilter = filter;
        proposed = proposedName;
        return answer;
    }
    std::optional<Choice> answer;
    std::string askedTitle, askedFilter, proposed;
};

}  // namespace

// The analysis views' dialog: the chosen type gives the style and the extension.
TEST(ExportFileTypes, TargetFollowsTheChosenType) {
    AnsweringPrompt prompt;
    const std::vector<ExportFileType> types(kAnalysisExportFileTypes.begin(), kAnalysisExportFileTypes.end());
    // A cancelled dialog gives no target, but the title has still been passed to it.
    EXPECT_FALSE(AskExportTarget(prompt, types));
    EXPECT_EQ(prompt.askedTitle, "Expotiere Daten in die Datei");
    // The chosen type's index sets the style and the extension; a path that already has an
    // extension, such as .csv, keeps it.
    const struct {
        int index;
        const char* path;
        const char* file;
        const char* style;
    } cases[] = {{0, "/d/a", "/d/a.xls", "Normal"}, {1, "/d/a", "/d/a.xls", "SPSS"},
                 {2, "/d/a", "/d/a.txt", "Normal"}, {2, "/d/a.csv", "/d/a.csv", "Normal"}};
    for (const auto& c : cases) {
        prompt.answer = ExportFilePrompt::Choice {c.path, c.index};
        const auto target = AskExportTarget(prompt, types);
        ASSERT_TRUE(target);
        EXPECT_EQ(target->FileName, c.file);
        EXPECT_EQ(target->Style, c.style);
    }
}

// The question before an existing file is replaced, and the names proposed.
TEST_F(ExportFileTest, AnExistingFileIsReplacedOnlyWhenTheUserAgrees) {
    // Returns the preset answer, No by default, and records each question.
    struct Answering : platform::MessageBoxService {
        platform::MbResult Show(const std::string& text, const std::string&, platform::MbButtons,
                                platform::MbIcon) override {
            asked.push_back(text);
            return answer;
        }
        platform::MbResult answer = platform::MbResult::No;
        std::vector<std::string> asked;
    };
    auto answering = std::make_shared<Answering>();
    platform::SetMessageBoxService(answering);
    // A file that does not exist is allowed without any question.
    EXPECT_TRUE(MayReplaceFile((dir / "neu.xls").string()));
    EXPECT_TRUE(answering->asked.empty());
    TempDir::Write(dir / "da.xls", "alt");
    // An existing file with the answer No is refused.
    EXPECT_FALSE(MayReplaceFile((dir / "da.xls").string()));
    answering->answer = platform::MbResult::Yes;
    EXPECT_TRUE(MayReplaceFile((dir / "da.xls").string()));
    ASSERT_EQ(answering->asked.size(), 2u);
    EXPECT_EQ(answering->asked[0],
              "Die Datei \"" + (dir / "da.xls").string() + "\" gibt es schon. Möchten Sie sie überschreiben?");

    // The dialog's answer without extension names the file with it.
    AnsweringPrompt prompt;
    prompt.answer = ExportFilePrompt::Choice {(dir / "da").string(), 0};
    answering->answer = platform::MbResult::No;
    // "da" gets .xls, which exists and is refused; the proposed "12/05 Rücken" has its slash
    // replaced by '-'.
    EXPECT_FALSE(AskExportTarget(prompt, {kBrowserExportFileType}, "12/05 Rücken"));
    EXPECT_EQ(prompt.proposed, "12-05 Rücken");
    // The third question is the one about da.xls from the dialog path.
    EXPECT_EQ(answering->asked.size(), 3u);
    EXPECT_EQ(TempDir::Read(dir / "da.xls"), "alt");
    // A name without a slash is proposed unchanged.
    EXPECT_EQ(ProposedFileName("Mai 2024"), "Mai 2024");
}
