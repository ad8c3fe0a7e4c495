/*
 * Gives the compiled-in version and a file's last-write time as text; the running program's own
 * file stands for the build date.
 */
#include "app/AppInfo.h"

#include "app/Version.h"
#include "platform/DateTime.h"

#include <cmath>
#include <sys/stat.h>

namespace AppInfo {

std::string Version() { return NIMBARA_VERSION; }

std::string FileDate(const char* path, const std::string& fallback) {
    struct stat st {};
    if (stat(path, &st) != 0) return fallback;
    const platform::TDateTime dt = platform::FromUnixTime(st.st_mtime);
    // A whole-number value is exactly midnight, so only the date is shown.
    if (dt == std::floor(dt)) return platform::DateToStr(dt);
    return platform::DateTimeToStr(dt);
}

std::string BuildDate(const std::string& fallback) { return FileDate("/proc/self/exe", fallback); }

}  // namespace AppInfo
