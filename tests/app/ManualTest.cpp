// The user manual: the built PDF (a page per chapter, every chapter title
// found by pdftotext), where "Hilfe Inhalte" finds it, and that it is handed
// to the desktop's opener.
#include "AppTestSupport.h"
#include "app/TMainForm.h"
#include "app/UserManual.h"
#include "platform/StringTable.h"
#include "support/RecordingMessageBox.h"

#include <QImage>
#include <QProcess>
#include <QTest>
#include <algorithm>
#include <cctype>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <sstream>

namespace {

const std::filesystem::path kManual = NIMBARA_MANUAL_PDF;

// Stands for "xdg-open" in `folder`, first in PATH for its lifetime: records
// what it is asked to open and exits with `exitCode` (3 is xdg-open's "no
// program for this file").
class FakeOpener {
public:
    explicit FakeOpener(const std::filesystem::path& folder, int exitCode = 0) : dir_(folder), path_(qgetenv("PATH")) {
        TempDir::Write(dir_ / "xdg-open",
                       "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" + (dir_ / "opened").string() + "\"\nexit " +
                           std::to_string(exitCode) + "\n");
        std::filesystem::permissions(dir_ / "xdg-open", std::filesystem::perms::owner_all);
        qputenv("PATH", QByteArray::fromStdString(dir_.string()) + ":" + path_);
    }
    ~FakeOpener() { qputenv("PATH", path_); }
    // No opener at all on the machine.
    static QByteArray Nowhere() { return "/nonexistent"; }
    std::vector<std::string> Opened() const {
        std::vector<std::string> lines;
        std::ifstream in(dir_ / "opened");
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

private:
    std::filesystem::path dir_;
    QByteArray path_;
};

std::string PdfText(const QStringList& args) {
    QProcess p;
    p.start("pdftotext", args + QStringList{QString::fromStdString(kManual.string()), "-"});
    EXPECT_TRUE(p.waitForFinished(30000)) << "pdftotext did not finish";
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput().toStdString();
}

int PageCount() {
    QProcess p;
    p.start("pdfinfo", {QString::fromStdString(kManual.string())});
    p.waitForFinished(30000);
    const QString info = QString::fromUtf8(p.readAllStandardOutput());
    const auto pages = info.section("Pages:", 1).section('\n', 0, 0).trimmed();
    return pages.toInt();
}

// The title of a chapter: its first line, "# Title".
std::string ChapterTitle(const std::string& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line.rfind("# ", 0) == 0 ? line.substr(2) : "";
}

std::vector<std::string> Chapters() {
    std::vector<std::string> files;
    std::string list = NIMBARA_MANUAL_CHAPTERS;
    for (size_t start = 0, end; start < list.size(); start = end + 1) {
        end = list.find('|', start);
        if (end == std::string::npos) end = list.size();
        files.push_back(list.substr(start, end - start));
    }
    return files;
}

std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs of blanks and line breaks as one blank, none at the ends: a message
// box wraps its lines where the manual does not.
std::string Simplified(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const bool blank = c == ' ' || c == '\n' || c == '\t' || c == '\r';
        if (!blank) out += c;
        else if (!out.empty() && out.back() != ' ') out += ' ';
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// The texts of one source file: its string literals (escapes resolved,
// comments left out), and in `numbers` every number its code names, as a
// string's id does.
void ScanSource(const std::string& s, std::vector<std::string>& literals, std::set<int>& numbers) {
    const auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    for (std::size_t i = 0; i < s.size();) {
        if (s.compare(i, 2, "//") == 0) {
            i = s.find('\n', i);
        } else if (s.compare(i, 2, "/*") == 0) {
            i = s.find("*/", i);
            if (i != std::string::npos) i += 2;
        } else if (s.compare(i, 2, "R\"") == 0 && (i == 0 || !word(s[i - 1]) || s[i - 1] == '8')) {
            const std::size_t open = s.find('(', i);
            const std::string end = ")" + s.substr(i + 2, open - i - 2) + "\"";
            const std::size_t close = s.find(end, open);
            literals.push_back(s.substr(open + 1, close - open - 1));
            i = close + end.size();
        } else if (s[i] == '"') {
            std::string text;
            for (++i; i < s.size() && s[i] != '"'; ++i) {
                if (s[i] != '\\') {
                    text += s[i];
                    continue;
                }
                const char c = s[++i];
                text += c == 'n' ? '\n' : c == 't' ? '\t' : c;
            }
            literals.push_back(text);
            ++i;
        } else if (s[i] == '\'') {  // a character, or a digit separator
            const std::size_t end = s[i + 1] == '\\' ? i + 3 : i + 2;
            i = end < s.size() && s[end] == '\'' ? end + 1 : i + 1;
        } else if (std::isdigit(static_cast<unsigned char>(s[i])) && (i == 0 || !word(s[i - 1]))) {
            std::size_t end = i;
            while (end < s.size() && std::isdigit(static_cast<unsigned char>(s[end]))) ++end;
            if (end - i < 9 && (end == s.size() || !word(s[end]))) numbers.insert(std::stoi(s.substr(i, end - i)));
            i = end;
        } else {
            ++i;
        }
    }
}

// Every text the program can show: the texts of its sources, and those of
// the string table whose number the sources name. The table also holds texts
// that nothing shows any more; a number computed at run time (a base plus
// an offset) names only its base here.
std::vector<std::string> ProgramTexts() {
    std::vector<std::string> texts;
    std::set<int> numbers;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(NIMBARA_SOURCE_DIR)) {
        const auto ext = entry.path().extension();
        if (ext == ".cpp" || ext == ".h") ScanSource(ReadFile(entry.path()), texts, numbers);
    }
    for (const int id : numbers)
        if (platform::HasString(id)) texts.push_back(platform::LoadStr(id));
    for (std::string& text : texts) text = Simplified(text);
    return texts;
}

// The quotations „…“ of a chapter, a quotation inside one kept in it.
std::vector<std::string> Quotations(const std::string& chapter) {
    static const std::string open = "„", close = "“";
    std::vector<std::string> quotes;
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < chapter.size(); ++i) {
        if (chapter.compare(i, open.size(), open) == 0) {
            if (depth++ == 0) start = i + open.size();
        } else if (chapter.compare(i, close.size(), close) == 0 && depth > 0 && --depth == 0) {
            quotes.push_back(chapter.substr(start, i - start));
        }
    }
    return quotes;
}

// True when one of `texts` holds the quotation, each "…" in it standing for
// any text.
bool IsShown(const std::string& quote, const std::vector<std::string>& texts) {
    static const std::string ellipsis = "…";
    std::vector<std::string> parts;
    for (std::size_t start = 0;;) {
        const std::size_t end = quote.find(ellipsis, start);
        const std::string part = Simplified(quote.substr(start, end - start));
        if (!part.empty()) parts.push_back(part);
        if (end == std::string::npos) break;
        start = end + ellipsis.size();
    }
    if (parts.empty()) return true;
    std::string pattern;
    for (const std::string& part : parts) {
        if (!pattern.empty()) pattern += ".*";
        for (const char c : part) {
            if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) pattern += '\\';
            pattern += c;
        }
    }
    const std::regex shown(pattern);
    const std::string& longest = *std::max_element(
        parts.begin(), parts.end(), [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
    return std::any_of(texts.begin(), texts.end(), [&](const std::string& text) {
        return text.find(longest) != std::string::npos && std::regex_search(text, shown);
    });
}

}  // namespace

// Every message the manual quotes is one the program can show, so that a
// changed message cannot leave the manual behind. „…“ quotes the program
// alone: names, examples and other programs' captions go without.
TEST(Manual, QuotesOnlyTextsTheProgramShows) {
    const std::vector<std::string> texts = ProgramTexts();
    int quoted = 0;
    std::string unmatched;
    for (const std::string& chapter : Chapters()) {
        for (const std::string& quote : Quotations(ReadFile(chapter))) {
            ++quoted;
            if (!IsShown(quote, texts))
                unmatched += "\n  " + std::filesystem::path(chapter).filename().string() + ": „" + quote + "“";
        }
    }
    EXPECT_GE(quoted, 30);
    EXPECT_TRUE(unmatched.empty()) << "quoted, but no text of the program:" << unmatched;
}

TEST(Manual, EveryChapterBeginsItsOwnPageUnderItsTitle) {
    ASSERT_TRUE(std::filesystem::is_regular_file(kManual)) << kManual;
    const auto chapters = Chapters();
    ASSERT_GE(chapters.size(), 14u);
    const int pages = PageCount();
    ASSERT_GE(pages, static_cast<int>(chapters.size()));
    // Walk the pages: each chapter's title is the first line of a later page
    // than the chapter before it.
    int page = 0;
    for (const auto& chapter : chapters) {
        const std::string title = ChapterTitle(chapter);
        ASSERT_FALSE(title.empty()) << chapter << " does not start with its title";
        bool found = false;
        while (!found && ++page <= pages) {
            // A long title wraps: compare with the line breaks as blanks.
            const QString text = QString::fromStdString(PdfText({"-f", QString::number(page), "-l", QString::number(page)}));
            found = text.simplified().startsWith(QString::fromStdString(title) + " ");
        }
        EXPECT_TRUE(found) << "no page begins with \"" << title << "\"";
    }
}

TEST(Manual, TextHoldsTheUmlautsAndNoPictureOrMarkupLeftOver) {
    const std::string text = PdfText({});
    EXPECT_NE(text.find("Körperanalyse für Fitnessstudios"), std::string::npos);
    EXPECT_NE(text.find("„Nicht genügend Tests um zu vergleichen!“"), std::string::npos);
    for (const char* markup : {"](", "**", "![", "# "}) EXPECT_EQ(text.find(markup), std::string::npos) << markup;
    // The list selects one test and takes no drop: the manual promises neither.
    for (const char* promise : {"Strg", "Ziehen Sie Tests"}) EXPECT_EQ(text.find(promise), std::string::npos) << promise;
    EXPECT_NE(text.find("In den Sammeltopf legen"), std::string::npos);
}

// The manual that a plain build (and so scripts/run.sh and cmake --install)
// gives the user holds every picture its chapters name; the pictures are
// small enough to live in the repository.
TEST(Manual, TheBuiltManualHoldsEveryPictureItsChaptersName) {
    int named = 0;
    for (const std::string& chapter : Chapters()) {
        std::ifstream in(chapter);
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("![", 0) != 0) continue;
            ++named;
            const std::string file = line.substr(line.find("](") + 2, line.rfind(')') - line.find("](") - 2);
            const auto picture = std::filesystem::path(NIMBARA_MANUAL_PICTURES) / file;
            ASSERT_TRUE(std::filesystem::is_regular_file(picture)) << picture;
            EXPECT_LT(std::filesystem::file_size(picture), 200u * 1024) << picture;
        }
    }
    ASSERT_GE(named, 10);
    QProcess p;
    p.start("pdfimages", {"-list", QString::fromStdString(kManual.string())});
    ASSERT_TRUE(p.waitForFinished(30000));
    const int images = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts).size() - 2;
    EXPECT_EQ(images, named);
}

