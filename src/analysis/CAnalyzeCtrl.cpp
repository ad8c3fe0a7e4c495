/*
 * Drives the two analysis modes: a single test in a TViewSingleForm, or a person's date-sorted
 * tests in a TViewAllForm; each constructor creates one of the two. The controller keeps its
 * records in TestCopies, builds reports through the static factories, and gathers the texts the
 * form shows into the structures the export functions write. After records are removed,
 * RemainingView builds a fresh history controller over the tests still stored.
 */
#include "analysis/CAnalyzeCtrl.h"

#include "analysis/TViewAllForm.h"
#include "analysis/TViewSingleForm.h"
#include "analysis/TestSorting.h"
#include "export/ExportQuantities.h"
#include "export/HistoryExport.h"
#include "export/SingleTestExport.h"
#include "model/Settings.h"

#include <QComboBox>
#include <QFrame>
#include "analysis/PageTabs.h"

// These factories start empty; while one is unset, Print hands PrintReport a null report, and
// nothing is printed.
CAnalyzeCtrl::ReportFactory CAnalyzeCtrl::SingleReport;
CAnalyzeCtrl::ReportFactory CAnalyzeCtrl::VM810Report;
CAnalyzeCtrl::ReportFactory CAnalyzeCtrl::HistoryReport;

CAnalyzeCtrl::CAnalyzeCtrl(std::unique_ptr<CKyrCompleteVavovuTest> test, CBaseKyrDataManager* dataManager)
    : DataManager(dataManager) {
    Test = Copies.Adopt(std::move(test));
    SingleForm = new TViewSingleForm(nullptr, this);
    form_ = SingleForm;
}

CAnalyzeCtrl::CAnalyzeCtrl(const std::vector<CKyrCompleteVavovuTest*>& tests, CKyrPerson* person,
                           CBaseKyrDataManager* dataManager)
    : DataManager(dataManager), Copies(tests) {
    Person = Copies.CopyOf(person);
    Tests = Copies.Tests();
    SortTestsByDate();
    AllForm = new TViewAllForm(nullptr, this);
    form_ = AllForm;
}

// form_ is a QPointer, so a form already deleted elsewhere reads as null here and is not deleted
// twice.
CAnalyzeCtrl::~CAnalyzeCtrl() { delete form_.data(); }

QWidget* CAnalyzeCtrl::GetForm() { return form_.data(); }

QWidget* CAnalyzeCtrl::GetHeaderPanel() {
    if (!form_) return nullptr;
    // Only one of the two forms exists, chosen by the constructor.
    return SingleForm ? SingleForm->HeaderPanel : AllForm->HeaderPanel;
}

void CAnalyzeCtrl::SetTests(const std::vector<CKyrCompleteVavovuTest*>& tests) {
    Tests = tests;
    SortTestsByDate();
}

void CAnalyzeCtrl::SortTestsByDate() { ::SortTestsByDate(Tests); }

// A history whose every test the user took out of it still names its person.
CKyrDockableCtrl::ShownRecords CAnalyzeCtrl::Shown() const {
    ShownRecords shown;
    const CKyrPerson* person = Test ? Test->Person : Person;
    if (person) shown.Add(*person);
    // A single test yields itself; otherwise every history test is listed, and an empty history
    // still yields its person.
    for (const CKyrCompleteVavovuTest* test : Test ? std::vector{Test} : Tests) shown.Add(*test);
    return shown;
}

std::unique_ptr<CKyrDockableCtrl> CAnalyzeCtrl::RemainingView(const Register& stored) const {
    // There is no replacement for a single test, or when the history's person is no longer stored;
    // the new controller copies the remaining tests for itself.
    if (Test || (Person && !stored.HasPerson(*Person))) return nullptr;
    const std::vector<CKyrCompleteVavovuTest*> left = StoredTests(Tests, stored);
    if (left.size() < 2) return nullptr;
    auto view = std::make_unique<CAnalyzeCtrl>(left, Person, DataManager);
    // form_ may be gone, so the old page is read only while the form still exists.
    KeepPage(form_ ? AllForm->ViewPC : nullptr, view->AllForm->ViewPC);
    return view;
}

