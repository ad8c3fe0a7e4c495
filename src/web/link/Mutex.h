#pragma once
// The lock of the web link. The thread that holds it may take it again, so a
// handler that runs under a lock can call code that takes the same lock.
#include <mutex>

class Mutex {
public:
    void Lock() { lock_.lock(); }
    void Unlock() { lock_.unlock(); }
    // So that std::lock_guard and std::unique_lock accept it.
    void lock() { Lock(); }
    void unlock() { Unlock(); }

private:
    std::recursive_mutex lock_;
};
