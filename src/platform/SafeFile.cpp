#include "platform/SafeFile.h"

#include "platform/StringTable.h"
#include "platform/TemporaryFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

// False with errno set where the bytes could not all be written.
bool WriteAll(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0 || errno == 0) errno = EIO;
            return false;
        }
        done += std::size_t(n);
    }
    return true;
}

// The temporary file's name beside the target: hidden, of bounded length, so
// that a target whose name takes all 255 bytes a name may have can be written
// too. The start of the target's name tells whose a leftover was.
std::string TemporaryName(const std::filesystem::path& target) {
    constexpr std::size_t kKeptBytes = 64;
    std::string name = target.filename().string();
    if (name.size() > kKeptBytes) {
        std::size_t cut = kKeptBytes;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;  // whole characters
        name.resize(cut);
    }
    return (target.parent_path() / ("." + name + ".XXXXXX")).string();
}

// The pieces one after another, flushed to disk; false with errno set.
bool WritePieces(int fd, const std::vector<std::string_view>& pieces) {
    for (const std::string_view piece : pieces)
        if (!WriteAll(fd, piece)) return false;
    return fsync(fd) == 0;
}

// A new file without a name in `folder`, open for writing, where its file
// system has such files and the name can be given later (through
// /proc/self/fd): a program killed before it takes its place leaves nothing
// behind. -1 with errno set where it cannot be made.
int OpenUnnamed(const std::filesystem::path& folder) {
    if (access("/proc/self/fd", X_OK) != 0) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return OpenUnnamedFile(folder, O_WRONLY);
}

// Gives the unnamed file `fd` the name `name`, whose last six characters are
// chosen afresh until a free name is found; false with errno set.
bool NameUnnamed(int fd, std::string& name) {
    static constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    std::random_device random;
    for (int tries = 0; tries < 100; ++tries) {
        for (std::size_t i = name.size() - 6; i < name.size(); ++i) name[i] = kLetters[random() % kLetters.size()];
        if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
        if (errno != EEXIST) return false;
    }
    return false;
}

}  // namespace

std::string FileErrorText(int error) {
    static const struct {
        int error;
        int text;
    } kTexts[] = {{ENOSPC, 9935}, {EDQUOT, 9935}, {EACCES, 9936}, {EPERM, 9936},   {EROFS, 9937},
                  {ENOENT, 9938}, {ENOTDIR, 9939}, {ENAMETOOLONG, 9940}, {EISDIR, 9941}, {EIO, 9942},
                  {EFBIG, 9943},  {ELOOP, 9944}};
    for (const auto& t : kTexts)
        if (t.error == error) return LoadStr(t.text);
    return FormatStr(LoadStr(9945), {std::to_string(error), std::strerror(error)});
}

bool ReadText(int fd, std::string& text, std::size_t maxBytes) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n == 0) return true;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (std::size_t(n) > maxBytes - std::min(maxBytes, text.size())) {
            errno = EFBIG;
            return false;
        }
        text.append(buffer, std::size_t(n));
    }
}

std::string Megabytes(std::uintmax_t bytes) {
    const std::uintmax_t tenths = (bytes * 10 + (std::uintmax_t(1) << 20) - 1) >> 20;
    return std::to_string(tenths / 10) + (tenths % 10 ? "," + std::to_string(tenths % 10) : "");
}

bool ReadRegularFile(const std::filesystem::path& path, std::string& bytes, std::string& error,
                     std::size_t maxBytes) {
    bytes.clear();
    // Non-blocking, so that opening a FIFO does not wait for a writer.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int why = errno;
        error = path.string() + ": " + FileErrorText(why);
        errno = why;
        return false;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0) error = path.string() + ": " + FileErrorText(errno);
    else if (S_ISDIR(st.st_mode)) error = FormatStr(LoadStr(9933), {path.string()});
    else if (!S_ISREG(st.st_mode)) error = FormatStr(LoadStr(9022), {path.string()});
    // The size first: a file far beyond its kind is not taken into memory.
    const auto tooLarge = [&](std::uintmax_t size) {
        return FormatStr(LoadStr(9061), {path.string(), Megabytes(size), Megabytes(maxBytes)});
    };
    if (error.empty() && std::uintmax_t(st.st_size) > maxBytes) error = tooLarge(std::uintmax_t(st.st_size));
    if (error.empty()) bytes.reserve(std::size_t(st.st_size));
    if (error.empty() && !ReadText(fd, bytes, maxBytes))  // grown since, or of no stated size
        error = errno == EFBIG ? tooLarge(std::uintmax_t(maxBytes) + 1) : path.string() + ": " + FileErrorText(errno);
    close(fd);
    if (error.empty()) return true;
    bytes.clear();
    bytes.shrink_to_fit();
    errno = 0;  // only a missing file says ENOENT
    return false;
}

