/*
 * Builds a complete WAV file in a string: the RIFF header field by field, then one 16-bit sample
 * per step. Every number is written little-endian through Put.
 */
#include "measure/WavTone.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace measure {

namespace {

void Put(std::string& out, std::uint32_t value, int bytes) {
    // Low byte first, as WAV requires; `bytes` picks 2- or 4-byte fields.
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

std::string MakeToneWav(int frequencyHz, int milliseconds, int sampleRate) {
    // At 22050 Hz, 700 ms gives 15435 samples.
    const int samples = sampleRate * milliseconds / 1000;
    const int fade = std::max(1, sampleRate / 200);  // 5 ms
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(samples) * 2;
    std::string wav = "RIFF";
    // 36 is the header after this field: "WAVE" (4), the format chunk header (8), its 16 bytes,
    // and the data chunk header (8).
    Put(wav, 36 + dataBytes, 4);
    wav += "WAVEfmt ";
    Put(wav, 16, 4);                                       // format block size
    Put(wav, 1, 2);                                        // PCM
    Put(wav, 1, 2);                                        // mono
    Put(wav, static_cast<std::uint32_t>(sampleRate), 4);
    Put(wav, static_cast<std::uint32_t>(sampleRate) * 2, 4);  // bytes per second
    Put(wav, 2, 2);                                        // bytes per frame
    Put(wav, 16, 2);                                       // bits per sample
    wav += "data";
    Put(wav, dataBytes, 4);
    for (int i = 0; i < samples; ++i) {
        // Rises linearly over the first `fade` samples and falls over the last; the final sample
        // has envelope 0.
        const double envelope = std::min({1.0, double(i) / fade, double(samples - 1 - i) / fade});
        const double v = 0.5 * envelope * std::sin(2 * std::numbers::pi * frequencyHz * i / sampleRate);
        // Going through int16 keeps the two's-complement bits of negative samples for Put.
        Put(wav, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(v * 32767))), 2);
    }
    return wav;
}

}  // namespace measure
