#pragma once
// A file of ours given another name beside it: never over another file, and
// only while it is the file meant (device and inode), since another may come
// to either name at any moment. Where the file system cannot rename without
// replacing (it answers EINVAL), the file gets the new name as a second one,
// which is never made over another file either, and then loses the first.
#include "db/WatchedFiles.h"

#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <string>
#include <unistd.h>

namespace db {

// The system's calls a move makes, so that a test can refuse them as file
// systems without them do; `At`, when set, runs at each step.
struct MoveCalls {
    int (*Rename)(int, const char*, int, const char*, unsigned) = &::renameat2;
    int (*Link)(int, const char*, int, const char*, int) = &::linkat;
    void (*At)(const char* step) = nullptr;
};

// True once `ours` lies at `to`, and no longer at `from` unless another file
// came there meanwhile. False when it could not be moved: with the system's
// reason in `error` (EEXIST: `to` is taken, or was taken just as it was
// made); or, when another file lay at `from` by the time it went, that file
// is moved back (or only the name made for it removed).
bool MoveWithoutReplacing(const std::string& from, const std::string& to, FileId ours, int& error,
                          const MoveCalls& calls = {});

// Removes the file at `name` only if `ours` takes it for the program's own:
// it is first moved to a name of the program's own beside it (never over
// another file), looked at there, where nobody else puts a file, and
// removed; another's goes back to `name`. A look first and a removal by name
// after it would remove whatever came to the name between the two. `step`
// names the moment just before the file is taken from its name, for
// `calls.At`. True once nothing of the program's lies at `name` (nothing
// does, or another's); false with the system's reason in `error` when the
// program's file could not be removed.
bool RemoveIfOurs(const std::string& name, const std::function<bool(FileId)>& ours, const char* step, int& error,
                  const MoveCalls& calls = {});

// For RemoveIfOurs: the file `id` alone is the program's own.
inline std::function<bool(FileId)> Only(FileId id) {
    return [id](FileId at) { return at && at == id; };
}

}  // namespace db
