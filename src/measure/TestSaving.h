#pragma once
// What both entry dialogs share when a test is stored: the proposed name, the
// save dialog's name checks, and the weight a measurement gives the person.
#include "platform/DateTime.h"

#include <functional>
#include <optional>
#include <string>

class CKyrBDataManager;
class CKyrPerson;

namespace measure {

// What the save dialog holds: the name (as typed), supervisor and notes.
struct SaveEntries {
    std::string TestName;
    std::string Supervisor;
    std::string AdditionalInfo;
};

// The save dialog: shows `entries` modally and returns true when the user
// pressed OK (entries then hold what was typed).
using SaveDialog = std::function<bool(SaveEntries& entries)>;
// Whether the person has a test of that name.
using NameTaken = std::function<bool(const std::string& name)>;

// The initials, " ", the date as "dd.mm.yyyy", " - " and the first free number
// of 1 to 998; the prefix alone when all are taken.
std::string ProposeTestName(const CKyrPerson& person, platform::TDateTime date, const NameTaken& taken);
// Shows the save dialog until the name is neither empty nor taken (leading
// blanks do not count), telling the user why each time. False when the user
// cancelled; the entries keep what was typed.
bool AskTestName(SaveEntries& entries, const SaveDialog& dialog, const NameTaken& taken);
// The person's weight (grams) after a measurement of `testKg`: the measured
// weight when it differs from the person's whole kilograms by 1 kg or more,
// nothing when the person's weight stays.
std::optional<int> WeightAfterTest(int personGrams, double testKg);
// The data manager's name check for one person.
NameTaken NameTakenFor(const CKyrBDataManager& dataManager, const CKyrPerson& person);

// After the data manager stored nothing. A person another program deleted
// has been named by it, and that message says all: the general one about a
// failed save does not follow, and `goneText` keeps it for a later try.
// `person` becomes null once it is lost: gone, or, when `stillLinked` is
// false, not to be checked in the file.
void ReportNotStored(const CKyrBDataManager& dataManager, bool stillLinked, CKyrPerson*& person,
                     std::string& goneText);
// A try after the person was lost: the text that named it, else the general
// message.
void ReportPersonLost(const std::string& goneText);

}  // namespace measure