// A section's first picture stands on the page of the section's title, never
// under the next section's title or alone at the end of its chapter.
TEST(Manual, EverySectionsFirstPictureStandsOnThePageOfItsTitle) {
    std::vector<std::string> titles;  // per picture: its section's title when it is the section's first
    for (const std::string& chapter : Chapters()) {
        std::ifstream in(chapter);
        std::string title;
        bool first = true;
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("# ", 0) == 0 || line.rfind("## ", 0) == 0) {
                title = line.substr(line.find(' ') + 1);
                first = true;
            }
            if (line.rfind("![", 0) != 0) continue;
            titles.push_back(first ? title : std::string());
            first = false;
        }
    }
    QProcess p;
    p.start("pdfimages", {"-list", QString::fromStdString(kManual.string())});
    ASSERT_TRUE(p.waitForFinished(30000));
    QStringList rows = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    rows.erase(rows.begin(), rows.begin() + 2);  // the column titles and the rule
    ASSERT_EQ(rows.size(), qsizetype(titles.size()));
    for (std::size_t i = 0; i < titles.size(); ++i) {
        if (titles[i].empty()) continue;
        const QString page = rows[qsizetype(i)].simplified().section(' ', 0, 0);
        const QString text = QString::fromStdString(PdfText({"-f", page, "-l", page})).simplified();
        EXPECT_TRUE(text.contains(QString::fromStdString(titles[i])))
            << "picture " << i + 1 << " of \"" << titles[i] << "\" on page " << page.toStdString();
    }
}

