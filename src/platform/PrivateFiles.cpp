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

std::string KeepFolderPrivate(const std::filesystem::path& dir) {
    // What is no folder holds nothing; the use of the files in it says why.
    struct stat st {};
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
    const bool othersMayWrite = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    if (st.st_uid == geteuid()) {
        if (othersMayWrite && chmod(dir.c_str(), 0700) != 0) return WithReason(dir, errno);
        return {};
    }
    // The owner may always write; root is trusted, as for any system folder.
    if (st.st_uid != 0) return OwnedByAnother(dir, st.st_uid);
    return othersMayWrite ? FormatStr(LoadStr(9024), {dir.string()}) : std::string();
}

std::string OwnFileProblem(const std::filesystem::path& file, const struct stat& st) {
    if (S_ISLNK(st.st_mode)) return FormatStr(LoadStr(9020), {file.string()});
    if (!S_ISREG(st.st_mode)) return FormatStr(LoadStr(9022), {file.string()});
    if (st.st_uid != geteuid()) return OwnedByAnother(file, st.st_uid);
    return {};
}

}  // namespace platform
