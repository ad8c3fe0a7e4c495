#pragma once
// A small tmpfs mounted for the guard's lifetime, where the process may mount
// one (as root): a folder that fills up, that holds no further file, or that
// is read-only for every user, root included, as a full disk or a read-only
// share is. A read-only view of a folder as a bind mount shows it.
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

class SmallFileSystem {
public:
    SmallFileSystem(const std::filesystem::path& where, const char* options, unsigned long flags = 0)
        : path(where) {
        std::filesystem::create_directories(where);
        mounted = mount("tmpfs", where.c_str(), "tmpfs", flags, options) == 0;
    }
    ~SmallFileSystem() {
        if (mounted) umount(path.c_str());
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    // Mounted again for reading only; false when it cannot be.
    bool MakeReadOnly() {
        return mounted && mount(nullptr, path.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

    // Takes every free file entry (inode) with empty files "voll-<n>": no
    // further file can be made there, though space is left. False when the
    // last one did not fail for want of room.
    bool UseEveryFileEntry() {
        if (!mounted) return false;
        for (int n = 0;; ++n) {
            const std::string name = (path / ("voll-" + std::to_string(n))).string();
            const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd < 0) return errno == ENOSPC;
            ::close(fd);
        }
    }

    std::filesystem::path path;
    bool mounted = false;
};

// `where` shows the folder `source` for reading only, to every user, root
// included, as a share mounted read-only does; unmounted at the end.
class ReadOnlyView {
public:
    ReadOnlyView(const std::filesystem::path& source, const std::filesystem::path& where) : path(where) {
        std::filesystem::create_directories(source);
        std::filesystem::create_directories(where);
        mounted = mount(source.c_str(), where.c_str(), nullptr, MS_BIND, nullptr) == 0;
        if (mounted) readOnly = mount(nullptr, where.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    }
    ~ReadOnlyView() {
        if (mounted) umount(path.c_str());
    }
    ReadOnlyView(const ReadOnlyView&) = delete;
    ReadOnlyView& operator=(const ReadOnlyView&) = delete;

    std::filesystem::path path;
    bool mounted = false;
    bool readOnly = false;
};
