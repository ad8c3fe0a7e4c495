#pragma once
// Opening a database file that may be enciphered, as the start, the switch to
// another file ("Wechsle Datenbank") and the copy dialog's target do it. The
// keys are tried in order: without key, then the standard key, then one typed
// password; for the switch first the key of the file open so far and an empty
// key. Only a key that does not fit leads on; a file that no key can help
// (damaged, locked, a folder) is reported with the engine's reason.
//
// Keys are tried without a connection that could write: a save cut off by a
// crash leaves a journal that only the fitting key may replay. The file is
// opened for writing once its key is known.
#include "db/CKyrDatabase_BDE.h"

#include <functional>
#include <memory>
#include <string>

class DatabaseOpener {
public:
    using Key = CKyrDatabase_BDE::KeyBytes;
    // Asked once when no known key fits: the key of the typed password, or
    // nothing when the question was cancelled.
    using PasswordQuestion = std::function<Key()>;

    DatabaseOpener(std::string name, std::vector<std::uint8_t> standardKey, PasswordQuestion askPassword)
        : Name(std::move(name)), StandardKey(std::move(standardKey)), AskPassword(std::move(askPassword)) {}

    // For another file beside the open one: its key is tried first, and a new
    // file gets it (none for a plain open file).
    void UseHeldKey(Key held) { HeldKey = std::move(held), HasHeldKey = true; }

    // The open, readable file, or null with the message in ErrorText. A
    // missing or empty file becomes a new database, enciphered with the
    // standard key (or the held key); page 1 is written at once.
    std::unique_ptr<CKyrDatabase_BDE> Open(const std::string& path);
    const std::string& ErrorText() const { return Error; }

private:
    std::unique_ptr<CKyrDatabase_BDE> Create(const std::string& path);
    std::unique_ptr<CKyrDatabase_BDE> OpenWith(const std::string& path, const Key& key);
    std::unique_ptr<CKyrDatabase_BDE> CannotOpen(const std::string& path, const std::string& reason);
    std::vector<Key> KnownKeys() const;

    std::string Name;
    std::vector<std::uint8_t> StandardKey;
    PasswordQuestion AskPassword;
    Key HeldKey;
    bool HasHeldKey = false;
    std::string Error;
};
