#include "db/DatabaseOpener.h"

#include "db/DatabaseFileName.h"
#include "db/DatabaseSideFiles.h"
#include "db/LeftAside.h"
#include "db/Sql.h"
#include "platform/MessageBox.h"
#include "platform/StringTable.h"

#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void UseKey(CKyrDatabase_BDE& database, const DatabaseOpener::Key& key) {
    static const std::uint8_t kNone = 0;
    database.ClearKey();
    if (key) database.SetKey(key->empty() ? &kNone : key->data(), static_cast<int>(key->size()));
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

void RemoveIfEmpty(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0) ::unlink(path.c_str());
}

// Saves set aside beside the file and left there stand under names the
// engine never finds: told once in the program's run for each WAL, whether
// or not the file opens (a file whose emptying was cut off may not), and
// left as they lie. A pair that this process or another still uses is its
// own to tell of.
void TellPairsLeftAside(const std::string& path) {
    static std::set<db::FileId> told;  // GUI thread only
    for (const db::PairLeftAside& pair : db::PairsLeftAside(path, &CKyrDatabase_BDE::HoldsSetAside))
        if (told.insert(pair.WalId).second) platform::ShowNotice(db::LeftAsideNotice(path, pair));
}

}  // namespace

std::vector<DatabaseOpener::Key> DatabaseOpener::KnownKeys() const {
    if (HasHeldKey) return {HeldKey, Key(std::vector<std::uint8_t>()), Key(StandardKey)};
    return {std::nullopt, Key(StandardKey)};
}

std::unique_ptr<CKyrDatabase_BDE> DatabaseOpener::Open(const std::string& path) {
    Error.clear();
    // The engine would refuse it only as "unable to open database file".
    if (const DatabaseFileName name(path); name.TooLong()) return CannotOpen(path, name.Error());
    TellPairsLeftAside(path);
    // A FIFO there would make the engine wait for a writer for ever.
    if (const std::string side = DatabaseSideFiles::Problem(path); !side.empty()) return CannotOpen(path, side);
    if (CKyrDatabase_BDE::HoldsNoDatabase(path)) return Create(path);
    // Taken for a new database, such a stub would be overwritten.
    if (CKyrDatabase_BDE::ShorterThanAPage(path)) return CannotOpen(path, sqlite3_errstr(SQLITE_CORRUPT));
    // True when the key settles it (opened, or a reason no key can help); only
    // a key that does not fit leads on.
    std::unique_ptr<CKyrDatabase_BDE> opened;
    const auto settles = [&](const Key& key) {
        std::string reason;
        switch (CKyrDatabase_BDE::TryKey(path, key, reason)) {
            case CKyrDatabase_BDE::KeyFit::Fits: opened = OpenWith(path, key); return true;
            case CKyrDatabase_BDE::KeyFit::Failed: opened = CannotOpen(path, reason); return true;
            case CKyrDatabase_BDE::KeyFit::Rejected: break;
        }
        return false;
    };
    for (const Key& key : KnownKeys())
        if (settles(key)) return opened;
    if (const Key typed = AskPassword ? AskPassword() : std::nullopt; typed && settles(typed)) return opened;
    Error = platform::LoadStr(7217);
    return nullptr;
}

// The first read of the read-write connection replays a journal left by a
// cut-off save, now with the key that enciphered it.
std::unique_ptr<CKyrDatabase_BDE> DatabaseOpener::OpenWith(const std::string& path, const Key& key) {
    auto database = std::make_unique<CKyrDatabase_BDE>(Name);
    UseKey(*database, key);
    if (database->Open(path) && database->IsReadable()) return database;
    return CannotOpen(path, database->LastError());
}

// A file that this creation made and could not fill (a full disk, the
// file-size limit) is removed again: an empty file left there would pass for
// a database at the next start.
std::unique_ptr<CKyrDatabase_BDE> DatabaseOpener::Create(const std::string& path) {
    const bool existed = Exists(path), journalExisted = Exists(path + "-journal");
    auto database = std::make_unique<CKyrDatabase_BDE>(Name);
    UseKey(*database, HasHeldKey ? HeldKey : Key(StandardKey));
    std::string error;
    if (database->Open(path) && db::ExecSql(database->GetHandle(), "PRAGMA user_version=0;", &error) &&
        database->IsReadable())
        return database;
    const std::string reason = error.empty() ? database->LastError() : error;
    database.reset();
    if (!existed) RemoveIfEmpty(path);
    if (!journalExisted) RemoveIfEmpty(path + "-journal");
    return CannotOpen(path, reason);
}

std::unique_ptr<CKyrDatabase_BDE> DatabaseOpener::CannotOpen(const std::string& path, const std::string& reason) {
    Error = platform::FormatStr(platform::LoadStr(9603), {path, reason});
    return nullptr;
}