bool CAnalyzeCtrl::PrintsVM810Sheet(const Settings& settings) const {
    // The sheet is chosen only in single-test mode, with the setting on and a model name
    // containing VM-810.
    return Test && settings.PrintVM810PreparedReport && Test->Model.find("VM-810") != std::string::npos;
}

void CAnalyzeCtrl::Print(bool preview) {
    if (!form_) return;
    if (AllForm) {
        PrintReport(preview, AllForm->ViewPC, [this] { return HistoryReport ? HistoryReport(*this) : nullptr; },
                    [this] { AllForm->ViewPCChange(); });
        return;
    }
    // The VM-810 sheet has no pages to restore or rebuild, so none are passed.
    if (PrintsVM810Sheet(Settings::GetInstance())) {
        PrintReport(preview, nullptr, [this] { return VM810Report ? VM810Report(*this) : nullptr; }, {});
        return;
    }
    PrintReport(preview, SingleForm->ViewPC, [this] { return SingleReport ? SingleReport(*this) : nullptr; },
                [this] { SingleForm->ViewPCChange(); });
}

namespace {

SingleTestViewTexts ViewTextsOf(const TViewSingleForm& form) {
    const SingleTestHeader& h = form.Header;
    SingleTestViewTexts view {h.TestName, h.PersonTested, h.Date, h.DateBirth, h.Sex, h.Supervisor, h.Info, {}};
    // The memo ends with its own line break; the layout writes that one itself.
    if (!view.Info.empty() && view.Info.back() == '\n') view.Info.pop_back();
    // Row 0, the grid header, is left out of the export.
    for (std::size_t r = 1; r < form.Grid.size(); ++r) view.Grid.emplace_back(form.Grid[r].Label, form.Grid[r].Value);
    return view;
}

// The segmental page is brought up so that its grid holds the quantity chosen
// there; the view stays on it afterwards.
HistoryViewTexts ViewTextsOf(TViewAllForm& form, bool withSegments) {
    const HistoryHeader& h = form.Header;
    HistoryViewTexts view {h.PersonTested, h.Count, h.DateBirth, h.Sex, false, {}};
    view.SegmentalShown = withSegments && form.ViewPC->isTabVisible(kHistSegmentalPage);
    if (!view.SegmentalShown) return view;
    // Selecting the page triggers its page change; when it is current already, the change handler
    // is called directly, so the grid is refilled either way.
    if (form.ViewPC->currentIndex() != kHistSegmentalPage) form.ViewPC->setCurrentIndex(kHistSegmentalPage);
    else form.ViewPCChange();
    view.SegmentRows = FilledRows(form.Grid);
    return view;
}

}  // namespace

// The dates are written in the regional form of the file's numbers, not as
// the view shows them.
bool CAnalyzeCtrl::Export() {
    return ExportWith([this](bool spss, ExportFormat format) {
        if (SingleForm) {
            SingleTestViewTexts view = ViewTextsOf(*SingleForm);
            view.Date = ExportDateTimeText(format, Test->Created);
            view.DateBirth = Test->Person ? ExportBirthDateText(format, Test->Person->DateOfBirth) : std::string();
            return spss ? SingleTestSpssExport(view, *Test, format) : SingleTestNormalExport(view, *Test, format);
        }
        // Segmental rows go only into the Normal history layout, never into SPSS.
        HistoryViewTexts view = ViewTextsOf(*AllForm, !spss);
        view.DateBirth = Person ? ExportBirthDateText(format, Person->DateOfBirth) : std::string();
        return spss ? HistorySpssExport(view, Tests, format) : HistoryNormalExport(view, Tests, format);
    });
}

std::string CAnalyzeCtrl::FileNameProposal() const {
    if (Test) return Test->Name;
    // With no person the proposal is empty.
    return Person ? Person->FirstName + " " + Person->LastName : std::string();
}
