#pragma once
// The program's version and build date as the about box and the splash show them.
#include <string>

namespace AppInfo {

// The version the program was built as ("3.0.0").
std::string Version();
// The last-write time of the program file: the date alone when it is exactly
// midnight, else date and time; `fallback` when the file cannot be examined.
std::string BuildDate(const std::string& fallback);
// The same for any file (tests use it).
std::string FileDate(const char* path, const std::string& fallback);

}  // namespace AppInfo
