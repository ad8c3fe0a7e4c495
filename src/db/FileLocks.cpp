#include "db/FileLocks.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace db {

namespace {

std::string TextOf(const char* file) {
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Whether a mount in `mounts` ("36 25 0:40 / /run/studio rw - tmpfs ...")
// is of a file system with the device `device`.
bool MountedDevice(const std::string& mounts, dev_t device) {
    std::istringstream lines(mounts);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string id, parent, numbers;
        unsigned listedMajor = 0, listedMinor = 0;
        char end = 0;
        if (fields >> id >> parent >> numbers &&
            std::sscanf(numbers.c_str(), "%u:%u%c", &listedMajor, &listedMinor, &end) == 2 &&
            makedev(listedMajor, listedMinor) == device)
            return true;
    }
    return false;
}

// Whether a lock the list gives on "major:minor:inode" (in hexadecimal, the
// inode in decimal) is one on `file`. The list names the device of the file
// system the lock's inode lives on, as the mounts do; where the file's status
// gives that device (a disk, tmpfs, overlayfs), both are compared: another
// file system may hold a file with the same inode number. A btrfs subvolume
// gives its files a device of their own, which neither names
// (`byDevice` false): there the inode alone decides.
bool LockOn(const std::string& device, FileId file, bool byDevice) {
    unsigned listedMajor = 0, listedMinor = 0;
    unsigned long long inode = 0;
    char end = 0;
    if (std::sscanf(device.c_str(), "%x:%x:%llu%c", &listedMajor, &listedMinor, &inode, &end) != 3 ||
        inode != file.Inode)
        return false;
    return !byDevice || makedev(listedMajor, listedMinor) == file.Device;
}

}  // namespace

// A line of the list reads "1: POSIX  ADVISORY  READ 4711 fe:00:10953134 128
// 128" (a waiting lock has "->" after its number).
std::set<pid_t> ProcessesLocking(const std::string& list, const std::string& mounts, FileId file, pid_t self) {
    std::set<pid_t> pids;
    if (!file) return pids;
    const bool byDevice = MountedDevice(mounts, file.Device);
    std::istringstream lines(list);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string number, kind, mode, access, device;
        long long pid = 0;
        fields >> number >> kind;
        if (kind == "->") fields >> kind;
        if (!(fields >> mode >> access >> pid >> device) || pid <= 0 || pid == self) continue;
        if (LockOn(device, file, byDevice)) pids.insert(static_cast<pid_t>(pid));
    }
    return pids;
}

std::set<pid_t> OtherProcessesLocking(FileId file) {
    if (!file) return {};
    return ProcessesLocking(TextOf("/proc/locks"), TextOf("/proc/self/mountinfo"), file, getpid());
}

bool Locked(FileId file) {
    return file && !ProcessesLocking(TextOf("/proc/locks"), TextOf("/proc/self/mountinfo"), file, 0).empty();
}

bool IndexUsedFor(FileId shm, FileId database) {
    if (!shm || !database) return false;
    const std::set<pid_t> onDatabase = OtherProcessesLocking(database);
    for (const pid_t pid : OtherProcessesLocking(shm))
        if (onDatabase.count(pid)) return true;
    return false;
}

}  // namespace db
