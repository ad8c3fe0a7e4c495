/*
 * Keeps its own copies of the given tests, stably sorted by date, and builds a TComparisonForm on
 * this controller. Printing, export and the view of the remaining tests all work from these
 * copies. The form is tracked through a QPointer, so methods first check that it still exists.
 */
#include "analysis/CComparisonCtrl.h"

#include "analysis/PageTabs.h"
#include "analysis/TComparisonForm.h"
#include "analysis/TestSorting.h"
#include "export/ComparisonExport.h"

#include <QFrame>

CComparisonCtrl::ReportFactory CComparisonCtrl::ComparisonReport;

CComparisonCtrl::CComparisonCtrl(const std::vector<CKyrCompleteVavovuTest*>& tests,
                                 CBaseKyrDataManager* dataManager, const std::string& sourceName)
    : DataManager(dataManager), SourceName(sourceName), Copies(tests) {
    Tests = Copies.Tests();
    SortTestsByDate();
    Form = new TComparisonForm(nullptr, this);
    // form_ turns null if the form is destroyed elsewhere, and the destructor's delete then does
    // nothing.
    form_ = Form;
}

CComparisonCtrl::~CComparisonCtrl() { delete form_.data(); }

QWidget* CComparisonCtrl::GetForm() { return form_.data(); }

QWidget* CComparisonCtrl::GetHeaderPanel() { return form_ ? Form->HeaderPanel : nullptr; }

void CComparisonCtrl::SetPerson(const CKyrPerson* person) {
    Person = person ? Copies.CopyOf(person) : nullptr;
    // CopyOf gives null for a person whom none of the tests names; such a person is copied
    // privately, with no group.
    if (person && !Person) {
        otherPerson_ = std::make_unique<CKyrPerson>(*person);
        otherPerson_->Group = nullptr;
        Person = otherPerson_.get();
    }
}

void CComparisonCtrl::SetGroup(const CKyrGroup* group) {
    group_.reset();
    if (group) group_.emplace(*group);
    Group = group_ ? &*group_ : nullptr;
}

CKyrDockableCtrl::ShownRecords CComparisonCtrl::Shown() const {
    ShownRecords shown;
    for (const CKyrCompleteVavovuTest* test : Tests) shown.Add(*test);
    return shown;
}

std::unique_ptr<CKyrDockableCtrl> CComparisonCtrl::RemainingView(const Register& stored) const {
    const std::vector<CKyrCompleteVavovuTest*> left = StoredTests(Tests, stored);
    // A comparison needs two tests: if only one of five is still stored, no view is returned.
    if (left.size() < 2) return nullptr;
    auto view = std::make_unique<CComparisonCtrl>(left, DataManager, SourceName);
    view->SetGroup(Group);
    view->SetPerson(Person);
    // The new view opens on the same page as this one, as long as this form still exists.
    KeepPage(form_ ? Form->GCPageControl : nullptr, view->Form->GCPageControl);
    return view;
}

void CComparisonCtrl::SortTestsByDate() { SortTestsByDateStable(Tests); }

void CComparisonCtrl::Print(bool preview) {
    if (!form_) return;
    PrintReport(preview, Form->GCPageControl,
                [this] { return ComparisonReport ? ComparisonReport(*this) : nullptr; },
                [this] { Form->GCPageControlChange(); });
}

bool CComparisonCtrl::Export() {
    // ComparisonExport receives the negation of the spss flag.
    return ExportWith(
        [this](bool spss, ExportFormat format) { return ComparisonExport(SourceName, Tests, format, !spss); });
}
