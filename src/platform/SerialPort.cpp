/*
 * Drives one serial device through a descriptor opened non-blocking. Open takes the device
 * exclusively, Configure applies attributes built by ToTermios, and Write, Read and DrainOutput
 * each wait in a loop bounded by one deadline fixed when the call starts, also waking on the
 * cancel signal's descriptor. Fail keeps errno and a message for LastError, while time-outs and
 * hang-ups return without setting them. ListPorts, OfferPorts and AccessGroup are static and need
 * no open port.
 */
#include "platform/SerialPort.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <poll.h>
#include <regex>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds until the deadline, as poll's int time-out: 0 once the deadline has passed, which
// callers read as a time-out, and capped at 2^30. A deadline 250 ms ahead gives 250.
int MsLeft(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
}

// Any rate not listed (14400, say) gives 0, which ToTermios refuses.
speed_t SpeedOf(int baud) {
    switch (baud) {
        case 300: return B300;
        case 600: return B600;
        case 1200: return B1200;
        case 2400: return B2400;
        case 4800: return B4800;
        case 9600: return B9600;
        case 19200: return B19200;
        case 38400: return B38400;
        case 57600: return B57600;
        case 115200: return B115200;
        default: return 0;
    }
}

tcflag_t SizeOf(int bits) {
    switch (bits) {
        case 5: return CS5;
        case 6: return CS6;
        case 7: return CS7;
        case 8: return CS8;
        default: return 0;
    }
}

}  // namespace

// Takes errno before strerror can change it, and returns false so that callers can write return
// Fail(...). The message reads "<what>: <reason>".
bool SerialPort::Fail(const std::string& what) {
    errorNumber_ = errno;
    error_ = what + ": " + std::strerror(errno);
    return false;
}

bool SerialPort::Open(const std::string& path) {
    Close();
    error_.clear();
    errorNumber_ = 0;
    // Non-blocking, so a port without carrier does not hang the open; every
    // wait below goes through poll().
    fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) return Fail(path);
    if (!isatty(fd_)) {
        errno = ENOTTY;
        Close();
        return Fail(path);
    }
    // Exclusive like a Windows COM port: the advisory lock keeps out other
    // programs that lock serial ports (root included), TIOCEXCL everyone else.
    if (flock(fd_, LOCK_EX | LOCK_NB) != 0 || ioctl(fd_, TIOCEXCL) != 0) {
        // close() may overwrite errno, so the lock's error is kept for Fail.
        const int e = errno;
        close(fd_);  // not Close(): an exclusive mode already set is the holder's
        fd_ = -1;
        errno = e;
        return Fail(path);
    }
    return true;
}

// Bad values are refused before t is touched, so a failure leaves t as given. Parity 1 sets PARENB
// and PARODD, and parity 2 sets PARENB alone (even parity). CLOCAL lets the port work without
// carrier.
bool SerialPort::ToTermios(const SerialSettings& s, termios& t) {
    const speed_t speed = SpeedOf(s.baudRate);
    const tcflag_t size = SizeOf(s.byteSize);
    if (speed == 0 || size == 0 || s.parity < 0 || s.parity > 2) return false;
    cfmakeraw(&t);
    // CMSPAR too: left on by another program it would turn even parity into mark or space.
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    t.c_cflag |= size | CLOCAL | CREAD;
    // With INPCK on and neither IGNPAR nor PARMRK set, a byte with a parity error still comes
    // through, as NUL, rather than being dropped or marked.
    t.c_iflag &= ~(IXON | IXOFF | IXANY | IGNPAR | PARMRK | INPCK);
    if (s.parity != 0) {
        t.c_cflag |= PARENB | (s.parity == 1 ? PARODD : 0);
        t.c_iflag |= INPCK;
    }
    // read() never blocks on its own; Read waits in poll instead.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    return cfsetispeed(&t, speed) == 0 && cfsetospeed(&t, speed) == 0;
}

