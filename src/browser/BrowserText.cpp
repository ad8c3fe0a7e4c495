#include "browser/BrowserText.h"

#include "model/CKyrPerson.h"

std::string DateTimeText(platform::TDateTime dt) { return platform::DateTimeText(dt); }

std::string PersonTreeText(const CKyrPerson& person) { return person.LastName + " " + person.FirstName; }
