#pragma once
// The program's own folders and files that others must neither read nor
// change (the settings, the web password, the single-instance lock): made for
// this user alone, and checked before use without following links, since a
// link or a folder of another account in their place would let that account
// read the password or keep the program from starting.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <system_error>

namespace platform {

// Creates `dir` and the folders above it that are missing, each with mode 0700
// whatever the umask. Folders that exist already stay as they are (the user's
// own ~/.config among them). False with `ec` set when one cannot be made.
bool CreatePrivateDirectories(const std::filesystem::path& dir, std::error_code& ec);

// Why `dir` cannot hold what only this user may change, in words for the user;
// empty when it is a folder of this user's (not a link) that nobody else may
// write into and this user can.
std::string PrivateFolderProblem(const std::filesystem::path& dir);

// Keeps a folder of the program's own (the settings, the password file) for
// this user alone: one of this user's that others may write into (made so by
// an earlier version under umask 000, or by hand) is made 0700 again. Returns
// why another account could still change what lies in it, in words for the
// user, and leaves the folder as it is: another's folder, a folder shared by
// everyone (sticky and open to all, as /tmp is, whoever owns it), one that
// cannot be mended, or a link in the folder's place that names such a folder
// (named as the link it is). Empty when nobody else can, and when there is no
// folder (yet). Nothing is ever changed through a link.
std::string KeepFolderPrivate(const std::filesystem::path& dir);

// Why `file`, whose status `st` was taken without following a link, is not a
// regular file of this user's; empty when it is.
std::string OwnFileProblem(const std::filesystem::path& file, const struct stat& st);

// Reads a file of the program's own that only this user may change (the
// password file, the record of writes in doubt) into `text`, empty when
// there is none. False, with `error` naming the file or its folder, when the
// folder is open to others and cannot be kept private (KeepFolderPrivate),
// or the file is a link, no regular file, another user's, or cannot be
// read: nothing is read from there then. One that others may read is made
// the owner's alone first, or else named and not read.
bool ReadPrivateFile(const std::filesystem::path& file, std::string& text, std::string& error);

// A file of the program's own larger than its reader takes, as the descriptor
// it was looked at through showed it: its size, and which file it was.
struct OversizedFile {
    std::uintmax_t Size = 0;
    dev_t Device = 0;
    ino_t Inode = 0;
};

// As above, but a file larger than `maxBytes` is not read: true with `text`
// empty and `oversized` set (from its size before a byte of it is read, or
// once it has grown beyond while being read). `seen`, when given, takes the
// status of the file read, as its descriptor shows it (left as it was when
// there is none).
bool ReadPrivateFile(const std::filesystem::path& file, std::string& text, std::string& error, std::size_t maxBytes,
                     std::optional<OversizedFile>& oversized, struct stat* seen = nullptr);

}  // namespace platform
