/*
 * Gives the engine a file system that serves only the databases of live TemporaryDatabaseFile
 * objects, each backed by one descriptor from platform::OpenTemporaryFile. The constructor
 * registers the object's name and shared State in a map under a mutex, and Open finds that State
 * by name. Open then builds an OpenFile in the engine's buffer, and reads, writes and truncation
 * go straight to the shared descriptor with pread, pwrite and ftruncate. A refused write leaves
 * its errno in State for Error. The codec's layer is stacked over this file system once, and its
 * name is the one handed out. Release then turns the written bytes into a stdio stream and takes
 * the descriptor out of the shared State.
 */
#include "db/TemporaryDatabaseFile.h"

#include "platform/TemporaryFiles.h"

#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

// Shared by the object and each open handle of its file. Fd is -1 when no file could be made or
// after Release. Error holds the errno of the last refused write or of the failed making.
struct TemporaryDatabaseFile::State {
    int Fd = -1;
    std::atomic<int> Error{0};
};

namespace {

using State = TemporaryDatabaseFile::State;

// The file system behind TemporaryDatabaseFile: it opens only the database of
// a registered file, and finds nothing beside it. The file is the program's
// alone, so it takes no locks and needs no syncing.
constexpr char kFileSystem[] = "nimbara-temporary-file";

// Guards `files`, the registry from a name to its State, which the constructor and destructor
// change and Open reads.
std::mutex filesMutex;
std::map<std::string, std::shared_ptr<State>> files;

// Base comes first, so the sqlite3_file pointer the engine passes around is the OpenFile's own
// address.
struct OpenFile {
    sqlite3_file Base;
    std::shared_ptr<State> Of;
};

// std::launder is used because Open built the OpenFile inside the engine's raw buffer with
// placement new.
OpenFile& AsOpen(sqlite3_file* file) { return *std::launder(reinterpret_cast<OpenFile*>(file)); }
State& StateOf(sqlite3_file* file) { return *AsOpen(file).Of; }

// A full disk is the engine's SQLITE_FULL; anything else a write error.
int Refused(State& state, int error, int code) {
    // For example, ENOSPC or EDQUOT reads as SQLITE_FULL, while EIO passes on as the given code.
    // In each case the errno is kept for Error.
    state.Error = error;
    return error == ENOSPC || error == EDQUOT ? SQLITE_FULL : code;
}

int FileClose(sqlite3_file* file) {
    // The destructor is called explicitly because the object was made with placement new. This
    // drops the handle's share of the State; the buffer itself belongs to the engine.
    AsOpen(file).~OpenFile();
    return SQLITE_OK;
}

int FileRead(sqlite3_file* file, void* out, int count, sqlite3_int64 offset) {
    auto* bytes = static_cast<char*>(out);
    std::size_t got = 0;
    // Loops over partial reads and retries after EINTR. A zero return means the end of the file
    // was reached.
    while (got < std::size_t(count)) {
        const ssize_t n = pread(StateOf(file).Fd, bytes + got, std::size_t(count) - got, off_t(offset) + off_t(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return SQLITE_IOERR_READ;
        if (n == 0) break;
        got += std::size_t(n);
    }
    if (got == std::size_t(count)) return SQLITE_OK;
    // The engine requires the unread rest of a short read to be zeroed. For example, 4096 bytes
    // asked with 1000 left gives 1000 read, 3096 zeroed and SQLITE_IOERR_SHORT_READ.
    std::memset(bytes + got, 0, std::size_t(count) - got);
    return SQLITE_IOERR_SHORT_READ;
}

int FileWrite(sqlite3_file* file, const void* in, int count, sqlite3_int64 offset) {
    const auto* bytes = static_cast<const char*>(in);
    std::size_t done = 0;
    while (done < std::size_t(count)) {
        const ssize_t n =
            pwrite(StateOf(file).Fd, bytes + done, std::size_t(count) - done, off_t(offset) + off_t(done));
        if (n < 0 && errno == EINTR) continue;
        // A pwrite that writes nothing is counted as ENOSPC, so it reads as SQLITE_FULL.
        if (n <= 0) return Refused(StateOf(file), n < 0 ? errno : ENOSPC, SQLITE_IOERR_WRITE);
        done += std::size_t(n);
    }
    return SQLITE_OK;
}

int FileTruncate(sqlite3_file* file, sqlite3_int64 size) {
    return ftruncate(StateOf(file).Fd, off_t(size)) == 0 ? SQLITE_OK
                                                          : Refused(StateOf(file), errno, SQLITE_IOERR_TRUNCATE);
}
int FileSync(sqlite3_file*, int) { return SQLITE_OK; }
int FileSize(sqlite3_file* file, sqlite3_int64* size) {
    struct stat st {};
    if (fstat(StateOf(file).Fd, &st) != 0) return SQLITE_IOERR_FSTAT;
    *size = sqlite3_int64(st.st_size);
    return SQLITE_OK;
}
int FileLock(sqlite3_file*, int) { return SQLITE_OK; }
int FileCheckReservedLock(sqlite3_file*, int* reserved) {
    *reserved = 0;
    return SQLITE_OK;
}
int FileControl(sqlite3_file*, int, void*) { return SQLITE_NOTFOUND; }
int FileSectorSize(sqlite3_file*) { return 512; }
int FileDeviceCharacteristics(sqlite3_file*) { return 0; }

// Version 1: no shared memory, no memory mapping.
const sqlite3_io_methods* FileMethods() {
    static const sqlite3_io_methods methods = [] {
        sqlite3_io_methods m {};
        m.iVersion = 1;
        m.xClose = FileClose;
        m.xRead = FileRead;
        m.xWrite = FileWrite;
        m.xTruncate = FileTruncate;
        m.xSync = FileSync;
        m.xFileSize = FileSize;
        m.xLock = FileLock;
        // Unlocking shares the lock callback, since neither does anything.
        m.xUnlock = FileLock;
        m.xCheckReservedLock = FileCheckReservedLock;
        m.xFileControl = FileControl;
        m.xSectorSize = FileSectorSize;
        m.xDeviceCharacteristics = FileDeviceCharacteristics;
        return m;
    }();
    return &methods;
}

// The system's own file system supplies randomness, sleeping and the current time.
sqlite3_vfs* SystemFiles() { return sqlite3_vfs_find("unix"); }

int Open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    file->pMethods = nullptr;
    // Only a main database opened read-write gets through. Journals, WALs and temporary files are
    // refused here, so a connection to this file system must run without them.
    if (!name || !(flags & SQLITE_OPEN_MAIN_DB) || !(flags & SQLITE_OPEN_READWRITE)) return SQLITE_CANTOPEN;
    std::shared_ptr<State> state;
    {
        const std::lock_guard lock(filesMutex);
        const auto found = files.find(name);
        // A name whose object failed to make its file, or has already released it, cannot be
        // opened.
        if (found == files.end() || found->second->Fd < 0) return SQLITE_CANTOPEN;
        state = found->second;
    }
    // The handle's copy of the shared_ptr keeps the State alive for as long as the engine holds
    // the file open.
    new (file) OpenFile {{FileMethods()}, std::move(state)};
    if (outFlags) *outFlags = SQLITE_OPEN_READWRITE;
    return SQLITE_OK;
}

// Delete always fails, and Access reports that no file exists, so the engine never looks for side
// files beside the database.
int Delete(sqlite3_vfs*, const char*, int) { return SQLITE_IOERR_DELETE; }
int Access(sqlite3_vfs*, const char*, int, int* result) {
    *result = 0;
    return SQLITE_OK;
}
int FullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    // snprintf returns the length the name needs. A name that does not fit in `size` bytes fails
    // instead of being cut short.
    return std::snprintf(out, std::size_t(size), "%s", name) < size ? SQLITE_OK : SQLITE_CANTOPEN;
}
int Randomness(sqlite3_vfs*, int count, char* out) { return SystemFiles()->xRandomness(SystemFiles(), count, out); }
int Sleep(sqlite3_vfs*, int microseconds) { return SystemFiles()->xSleep(SystemFiles(), microseconds); }
int CurrentTime(sqlite3_vfs*, double* now) { return SystemFiles()->xCurrentTime(SystemFiles(), now); }
int GetLastError(sqlite3_vfs*, int, char*) { return 0; }

// Registered once, with the codec's layer over it, whose name it returns.
const std::string& RegisteredFileSystem() {
    // The static initialiser runs once, even with several threads. The engine is initialised
    // before registration, and the base file system is registered without becoming the default.
    // Connections open the name returned here, the prefix joined to kFileSystem, so that every
    // page passes through the codec.
    static const std::string name = [] {
        static sqlite3_vfs vfs {};
        vfs.iVersion = 1;
        vfs.szOsFile = int(sizeof(OpenFile));
        vfs.mxPathname = 512;
        vfs.zName = kFileSystem;
        vfs.xOpen = Open;
        vfs.xDelete = Delete;
        vfs.xAccess = Access;
        vfs.xFullPathname = FullPathname;
        vfs.xRandomness = Randomness;
        vfs.xSleep = Sleep;
        vfs.xCurrentTime = CurrentTime;
        vfs.xGetLastError = GetLastError;
        sqlite3_initialize();
        sqlite3_vfs_register(&vfs, 0);
        sqlite3mc_vfs_create(kFileSystem, 0);
        return std::string("multipleciphers-") + kFileSystem;
    }();
    return name;
}

}  // namespace

