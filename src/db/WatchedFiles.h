#pragma once
// The engine's file system for the program's database connections: the
// system's own files, with the codec over them, that note on each thread the
// last write the system refused, with its file and the system's reason (the
// engine itself only says "disk I/O error", whichever file it was and why),
// and that refuse a journal or WAL that is no regular file.
#include <optional>
#include <string>

namespace db {

// The file system's name, for sqlite3_open_v2. The first call also sends the
// engine's own temporary files to the program's temporary folder.
const char* WatchedFileSystem();

struct RefusedWrite {
    std::string Path;  // the database file, its journal or its WAL
    int Error = 0;     // errno: EFBIG past the file-size limit, ENOSPC, EIO, …
};
// The last write that the system refused on this thread, if any.
std::optional<RefusedWrite> LastRefusedWrite();

}  // namespace db
