#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Replaces the file's content so that a crash or a full disk never leaves it
// half written: the bytes go to a temporary file beside it, are flushed to disk,
// and the temporary file then takes the old one's place. The old file's
// permissions are kept, or `mode` is applied when given. Returns false with a
// readable error text on failure.
bool WriteFileAtomically(const std::filesystem::path& path, const std::string& bytes,
                         std::string& error, int mode = -1);
// The same for bytes held in pieces, written one after another.
bool WriteFileAtomically(const std::filesystem::path& path, const std::vector<std::string_view>& pieces,
                         std::string& error, int mode = -1);

}  // namespace platform
