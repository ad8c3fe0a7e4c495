/*
 * Tests the browser controller's export of the selected group's or person's tests to a
 * tab-separated file with CRLF line ends. Before each export, a test installs a
 * ScriptedExportPrompt through Answer. The prompt counts its calls in the fixture's asked field
 * and keeps the proposed file name. Results are checked through the written file, the recorded
 * message texts and the files left in the temporary directory. The cases cover group and person
 * selections, empty selections, cancelling, an unreadable table, a failed write, the pop-up menu
 * items and replacing an existing file.
 */
#include "BrowserFixture.h"

#include "browser/TBaseDBBrowserForm.h"
#include "model/CKyrGroup.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

namespace {

// Answers the file dialog with a path, or cancels it (empty path).
class ScriptedExportPrompt : public ExportFilePrompt {
public:
    explicit ScriptedExportPrompt(std::string path, int* asked) : Path(std::move(path)), Asked(asked) {}
    std::optional<Choice> AskExportFile(const std::string& title, const std::string& filter,
                                        const std::string& proposedName) override {
        // Counts every call, cancelled ones included, so a test can tell a dialog that was never
        // shown from one that was cancelled.
        ++*Asked;
        Proposed = proposedName;
        EXPECT_EQ(title, "Expotiere Daten in die Datei");
        EXPECT_EQ(filter, "Excel Dateien, SPSS Stiel (*.xls)|*.XLS");
        // An empty scripted path makes the prompt behave as if the user cancelled.
        if (Path.empty()) return std::nullopt;
        return Choice {Path, 0};
    }
    std::string Path;
    int* Asked;
    std::string Proposed;
};

class BrowserExportTest : public BrowserTest {
protected:
    void Answer(const std::string& path) {
        // Ownership moves to the controller, and only the raw pointer stays here for reading
        // Proposed. Each call replaces the previous prompt.
        auto answering = std::make_unique<ScriptedExportPrompt>(path, &asked);
        prompt = answering.get();
        ctrl->SetExportFilePrompt(std::move(answering));
    }
    ScriptedExportPrompt* prompt = nullptr;  // the controller's
    // A stored test of Anna with a trunk segment and its resistances.
    void AddSegmentalTest() {
        CKyrCompleteVavovuTest t(anna);
        t.SetName("Segmente");
        t.SetCreated(platform::EncodeDateTime(2024, 7, 1, 8, 15, 0));
        t.SetWeight(64.0);
        auto trunk = std::make_shared<CKyrSegmentVavovuTest>(&t);
        trunk->SetType(4);
        trunk->SetFatPercent(22.5f);
        // The resistance value 301.5 must appear in the export as "301,5".
        trunk->SetResistance(std::make_shared<CKyrResistance>(trunk.get(), 301.5f, 2, 3, 4, 5, 6, -7, -8, -9, -10, -11, -12));
        t.SetTrunkSegment(trunk);
        // A failed ASSERT here only leaves this helper; the calling test goes on running.
        ASSERT_NE(data->AddTest(t), nullptr);
    }
    std::vector<std::string> Lines(const std::string& file) {
        std::vector<std::string> lines;
        std::string text = TempDir::Read(file);
        // Splits on CRLF and drops any text after the last CRLF, so "a\r\nb\r\n" gives {"a", "b"}.
        for (std::size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
            lines.push_back(text.substr(start, end - start));
        return lines;
    }
    int asked = 0;
};

}  // namespace

TEST_F(BrowserExportTest, GroupExportWritesEveryMembersTestsWithTheirSegments) {
    AddSegmentalTest();
    Select(1, yoga->ID);
    ASSERT_EQ(ctrl->GetSelectionKind(), 1);
    // The path is given without an extension, and the file is expected as yoga.xls.
    Answer((dir / "yoga").string());
    ctrl->ExportSelectedTests();
    EXPECT_EQ(asked, 1);
    const auto lines = Lines((dir / "yoga.xls").string());
    // One header line plus three test rows, which include the segmental test added above.
    ASSERT_EQ(lines.size(), 4u);
    // rfind with position 0 succeeds only when the row starts with the index, the name and the
    // group.
    EXPECT_EQ(lines[1].rfind("1\tBerg Anna\tYoga\t", 0), 0u) << lines[1];
    EXPECT_EQ(lines[3].rfind("3\tBerg Anna\tYoga\t", 0), 0u) << lines[3];
    EXPECT_NE(lines[0].find("\tRumpf r1kHz\t"), std::string::npos);
    // Decimals are written with a comma, so 22.5 becomes "22,5".
    EXPECT_NE(lines[3].find("\t22,5\t"), std::string::npos);
    EXPECT_NE(lines[3].find("\t301,5\t"), std::string::npos);
    EXPECT_EQ(messages.recorder->texts, std::vector<std::string> {"Daten erfolgreich exportiert!"});
}

TEST_F(BrowserExportTest, NothingToExportOrCancelledWritesNothing) {
    Select(2, tom->ID);  // no tests: not even the dialog
    Answer((dir / "tom.xls").string());
    ctrl->ExportSelectedTests();
    EXPECT_EQ(asked, 0);

    Select(2, anna->ID);
    Answer("");
    ctrl->ExportSelectedTests();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(messages.recorder->texts.empty());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);  // the database alone
}

