// The browser's search of the whole database, clicked in the shown form, on a
// register of 1,000 persons with 10,000 tests and one of 10,000 persons with
// 100,000 tests (22 groups each), in the same run:
// 1. A text that every test matches: the large register against the small one
//    (goal: at most 12 times, the growth of the hits).
// 2. A person's name (search kind "alle", so every person's tests are looked
//    at too) as the first search after the start, against the same search
//    repeated (goal: at most 1.5 times: the first search pays nothing the
//    start left over).
// The start (data manager, browser and tree, until the window shows) is
// printed beside them, and the reading of every person's tests that follows
// it in steps while the window waits for the user.
#include "BenchRegister.h"
#include "NoMainCtrl.h"
#include "browser/CKyrBDBBrowserCtrl.h"
#include "browser/TBaseDBBrowserForm.h"
#include "browser/TSearchPanel.h"
#include "db/CKyrBDataManager.h"
#include "db/CKyrDatabase_BDE.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kGroups = 22;
constexpr int kTestsPerPerson = 10;

struct Figures {
    double start = 0, preload = 0, allTests = 0, firstName = 0, repeatedName = 0;
    int rows = 0;
};

std::string MakeFile(const std::filesystem::path& dir, int persons) {
    const std::string file = (dir / ("kyr" + std::to_string(persons) + ".s3db")).string();
    auto database = std::make_unique<CKyrDatabase_BDE>("bench");
    if (!database->Open(file)) std::exit(1);
    CKyrBDataManager data(nullptr, std::move(database));  // creates the tables
    bench::FillRegister(*data.GetDatabase(), kGroups, persons, kTestsPerPerson);
    DatabaseEvents::GetInstance().Detach(data.GetDatabase());
    return file;
}

// From the click to the shown result: the search may go on after the click
// returns, while "Suche stoppen" is enabled.
double Search(TBaseDBBrowserForm& form, const char* text, int kind) {
    form.SearchPanel->SearchNameEdit->setText(QString::fromUtf8(text));
    form.SearchPanel->SearchTypeComboBox->setCurrentIndex(kind);
    const auto start = Clock::now();
    form.SearchPanel->SearchNowButton->click();
    while (form.SearchPanel->StopSearchButton->isEnabled()) QApplication::processEvents();
    QApplication::processEvents();
    return bench::Seconds(start);
}

Figures Measure(const std::string& file, int round) {
    Figures f;
    const auto start = Clock::now();
    auto database = std::make_unique<CKyrDatabase_BDE>("bench");
    if (!database->Open(file)) std::exit(1);
    auto data = std::make_unique<CKyrBDataManager>(nullptr, std::move(database));
    bench::NoMainCtrl main;
    auto ctrl = std::make_unique<CKyrBDBBrowserCtrl>(data.get(), &main);
    ctrl->EnableTriggerTimer(false);
    auto form = std::make_unique<TBaseDBBrowserForm>(ctrl.get());
    form->resize(1366, 700);
    form->show();
    ctrl->BuildTree(-1);
    ctrl->OnModeButtonClick(CaKyrDBBrowserCtrl::ModeSearch, true);
    QApplication::processEvents();
    f.start = bench::Seconds(start);
    const auto waiting = Clock::now();
    ctrl->PreloadTests();  // as the main controller does once the tree shows
    while (ctrl->PreloadingTests()) QApplication::processEvents();
    f.preload = bench::Seconds(waiting);

    // Each round names another person, so no search finds what an earlier one found.
    const std::string name = "Müller " + std::to_string(round * 7);
    f.firstName = Search(*form, name.c_str(), 0);
    f.repeatedName = Search(*form, name.c_str(), 0);
    f.allTests = Search(*form, "Test", 3);
    f.rows = ctrl->ListModel().rowCount();
    form.reset();
    ctrl.reset();
    DatabaseEvents::GetInstance().Detach(data->GetDatabase());
    return f;
}

// The fastest of three rounds of each figure: the machine is shared.
Figures Best(const std::string& file) {
    Figures best = Measure(file, 0);
    for (int r = 1; r < 3; ++r) {
        const Figures f = Measure(file, r);
        best.start = std::min(best.start, f.start);
        best.preload = std::min(best.preload, f.preload);
        best.allTests = std::min(best.allTests, f.allTests);
        best.firstName = std::min(best.firstName, f.firstName);
        best.repeatedName = std::min(best.repeatedName, f.repeatedName);
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const auto dir = std::filesystem::temp_directory_path() / "nimbara-search-bench";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    setenv("NIMBARA_CONFIG_DIR", dir.c_str(), 1);

    const Figures small = Best(MakeFile(dir, 1000));
    const Figures large = Best(MakeFile(dir, 10000));
    for (const auto& [label, f] : {std::pair{"1,000 persons, 10,000 tests", small},
                                   std::pair{"10,000 persons, 100,000 tests", large}}) {
        std::printf("%s (fastest of 3 rounds)\n", label);
        std::printf("  start:                   %8.1f ms\n", f.start * 1000);
        std::printf("  then, while it waits:    %8.1f ms\n", f.preload * 1000);
        std::printf("  every test (%6d rows): %8.1f ms\n", f.rows, f.allTests * 1000);
        std::printf("  a name, first search:    %8.1f ms\n", f.firstName * 1000);
        std::printf("  a name, repeated:        %8.1f ms\n", f.repeatedName * 1000);
    }
    std::printf("ratio every test, 100,000 / 10,000 tests: %.2f (goal: at most 12)\n", large.allTests / small.allTests);
    std::printf("ratio first / repeated name search, 100,000 tests: %.2f (goal: at most 1.5)\n",
                large.firstName / large.repeatedName);
    std::filesystem::remove_all(dir);
    return 0;
}
