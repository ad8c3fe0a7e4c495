#include "db/Zipper.h"

#include "db/CKyrDatabase_BDE.h"
#include "db/DatabaseFileName.h"
#include "db/DatabaseSideFiles.h"
#include "db/WatchedFiles.h"
#include "db/Sql.h"
#include "db/TemporaryDatabaseFile.h"
#include "platform/StringTable.h"
#include "platform/TemporaryFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <minizip/zip.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using FilePtr = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// The entry's time: the file's last change in local time (zip keeps no zone).
zip_fileinfo EntryInfo(const std::string& path) {
    zip_fileinfo info{};
    // Regular file, rw-r--r--, so that unzip on Linux restores readable files.
    info.external_fa = 0100644u << 16;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return info;
    std::tm local{};
    localtime_r(&st.st_mtime, &local);
    info.tmz_date.tm_sec = static_cast<uInt>(local.tm_sec);
    info.tmz_date.tm_min = static_cast<uInt>(local.tm_min);
    info.tmz_date.tm_hour = static_cast<uInt>(local.tm_hour);
    info.tmz_date.tm_mday = static_cast<uInt>(local.tm_mday);
    info.tmz_date.tm_mon = static_cast<uInt>(local.tm_mon);
    info.tmz_date.tm_year = static_cast<uInt>(local.tm_year + 1900);
    return info;
}

// An unnamed file in the program's temporary folder for a copy: a kill in the
// middle leaves nothing behind. Null with `error` naming the folder.
FilePtr TemporaryFile(std::string& error) {
    const int fd = platform::OpenTemporaryFile();
    FilePtr file(fd >= 0 ? ::fdopen(fd, "w+b") : nullptr, &std::fclose);
    if (!file) {
        error = platform::TemporaryFileErrorText(errno);
        if (fd >= 0) ::close(fd);
    }
    return file;
}

// Gives up waiting for another program's lock when the backup is cancelled,
// otherwise as every connection of the program does.
struct LockWait {
    const std::atomic<bool>& Cancelled;
    static int Handler(void* data, int count) {
        return !static_cast<LockWait*>(data)->Cancelled && CKyrDatabase_BDE::DatabaseBusyHandler(nullptr, count);
    }
};

// The consistent bytes of one database file and of the files beside it that
// belong to its state, each in a temporary file of its own.
struct FileCopies {
    FilePtr Data{nullptr, &std::fclose};
    FilePtr Journal{nullptr, &std::fclose};  // "<name>-journal" of a save that was cut off
    FilePtr Wal{nullptr, &std::fclose};      // "<name>-wal" of a file in WAL mode that no program holds open
};

enum class JournalMode { Rollback, Wal, Unknown };

// A file opened through SQLite's own unix file layer, which shares the
// process's POSIX locks on it: closing a descriptor of our own would silently
// drop the locks of every connection of this process on the file. `name` comes
// from a DatabaseFileName, which outlives the file. A database file is opened
// for reading and writing, as the engine opens it, since only such a
// descriptor can take the exclusive lock (a file this process may not write is
// opened read-only); nothing is ever written. A journal or WAL is looked at
// first without waiting: the layer's own open of a FIFO for reading would wait
// for a writer for ever.
class UnixFile {
public:
    UnixFile(const char* name, int type) : Name(name ? name : "") {
        if (!Vfs || !name) return;
        if (type != SQLITE_OPEN_MAIN_DB) {
            const int fd = DatabaseSideFiles::OpenForReading(name, Reason);
            if (fd < 0) return;
            ::close(fd);  // no lock of this process lies on a journal or WAL
        }
        Handle.resize(static_cast<std::size_t>(Vfs->szOsFile));
        const int access = type == SQLITE_OPEN_MAIN_DB ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;
        int flags = 0;
        errno = 0;
        if (Vfs->xOpen(Vfs, name, File(), type | access, &flags) != SQLITE_OK) {
            Reason = ReadError();
            return;
        }
        Opened = true;
        ReadOnly = (flags & SQLITE_OPEN_READONLY) != 0;
    }
    ~UnixFile() {
        if (Opened) File()->pMethods->xClose(File());
    }
    UnixFile(const UnixFile&) = delete;
    UnixFile& operator=(const UnixFile&) = delete;

