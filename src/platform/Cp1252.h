#pragma once
// Conversion between the UTF-8 text held in memory and the Windows-1252 bytes
// of the files that older programs share with us (database, settings, exports).
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Each byte becomes its character; bytes Windows-1252 leaves undefined map to
// the C1 control of the same number, so every byte survives a round trip.
std::string Cp1252ToUtf8(std::string_view bytes);

// Characters outside Windows-1252, and broken UTF-8 sequences, become "?".
std::string Utf8ToCp1252(std::string_view utf8);
// The same into `out`, which has room for utf8.size() bytes (a character never
// takes more bytes than in UTF-8); returns the end of what was written.
char* Utf8ToCp1252(std::string_view utf8, char* out);

// The first character of a UTF-8 text that Windows-1252 has no byte for (a
// broken sequence counts as one), as UTF-8; empty when every character fits.
std::string FirstCharacterOutsideCp1252(std::string_view utf8);

// The bytes stored for a text in the shared database: Windows-1252 when every
// character has a byte there (the older programs read it), else the UTF-8
// itself. Windows-1252 bytes that happen to form UTF-8 ("Ã¼" is the bytes of
// "ü") are stored as UTF-8 too, or StoredBytesToUtf8 would read them as other
// text. Broken UTF-8 sequences become "?", so the result always reads back.
std::string Utf8ToStoredBytes(std::string_view utf8);

// Reads stored bytes: valid UTF-8 with a byte above ASCII is UTF-8, anything
// else is Windows-1252 (every byte string reads as something).
std::string StoredBytesToUtf8(std::string_view bytes);

// Number of characters (code points) in a UTF-8 text.
std::size_t Utf8Length(std::string_view utf8);

// The first `count` characters of a UTF-8 text, never splitting a character.
std::string Utf8Left(std::string_view utf8, std::size_t count);

}  // namespace platform
