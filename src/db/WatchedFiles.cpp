#include "db/WatchedFiles.h"

#include "db/DatabaseSideFiles.h"
#include "db/HotJournal.h"
#include "db/MoveAside.h"
#include "db/WaitingWal.h"
#include "db/WalLayout.h"
#include "platform/SafeFile.h"
#include "platform/StringTable.h"
#include "platform/TemporaryFiles.h"

#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace db {
namespace {

constexpr char kFileSystem[] = "nimbara-files";

thread_local std::optional<Refusal> refused;

void Refuse(Refusal::Kind what, std::string path, std::string text) {
    refused = Refusal{what, std::move(path), std::move(text)};
}

// The system's file lies right behind ours; the engine keeps the name for as
// long as the file is open.
struct WatchedFile {
    sqlite3_file Base;
    const char* Name;
    bool Database;  // a main database file, counted in OpenDatabases
    bool Journal;   // a main journal, listed in OpenJournals
    bool Wal;       // a WAL, listed in OpenWals
    bool Temporary;  // one of the engine's temporary files, without a name of its own
    FileId Id;      // the file the system opened, whatever its name becomes
    volatile unsigned char* Index;  // a database file's index as mapped for writing, from its header on
    sqlite3_file* Real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

// The main database files open through this layer, by the names the engine
// gave them; a name is here once per open file. Their journals, WALs and
// shared-memory files are the only files the engine may look for and delete.
class OpenDatabases {
public:
    static void Add(const char* name) {
        const std::lock_guard lock(Mutex);
        Names.insert(name);
    }
    static void Remove(const char* name) {
        const std::lock_guard lock(Mutex);
        if (const auto at = Names.find(name); at != Names.end()) Names.erase(at);
    }
    static bool HoldSideFile(const char* name) {
        const std::string path = name ? name : "";
        const std::size_t dash = path.rfind('-');
        if (dash == std::string::npos) return false;
        const std::string side = path.substr(dash);
        if (side != "-journal" && side != "-wal" && side != "-shm") return false;
        const std::lock_guard lock(Mutex);
        return Names.count(path.substr(0, dash)) > 0;
    }

private:
    static inline std::mutex Mutex;
    static inline std::multiset<std::string> Names;
};

// The "-shm" files the engine opened for the database files it maps: one per
// database file and process, which every connection to that file shares.
class OpenIndexes {
public:
    static void Note(FileId database, FileId index) {
        const std::lock_guard lock(Mutex);
        Indexes[database] = index;
    }
    static FileId Of(FileId database) {
        const std::lock_guard lock(Mutex);
        const auto at = Indexes.find(database);
        return at == Indexes.end() ? FileId{} : at->second;
    }

private:
    static inline std::mutex Mutex;
    static inline std::map<FileId, FileId> Indexes;
};

// The WALs open through this layer, by the names the engine opened them
// with: one per connection, so several may hold the same file.
class OpenWals {
public:
    static void Add(const char* name, FileId id) {
        const std::lock_guard lock(Mutex);
        Held.emplace(name, id);
    }
    // The engine closes a connection's WAL before it deletes it by name, on
    // the same thread: the file closed is kept for that.
    static void Remove(const char* name, FileId id) {
        ClosedHere = {name, id};
        const std::lock_guard lock(Mutex);
        if (const auto at = Held.find({name, id}); at != Held.end()) Held.erase(at);
    }
    // Whether the WAL at `name` is one opened by that name; true when none
    // was (nothing is known of it).
    static bool HoldWhatLiesAt(const std::string& name) {
        const FileId at = FileAt(name);
        const std::lock_guard lock(Mutex);
        return !OpenedBy(name) || (at && Held.count({name, at}) > 0);
    }
    // Which file the engine may delete as the WAL `name`: the one this
    // thread closed last by that name (a close that deleted nothing leaves
    // it noted until the next delete of a WAL), or one still open by that
    // name; nothing when none was opened by it, so that whatever lies there
    // goes (the engine deletes a WAL beside an empty database file as it
    // opens that).
    static std::optional<std::function<bool(FileId)>> Deletable(const std::string& name) {
        const auto [closed, id] = std::exchange(ClosedHere, {});
        if (closed == name) return Only(id);
        if (const std::lock_guard lock(Mutex); !OpenedBy(name)) return std::nullopt;
        return [name](FileId at) {
            const std::lock_guard lock(Mutex);
            return at && Held.count({name, at}) > 0;
        };
    }

private:
    // Whether a WAL was opened by `name` and is still open; under the lock.
    static bool OpenedBy(const std::string& name) {
        const auto first = Held.lower_bound({name, FileId{}});
        return first != Held.end() && first->first == name;
    }
    static inline std::mutex Mutex;
    static inline std::multiset<std::pair<std::string, FileId>> Held;
    static inline thread_local std::pair<std::string, FileId> ClosedHere;
};

// The database files whose "-wal" or "-shm" the engine holds for reading only.
class HeldReadOnly {
public:
    static void Add(const std::string& database) {
        const std::lock_guard lock(Mutex);
        Names.insert(database);
    }
    static void Remove(const std::string& database) {
        const std::lock_guard lock(Mutex);
        Names.erase(database);
    }
    static bool Holds(const std::string& database) {
        const std::lock_guard lock(Mutex);
        return !Names.empty() && Names.count(database) > 0;
    }

private:
    static inline std::mutex Mutex;
    static inline std::set<std::string> Names;
};

// Asked of a file through the engine (which passes file controls it does not
// know down to us): the file the system opened, and for a database file its
// "-shm".
constexpr int kHeldFileControl = 0x4e494d01;
struct HeldFileAnswer {
    FileId File, Index;
    volatile unsigned char* Mapped = nullptr;  // the index, where mapped for writing
};

// The journal this thread opened last: the one the engine plays back when
// it asks for a super-journal.
thread_local std::string journalInPlay;

WatchedFile& Watched(sqlite3_file* file) { return *reinterpret_cast<WatchedFile*>(file); }
sqlite3_file* Real(sqlite3_file* file) { return Watched(file).Real(); }
const sqlite3_io_methods& RealMethods(sqlite3_file* file) { return *Real(file)->pMethods; }

// The super-journal the journal open as `file` names in its last record, read
// as the engine reads it; empty when it names none.
std::string NamedSuperJournal(sqlite3_file* file, std::uint32_t longestPath) {
    sqlite3_int64 size = 0;
    if (RealMethods(file).xFileSize(Real(file), &size) != SQLITE_OK || size < 0) return {};
    return HotJournal::NamedSuperJournal(
        std::uint64_t(size), longestPath, [file](std::uint64_t offset, void* bytes, std::size_t count) {
            return RealMethods(file).xRead(Real(file), bytes, int(count), sqlite3_int64(offset)) == SQLITE_OK;
        });
}

// The main journals open through this layer, with the thread that opened
// each. The engine plays a journal back on the thread that opened it, and
// before it writes a page back it asks whether the super-journal that the
// journal names exists: whatever that name is (the database's own "-shm" or
// "-wal", the journal itself), it is that question, and it is refused.
class OpenJournals {
public:
    static void Add(sqlite3_file* file) {
        const std::lock_guard lock(Mutex);
        Files.emplace_back(file, std::this_thread::get_id());
    }
    static void Remove(sqlite3_file* file) {
        const std::lock_guard lock(Mutex);
        std::erase_if(Files, [file](const auto& open) { return open.first == file; });
    }
    // The name of the journal open on this thread that names `name` as its
    // super-journal; empty when none does.
    static std::string Naming(const char* name, std::uint32_t longestPath) {
        if (!name || !*name) return {};
        const std::lock_guard lock(Mutex);
        for (const auto& [file, thread] : Files)
            if (thread == std::this_thread::get_id() && NamedSuperJournal(file, longestPath) == name)
                return Watched(file).Name ? Watched(file).Name : "";
        return {};
    }

private:
    static inline std::mutex Mutex;
    static inline std::vector<std::pair<sqlite3_file*, std::thread::id>> Files;
};

// The folder in which the system's layer makes the engine's temporary files:
// the program's temporary folder, unless that one cannot be written.
std::string TemporaryFolderOf(sqlite3_file* file) {
    char* name = nullptr;
    RealMethods(file).xFileControl(Real(file), SQLITE_FCNTL_TEMPFILENAME, &name);
    const std::string folder = name ? std::filesystem::path(name).parent_path().string() : "";
    sqlite3_free(name);
    return folder.empty() ? platform::TemporaryFolder().string() : folder;
}

// The system's reason as the unix layer kept it; it keeps none for a full
// disk, which it reports as SQLITE_FULL.
int Note(sqlite3_file* file, int rc) {
    if (rc == SQLITE_OK) return rc;
    int error = 0;
    RealMethods(file).xFileControl(Real(file), SQLITE_FCNTL_LAST_ERRNO, &error);
    if (error == 0) error = rc == SQLITE_FULL ? ENOSPC : EIO;
    if (Watched(file).Temporary) {
        const std::string folder = TemporaryFolderOf(file);
        Refuse(Refusal::Kind::Temporary, folder, platform::TemporaryFileErrorText(error, folder));
        return rc;
    }
    const std::string path = Watched(file).Name ? Watched(file).Name : "";
    Refuse(Refusal::Kind::Write, path,
           platform::FormatStr(platform::LoadStr(9931), {path, platform::FileErrorText(error)}));
    return rc;
}

// The engine looks for a database file replaced on disk (moved away, or
// another put at its path) only before it makes a rollback journal. In WAL
// mode a save goes into "<name>-wal", which stays at the path beside
// whatever file is now there, and the next open plays it into that file. So
// a write transaction, which takes the WAL's writer lock, is refused once the
// file at the path is another, or its pair there is not the one the
// connection writes (set aside, the file moved back since: whoever opens it
// now gets a pair of its own, and two WALs would serve one file). The
// engine's own look compares the inode of the file only. The program's own
// emptying of the WAL after a commit is not refused, since it writes only
// into the file the connection has open.
thread_local bool emptyingWal = false;
constexpr int kWalWriterLock = 0;
bool TakesTheWalWriter(int offset, int flags) {
    return offset == kWalWriterLock && flags == (SQLITE_SHM_LOCK | SQLITE_SHM_EXCLUSIVE) && !emptyingWal;
}
bool Replaced(sqlite3_file* file) {
    int moved = 0;
    return RealMethods(file).xFileControl(Real(file), SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved;
}
bool PairReplaced(sqlite3_file* file) {
    const WatchedFile& database = Watched(file);
    if (!database.Database || !database.Id) return Replaced(file);
    const std::string path = database.Name;
    if (FileAt(path) != database.Id) return true;
    const FileId shm = OpenIndexes::Of(database.Id);
    return (shm && FileAt(path + "-shm") != shm) || !OpenWals::HoldWhatLiesAt(path + "-wal");
}

int Close(sqlite3_file* file) {
    WatchedFile& watched = Watched(file);
    if (std::exchange(watched.Journal, false)) OpenJournals::Remove(file);
    if (std::exchange(watched.Wal, false)) OpenWals::Remove(watched.Name, watched.Id);
    const int rc = RealMethods(file).xClose(Real(file));
    if (std::exchange(watched.Database, false)) OpenDatabases::Remove(watched.Name);
    return rc;
}
int Read(sqlite3_file* file, void* out, int count, sqlite3_int64 offset) {
    return RealMethods(file).xRead(Real(file), out, count, offset);
}
int Write(sqlite3_file* file, const void* bytes, int count, sqlite3_int64 offset) {
    return Note(file, RealMethods(file).xWrite(Real(file), bytes, count, offset));
}
int Truncate(sqlite3_file* file, sqlite3_int64 size) {
    return Note(file, RealMethods(file).xTruncate(Real(file), size));
}
int Sync(sqlite3_file* file, int flags) { return Note(file, RealMethods(file).xSync(Real(file), flags)); }
int FileSize(sqlite3_file* file, sqlite3_int64* size) { return RealMethods(file).xFileSize(Real(file), size); }
int Lock(sqlite3_file* file, int level) { return RealMethods(file).xLock(Real(file), level); }
int Unlock(sqlite3_file* file, int level) { return RealMethods(file).xUnlock(Real(file), level); }
int CheckReservedLock(sqlite3_file* file, int* out) { return RealMethods(file).xCheckReservedLock(Real(file), out); }
int FileControl(sqlite3_file* file, int op, void* arg) {
    if (op == kHeldFileControl) {
        auto& answer = *static_cast<HeldFileAnswer*>(arg);
        answer.File = Watched(file).Id;
        if (Watched(file).Database) answer.Index = OpenIndexes::Of(Watched(file).Id);
        answer.Mapped = Watched(file).Index;
        return SQLITE_OK;
    }
    return RealMethods(file).xFileControl(Real(file), op, arg);
}
int SectorSize(sqlite3_file* file) { return RealMethods(file).xSectorSize(Real(file)); }
int DeviceCharacteristics(sqlite3_file* file) { return RealMethods(file).xDeviceCharacteristics(Real(file)); }
// The engine's locks in an index beside the writer's: the checkpoint's, and
// the readers' after the first (a checkpoint takes these together before it
// begins the WAL anew).
constexpr int kCheckpointLock = 1;
constexpr int kLaterReadersLock = 4, kLaterReaders = 4;
using walfile::IndexWord;
using walfile::kIndexHeader;

PairContent ContentOf(sqlite3_file* wal, const volatile unsigned char* index) {
    PairContent content;
    sqlite3_int64 size = 0;
    if (wal->pMethods->xFileSize(wal, &size) == SQLITE_OK) content.WalSize = size;
    if (size >= walfile::kHeader) {
        content.WalHeader.resize(walfile::kHeader);
        if (wal->pMethods->xRead(wal, content.WalHeader.data(), walfile::kHeader, 0) != SQLITE_OK)
            content.WalHeader.clear();
    }
    for (int i = 0; i < kIndexHeader; ++i) content.IndexHeader += static_cast<char>(index[i]);
    content.Copied = IndexWord(index, walfile::kIndexCopied);
    return content;
}

// Both copies of the index's header emptied: whoever reads the index next,
// this connection or another program's, builds it anew from the WAL.
void ForgetIndexHeader(volatile unsigned char* index) {
    for (int i = kIndexHeader; i < 2 * kIndexHeader; ++i) index[i] = 0;
    std::atomic_thread_fence(std::memory_order_seq_cst);
    for (int i = 0; i < kIndexHeader; ++i) index[i] = 0;
}

// A pair that could not be moved away from a path where another file lies
// now, while this thread empties it (see RestartPairLeftAtPath).
struct LeftPair {
    sqlite3_file* Wal;
    PairContent& Content;
    std::string WalName, ShmName;  // where it was left
    FileId WalId, ShmId;
    bool Held = false;  // its writer lock, taken on the pair as it was left
    bool BeginningAnew = false;  // the readers' locks taken to begin the WAL anew
    bool InUse = false;
    bool Changed = false;
    bool Restarted = false;
};
thread_local LeftPair* leftPair = nullptr;

// The writer lock of a pair left at the path is taken only while the pair
// holds what it held when it was left and lies where it was left, with no
// other index beside the WAL (only a program that opened the file at the
// path makes one, reading the WAL into it); from then on nobody else writes
// into it until it is let go. Otherwise (the lock held by another program
// included) it is refused with an answer other than "busy", on which the
// engine would copy what it can without it, another program's saves for the
// file at the path among them. Before it is let go, the index is emptied
// where the WAL is; where it is not, what this try changed (the frames
// copied up to a reader's place) is noted as the pair's.
int LockLeftPair(sqlite3_file* file, int flags) {
    LeftPair& pair = *leftPair;
    volatile unsigned char* index = Watched(file).Index;
    if (flags == (SQLITE_SHM_LOCK | SQLITE_SHM_EXCLUSIVE)) {
        if (RealMethods(file).xShmLock(Real(file), kWalWriterLock, 1, flags) != SQLITE_OK) {
            pair.InUse = true;
            return SQLITE_READONLY_DBMOVED;
        }
        const FileId shm = FileAt(pair.ShmName);
        pair.Changed = ContentOf(pair.Wal, index) != pair.Content || FileAt(pair.WalName) != pair.WalId ||
                       (shm && shm != pair.ShmId);
        if (!pair.Changed) {
            pair.Held = true;
            return SQLITE_OK;
        }
        RealMethods(file).xShmLock(Real(file), kWalWriterLock, 1, SQLITE_SHM_UNLOCK | SQLITE_SHM_EXCLUSIVE);
        return SQLITE_READONLY_DBMOVED;
    }
    if (flags == (SQLITE_SHM_UNLOCK | SQLITE_SHM_EXCLUSIVE) && std::exchange(pair.Held, false)) {
        const PairContent now = ContentOf(pair.Wal, index);
        if (now.WalSize == 0) {
            ForgetIndexHeader(index);
            pair.Restarted = true;
        } else {
            pair.Content = now;
        }
    }
    return RealMethods(file).xShmLock(Real(file), kWalWriterLock, 1, flags);
}

// The WAL the connection holds, and its index as mapped.
bool HeldPair(sqlite3* handle, HeldFileAnswer& database, sqlite3_file*& wal) {
    return sqlite3_file_control(handle, "main", kHeldFileControl, &database) == SQLITE_OK && database.Mapped &&
           sqlite3_file_control(handle, "main", SQLITE_FCNTL_JOURNAL_POINTER, &wal) == SQLITE_OK && wal &&
           wal->pMethods;
}

int ShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** out);
int ShmLock(sqlite3_file* file, int offset, int n, int flags) {
    if (leftPair && Watched(file).Database) {
        if (offset == kWalWriterLock && n == 1) return LockLeftPair(file, flags);
        const int rc = RealMethods(file).xShmLock(Real(file), offset, n, flags);
        const bool locking = flags == (SQLITE_SHM_LOCK | SQLITE_SHM_EXCLUSIVE);
        if (offset == kCheckpointLock && n == 1 && locking && rc != SQLITE_OK) leftPair->InUse = true;
        if (offset == kLaterReadersLock && n == kLaterReaders)
            leftPair->BeginningAnew = locking && rc == SQLITE_OK && leftPair->Held;
        return rc;
    }
    if (TakesTheWalWriter(offset, flags) && PairReplaced(file)) return SQLITE_READONLY_DBMOVED;
    return RealMethods(file).xShmLock(Real(file), offset, n, flags);
}
// The engine begins the WAL of a pair left at the path anew by writing a new
// header into the index (the second copy, this barrier, then the first) and
// then cutting the WAL to nothing. That header still gives the replaced
// file's size: read by whoever opens the file at the path, it would make that
// file look damaged. So the second copy is emptied here: the two copies
// differ, and a reader builds the index anew from the WAL, which a kill of
// the program from the cut on leaves empty; until the cut, it still finds
// what the pair held before, as it did before the emptying began.
void ShmBarrier(sqlite3_file* file) {
    volatile unsigned char* index = Watched(file).Index;
    if (leftPair && std::exchange(leftPair->BeginningAnew, false) && index)
        for (int i = kIndexHeader; i < 2 * kIndexHeader; ++i) index[i] = 0;
    RealMethods(file).xShmBarrier(Real(file));
}
// The engine's close removes "<name>-shm" by name as it unmaps the index
// (always a main database file's, which has a name): only while the file
// there is the index the connection mapped. Another file may have come to
// the path, whose openers use the index there now. The engine asks for that
// only while it holds the database file's exclusive lock, so that no other
// connection uses the index: it goes before the system's layer lets go of
// it, as the engine's own removal does.
int ShmUnmap(sqlite3_file* file, int deleteFlag) {
    WatchedFile& database = Watched(file);
    database.Index = nullptr;
    if (deleteFlag) {
        int error = 0;
        RemoveIfOurs(database.Name + std::string("-shm"), Only(OpenIndexes::Of(database.Id)), "removing the index",
                     error, {.At = &WaitingWal::At});
    }
    return RealMethods(file).xShmUnmap(Real(file), 0);
}
int Fetch(sqlite3_file* file, sqlite3_int64 offset, int count, void** out) {
    return RealMethods(file).xFetch(Real(file), offset, count, out);
}
int Unfetch(sqlite3_file* file, sqlite3_int64 offset, void* page) {
    return RealMethods(file).xUnfetch(Real(file), offset, page);
}

// A table for each version of the system's methods, so that the engine asks
// nothing of a file that the system's file cannot do (shared memory, mapping).
const sqlite3_io_methods* MethodsFor(int version) {
    static const auto make = [](int v) {
        sqlite3_io_methods m {};
        m.iVersion = v;
        m.xClose = Close;
        m.xRead = Read;
        m.xWrite = Write;
        m.xTruncate = Truncate;
        m.xSync = Sync;
        m.xFileSize = FileSize;
        m.xLock = Lock;
        m.xUnlock = Unlock;
        m.xCheckReservedLock = CheckReservedLock;
        m.xFileControl = FileControl;
        m.xSectorSize = SectorSize;
        m.xDeviceCharacteristics = DeviceCharacteristics;
        if (v >= 2) m.xShmMap = ShmMap, m.xShmLock = ShmLock, m.xShmBarrier = ShmBarrier, m.xShmUnmap = ShmUnmap;
        if (v >= 3) m.xFetch = Fetch, m.xUnfetch = Unfetch;
        return m;
    };
    static const sqlite3_io_methods tables[] = {make(1), make(2), make(3)};
    return &tables[version < 1 ? 0 : version > 3 ? 2 : version - 1];
}

// The system's own unix layer: the last one of that name in the engine's
// list, since a layer registered later under the same name (a test's)
// comes before it.
sqlite3_vfs* SystemFiles() {
    static sqlite3_vfs* const found = [] {
        sqlite3_vfs* last = nullptr;
        for (sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr); vfs; vfs = vfs->pNext)
            if (std::strcmp(vfs->zName, "unix") == 0) last = vfs;
        return last;
    }();
    return found;
}

// Told of the journal being played back, which names the file.
int RefuseSuperJournal(std::string journal, const char* name) {
    const std::string named = name ? name : "";
    if (journal.empty()) journal = journalInPlay.empty() ? named : journalInPlay;
    Refuse(Refusal::Kind::Open, journal, DatabaseSideFiles::NamesASuperJournal(journal, named));
    return SQLITE_CANTOPEN;
}

// The system's open as the unix layer calls it. The layer tries an open that
// failed again for reading only, so errno afterwards holds that second try's
// reason ("not there", for a file it was to make); the first refusal during
// this thread's current open through this layer is kept here instead, with
// the name it was for (a temporary file's, which the engine does not pass).
using SystemOpenCall = int (*)(const char*, int, int);
SystemOpenCall systemOpen = nullptr;
struct FirstRefusedOpen {
    bool Watching = false;
    int Error = 0;
    std::string Path;
    std::string OpenedPath;  // the last file the system opened meanwhile, and which file it is
    FileId Opened;
};
thread_local FirstRefusedOpen firstRefusedOpen;

int OpenNotingTheFirstRefusal(const char* path, int flags, int mode) {
    const int fd = systemOpen(path, flags, mode);
    const int error = errno;
    if (fd < 0 && error != EINTR && firstRefusedOpen.Watching && firstRefusedOpen.Error == 0) {
        firstRefusedOpen.Error = error;
        firstRefusedOpen.Path = path ? path : "";
    }
    struct stat st {};
    if (fd >= 0 && firstRefusedOpen.Watching && ::fstat(fd, &st) == 0) {
        firstRefusedOpen.OpenedPath = path ? path : "";
        firstRefusedOpen.Opened = {st.st_dev, st.st_ino};
    }
    errno = error;
    return fd;
}

void WatchTheSystemsOpens() { firstRefusedOpen = {true, 0, {}, {}, {}}; }
FirstRefusedOpen EndWatchingTheSystemsOpens() { return std::exchange(firstRefusedOpen, {}); }

void NoteTheSystemsOpens() {
    systemOpen = reinterpret_cast<SystemOpenCall>(SystemFiles()->xGetSystemCall(SystemFiles(), "open"));
    SystemFiles()->xSetSystemCall(SystemFiles(), "open",
                                  reinterpret_cast<sqlite3_syscall_ptr>(OpenNotingTheFirstRefusal));
}

// A file the system would not open or make (`error` its reason, `refused`
// the name it gave it): one of the engine's temporary files, named with the
// temporary folder; a database file, named with its reason (its folder is
// missing, say); a journal or WAL there, with what is wrong with it, as the
// start tells it (this user may not read it, say); a new one that cannot be
// made in its folder.
void NoteUnopened(const WatchedFile& file, int flags, int error, const std::string& refused) {
    if (file.Temporary) {
        const std::string folder = refused.empty() ? platform::TemporaryFolder().string()
                                                   : std::filesystem::path(refused).parent_path().string();
        Refuse(Refusal::Kind::Temporary, folder, DatabaseSideFiles::TemporaryNotCreated(folder, error ? error : EIO));
        return;
    }
    const char* name = file.Name;
    if (!name) return;
    if (flags & SQLITE_OPEN_MAIN_DB) {
        Refuse(Refusal::Kind::Open, name, DatabaseSideFiles::Unopened(name, error ? error : EIO));
        return;
    }
    if (!(flags & (SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_WAL))) return;
    std::string why;
    if (const int fd = DatabaseSideFiles::OpenForReading(name, why); fd >= 0) ::close(fd);
    else if (why.empty() && (flags & SQLITE_OPEN_CREATE))
        why = DatabaseSideFiles::NotCreated(name, error);
    if (!why.empty()) Refuse(Refusal::Kind::Open, name, std::move(why));
}

// A journal the engine opens for writing without making it is a hot one, to
// be played back into the database and then deleted. This user must be able
// to do both, or nothing of it is begun: the journal is refused, named with
// what this user may not change.
bool IsHotJournal(int flags) {
    return (flags & SQLITE_OPEN_MAIN_JOURNAL) && (flags & SQLITE_OPEN_READWRITE) && !(flags & SQLITE_OPEN_CREATE);
}
std::string DatabaseOfJournal(const std::string& journal) {
    const std::size_t dash = journal.rfind("-journal");
    return dash == std::string::npos ? journal : journal.substr(0, dash);
}
int RefuseRollback(const char* journal, const std::string& unwritable) {
    Refuse(Refusal::Kind::Open, journal,
           DatabaseSideFiles::NotRolledBack(DatabaseOfJournal(journal), journal, unwritable));
    return SQLITE_CANTOPEN;
}

// A journal for a save that the system's layer could open for reading only
// (another user's, left empty by a program in another journal mode): the
// engine would write into it in vain and then delete it where the folder
// lets it. It is closed and refused with the system's reason for the first
// try, and stays as it is.
bool IsNewJournal(int flags) { return (flags & SQLITE_OPEN_MAIN_JOURNAL) && (flags & SQLITE_OPEN_CREATE); }
int RefuseJournalNotWritable(WatchedFile& journal, int error) {
    journal.Real()->pMethods->xClose(journal.Real());
    journal.Real()->pMethods = nullptr;
    journal.Base.pMethods = nullptr;
    Refuse(Refusal::Kind::Open, journal.Name,
           DatabaseSideFiles::JournalNotWritable(journal.Name, error ? error : EACCES));
    return SQLITE_CANTOPEN;
}

// Refused before the system's layer opens anything: a super-journal, and a
// journal or WAL that is no regular file (a FIFO would keep the engine
// waiting for a writer for good).
int Open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    WatchedFile& watched = Watched(file);
    watched.Base.pMethods = nullptr;
    watched.Name = name;
    watched.Database = false;
    watched.Journal = false;
    watched.Wal = false;
    watched.Id = {};
    watched.Index = nullptr;
    watched.Temporary = !name || (flags & (SQLITE_OPEN_TEMP_DB | SQLITE_OPEN_TEMP_JOURNAL | SQLITE_OPEN_SUBJOURNAL |
                                           SQLITE_OPEN_TRANSIENT_DB));
    sqlite3_file* real = watched.Real();
    real->pMethods = nullptr;
    if (flags & SQLITE_OPEN_SUPER_JOURNAL) return RefuseSuperJournal({}, name);
    if (std::string why = DatabaseSideFiles::RefusedSideFile(name, flags); !why.empty()) {
        Refuse(Refusal::Kind::Open, name, std::move(why));
        return SQLITE_CANTOPEN;
    }
    const bool hot = name && IsHotJournal(flags);
    if (hot && !DatabaseSideFiles::MayDeleteFrom(name))
        return RefuseRollback(name, std::filesystem::path(name).parent_path().string());
    int opened = 0;
    WatchTheSystemsOpens();
    const int rc = SystemFiles()->xOpen(SystemFiles(), name, real, flags, &opened);
    const int error = errno;
    const FirstRefusedOpen first = EndWatchingTheSystemsOpens();
    if (outFlags) *outFlags = opened;
    // A half-open file the system hands back is closed through us as well.
    if (real->pMethods) watched.Base.pMethods = MethodsFor(real->pMethods->iVersion);
    if (rc != SQLITE_OK) NoteUnopened(watched, flags, first.Error ? first.Error : error, first.Path);
    if (rc != SQLITE_OK || !name) return rc;
    if (hot && (opened & SQLITE_OPEN_READONLY)) RefuseRollback(name, name);  // the engine refuses it for that
    if (IsNewJournal(flags) && (opened & SQLITE_OPEN_READONLY)) return RefuseJournalNotWritable(watched, first.Error);
    // The engine at times takes a descriptor it kept of the file instead of opening it anew.
    watched.Id = first.OpenedPath == name ? first.Opened : FileAt(name);
    if ((flags & SQLITE_OPEN_WAL) && (opened & SQLITE_OPEN_READONLY))
        HeldReadOnly::Add(std::string(name, std::strlen(name) - std::strlen("-wal")));
    if (flags & SQLITE_OPEN_MAIN_DB) watched.Database = true, OpenDatabases::Add(name);
    if (flags & SQLITE_OPEN_MAIN_JOURNAL) watched.Journal = true, OpenJournals::Add(file), journalInPlay = name;
    if (flags & SQLITE_OPEN_WAL) watched.Wal = true, OpenWals::Add(name, watched.Id);
    return rc;
}

