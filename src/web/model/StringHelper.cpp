#include "web/model/StringHelper.h"

StringHelper& StringHelper::GetInstance() {
    static StringHelper instance;
    return instance;
}

char32_t StringHelper::NextCodePoint(std::string_view s, std::size_t& pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(pos++);
    if (lead < 0x80) return lead;

    int more;
    char32_t cp;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the first continuation byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        more = 1, cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        more = 2, cp = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        more = 3, cp = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
        return kReplacement;
    }
    for (int i = 0; i < more; ++i) {
        // A byte that cannot continue the sequence ends it and is read again
        // as the start of the next one.
        if (pos >= s.size() || byte(pos) < low || byte(pos) > high) return kReplacement;
        cp = (cp << 6) | (byte(pos++) & 0x3F);
        low = 0x80, high = 0xBF;
    }
    return cp;
}

void StringHelper::AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

std::string StringHelper::DecodeUtf8(std::string_view bytes) const {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t pos = 0; pos < bytes.size();) {
        const std::size_t start = pos;
        const char32_t cp = NextCodePoint(bytes, pos);
        if (cp == kReplacement)
            AppendUtf8(out, cp);  // a U+FFFD in the input comes out the same way
        else
            out.append(bytes.substr(start, pos - start));
    }
    return out;
}

std::string StringHelper::DecodeUtf8(const char* bytes, std::size_t count) const {
    return DecodeUtf8(std::string_view(bytes, count));
}
