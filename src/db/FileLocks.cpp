#include "db/FileLocks.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace db {

namespace {

// Whether a lock the list gives on "major:minor:inode" (in hexadecimal, the
// inode in decimal) is one on `file`. The list names the device of the file
// system the lock's inode lives on. On a file system with a device of its own
// (a disk: its major number is not 0) that is the device the file's status
// names, and both are compared: another file system may hold a file with the
// same inode number. A file on an anonymous device (major 0: a layered file
// system such as overlayfs, a btrfs subvolume, tmpfs) may be listed under
// the device of the file system beneath it, which cannot be told from the
// file's status: there the inode alone is compared.
bool LockOn(const std::string& device, FileId file) {
    unsigned listedMajor = 0, listedMinor = 0;
    unsigned long long inode = 0;
    char end = 0;
    if (std::sscanf(device.c_str(), "%x:%x:%llu%c", &listedMajor, &listedMinor, &inode, &end) != 3 ||
        inode != file.Inode)
        return false;
    const unsigned fileMajor = major(file.Device);
    return fileMajor == 0 || (listedMajor == fileMajor && listedMinor == minor(file.Device));
}

}  // namespace

// A line of the list reads "1: POSIX  ADVISORY  READ 4711 fe:00:10953134 128
// 128" (a waiting lock has "->" after its number).
std::set<pid_t> ProcessesLocking(const std::string& list, FileId file, pid_t self) {
    std::set<pid_t> pids;
    if (!file) return pids;
    std::istringstream lines(list);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string number, kind, mode, access, device;
        long long pid = 0;
        fields >> number >> kind;
        if (kind == "->") fields >> kind;
        if (!(fields >> mode >> access >> pid >> device) || pid <= 0 || pid == self) continue;
        if (LockOn(device, file)) pids.insert(static_cast<pid_t>(pid));
    }
    return pids;
}

std::set<pid_t> OtherProcessesLocking(FileId file) {
    if (!file) return {};
    std::ifstream list("/proc/locks");
    std::ostringstream text;
    text << list.rdbuf();
    return ProcessesLocking(text.str(), file, getpid());
}

bool IndexUsedFor(FileId shm, FileId database) {
    if (!shm || !database) return false;
    const std::set<pid_t> onDatabase = OtherProcessesLocking(database);
    for (const pid_t pid : OtherProcessesLocking(shm))
        if (onDatabase.count(pid)) return true;
    return false;
}

}  // namespace db