// What the manual says of the commands is what they do.
TEST(Manual, SaysWhatTheCommandsDo) {
    const QString text = QString::fromStdString(PdfText({})).simplified();
    // "Daten exportieren" writes the docked view; a person's or a group's
    // tests come from the list's menu.
    EXPECT_FALSE(text.contains("Exportiert wird, was angezeigt oder ausgewählt ist"));
    for (const char* item : {"Personentests exportieren", "Tests der Gruppe exportieren", "Testhistorie",
                             "Gruppenhistorie", "Suche jetzt"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(item))) << item;
    // Both ways out of a measurement ask first.
    EXPECT_FALSE(text.contains("verwirft die Eingabe"));
    EXPECT_EQ(text.count(QString::fromUtf8("„Sind Sie sicher dass Sie den Test beenden wollen?“")), 2);
}

// The builder on a chapter of our own: a picture that is there is drawn into
// the PDF, one that is missing is left out with its line and breaks nothing.
TEST(Manual, PicturesThatExistAreDrawnAndMissingOnesLeftOut) {
    TempDir dir;
    TempDir::Write(dir / "chapter.md", "# Kapitel\n\nVorher.\n\n![Da](da.png)\n\n![Fehlt](fehlt.png)\n\nNachher.\n");
    QImage picture(900, 300, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    std::filesystem::create_directories(dir / "pictures");
    ASSERT_TRUE(picture.save(QString::fromStdString((dir / "pictures" / "da.png").string())));
    auto build = [&](const std::filesystem::path& pdf, const std::filesystem::path& pictures) {
        QProcess p;
        p.start(NIMBARA_MANUAL_BUILDER, {QString::fromStdString(pdf.string()), QString::fromStdString(pictures.string()),
                                         QString::fromStdString((dir / "chapter.md").string())});
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    };
    auto images = [](const std::filesystem::path& pdf) {
        QProcess p;
        p.start("pdfimages", {"-list", QString::fromStdString(pdf.string())});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts).size() - 2;  // two header lines
    };
    build(dir / "with.pdf", dir / "pictures");
    build(dir / "without.pdf", dir / "nowhere");
    EXPECT_EQ(images(dir / "with.pdf"), 1);
    EXPECT_EQ(images(dir / "without.pdf"), 0);
    QProcess text;
    text.start("pdftotext", {QString::fromStdString((dir / "without.pdf").string()), "-"});
    text.waitForFinished(30000);
    EXPECT_EQ(QString::fromUtf8(text.readAllStandardOutput()).simplified(), "Kapitel Vorher. Nachher. 1");
}