    bool IsOpen() const { return Opened; }
    // Why it is not open, naming the file; empty when it is simply missing.
    const std::string& Error() const { return Reason; }
    // Opened for reading only: the user may not write the file, and such a
    // descriptor cannot take the exclusive lock.
    bool IsReadOnly() const { return ReadOnly; }
    sqlite3_file* File() { return reinterpret_cast<sqlite3_file*>(Handle.data()); }
    int Lock(int level) { return File()->pMethods->xLock(File(), level); }
    void Unlock() { File()->pMethods->xUnlock(File(), SQLITE_LOCK_NONE); }
    bool ReadFirstByte(char& first) { return File()->pMethods->xRead(File(), &first, 1, 0) == SQLITE_OK; }
    // What the header of a plain database says of its journal: bytes 18 and
    // 19 are 2 in WAL mode, whether or not "<name>-wal" exists. An
    // enciphered header (or no database) does not say.
    JournalMode ModeInHeader() {
        static const char kPlainHeader[] = "SQLite format 3";  // with its zero, 16 bytes
        unsigned char head[20] = {};
        if (File()->pMethods->xRead(File(), head, sizeof head, 0) != SQLITE_OK ||
            std::memcmp(head, kPlainHeader, sizeof kPlainHeader) != 0)
            return JournalMode::Unknown;
        return head[18] == 2 || head[19] == 2 ? JournalMode::Wal : JournalMode::Rollback;
    }
    bool WriterBusy() {
        int reserved = 0;
        return File()->pMethods->xCheckReservedLock(File(), &reserved) != SQLITE_OK || reserved;
    }

    // The whole file into a temporary file, looking at a cancel before each
    // block; null with `error` set on failure or cancel.
    FilePtr Copy(const std::atomic<bool>& cancelled, std::string& error) {
        FilePtr out = TemporaryFile(error);
        if (!out) return out;
        sqlite3_int64 size = 0;
        if (File()->pMethods->xFileSize(File(), &size) != SQLITE_OK) {
            error = ReadError();
            return {nullptr, &std::fclose};
        }
        std::vector<char> block(1 << 20);
        for (sqlite3_int64 at = 0; at < size;) {
            if (cancelled) {
                error = sqlite3_errstr(SQLITE_INTERRUPT);
                return {nullptr, &std::fclose};
            }
            const int n = static_cast<int>(std::min<sqlite3_int64>(size - at, static_cast<sqlite3_int64>(block.size())));
            if (File()->pMethods->xRead(File(), block.data(), n, at) != SQLITE_OK) {
                error = ReadError();
                return {nullptr, &std::fclose};
            }
            if (std::fwrite(block.data(), 1, static_cast<std::size_t>(n), out.get()) != static_cast<std::size_t>(n)) {
                error = platform::TemporaryFileErrorText(errno);
                return {nullptr, &std::fclose};
            }
            at += n;
        }
        if (std::fflush(out.get()) != 0) {
            error = platform::TemporaryFileErrorText(errno);
            return {nullptr, &std::fclose};
        }
        std::rewind(out.get());
        return out;
    }

private:
    // The layer keeps the system's reason in errno.
    std::string ReadError() const { return DatabaseSideFiles::Unreadable(Name, errno ? errno : EIO); }

    std::string Name;
    std::string Reason;
    sqlite3_vfs* Vfs = sqlite3_vfs_find("unix");
    std::vector<char> Handle;
    bool Opened = false;
    bool ReadOnly = false;
};

// Takes the lock, waiting for other programs with the program's lock-wait
// limit; a cancel ends the wait. The engine's result code.
int TakeLock(UnixFile& file, int level, LockWait& wait) {
    for (int count = 0;; ++count) {
        const int rc = file.Lock(level);
        if (rc != SQLITE_BUSY || !LockWait::Handler(&wait, count)) return rc;
    }
}

