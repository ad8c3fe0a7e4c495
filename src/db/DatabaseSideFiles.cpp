#include "db/DatabaseSideFiles.h"

#include "db/DatabaseFileName.h"
#include "platform/SafeFile.h"
#include "platform/StringTable.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

using platform::FormatStr;
using platform::LoadStr;

namespace {

// What the entry at `path` is instead of a regular file.
std::string Kind(const std::string& path, mode_t mode) {
    if (S_ISFIFO(mode)) return LoadStr(9872);
    if (S_ISDIR(mode)) return LoadStr(9873);
    if (S_ISLNK(mode)) {
        std::error_code ec;
        return FormatStr(LoadStr(9874), {std::filesystem::read_symlink(path, ec).string()});
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) return LoadStr(9875);
    if (S_ISSOCK(mode)) return LoadStr(9876);
    return LoadStr(9877);
}

std::string NoRegularFile(const std::string& path, mode_t mode) {
    return FormatStr(LoadStr(9871), {path, Kind(path, mode)});
}

using DatabaseSideFiles::Unreadable;

// Empty when nothing lies at `path` or a regular file; no link is followed.
std::string LookAt(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? std::string() : Unreadable(path, errno);
    return S_ISREG(st.st_mode) ? std::string() : NoRegularFile(path, st.st_mode);
}


}  // namespace

// A file that is gone is not told as a missing folder, as for a write.
std::string DatabaseSideFiles::Unreadable(const std::string& path, int error) {
    return FormatStr(LoadStr(9878), {path, error == ENOENT ? LoadStr(9879) : platform::FileErrorText(error)});
}

std::string DatabaseSideFiles::Problem(const std::string& databasePath) {
    // The names the engine uses: its full path, links resolved.
    const DatabaseFileName name(databasePath);
    const std::string base = name.Database() ? name.Database() : databasePath;
    for (const char* side : {"-journal", "-wal"}) {
        std::string reason;
        const int fd = OpenForReading(base + side, reason);
        if (fd >= 0) ::close(fd);
        if (!reason.empty()) return reason;
    }
    return LookAt(base + "-shm");
}

int DatabaseSideFiles::OpenForReading(const std::string& path, std::string& reason) {
    reason.clear();
    // A look first: an unreadable FIFO or a link would otherwise be told as
    // a missing permission or a loop.
    if (reason = LookAt(path); !reason.empty()) return -1;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT) reason = Unreadable(path, errno);
        return -1;
    }
    struct stat st {};
    const bool stated = ::fstat(fd, &st) == 0;
    if (!stated || !S_ISREG(st.st_mode)) {  // put there since the look
        reason = stated ? NoRegularFile(path, st.st_mode) : Unreadable(path, errno);
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// The engine opens a journal or WAL to read it without O_NONBLOCK: looked at
// first, anything but a regular file is refused.
std::string DatabaseSideFiles::RefusedSideFile(const char* name, int flags) {
    if (!name || !(flags & (SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_WAL))) return {};
    struct stat st {};
    if (::lstat(name, &st) != 0 || S_ISREG(st.st_mode)) return {};
    return NoRegularFile(name, st.st_mode);
}

std::string DatabaseSideFiles::NamesASuperJournal(const std::string& journal, const std::string& named) {
    return FormatStr(LoadStr(9880), {journal, named});
}

namespace {

// Why this user may not change `path` (`mode` for access()); a permission
// when the system finds none missing now.
int WhyNotWritable(const std::string& path, int mode) {
    return ::access(path.c_str(), mode) == 0 ? EACCES : errno;
}

std::string FolderOf(const std::string& path) {
    const std::string folder = std::filesystem::path(path).parent_path().string();
    return folder.empty() ? "." : folder;
}

// The system's reason why no file could be made in `folder`. A file system
// whose file entries (inodes) are all taken refuses a new file as having no
// room, though space is left: told as that.
std::string NoNewFile(const std::string& folder, int error) {
    struct statvfs st {};
    if (error == ENOSPC && ::statvfs(folder.c_str(), &st) == 0 && st.f_files > 0 && st.f_favail == 0)
        return LoadStr(9886);
    return platform::FileErrorText(error);
}

}  // namespace

std::string DatabaseSideFiles::Unopened(const std::string& database, int error) {
    const std::string folder = FolderOf(database);
    const std::string why = error == ENOENT ? FormatStr(LoadStr(9882), {folder}) : NoNewFile(folder, error);
    return FormatStr(LoadStr(9881), {database, why});
}

std::string DatabaseSideFiles::NotCreated(const std::string& path, int error) {
    const std::string folder = FolderOf(path);
    if (error == 0) error = WhyNotWritable(folder, W_OK | X_OK);
    if (error == EACCES || error == EPERM)
        return FormatStr(LoadStr(9883), {path, platform::FileErrorText(error), folder});
    return FormatStr(LoadStr(9887), {path, NoNewFile(folder, error), folder});
}

std::string DatabaseSideFiles::ShmUnopened(const std::string& shm, int error) {
    struct stat st {};
    if (::lstat(shm.c_str(), &st) == 0) return Unreadable(shm, error);
    const std::string folder = FolderOf(shm);
    if (error == EACCES || error == EPERM)
        return FormatStr(LoadStr(9947), {shm, platform::FileErrorText(error), folder});
    return FormatStr(LoadStr(9948), {shm, NoNewFile(folder, error), folder});
}

std::string DatabaseSideFiles::JournalNotWritable(const std::string& journal, int error) {
    return FormatStr(LoadStr(9949), {journal, platform::FileErrorText(error)});
}

std::string DatabaseSideFiles::TemporaryNotCreated(const std::string& folder, int error) {
    return FormatStr(LoadStr(9946), {folder, NoNewFile(folder, error)});
}

std::string DatabaseSideFiles::Replaced(const std::string& database) {
    return FormatStr(LoadStr(9888), {database});
}

std::string DatabaseSideFiles::ReadOnly(const std::string& database) {
    return FormatStr(LoadStr(9884), {database, platform::FileErrorText(WhyNotWritable(database, W_OK))});
}

std::string DatabaseSideFiles::NotRolledBack(const std::string& database, const std::string& journal,
                                             const std::string& unwritable) {
    struct stat st {};
    const bool folder = ::stat(unwritable.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    const int error = WhyNotWritable(unwritable, folder ? W_OK | X_OK : W_OK);
    return FormatStr(LoadStr(9885), {database, journal, unwritable, platform::FileErrorText(error)});
}

std::string DatabaseSideFiles::SideFileReadOnly(const std::string& database) {
    for (const char* side : {"-wal", "-shm"}) {
        const std::string path = database + side;
        if (::access(path.c_str(), F_OK) == 0 && ::access(path.c_str(), W_OK) != 0)
            return FormatStr(LoadStr(9889), {path, platform::FileErrorText(errno)});
    }
    return {};
}

bool DatabaseSideFiles::HeldFromBefore(const std::string& database) {
    for (const char* side : {"", "-wal", "-shm"})
        if (::access((database + side).c_str(), W_OK) != 0) return false;
    return true;
}

std::string DatabaseSideFiles::HeldReadOnly(const std::string& database) {
    return FormatStr(LoadStr(9897), {database + "-shm"});
}

bool DatabaseSideFiles::MayDeleteFrom(const std::string& journal) {
    return ::access(FolderOf(journal).c_str(), W_OK | X_OK) == 0;
}
