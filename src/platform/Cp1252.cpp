#include "platform/Cp1252.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace platform {
namespace {

// Code points of the bytes 0x80..0x9F; the five undefined ones keep their value.
constexpr std::array<char32_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char32_t ByteToCodePoint(unsigned char b) {
    return (b >= 0x80 && b <= 0x9F) ? kHigh[b - 0x80] : char32_t(b);
}

int CodePointToByte(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return int(cp);
    for (std::size_t i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] == cp) return int(0x80 + i);
    return -1;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Decodes one UTF-8 sequence at `i`; returns the code point or -1 when broken,
// and advances `i` past what it consumed (at least one byte).
long DecodeUtf8(std::string_view s, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i++]);
    if (b0 < 0x80) return b0;
    const int extra = b0 >= 0xF0 && b0 <= 0xF4   ? 3
                      : b0 >= 0xE0 && b0 < 0xF0 ? 2
                      : b0 >= 0xC2 && b0 < 0xE0 ? 1
                                                : -1;
    if (extra < 0) return -1;
    long cp = b0 & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return -1;
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    // An over-long form would smuggle in an ASCII byte (NUL, line break, "=");
    // surrogates and values past U+10FFFF are no characters at all.
    static constexpr long kSmallest[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kSmallest[extra] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return -1;
    return cp;
}

}  // namespace

std::string Cp1252ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (unsigned char b : bytes) AppendUtf8(out, ByteToCodePoint(b));
    return out;
}

std::string Utf8ToCp1252(std::string_view utf8) {
    std::string out(utf8.size(), '\0');
    out.resize(std::size_t(Utf8ToCp1252(utf8, out.data()) - out.data()));
    return out;
}

char* Utf8ToCp1252(std::string_view utf8, char* out) {
    for (std::size_t i = 0; i < utf8.size();) {
        // ASCII and the Latin-1 letters (U+00A0 to U+00FF, two bytes) keep
        // their number: names convert without decoding each character.
        const auto b0 = static_cast<unsigned char>(utf8[i]);
        const auto b1 = i + 1 < utf8.size() ? static_cast<unsigned char>(utf8[i + 1]) : 0;
        if (b0 < 0x80) {
            *out++ = char(b0);
            ++i;
            continue;
        }
        if ((b0 == 0xC3 && (b1 & 0xC0) == 0x80) || (b0 == 0xC2 && b1 >= 0xA0 && b1 <= 0xBF)) {
            *out++ = char(((b0 & 0x03) << 6) | (b1 & 0x3F));
            i += 2;
            continue;
        }
        const long cp = DecodeUtf8(utf8, i);
        const int b = cp < 0 ? -1 : CodePointToByte(char32_t(cp));
        *out++ = b < 0 ? '?' : char(b);
    }
    return out;
}

namespace {

// True when the bytes are valid UTF-8 and not plain ASCII: only then can they
// not be Windows-1252 text that a program of the family wrote.
bool IsNonAsciiUtf8(std::string_view bytes) {
    bool nonAscii = false;
    for (std::size_t i = 0; i < bytes.size();) {
        nonAscii |= static_cast<unsigned char>(bytes[i]) >= 0x80;
        if (DecodeUtf8(bytes, i) < 0) return false;
    }
    return nonAscii;
}

// The text with each broken sequence replaced by "?"; true when every
// character has a Windows-1252 byte.
std::string ValidUtf8(std::string_view utf8, bool& fitsCp1252) {
    std::string out;
    out.reserve(utf8.size());
    fitsCp1252 = true;
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t start = i;
        const long cp = DecodeUtf8(utf8, i);
        if (cp < 0) out += '?';
        else out.append(utf8, start, i - start);
        fitsCp1252 = fitsCp1252 && (cp < 0 || CodePointToByte(char32_t(cp)) >= 0);
    }
    return out;
}

}  // namespace

std::string FirstCharacterOutsideCp1252(std::string_view utf8) {
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t start = i;
        const long cp = DecodeUtf8(utf8, i);
        if (cp < 0 || CodePointToByte(char32_t(cp)) < 0) return std::string(utf8.substr(start, i - start));
    }
    return {};
}

std::string Utf8ToStoredBytes(std::string_view utf8) {
    bool fitsCp1252 = false;
    std::string text = ValidUtf8(utf8, fitsCp1252);
    if (!fitsCp1252) return text;
    std::string bytes = Utf8ToCp1252(text);
    return IsNonAsciiUtf8(bytes) ? text : bytes;
}

std::string StoredBytesToUtf8(std::string_view bytes) {
    // Most stored texts are plain ASCII, the same in both encodings: copied
    // whole rather than decoded and appended byte by byte.
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::string(bytes);
    return IsNonAsciiUtf8(bytes) ? std::string(bytes) : Cp1252ToUtf8(bytes);
}

std::size_t Utf8Length(std::string_view utf8) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < utf8.size(); ++n) DecodeUtf8(utf8, i);
    return n;
}

std::string Utf8Left(std::string_view utf8, std::size_t count) {
    std::size_t i = 0;
    for (std::size_t n = 0; n < count && i < utf8.size(); ++n) DecodeUtf8(utf8, i);
    return std::string(utf8.substr(0, i));
}

}  // namespace platform
