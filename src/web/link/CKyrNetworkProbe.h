#pragma once
// Runs while the web service cannot be reached: asks the link for the
// service's version at once and then at every interval; the reply comes back
// through the link's normal reply handling, which ends the probe when it
// succeeds. Stop ends the thread at once, also before it has begun to run or
// during a pause.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class CKyrNetworkProbe {
public:
    // `requestVersion` runs on the probe's thread (the web controller's
    // RequestVersion, which only queues).
    explicit CKyrNetworkProbe(std::function<void()> requestVersion,
                              std::chrono::milliseconds interval = std::chrono::seconds(30));
    // Stops and waits for the thread.
    ~CKyrNetworkProbe();
    CKyrNetworkProbe(const CKyrNetworkProbe&) = delete;
    CKyrNetworkProbe& operator=(const CKyrNetworkProbe&) = delete;

    void Stop();
    bool IsRunning();

private:
    void Execute();

    std::function<void()> RequestVersion;
    std::chrono::milliseconds Interval;
    std::mutex Lock;  // guards Running
    std::condition_variable Stopped;
    bool Running = true;
    std::thread Thread;
};
