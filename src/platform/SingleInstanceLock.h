#pragma once
// Lets only one copy of the program run per user. The lock is an flock on a
// file in the user's runtime folder: the kernel frees it when the process ends
// in any way (a crash or SIGKILL included), so a dead copy never blocks a start.
#include <filesystem>
#include <string>

namespace platform {

class SingleInstanceLock {
public:
    // Tries to take the lock called `name`; Acquired() tells whether it worked.
    explicit SingleInstanceLock(const std::string& name);
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    bool Acquired() const { return fd_ >= 0; }
    // Not taken because another process holds it; any other failure is told
    // by LastError (a lock folder of another user's, a file that cannot be made).
    bool HeldByAnother() const { return heldByAnother_; }
    void Release();
    // Why the lock was not taken, naming the file or folder.
    const std::string& LastError() const { return error_; }

    // "$XDG_RUNTIME_DIR/<name>.lock" when that folder is this user's alone, else
    // in a folder "nimbara-<uid>" in the temporary folder (TemporaryFolder).
    static std::filesystem::path LockFile(const std::string& name);

private:
    int fd_ = -1;
    bool heldByAnother_ = false;
    std::string error_;
};

}  // namespace platform
