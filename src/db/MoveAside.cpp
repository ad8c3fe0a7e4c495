#include "db/MoveAside.h"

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
    if (linked != ours) {  // another file came to the path: only the name made for it goes
        if (linked && linked == FileAt(from))
            ::unlink(to.c_str());
        else
            error = EEXIST;  // another took the new name just then
        return false;
    }
    if (FileAt(from) != ours || ::unlink(from.c_str()) == 0) return true;
    error = errno;
    if (FileAt(to) == ours) ::unlink(to.c_str());
    return false;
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

}  // namespace db
