#pragma once
// The pages of the history view in their fixed order (reports and exports
// select them by index), which of them the person's tests show, and the
// view's header texts.
#include "analysis/SingleTestPages.h"

#include <string>
#include <vector>

class CKyrCompleteVavovuTest;
class CKyrPerson;

enum HistoryPage {
    kHistHeightPage = 0,
    kHistWeightPage,
    kHistImpedancePage,
    kHistFatPercentPage,
    kHistFatMassPage,
    kHistFfmPage,
    kHistBodyWaterPage,
    kHistBmiPage,
    kHistBmrPage,
    kHistHydrationPage,
    kHistVisceralPage,
    kHistMetabolicAgePage,
    kHistWaistHipRatioPage,
    kHistEcwIcwPage,
    kHistMuscleMassPage,
    kHistSegmentalPage,
    kHistLegMuscleScorePage,
    kHistArmsBalancePage,
    kHistLegsBalancePage,
    kHistEcwTbwPage,
    kHistoryPageCount
};

// The caption of a tab, as the form names it.
std::string HistoryPageCaption(int page);
// Captions and visibility; decided once from the tests the view opens with.
std::vector<PageInfo> HistoryPages(const std::vector<CKyrCompleteVavovuTest*>& tests);

struct HistoryHeader {
    std::string PersonTested;
    std::string DateBirth;
    std::string Sex;
    std::string Count;
    std::string Caption;  // the form's caption
};

HistoryHeader MakeHistoryHeader(const CKyrPerson* person, int testCount);
// "Berger Anna", as titles and the header name the person.
std::string HistoryPersonName(const CKyrPerson* person);
