#include "platform/SingleInstanceLock.h"

#include "platform/PrivateFiles.h"
#include "platform/SafeFile.h"
#include "platform/TemporaryFiles.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {
namespace {

// The runtime folder when it is this user's own; one of another account (left
// by `su`), or none: a folder of our own in the temporary folder. Wherever the
// lock lies, only this user may write there, so nobody else can hold or
// remove it.
std::filesystem::path RuntimeDir() {
    if (const char* dir = std::getenv("XDG_RUNTIME_DIR"); dir && *dir && PrivateFolderProblem(dir).empty())
        return dir;
    return TemporaryFolder() / ("nimbara-" + std::to_string(geteuid()));
}

}  // namespace

std::filesystem::path SingleInstanceLock::LockFile(const std::string& name) {
    return RuntimeDir() / (name + ".lock");
}

SingleInstanceLock::SingleInstanceLock(const std::string& name) {
    const auto file = LockFile(name);
    // Another user may have made the folder under /tmp first, or opened it to
    // everyone: then it is not used, and the reason is told.
    std::error_code ec;
    CreatePrivateDirectories(file.parent_path(), ec);
    error_ = PrivateFolderProblem(file.parent_path());
    if (!error_.empty()) return;
    // Close-on-exec: a program we start (the desktop opener) must not inherit
    // the lock and keep it after we are gone.
    const int fd = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        error_ = file.string() + ": " + FileErrorText(errno);
        return;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        heldByAnother_ = errno == EWOULDBLOCK;
        error_ = file.string() + ": " + FileErrorText(errno);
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
