#include "db/Zipper.h"

#include "db/CKyrDatabase_BDE.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <minizip/zip.h>
#include <sqlite3.h>
#include <sys/stat.h>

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

// A consistent copy of a live database file: a connection of its own holds a
// read transaction (other writers wait for it) while the raw, still enciphered
// bytes are copied into a temporary file; compressing then runs without the
// lock. The bytes are read through SQLite's own unix file layer, which shares
// the process's POSIX locks on the file: closing a descriptor of our own would
// silently drop the locks of every connection of this process on it.
class LiveCopy {
public:
    // Null with `error` set when the copy could not be made.
    static FilePtr Make(const std::string& path, const std::vector<std::uint8_t>& key, std::string& error) {
        LiveCopy copy;
        if (!copy.BeginRead(path, key, error)) return {nullptr, &std::fclose};
        return copy.CopyBytes(path, error);
    }
    ~LiveCopy() {
        if (Db) sqlite3_exec(Db, "COMMIT;", nullptr, nullptr, nullptr);
        sqlite3_close(Db);
    }

private:
    // Read-write, as every connection of the family: a writer that crashed
    // left a journal that the first reader must roll back.
    bool BeginRead(const std::string& path, const std::vector<std::uint8_t>& key, std::string& error) {
        if (sqlite3_open_v2(path.c_str(), &Db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            error = Db ? sqlite3_errmsg(Db) : "out of memory";
            return false;
        }
        CKyrDatabase_BDE::ConfigureCodec(Db);
        if (!key.empty()) sqlite3_key(Db, key.data(), static_cast<int>(key.size()));
        sqlite3_busy_timeout(Db, 20000);
        if (sqlite3_exec(Db, "BEGIN; SELECT COUNT(*) FROM sqlite_master;", nullptr, nullptr, nullptr) ==
            SQLITE_OK)
            return true;
        error = sqlite3_errmsg(Db);
        return false;
    }

    FilePtr CopyBytes(const std::string& path, std::string& error) {
        FilePtr out(std::tmpfile(), &std::fclose);
        sqlite3_vfs* vfs = sqlite3_vfs_find("unix");
        if (!out || !vfs) {
            error = out ? "no unix file layer" : std::strerror(errno);
            return {nullptr, &std::fclose};
        }
        std::vector<char> handle(static_cast<std::size_t>(vfs->szOsFile));
        auto* file = reinterpret_cast<sqlite3_file*>(handle.data());
        int flags = 0;
        if (vfs->xOpen(vfs, path.c_str(), file, SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_READONLY, &flags) !=
            SQLITE_OK) {
            error = "cannot open " + path;
            return {nullptr, &std::fclose};
        }
        const bool copied = CopyAll(file, out.get(), error);
        file->pMethods->xClose(file);
        if (!copied) return {nullptr, &std::fclose};
        std::rewind(out.get());
        return out;
    }

    static bool CopyAll(sqlite3_file* file, std::FILE* out, std::string& error) {
        sqlite3_int64 size = 0;
        if (file->pMethods->xFileSize(file, &size) != SQLITE_OK) {
            error = "cannot read the size";
            return false;
        }
        std::vector<char> block(1 << 20);
        for (sqlite3_int64 at = 0; at < size;) {
            const int n = static_cast<int>(std::min<sqlite3_int64>(size - at, static_cast<sqlite3_int64>(block.size())));
            if (file->pMethods->xRead(file, block.data(), n, at) != SQLITE_OK) {
                error = "read error";
                return false;
            }
            if (std::fwrite(block.data(), 1, static_cast<std::size_t>(n), out) != static_cast<std::size_t>(n)) {
                error = std::strerror(errno);
                return false;
            }
            at += n;
        }
        return std::fflush(out) == 0;
    }

    sqlite3* Db = nullptr;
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
// cancel stops at once, also after the last block.
void Zipper::Run() {
    for (std::size_t i = 0; i < Files.size() && !CancelFlag; ++i) {
        if (!AddFile(Files[i])) break;
        if (CancelFlag) Error = Cancelled;
    }
    Done = true;
}

bool Zipper::AddFile(const Source& source) {
    std::string reason;
    FilePtr file(nullptr, &std::fclose);
    if (source.Key) {
        file = LiveCopy::Make(source.Path, *source.Key, reason);
    } else {
        file.reset(std::fopen(source.Path.c_str(), "rb"));
        if (!file) reason = std::strerror(errno);
    }
    struct stat st {};
    if (!file || ::fstat(fileno(file.get()), &st) != 0) {
        Fail(CannotOpen, source.Path + ": " + reason);
        return false;
    }
    Report(source.Name, 0, static_cast<std::uint64_t>(st.st_size));
    const zip_fileinfo info = EntryInfo(source.Path);
    // Names in UTF-8 (flag bit 11, made by Unix) and zip64 for files over 4 GiB.
    if (zipOpenNewFileInZip4_64(static_cast<zipFile>(Archive), source.Name.c_str(), &info, nullptr, 0,
                                nullptr, 0, nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS,
                                DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, 0x033F, 1u << 11,
                                1) != ZIP_OK) {
        Fail(CannotStartEntry, source.Path);
        return false;
    }
    const bool written = AddStream(source, file.get(), static_cast<std::uint64_t>(st.st_size));
    const bool closed = zipCloseFileInZip(static_cast<zipFile>(Archive)) == ZIP_OK;
    if (!closed && Error == Ok) Fail(WriteFailed, source.Path);
    return written && closed;
}

// False only when cancelled; a read or write failure sets its code and ends
// this file, and the worker goes on with the next.
bool Zipper::AddStream(const Source& source, std::FILE* file, std::uint64_t size) {
    std::vector<char> block(kBlockSize);
    std::uint64_t done = 0;
    for (;;) {
        if (CancelFlag) {
            Error = Cancelled;
            return false;
        }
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
        Report(source.Name, done, std::max(size, done));
    }
}
