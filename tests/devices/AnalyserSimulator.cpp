/*
 * Simulates the analyser on the master side of a raw pseudo-terminal, with a background thread
 * answering whatever the program writes to the slave side. The constructor opens the terminal pair
 * and an eventfd. Run stores the responder and starts Loop, which polls the master, splits bytes
 * into LF-ended commands, records them, asks the responder and then replies or hangs up. Loop,
 * Send, HangUp and the readers share the descriptors and the buffers under one mutex. The
 * destructor signals the eventfd and joins the thread before it closes anything.
 */
#include "AnalyserSimulator.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

namespace {
constexpr auto kLimit = std::chrono::seconds(60);
}

AnalyserSimulator::AnalyserSimulator() {
    termios raw{};
    // Raw mode so the line discipline neither echoes nor edits bytes, and both sides see exactly
    // what was written.
    cfmakeraw(&raw);
    char name[256] = {};
    if (openpty(&master_, &slave_, name, &raw, nullptr) != 0)
        throw std::runtime_error("openpty failed");
    path_ = name;
    stopFd_ = eventfd(0, EFD_CLOEXEC);
}

AnalyserSimulator::~AnalyserSimulator() {
    const uint64_t one = 1;
    // Wakes Loop's poll through the eventfd; joining before closing means Loop never polls a
    // descriptor that is already closed.
    [[maybe_unused]] auto n = write(stopFd_, &one, sizeof one);
    if (thread_.joinable()) thread_.join();
    CloseMaster();
    if (slave_ >= 0) close(slave_);
    close(stopFd_);
}

void AnalyserSimulator::Run(Responder responder) {
    responder_ = responder ? std::move(responder) : [](const std::string&) { return Answer::Ok(); };
    thread_ = std::thread([this] { Loop(); });
}

void AnalyserSimulator::Send(const std::string& bytes) {
    std::lock_guard lock(mutex_);
    if (master_ < 0) return;
    std::size_t done = 0;
    // write may take only part of the buffer, so this loops; on any error other than EINTR or
    // EAGAIN the rest is dropped silently.
    while (done < bytes.size()) {
        const ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
        if (n > 0) done += static_cast<std::size_t>(n);
        else if (errno != EINTR && errno != EAGAIN) return;
    }
}

void AnalyserSimulator::HangUp() {
    std::lock_guard lock(mutex_);
    CloseMaster();
    if (slave_ >= 0) close(slave_);
    slave_ = -1;
}

void AnalyserSimulator::CloseMaster() {
    if (master_ >= 0) close(master_);
    master_ = -1;
}

std::string AnalyserSimulator::Received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

std::vector<std::string> AnalyserSimulator::Commands() const {
    std::lock_guard lock(mutex_);
    return commands_;
}

bool AnalyserSimulator::WaitForCommands(std::size_t count) const {
    std::unique_lock lock(mutex_);
    // With a predicate, wait_for returns the predicate's last value, so false means fewer than
    // count commands arrived within kLimit.
    return changed_.wait_for(lock, kLimit, [&] { return commands_.size() >= count; });
}

void AnalyserSimulator::Loop() {
    for (;;) {
        int fd;
        {
            std::lock_guard lock(mutex_);
            // master_ is copied under the lock because HangUp can close it from the test's thread
            // at any time.
            fd = master_;
        }
        if (fd < 0) return;
        pollfd p[2] = {{fd, POLLIN, 0}, {stopFd_, POLLIN, 0}};
        // The 50 ms timeout makes the loop re-read master_ regularly even when neither descriptor
        // becomes readable.
        if (poll(p, 2, 50) < 0 && errno != EINTR) return;
        if (p[1].revents & POLLIN) return;
        if (!(p[0].revents & POLLIN)) continue;  // nobody has the port open yet, or quiet
        char buf[512];
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) continue;
        std::vector<std::string> complete;
        {
            std::lock_guard lock(mutex_);
            received_.append(buf, static_cast<std::size_t>(n));
            pending_.append(buf, static_cast<std::size_t>(n));
            // Every LF ends a command: pending "A\nB" yields "A\n" and keeps "B" until its LF
            // arrives.
            for (auto lf = pending_.find('\n'); lf != std::string::npos; lf = pending_.find('\n')) {
                complete.push_back(pending_.substr(0, lf + 1));
                pending_.erase(0, lf + 1);
            }
        }
        for (const auto& command : complete) {
            // The responder runs without the lock, so it may call Send or Received without
            // deadlocking on the non-recursive mutex.
            const Answer a = responder_(command);
            {
                std::lock_guard lock(mutex_);
                commands_.push_back(command);
            }
            changed_.notify_all();
            if (a.kind == Answer::Reply) Send(a.bytes);
            if (a.kind == Answer::HangUp) {
                // HangUp sets master_ to -1, so any later Send does nothing.
                HangUp();
                return;
            }
        }
    }
}

// The condition is always checked at least once, then every 5 ms, until it holds or the deadline
// has passed.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}
