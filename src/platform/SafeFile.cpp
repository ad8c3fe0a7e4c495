#include "platform/SafeFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool WriteFileAtomically(const std::filesystem::path& path, const std::string& bytes,
                         std::string& error, int mode) {
    // Through a symbolic link the file it points to is replaced, so that a
    // settings file kept elsewhere and linked in stays linked.
    std::error_code ec;
    const std::filesystem::path resolved =
        std::filesystem::is_symlink(path, ec) ? std::filesystem::weakly_canonical(path, ec) : path;
    const std::string target = ec ? path.string() : resolved.string();
    std::string tmp = target + ".XXXXXX";
    auto fail = [&](const std::string& what) {
        error = "Cannot write " + target + ": " + what;
        return false;
    };
    const int fd = mkstemp(tmp.data());
    if (fd < 0) return fail(std::strerror(errno));
    struct stat st {};
    if (mode < 0) mode = stat(target.c_str(), &st) == 0 ? int(st.st_mode & 07777) : 0644;
    fchmod(fd, mode_t(mode));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const std::string why = std::strerror(errno ? errno : EIO);
            close(fd);
            unlink(tmp.c_str());
            return fail(why);
        }
        done += std::size_t(n);
    }
    const bool synced = fsync(fd) == 0;
    const int syncError = errno;
    if (close(fd) != 0 || !synced) {
        const std::string why = std::strerror(synced ? errno : syncError);
        unlink(tmp.c_str());
        return fail(why);
    }
    if (rename(tmp.c_str(), target.c_str()) != 0) {
        const std::string why = std::strerror(errno);
        unlink(tmp.c_str());
        return fail(why);
    }
    return true;
}

}  // namespace platform
