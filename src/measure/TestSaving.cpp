/*
 * Builds and checks the name a measurement is stored under, decides whether a measurement changes
 * the person's stored weight, and reports a save that stored nothing. ProposeTestName and
 * AskTestName both ask a NameTaken check, which NameTakenFor binds to the data manager for one
 * person. That function holds references, so the data manager and the person must outlive it.
 * ReportNotStored and ReportPersonLost share `goneText`: the first fills it when the person is
 * gone, and the second shows it on a later try.
 */
#include "measure/TestSaving.h"

#include "db/CKyrBDataManager.h"
#include "measure/MeasureText.h"
#include "model/CKyrPerson.h"
#include "model/NoValue.h"
#include "platform/MessageBox.h"
#include "platform/StringTable.h"

#include <cmath>

namespace measure {

namespace {

// The first character of a UTF-8 text, all of its bytes.
std::string FirstCharacter(const std::string& text) {
    if (text.empty()) return {};
    std::size_t n = 1;
    while (n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) ++n;
    return text.substr(0, n);
}

}  // namespace

std::string ProposeTestName(const CKyrPerson& person, platform::TDateTime date, const NameTaken& taken) {
    // An empty first or last name adds no initial, so the prefix can start with the blank.
    const std::string prefix = FirstCharacter(person.FirstName) + FirstCharacter(person.LastName) + " " + platform::DateToStr(date) + " - ";
    // Asks `taken` once per number, from 1 up, and stops at the first free one.
    for (int n = 1; n <= 998; ++n) {
        const std::string name = prefix + std::to_string(n);
        if (!taken(name)) return name;
    }
    // The bare prefix is not checked against `taken`.
    return prefix;
}

bool AskTestName(SaveEntries& entries, const SaveDialog& dialog, const NameTaken& taken) {
    for (;;) {
        // The dialog is reopened with the entries as last typed, so the user edits rather than
        // retypes.
        if (!dialog(entries)) return false;
        // Only this copy is trimmed; entries.TestName keeps the leading blanks as typed.
        const std::string name = WithoutLeadingBlanks(entries.TestName);
        if (name.empty())
            platform::ShowMessage(platform::LoadStr(7061));
        else if (taken(name))
            platform::ShowMessage(platform::LoadStr(7062));
        else
            return true;
    }
}

std::optional<int> WeightAfterTest(int personGrams, double testKg) {
    if (!HasValue(testKg)) return std::nullopt;
    // Without a stored weight the base is 0, so any measured weight of 1 kg or more is taken.
    const int wholeKg = HasValue(personGrams) ? personGrams / 1000 : 0;
    const double difference = testKg - wholeKg;
    // Example: person 68500 g gives 68 kg; a test of 68.9 kg differs by 0.9 and returns nothing,
    // while 69.3 kg differs by 1.3 and gives 69300.
    if (difference < 1.0 && difference > -1.0) return std::nullopt;
    // 69.3 kg is 69299.999... grams in binary: the nudge keeps the gram.
    return static_cast<int>(std::trunc(testKg * 1000.0 + 1e-6));
}

NameTaken NameTakenFor(const CKyrBDataManager& dataManager, const CKyrPerson& person) {
    return [&dataManager, &person](const std::string& name) { return dataManager.TestNameExists(&person, name); };
}

void ReportNotStored(const CKyrBDataManager& dataManager, bool stillLinked, CKyrPerson*& person,
                     std::string& goneText) {
    // A person that is gone gets only the named message, built from its first and last name; the
    // general one is skipped.
    if (person && dataManager.IsGone(*person)) {
        goneText = platform::FormatStr(platform::LoadStr(9208), {person->FirstName, person->LastName});
        person = nullptr;
        return;
    }
    if (!stillLinked) person = nullptr;
    platform::ShowMessage(platform::LoadStr(6501));
}

void ReportPersonLost(const std::string& goneText) {
    platform::ShowMessage(goneText.empty() ? platform::LoadStr(6501) : goneText);
}

}  // namespace measure
