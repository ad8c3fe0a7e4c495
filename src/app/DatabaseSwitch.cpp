#include "app/DatabaseSwitch.h"

#include "app/PasswordPrompt.h"
#include "db/Sql.h"
#include "platform/StringTable.h"

#include <algorithm>
#include <fstream>

namespace {

// A file that starts with the plain header is not enciphered: no key opens it,
// and the engine's error then is not the key's.
bool IsPlainFile(const std::string& path) {
    static const char kPlainHeader[] = "SQLite format 3";  // with its zero, 16 bytes
    char head[sizeof kPlainHeader] = {};
    std::ifstream file(path, std::ios::binary);
    return file.read(head, sizeof head) && std::equal(head, head + sizeof head, kPlainHeader);
}

void UseKey(CKyrDatabase_BDE& database, const DatabaseSwitch::Key& key) {
    static const std::uint8_t kNone = 0;
    database.ClearKey();
    if (key) database.SetKey(key->empty() ? &kNone : key->data(), static_cast<int>(key->size()));
}

}  // namespace

DatabaseSwitch::Attempt DatabaseSwitch::Try(CKyrDatabase_BDE& database, const std::string& path, const Key& key) {
    if (key && !key->empty() && IsPlainFile(path)) return Attempt::KeyRejected;
    UseKey(database, key);
    if (database.Open(path) && database.IsReadable()) return Attempt::Readable;
    return database.KeyRejected() ? Attempt::KeyRejected : Attempt::Failed;
}

std::unique_ptr<CKyrDatabase_BDE> DatabaseSwitch::Open(const std::string& path) {
    Error.clear();
    if (CKyrDatabase_BDE::HoldsNoDatabase(path)) return Create(path);
    auto database = std::make_unique<CKyrDatabase_BDE>("Kyr Database v.2.0");
    Attempt result = Attempt::KeyRejected;
    for (const Key& key : {HeldKey, Key(std::vector<std::uint8_t>()), Key(StandardKey)}) {
        result = Try(*database, path, key);
        if (result != Attempt::KeyRejected) break;
    }
    if (result == Attempt::KeyRejected) {
        Key typed;
        if (const auto password = Passwords.AskPassword()) {
            const std::string bytes = PasswordKey(*password);
            typed.emplace(bytes.begin(), bytes.end());
        }
        result = typed ? Try(*database, path, typed) : Attempt::KeyRejected;
    }
    if (result == Attempt::Readable) return database;
    Error = result == Attempt::KeyRejected
                ? platform::LoadStr(7217)
                : platform::FormatStr(platform::LoadStr(9603), {path, database->LastError()});
    database->Close();
    return nullptr;
}

// A new file gets the key of the database open so far, as the first attempt
// would give it; page 1 is written at once, so the file is enciphered before
// anything else touches it.
std::unique_ptr<CKyrDatabase_BDE> DatabaseSwitch::Create(const std::string& path) {
    auto database = std::make_unique<CKyrDatabase_BDE>("Kyr Database v.2.0");
    UseKey(*database, HeldKey);
    std::string error;
    if (database->Open(path) && db::ExecSql(database->GetHandle(), "PRAGMA user_version=0;", &error) &&
        database->IsReadable())
        return database;
    Error = platform::FormatStr(platform::LoadStr(9603), {path, error.empty() ? database->LastError() : error});
    database->Close();
    return nullptr;
}
