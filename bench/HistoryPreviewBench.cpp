// "Druck Vorschau" of a long history: 2,000 weekly tests of one person against
// 200, from the print command to the shown preview, with eight charts chosen
// and with none. The difference of the two is what the charts cost; the rest
// is the table of one row per test, which grows with the tests by nature.
// Prints the times (fastest of seven rounds), the ratios and their goal.
#include "analysis/CAnalyzeCtrl.h"
#include "analysis/TViewAllForm.h"
#include "model/CKyrGroup.h"
#include "model/Settings.h"
#include "platform/DateTime.h"
#include "reports/Reports.h"
#include "reports/TFKyrReportPreviewForm.h"
#include "reports/TPrintItemsForm.h"

#include <QApplication>
#include <QPrinter>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kFew = 200, kMany = 2000;
constexpr double kGoal = 2.0;  // many / few, charts and preview
constexpr int kRounds = 7;

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Weekly tests whose values wander, with every quantity the history charts.
std::vector<std::unique_ptr<CKyrCompleteVavovuTest>> History(CKyrPerson& person, int count) {
    std::vector<std::unique_ptr<CKyrCompleteVavovuTest>> tests;
    for (int i = 0; i < count; ++i) {
        auto t = std::make_unique<CKyrCompleteVavovuTest>(&person);
        t->SetName("Woche " + std::to_string(i + 1));
        t->SetCreated(platform::EncodeDate(1990, 1, 1) + 7.0 * i);
        t->SetModel("VB-620");
        t->SetGender("F");
        t->SetAgeInTest(30 + i / 52);
        t->SetHeight(170);
        t->SetWeight(70 + 8 * std::sin(i * 0.05) + (i % 7) * 0.3);
        t->SetFatPercent(25 + 5 * std::cos(i * 0.03));
        t->SetFatMass(17.5 + (i % 11) * 0.2);
        t->SetFFM(52.5 - (i % 13) * 0.2);
        t->SetTBW(38 + (i % 9) * 0.3);
        t->SetBMI(24 + (i % 17) * 0.1);
        t->SetBMR(6500 + (i % 300));
        t->SetImpedance(480 + i % 60);
        t->SetVisceralScore(5 + i % 6);
        t->SetMetabolicAge(30 + i % 20);
        t->SetWaistCircum(80 + i % 10);
        t->SetHipCircum(100);
        t->SetMuscleMass(48 + (i % 15) * 0.2);
        t->SetECW(16 + (i % 5) * 0.1);
        t->SetICW(22);
        tests.push_back(std::move(t));
    }
    return tests;
}

TFKyrReportPreviewForm* OpenPreview() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<TFKyrReportPreviewForm*>(w); p && p->isVisible()) return p;
    return nullptr;
}

struct Run {
    double seconds = 1e9;
    int pages = 0;
};

// From the print command to the first page on screen; the chooser answers at once.
Run PreviewOnce(CAnalyzeCtrl& ctrl, int charts) {
    TPrintItemsForm::Choose = [charts](PrintItems& items, bool) {
        for (std::size_t i = 0; i < items.Items.size(); ++i) items.SetChecked(i, int(i) < charts);
        return true;
    };
    Run run;
    const auto start = std::chrono::steady_clock::now();
    ctrl.Print(true);
    TFKyrReportPreviewForm* preview = OpenPreview();
    if (!preview) return run;
    QApplication::processEvents();
    preview->grab();
    run.seconds = Seconds(start);
    run.pages = preview->PageCount();
    preview->close();
    QApplication::processEvents();
    return run;
}

// The fastest of the rounds, with and without charts in turn, so that a
// busy moment of the machine weighs on both alike.
void Preview(CAnalyzeCtrl& ctrl, Run& withCharts, Run& withoutCharts) {
    for (int round = 0; round < kRounds; ++round) {
        const Run with = PreviewOnce(ctrl, 8), without = PreviewOnce(ctrl, 0);
        if (with.seconds < withCharts.seconds) withCharts = with;
        if (without.seconds < withoutCharts.seconds) withoutCharts = without;
    }
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    InstallReports(printer);
    Settings::GetInstance().SetCompanyName("Fitness Nord");

    CKyrGroup group;
    group.SetName("Studio");
    CKyrPerson person(&group);
    person.SetLastName("Lang");
    person.SetFirstName("Erika");
    person.SetSex("F");
    person.SetHeight(170);
    Run preview[2], table[2];
    const int counts[2] = {kFew, kMany};
    for (int k = 0; k < 2; ++k) {
        auto owned = History(person, counts[k]);
        std::vector<CKyrCompleteVavovuTest*> tests;
        for (auto& t : owned) tests.push_back(t.get());
        CAnalyzeCtrl ctrl(tests, &person, nullptr);
        ctrl.AllForm->resize(1366, 600);
        Preview(ctrl, preview[k], table[k]);
    }
    const double charts[2] = {preview[0].seconds - table[0].seconds, preview[1].seconds - table[1].seconds};
    std::printf("History preview, %d vs %d tests (fastest of %d rounds)\n", kMany, kFew, kRounds);
    for (int k = 0; k < 2; ++k)
        std::printf("  %5d tests: preview with 8 charts %8.1f ms (%d pages), without charts %8.1f ms, charts %8.1f ms\n",
                    counts[k], preview[k].seconds * 1000, preview[k].pages, table[k].seconds * 1000,
                    charts[k] * 1000);
    std::printf("  charts:             %5.2f x  (goal: at most %.0f x)\n", charts[1] / std::max(charts[0], 1e-6), kGoal);
    std::printf("  whole preview:      %5.2f x  (goal: at most %.0f x; the table of one row per test grows with the tests)\n",
                preview[1].seconds / preview[0].seconds, kGoal);
    return 0;
}
