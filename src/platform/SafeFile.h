#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Replaces the file's content so that a crash or a full disk never leaves it
// half written: the bytes go to a temporary file beside it, are flushed to disk,
// and the temporary file then takes the old one's place. The old file's
// permissions are kept, or `mode` is applied when given. Through a symbolic
// link the file it points to is replaced and the link stays. A write-protected
// file, a folder and a link whose target is missing are left as they are.
// Returns false with the reason in the user's words on failure.
bool WriteFileAtomically(const std::filesystem::path& path, const std::string& bytes,
                         std::string& error, int mode = -1);
// The same for bytes held in pieces, written one after another.
bool WriteFileAtomically(const std::filesystem::path& path, const std::vector<std::string_view>& pieces,
                         std::string& error, int mode = -1);

// Why the file at `path` may not be replaced, as the user reads it: it is a
// folder, or it is write-protected (by its mode bits, which bind root too, or
// by the rights of this user). Empty when nothing speaks against it, also
// when there is no file yet.
std::string ReplaceRefusal(const std::filesystem::path& path);

// For a symbolic link whose target is missing, the message naming both;
// empty for anything else.
std::string DanglingLinkReason(const std::filesystem::path& path);

// The reason of a failed file operation (an errno value) in the user's words.
std::string FileErrorText(int error);

}  // namespace platform
