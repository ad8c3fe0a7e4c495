#include "platform/SingleInstanceLock.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// Without a runtime folder, a folder of our own under /tmp that only this user
// may enter, so that nobody else can hold or remove the lock file.
std::filesystem::path RuntimeDir() {
    if (const char* dir = std::getenv("XDG_RUNTIME_DIR"); dir && *dir) return dir;
    const auto dir = std::filesystem::temp_directory_path() / ("nimbara-" + std::to_string(getuid()));
    mkdir(dir.c_str(), 0700);
    return dir;
}

}  // namespace

std::filesystem::path SingleInstanceLock::LockFile(const std::string& name) {
    return RuntimeDir() / (name + ".lock");
}

SingleInstanceLock::SingleInstanceLock(const std::string& name) {
    const auto file = LockFile(name);
    // Close-on-exec: a program we start (the desktop opener) must not inherit
    // the lock and keep it after we are gone.
    const int fd = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        error_ = file.string() + ": " + std::strerror(errno);
        return;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        error_ = file.string() + ": " + std::strerror(errno);
        close(fd);
        return;
    }
    fd_ = fd;
}

SingleInstanceLock::~SingleInstanceLock() { Release(); }

void SingleInstanceLock::Release() {
    if (fd_ < 0) return;
    // Closing frees the lock only when no other process shares the descriptor,
    // which close-on-exec makes sure of.
    close(fd_);
    fd_ = -1;
}

}  // namespace platform
