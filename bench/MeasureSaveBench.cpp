// From the last byte of a result line on the pseudo-terminal to the saved test
// listed under its person: the measurement thread reads and parses the line,
// the dialog's poll sees the result (polled every millisecond here instead of
// the dialog's 250 ms, whose wait is the same for any file), the test is stored
// with its segments, resistances and phase angles, the person's weight updated
// and the test added to the browser's list. On a file of 100,000 tests, and on
// an empty file in the same run as the baseline; on both again after another
// program switched them to WAL mode, where each save also empties the WAL.
// Prints the fastest of five rounds beside the line's time on the wire at 9600
// baud; the goal is under a tenth of it.
#include "../tests/devices/AnalyserSimulator.h"
#include "BenchRegister.h"
#include "NoMainCtrl.h"
#include "browser/CKyrBDBBrowserCtrl.h"
#include "db/CKyrBDataManager.h"
#include "db/CKyrDatabase_BDE.h"
#include "db/Sql.h"
#include "measure/CKyrTestCtrl.h"
#include "model/DBTools.h"
#include "model/Settings.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

namespace {

constexpr int kRounds = 5;
constexpr double kBaud = 9600;

// The dialog without a window: saves under the proposed name.
class HeadlessView : public measure::TestView {
public:
    void ShowStep(int) override {}
    void ShowPerson(const measure::PersonLabels&) override {}
    void ShowPorts(const std::vector<std::string>&, int) override {}
    void ShowClothesWeight(const std::string&, const std::string&) override {}
    void SetStatusText(const std::string&) override {}
    void ShowResults(const std::vector<measure::ResultRow>&, bool m) override { measured = m; }
    void SetContinueButton(bool, const std::string&) override {}
    void SetMeasureTimer(bool) override {}
    void PlayBeep(measure::Beep) override {}
    bool RunSaveDialog(measure::SaveEntries&) override { return true; }
    void CloseDialog() override { closed = true; }
    bool measured = false, closed = false;
};

// A VM-890 line with every segment, six frequencies and the phase angles.
std::string ResultLine() {
    std::string line = "{0,16,~0,1,~1,1,~2,1,MO,\"VM-890\",ID,\"0000000001\",St,0,Da,\"12/03/2021\",TI,\"10:15\","
                       "Bt,0,GE,1,AG,35,Hm,175.0,Pt,1.5,Wk,72.5,FW,20.1,fW,14.2,MW,56.3,mW,53.4,wW,41.2,MI,23.0,"
                       "IF,7,rb,6900,rA,30,";
    for (const char s : std::string("RLrlT")) {
        const std::string g(1, s);
        line += "F" + g + ",20.5,f" + g + ",2.5,M" + g + ",9.5,m" + g + ",8.5,S" + g + ",1,s" + g + ",2,";
    }
    for (const char path : std::string("HLRlrF")) {
        for (const char r : std::string("aGRJLi")) line += std::string{r, path} + ",301.5,";
        for (const char x : std::string("cHXKQj")) line += std::string{x, path} + ",21.5,";
        line += std::string{'p', path} + ",6.5,";
    }
    return line + "CS,3A\n";
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// One measurement on the open file; seconds from the last byte to the listed test.
double MeasureOnce(CKyrBDataManager& data, CKyrBDBBrowserCtrl& browser, CKyrPerson& person,
                   AnalyserSimulator& sim, const std::string& line) {
    HeadlessView view;
    measure::CKyrTestCtrl ctrl(view, data, person);
    ctrl.SetPortLister([&sim] { return std::vector<std::string>{sim.PortPath()}; });
    ctrl.Begin();
    measure::TestSettingsInputs in;
    in.ControlIndex = 1;  // by hand: the thread listens at once
    in.Port = sim.PortPath();
    ctrl.ContinueClicked(in);
    ctrl.ContinueClicked(in);
    if (!ctrl.Protocol()) return -1;
    while (ctrl.Protocol()->State != ProtocolState::WaitingForResult)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the thread sits in its read
    sim.Send(line);
    const auto lastByte = std::chrono::steady_clock::now();
    while (!view.measured) {
        ctrl.MeasureTimerTick();
        if (!view.measured) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (Seconds(std::chrono::steady_clock::now() - lastByte) > 30) return -1;
    }
    ctrl.ContinueClicked(in);  // "Sichern"
    if (!ctrl.Saved()) return -1;
    browser.AddTestToList(*ctrl.Test());
    return Seconds(std::chrono::steady_clock::now() - lastByte);
}

// The fastest of the rounds on a file with `otherTests` tests of other persons,
// in rollback or in WAL mode.
double Run(const std::filesystem::path& dir, int otherTests, const std::string& line, bool wal) {
    const std::string file =
        (dir / ("kyr-" + std::to_string(otherTests) + (wal ? "-wal" : "") + ".s3db")).string();
    std::vector<std::uint8_t> key;
    Settings::GetInstance().GetDatabaseKey(key);
    {
        CKyrDatabase_BDE db("Kyr Database v.2.0");
        db.SetKey(key.data(), static_cast<int>(key.size()));
        if (!db.Open(file) || !db.IsReadable()) return -1;
        bench::FillRegister(db, 100, otherTests ? 10000 : 1, otherTests / 10000);
        if (wal && !db::ExecSql(db.GetHandle(), "PRAGMA journal_mode = WAL;")) return -1;
    }
    auto database = std::make_unique<CKyrDatabase_BDE>("Kyr Database v.2.0");
    database->SetKey(key.data(), static_cast<int>(key.size()));
    if (!database->Open(file)) return -1;
    CKyrBDataManager data(nullptr, std::move(database));
    bench::NoMainCtrl main;
    CKyrBDBBrowserCtrl browser(&data, &main);
    data.SetBrowser(&browser);
    browser.EnableTriggerTimer(false);
    browser.BuildTree(-1);
    CKyrPerson* person = &data.FirstGroup()->Persons.front();
    person->SetHeight(175);
    browser.SelectTreeNode(browser.TreeModel().FindTreeNode(2, person->ID)->index());
    AnalyserSimulator sim;
    sim.Run();
    double best = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        person->SetWeight(round % 2 ? 70000 : 80000);  // the weight is written each time
        const double s = MeasureOnce(data, browser, *person, sim, line);
        if (s < 0) return -1;
        best = std::min(best, s);
    }
    return best;
}

class QuietMessages : public platform::MessageBoxService {
public:
    platform::MbResult Show(const std::string& text, const std::string&, platform::MbButtons, platform::MbIcon) override {
        std::fprintf(stderr, "message: %s\n", text.c_str());
        return platform::MbResult::Ok;
    }
};

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::SetMessageBoxService(std::make_shared<QuietMessages>());
    const auto dir = std::filesystem::temp_directory_path() / "nimbara-measure-bench";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    setenv("NIMBARA_CONFIG_DIR", dir.c_str(), 1);
    Settings::GetInstance().SetDefaultModel("VM-890");
    DBTools::SIPreferredFlag = true;

