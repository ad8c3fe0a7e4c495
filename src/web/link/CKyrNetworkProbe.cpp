/*
 * Starts a thread that calls RequestVersion at once and then after each Interval, until Stop
 * clears Running under Lock; the destructor stops the thread and joins it.
 */
#include "web/link/CKyrNetworkProbe.h"

CKyrNetworkProbe::CKyrNetworkProbe(std::function<void()> requestVersion, std::chrono::milliseconds interval)
    : RequestVersion(std::move(requestVersion)), Interval(interval) {
    Thread = std::thread([this] { Execute(); });
}

CKyrNetworkProbe::~CKyrNetworkProbe() {
    Stop();
    if (Thread.joinable()) Thread.join();
}

void CKyrNetworkProbe::Stop() {
    std::lock_guard lock(Lock);
    Running = false;
    Stopped.notify_all();
}

bool CKyrNetworkProbe::IsRunning() {
    std::lock_guard lock(Lock);
    return Running;
}

void CKyrNetworkProbe::Execute() {
    std::unique_lock lock(Lock);
    while (Running) {
        // Runs the request without the lock, so Stop is not held up by it.
        lock.unlock();
        RequestVersion();
        lock.lock();
        // The predicate ends the pause at once when Stop has already run.
        Stopped.wait_for(lock, Interval, [this] { return !Running; });
    }
}
