/*
 * Finds a usable temporary folder and opens scratch files there that vanish with their descriptor.
 * Where the kernel and file system allow it, the file is an unnamed O_TMPFILE file; otherwise it
 * is a mkostemp file that is unlinked at once. OpenUnnamedFile turns an old kernel's refusal into
 * EOPNOTSUPP, the one error on which OpenTemporaryFile falls back.
 */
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
    // TMPDIR counts only when it names an existing folder that this process may write into and
    // enter.
    if (dir && dir[0] == '/' && stat(dir, &st) == 0 && S_ISDIR(st.st_mode) && access(dir, W_OK | X_OK) == 0)
        return dir;
    return "/tmp";
}

int OpenUnnamedFile(const std::filesystem::path& folder, int access) {
    const int fd = open(folder.c_str(), O_TMPFILE | access | O_CLOEXEC, 0600);
    if (fd < 0 && (errno == EISDIR || errno == EINVAL)) errno = EOPNOTSUPP;  // an old kernel
    return fd;
}

int OpenTemporaryFile() {
    const std::filesystem::path folder = TemporaryFolder();
    const int fd = OpenUnnamedFile(folder, O_RDWR);
    // Any other failure is returned with its errno.
    if (fd >= 0 || errno != EOPNOTSUPP) return fd;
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
