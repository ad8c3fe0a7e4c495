#include "platform/PrivateFiles.h"

#include "platform/SafeFile.h"
#include "platform/StringTable.h"

#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

namespace platform {
namespace {

std::string WithReason(const std::filesystem::path& path, int error) {
    return path.string() + ": " + FileErrorText(error);
}

std::string OwnedByAnother(const std::filesystem::path& path, uid_t owner) {
    const passwd* pw = getpwuid(owner);
    return FormatStr(LoadStr(9021), {path.string(), pw ? pw->pw_name : std::to_string(owner)});
}

}  // namespace

bool CreatePrivateDirectories(const std::filesystem::path& dir, std::error_code& ec) {
    ec.clear();
    if (dir.empty()) return true;
    struct stat st {};
    if (stat(dir.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return true;
        ec = std::make_error_code(std::errc::not_a_directory);
        return false;
    }
    if (const auto parent = dir.parent_path(); parent != dir && !CreatePrivateDirectories(parent, ec))
        return false;
    if (mkdir(dir.c_str(), 0700) != 0) {
        if (errno == EEXIST) return true;  // made by another process meanwhile
        ec.assign(errno, std::generic_category());
        return false;
    }
    // The umask may have taken even the owner's own rights.
    if (chmod(dir.c_str(), 0700) == 0) return true;
    ec.assign(errno, std::generic_category());
    return false;
}

std::string PrivateFolderProblem(const std::filesystem::path& dir) {
    struct stat st {};
    if (lstat(dir.c_str(), &st) != 0) return WithReason(dir, errno);
    if (S_ISLNK(st.st_mode)) return FormatStr(LoadStr(9020), {dir.string()});
    if (!S_ISDIR(st.st_mode)) return FormatStr(LoadStr(9023), {dir.string()});
    if (st.st_uid != geteuid()) return OwnedByAnother(dir, st.st_uid);
    if (st.st_mode & (S_IWGRP | S_IWOTH)) return FormatStr(LoadStr(9024), {dir.string()});
    if (faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return WithReason(dir, errno);
    return {};
}

namespace {

bool OthersMayWrite(const struct stat& st) { return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0; }

// Why another account could change what lies in the folder `dir` of status
// `st`, before any change of ours; empty when nobody can. The owner may always
// write; root is trusted, as for any system folder.
std::string FolderOpenToOthers(const std::filesystem::path& dir, const struct stat& st) {
    if (st.st_uid != geteuid() && st.st_uid != 0) return OwnedByAnother(dir, st.st_uid);
    return OthersMayWrite(st) ? FormatStr(LoadStr(9024), {dir.string()}) : std::string();
}

// A link in the folder's place is never changed through: what it names may be
// a folder the user shares on purpose, or another's. It is used as it is when
// the folder it names is private, else named as the link it is.
std::string LinkedFolderProblem(const std::filesystem::path& link) {
    const int fd = open(link.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return {};  // names no folder: the use of the files in it says why
    struct stat st {};
    const int statError = fstat(fd, &st) == 0 ? 0 : errno;
    close(fd);
    if (statError != 0) return WithReason(link, statError);
    std::error_code ec;
    std::filesystem::path target = std::filesystem::canonical(link, ec);
    if (ec) target = std::filesystem::read_symlink(link, ec);
    const std::string problem = FolderOpenToOthers(target, st);
    return problem.empty() ? problem : FormatStr(LoadStr(9028), {link.string(), target.string(), problem});
}

}  // namespace

// The check and the change go through one descriptor of the folder itself,
// opened without following a link, so that neither a link nor a folder put in
// its place meanwhile is changed.
std::string KeepFolderPrivate(const std::filesystem::path& dir) {
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int why = errno;
        struct stat st {};
        if (lstat(dir.c_str(), &st) != 0) return {};  // no folder yet
        if (S_ISLNK(st.st_mode)) return LinkedFolderProblem(dir);
        // What is no folder holds nothing; the use of the files in it says why.
        return S_ISDIR(st.st_mode) ? WithReason(dir, why) : std::string();
    }
    struct stat st {};
    std::string problem;
    if (fstat(fd, &st) != 0) problem = WithReason(dir, errno);
    else if (st.st_uid != geteuid() || !OthersMayWrite(st)) problem = FolderOpenToOthers(dir, st);
    // A folder everyone shares on purpose (sticky, as /tmp is) is no folder
    // of the user's own, also when root owns it and runs the program.
    else if (st.st_mode & S_ISVTX) problem = FormatStr(LoadStr(9024), {dir.string()});
    else if (fchmod(fd, 0700) != 0) problem = WithReason(dir, errno);
    close(fd);
    return problem;
}

std::string OwnFileProblem(const std::filesystem::path& file, const struct stat& st) {
    if (S_ISLNK(st.st_mode)) return FormatStr(LoadStr(9020), {file.string()});
    if (!S_ISREG(st.st_mode)) return FormatStr(LoadStr(9022), {file.string()});
    if (st.st_uid != geteuid()) return OwnedByAnother(file, st.st_uid);
    return {};
}

namespace {

// A file others may read (left so by hand, a copy or an older version) is
// made the owner's alone through the descriptor it is read by; why, when
// that cannot be done.
std::string KeepFileToOwner(int fd, const std::filesystem::path& path, const struct stat& st) {
    if ((st.st_mode & 077) == 0 || fchmod(fd, st.st_mode & 0700) == 0) return {};
    return FormatStr(LoadStr(9029), {path.string(), FileErrorText(errno)});
}

}  // namespace

bool ReadPrivateFile(const std::filesystem::path& path, std::string& text, std::string& error) {
    std::optional<OversizedFile> oversized;
    return ReadPrivateFile(path, text, error, std::string::npos, oversized);
}

bool ReadPrivateFile(const std::filesystem::path& path, std::string& text, std::string& error, std::size_t maxBytes,
                     std::optional<OversizedFile>& oversized, struct stat* seen) {
    text.clear();
    oversized.reset();
    // In a folder that another account may change, the file could be swapped
    // or read: nothing is read from there nor written into it.
    error = KeepFolderPrivate(path.parent_path());
    if (!error.empty()) return false;
    // Non-blocking, so that a FIFO in its place cannot hang the start.
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return true;
        const int why = errno;
        struct stat st {};
        error = why == ELOOP && lstat(path.c_str(), &st) == 0 ? OwnFileProblem(path, st) : WithReason(path, why);
        return false;
    }
    struct stat st {};
    error = fstat(fd, &st) == 0 ? OwnFileProblem(path, st) : WithReason(path, errno);
    if (error.empty()) error = KeepFileToOwner(fd, path, st);
    if (error.empty() && seen) *seen = st;
    // The size first: a file far beyond its kind is not taken into memory.
    if (error.empty() && std::uintmax_t(st.st_size) > maxBytes) {
        oversized = OversizedFile{std::uintmax_t(st.st_size), st.st_dev, st.st_ino};
    } else if (error.empty() && !ReadText(fd, text, maxBytes)) {
        if (errno == EFBIG)  // grown since
            oversized = OversizedFile{std::uintmax_t(maxBytes) + 1, st.st_dev, st.st_ino};
        else
            error = WithReason(path, errno);
        text.clear();
    }
    close(fd);
    return error.empty();
}

}  // namespace platform