    const std::string line = ResultLine();
    const double wire = static_cast<double>(line.size()) * 10 / kBaud;
    const double empty = Run(dir, 0, line, false);
    const double full = Run(dir, 100000, line, false);
    const double emptyWal = Run(dir, 0, line, true);
    const double fullWal = Run(dir, 100000, line, true);
    std::filesystem::remove_all(dir);
    if (empty < 0 || full < 0 || emptyWal < 0 || fullWal < 0) {
        std::printf("a measurement did not complete\n");
        return 1;
    }
    std::printf("result line: %zu bytes, %.1f ms on the wire at 9600 baud\n", line.size(), wire * 1000);
    std::printf("last byte to listed test, empty file:         %.1f ms\n", empty * 1000);
    std::printf("last byte to listed test, 100,000 tests:      %.1f ms  (%.2f of the empty file's)\n", full * 1000,
                full / empty);
    std::printf("in WAL mode, empty file:                      %.1f ms  (%.2f of rollback mode's)\n", emptyWal * 1000,
                emptyWal / empty);
    std::printf("in WAL mode, 100,000 tests:                   %.1f ms  (%.2f of rollback mode's)\n", fullWal * 1000,
                fullWal / full);
    std::printf("share of the wire time: %.3f, in WAL mode %.3f (goal: under 0.100)\n", full / wire, fullWal / wire);
    return 0;
}
