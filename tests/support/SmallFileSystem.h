#pragma once
// A small tmpfs mounted for the guard's lifetime, where the process may mount
// one (as root): a folder that fills up or that is read-only for every user,
// root included, as a full disk or a read-only share is.
#include <filesystem>
#include <sys/mount.h>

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

    std::filesystem::path path;
    bool mounted = false;
};
