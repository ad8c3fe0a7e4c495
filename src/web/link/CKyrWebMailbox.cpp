#include "web/link/CKyrWebMailbox.h"

CKyrWebMailbox::CKyrWebMailbox(Receiver receiver) : OnReport(std::move(receiver)) {}

void CKyrWebMailbox::Send(const CKyrWebReport& report) {
    std::unique_lock lock(Lock);
    Changed.wait(lock, [this] { return Pending == nullptr; });  // one report at a time
    Pending = &report;
    const std::uint64_t ticket = ++Sent;
    Changed.notify_all();
    lock.unlock();
    if (WakeUp) WakeUp();
    lock.lock();
    Changed.wait(lock, [&] { return Handled >= ticket; });
}

bool CKyrWebMailbox::Drain() {
    std::unique_lock lock(Lock);
    if (!Ready()) return false;  // none, or handled further up this very stack
    HandlePending(lock);
    return true;
}

bool CKyrWebMailbox::WaitAndDrain(std::chrono::milliseconds timeout) {
    std::unique_lock lock(Lock);
    if (!Changed.wait_for(lock, timeout, [this] { return Ready(); })) return false;
    HandlePending(lock);
    return true;
}

void CKyrWebMailbox::ServeUntil(const std::function<bool()>& finished) {
    std::unique_lock lock(Lock);
    for (;;) {
        Changed.wait(lock, [&] { return Ready() || finished(); });
        if (Ready()) {
            HandlePending(lock);
            lock.lock();
        } else {
            return;
        }
    }
}

void CKyrWebMailbox::Wake() {
    std::lock_guard lock(Lock);
    Changed.notify_all();
}

// Runs the receiver without the lock held and releases the sender afterwards,
// also when the receiver throws. Returns with the lock released.
void CKyrWebMailbox::HandlePending(std::unique_lock<std::mutex>& lock) {
    const CKyrWebReport* report = Pending;
    Handling = true;
    lock.unlock();
    struct Release {
        CKyrWebMailbox& box;
        ~Release() {
            std::lock_guard relock(box.Lock);
            box.Pending = nullptr;
            box.Handling = false;
            ++box.Handled;
            box.Changed.notify_all();
        }
    } release{*this};
    OnReport(*report);
}
