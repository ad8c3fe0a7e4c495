#include "db/WatchedFiles.h"

#include "db/DatabaseSideFiles.h"
#include "platform/TemporaryFiles.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>

namespace db {
namespace {

constexpr char kFileSystem[] = "nimbara-files";

thread_local std::optional<RefusedWrite> lastRefused;

// The system's file lies right behind ours; the engine keeps the name for as
// long as the file is open.
struct WatchedFile {
    sqlite3_file Base;
    const char* Name;
    sqlite3_file* Real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

WatchedFile& Watched(sqlite3_file* file) { return *reinterpret_cast<WatchedFile*>(file); }
sqlite3_file* Real(sqlite3_file* file) { return Watched(file).Real(); }
const sqlite3_io_methods& RealMethods(sqlite3_file* file) { return *Real(file)->pMethods; }

// The system's reason as the unix layer kept it; it keeps none for a full
// disk, which it reports as SQLITE_FULL.
int Note(sqlite3_file* file, int rc) {
    if (rc == SQLITE_OK) return rc;
    int error = 0;
    RealMethods(file).xFileControl(Real(file), SQLITE_FCNTL_LAST_ERRNO, &error);
    if (error == 0) error = rc == SQLITE_FULL ? ENOSPC : EIO;
    lastRefused = RefusedWrite{Watched(file).Name ? Watched(file).Name : "", error};
    return rc;
}

int Close(sqlite3_file* file) { return RealMethods(file).xClose(Real(file)); }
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
int FileControl(sqlite3_file* file, int op, void* arg) { return RealMethods(file).xFileControl(Real(file), op, arg); }
int SectorSize(sqlite3_file* file) { return RealMethods(file).xSectorSize(Real(file)); }
int DeviceCharacteristics(sqlite3_file* file) { return RealMethods(file).xDeviceCharacteristics(Real(file)); }
int ShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** out) {
    return RealMethods(file).xShmMap(Real(file), region, size, extend, out);
}
int ShmLock(sqlite3_file* file, int offset, int n, int flags) {
    return RealMethods(file).xShmLock(Real(file), offset, n, flags);
}
void ShmBarrier(sqlite3_file* file) { RealMethods(file).xShmBarrier(Real(file)); }
int ShmUnmap(sqlite3_file* file, int deleteFlag) { return RealMethods(file).xShmUnmap(Real(file), deleteFlag); }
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

int Open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    WatchedFile& watched = Watched(file);
    watched.Base.pMethods = nullptr;
    watched.Name = name;
    sqlite3_file* real = watched.Real();
    real->pMethods = nullptr;
    // A journal or WAL that is no regular file is refused rather than opened:
    // a FIFO would keep the engine waiting for a writer for good.
    if (DatabaseSideFiles::RefusedSideFile(name, flags)) return SQLITE_CANTOPEN;
    const int rc = SystemFiles()->xOpen(SystemFiles(), name, real, flags, outFlags);
    // A half-open file the system hands back is closed through us as well.
    if (real->pMethods) watched.Base.pMethods = MethodsFor(real->pMethods->iVersion);
    return rc;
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
        static sqlite3_vfs vfs = *SystemFiles();
        vfs.pNext = nullptr;
        vfs.zName = kFileSystem;
        vfs.szOsFile = static_cast<int>(sizeof(WatchedFile)) + SystemFiles()->szOsFile;
        vfs.xOpen = Open;
        sqlite3_vfs_register(&vfs, 0);
        sqlite3mc_vfs_create(kFileSystem, 0);
        return std::string("multipleciphers-") + kFileSystem;
    }();
    return name.c_str();
}

std::optional<RefusedWrite> LastRefusedWrite() { return lastRefused; }

}  // namespace db
