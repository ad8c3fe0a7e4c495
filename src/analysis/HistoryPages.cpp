/*
 * Names the history pages and decides which of them to show. kCaptions gives one caption per page,
 * indexed by the page enum. HistoryPages sets every caption and, for optional quantities,
 * visibility according to whether any test holds the value. The header functions build the
 * person's name, birth date, sex and test count for the view.
 */
#include "analysis/HistoryPages.h"

#include "model/CKyrVavovuTest.h"
#include "platform/StringTable.h"

#include <algorithm>

namespace {

// Sized by kHistoryPageCount, so each enum page has exactly one caption in enum order.
const char* const kCaptions[kHistoryPageCount] = {
    "Größe", "Gewicht", "Impedanz", "Fett %", "Fettmasse", "FFM", "Körperwasser", "BMI", "BMR",
    "Wassereinlagerung", "Viszeral", "Metabolisches Alter", "WHR", "ECW / ICW", "Muskelmasse",
    "Segmentale Auswertung", "Beinmuskel Auswertung", " Balance Muskelmasse Arme", "Balance Muskelmasse Beine",
    "ECW / TBW"};

}  // namespace

std::string HistoryPageCaption(int page) {
    return page >= 0 && page < kHistoryPageCount ? kCaptions[page] : std::string();
}

std::vector<PageInfo> HistoryPages(const std::vector<CKyrCompleteVavovuTest*>& tests) {
    std::vector<PageInfo> pages(kHistoryPageCount);
    for (int i = 0; i < kHistoryPageCount; ++i) pages[i].Caption = HistoryPageCaption(i);
    // True when at least one test satisfies the predicate.
    auto some = [&](auto holds) { return std::any_of(tests.begin(), tests.end(), [&](auto* t) { return holds(*t); }); };
    using T = const CKyrCompleteVavovuTest&;
    pages[kHistBmiPage].Visible = some([](T t) { return HasValue(t.BMI); });
    pages[kHistBmrPage].Visible = some([](T t) { return HasValue(t.BMR); });
    pages[kHistVisceralPage].Visible = some([](T t) { return HasValue(t.VisceralScore); });
    pages[kHistMetabolicAgePage].Visible = some([](T t) { return HasValue(t.MetabolicAge); });
    // Decided by the waist alone; a test with a waist but no hip still shows the page, with no
    // point for it.
    pages[kHistWaistHipRatioPage].Visible = some([](T t) { return HasValue(t.WaistCircum); });
    pages[kHistEcwIcwPage].Visible = some([](T t) { return HasValue(t.ECW); });
    pages[kHistMuscleMassPage].Visible = some([](T t) { return HasValue(t.MuscleMass); });
    pages[kHistSegmentalPage].Visible = some([](T t) { return t.TrunkSegment != nullptr; });
    // Each value only has to appear in some test, not necessarily the same one.
    pages[kHistEcwTbwPage].Visible =
        some([](T t) { return HasValue(t.TBW); }) && some([](T t) { return HasValue(t.ECW); });
    return pages;
}

std::string HistoryPersonName(const CKyrPerson* person) {
    // The last name comes first; a null person gives an empty name, and so a title starting with "
    // - ".
    return person ? person->LastName + " " + person->FirstName : std::string();
}

HistoryHeader MakeHistoryHeader(const CKyrPerson* person, int testCount) {
    HistoryHeader h;
    h.PersonTested = HistoryPersonName(person);
    // 0 is the empty date of a person whose birth date nobody entered.
    if (person && person->DateOfBirth != 0) h.DateBirth = platform::DateToStr(person->DateOfBirth);
    // Anything other than exactly "M", including a null person, takes the second string.
    h.Sex = platform::LoadStr(person && person->Sex == "M" ? 7104 : 7105);
    h.Count = std::to_string(testCount);
    h.Caption = platform::LoadStr(7155) + " - " + h.PersonTested;
    return h;
}