// Whether "<name>-wal" lies beside the file, even empty: while a connection in
// WAL mode holds the file open, it is there, and its transactions may be moved
// into the file at any moment. Only an absence for certain counts.
bool WalPresent(const DatabaseFileName& name) {
    struct stat st {};
    return ::stat(name.Wal(), &st) == 0 || errno != ENOENT;
}

std::string WalInUse(const DatabaseFileName& name) {
    return platform::FormatStr(platform::LoadStr(9807), {std::filesystem::path(name.Wal()).filename().string()});
}

// A consistent copy of the open database: a connection of its own with the
// key holds a read transaction while the file is copied into a temporary
// file; compressing then runs without the lock. In rollback mode its shared
// lock keeps every writer out, and the raw, still enciphered bytes are copied.
// In WAL mode (another program switched the file) no lock of a reader keeps a
// checkpoint from changing the file, but the transaction sees one committed
// state, part of it in "<name>-wal": the engine copies that state page by page
// into a file keyed alike, which restores alone, whether or not another
// program holds the database open meanwhile.
class LiveCopy {
public:
    // Null with `error` set when the copy could not be made.
    static FilePtr Make(const std::string& path, const std::vector<std::uint8_t>& key, LockWait& wait,
                        std::string& error) {
        const DatabaseFileName name(path);
        if (!name.Database()) {
            error = name.Error();
            return {nullptr, &std::fclose};
        }
        if (error = DatabaseSideFiles::Problem(path); !error.empty()) return {nullptr, &std::fclose};
        LiveCopy copy;
        if (!copy.BeginRead(path, key, wait, error)) return {nullptr, &std::fclose};
        if (copy.InWalMode()) return copy.Snapshot(key, wait.Cancelled, error);
        UnixFile file(name.Database(), SQLITE_OPEN_MAIN_DB);
        if (file.IsOpen()) return file.Copy(wait.Cancelled, error);
        error = file.Error();
        return {nullptr, &std::fclose};
    }
    ~LiveCopy() {
        if (Db) sqlite3_exec(Db, "COMMIT;", nullptr, nullptr, nullptr);
        sqlite3_close(Db);
    }

private:
    // Read-write, as every connection of the family: a writer that crashed
    // left a journal that the first reader must roll back.
    bool BeginRead(const std::string& path, const std::vector<std::uint8_t>& key, LockWait& wait,
                   std::string& error) {
        db::BeginEngineCall();
        if (sqlite3_open_v2(path.c_str(), &Db, SQLITE_OPEN_READWRITE, db::WatchedFileSystem()) !=
            SQLITE_OK) {
            error = Db ? db::EngineErrorText(Db) : "out of memory";
            return false;
        }
        Configure(Db, key);
        sqlite3_busy_handler(Db, &LockWait::Handler, &wait);
        std::string failed;
        if (db::ExecSql(Db, "BEGIN; SELECT COUNT(*) FROM sqlite_master;", &failed)) return true;
        error = failed;
        return false;
    }

    bool InWalMode() const {
        db::SqlStatement mode(Db, "PRAGMA journal_mode;");
        return mode.Prepared() && mode.Step() == SQLITE_ROW && mode.ColumnText(0) == "wal";
    }

    // The transaction's state in a temporary file without a name, which no
    // kill can leave behind.
    FilePtr Snapshot(const std::vector<std::uint8_t>& key, const std::atomic<bool>& cancelled, std::string& error) {
        TemporaryDatabaseFile file;
        FilePtr out(file.IsOpen() && CopyInto(file, key, cancelled, error) ? file.Release() : nullptr, &std::fclose);
        if (!out && error.empty()) error = platform::TemporaryFileErrorText(file.Error());
        return out;
    }

