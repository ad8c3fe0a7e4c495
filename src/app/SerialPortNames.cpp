#include "app/SerialPortNames.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// A ttyS device exists for every possible UART; only those with a driver behind
// them (a real or emulated port) can be used.
bool HasDriver(const std::string& name) {
    std::error_code ec;
    return fs::exists(fs::path("/sys/class/tty") / name / "device" / "driver", ec);
}

bool IsSerialName(const std::string& name) {
    for (const char* prefix : {"ttyS", "ttyUSB", "ttyACM"})
        if (name.rfind(prefix, 0) == 0) return true;
    return false;
}

}  // namespace

std::vector<std::string> SerialPortNames(bool smartFilter) {
    std::vector<std::string> ports;
    std::error_code ec;
    if (smartFilter) {
        for (const auto& entry : fs::directory_iterator("/dev/serial/by-id", ec)) {
            const fs::path device = fs::canonical(entry.path(), ec);
            if (!ec) ports.push_back(device.string());
        }
    } else {
        for (const auto& entry : fs::directory_iterator("/dev", ec)) {
            const std::string name = entry.path().filename().string();
            if (IsSerialName(name) && HasDriver(name)) ports.push_back(entry.path().string());
        }
    }
    std::sort(ports.begin(), ports.end());
    ports.erase(std::unique(ports.begin(), ports.end()), ports.end());
    return ports;
}
