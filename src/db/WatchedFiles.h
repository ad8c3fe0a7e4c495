#pragma once
// The engine's file system for the program's database connections: the
// system's own files, with the codec over them. It notes on each thread what
// it refused during the current call into the engine, in the user's words and
// naming the file at fault: a write the system refused, with the system's
// reason (the engine itself only says "disk I/O error", whichever file it was
// and why), a journal or WAL that is no regular file (a FIFO would keep the
// engine waiting for a writer for good) or that this user may not read, a
// database file or a new journal that cannot be opened or made, a journal of
// a cut-off save that this user may not play back, a journal there that
// this user may only read (refused before the engine writes into it and
// deletes it), the "-shm" of a database in WAL mode that cannot be made, one
// of the engine's temporary files that cannot be made or written, and a
// super-journal. A file that cannot be made is told with the system's reason
// for the first try, not the one that its retry for reading only left.
//
// The program never attaches a second database, so it never writes a
// super-journal: a journal that names one comes from elsewhere (a shared
// folder that others write into). Playing it back would open that name for
// reading (a FIFO waits for ever) and delete it (any file the user may
// delete); such a journal is refused before anything of it is played back,
// whatever file it names, and nothing but the side files of an open database
// is ever deleted: a WAL or index only while it is the one the connection
// held, not another that came to its name.
#include <sqlite3.h>

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>

namespace db {

// The file system's name, for sqlite3_open_v2. The first call also sends the
// engine's own temporary files to the program's temporary folder.
const char* WatchedFileSystem();

// What the layer refused, or the system would not do for it.
struct Refusal {
    enum class Kind {
        Write,  // a write, truncation or sync: the engine reports an I/O error or a full disk
        Open,   // the database, a journal, WAL or super-journal: the engine reports that it cannot open
                // a file, or (a journal that cannot be made) that it cannot write
        Temporary,  // making or writing one of the engine's temporary files (sorts, statement journals)
    };
    Kind What = Kind::Write;
    std::string Path;  // the database file, its journal or its WAL; the temporary folder
    std::string Text;  // the user's message, naming the file at fault and why
};

// Empties the WAL of `database` on `handle` after a commit in WAL mode:
// copies its pages into the file the connection has open and truncates it,
// so that nothing of this connection waits beside the path, where another
// file may be put at any moment and get it played into it at the next open.
// SQLITE_READONLY_DBMOVED when the file at the path is no longer that file
// (the commit went into it while it was being replaced): that save is not to
// be told as done. The caller keeps other programs' readers from being
// waited for; with one reading, the WAL keeps pages, and `emptied` (when
// given) is set false.
int EmptyWal(sqlite3* handle, const char* database, bool* emptied = nullptr);

// A file as the system knows it, whatever it is named now. The layer notes
// it for each file it opens, so that what a connection holds can be told from
// what lies at its name once the names have moved on.
struct FileId {
    dev_t Device = 0;
    ino_t Inode = 0;
    explicit operator bool() const { return Inode != 0; }
    auto operator<=>(const FileId&) const = default;
};
// The file at `path` now (not followed if it is a link); empty when none.
FileId FileAt(const std::string& path);

// The files a connection holds open for its main database, as the system
// opened them by name then (a name may have gone to another file since): the
// database file, its WAL and its index ("-shm"); empty where it holds none
// (the WAL and the index exist only in WAL mode, once the file was read).
struct HeldFiles {
    FileId Database, Wal, Shm;
};
HeldFiles FilesHeld(sqlite3* handle);
// Whether what lies at the path of the connection's database file (`database`)
// is what the connection holds: the file itself and, in WAL mode, its WAL and
// index. False once the file was moved away or another put at its path, or
// its pair was set aside: every save through the connection is then for a
// file the path no longer names.
bool HoldsWhatLiesAtItsPath(sqlite3* handle, const std::string& database);

// What another program's saves into the WAL and index a connection holds
// change there: the index's header (each save and each new beginning of the
// WAL changes it), the WAL's size (also a save under way, and one through an
// index of its own once the connection's was removed at the path) and its
// header (its salts change whenever it is begun anew); and how far the WAL
// was copied into a database file (a checkpoint through the index, whoever
// runs it and into whichever file it has open). Nothing where the
// connection has no index mapped for writing.
struct PairContent {
    std::int64_t WalSize = -1;
    std::string WalHeader;
    std::string IndexHeader;
    std::uint32_t Copied = 0;  // the frames copied into a database file
    bool operator==(const PairContent&) const = default;
    // Whether the WAL holds saves that no checkpoint copied yet.
    bool HoldsUncopiedSaves() const;
};
std::optional<PairContent> PairContentOf(sqlite3* handle);
// For a pair the connection could not move away from the path of its file,
// where another file lies now, whose next opener there reads through it:
// copies the WAL into the file the connection has open and begins the pair
// anew, the WAL empty and the index describing no file, so that the file at
// the path reads as it is. Only while the pair still holds `content` (as it
// was left, or as this connection's last try left it, which it then notes)
// and still lies where it was left (`wal`, `shm`; the index may be gone), as
// checked under the WAL's writer lock, which keeps everyone else from
// writing into it meanwhile. Changed when something else wrote into it or
// copied from it, the WAL no longer lies there, or another index lies beside
// it (a program that opened the file at the path made it from the WAL);
// InUse when another program holds its writer or checkpoint lock; NotNow
// when a reader of the file the connection has open keeps the WAL from being
// emptied. The caller keeps the engine from waiting.
enum class PairRestart { NotNow, InUse, Changed, Restarted };
PairRestart RestartPairLeftAtPath(sqlite3* handle, PairContent& content, const std::string& wal,
                                  const std::string& shm);
// Whether the engine holds the "-wal" or "-shm" of the database file (named
// as the engine names it, sqlite3_db_filename) for reading only: it opens one
// so when this user may not write it, and keeps it so while the connection
// is open (the "-shm" while any connection of the program uses the file), so
// every save is refused even once the file may be written. Noted when the
// engine opens or maps it, until forgotten once the file is opened anew.
bool SideFileHeldReadOnly(const std::string& database);
void ForgetSideFileHeldReadOnly(const std::string& database);

// Begins a call into the engine on this thread: what the layer refused during
// earlier calls no longer counts, so that no failure of this call is told with
// another's file and reason.
void BeginEngineCall();

// The last refusal on this thread since its call began, if any.
std::optional<Refusal> RefusalOfThisCall();

}  // namespace db
