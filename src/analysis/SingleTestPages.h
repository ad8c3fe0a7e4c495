#pragma once
// The pages of the single-test view in their fixed order (reports select them
// by index), with the caption, whether the test shows the page, and the status
// icon on its tab.
#include <string>
#include <vector>

class CKyrCompleteVavovuTest;
struct SingleTestStatus;

enum SingleTestPage {
    kImpedancePage = 0,
    kFatPercentPage,
    kFatMassPage,
    kBodyWaterPage,
    kBmiPage,
    kBmrPage,
    kHydrationPage,
    kVisceralPage,
    kMetabolicAgePage,
    kWaistHipRatioPage,
    kEcwIcwPage,
    kMuscleMassPage,
    kSegmentalPage,
    kMuscleMassBalancePage,
    kSingleTestPageCount
};

struct PageInfo {
    std::string Caption;
    bool Visible = true;
    int ImageIndex = -1;  // status icon, -1 none
};

std::vector<PageInfo> SingleTestPages(const CKyrCompleteVavovuTest& test, const SingleTestStatus& status);

// The note at the foot of the rated pages: empty for pages without one.
std::string PageNote(int page);
