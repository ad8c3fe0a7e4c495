#pragma once
// The comparison of any set of tests: a group's, a person's, the basket's or a
// search result's. It owns its form and its own copies of the tests, their
// persons and the group.
#include "analysis/CBaseWithFormCtrl.h"
#include "analysis/TestCopies.h"
#include "model/CKyrGroup.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CBaseKyrDataManager;
class TComparisonForm;

class CComparisonCtrl : public CBaseWithFormCtrl {
public:
    CComparisonCtrl(const std::vector<CKyrCompleteVavovuTest*>& tests, CBaseKyrDataManager* dataManager,
                    const std::string& sourceName);
    ~CComparisonCtrl() override;

    QWidget* GetForm() override;
    QWidget* GetHeaderPanel() override;
    void Print(bool preview) override;
    // The compared tests, with the title line in the Normal layout.
    bool Export() override;
    // The compared tests.
    ShownRecords Shown() const override;
    // The comparison of the tests left, when two or more are.
    std::unique_ptr<CKyrDockableCtrl> RemainingView(const Register& stored) const override;

    // The person or group whose tests are compared; null for the basket and
    // for a search result.
    void SetPerson(const CKyrPerson* person);
    void SetGroup(const CKyrGroup* group);
    void SortTestsByDate();

    using ReportFactory = std::function<std::unique_ptr<AnalysisReport>(CComparisonCtrl&)>;
    static ReportFactory ComparisonReport;

    TComparisonForm* Form = nullptr;
    CBaseKyrDataManager* DataManager;  // not owned
    std::string SourceName;
    CKyrPerson* Person = nullptr;  // a copy, or null
    CKyrGroup* Group = nullptr;    // a copy, or null
    std::vector<CKyrCompleteVavovuTest*> Tests;  // by creation time

private:
    std::string FileNameProposal() const override { return SourceName; }

    TestCopies Copies;
    std::unique_ptr<CKyrPerson> otherPerson_;  // a person none of the tests names
    std::optional<CKyrGroup> group_;
    QPointer<QWidget> form_;
};
