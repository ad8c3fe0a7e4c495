#include "browser/BrowserText.h"

#include "model/CKyrPerson.h"

#include <cmath>

std::string DateTimeText(platform::TDateTime dt) {
    const platform::DateParts p = platform::Decode(dt);
    const bool midnight = p.hour == 0 && p.minute == 0 && p.second == 0 && p.msec == 0;
    if (std::fabs(dt) < 1.0 && !midnight) return platform::TimeToStr(dt);
    if (midnight) return platform::DateToStr(dt);
    return platform::DateTimeToStr(dt);
}

std::string PersonTreeText(const CKyrPerson& person) { return person.LastName + " " + person.FirstName; }
