#include "browser/SearchText.h"

namespace {

// The code point at `pos` and its length in bytes; a broken sequence counts
// as one character of its own.
char32_t Decode(std::string_view s, std::size_t pos, std::size_t& length) {
    const auto b = static_cast<unsigned char>(s[pos]);
    length = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    if (length == 1 || pos + length > s.size()) {
        length = 1;
        return b;
    }
    char32_t c = b & (0x3F >> (length - 1));
    for (std::size_t i = 1; i < length; ++i) c = c << 6 | (static_cast<unsigned char>(s[pos + i]) & 0x3F);
    return c;
}

void Encode(char32_t c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The upper-case partner in Windows-1252, or 0 when the character has none.
char32_t AnsiUpper(char32_t c) {
    if (c >= U'a' && c <= U'z') return c - 32;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;  // à..þ without ÷
    switch (c) {
    case 0xFF: return 0x178;   // ÿ Ÿ
    case 0x161: return 0x160;  // š Š
    case 0x153: return 0x152;  // œ Œ
    case 0x17E: return 0x17D;  // ž Ž
    default: return 0;
    }
}

}  // namespace

std::string AnsiUpperCase(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        std::size_t length = 1;
        const char32_t c = Decode(utf8, pos, length);
        if (const char32_t upper = AnsiUpper(c))
            Encode(upper, out);
        else
            out.append(utf8.substr(pos, length));  // unchanged, broken bytes too
        pos += length;
    }
    return out;
}

// UTF-8 never starts a character inside another one, so a byte search of
// valid texts finds whole characters only.
bool SearchTextMatches(std::string_view candidate, std::string_view text, bool startsWith, bool caseSensitive) {
    return SearchMatcher(text, startsWith, caseSensitive).Matches(candidate);
}

SearchMatcher::SearchMatcher(std::string_view text, bool startsWith, bool caseSensitive)
    : Text_(caseSensitive ? std::string(text) : AnsiUpperCase(text)),
      StartsWith_(startsWith),
      CaseSensitive_(caseSensitive) {}

bool SearchMatcher::Matches(std::string_view candidate) const {
    if (Text_.empty() || candidate.empty()) return false;
    const std::size_t pos = CaseSensitive_ ? candidate.find(Text_) : AnsiUpperCase(candidate).find(Text_);
    return StartsWith_ ? pos == 0 : pos != std::string_view::npos;
}

bool SearchKindTakes(int kindIndex, int itemKind) {
    if (kindIndex == 0) return itemKind >= 1 && itemKind <= 3;
    return kindIndex >= 1 && kindIndex <= 3 && kindIndex == itemKind;
}
