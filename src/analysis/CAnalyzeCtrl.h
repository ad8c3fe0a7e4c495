#pragma once
// The analysis of a person's tests: one test in the single-test view, or all
// of a person's tests in the history view, fixed by the constructor used. It
// owns its form and its own copies of the tests and their persons, so the
// data manager may reload or delete its records while the view is docked.
#include "analysis/CBaseWithFormCtrl.h"
#include "analysis/TestCopies.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class CBaseKyrDataManager;
class CKyrCompleteVavovuTest;
class CKyrPerson;
class Settings;
class TViewAllForm;
class TViewSingleForm;

class CAnalyzeCtrl : public CBaseWithFormCtrl {
public:
    // The single-test view of `test`, a copy with its details loaded, which
    // the controller takes over.
    CAnalyzeCtrl(std::unique_ptr<CKyrCompleteVavovuTest> test, CBaseKyrDataManager* dataManager);
    // The history of `person`'s tests (the controller copies them).
    CAnalyzeCtrl(const std::vector<CKyrCompleteVavovuTest*>& tests, CKyrPerson* person,
                 CBaseKyrDataManager* dataManager);
    ~CAnalyzeCtrl() override;

    QWidget* GetForm() override;
    QWidget* GetHeaderPanel() override;
    void Print(bool preview) override;
    // The single test (SPSS or Normal layout) or the history, as the view shows it.
    bool Export() override;
    // The test and its person, or the person and the tests of the history.
    ShownRecords Shown() const override;
    // A history of the tests left, when two or more are; a single test that
    // is gone leaves nothing.
    std::unique_ptr<CKyrDockableCtrl> RemainingView(const Register& stored) const override;

    // Replaces the history's tests by some of its own (the view removed the
    // others) and sorts them.
    void SetTests(const std::vector<CKyrCompleteVavovuTest*>& tests);
    void SortTestsByDate();
    // True when the single test prints the VM-810 result sheet.
    bool PrintsVM810Sheet(const Settings& settings) const;

    // The reports, made by the report forms for this controller.
    using ReportFactory = std::function<std::unique_ptr<AnalysisReport>(CAnalyzeCtrl&)>;
    static ReportFactory SingleReport, VM810Report, HistoryReport;

    TViewSingleForm* SingleForm = nullptr;  // single-test mode
    TViewAllForm* AllForm = nullptr;        // history mode
    CBaseKyrDataManager* DataManager;       // not owned
    CKyrCompleteVavovuTest* Test = nullptr;  // single-test mode: the own copy
    CKyrPerson* Person = nullptr;            // history mode: the copy of the person
    std::vector<CKyrCompleteVavovuTest*> Tests;  // history mode, by creation time

private:
    // The test's name, or the person's in the history.
    std::string FileNameProposal() const override;

    TestCopies Copies;
    QPointer<QWidget> form_;  // deleted first; the browser's panel may have taken it already
};
