#include "db/WaitingWal.h"

#include "platform/SafeFile.h"
#include "platform/StringTable.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>

namespace db {

std::optional<std::string> WaitingWal::Tried(const std::string& path, bool emptied, bool replaced) {
    if (emptied) {
        Waits = false;
        RemoveAside();
        return std::nullopt;
    }
    if (!replaced || Told) return std::nullopt;
    Told = true;
    return MoveAside(path);
}

// "<name>-wal.ersetzt" (numbered when that is taken): a name that ends in
// neither "-wal" nor "-shm", so no open takes it for a side file. The index
// goes too: a connection that opens the file now at the path while the
// other program still holds the old index would read the old WAL's pages
// through it.
std::string WaitingWal::MoveAside(const std::string& path) {
    const std::string wal = path + "-wal", shm = path + "-shm";
    std::string suffix = ".ersetzt";
    std::error_code ec;
    for (int n = 2; std::filesystem::exists(wal + suffix, ec) || std::filesystem::exists(shm + suffix, ec); ++n)
        suffix = ".ersetzt" + std::to_string(n);
    if (std::rename(wal.c_str(), (wal + suffix).c_str()) != 0)
        return platform::FormatStr(platform::LoadStr(9899), {path, wal, platform::FileErrorText(errno)});
    AsideWal = wal + suffix;
    if (std::rename(shm.c_str(), (shm + suffix).c_str()) == 0) AsideShm = shm + suffix;
    return platform::FormatStr(platform::LoadStr(9898), {path, AsideWal});
}

// Emptied into the file the connection has open: nothing of them is needed.
void WaitingWal::RemoveAside() {
    std::error_code ec;
    if (!AsideWal.empty()) std::filesystem::remove(AsideWal, ec);
    if (!AsideShm.empty()) std::filesystem::remove(AsideShm, ec);
    AsideWal.clear();
    AsideShm.clear();
}

}  // namespace db