    bool CopyInto(const TemporaryDatabaseFile& file, const std::vector<std::uint8_t>& key,
                  const std::atomic<bool>& cancelled, std::string& error) {
        sqlite3* target = nullptr;
        int rc = sqlite3_open_v2(file.Name().c_str(), &target, SQLITE_OPEN_READWRITE,
                                 TemporaryDatabaseFile::FileSystem());
        if (rc == SQLITE_OK) {
            Configure(target, key);
            rc = sqlite3_exec(target, "PRAGMA journal_mode = OFF;", nullptr, nullptr, nullptr);
        }
        if (rc == SQLITE_OK) rc = CopyPages(target, cancelled);
        if (rc != SQLITE_OK)
            error = rc == SQLITE_INTERRUPT ? sqlite3_errstr(rc)
                    : file.Error()         ? platform::TemporaryFileErrorText(file.Error())
                    : target               ? sqlite3_errmsg(target)
                                           : sqlite3_errstr(rc);
        sqlite3_close(target);
        return rc == SQLITE_OK;
    }

    // A megabyte of pages per step, looking at a cancel before each.
    int CopyPages(sqlite3* target, const std::atomic<bool>& cancelled) {
        sqlite3_backup* backup = sqlite3_backup_init(target, "main", Db, "main");
        if (!backup) return sqlite3_errcode(target);
        int rc = SQLITE_OK;
        while (rc == SQLITE_OK) {
            if (cancelled) {
                sqlite3_backup_finish(backup);
                return SQLITE_INTERRUPT;
            }
            rc = sqlite3_backup_step(backup, (1 << 20) / CKyrDatabase_BDE::kPageSize);
        }
        const int finished = sqlite3_backup_finish(backup);
        return rc == SQLITE_DONE ? finished : rc;
    }

    // The codec as every connection of the program has it, with the key (none
    // for a plain file), so that the pages copied between two connections
    // keep their cipher.
    static void Configure(sqlite3* db, const std::vector<std::uint8_t>& key) {
        CKyrDatabase_BDE::ConfigureCodec(db);
        if (!key.empty()) sqlite3_key(db, key.data(), static_cast<int>(key.size()));
    }

    sqlite3* Db = nullptr;
};

// A consistent copy of a database file whose key the program does not know,
// taken under SQLite's own locking without a connection: a connection without
// the key would read nothing, and one that met a hot journal would replay it
// wrongly and delete it. The shared lock that every reader takes keeps any
// writer in rollback mode from changing the file while it is copied. A
// journal left by a save that was cut off (no writer holds the reserved lock)
// is copied with it, so that the file restored beside it is brought back whole
// when it is opened.
//
// A file in WAL mode keeps its last transactions in "<name>-wal", and its
// connections change the file under nothing more than the shared lock, also
// one that opens it while it is copied. Only the exclusive lock, which no
// connection can hold beside one that has the file open (the engine takes it
// for the same question before it removes a WAL), keeps file and WAL still:
// both are then copied, and the file restored with its WAL opens with every
// committed transaction. A plain file's header tells WAL mode, with or
// without a WAL beside it; an enciphered header does not, and such a file is
// copied under the shared lock and judged afterwards: a connection that opened
// it in WAL mode meanwhile could not remove its WAL beside that lock, so a WAL
// that appeared sends the copy under the exclusive lock. While a program holds
// the file open in WAL mode, or the user may not write it (only a writable
// descriptor takes the exclusive lock), the backup fails and says why.
class LockedCopy {
public:
    // False, with no copies and `error` set, when the file cannot be copied so.
    static bool Make(const std::string& path, LockWait& wait, FileCopies& copies, std::string& error) {
        const DatabaseFileName name(path);
        if (!name.Database()) {
            error = name.Error();
            return false;
        }
        // A FIFO there would make the opens below wait for ever.
        if (error = DatabaseSideFiles::Problem(path); !error.empty()) return false;
        UnixFile file(name.Database(), SQLITE_OPEN_MAIN_DB);
        if (!file.IsOpen()) {
            error = file.Error();
            return false;
        }
        if (const int rc = TakeLock(file, SQLITE_LOCK_SHARED, wait); rc != SQLITE_OK) {
            error = sqlite3_errstr(rc);
            return false;
        }
        const bool copied = CopyUnderLock(name, file, wait, copies, error);
        file.Unlock();
        if (!copied) copies = {};
        return copied;
    }

private:
    static bool CopyUnderLock(const DatabaseFileName& name, UnixFile& file, LockWait& wait, FileCopies& copies,
                              std::string& error) {
        // Judged under the shared lock alone: our own exclusive lock would
        // count as a writer's.
        UnixFile journal(name.Journal(), SQLITE_OPEN_MAIN_JOURNAL);
        UnixFile* hot = IsHot(journal, file) ? &journal : nullptr;
        if (!WalPresent(name) && file.ModeInHeader() != JournalMode::Wal) {
            if (!CopyFiles(file, hot, wait, copies, error)) return false;
            if (!WalPresent(name)) return true;
            copies = {};  // a connection came in WAL mode meanwhile: the file may have changed
        }
        return CopyUnderExclusiveLock(name, file, hot, wait, copies, error);
    }

