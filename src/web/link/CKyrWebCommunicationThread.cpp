/*
 * Runs the web link's worker: the owner queues requests, and one background thread takes them in
 * queue order, sends each through the shared client under the HTTP lock, and reports success or
 * failure through the mailbox. The worker loops a take, send and pause pass until Terminated is
 * set, then sets Finished and wakes the mailbox as its last act. Destruction terminates, waits
 * while serving reports, and only then hands back whatever is still queued.
 */
#include "web/link/CKyrWebCommunicationThread.h"

#include "platform/StringTable.h"

#include <chrono>
#include <exception>

using platform::FormatStr;
using platform::LoadStr;

namespace {
// An empty queue is looked at ten times a second, and a pass sends at most one
// request.
constexpr std::chrono::milliseconds kPass{100};
}  // namespace

CKyrWebCommunicationThread::CKyrWebCommunicationThread(bool createSuspended,
                                                       CKyrWebMailbox& window, CKyrHTTP* http)
    : Http(http), Window(window), Suspended(createSuspended) {
    Worker = std::thread([this] { Execute(); });  // every field is set by now
}

CKyrWebCommunicationThread::~CKyrWebCommunicationThread() {
    Resume();
    Terminate();
    WaitFor();
    // Only after the join: no pass can take from the queue any more, so every request left is
    // handed back.
    HandBackQueued();
}

void CKyrWebCommunicationThread::Enqueue(const CKyrWebCommunicationMessage& message) {
    CKyrWebCommunicationMessage copy(message);
    // A reused message carries no old reply into the queue.
    copy.SetResponse({});
    std::lock_guard lock(QueueLock);
    Queue.push_back(std::move(copy));
}

std::vector<CKyrWebCommunicationMessage> CKyrWebCommunicationThread::Withdraw(
    const std::function<bool(const CKyrWebCommunicationMessage&)>& which) {
    std::vector<CKyrWebCommunicationMessage> taken;
    std::lock_guard lock(QueueLock);
    for (auto it = Queue.begin(); it != Queue.end();) {
        if (which(*it)) {
            taken.push_back(std::move(*it));
            // erase returns the next element, so none is skipped after a removal.
            it = Queue.erase(it);
        } else {
            ++it;
        }
    }
    return taken;
}

void CKyrWebCommunicationThread::Resume() {
    std::lock_guard lock(StateLock);
    Suspended = false;
    StateChanged.notify_all();
}

void CKyrWebCommunicationThread::Terminate() {
    {
        std::lock_guard lock(StateLock);
        Terminated = true;
        StateChanged.notify_all();
    }
    if (Http) Http->Abort();
}

void CKyrWebCommunicationThread::WaitFor() {
    if (!Worker.joinable()) return;
    // Reports keep being handled here until Finished, since the worker's Send waits for the owner;
    // a plain join could block both threads.
    Window.ServeUntil([this] { return Finished.load(); });
    Worker.join();
}

void CKyrWebCommunicationThread::Execute() {
    {
        std::unique_lock lock(StateLock);
        // Terminated also ends this wait, so a worker created suspended and never resumed still
        // leaves.
        StateChanged.wait(lock, [this] { return !Suspended || Terminated; });
    }
    // Terminated is checked between passes only, so a request under way ends (or is aborted)
    // before the loop does.
    while (!Terminated) {
        CKyrWebCommunicationMessage message;
        if (TakeNext(message)) Process(message);
        Pause();
    }
    // Set before the wake, so ServeUntil sees it once woken.
    Finished = true;
    Window.Wake();
}

bool CKyrWebCommunicationThread::TakeNext(CKyrWebCommunicationMessage& message) {
    std::lock_guard lock(QueueLock);
    if (Queue.empty()) return false;
    message = std::move(Queue.front());
    Queue.pop_front();
    return true;
}

// Sends one request and reports it. Whatever goes wrong on the way, an
// exception included, becomes that request's failure; the worker goes on.
void CKyrWebCommunicationThread::Process(CKyrWebCommunicationMessage& message) {
    std::string error;
    try {
        if (message.IsToldBeforeSending()) {
            bool withheld = false;
            // Send returns after the handler ran, so withheld is final here.
            Window.Send(CKyrWebReport{WM_WEB_SENDING, message, {}, &withheld});
            if (withheld) return;  // it stays where its owner keeps it
        }
        std::string reply;
        {
            // Send and outcome are read under one lock, so a synchronous request cannot change the
            // client's outcome in between.
            std::lock_guard lock(HttpLock);
            reply = SendRequest(message, error);
            if (Http) message.SetOutcome(Http->GetOutcome(), Http->GetStatus());
        }
        message.SetResponse(reply);
    } catch (const std::exception& e) {
        error = FormatStr(LoadStr(9511), {e.what()});
        // Thrown mid-send, the request may have gone out, hence Unknown.
        message.SetOutcome(WebOutcome::Unknown, 0);
    } catch (...) {
        error = FormatStr(LoadStr(9511), {"?"});
        message.SetOutcome(WebOutcome::Unknown, 0);
    }
    // The error text alone picks the report; the outcome travels with the message.
    if (error.empty()) {
        Window.Send(CKyrWebReport{WM_WEB_SUCCESS, message, {}});
    } else {
        // A failed request reports no reply, even partial text.
        message.SetResponse({});
        Window.Send(CKyrWebReport{WM_WEB_FAILURE, message, error});
    }
}

std::string CKyrWebCommunicationThread::SendRequest(const CKyrWebCommunicationMessage& message,
                                                    std::string& error) {
    const std::string& method = message.GetMethod();
    if (!Http) {
        // Process sets no outcome without a client, so it stays NotSent.
        error = LoadStr(9507);
        return {};
    }
    if (method == "GET") return Http->Get(message.GetPath(), error);
    if (method == "POST") return Http->Post(message.GetPath(), message.GetBody(), error);
    if (method == "PUT") return Http->Put(message.GetPath(), message.GetBody(), error);
    error = FormatStr(LoadStr(9509), {method});
    return {};
}

// The pause between passes; Terminate cuts it short.
void CKyrWebCommunicationThread::Pause() {
    std::unique_lock lock(StateLock);
    // Without Terminated this lasts kPass, about 100 ms.
    StateChanged.wait_for(lock, kPass, [this] { return Terminated.load(); });
}

// Requests that were never sent go back to the owner as failures, so that
// writes can be kept for later instead of vanishing.
void CKyrWebCommunicationThread::HandBackQueued() {
    const std::string error = LoadStr(9510);
    // Repeats until a swap finds the queue empty, so requests enqueued while reports are delivered
    // are handed back too.
    for (;;) {
        std::deque<CKyrWebCommunicationMessage> unsent;
        {
            std::lock_guard lock(QueueLock);
            // Swapped out so Deliver runs without the queue lock held.
            unsent.swap(Queue);
        }
        if (unsent.empty()) return;
        for (const auto& message : unsent) Window.Deliver(CKyrWebReport{WM_WEB_FAILURE, message, error});
    }
}
