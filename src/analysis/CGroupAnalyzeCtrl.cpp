/*
 * Builds a group's period history from its own copies of the group and the tests. The constructor
 * sorts the tests and computes the weekly statistics and the header, and only then builds the form
 * on this controller. ComputeHistory recomputes for another period kind, and Clock supplies the
 * moment the periods count back from.
 */
#include "analysis/CGroupAnalyzeCtrl.h"

#include "analysis/TGroupHistoryForm.h"
#include "analysis/TestSorting.h"
#include "export/ExportQuantities.h"
#include "export/GroupHistoryExport.h"
#include "model/DBTools.h"

#include <QFrame>
#include "analysis/PageTabs.h"

std::function<platform::TDateTime()> CGroupAnalyzeCtrl::Clock = [] { return platform::Now(); };
CGroupAnalyzeCtrl::ReportFactory CGroupAnalyzeCtrl::GroupReport;

CGroupAnalyzeCtrl::CGroupAnalyzeCtrl(const CKyrGroup& group, CBaseKyrDataManager* dataManager,
                                     const std::vector<CKyrCompleteVavovuTest*>& tests)
    : DataManager(dataManager), Copies(tests) {
    Tests = Copies.Tests();
    group_.emplace(group);
    Group = &*group_;
    // GetFirstPeriod and the exported dates take the first and last test as the earliest and the
    // latest.
    SortTestsByDate();
    ComputeHistory(kWeeks);
    Header = MakeGroupHistoryHeader(*Group, Tests);
    Form = new TGroupHistoryForm(nullptr, this);
    form_ = Form;
}

CGroupAnalyzeCtrl::~CGroupAnalyzeCtrl() { delete form_.data(); }

QWidget* CGroupAnalyzeCtrl::GetForm() { return form_.data(); }

QWidget* CGroupAnalyzeCtrl::GetHeaderPanel() { return form_ ? Form->HeaderPanel : nullptr; }

// The leading :: calls the free function, not this member.
void CGroupAnalyzeCtrl::SortTestsByDate() { ::SortTestsByDate(Tests); }

int CGroupAnalyzeCtrl::CountPersons() const { return int(Group->Persons.size()); }

void CGroupAnalyzeCtrl::ComputeHistory(int kind) {
    Kind = kind;
    // Kind and Today are only set here, together with Statistics, so all three always describe the
    // same computation.
    Today = Clock();
    Statistics = ::ComputeHistory(Tests, kind, Today, DBTools::SIPreferredFlag);
}

int CGroupAnalyzeCtrl::GetFirstPeriod(int kind) const {
    // With no tests, the first period is the current one.
    return Tests.empty() ? GetCurrentPeriod(kind) : PeriodNumber(Tests.front()->Created, kind);
}

// Reads the clock anew, so the result may differ from Today's period when time has passed since
// ComputeHistory.
int CGroupAnalyzeCtrl::GetCurrentPeriod(int kind) const { return PeriodNumber(Clock(), kind); }

CKyrDockableCtrl::ShownRecords CGroupAnalyzeCtrl::Shown() const {
    ShownRecords shown;
    for (const CKyrPerson& person : Group->Persons) shown.Add(person);
    for (const CKyrCompleteVavovuTest* test : Tests) shown.Add(*test);
    return shown;
}

std::unique_ptr<CKyrDockableCtrl> CGroupAnalyzeCtrl::RemainingView(const Register& stored) const {
    const std::vector<CKyrCompleteVavovuTest*> left = StoredTests(Tests, stored);
    if (left.size() < 2) return nullptr;
    CKyrGroup group = *Group;
    for (const CKyrPerson& person : Group->Persons)
        if (!stored.HasPerson(person)) group.RemovePerson(person);
    auto view = std::make_unique<CGroupAnalyzeCtrl>(group, DataManager, left);
    if (form_) {
        // The new view keeps this view's period kind and page.
        view->Form->SetPeriodKind(Form->PeriodKind());
        KeepPage(Form->ViewPC, view->Form->ViewPC);
    }
    return view;
}

// The group report has no chooser of printed items.
void CGroupAnalyzeCtrl::Print(bool preview) {
    if (!form_) return;
    PrintReport(preview, Form->ViewPC, [this] { return GroupReport ? GroupReport(*this) : nullptr; },
                [this] { Form->ViewPCChange(); });
}

bool CGroupAnalyzeCtrl::Export() {
    return ExportWith([this](bool spss, ExportFormat format) {
        // The dates in the regional form of the file's numbers.
        const auto date = [&](bool latest) {
            // Tests are in creation order, so front is the earliest and back the latest; with no
            // tests, both dates are empty.
            return Tests.empty() ? std::string()
                                 : ExportDateTimeText(format, (latest ? Tests.back() : Tests.front())->Created);
        };
        const GroupHistoryViewTexts view {Header.GroupName,   date(false),      date(true),
                                          Header.PersonCount, Header.TestCount, Form ? Form->Grid : TextGrid {}};
        return GroupHistoryExport(view, *Group, format, spss);
    });
}
