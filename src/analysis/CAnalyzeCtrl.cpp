#include "analysis/CAnalyzeCtrl.h"

#include "analysis/TViewAllForm.h"
#include "analysis/TViewSingleForm.h"
#include "analysis/TestSorting.h"
#include "model/Settings.h"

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
