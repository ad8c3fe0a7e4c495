#include "db/WaitingWal.h"

#include "db/FileLocks.h"
#include "platform/SafeFile.h"
#include "platform/StringTable.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace db {

bool WaitingWal::SetAside(const std::string& path, const HeldFiles& held) {
    if (State != Where::AtPath) return State == Where::Aside;
    if (IndexUsedFor(held.Shm, FileAt(path))) {
        State = Where::Left;
        return false;
    }
    const std::string wal = path + "-wal", shm = path + "-shm";
    const std::string suffix = FreeSuffix(path);
    bool atPath = false;
    if (Wal.Name.empty() && held.Wal && FileAt(wal) == held.Wal) {
        At("moving the WAL aside");
        if (MoveOurs(wal, wal + suffix, held.Wal, Unmoved)) Wal = {wal + suffix, held.Wal};
        else atPath = true;
    }
    if (Shm.Name.empty() && held.Shm && FileAt(shm) == held.Shm) {
        At("moving the index aside");
        int error = 0;
        if (MoveOurs(shm, shm + suffix, held.Shm, error)) Shm = {shm + suffix, held.Shm};
        else atPath = true;
    }
    if (!atPath) State = Where::Aside, Unmoved = 0;
    return true;
}

std::optional<std::string> WaitingWal::Tried(const std::string& path, bool emptied, bool replaced) {
    if (emptied) {
        Waits = false;
        RemoveAside();
        return std::nullopt;
    }
    if (!replaced || Told || (Wal.Name.empty() && Unmoved == 0)) return std::nullopt;
    Told = true;
    if (Wal.Name.empty())
        return platform::FormatStr(platform::LoadStr(9899), {path, path + "-wal", platform::FileErrorText(Unmoved)});
    return platform::FormatStr(platform::LoadStr(9898), {path, Wal.Name, Shm.Name.empty() ? path + "-shm" : Shm.Name});
}

bool WaitingWal::OpenedAgainAtPath(const std::string& path) const {
    return State == Where::Aside && (FileAt(path + "-wal") || FileAt(path + "-shm"));
}

std::optional<std::string> WaitingWal::KeptAside(const std::string& path) {
    if (ToldKept || Wal.Name.empty()) return std::nullopt;
    ToldKept = true;
    return platform::FormatStr(platform::LoadStr(9890), {path, Wal.Name, Shm.Name.empty() ? path + "-shm" : Shm.Name});
}

// ".ersetzt" (numbered when taken by either file): a name that ends in neither
// "-wal" nor "-shm", so no open takes it for a side file.
std::string WaitingWal::FreeSuffix(const std::string& path) {
    std::string suffix = ".ersetzt";
    std::error_code ec;
    for (int n = 2; std::filesystem::exists(path + "-wal" + suffix, ec) ||
                    std::filesystem::exists(path + "-shm" + suffix, ec);
         ++n)
        suffix = ".ersetzt" + std::to_string(n);
    return suffix;
}

// Never over another file; and should another have come to the path since it
// was looked at, it goes back.
bool WaitingWal::MoveOurs(const std::string& from, const std::string& to, FileId ours, int& error) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
        error = errno;
        return false;
    }
    if (FileAt(to) == ours) return true;
    renameat2(AT_FDCWD, to.c_str(), AT_FDCWD, from.c_str(), RENAME_NOREPLACE);
    return false;
}

// Emptied into the file the connection has open: nothing of them is needed.
// Only the files that were moved, should others have come under their names.
void WaitingWal::RemoveAside() {
    for (Moved* moved : {&Wal, &Shm}) {
        if (moved->Name.empty()) continue;
        At("removing what was set aside");
        if (FileAt(moved->Name) == moved->Id) ::unlink(moved->Name.c_str());
        moved->Name.clear();
    }
}

}  // namespace db
