#include "db/FileLocks.h"

#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace db {

// The processes holding a lock on each file: a line of the list reads
// "1: POSIX  ADVISORY  READ 4711 fe:00:10953134 128 128" (a waiting lock has
// "->" after its number). The inode alone is compared: the device the list
// gives is the file system's, which for a layered one is not the device that
// the file's own status names.
std::set<pid_t> OtherProcessesLocking(FileId file) {
    std::set<pid_t> pids;
    if (!file) return pids;
    std::ifstream list("/proc/locks");
    for (std::string line; std::getline(list, line);) {
        std::istringstream fields(line);
        std::string number, kind, mode, access, device;
        long long pid = 0;
        fields >> number >> kind;
        if (kind == "->") fields >> kind;
        if (!(fields >> mode >> access >> pid >> device) || pid <= 0) continue;
        const std::size_t colon = device.rfind(':');
        if (colon == std::string::npos || device.substr(colon + 1) != std::to_string(file.Inode)) continue;
        if (pid != getpid()) pids.insert(static_cast<pid_t>(pid));
    }
    return pids;
}

bool IndexUsedFor(FileId shm, FileId database) {
    if (!shm || !database) return false;
    const std::set<pid_t> onDatabase = OtherProcessesLocking(database);
    for (const pid_t pid : OtherProcessesLocking(shm))
        if (onDatabase.count(pid)) return true;
    return false;
}

}  // namespace db
