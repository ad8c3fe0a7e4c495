/*
 * Reads a rollback journal that a crashed save left, without going through the engine, and serves
 * a page held in memory to the engine as a read-only database file. CopyOfPageOne uses
 * JournalReader to walk the journal's headers and records and returns the first record of page 1.
 * NamedSuperJournal checks only the journal's last record. Each PageImageFile puts its bytes in a
 * map that the process shares, under a name of its own. ImageOpen serves that map through a file
 * system that is registered once and that the codec wraps.
 */
#include "db/HotJournal.h"

#include "db/DatabaseSideFiles.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A journal is a header padded to the sector size, then records of page
// number (4 bytes, big-endian), page, checksum (4 bytes); a save that synced
// the journal more than once goes on with a further header at the next
// sector boundary. The header: magic, record count, checksum seed, size of
// the file before the save, sector size, page size.
constexpr unsigned char kJournalMagic[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
// Only the first header takes its record count from the file's size; in a later header this value
// reads as no records.
constexpr std::uint32_t kUnsyncedCount = 0xffffffff;  // records up to the end
// The 8-byte magic plus five 4-byte fields: 8 + 20 = 28.
constexpr std::size_t kHeaderBytes = 28;

std::uint32_t BigEndian(const unsigned char* bytes) {
    return std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 | std::uint32_t(bytes[2]) << 8 | bytes[3];
}

// Clearing the lowest set bit leaves zero only for a power of two: 4096 & 4095 is 0, but 4097 &
// 4096 is not. The lower bound keeps out 0.
bool PowerOfTwoIn(std::uint32_t value, std::uint32_t low, std::uint32_t high) {
    return value >= low && value <= high && (value & (value - 1)) == 0;
}

// Only a regular file is read: a FIFO in the journal's place is not waited on.
class JournalReader {
public:
    explicit JournalReader(const std::string& path) {
        std::string reason;
        Fd = DatabaseSideFiles::OpenForReading(path, reason);
        struct stat st {};
        // Size stays 0 when the open or fstat fails, so every Read then fails.
        if (Fd >= 0 && ::fstat(Fd, &st) == 0) Size = std::uint64_t(st.st_size);
    }
    ~JournalReader() {
        if (Fd >= 0) ::close(Fd);
    }
    JournalReader(const JournalReader&) = delete;
    JournalReader& operator=(const JournalReader&) = delete;
    bool Read(std::uint64_t offset, void* bytes, std::size_t count) {
        // Comparing count with Size - offset, after the offset check, keeps offset + count from
        // wrapping.
        if (Fd < 0 || offset > Size || count > Size - offset) return false;
        for (auto* out = static_cast<char*>(bytes); count > 0;) {
            const ssize_t n = ::pread(Fd, out, count, off_t(offset));
            if (n < 0 && errno == EINTR) continue;
            // A read of 0 means the file got shorter after fstat; it fails rather than looping.
            if (n <= 0) return false;
            out += n, count -= std::size_t(n), offset += std::uint64_t(n);
        }
        return true;
    }
    std::uint64_t Size = 0;

private:
    int Fd = -1;
};

}  // namespace

// Follows the engine's own replay: headers are read while their magic holds,
// a count of 0 reads no record, and a page number of 0 ends the journal.
std::optional<std::string> HotJournal::CopyOfPageOne(const std::string& databasePath) {
    JournalReader journal(databasePath + "-journal");
    unsigned char header[kHeaderBytes];
    if (!journal.Read(0, header, sizeof header) || std::memcmp(header, kJournalMagic, sizeof kJournalMagic) != 0)
        return std::nullopt;
    const std::uint32_t sectorSize = BigEndian(header + 20), pageSize = BigEndian(header + 24);
    // Bad sizes are rejected here, which also keeps a sector size of 0 out of the division and
    // rounding below.
    if (!PowerOfTwoIn(sectorSize, 32, 65536) || !PowerOfTwoIn(pageSize, 512, 65536)) return std::nullopt;
    // A 4-byte page number, the page and a 4-byte checksum: a page size of 4096 gives 4104.
    const std::uint64_t recordSize = pageSize + 8u;
    for (std::uint64_t at = 0; at + sectorSize <= journal.Size;) {
        if (!journal.Read(at, header, sizeof header) || std::memcmp(header, kJournalMagic, sizeof kJournalMagic) != 0)
            return std::nullopt;
        std::uint64_t records = BigEndian(header + 8);
        // Example: sector 512, page 4096, size 8720 gives (8720 − 512) / 4104 = 2 records.
        if (records == kUnsyncedCount) records = at == 0 ? (journal.Size - sectorSize) / recordSize : 0;
        at += sectorSize;
        for (; records > 0; --records, at += recordSize) {
            unsigned char number[4];
            if (!journal.Read(at, number, sizeof number) || BigEndian(number) == 0) return std::nullopt;
            // Records of other pages are stepped over. The first record of page 1 is the one
            // returned.
            if (BigEndian(number) != 1) continue;
            std::string page(pageSize, '\0');
            if (!journal.Read(at + 4, page.data(), page.size())) return std::nullopt;
            return page;
        }
        // Rounds up to the next sector boundary: with sector 512, offset 8720 becomes 9216.
        at = (at + sectorSize - 1) / sectorSize * sectorSize;
    }
    return std::nullopt;
}

