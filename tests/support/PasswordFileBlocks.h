#pragma once
// Ways the password file cannot be read at the start and can again later (its
// rights mended meanwhile), each made with the real file and its folder: the
// file is another user's (as root) or may not be read (as anyone else), or
// the settings folder is one everybody shares, as /tmp is.
#include "support/OtherUser.h"

#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

struct PasswordFileBlock {
    const char* what;
    std::function<bool(const std::filesystem::path& file)> block;  // false when it could not be made
    std::function<void(const std::filesystem::path& file)> mend;
};

inline std::vector<PasswordFileBlock> PasswordFileBlocks() {
    const bool root = geteuid() == 0;
    return {
        {root ? "the password file is another user's" : "the password file may not be read",
         [root](const std::filesystem::path& file) { return root ? GiveToNobody(file) : chmod(file.c_str(), 0) == 0; },
         [root](const std::filesystem::path& file) {
             if (root) (void)lchown(file.c_str(), geteuid(), getegid());
             else (void)chmod(file.c_str(), 0600);
         }},
        {"the settings folder is shared by everyone",
         [](const std::filesystem::path& file) { return chmod(file.parent_path().c_str(), 01777) == 0; },
         [](const std::filesystem::path& file) { (void)chmod(file.parent_path().c_str(), 0700); }},
    };
}
