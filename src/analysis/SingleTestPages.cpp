/*
 * Gives the single-test view one entry per page, with a fixed caption, a visibility that depends
 * on which values the test has, and an image from the status, plus a note shown under some pages.
 */
#include "analysis/SingleTestPages.h"

#include "analysis/SingleTestStatus.h"
#include "model/CKyrVavovuTest.h"

namespace {

// Indexed by the page constants, so the order must match them.
const char* const kCaptions[kSingleTestPageCount] = {
    "Impedanz", "Fett %", "FM / FFM", "Körperwasser", "BMI", "BMR", "Wassereinlagerung", "Viszeral",
    "Metabolisches Alter", "Brust-Hüft Verhältnis", "ECW / ICW", "Muskelmasse", "Segmentale Analyse",
    "Balance der Muskelmasse' Balance de"};

}  // namespace

// Pages not passed to set, such as the fat mass and body water pages, keep PageInfo's defaults.
// The fat percent and hydration pages are always shown.
std::vector<PageInfo> SingleTestPages(const CKyrCompleteVavovuTest& t, const SingleTestStatus& s) {
    std::vector<PageInfo> pages(kSingleTestPageCount);
    for (int i = 0; i < kSingleTestPageCount; ++i) pages[i].Caption = kCaptions[i];
    auto set = [&](int page, bool visible, int image) {
        pages[page].Visible = visible;
        pages[page].ImageIndex = image;
    };
    set(kImpedancePage, HasImpedance(t), s.Impedance);
    set(kFatPercentPage, true, s.Fat);
    set(kBmiPage, HasValue(t.BMI), s.Bmi);
    set(kBmrPage, HasValue(t.BMR), s.Bmr);
    set(kHydrationPage, true, s.Hydration);
    set(kVisceralPage, HasValue(t.VisceralScore), s.Visceral);
    set(kMetabolicAgePage, HasValue(t.MetabolicAge), s.MetabolicAge);
    set(kWaistHipRatioPage, HasValue(t.WaistCircum), s.WaistHipRatio);
    set(kEcwIcwPage, HasValue(t.ECW), kNoStatus);
    set(kMuscleMassPage, HasValue(t.MuscleMass), s.MuscleMass);
    set(kSegmentalPage, t.TrunkSegment != nullptr, kNoStatus);
    return pages;
}

std::string PageNote(int page) {
    // Relies on the enum order: every page from impedance through BMI gets this note.
    if (page >= kImpedancePage && page <= kBmiPage)
        return "Bitte denken Sie daran dass die hier aufgeführte Klassifikation nur eine ungefähre Richtlinie ist.";
    if (page == kBmrPage || page == kHydrationPage)
        return " 'Bitte denken Sie daran dass die hier aufgeführte Klassifikation nur eine ungefähre Richlinie ist.";
    // All other pages get no note.
    return {};
}
