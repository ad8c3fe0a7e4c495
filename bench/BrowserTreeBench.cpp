// Building the browser tree for 1,000 groups and 10,000 persons, against loading
// the same groups and persons from the database in the same run. Prints both
// times and their ratio, without and with the form's tree view attached.
#include "BenchRegister.h"
#include "NoMainCtrl.h"
#include "browser/CKyrBDBBrowserCtrl.h"
#include "browser/TBaseDBBrowserForm.h"
#include "db/CGroupKyrDataCtrl.h"
#include "db/CKyrBDataManager.h"
#include "db/CKyrDatabase_BDE.h"
#include "db/CPersonKyrDataCtrl.h"
#include "db/Sql.h"

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kGroups = 1000;
constexpr int kPersons = 10000;
// Every timing below is the total over this many rounds divided by it, so each printed figure is a
// mean per round rather than the fastest run.
constexpr int kRounds = 5;

}  // namespace

int main(int argc, char** argv) {
    // This is set before the QApplication exists so that Qt picks the offscreen platform, and the
    // form can then be shown without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const auto dir = std::filesystem::temp_directory_path() / "nimbara-browser-bench";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "kyr.s3db").string();
    auto database = std::make_unique<CKyrDatabase_BDE>("bench");
    if (!database->Open(file)) return 1;
    CKyrBDataManager data(nullptr, std::move(database));  // creates the tables
    // Zero tests per person means only groups and persons are stored, ten persons per group taken
    // in turn. These are the same rows that Reload reads and the tree is built from.
    bench::FillRegister(*data.GetDatabase(), kGroups, kPersons, 0);

    auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < kRounds; ++r) data.Reload();
    const double load = bench::Seconds(start) / kRounds;

    bench::NoMainCtrl main;
    CKyrBDBBrowserCtrl ctrl(&data, &main);
    ctrl.EnableTriggerTimer(false);
    start = std::chrono::steady_clock::now();
    for (int r = 0; r < kRounds; ++r) ctrl.BuildTree(-1);
    const double build = bench::Seconds(start) / kRounds;

    TBaseDBBrowserForm form(&ctrl);
    form.show();
    start = std::chrono::steady_clock::now();
    // Events are processed inside each round, so the time the shown tree view takes to take in the
    // rebuilt tree counts toward that round.
    for (int r = 0; r < kRounds; ++r) {
        ctrl.BuildTree(-1);
        QApplication::processEvents();
    }
    const double shown = bench::Seconds(start) / kRounds;

    std::printf("%d groups, %d persons (mean of %d rounds)\n", kGroups, kPersons, kRounds);
    std::printf("  load from the database:   %8.1f ms\n", load * 1000);
    // Both tree times are given relative to the load. For example, a 20 ms load and a 30 ms build
    // print 1.50 x.
    std::printf("  build the tree:           %8.1f ms  (%.2f x load)\n", build * 1000, build / load);
    std::printf("  build with the tree view: %8.1f ms  (%.2f x load)\n", shown * 1000, shown / load);
    std::filesystem::remove_all(dir);
    return 0;
}