std::string DanglingLinkReason(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_symlink(path, ec) || std::filesystem::exists(path, ec)) return {};
    std::filesystem::path target = std::filesystem::read_symlink(path, ec);
    if (target.is_relative()) target = path.parent_path() / target;
    return FormatStr(LoadStr(9934), {path.string(), target.lexically_normal().string()});
}

std::string ReplaceRefusal(const std::filesystem::path& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return {};
    if (S_ISDIR(st.st_mode)) return FormatStr(LoadStr(9933), {path.string()});
    // A FIFO or a device would be replaced by a plain file, not written to.
    if (!S_ISREG(st.st_mode)) return FormatStr(LoadStr(9022), {path.string()});
    // access() lets root write anything; a file without any write bit was
    // protected on purpose, and stays so for root as well.
    const bool noWriteBit = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    if (noWriteBit || (access(path.c_str(), W_OK) != 0 && errno == EACCES))
        return FormatStr(LoadStr(9932), {path.string()});
    return {};
}

bool WriteFileAtomically(const std::filesystem::path& path, const std::string& bytes,
                         std::string& error, int mode) {
    return WriteFileAtomically(path, std::vector<std::string_view> {bytes}, error, mode);
}

bool WriteFileAtomically(const std::filesystem::path& path, const std::vector<std::string_view>& pieces,
                         std::string& error, int mode, const ReplaceCalls& calls) {
    // A link whose target is missing (a share not mounted) would be replaced
    // by a plain file, and the shared file lost from sight.
    if (std::string why = DanglingLinkReason(path); !why.empty()) {
        error = std::move(why);
        return false;
    }
    // Through a symbolic link the file it points to is replaced, so that a
    // settings file kept elsewhere and linked in stays linked.
    std::error_code ec;
    const std::filesystem::path resolved =
        std::filesystem::is_symlink(path, ec) ? std::filesystem::weakly_canonical(path, ec) : path;
    const std::string target = ec ? path.string() : resolved.string();
    if (std::string why = ReplaceRefusal(target); !why.empty()) {
        error = std::move(why);
        return false;
    }
    std::string tmp = TemporaryName(target);
    auto fail = [&](int why) {
        error = FormatStr(LoadStr(9931), {target, FileErrorText(why)});
        return false;
    };
    const std::filesystem::path folder = std::filesystem::path(target).parent_path();
    int fd = OpenUnnamed(folder.empty() ? "." : folder);
    const bool unnamed = fd >= 0;
    if (!unnamed && errno != EOPNOTSUPP) return fail(errno);  // a full or forbidden folder is told as it is
    if (!unnamed && (fd = mkostemp(tmp.data(), O_CLOEXEC)) < 0) return fail(errno);
    struct stat st {};
    if (mode < 0) mode = stat(target.c_str(), &st) == 0 ? int(st.st_mode & 07777) : 0644;
    fchmod(fd, mode_t(mode));
    bool written = WritePieces(fd, pieces);
    if (written && calls.BeforeReplace) calls.BeforeReplace(target);
    if (written && unnamed) written = NameUnnamed(fd, tmp);
    const int writeError = errno;
    const bool closed = close(fd) == 0;
    if (!written || !closed) {
        const int why = written ? errno : writeError;
        if (!unnamed || written) unlink(tmp.c_str());  // it has a name by then
        return fail(why);
    }
    if (calls.Rename(tmp.c_str(), target.c_str()) != 0) {
        const int why = errno;
        unlink(tmp.c_str());
        return fail(why);
    }
    return true;
}

}  // namespace platform