// The record: page number, name, its length (4 bytes), the checksum of its
// bytes (4 bytes), the journal's magic.
std::string HotJournal::NamedSuperJournal(std::uint64_t size, std::uint32_t longestPath, const ReadAt& read) {
    unsigned char tail[16];
    // The last 16 bytes are the name's length (4), its checksum (4) and the magic (8).
    if (size < sizeof tail || !read(size - sizeof tail, tail, sizeof tail) ||
        std::memcmp(tail + 8, kJournalMagic, sizeof kJournalMagic) != 0)
        return {};
    const std::uint32_t length = BigEndian(tail);
    // The last test keeps size − 16 − length from wrapping below zero.
    if (length == 0 || length > longestPath || length > size - sizeof tail) return {};
    std::string name(length, '\0');
    if (!read(size - sizeof tail - length, name.data(), length)) return {};
    // The engine sums the name's bytes as its own char type does.
    std::uint32_t checksum = BigEndian(tail + 4);
    // Where char is signed, a byte over 0x7f subtracts as negative: 0xC3 is −61, so it adds 61.
    for (const char c : name) checksum -= static_cast<std::uint32_t>(static_cast<int>(c));
    if (checksum != 0) return {};
    // A name whose first byte is zero comes out empty, which reads as no super-journal.
    return name.substr(0, name.find('\0'));
}

namespace {

// The file system behind PageImageFile: it opens only the main file of a
// registered image, for reading, and finds no journal beside it.
constexpr char kImageFileSystem[] = "nimbara-page-image";

// PageImageFile's constructor and destructor, and ImageOpen on the engine's threads, all reach the
// map under this mutex.
std::mutex imagesMutex;
std::map<std::string, std::shared_ptr<const std::string>> images;

// Base comes first, so the engine's sqlite3_file pointer is the start of this object. The engine
// gives szOsFile bytes, and ImageOpen builds the object in them.
struct ImageFile {
    sqlite3_file Base;
    std::shared_ptr<const std::string> Bytes;
};

ImageFile& AsImage(sqlite3_file* file) { return *std::launder(reinterpret_cast<ImageFile*>(file)); }

int ImageClose(sqlite3_file* file) {
    // Only the destructor runs, which drops this file's share of the bytes; the engine owns the
    // storage.
    AsImage(file).~ImageFile();
    return SQLITE_OK;
}

int ImageRead(sqlite3_file* file, void* out, int count, sqlite3_int64 offset) {
    const std::string& bytes = *AsImage(file).Bytes;
    const std::size_t from = std::size_t(offset), wanted = std::size_t(count);
    // Example: for a 4096-byte image, reading 100 bytes at 4050 copies 46 bytes and zeroes the
    // other 54.
    const std::size_t got = from < bytes.size() ? std::min(wanted, bytes.size() - from) : 0;
    if (got > 0) std::memcpy(out, bytes.data() + from, got);
    if (got == wanted) return SQLITE_OK;
    std::memset(static_cast<char*>(out) + got, 0, wanted - got);
    return SQLITE_IOERR_SHORT_READ;
}

// Writes and truncation are refused, so no change can reach the image.
int ImageWrite(sqlite3_file*, const void*, int, sqlite3_int64) { return SQLITE_READONLY; }
int ImageTruncate(sqlite3_file*, sqlite3_int64) { return SQLITE_READONLY; }
int ImageSync(sqlite3_file*, int) { return SQLITE_OK; }
int ImageFileSize(sqlite3_file* file, sqlite3_int64* size) {
    *size = sqlite3_int64(AsImage(file).Bytes->size());
    return SQLITE_OK;
}
// Serves both locking and unlocking. The bytes never change and no other process sees them, so
// nothing needs to be locked.
int ImageLock(sqlite3_file*, int) { return SQLITE_OK; }
int ImageCheckReservedLock(sqlite3_file*, int* reserved) {
    *reserved = 0;
    return SQLITE_OK;
}
int ImageFileControl(sqlite3_file*, int, void*) { return SQLITE_NOTFOUND; }
int ImageSectorSize(sqlite3_file*) { return 512; }
int ImageDeviceCharacteristics(sqlite3_file*) { return 0; }

// Version 1: no shared memory, no memory mapping.
const sqlite3_io_methods* ImageMethods() {
    // Built on the first call only, as a function-local static.
    static const sqlite3_io_methods methods = [] {
        sqlite3_io_methods m {};
        m.iVersion = 1;
        m.xClose = ImageClose;
        m.xRead = ImageRead;
        m.xWrite = ImageWrite;
        m.xTruncate = ImageTruncate;
        m.xSync = ImageSync;
        m.xFileSize = ImageFileSize;
        m.xLock = ImageLock;
        m.xUnlock = ImageLock;
        m.xCheckReservedLock = ImageCheckReservedLock;
        m.xFileControl = ImageFileControl;
        m.xSectorSize = ImageSectorSize;
        m.xDeviceCharacteristics = ImageDeviceCharacteristics;
        return m;
    }();
    return &methods;
}

sqlite3_vfs* SystemFiles() { return sqlite3_vfs_find("unix"); }

int ImageOpen(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    // A null pMethods tells the engine there is nothing to close if the open fails.
    file->pMethods = nullptr;
    // Journal, WAL and temporary files are refused, as is any open that asks to write.
    if (!name || !(flags & SQLITE_OPEN_MAIN_DB) || !(flags & SQLITE_OPEN_READONLY)) return SQLITE_CANTOPEN;
    std::shared_ptr<const std::string> bytes;
    {
        const std::lock_guard lock(imagesMutex);
        // ImageFullPathname copies the name unchanged, so the engine asks for the same key that
        // the constructor stored.
        const auto found = images.find(name);
        if (found == images.end()) return SQLITE_CANTOPEN;
        bytes = found->second;
    }
    // The file keeps its own share of the bytes, so a PageImageFile destroyed while a connection
    // is open does not free them.
    new (file) ImageFile {{ImageMethods()}, std::move(bytes)};
    if (outFlags) *outFlags = SQLITE_OPEN_READONLY;
    return SQLITE_OK;
}

int ImageDelete(sqlite3_vfs*, const char*, int) { return SQLITE_IOERR_DELETE; }
// The answer is always that no file exists, so the engine looks for no journal or WAL beside the
// image.
int ImageAccess(sqlite3_vfs*, const char*, int, int* result) {
    *result = 0;
    return SQLITE_OK;
}
int ImageFullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    // snprintf returns the full length; a result of size or more means the name was cut off.
    return std::snprintf(out, std::size_t(size), "%s", name) < size ? SQLITE_OK : SQLITE_CANTOPEN;
}
// Randomness, sleep and time are passed on to the system's "unix" file system.
int ImageRandomness(sqlite3_vfs*, int count, char* out) { return SystemFiles()->xRandomness(SystemFiles(), count, out); }
int ImageSleep(sqlite3_vfs*, int microseconds) { return SystemFiles()->xSleep(SystemFiles(), microseconds); }
int ImageCurrentTime(sqlite3_vfs*, double* now) { return SystemFiles()->xCurrentTime(SystemFiles(), now); }
int ImageGetLastError(sqlite3_vfs*, int, char*) { return 0; }

