#pragma once
// Carries the worker's reports to the thread that owns the web link (the GUI
// thread), the way a synchronous window message would: the worker hands a
// report over and waits until that thread has handled it. Plain C++; the Qt
// application asks for a Drain on its own thread when woken, tests drain
// themselves.
#include "web/link/CKyrWebCommunicationMessage.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string_view>

// Report kinds, numbered as the window messages of the original program.
constexpr unsigned WM_USER = 0x0400;
constexpr unsigned WM_WEB_SUCCESS = WM_USER + 1;
constexpr unsigned WM_WEB_FAILURE = WM_USER + 2;
// A request marked so is about to go out (see SetToldBeforeSending).
constexpr unsigned WM_WEB_SENDING = WM_USER + 3;

// One outcome. Both references are valid only while the report is handled;
// the receiver copies what it keeps.
struct CKyrWebReport {
    unsigned Message;                            // WM_WEB_SUCCESS, WM_WEB_FAILURE or WM_WEB_SENDING
    const CKyrWebCommunicationMessage& Request;  // the request, its reply filled in
    std::string_view Error;                      // why it failed; empty on success
    // WM_WEB_SENDING: the owner sets it to keep the request from going out.
    bool* Withheld = nullptr;
};

class CKyrWebMailbox {
public:
    // The receiver runs on the owner's thread and must not throw.
    using Receiver = std::function<void(const CKyrWebReport&)>;

    explicit CKyrWebMailbox(Receiver receiver);
    CKyrWebMailbox(const CKyrWebMailbox&) = delete;
    CKyrWebMailbox& operator=(const CKyrWebMailbox&) = delete;

    // Called on the sender's thread whenever a report waits, so the owner's
    // thread can be asked to Drain (the Qt application queues a call). Set it
    // before any sender runs.
    void SetWakeUp(std::function<void()> wakeUp) { WakeUp = std::move(wakeUp); }

    // Sender: hands the report over and returns once the owner has handled it.
    void Send(const CKyrWebReport& report);

    // Owner's thread: handles the report that waits, if any; true if one did.
    bool Drain();
    // Owner's thread: waits up to `timeout` for a report and handles it.
    bool WaitAndDrain(std::chrono::milliseconds timeout);
    // Owner's thread: handles reports until `finished` holds. `finished` is
    // tested again whenever Wake is called.
    void ServeUntil(const std::function<bool()>& finished);
    void Wake();
    // Owner's thread: hands a report to the receiver at once.
    void Deliver(const CKyrWebReport& report) { OnReport(report); }

private:
    bool Ready() const { return Pending && !Handling; }
    void HandlePending(std::unique_lock<std::mutex>& lock);

    Receiver OnReport;
    std::function<void()> WakeUp;
    std::mutex Lock;
    std::condition_variable Changed;
    const CKyrWebReport* Pending = nullptr;  // the report a sender waits on
    bool Handling = false;                   // the receiver is running on it
    std::uint64_t Sent = 0;
    std::uint64_t Handled = 0;
};
