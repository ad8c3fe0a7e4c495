#pragma once
// A one-way flag that also wakes blocking waits: a thread that sleeps or waits
// for a device can watch it (its descriptor turns readable), so that asking the
// thread to stop ends the wait at once. Once raised it stays raised.
#include <atomic>

namespace platform {

class CancelSignal {
public:
    CancelSignal();
    ~CancelSignal();
    CancelSignal(const CancelSignal&) = delete;
    CancelSignal& operator=(const CancelSignal&) = delete;

    void Raise();  // any thread
    bool IsRaised() const { return raised_.load(std::memory_order_acquire); }
    // Readable once raised; for poll().
    int Fd() const { return fd_; }
    // Sleeps for `ms` milliseconds or until raised; false when raised.
    bool Sleep(int ms) const;

private:
    int fd_ = -1;
    std::atomic<bool> raised_{false};
};

}  // namespace platform