TEST(Manual, BuildPutsItWhereHilfeInhalteLooks) {
    TempDir dir;  // a data folder without a copy of its own
    const auto programDir = std::filesystem::path(NIMBARA_BINARY).parent_path();
    const auto found = UserManual::Find(programDir);
    ASSERT_TRUE(found.has_value());
    EXPECT_TRUE(std::filesystem::equivalent(*found, kManual));
}

TEST(Manual, InstalledBesideTheProgramsFolderAndASitesOwnCopyWins) {
    TempDir dir;
    const auto prefix = dir / "usr";
    TempDir::Write(prefix / "share" / "nimbara" / UserManual::kFileName, "%PDF installed");
    EXPECT_EQ(UserManual::Find(prefix / "bin"), prefix / "share" / "nimbara" / UserManual::kFileName);
    TempDir::Write(dir / "programs" / UserManual::kFileName, "%PDF site");
    EXPECT_EQ(UserManual::Find(prefix / "bin"), dir / "programs" / UserManual::kFileName);
    EXPECT_EQ(UserManual::Find(dir / "elsewhere"), dir / "programs" / UserManual::kFileName);
}

class ManualCommand : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        TempDir::Write(dir / "config" / "settings.ini",
                       "[Database]\nOptional Path=" + (dir / "db" / "kyr.s3db").string() + "\n");
        std::filesystem::create_directories(dir / "db");
        settings = MakeSettings(dir);
    }
    // Waits until the opener was asked `opened` times and its process has ended
    // (a message it causes is shown by then); false when that did not happen.
    static bool Settle(const FakeOpener& opener, std::size_t opened) {
        return QTest::qWaitFor([&] {
            return opener.Opened().size() >= opened &&
                   QCoreApplication::instance()->findChildren<QProcess*>().isEmpty();
        }, 10000);
    }
    TempDir dir;
    ScopedMessageBox box;
    ScriptedPasswords passwords;
    std::unique_ptr<Settings> settings;
};

