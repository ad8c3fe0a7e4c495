#pragma once
// Which processes hold a lock on a file, as the system lists them
// ("/proc/locks"). A connection to a database in WAL mode keeps a lock on the
// database file and on its "-shm" for as long as it is open, so this tells
// which other programs use an index, and on which database file.
#include "db/WatchedFiles.h"

#include <set>
#include <string>
#include <sys/types.h>

namespace db {

// The processes other than this one that hold a lock on `file`.
std::set<pid_t> OtherProcessesLocking(FileId file);

// Whether any process, this one included, holds a lock on `file`. A file a
// connection of this process holds locks on is never to be opened and
// closed by hand: closing any descriptor of it drops them.
bool Locked(FileId file);

// The same, read from `list` (the text of "/proc/locks") and `mounts` (the
// text of "/proc/self/mountinfo"), leaving out `self`.
std::set<pid_t> ProcessesLocking(const std::string& list, const std::string& mounts, FileId file, pid_t self);

// True when another process that uses the index `shm` also holds the
// database file `database` open: that file's saves go through the index
// and the WAL beside it.
bool IndexUsedFor(FileId shm, FileId database);

}  // namespace db
