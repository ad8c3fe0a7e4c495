#pragma once
// Opening another database file in place of the open one ("Wechsle
// Datenbank"). The keys are tried in this order: the key of the database open
// so far (or none), an empty key, the standard key, then one typed password.
// Only a key that does not fit leads on; a file that no key can help (damaged,
// locked, a folder) is reported with the engine's reason. The new file is
// opened on an object of its own, so a failure leaves the open database as it
// was.
#include "db/CKyrDatabase_BDE.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class PasswordPrompt;

class DatabaseSwitch {
public:
    using Key = std::optional<std::vector<std::uint8_t>>;  // nullopt: no key at all

    DatabaseSwitch(Key heldKey, std::vector<std::uint8_t> standardKey, PasswordPrompt& passwords)
        : HeldKey(std::move(heldKey)), StandardKey(std::move(standardKey)), Passwords(passwords) {}

    // The open, readable file, or null with the reason in ErrorText.
    std::unique_ptr<CKyrDatabase_BDE> Open(const std::string& path);
    const std::string& ErrorText() const { return Error; }

private:
    enum class Attempt { Readable, KeyRejected, Failed };
    static Attempt Try(CKyrDatabase_BDE& database, const std::string& path, const Key& key);
    std::unique_ptr<CKyrDatabase_BDE> Create(const std::string& path);

    Key HeldKey;
    std::vector<std::uint8_t> StandardKey;
    PasswordPrompt& Passwords;
    std::string Error;
};
