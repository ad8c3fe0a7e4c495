/*
 * Raise sets an atomic flag once and bumps a nonblocking eventfd counter, so Sleep, and any poll
 * on Fd, wakes at once; Sleep loops over poll until the deadline passes or the flag is set.
 */
#include "platform/CancelSignal.h"

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace platform {

CancelSignal::CancelSignal() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

CancelSignal::~CancelSignal() {
    if (fd_ >= 0) close(fd_);
}

void CancelSignal::Raise() {
    // Only the first Raise writes, so the counter never exceeds one.
    if (raised_.exchange(true, std::memory_order_acq_rel)) return;
    if (fd_ >= 0) {
        const uint64_t one = 1;
        // The counter never overflows from one write; nothing to do on failure,
        // since IsRaised already tells every later wait.
        [[maybe_unused]] const auto n = write(fd_, &one, sizeof one);
    }
}

bool CancelSignal::Sleep(int ms) const {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    while (!IsRaised()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return true;
        pollfd p{fd_, POLLIN, 0};
        // Without a descriptor, poll only waits out the timeout and is not woken by Raise.
        const int r = poll(&p, fd_ >= 0 ? 1 : 0, static_cast<int>(left));
        // On EINTR the loop polls again with the remaining time recomputed.
        if (r < 0 && errno != EINTR) return !IsRaised();
    }
    return false;
}

}  // namespace platform
