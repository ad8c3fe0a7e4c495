#include "devices/Comrap.h"

#include <algorithm>
#include <cstring>

namespace {

// The analysers answer within these times; the VM-890 family streams its
// prompts, so a read there returns with whatever has come, waiting at most 1 s.
constexpr platform::ReadTimeouts kDefaultTimeouts{20, 0, false};
constexpr platform::ReadTimeouts kStreamingTimeouts{0, 1000, true};
constexpr int kWriteTimeoutMs = 1900;

}  // namespace

Comrap::Comrap(const std::string& portPath, int baudRate, std::uint8_t byteSize,
               std::uint8_t parity, const std::string& modelName, int receiveBufferSize,
               const int* lineLengths, const platform::CancelSignal* cancel)
    : LineLengths(lineLengths),
      Port(cancel),
      ReceiveBuffer(static_cast<std::size_t>(std::max(receiveBufferSize, 2)), '\0'),
      ReceiveBufferSize(std::max(receiveBufferSize, 2)),
      ModelName(modelName),
      Timeouts(modelName.find("VM-890") != std::string::npos ? kStreamingTimeouts
                                                             : kDefaultTimeouts) {
    if (!Port.Open(portPath)) return;
    ClearBuffers();
    PortOpen = Port.Configure({baudRate, byteSize, parity});
    // Bytes that came before the port had its settings are no reply of ours.
    if (!Port.DiscardInput()) PortOpen = false;
}

bool Comrap::Write(const char* bytes, int length) {
    if (!PortOpen || length < 0) return false;
    return Port.Write(bytes, static_cast<std::size_t>(length), kWriteTimeoutMs);
}

bool Comrap::ReadRaw(char* destination, int length, int* received) {
    std::size_t n = 0;
    const auto status =
        length > 0 ? Port.Read(destination, static_cast<std::size_t>(length), Timeouts, n, '\r')
                   : platform::SerialPort::Status::Ok;
    if (received) *received = static_cast<int>(n);
    return status == platform::SerialPort::Status::Ok;
}

// Appends `count` fresh bytes that stand behind the waiting ones. A NUL byte
// in front of a line is line noise (a break, an analyser being switched on) and
// goes; within a line it stands for a character damaged on the way (a parity
// error reads as NUL) and stays, so that the line is not taken for a good one.
// The rest of an over-long line is dropped.
void Comrap::TakeIn(std::size_t count) {
    char* const begin = ReceiveBuffer.data();
    char* const fresh = begin + BufferFill;
    char* end = fresh + count;
    if (SkippingLine) {
        char* lf = std::find(fresh, end, '\n');
        if (lf == end) return;  // all of it still belongs to the long line
        SkippingLine = false;
        end = std::copy(lf + 1, end, fresh);
    }
    char* kept = fresh;
    for (const char* in = fresh; in != end; ++in) {
        const bool lineStart = kept == begin || kept[-1] == '\n';
        if (*in != '\0' || !lineStart) *kept++ = *in;
    }
    BufferFill = static_cast<int>(kept - begin);
}

bool Comrap::ReadLine(int maxLength, std::string& destination) {
    if (!PortOpen || maxLength < 1) return false;
    const int free = ReceiveBufferSize - BufferFill - 1;
    // A line that came with the previous one is handed out without waiting.
    const bool lineWaiting =
        std::memchr(ReceiveBuffer.data(), '\n', static_cast<std::size_t>(BufferFill)) != nullptr;
    if (free > 0 && !lineWaiting) {
        std::size_t n = 0;
        const auto status = Port.Read(ReceiveBuffer.data() + BufferFill,
                                      static_cast<std::size_t>(free), Timeouts, n, '\n');
        if (status == platform::SerialPort::Status::Cancelled) return false;
        if (status != platform::SerialPort::Status::Ok) {
            PortOpen = false;
            return false;
        }
        TakeIn(n);
    }
    if (BufferFill == 0) return false;
    char* begin = ReceiveBuffer.data();
    char* lf = static_cast<char*>(std::memchr(begin, '\n', static_cast<std::size_t>(BufferFill)));
    if (!lf) {
        if (BufferFill >= ReceiveBufferSize - 1) {
            // No line of this length can be valid; make room for the next one.
            BufferFill = 0;
            SkippingLine = true;
        }
        return false;
    }
    const int lineLength = static_cast<int>(lf - begin) + 1;
    const int keep = std::min(lineLength, maxLength);
    destination.assign(begin + (lineLength - keep), static_cast<std::size_t>(keep));
    std::memmove(begin, lf + 1, static_cast<std::size_t>(BufferFill - lineLength));
    BufferFill -= lineLength;
    ReceiveBuffer[static_cast<std::size_t>(BufferFill)] = '\0';
    return true;
}

std::string Comrap::NextLine(int which) {
    if (!LineLengths) return kNoLine;
    std::string line;
    return ReadLine(LineLengths[which], line) ? line : std::string(kNoLine);
}

std::string Comrap::NextLineSI() { return NextLine(0); }
std::string Comrap::NextLineImperial() { return NextLine(1); }

void Comrap::ClearBuffers() {
    DiscardInput();
    FlushOutput();
}

void Comrap::DiscardInput() { Port.DiscardInput(); }

void Comrap::FlushOutput() { Port.DrainOutput(kWriteTimeoutMs); }
