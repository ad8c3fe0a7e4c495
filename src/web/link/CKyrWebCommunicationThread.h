#pragma once
// The worker thread of the web link. Requests to the web service are slow and
// blocking, so the web controller queues them here; the worker sends them one
// at a time in queue order through the controller's client and reports each
// outcome through the mailbox, waiting until the owner's thread has handled it
// before it takes the next one.
//
// Two locks, never held together: the queue lock only while a request is taken
// or added, the HTTP lock for the length of one request (the owner's thread
// takes it too for a synchronous request).
#include "web/link/CKyrHTTP.h"
#include "web/link/CKyrWebCommunicationMessage.h"
#include "web/link/CKyrWebMailbox.h"
#include "web/link/Mutex.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CKyrWebCommunicationThread {
public:
    // Starts at once unless `createSuspended`; `http` and `window` are the
    // owner's and outlive the thread.
    CKyrWebCommunicationThread(bool createSuspended, CKyrWebMailbox& window, CKyrHTTP* http);
    // Stops the worker at once (see Terminate and WaitFor), then hands every
    // request still queued back to the owner as a failure. Runs on the owner's
    // thread, outside the handling of a report (the worker waits for that to end).
    ~CKyrWebCommunicationThread();
    CKyrWebCommunicationThread(const CKyrWebCommunicationThread&) = delete;
    CKyrWebCommunicationThread& operator=(const CKyrWebCommunicationThread&) = delete;

    // Queues a copy of the message without its reply. Any thread.
    void Enqueue(const CKyrWebCommunicationMessage& message);
    // Takes the queued requests that `which` picks out of the queue, in queue
    // order; they are neither sent nor reported. Any thread.
    std::vector<CKyrWebCommunicationMessage> Withdraw(
        const std::function<bool(const CKyrWebCommunicationMessage&)>& which);

    CKyrHTTP* GetHttp() const { return Http; }
    void LockHttp() { HttpLock.Lock(); }
    void UnlockHttp() { HttpLock.Unlock(); }

    void Resume();
    // Asks the worker to end, and aborts the request it is sending, if any, so
    // that a stalled service does not hold up the end. The aborted request is
    // reported as failed like any other; the client fails every later request
    // until it is opened again.
    void Terminate();
    // Owner's thread: waits until the worker has ended, handling the report of
    // the request in flight meanwhile (the worker waits for it).
    void WaitFor();

private:
    void Execute();
    bool TakeNext(CKyrWebCommunicationMessage& message);
    void Process(CKyrWebCommunicationMessage& message);
    std::string SendRequest(const CKyrWebCommunicationMessage& message, std::string& error);
    void Pause();
    void HandBackQueued();

    CKyrHTTP* Http;
    CKyrWebMailbox& Window;
    std::deque<CKyrWebCommunicationMessage> Queue;
    Mutex QueueLock;
    Mutex HttpLock;

    std::mutex StateLock;  // guards Suspended, and lets Terminate cut a pause short
    std::condition_variable StateChanged;
    bool Suspended;
    std::atomic<bool> Terminated{false};
    std::atomic<bool> Finished{false};
    std::thread Worker;
};
