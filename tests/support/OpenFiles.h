#pragma once
// What a process holds open, seen from outside through /proc: a temporary
// file without a name shows there as "<folder>/#<inode> (deleted)" (or
// "<folder>/<name> (deleted)"), a named one by its name.
#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

namespace openfiles {

struct OpenFile {
    std::filesystem::path Path;  // as the system shows it
    std::int64_t Size = 0;
};

// The regular files process `pid` holds open that lie directly in a folder,
// named or not.
inline std::vector<OpenFile> Held(pid_t pid) {
    namespace fs = std::filesystem;
    std::vector<OpenFile> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        char target[4096];
        const ssize_t n = readlink(entry.path().c_str(), target, sizeof target - 1);
        struct stat st {};
        if (n <= 0 || target[0] != '/' || stat(entry.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        files.push_back({std::string(target, std::size_t(n)), std::int64_t(st.st_size)});
    }
    return files;
}

// The files that `pid` holds open whose size lies strictly between 0 and
// `full`: copies on their way.
inline std::vector<OpenFile> CopiesOnTheirWay(pid_t pid, std::int64_t full) {
    std::vector<OpenFile> copies;
    for (const OpenFile& file : Held(pid))
        if (file.Size > 0 && file.Size < full) copies.push_back(file);
    return copies;
}

}  // namespace openfiles
