#include "db/DatabaseFileName.h"

#include "platform/StringTable.h"

#include <cstring>
#include <filesystem>
#include <sqlite3.h>
#include <vector>

namespace {

constexpr std::size_t kJournalSuffix = sizeof "-journal" - 1;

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
    // A path the layer could not even write out is measured as given.
    std::error_code ec;
    const std::size_t length = rc == SQLITE_OK ? std::strlen(full.data())
                                               : std::filesystem::absolute(path, ec).lexically_normal().string().size();
    if (length + kJournalSuffix > limit) {
        PathTooLong = true;
        Reason = platform::FormatStr(platform::LoadStr(9806),
                                     {std::to_string(length), std::to_string(limit - kJournalSuffix)});
        return;
    }
    if (rc != SQLITE_OK) {
        Reason = sqlite3_errstr(rc);
        return;
    }
    const std::string database(full.data());
    Name = sqlite3_create_filename(database.c_str(), (database + "-journal").c_str(), (database + "-wal").c_str(), 0,
                                   nullptr);
    if (!Name) Reason = sqlite3_errstr(SQLITE_NOMEM);
}

DatabaseFileName::~DatabaseFileName() { sqlite3_free_filename(Name); }

const char* DatabaseFileName::Journal() const { return Name ? sqlite3_filename_journal(Name) : nullptr; }

const char* DatabaseFileName::Wal() const { return Name ? sqlite3_filename_wal(Name) : nullptr; }
