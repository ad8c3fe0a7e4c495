#include "platform/SafeFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// False with errno set where the bytes could not all be written.
bool WriteAll(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0 || errno == 0) errno = EIO;
            return false;
        }
        done += std::size_t(n);
    }
    return true;
}

}  // namespace

bool WriteFileAtomically(const std::filesystem::path& path, const std::string& bytes,
                         std::string& error, int mode) {
    return WriteFileAtomically(path, std::vector<std::string_view> {bytes}, error, mode);
}

bool WriteFileAtomically(const std::filesystem::path& path, const std::vector<std::string_view>& pieces,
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
    for (const std::string_view piece : pieces) {
        if (!WriteAll(fd, piece)) {
            const std::string why = std::strerror(errno);
            close(fd);
            unlink(tmp.c_str());
            return fail(why);
        }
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
