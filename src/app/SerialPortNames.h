#pragma once
// The serial ports the settings dialog offers.
#include <string>
#include <vector>

// With `smartFilter` only the ports of USB adapters that name themselves
// (/dev/serial/by-id, resolved to their device); otherwise every ttyS, ttyUSB
// and ttyACM device that a driver serves. No port is opened to find out.
std::vector<std::string> SerialPortNames(bool smartFilter);