bool SerialPort::Configure(const SerialSettings& s) {
    termios t{};
    if (fd_ < 0) {
        errno = EBADF;
        return Fail("configure");
    }
    // Starting from the device's own attributes keeps the fields that ToTermios does not set.
    if (tcgetattr(fd_, &t) != 0) return Fail("tcgetattr");
    if (!ToTermios(s, t)) {
        errno = EINVAL;
        return Fail("serial settings");
    }
    if (tcsetattr(fd_, TCSANOW, &t) != 0) return Fail("tcsetattr");
    int lines = TIOCM_DTR | TIOCM_RTS;
    // Pseudo-terminals and some adapters have no modem lines; that is no fault.
    if (ioctl(fd_, TIOCMBIS, &lines) != 0 && errno != ENOTTY && errno != EINVAL)
        return Fail("DTR/RTS");
    return true;
}

void SerialPort::Close() {
    if (fd_ >= 0) {
        // The exclusive mode outlives this descriptor while another holds the
        // terminal open, and would keep every later open but root's out.
        ioctl(fd_, TIOCNXCL);
        close(fd_);  // also releases the lock
    }
    fd_ = -1;
}

// A partial write continues from `done`. Time-out, cancel and hang-up return false without
// touching LastError; only a failing write or poll sets it.
bool SerialPort::Write(const char* data, std::size_t length, int timeoutMs) {
    if (fd_ < 0) return false;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::size_t done = 0;
    while (done < length) {
        if (cancel_ && cancel_->IsRaised()) return false;
        const ssize_t n = write(fd_, data + done, length - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        // Zero bytes or EAGAIN means the output queue is full, so wait for room, the cancel
        // descriptor or the deadline.
        if (n < 0 && errno != EAGAIN && errno != EINTR) return Fail("write");
        const int left = MsLeft(deadline);
        if (left == 0) return false;
        pollfd p[2] = {{fd_, POLLOUT, 0}, {cancel_ ? cancel_->Fd() : -1, POLLIN, 0}};
        if (poll(p, 2, left) < 0 && errno != EINTR) return Fail("poll");
        if (p[0].revents & (POLLHUP | POLLERR)) return false;
    }
    return true;
}

SerialPort::Status SerialPort::Read(char* destination, std::size_t length,
                                    const ReadTimeouts& timeouts, std::size_t& received,
                                    int stopByte) {
    received = 0;
    if (fd_ < 0) return Status::Error;
    if (length == 0) return Status::Ok;
    // Computed in long long so that large counts do not overflow. For example, 10 ms per byte for
    // 64 bytes plus 500 gives 1140 ms for the whole call.
    const long long waitMs =
        static_cast<long long>(timeouts.perByteMs) * static_cast<long long>(length) +
        timeouts.constantMs;
    const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        if (cancel_ && cancel_->IsRaised()) return Status::Cancelled;
        // In raw mode a read of an idle terminal returns 0 at once, so poll
        // first; a terminal that polls readable and then reads nothing has hung up.
        pollfd p[2] = {{fd_, POLLIN, 0}, {cancel_ ? cancel_->Fd() : -1, POLLIN, 0}};
        const int r = poll(p, 2, MsLeft(deadline));
        if (r < 0) {
            if (errno == EINTR) continue;
            Fail("poll");
            return Status::Error;
        }
        // The cancel descriptor may be what woke poll, so check again before reading.
        if (cancel_ && cancel_->IsRaised()) return Status::Cancelled;
        if (r == 0) return Status::Ok;  // time-out: whatever came is the result
        if (p[0].revents & POLLIN) {
            const ssize_t n = read(fd_, destination + received, length - received);
            if (n > 0) {
                // Only the bytes of this read are searched for the stop byte; earlier ones were
                // checked when they came.
                const char* fresh = destination + received;
                received += static_cast<std::size_t>(n);
                if (received == length || timeouts.returnOnFirstData) return Status::Ok;
                if (stopByte >= 0 && std::memchr(fresh, stopByte, static_cast<std::size_t>(n)))
                    return Status::Ok;
                continue;
            }
            // Zero bytes after POLLIN, or EIO, is taken as the device being gone.
            if (n == 0 || errno == EIO) return Status::HangUp;
            if (errno == EAGAIN || errno == EINTR) continue;
            Fail("read");
            return Status::Error;
        }
        // No data but a hang-up, error or invalid descriptor ends the read. A wake-up by the
        // cancel descriptor alone loops back to the cancel check.
        if (p[0].revents & (POLLHUP | POLLERR | POLLNVAL)) return Status::HangUp;
    }
}

bool SerialPort::DiscardInput() {
    if (fd_ < 0) return false;
    return tcflush(fd_, TCIFLUSH) == 0 || Fail("tcflush");
}