// The engine makes the "-shm" of a database in WAL mode when it first maps
// it, not through an open of ours; the system's layer tries it again for
// reading only, so the first refusal is kept here as for an open.
int ShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** out) {
    WatchTheSystemsOpens();
    const int rc = RealMethods(file).xShmMap(Real(file), region, size, extend, out);
    const FirstRefusedOpen first = EndWatchingTheSystemsOpens();
    if (first.Opened && first.OpenedPath.ends_with("-shm")) OpenIndexes::Note(Watched(file).Id, first.Opened);
    if (region == 0 && rc == SQLITE_OK && *out) Watched(file).Index = static_cast<volatile unsigned char*>(*out);
    if ((rc & 0xff) == SQLITE_CANTOPEN && first.Error)
        Refuse(Refusal::Kind::Open, first.Path, DatabaseSideFiles::ShmUnopened(first.Path, first.Error));
    if ((rc & 0xff) == SQLITE_READONLY) HeldReadOnly::Add(Watched(file).Name);  // mapped for reading only
    return rc;
}

// The engine asks for a file by name only for the side files of an open
// database, and for the super-journal that a journal it is about to play
// back names: that one is refused, whatever its name, before a page of the
// journal is written back, so the file and its journal stay as they are.
int Access(sqlite3_vfs* vfs, const char* name, int flags, int* result) {
    const auto longestPath = std::uint32_t(vfs->mxPathname);
    if (std::string journal = OpenJournals::Naming(name, longestPath); !journal.empty())
        return RefuseSuperJournal(std::move(journal), name);
    if (!OpenDatabases::HoldSideFile(name)) return RefuseSuperJournal({}, name);
    return SystemFiles()->xAccess(SystemFiles(), name, flags, result);
}

