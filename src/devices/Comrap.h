#pragma once
// The serial port of one measurement: opens the analyser's port with the
// model's settings, writes commands, reads the short replies and assembles the
// result lines the analyser sends. Used only by the measurement thread.
#include "platform/CancelSignal.h"
#include "platform/SerialPort.h"

#include <cstdint>
#include <string>
#include <vector>

class Comrap {
public:
    // Opens `portPath` (a device such as /dev/ttyUSB0). Parity: 0 none, 2 even.
    // `lineLengths` (not owned) holds the longest line with metric units, then
    // with imperial units. Never throws: ask IsOpen afterwards. `cancel` (not
    // owned, may be null) ends every wait of the port.
    Comrap(const std::string& portPath, int baudRate, std::uint8_t byteSize, std::uint8_t parity,
           const std::string& modelName, int receiveBufferSize, const int* lineLengths,
           const platform::CancelSignal* cancel = nullptr);
    Comrap(const Comrap&) = delete;
    Comrap& operator=(const Comrap&) = delete;

    bool IsOpen() const { return PortOpen; }
    // Why the port could not be opened or stopped working (for diagnostics).
    const std::string& LastError() const { return Port.LastError(); }
    int LastErrorNumber() const { return Port.LastErrorNumber(); }

    bool Write(const char* bytes, int length);
    // One read of at most `length` bytes; it ends early once a CR (the end of
    // every reply) has come. `received` (may be null) gets the count.
    bool ReadRaw(char* destination, int length, int* received = nullptr);
    // Hands out the next whole line (LF included, at most `maxLength` bytes),
    // false when none is waiting. A NUL byte in the line marks a character that
    // came damaged.
    bool ReadLine(int maxLength, std::string& destination);
    // The next line with the metric or imperial line length, or "NULL".
    std::string NextLineSI();
    std::string NextLineImperial();

    void ClearBuffers();
    void DiscardInput();
    void FlushOutput();

    // The marker of "no line".
    static constexpr const char* kNoLine = "NULL";

private:
    std::string NextLine(int which);
    void TakeIn(std::size_t count);

    const int* LineLengths;
    bool PortOpen = false;
    platform::SerialPort Port;
    int BufferFill = 0;
    std::vector<char> ReceiveBuffer;
    int ReceiveBufferSize;
    std::string ModelName;
    platform::ReadTimeouts Timeouts;
    // Set when the buffer filled up without a line end: the bytes up to the next
    // LF belong to an over-long line and are dropped.
    bool SkippingLine = false;
};
