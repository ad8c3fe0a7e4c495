/*
 * Keeps the unit flag and preferred country in process-wide variables that mirror Settings. Each
 * read refreshes its variable from Settings, and each write updates both Settings and the
 * variable.
 */
#include "model/DBTools.h"

#include "model/Settings.h"
#include "platform/MessageBox.h"

#include <exception>

namespace DBTools {

bool SIPreferredFlag = true;
std::string PreferredCountryCache;

std::string ReadPreferredCountry() {
    try {
        PreferredCountryCache = Settings::GetInstance().GetCountry();
    } catch (const std::exception&) {
        platform::ShowMessage("Unexpected Error in: DBTools::ReadPreferredCountry");
        PreferredCountryCache.clear();
    }
    return PreferredCountryCache;
}

void SetPreferredCountry(const std::string& country) {
    try {
        Settings::GetInstance().SetCountry(country);
    } catch (const std::exception&) {
        platform::ShowMessage("Unexpected Error in: DBTools::SetPreferredCountry.");
    }
    // The cache is updated even when Settings threw, so the rest of this session sees the new
    // country.
    PreferredCountryCache = country;
}

bool SIPreferred() {
    try {
        SIPreferredFlag = Settings::GetInstance().GetSIUnits();
    } catch (const std::exception&) {
        platform::ShowMessage("Unexpected Error in: DBTools::SIPreferred");
        // A failed read falls back to imperial units.
        SIPreferredFlag = false;
    }
    return SIPreferredFlag;
}

void SetSIPreferred(bool metric) {
    try {
        Settings::GetInstance().SetSIUnits(metric);
    } catch (const std::exception&) {
        platform::ShowMessage("Unexpected Error in: DBTools::SetSIPreferred.");
    }
    SIPreferredFlag = metric;
}

}  // namespace DBTools