// Only the side files of an open database; the engine deletes nothing else
// of its own. A WAL goes only while it is the file the connection held: its
// close deletes it by name, and another file may have come to the path. The
// engine never asks for the folder to be synced after a WAL is deleted.
int Delete(sqlite3_vfs*, const char* name, int syncDir) {
    if (!OpenDatabases::HoldSideFile(name)) return SQLITE_IOERR_DELETE;
    const std::string path = name;
    const auto ours = path.ends_with("-wal") ? OpenWals::Deletable(path) : std::nullopt;
    if (!ours) return SystemFiles()->xDelete(SystemFiles(), name, syncDir);
    int error = 0;
    return RemoveIfOurs(path, *ours, "removing the WAL", error, {.At = &WaitingWal::At}) ? SQLITE_OK
                                                                                           : SQLITE_IOERR_DELETE;
}

// The engine's temporary files (large sorts, the temporary tables) follow the
// program's rule; set once, before the first connection of the program.
void UseTheTemporaryFolder() {
    sqlite3_temp_directory = sqlite3_mprintf("%s", platform::TemporaryFolder().c_str());
}

}  // namespace

const char* WatchedFileSystem() {
    static const std::string name = [] {
        sqlite3_initialize();
        UseTheTemporaryFolder();
        NoteTheSystemsOpens();
        static sqlite3_vfs vfs = *SystemFiles();
        vfs.pNext = nullptr;
        vfs.zName = kFileSystem;
        vfs.szOsFile = static_cast<int>(sizeof(WatchedFile)) + SystemFiles()->szOsFile;
        vfs.xOpen = Open;
        vfs.xAccess = Access;
        vfs.xDelete = Delete;
        sqlite3_vfs_register(&vfs, 0);
        sqlite3mc_vfs_create(kFileSystem, 0);
        return std::string("multipleciphers-") + kFileSystem;
    }();
    return name.c_str();
}

