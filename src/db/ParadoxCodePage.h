#pragma once
// The code page in which an old Paradox table holds its texts, as its header
// names it: 437 and 850 for tables written under the DOS language drivers,
// 1252 under the Windows ones. Texts are read in it and given as UTF-8.
#include <string>
#include <string_view>

class ParadoxCodePage {
public:
    // Windows-1252 is also taken for 0: tables older than Paradox 4 name no
    // code page, and the old program read every table as Windows-1252.
    static bool CanRead(int number);
    // `number` must be one CanRead accepts.
    explicit ParadoxCodePage(int number = 1252);

    std::string ToUtf8(std::string_view bytes) const;

private:
    const char* const* High = nullptr;  // UTF-8 of the bytes 0x80..0xFF; null: Windows-1252
};
