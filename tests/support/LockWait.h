#pragma once
// Shortens how long a statement waits for another program's lock, so that a
// lock that stays costs a test less than the program's 10 s.
#include "db/CKyrDatabase_BDE.h"

#include <chrono>

class ScopedLockWait {
public:
    explicit ScopedLockWait(std::chrono::milliseconds limit) : previous_(CKyrDatabase_BDE::LockWaitLimit()) {
        CKyrDatabase_BDE::SetLockWaitLimit(limit);
    }
    ~ScopedLockWait() { CKyrDatabase_BDE::SetLockWaitLimit(previous_); }
    ScopedLockWait(const ScopedLockWait&) = delete;
    ScopedLockWait& operator=(const ScopedLockWait&) = delete;

private:
    std::chrono::milliseconds previous_;
};