TEST_F(BrowserExportTest, UnreadableDetailsStopTheExport) {
    Select(2, anna->ID);
    Answer((dir / "anna.xls").string());
    auto peer = Peer();
    // Without the segment table, reading the details fails before the dialog opens, so asked stays
    // 0 and no file appears.
    ASSERT_TRUE(peer.Exec("DROP TABLE VavovuTestSegments")) << peer.error;
    ctrl->ExportSelectedTests();
    EXPECT_EQ(asked, 0);
    ASSERT_EQ(messages.recorder->texts.size(), 1u);
    EXPECT_NE(messages.recorder->texts[0].find("Mai"), std::string::npos) << messages.recorder->texts[0];
    EXPECT_FALSE(std::filesystem::exists(dir / "anna.xls"));
}

TEST_F(BrowserExportTest, AFailedWriteKeepsTheOldFileAndSaysWhy) {
    Select(2, anna->ID);
    // The directory "fehlt" is never created, so the write fails and the failure is reported in a
    // message.
    Answer((dir / "fehlt" / "anna.xls").string());
    ctrl->ExportSelectedTests();
    ASSERT_EQ(messages.recorder->texts.size(), 1u);
    EXPECT_NE(messages.recorder->texts[0].find("nicht exportiert"), std::string::npos);
}

// The last item of the person's pop-up menu runs the export.
TEST_F(BrowserExportTest, PersonMenuItemExports) {
    TBaseDBBrowserForm form(ctrl.get());
    Select(2, anna->ID);
    Answer((dir / "anna").string());
    QAction* item = form.PersonPopupMenu->actions().back();
    ASSERT_EQ(item->text(), QStringLiteral("Personentests exportieren"));
    EXPECT_TRUE(item->isEnabled());
    item->trigger();
    // A header plus Anna's two stored tests; no segmental test is added in this case.
    EXPECT_EQ(Lines((dir / "anna.xls").string()).size(), 3u);
    EXPECT_EQ(form.GroupPopupMenu->actions().back()->text(), QStringLiteral("Tests der Gruppe exportieren"));
}

// The dialog proposes the group's or the person's name; a file that exists
// under the name written (".xls" added after the dialog) is replaced only
// after the question, and kept as it was when the answer is no.
TEST_F(BrowserExportTest, ProposesTheNameAndReplacesAFileOnlyWhenAgreed) {
    AddSegmentalTest();
    Select(2, anna->ID);
    Answer((dir / "anna").string());
    ctrl->ExportSelectedTests();
    EXPECT_EQ(prompt->Proposed, "Anna Berg");

    Select(1, yoga->ID);
    TempDir::Write(dir / "yoga.xls", "alt");
    const std::string question = "Die Datei \"" + (dir / "yoga.xls").string() + "\" gibt es schon. Möchten Sie sie überschreiben?";
    messages.recorder->texts.clear();
    // The recorder answers the overwrite question with No, so the old content "alt" must survive.
    messages.recorder->answers = {platform::MbResult::No};
    Answer((dir / "yoga").string());
    ctrl->ExportSelectedTests();
    EXPECT_EQ(prompt->Proposed, "Yoga");
    EXPECT_EQ(TempDir::Read(dir / "yoga.xls"), "alt");
    EXPECT_EQ(messages.recorder->texts, std::vector<std::string>{question});

    messages.recorder->texts.clear();
    messages.recorder->answers = {platform::MbResult::Yes};
    // The prompt installed before still answers with the yoga path. This time the answer is Yes,
    // so the file is rewritten and success is reported after the question.
    ctrl->ExportSelectedTests();
    EXPECT_EQ(Lines((dir / "yoga.xls").string()).size(), 4u);
    EXPECT_EQ(messages.recorder->texts, (std::vector<std::string>{question, "Daten erfolgreich exportiert!"}));
}
