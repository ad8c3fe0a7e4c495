// Exporting 10,000 tests of a group (every column: optional values, phase
// angles, five segments with resistances) against writing the same bytes with
// one write call, each into a file of its own, in the same run. Both sides
// flush the file to disk, as the export's atomic save does. Prints both times
// (fastest of five rounds) and their ratio beside the goal.
#include "export/BrowserTestsExport.h"
#include "export/ExportFile.h"
#include "model/CKyrGroup.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Each test is built by MakeTests, and the same list feeds both the timed export and the bytes of
// the one-call baseline.
constexpr int kTests = 10000;
// The goal only picks the word "ok" or "MISSED" in the printed line; main returns 0 either way.
constexpr double kGoal = 2.0;  // export / one write call
constexpr int kRounds = 5;

// Uses the steady clock, so a change of the system time during a round does not distort the
// measured span.
double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Values depend on the segment type and on i, so the printed numbers differ from test to test. For
// example, type 2 and i = 20 give r = 300.04 + 2 + 20 % 13 = 309.04.
SegmentPtr Segment(int type, int i) {
    auto s = std::make_shared<CKyrSegmentVavovuTest>(nullptr);
    s->SetType(type);
    s->SetFatPercent(20.25f + type + i % 7);
    s->SetFatMass(2.5f + type * 0.37f);
    s->SetFFM(8.75f + type * 0.61f);
    s->SetMuscleMass(10.05f + type);
    s->SetImpedance(200 + 10 * type);
    const float r = 300.04f + type + i % 13;
    s->SetResistance(std::make_shared<CKyrResistance>(s.get(), r, r - 10.1f, r - 20.5f, r - 30.3f, r - 40.7f,
                                                      r - 50.55f, -10.1f, -20.5f, -30.3f, -25.25f, -15.7f, -5.2f));
    s->SetPhase(std::make_shared<CKyrPhase>(s.get(), 5.35f + 0.1f * type));
    return s;
}

// Every test points at the group's first person. The caller must add at least one person before
// calling, or front() has nothing to return.
std::vector<CKyrCompleteVavovuTest> MakeTests(CKyrGroup& group) {
    std::vector<CKyrCompleteVavovuTest> tests;
    tests.reserve(kTests);
    for (int i = 0; i < kTests; ++i) {
        CKyrPerson* person = &group.Persons.front();
        CKyrCompleteVavovuTest t(person);
        t.SetName("Test " + std::to_string(i));
        t.SetCreated(44000.0 + i * 0.37);
        t.SetSupervisor("Trainerin Jürgens");
        t.SetGender(i % 2 ? "M" : "F");
        t.SetBodyType(i % 3);
        t.SetAgeInTest(20 + i % 50);
        t.SetHeight(160 + i % 40);
        t.SetWeight(55.0 + (i % 500) * 0.13);
        t.SetFatPercent(15.05 + (i % 200) * 0.11);
        t.SetFatMass(12.3 + (i % 100) * 0.07);
        t.SetFFM(45.6 + (i % 100) * 0.09);
        t.SetTBW(33.3 + (i % 50) * 0.21);
        t.SetBMI(19.5 + (i % 90) * 0.1);
        t.SetBMR(6500.7 + i % 900);
        t.SetBoneMass(2.45 + (i % 10) * 0.1);
        t.SetImpedance(480 + i % 100);
        t.SetVisceralScore(i % 15);
        t.SetMetabolicAge(20 + i % 40);
        t.SetWaistCircum(80 + i % 20);
        t.SetHipCircum(95 + i % 10);
        t.SetMuscleMass(40.5 + (i % 30) * 0.3);
        t.SetECW(14.2 + (i % 9) * 0.1);
        t.SetICW(21.1 + (i % 9) * 0.1);
        t.SetLegMuscleScore(i % 5);
        t.SetMuscleMassBalanceA(i % 3 - 1);
        t.SetMuscleMassBalanceL(i % 3 - 1);
        // Sets six segments, one for each type from 0 through 5, so every test carries full
        // segment data.
        for (int type = 0; type <= 5; ++type) t.SetSegmentOfType(type, Segment(type, i));
        tests.push_back(t);
    }
    return tests;
}

// Counts a short write as failure instead of retrying. Because ok is computed before close, the
// descriptor is closed even when the write or fsync fails.
bool WriteOnce(const std::string& path, const std::string& bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    const bool ok = write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size()) && fsync(fd) == 0;
    return close(fd) == 0 && ok;
}

}  // namespace

int main() {
    CKyrGroup group;
    group.SetName("Studio Süd");
    CKyrPerson person(&group);
    person.SetLastName("Müller");
    person.SetFirstName("Zoë");
    group.AddPerson(person);
    // The list holds pointers into this vector. The vector is const, so those pointers stay valid
    // for the rest of main.
    const std::vector<CKyrCompleteVavovuTest> tests = MakeTests(group);
    std::vector<const CKyrCompleteVavovuTest*> list;
    for (const auto& t : tests) list.push_back(&t);

    // The process id in the folder name keeps two runs at the same time from writing into the same
    // files.
    const auto dir = std::filesystem::temp_directory_path() / ("nimbara-export-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    // Built once, outside any timing, so the baseline writes exactly the bytes that one export
    // produces.
    const std::string bytes = BrowserTestsExport(list, true).Bytes();

    // buildOfBest keeps the build time of the fastest export round, so the printed split into
    // building and saving comes from that same round.
    double exportBest = 1e9, writeBest = 1e9, buildOfBest = 0;
    for (int round = 0; round < kRounds; ++round) {
        auto start = std::chrono::steady_clock::now();
        if (!WriteOnce((dir / "once.xls").string(), bytes)) return 1;
        writeBest = std::min(writeBest, Seconds(start));

        start = std::chrono::steady_clock::now();
        // The export's build is timed on its own before the save, so the printed save time is the
        // total minus this part.
        const ExportText text = BrowserTestsExport(list, true);
        const double built = Seconds(start);
        std::string error;
        if (!SaveExportFile((dir / "export.xls").string(), text, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        // A round becomes the best when its whole time (build plus save) beats all earlier rounds.
        if (Seconds(start) < exportBest) {
            exportBest = Seconds(start);
            buildOfBest = built;
        }
    }
    std::filesystem::remove_all(dir);
    const double ratio = exportBest / writeBest;
    // The saved time is derived, not measured: exportBest minus buildOfBest.
    std::printf("export of %d tests (%zu bytes): %.1f ms (text built in %.1f ms, saved in %.1f ms); "
                "one write call: %.1f ms; ratio %.2f (goal <= %.1f) %s\n",
                kTests, bytes.size(), exportBest * 1e3, buildOfBest * 1e3, (exportBest - buildOfBest) * 1e3,
                writeBest * 1e3, ratio, kGoal, ratio <= kGoal ? "ok" : "MISSED");
    return 0;
}