// Registered once, with the codec's layer over it, whose name it returns.
const std::string& RegisteredFileSystem() {
    static const std::string name = [] {
        // Static, because the engine keeps the pointer after registration. Passing 0 as the second
        // argument keeps it from becoming the default file system.
        static sqlite3_vfs vfs {};
        vfs.iVersion = 1;
        vfs.szOsFile = int(sizeof(ImageFile));
        vfs.mxPathname = 512;
        vfs.zName = kImageFileSystem;
        vfs.xOpen = ImageOpen;
        vfs.xDelete = ImageDelete;
        vfs.xAccess = ImageAccess;
        vfs.xFullPathname = ImageFullPathname;
        vfs.xRandomness = ImageRandomness;
        vfs.xSleep = ImageSleep;
        vfs.xCurrentTime = ImageCurrentTime;
        vfs.xGetLastError = ImageGetLastError;
        sqlite3_initialize();
        sqlite3_vfs_register(&vfs, 0);
        sqlite3mc_vfs_create(kImageFileSystem, 0);
        // Connections name the codec's wrapper, not the bare file system.
        return std::string("multipleciphers-") + kImageFileSystem;
    }();
    return name;
}

}  // namespace

PageImageFile::PageImageFile(std::string bytes) : Bytes_(std::make_shared<const std::string>(std::move(bytes))) {
    // Each image gets a distinct name: "/page-image-1", then "/page-image-2".
    static std::atomic<unsigned> serial {0};
    Name_ = "/page-image-" + std::to_string(++serial);
    // Registers the file system before the name can be opened.
    RegisteredFileSystem();
    const std::lock_guard lock(imagesMutex);
    images[Name_] = Bytes_;
}

PageImageFile::~PageImageFile() {
    const std::lock_guard lock(imagesMutex);
    // The name can no longer be opened; files already open keep their bytes.
    images.erase(Name_);
}

// The name's string is static, so the pointer stays valid.
const char* PageImageFile::FileSystem() { return RegisteredFileSystem().c_str(); }