    static bool CopyUnderExclusiveLock(const DatabaseFileName& name, UnixFile& file, UnixFile* hot, LockWait& wait,
                            FileCopies& copies, std::string& error) {
        if (file.IsReadOnly()) {
            error = platform::LoadStr(9809);
            return false;
        }
        if (const int rc = TakeLock(file, SQLITE_LOCK_EXCLUSIVE, wait); rc != SQLITE_OK) {
            error = rc == SQLITE_BUSY && WalPresent(name) ? WalInUse(name) : sqlite3_errstr(rc);
            return false;
        }
        if (!CopyFiles(file, hot, wait, copies, error)) return false;
        if (!WalPresent(name)) return true;  // closed cleanly: the file holds every transaction
        UnixFile wal(name.Wal(), SQLITE_OPEN_WAL);
        if (!wal.IsOpen()) {
            error = wal.Error().empty() ? DatabaseSideFiles::Unreadable(name.Wal(), ENOENT) : wal.Error();
            return false;
        }
        copies.Wal = wal.Copy(wait.Cancelled, error);
        return copies.Wal != nullptr;
    }

    static bool CopyFiles(UnixFile& file, UnixFile* hot, LockWait& wait, FileCopies& copies, std::string& error) {
        copies.Data = file.Copy(wait.Cancelled, error);
        if (!copies.Data) return false;
        if (hot) copies.Journal = hot->Copy(wait.Cancelled, error);
        return !hot || copies.Journal;
    }

    // SQLite's own rule: a journal that is not empty, does not begin with a
    // zero byte, and whose writer holds no reserved lock any more.
    static bool IsHot(UnixFile& journal, UnixFile& file) {
        char first = 0;
        return journal.IsOpen() && journal.ReadFirstByte(first) && first != 0 && !file.WriterBusy();
    }
};

}  // namespace

Zipper::~Zipper() {
    Cancel();
    Wait();
    CloseArchive();
}

bool Zipper::OpenArchive(const std::string& name) {
    if (Running() || Archive) return false;
    Archive = zipOpen64(name.c_str(), APPEND_STATUS_CREATE);
    if (Archive) return true;
    Fail(CannotCreate, name + ": " + std::strerror(errno));
    return false;
}

bool Zipper::CloseArchive() {
    if (Running()) return false;
    if (!Archive) return true;
    const int rc = zipClose(static_cast<zipFile>(Archive), nullptr);
    Archive = nullptr;
    if (rc == ZIP_OK) return true;
    Fail(CannotClose, std::strerror(errno));
    return false;
}

bool Zipper::Start(std::vector<Source> files) {
    if (Running() || !Archive) return false;
    Files = std::move(files);
    Error = Ok;
    Shown = {};
    CancelFlag = false;
    Done = false;
    try {
        Worker = std::thread(&Zipper::Run, this);
    } catch (const std::exception& e) {
        Fail(CannotStartWorker, e.what());
        return false;
    }
    return true;
}

void Zipper::Wait() {
    if (Worker.joinable()) Worker.join();
}

std::string Zipper::ErrorText() const {
    std::lock_guard lock(Mutex);
    return Reason;
}

