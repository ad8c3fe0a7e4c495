#pragma once
// The history of a group: for all tests of its persons, period by period
// (weeks, months or years back from today), the number of tests and their
// means, shown by TGroupHistoryForm. It owns its form and its own copies of
// the group and of the tests, so the data manager may reload or delete them
// while the view is docked.
#include "analysis/CBaseWithFormCtrl.h"
#include "analysis/GroupHistoryData.h"
#include "analysis/PeriodStatistics.h"
#include "analysis/TestCopies.h"
#include "model/CKyrGroup.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CBaseKyrDataManager;
class TGroupHistoryForm;

class CGroupAnalyzeCtrl : public CBaseWithFormCtrl {
public:
    // `tests`: those of every member of `group`, at least two.
    CGroupAnalyzeCtrl(const CKyrGroup& group, CBaseKyrDataManager* dataManager,
                      const std::vector<CKyrCompleteVavovuTest*>& tests);
    ~CGroupAnalyzeCtrl() override;

    QWidget* GetForm() override;
    QWidget* GetHeaderPanel() override;
    void Print(bool preview) override;
    // The group values and the period grid as the view shows them.
    bool Export() override;
    // Its tests and its persons.
    ShownRecords Shown() const override;
    // The history of the persons and tests left, when two or more tests are,
    // by the same periods.
    std::unique_ptr<CKyrDockableCtrl> RemainingView(const Register& stored) const override;

    void SortTestsByDate();
    int CountPersons() const;
    // Recomputes the statistics for the period kind (PeriodKind) as of now.
    void ComputeHistory(int kind);
    int GetFirstPeriod(int kind) const;
    int GetCurrentPeriod(int kind) const;

    // The moment the periods are counted back from; tests put another day here.
    static std::function<platform::TDateTime()> Clock;

    using ReportFactory = std::function<std::unique_ptr<AnalysisReport>(CGroupAnalyzeCtrl&)>;
    static ReportFactory GroupReport;

    TGroupHistoryForm* Form = nullptr;
    CBaseKyrDataManager* DataManager;  // not owned
    PeriodStatistics Statistics;       // of the last ComputeHistory
    int Kind = kWeeks;                 // its period kind
    platform::TDateTime Today = 0;     // and the moment it counted back from
    CKyrGroup* Group = nullptr;        // the own copy
    std::vector<CKyrCompleteVavovuTest*> Tests;  // the own copies, by creation time
    GroupHistoryHeader Header;

private:
    std::string FileNameProposal() const override { return Group ? Group->Name : std::string(); }

    TestCopies Copies;
    std::optional<CKyrGroup> group_;
    QPointer<QWidget> form_;
};