// Checks the output queue every 10 ms until it is empty; a failing TIOCOUTQ also counts as
// drained. Returns false at the deadline, or when the sleep ends early or fails.
bool SerialPort::DrainOutput(int timeoutMs) {
    if (fd_ < 0) return false;
    // tcdrain() could wait for ever on a stalled line; poll the queue instead.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int queued = 0;
        if (ioctl(fd_, TIOCOUTQ, &queued) != 0 || queued == 0) return true;
        if (MsLeft(deadline) == 0) return false;
        if (cancel_ ? !cancel_->Sleep(10) : usleep(10000) != 0) return false;
    }
}

// Errors are kept in ec and ignored, so a missing folder adds nothing. The by-id names come first,
// sorted by name.
std::vector<std::string> SerialPort::ListPorts(const std::filesystem::path& devRoot,
                                               const std::filesystem::path& sysRoot) {
    namespace fs = std::filesystem;
    std::vector<std::string> ports;
    std::error_code ec;
    std::vector<std::string> byId;
    for (const auto& e : fs::directory_iterator(devRoot / "serial" / "by-id", ec))
        byId.push_back(e.path().string());
    std::sort(byId.begin(), byId.end());
    ports = byId;

    // The whole name must match: "ttyUSB0" matches, while "ttyUSB0a" and "ttyAMA0" do not.
    static const std::regex name(R"((ttyS|ttyUSB|ttyACM)(\d+))");
    struct Found {
        std::string kind;
        int number;
        std::string path;
    };
    std::vector<Found> devices;
    for (const auto& e : fs::directory_iterator(sysRoot, ec)) {
        const std::string n = e.path().filename().string();
        std::smatch m;
        if (!std::regex_match(n, m, name)) continue;
        // Entries without a device/driver link have no driver serving them and are skipped.
        if (!fs::exists(e.path() / "device" / "driver", ec)) continue;
        if (m[1] == "ttyS") {
            // The 8250 driver registers placeholder ports; type 0 means no UART.
            std::ifstream type(e.path() / "type");
            int t = -1;
            if (type >> t && t == 0) continue;
        }
        devices.push_back({m[1], std::stoi(m[2]), (devRoot / n).string()});
    }
    // Sorts by kind as text, then by number as a number: ttyACM0, ttyS0, ttyS1, ttyUSB2, ttyUSB10.
    std::sort(devices.begin(), devices.end(), [](const Found& a, const Found& b) {
        return a.kind != b.kind ? a.kind < b.kind : a.number < b.number;
    });
    for (const auto& d : devices) ports.push_back(d.path);
    return ports;
}

// Example: with found {A, B}, a configured B selects 1. A configured "/dev/ttyUSB3" that is not
// found gives {"/dev/ttyUSB3", A, B} with 0 selected. The comparison is exact text, so a link and
// its target count as different ports.
SerialPort::Offer SerialPort::OfferPorts(std::vector<std::string> found, const std::string& configured) {
    Offer offer{std::move(found), -1};
    // "COM1", the settings' default, and other Windows names are no device here.
    if (configured.empty() || configured.front() != '/') {
        if (!offer.Ports.empty()) offer.Selected = 0;
        return offer;
    }
    const auto at = std::find(offer.Ports.begin(), offer.Ports.end(), configured);
    if (at != offer.Ports.end()) {
        offer.Selected = int(at - offer.Ports.begin());
    } else {
        offer.Ports.insert(offer.Ports.begin(), configured);
        offer.Selected = 0;
    }
    return offer;
}

// stat follows links, so the device's group is checked, not the link's.
std::string SerialPort::AccessGroup(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return {};
    if ((st.st_mode & (S_IRGRP | S_IWGRP)) != (S_IRGRP | S_IWGRP) || st.st_gid == 0) return {};
    // The first call counts the supplementary groups and the second fills them; a negative result
    // leaves the list empty. The effective group is checked separately, since the list may not
    // hold it.
    std::vector<gid_t> groups(std::max(getgroups(0, nullptr), 0));
    groups.resize(std::max(getgroups(int(groups.size()), groups.data()), 0));
    if (st.st_gid == getegid() || std::find(groups.begin(), groups.end(), st.st_gid) != groups.end())
        return {};
    const group* g = getgrgid(st.st_gid);
    return g ? g->gr_name : std::string();
}

}  // namespace platform
