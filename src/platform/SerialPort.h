#pragma once
// A serial port over POSIX termios: raw 8-bit transfer, one stop bit, no flow
// control, DTR and RTS on. Every wait is bounded by a time-out and ends early
// when the port's CancelSignal is raised, so the thread that owns the port can
// always be stopped.
#include "platform/CancelSignal.h"

#include <cstddef>
#include <filesystem>
#include <termios.h>
#include <string>
#include <vector>

namespace platform {

struct SerialSettings {
    int baudRate = 9600;
    int byteSize = 8;  // 5 to 8
    int parity = 0;    // 0 none, 1 odd, 2 even
};

// How long one read waits: perByteMs for each requested byte plus constantMs in
// all; with returnOnFirstData a read returns as soon as any byte is there.
struct ReadTimeouts {
    int perByteMs = 0;
    int constantMs = 0;
    bool returnOnFirstData = false;
};

class SerialPort {
public:
    enum class Status { Ok, Error, HangUp, Cancelled };

    // `cancel` (not owned, may be null) ends every wait of the port when raised.
    explicit SerialPort(const CancelSignal* cancel = nullptr) : cancel_(cancel) {}
    ~SerialPort() { Close(); }
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens the device for this process alone; false with LastError when it does
    // not exist, is no terminal, or another program holds it.
    bool Open(const std::string& path);
    // Sets speed, character size and parity, raw mode, one stop bit, no flow
    // control, and raises DTR and RTS where the device has modem lines.
    bool Configure(const SerialSettings& settings);
    bool IsOpen() const { return fd_ >= 0; }
    void Close();

    // Writes all bytes within `timeoutMs`; false when they could not all go out.
    bool Write(const char* data, std::size_t length, int timeoutMs);
    // Reads up to `length` bytes into `destination`. Returns when that many have
    // come, when the time-outs have passed (Ok with fewer bytes, possibly none),
    // or, with `stopByte` >= 0, once a read brought that byte. `received` counts
    // the bytes that came.
    Status Read(char* destination, std::size_t length, const ReadTimeouts& timeouts,
                std::size_t& received, int stopByte = -1);
    // Drops the bytes that wait in the input queue.
    bool DiscardInput();
    // Waits up to `timeoutMs` until the output queue has gone out.
    bool DrainOutput(int timeoutMs);

    const std::string& LastError() const { return error_; }
    // The errno of the last failure (ENOENT, EACCES, EBUSY, ...), 0 when none.
    int LastErrorNumber() const { return errorNumber_; }

    // Puts the settings into a terminal's attributes (raw, 8-bit clean, no flow
    // control); false for a speed, size or parity the port cannot have.
    static bool ToTermios(const SerialSettings& settings, termios& t);

    // The serial devices of this machine, without opening them: the stable names
    // under <dev>/serial/by-id, then the ttyS, ttyUSB and ttyACM devices that a
    // driver serves (on-board ports of unknown type are left out).
    static std::vector<std::string> ListPorts(const std::filesystem::path& devRoot = "/dev",
                                              const std::filesystem::path& sysRoot = "/sys/class/tty");

    // What a port list offers: the ports found and the configured one, which
    // the search may not know (a Bluetooth or on-board port, a vendor driver's
    // name, a link of the user's own): it is added in front when not found, and
    // selected, so keeping the list as shown keeps the setting. Without one (or
    // with a Windows name such as the default "COM1") the first port found is
    // selected, -1 when there is none.
    struct Offer {
        std::vector<std::string> Ports;
        int Selected = -1;
    };
    static Offer OfferPorts(std::vector<std::string> found, const std::string& configured);

    // The group whose members may read and write the device at `path`, for the
    // advice to join it when the port was refused; empty when joining a group
    // would not help: the device gives its group no such right, the group is
    // root's, or this process belongs to it already.
    static std::string AccessGroup(const std::string& path);

private:
    bool Fail(const std::string& what);

    const CancelSignal* cancel_;
    int fd_ = -1;
    std::string error_;
    int errorNumber_ = 0;
};

}  // namespace platform
