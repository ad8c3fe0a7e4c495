// "Vergleiche" on a group of 6,000 tests against one of 600, in one enciphered
// file: from the command to the comparison view drawn in the browser at the
// laptop's width, the tests' details read from the file. Segmental tests, each
// with six segments and their resistance and phase rows. Prints the times
// (fastest of three rounds, every person's tests already cached), the memory
// the view holds, the labels of the chart's test axis at five widths, the
// ratio and its goal. Fails when a label of the test axis is not drawn whole
// and apart from its neighbours.
#include "analysis/CComparisonCtrl.h"
#include "analysis/TComparisonForm.h"
#include "app/CKyrBMainCtrl.h"
#include "app/NoWindowView.h"
#include "app/PasswordPrompt.h"
#include "browser/CKyrBDBBrowserCtrl.h"
#include "browser/TBaseDBBrowserForm.h"
#include "db/CKyrBDataManager.h"
#include "db/CKyrDatabase_BDE.h"
#include "model/Settings.h"
#include "platform/SecretStore.h"

#include "BenchRegister.h"
#include "support/DrawnAxisLabels.h"
#include "support/StoredSegmentalTests.h"

#include <QApplication>
#include <QChartView>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

constexpr int kTestsPerPerson = 10;
constexpr int kFew = 600, kMany = 6000;
constexpr double kGoal = 12.0;  // many / few: no worse than linear in the tests
constexpr int kRounds = 3;

class NoWindow : public NoWindowView {
public:
    // The large group's comparison puts its progress window up, as the main window does.
    std::unique_ptr<WorkProgress> StartWork(const std::string& text, int steps) override {
        return std::make_unique<WorkProgress>(QString::fromStdString(text), steps);
    }
};

class NoPasswords : public PasswordPrompt {
public:
    std::optional<std::string> AskPassword() override { return std::nullopt; }
    std::optional<NewPassword> AskNewPassword() override { return std::nullopt; }
};

// A group of `tests` segmental tests, ten per person.
void FillGroup(CaKyrDatabase& db, const std::string& name, int tests) {
    CGroupKyrDataCtrl groups(&db);
    CPersonKyrDataCtrl persons(&db);
    db::SqlTransaction tx(db.GetHandle());
    CKyrGroup group;
    group.SetName(name);
    groups.Insert(group);
    std::vector<CKyrPerson> made;
    made.reserve(std::size_t(tests / kTestsPerPerson));
    for (int p = 0; p < tests / kTestsPerPerson; ++p) {
        made.emplace_back(&group);
        made.back().SetLastName("Muster " + std::to_string(p));
        made.back().SetFirstName("Eva");
        made.back().SetSex(p % 2 ? "M" : "F");
        persons.Insert(made.back());
    }
    std::vector<CKyrPerson*> owners;
    for (CKyrPerson& p : made) owners.push_back(&p);
    StoreSegmentalTests(db, owners, tests);
    tx.Commit();
}

long ResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

constexpr int kWidths[] = {640, 1024, 1366, 1920, 3840};
constexpr int kWidthCount = int(std::size(kWidths));

// How many labels the test axis draws at `width`; -1, with the fault on
// standard error, when one is not whole.
int AxisLabels(QWidget& form, int count, int width) {
    form.resize(width, 700);
    auto* view = form.findChild<QChartView*>("CompareGChart");
    if (!view) return -1;
    form.grab();
    const std::string fault = BottomLabelsFault(*view);
    if (!fault.empty()) {
        std::fprintf(stderr, "FAILED: %d tests at %d px: %s\n", count, width, fault.c_str());
        return -1;
    }
    return int(DrawnBottomLabels(*view).size());
}

struct Run {
    double seconds = 1e9;
    long kb = 0;
    int labels[kWidthCount] = {};
};

Run Compare(CKyrBMainCtrl& main, TBaseDBBrowserForm& browser, int groupId, int count) {
    CKyrBDBBrowserCtrl* ctrl = main.GetBrowserCtrl();
    Run best;
    for (int round = 0; round < kRounds; ++round) {
        ctrl->SelectTreeNode(ctrl->TreeModel().FindTreeNode(1, groupId)->index());
        QApplication::processEvents();
        const long before = ResidentKb();
        const auto start = std::chrono::steady_clock::now();
        main.CompareTests();
        QWidget* form = ctrl->DockedController() ? ctrl->DockedController()->GetForm() : nullptr;
        if (!form) return best;
        QApplication::processEvents();
        browser.grab();
        best.seconds = std::min(best.seconds, bench::Seconds(start));
        best.kb = std::max(best.kb, ResidentKb() - before);
        if (round == 0)
            for (int w = 0; w < kWidthCount; ++w) best.labels[w] = AxisLabels(*form, count, kWidths[w]);
        ctrl->CloseDockedView();
        QApplication::processEvents();
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const auto dir = std::filesystem::temp_directory_path() / ("nimbara-comparison-bench-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "config");
    const std::string file = (dir / "kyr.s3db").string();
    std::ofstream(dir / "config" / "settings.ini") << "[Database]\nOptional Path=" << file << "\n";
    Settings settings(dir / "config" / "settings.ini",
                      std::make_shared<platform::FileSecretStore>(dir / "config" / "secrets"));
    settings.Load();
    {
        std::vector<std::uint8_t> key;
        settings.GetDatabaseKey(key);
        auto database = std::make_unique<CKyrDatabase_BDE>("bench");
        database->SetKey(key.data(), int(key.size()));
        if (!database->Open(file)) return 1;
        CKyrBDataManager data(nullptr, std::move(database));  // creates the tables
        FillGroup(*data.GetDatabase(), "Kurs klein", kFew);
        FillGroup(*data.GetDatabase(), "Kurs groß", kMany);
    }
    NoWindow view;
    NoPasswords passwords;
    CKyrBMainCtrl main(&view, settings, passwords);
    if (!main.GetBrowserCtrl()) return 1;
    TBaseDBBrowserForm browser(main.GetBrowserCtrl());
    browser.resize(1366, 700);
    browser.show();
    const auto group = [&](const std::string& name) {
        for (const CKyrGroup& g : main.GetDataManager()->Groups())
            if (g.Name == name) return g.ID;
        return 0;
    };
    const Run few = Compare(main, browser, group("Kurs klein"), kFew);
    const Run many = Compare(main, browser, group("Kurs groß"), kMany);
    std::printf("Comparison of a group, %d vs %d tests (fastest of %d rounds)\n", kMany, kFew, kRounds);
    bool whole = true;
    for (const auto& [count, run] : {std::pair{kFew, few}, std::pair{kMany, many}}) {
        std::printf("  %5d tests: %8.1f ms, %+7.1f MB held by the view\n", count, run.seconds * 1000, run.kb / 1024.0);
        std::printf("               test axis labels, each drawn whole, with the docked view at");
        for (int w = 0; w < kWidthCount; ++w) {
            std::printf(" %d px: %d%s", kWidths[w], run.labels[w], w + 1 < kWidthCount ? "," : "\n");
            whole = whole && run.labels[w] > 0;
        }
    }
    std::printf("  ratio:       %5.2f x  (goal: at most %.0f x; the axis at most a few dozen labels, each whole)\n",
                many.seconds / few.seconds, kGoal);
    if (!whole) std::printf("FAILED: a label of the test axis is cut or missing (above)\n");
    std::filesystem::remove_all(dir);
    return whole ? 0 : 1;
}
