#include "db/DatabaseFileName.h"

#include "platform/StringTable.h"

#include <filesystem>
#include <sqlite3.h>
#include <vector>

namespace {

constexpr std::size_t kJournalSuffix = sizeof "-journal" - 1;

// The absolute path with its symbolic links resolved where they exist; the
// path itself when it cannot be resolved.
std::string Resolved(const std::string& absolute) {
    std::error_code ec;
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(absolute, ec);
    return ec ? absolute : resolved.string();
}

}  // namespace

DatabaseFileName::DatabaseFileName(const std::string& path) {
    sqlite3_vfs* vfs = sqlite3_vfs_find("unix");
    if (!vfs) {
        Reason = sqlite3_errstr(SQLITE_CANTOPEN);
        return;
    }
    const std::size_t limit = static_cast<std::size_t>(vfs->mxPathname);
    std::vector<char> full(limit + 1);
    int rc = vfs->xFullPathname(vfs, path.c_str(), static_cast<int>(full.size()), full.data());
    if (rc == SQLITE_OK_SYMLINK) rc = SQLITE_OK;
    // The layer fails when the resolved path does not fit its buffer; it is
    // then resolved here, as the layer resolves it, to be measured.
    std::error_code ec;
    const std::string given = std::filesystem::absolute(path, ec).lexically_normal().string();
    const std::string resolved = rc == SQLITE_OK ? std::string(full.data()) : Resolved(given);
    if (resolved.size() + kJournalSuffix > limit) {
        PathTooLong = true;
        const std::string length = std::to_string(resolved.size()), most = std::to_string(limit - kJournalSuffix);
        // A short path that leads through a link to a long one names the long one.
        Reason = resolved == given ? platform::FormatStr(platform::LoadStr(9806), {length, most})
                                   : platform::FormatStr(platform::LoadStr(9808), {resolved, length, most});
        return;
    }
    if (rc != SQLITE_OK) {
        Reason = sqlite3_errstr(rc);
        return;
    }
    Name = sqlite3_create_filename(resolved.c_str(), (resolved + "-journal").c_str(), (resolved + "-wal").c_str(), 0,
                                   nullptr);
    if (!Name) Reason = sqlite3_errstr(SQLITE_NOMEM);
}

DatabaseFileName::~DatabaseFileName() { sqlite3_free_filename(Name); }

const char* DatabaseFileName::Journal() const { return Name ? sqlite3_filename_journal(Name) : nullptr; }

const char* DatabaseFileName::Wal() const { return Name ? sqlite3_filename_wal(Name) : nullptr; }
