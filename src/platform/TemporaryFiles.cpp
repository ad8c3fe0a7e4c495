#include "platform/TemporaryFiles.h"

#include "platform/SafeFile.h"
#include "platform/StringTable.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

std::filesystem::path TemporaryFolder() {
    // A relative TMPDIR would name a folder below the current one.
    const char* dir = std::getenv("TMPDIR");
    struct stat st {};
    if (dir && dir[0] == '/' && stat(dir, &st) == 0 && S_ISDIR(st.st_mode) && access(dir, W_OK | X_OK) == 0)
        return dir;
    return "/tmp";
}

int OpenTemporaryFile() {
    const std::filesystem::path folder = TemporaryFolder();
    const int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // Only a file system without unnamed files (or an old kernel) falls back;
    // a full or forbidden folder is told as it is.
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
    std::string name = (folder / "nimbara-XXXXXX").string();
    const int named = mkostemp(name.data(), O_CLOEXEC);
    if (named < 0) return -1;
    unlink(name.c_str());
    return named;
}

std::string TemporaryFileErrorText(int error) { return TemporaryFileErrorText(error, TemporaryFolder()); }

std::string TemporaryFileErrorText(int error, const std::filesystem::path& folder) {
    return FormatStr(LoadStr(9946), {folder.string(), FileErrorText(error)});
}

}  // namespace platform
