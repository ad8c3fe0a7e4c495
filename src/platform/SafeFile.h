#pragma once
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The calls a replacement makes, so that a test can cut it off where a kill
// or a full disk would.
struct ReplaceCalls {
    // Gives the new file the target's name.
    int (*Rename)(const char* from, const char* to) = &::rename;
    // Runs once the new content is on disk, just before it takes the
    // target's place.
    void (*BeforeReplace)(const std::filesystem::path& target) = nullptr;
};

// Replaces the file's content so that a crash or a full disk never leaves it
// half written: the bytes go to a temporary file beside it, are flushed to disk,
// and the temporary file then takes the old one's place. Where the folder's
// file system has files without a name, the temporary file gets its name only
// then, so that a program killed while writing leaves nothing behind. The old
// file's permissions are kept, or `mode` is applied when given. Through a
// symbolic link the file it points to is replaced and the link stays. A write-protected
// file, a folder, anything else but a regular file, and a link whose target is
// missing are left as they are. A write past the file-size limit fails with
// EFBIG where SIGXFSZ is ignored (the program does so); the temporary file is
// removed on every failure.
// Returns false with the reason in the user's words on failure.
bool WriteFileAtomically(const std::filesystem::path& path, const std::string& bytes,
                         std::string& error, int mode = -1);
// The same for bytes held in pieces, written one after another.
bool WriteFileAtomically(const std::filesystem::path& path, const std::vector<std::string_view>& pieces,
                         std::string& error, int mode = -1, const ReplaceCalls& calls = {});

// Why the file at `path` may not be replaced, as the user reads it: it is a
// folder or no regular file at all (a FIFO, a device), or it is write-protected (by its mode bits, which bind root too, or
// by the rights of this user). Empty when nothing speaks against it, also
// when there is no file yet.
std::string ReplaceRefusal(const std::filesystem::path& path);

// For a symbolic link whose target is missing, the message naming both;
// empty for anything else.
std::string DanglingLinkReason(const std::filesystem::path& path);

// Appends what is left to read from `fd` to `text`; false (errno set) on a
// read error, and (EFBIG) once `text` would grow beyond `maxBytes`.
bool ReadText(int fd, std::string& text, std::size_t maxBytes = std::string::npos);

// Reads the whole file at `path` (a link followed) when it is a regular file.
// Anything else in its place (a FIFO, which would wait for a writer for ever,
// a device, a folder) is not read: false with `error` naming it, as also when
// the file cannot be read. A missing file is an error too (ENOENT in errno).
// A settings file larger than `maxBytes` is refused from its size before a
// byte of it is read, and named with its size (EFBIG in errno).
bool ReadRegularFile(const std::filesystem::path& path, std::string& bytes, std::string& error,
                     std::size_t maxBytes = std::string::npos);

// A size in megabytes as a German reader writes it, rounded up to a tenth
// ("100", "4,1"), so that a size just over a limit never reads as the limit.
std::string Megabytes(std::uintmax_t bytes);

// The reason of a failed file operation (an errno value) in the user's words.
std::string FileErrorText(int error);

}  // namespace platform
