#pragma once
// Where the program's temporary files go, and how they are made. One rule for
// all of them (the backup's copies, the engine's own, the lock folder):
// $TMPDIR when it names a folder the user may write in, else /tmp; never the
// process's current folder, whose files a user would take for the program's.
#include <filesystem>
#include <string>

namespace platform {

// $TMPDIR when it is an absolute path to a folder this user may write and
// enter, else "/tmp".
std::filesystem::path TemporaryFolder();

// A new file without a name in `folder`, opened with `access` (O_RDWR or
// O_WRONLY) and close-on-exec, mode 0600. -1 with errno set where it cannot
// be made; EOPNOTSUPP where the folder's file system (or the kernel) has no
// such files, so that a caller falls back to a named file only then and
// tells a full or forbidden folder as it is.
int OpenUnnamedFile(const std::filesystem::path& folder, int access);

// A new file of its own in TemporaryFolder(), open for reading and writing
// (close-on-exec), that has no name: it vanishes with its last descriptor,
// also when the program is killed. O_TMPFILE where the folder's file system
// has it; elsewhere a private name is removed right after it was made. -1
// with errno set when no such file can be made.
int OpenTemporaryFile();

// Why a temporary file could not be made or written (an errno value), naming
// the temporary folder, in the user's words: the folder is full, not the file
// that was being copied.
std::string TemporaryFileErrorText(int error);
// The same for a temporary file made in `folder` (the engine's own).
std::string TemporaryFileErrorText(int error, const std::filesystem::path& folder);

}  // namespace platform
