#pragma once
// Text from the web service arrives as UTF-8 and stays UTF-8 in memory. The
// decoder keeps every character and turns each byte that is no part of a valid
// UTF-8 sequence into U+FFFD, so a broken reply can neither drop letters nor
// put a zero character into a name.
#include <cstddef>
#include <string>
#include <string_view>

class StringHelper {
public:
    static StringHelper& GetInstance();

    // Valid UTF-8 of the given bytes: valid sequences unchanged, each maximal
    // invalid part (a stray continuation byte, a sequence cut short, an
    // overlong form, a surrogate, a value above U+10FFFF) one U+FFFD.
    std::string DecodeUtf8(const char* bytes, std::size_t count) const;
    std::string DecodeUtf8(std::string_view bytes) const;

    // The code point that starts at `pos`, advancing `pos` past it; an invalid
    // part gives U+FFFD and is skipped as DecodeUtf8 skips it.
    static char32_t NextCodePoint(std::string_view bytes, std::size_t& pos);
    static void AppendUtf8(std::string& out, char32_t codePoint);

    static constexpr char32_t kReplacement = 0xFFFD;
};