TEST_F(ManualCommand, HilfeInhalteHandsTheManualToTheDesktopOpener) {
    const auto manual = dir / "programs" / UserManual::kFileName;
    TempDir::Write(manual, "%PDF-1.4");
    FakeOpener opener(dir / "bin");
    TMainForm form(*settings, passwords);
    form.MenuItem1->trigger();
    ASSERT_TRUE(Settle(opener, 1));
    EXPECT_EQ(opener.Opened(), std::vector<std::string>{manual.string()});
    EXPECT_TRUE(box.recorder->texts.empty());
}

// Without a PDF viewer (the opener finds no program, or there is no opener)
// the trainer is told so in German, with the manual's path.
TEST_F(ManualCommand, NoViewerIsReportedWithTheManualsPath) {
    const auto manual = dir / "programs" / UserManual::kFileName;
    TempDir::Write(manual, "%PDF-1.4");
    const std::string expected = "Es ist kein Programm zum Anzeigen von PDF-Dateien eingerichtet. Bitte lassen Sie "
                                 "einen PDF-Betrachter installieren; die Anleitung liegt hier:\n" + manual.string();
    TMainForm form(*settings, passwords);
    {
        FakeOpener opener(dir / "bin", 3);
        form.MenuItem1->trigger();
        ASSERT_TRUE(Settle(opener, 1));
        EXPECT_EQ(opener.Opened().size(), 1u);
        EXPECT_EQ(box.recorder->texts, std::vector<std::string>{expected});
    }
    box.recorder->texts.clear();
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", FakeOpener::Nowhere());
    form.MenuItem1->trigger();
    qputenv("PATH", path);
    EXPECT_EQ(box.recorder->texts, std::vector<std::string>{expected});
}

TEST_F(ManualCommand, MissingManualIsReportedAndNothingIsOpened) {
    FakeOpener opener(dir / "bin");
    TMainForm form(*settings, passwords);
    form.MenuItem1->trigger();
    // No opener was started that could still ask for it.
    EXPECT_TRUE(QCoreApplication::instance()->findChildren<QProcess*>().isEmpty());
    EXPECT_TRUE(opener.Opened().empty());
    ASSERT_EQ(box.recorder->texts.size(), 1u);
    EXPECT_EQ(box.recorder->texts[0], "KYR Labs Körperanalyse Software Anleitung.pdf nicht gefunden!");
}

