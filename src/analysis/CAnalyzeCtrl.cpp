#include "analysis/CAnalyzeCtrl.h"

#include "analysis/TViewAllForm.h"
#include "analysis/TViewSingleForm.h"
#include "analysis/TestSorting.h"
#include "export/HistoryExport.h"
#include "export/SingleTestExport.h"
#include "model/Settings.h"

#include <QComboBox>
#include <QFrame>
#include <QTabBar>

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

CAnalyzeCtrl::~CAnalyzeCtrl() { delete form_.data(); }

QWidget* CAnalyzeCtrl::GetForm() { return form_.data(); }

QWidget* CAnalyzeCtrl::GetHeaderPanel() {
    if (!form_) return nullptr;
    return SingleForm ? SingleForm->HeaderPanel : AllForm->HeaderPanel;
}

void CAnalyzeCtrl::SetTests(const std::vector<CKyrCompleteVavovuTest*>& tests) {
    Tests = tests;
    SortTestsByDate();
}

void CAnalyzeCtrl::SortTestsByDate() { ::SortTestsByDate(Tests); }

bool CAnalyzeCtrl::PrintsVM810Sheet(const Settings& settings) const {
    return Test && settings.PrintVM810PreparedReport && Test->Model.find("VM-810") != std::string::npos;
}

void CAnalyzeCtrl::Print(bool preview) {
    if (!form_) return;
    if (AllForm) {
        PrintReport(preview, AllForm->ViewPC, [this] { return HistoryReport ? HistoryReport(*this) : nullptr; },
                    [this] { AllForm->ViewPCChange(); });
        return;
    }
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
    if (form.ViewPC->currentIndex() != kHistSegmentalPage) form.ViewPC->setCurrentIndex(kHistSegmentalPage);
    else form.ViewPCChange();
    for (std::size_t r = 1; r < form.Grid.size(); ++r)
        view.SegmentRows.push_back({form.Grid[r].Number, form.Grid[r].Date, form.Grid[r].Value});
    return view;
}

}  // namespace

bool CAnalyzeCtrl::Export() {
    return ExportWith([this](bool spss, ExportFormat format) {
        if (SingleForm) {
            const SingleTestViewTexts view = ViewTextsOf(*SingleForm);
            return spss ? SingleTestSpssExport(view, *Test, format) : SingleTestNormalExport(view, *Test, format);
        }
        const HistoryViewTexts view = ViewTextsOf(*AllForm, !spss);
        return spss ? HistorySpssExport(view, Tests, format) : HistoryNormalExport(view, Tests, format);
    });
}

std::string CAnalyzeCtrl::FileNameProposal() const {
    if (Test) return Test->Name;
    return Person ? Person->FirstName + " " + Person->LastName : std::string();
}