Zipper::Progress Zipper::CurrentProgress() const {
    std::lock_guard lock(Mutex);
    return Shown;
}

void Zipper::Fail(int code, const std::string& text) {
    Error = code;
    std::lock_guard lock(Mutex);
    Reason = text;
}

void Zipper::Report(const std::string& name, std::uint64_t done, std::uint64_t size) {
    std::lock_guard lock(Mutex);
    if (name != Shown.Name) Shown.Done = 0;
    Shown.Total += done - Shown.Done;
    Shown.Name = name;
    Shown.Done = done;
    Shown.Size = size;
}

// A file that fails is reported at the end but does not stop the others; a
// cancel stops at once (ErrorCode tells it, whenever it came).
void Zipper::Run() {
    for (std::size_t i = 0; i < Files.size() && !CancelFlag; ++i)
        if (!AddFile(Files[i])) break;
    Done = true;
}

// The file's consistent bytes, and the hot journal or the WAL that belong to
// them, are taken under the file's lock first; the entries are then compressed
// without it.
bool Zipper::AddFile(const Source& source) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(source.Path, ec);
    Report(source.Name, 0, ec ? 0 : static_cast<std::uint64_t>(size));  // shown while waiting for the lock
    std::string reason;
    LockWait wait{CancelFlag};
    FileCopies copies;
    if (source.Key)
        copies.Data = LiveCopy::Make(source.Path, *source.Key, wait, reason);
    else
        LockedCopy::Make(source.Path, wait, copies, reason);
    if (!copies.Data) {
        if (CancelFlag) return false;
        Fail(CannotOpen, source.Path + ": " + reason);
        return false;
    }
    if (!AddEntry(source, source.Name, copies.Data.get())) return false;
    if (copies.Journal && !AddEntry(source, source.Name + "-journal", copies.Journal.get())) return false;
    return !copies.Wal || AddEntry(source, source.Name + "-wal", copies.Wal.get());
}

bool Zipper::AddEntry(const Source& source, const std::string& name, std::FILE* file) {
    struct stat st {};
    if (::fstat(fileno(file), &st) != 0) {
        Fail(CannotOpen, source.Path + ": " + std::strerror(errno));
        return false;
    }
    Report(name, 0, static_cast<std::uint64_t>(st.st_size));
    const zip_fileinfo info = EntryInfo(source.Path);
    // Names in UTF-8 (flag bit 11, made by Unix) and zip64 for files over 4 GiB.
    if (zipOpenNewFileInZip4_64(static_cast<zipFile>(Archive), name.c_str(), &info, nullptr, 0, nullptr, 0,
                                nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                Z_DEFAULT_STRATEGY, nullptr, 0, 0x033F, 1u << 11, 1) != ZIP_OK) {
        Fail(CannotStartEntry, source.Path);
        return false;
    }
    const bool written = AddStream(source, name, file, static_cast<std::uint64_t>(st.st_size));
    const bool closed = zipCloseFileInZip(static_cast<zipFile>(Archive)) == ZIP_OK;
    if (!closed && Error == Ok) Fail(WriteFailed, source.Path);
    return written && closed;
}

// False only when cancelled; a read or write failure sets its code and ends
// this file, and the worker goes on with the next.
bool Zipper::AddStream(const Source& source, const std::string& name, std::FILE* file, std::uint64_t size) {
    std::vector<char> block(kBlockSize);
    std::uint64_t done = 0;
    for (;;) {
        if (CancelFlag) return false;
        const std::size_t n = std::fread(block.data(), 1, block.size(), file);
        if (n < block.size() && std::ferror(file)) {
            Fail(ReadFailed, source.Path + ": " + std::strerror(errno));
            return true;
        }
        if (n == 0) return true;
        if (zipWriteInFileInZip(static_cast<zipFile>(Archive), block.data(), static_cast<unsigned>(n)) < 0) {
            Fail(WriteFailed, source.Path);
            return true;
        }
        done += n;
        Report(name, done, std::max(size, done));
    }
}
