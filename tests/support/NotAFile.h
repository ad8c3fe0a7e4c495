#pragma once
// What anyone who may write into a shared folder can put under a name that the
// database needs for a file of its own: a FIFO (a read of it waits for a
// writer) or a folder, with the string-table text that names its kind.
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

struct NotAFile {
    const char* What;
    std::function<bool(const std::string& path)> Make;
    int Kind;  // 9872 a FIFO, 9873 a folder
};

inline const std::vector<NotAFile>& FifoAndFolder() {
    static const std::vector<NotAFile> kinds = {
        {"a FIFO", [](const std::string& path) { return mkfifo(path.c_str(), 0600) == 0; }, 9872},
        {"a folder", [](const std::string& path) { return std::filesystem::create_directory(path); }, 9873},
    };
    return kinds;
}