int EmptyWal(sqlite3* handle, const char* database, bool* emptied) {
    emptyingWal = true;
    const int rc = sqlite3_wal_checkpoint_v2(handle, database, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    emptyingWal = false;
    if (emptied) *emptied = rc == SQLITE_OK;
    int moved = 0;
    sqlite3_file_control(handle, database, SQLITE_FCNTL_HAS_MOVED, &moved);
    return moved ? SQLITE_READONLY_DBMOVED : SQLITE_OK;
}

FileId FileAt(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return {};
    return {st.st_dev, st.st_ino};
}

HeldFiles FilesHeld(sqlite3* handle) {
    HeldFiles held;
    HeldFileAnswer answer;
    if (sqlite3_file_control(handle, "main", kHeldFileControl, &answer) == SQLITE_OK) {
        held.Database = answer.File;
        held.Shm = answer.Index;
    }
    sqlite3_file* wal = nullptr;
    if (sqlite3_file_control(handle, "main", SQLITE_FCNTL_JOURNAL_POINTER, &wal) == SQLITE_OK && wal &&
        wal->pMethods && wal->pMethods->xFileControl(wal, kHeldFileControl, &(answer = {})) == SQLITE_OK)
        held.Wal = answer.File;
    return held;
}

// A rollback journal open inside a transaction is no side file at the path:
// the WAL is compared only where the connection holds an index.
bool HoldsWhatLiesAtItsPath(sqlite3* handle, const std::string& database) {
    const HeldFiles held = FilesHeld(handle);
    if (!held.Database) return true;  // not opened through this layer: nothing is known of it
    if (held.Database != FileAt(database)) return false;
    return !held.Shm || (held.Shm == FileAt(database + "-shm") && held.Wal == FileAt(database + "-wal"));
}

std::optional<PairContent> PairContentOf(sqlite3* handle) {
    HeldFileAnswer database;
    sqlite3_file* wal = nullptr;
    if (!HeldPair(handle, database, wal)) return std::nullopt;
    return ContentOf(wal, database.Mapped);
}

bool PairContent::HoldsUncopiedSaves() const {
    return IndexHeader.size() >= kIndexHeader && IndexWord(IndexHeader.data(), walfile::kIndexFrames) > Copied;
}

// The connection reads its index at once afterwards, while it may still
// take the writer lock to build it anew: once emptied, the writer gate would
// refuse it that, and every read through it.
PairRestart RestartPairLeftAtPath(sqlite3* handle, PairContent& content, const std::string& wal,
                                  const std::string& shm) {
    HeldFileAnswer database;
    sqlite3_file* walFile = nullptr;
    if (!HeldPair(handle, database, walFile)) return PairRestart::NotNow;
    const HeldFiles held = FilesHeld(handle);
    LeftPair pair{walFile, content, wal, shm, held.Wal, held.Shm};
    leftPair = &pair;
    emptyingWal = true;
    sqlite3_wal_checkpoint_v2(handle, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    leftPair = nullptr;
    if (pair.Restarted) sqlite3_exec(handle, "SELECT 1 FROM sqlite_master LIMIT 1;", nullptr, nullptr, nullptr);
    emptyingWal = false;
    if (pair.Restarted) return PairRestart::Restarted;
    if (pair.Changed) return PairRestart::Changed;
    return pair.InUse ? PairRestart::InUse : PairRestart::NotNow;
}

bool SideFileHeldReadOnly(const std::string& database) { return HeldReadOnly::Holds(database); }

void ForgetSideFileHeldReadOnly(const std::string& database) { HeldReadOnly::Remove(database); }

void BeginEngineCall() { refused.reset(); }

std::optional<Refusal> RefusalOfThisCall() { return refused; }

}  // namespace db
