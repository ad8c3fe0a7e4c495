#pragma once
// Files and folders of another account, for what the program must refuse to
// use: only root can give one away, so tests that need one skip as a normal
// user (where the case cannot be made) and run as root, as in CI.
#include <filesystem>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

// Gives `path` (a link itself, not what it names) to the user "nobody"; false
// when this account cannot.
inline bool GiveToNobody(const std::filesystem::path& path) {
    const passwd* nobody = getpwnam("nobody");
    return geteuid() == 0 && nobody && lchown(path.c_str(), nobody->pw_uid, nobody->pw_gid) == 0;
}

// The reason to give where a test needs such a file and cannot make one.
inline constexpr const char* kNeedsRootToGiveAway = "only root can give a file to another user";

// Makes this process (a test's child) the user "nobody", for whom the
// permissions of files count; false when it cannot.
inline bool BecomeNobody() {
    const passwd* nobody = getpwnam("nobody");
    return nobody && setgroups(0, nullptr) == 0 && setgid(nobody->pw_gid) == 0 && setuid(nobody->pw_uid) == 0;
}
