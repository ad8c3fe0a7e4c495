#pragma once
// Process-wide values that many parts read without going through Settings.
#include <string>

namespace DBTools {

// The unit flag: metric (kg, cm) when true, imperial (lb, ft and in) when false.
// True from start-up until the browser loads the setting.
extern bool SIPreferredFlag;
// The preferred country as last read or set here.
extern std::string PreferredCountryCache;

std::string ReadPreferredCountry();
void SetPreferredCountry(const std::string& country);
bool SIPreferred();
void SetSIPreferred(bool metric);

}  // namespace DBTools
