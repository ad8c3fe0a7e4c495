#pragma once
// What a connection set aside beside its database when the file at the path
// was replaced (see WaitingWal): "<name>-wal.ersetzt" and "<name>-shm.ersetzt"
// (numbered ".ersetzt2", ... where taken). They stay there when the program
// is gone before it emptied them into the replaced file and removed them:
// killed, even in the middle of the emptying, or closed while a reader still
// kept the saves. The engine never finds a WAL under that name, so saves
// that stand in it reach no file by themselves, and a file whose emptying
// was cut off lacks pages that only stand there. They are only read here,
// never changed, moved or removed.
#include "db/WatchedFiles.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace db {

// The saves in a WAL that its index does not show as copied into their
// database file, and the pages whose newest version only the WAL holds.
struct WalBacklog {
    enum class Copy {
        NotBegun,  // nothing of them was copied: the file lacks them and is as the saves before left it
        Earlier,   // nothing of them was copied, but earlier saves wrote some of those pages too, and the
                   // copy of those passed over them: whether the file holds the earlier saves whole cannot
                   // be told, and it may read as damaged
        CutOff,    // their copy into the file began and was cut off: the file may read as damaged
        Unknown,   // no index that describes this WAL: how far they were copied cannot be told
    };
    int Saves = 0;  // committed transactions
    int Pages = 0;  // database pages, each counted once
    Copy Copied = Copy::Unknown;
};

// What the WAL open as `wal` holds beyond what its index (open as `index`,
// or -1 when there is none) shows as copied: nothing when no save waits (it
// is empty, begun anew, no WAL, or every save in it was copied). Frames are
// told by the salts of the WAL's header; a save is a frame that ends a
// transaction.
std::optional<WalBacklog> BacklogOf(int wal, int index);

struct PairLeftAside {
    std::string Wal;
    std::string Index;  // empty where only the WAL was set aside
    WalBacklog Backlog;
    FileId WalId;
};

// The pairs set aside beside `database` (named from it as given) that hold
// saves and that nobody uses any more: a connection that uses a pair locks
// its index, and `heldHere` answers for a WAL this process holds (one whose
// index could not be moved with it has none set aside).
std::vector<PairLeftAside> PairsLeftAside(const std::string& database,
                                          const std::function<bool(FileId wal)>& heldHere);

// What to tell of a pair left beside `database`: which files, what they
// hold, and for which file.
std::string LeftAsideNotice(const std::string& database, const PairLeftAside& pair);

}  // namespace db