TemporaryDatabaseFile::TemporaryDatabaseFile() : State_(std::make_shared<State>()) {
    // The atomic counter gives each object a distinct name within the process, across threads; for
    // example, the second object made is named "/temporary-database-2".
    static std::atomic<unsigned> serial {0};
    Name_ = "/temporary-database-" + std::to_string(++serial);
    State_->Fd = platform::OpenTemporaryFile();
    if (State_->Fd < 0) State_->Error = errno;
    // The file system is registered before the name enters the map, so Name and FileSystem can be
    // used as soon as the constructor returns.
    RegisteredFileSystem();
    const std::lock_guard lock(filesMutex);
    files[Name_] = State_;
}

TemporaryDatabaseFile::~TemporaryDatabaseFile() {
    {
        const std::lock_guard lock(filesMutex);
        // The name leaves the registry before the descriptor is closed, so no new open can find it
        // after that.
        files.erase(Name_);
    }
    if (State_->Fd >= 0) close(State_->Fd);
}

bool TemporaryDatabaseFile::IsOpen() const { return State_->Fd >= 0; }

int TemporaryDatabaseFile::Error() const { return State_->Error; }

const char* TemporaryDatabaseFile::FileSystem() { return RegisteredFileSystem().c_str(); }

std::FILE* TemporaryDatabaseFile::Release() {
    if (State_->Fd < 0) return nullptr;
    // pread and pwrite leave the file offset where it was; the seek makes the stream start at byte
    // 0 whatever that offset is.
    std::FILE* stream = lseek(State_->Fd, 0, SEEK_SET) == 0 ? fdopen(State_->Fd, "rb") : nullptr;
    if (!stream) {
        State_->Error = errno;
        return nullptr;
    }
    // The stream now owns the descriptor. With Fd at -1, the destructor leaves it open, and Open
    // refuses the name from now on.
    State_->Fd = -1;
    return stream;
}
