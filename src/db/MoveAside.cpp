#include "db/MoveAside.h"

#include <atomic>
#include <cerrno>

namespace db {

namespace {

void At(const MoveCalls& calls, const char* step) {
    if (calls.At) calls.At(step);
}

// A second name, which is never made over another file, then the first one
// removed while it is still ours.
bool LinkOurs(const std::string& from, const std::string& to, FileId ours, int& error, const MoveCalls& calls) {
    if (calls.Link(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 0) != 0) {
        error = errno;
        return false;
    }
    At(calls, "checking what was moved");
    const FileId linked = FileAt(to);
    int ignored = 0;
    if (linked != ours) {  // another file came to the path: only the name made for it goes
        if (linked && linked == FileAt(from))
            RemoveIfOurs(to, Only(linked), "removing the new name", ignored, calls);
        else
            error = EEXIST;  // another took the new name just then
        return false;
    }
    if (RemoveIfOurs(from, Only(ours), "removing the old name", error, calls)) return true;
    RemoveIfOurs(to, Only(ours), "removing the new name", ignored, calls);
    return false;
}

// A name beside `name` that only this process makes, and a new one at each
// call: no other program puts a file there.
std::string OwnName(const std::string& name) {
    static std::atomic<unsigned> made{0};
    return name + ".weg-" + std::to_string(::getpid()) + "-" + std::to_string(++made);
}

// Moves the file at `from` to `to` without replacing, or, where the file
// system cannot promise that, only while nothing lies there.
int MoveToFreeName(const std::string& from, const std::string& to, const MoveCalls& calls) {
    if (calls.Rename(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL) return errno;
    if (FileAt(to)) return EEXIST;
    return calls.Rename(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 0) == 0 ? 0 : errno;
}

}  // namespace

// Should another file have come to the path since it was looked at, it goes
// back.
bool MoveWithoutReplacing(const std::string& from, const std::string& to, FileId ours, int& error,
                          const MoveCalls& calls) {
    if (calls.Rename(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
        error = errno;
        return error == EINVAL && LinkOurs(from, to, ours, error, calls);
    }
    At(calls, "checking what was moved");
    if (FileAt(to) == ours) return true;
    calls.Rename(AT_FDCWD, to.c_str(), AT_FDCWD, from.c_str(), RENAME_NOREPLACE);
    return false;
}

// A file another's at the look is left alone. Once the name is ours, another
// may still come to it before the file is taken from it: looked at under our
// own name, that one goes back, only where its name is still free (should
// yet another have come there, it stays under our name rather than replace
// that).
bool RemoveIfOurs(const std::string& name, const std::function<bool(FileId)>& ours, const char* step, int& error,
                  const MoveCalls& calls) {
    error = 0;
    if (!ours(FileAt(name))) return true;
    At(calls, step);
    std::string taken;
    for (int tries = 0;; ++tries) {
        taken = OwnName(name);
        error = MoveToFreeName(name, taken, calls);
        if (error == 0) break;
        if (error == ENOENT) return true;
        if (error != EEXIST || tries == 10) return false;
    }
    const FileId at = FileAt(taken);
    if (ours(at)) {
        if (::unlink(taken.c_str()) == 0) return true;
        error = errno;
    }
    MoveToFreeName(taken, name, calls);
    return !ours(at);
}

}  // namespace db
