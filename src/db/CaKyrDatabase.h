#pragma once
// Everything the rest of the program may ask of an open database file. The
// table controllers prepare their SQL on the connection handle it hands out.
#include "sqlite3.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CaKyrDatabase {
public:
    explicit CaKyrDatabase(std::string name) : Name(std::move(name)) {}
    virtual ~CaKyrDatabase() = default;
    CaKyrDatabase(const CaKyrDatabase&) = delete;
    CaKyrDatabase& operator=(const CaKyrDatabase&) = delete;

    virtual bool Open(const std::string& path) = 0;
    virtual void Close() = 0;
    virtual std::string GetPath() const { return {}; }
    // 0 exists, 1 missing, -1 the question could not be asked.
    virtual int CheckTable(const std::string&) { return 0; }
    virtual sqlite3* GetHandle() const { return nullptr; }
    // Largest ID of the table plus one; 0 when it cannot be read.
    virtual int GetNextId(const std::string&) { return 0; }
    virtual int InstallCounterTriggers(const std::string&) { return 0; }
    virtual int DropCounterTable() { return 0; }
    virtual int ReadCounter(int&) { return 0; }
    virtual bool IsUnchanged() { return false; }
    virtual const char* GetEngineVersion() const { return nullptr; }
    virtual bool CheckIntegrity(std::string&) { return false; }
    virtual bool Vacuum() { return false; }
    virtual std::optional<std::string> GetUserVersion() { return std::nullopt; }
    // Empties the WAL into the open file when saves wait there for another
    // reader to end; true when none wait any more. Never waits for a reader.
    // Once the file at the path is another, it first moves the WAL and index
    // it holds aside (or leaves them to whoever uses them for that file).
    virtual bool EmptyWaitingWal() { return true; }
    // Before a save: when the engine holds a side file of the file for
    // reading only (it opened it so while this user could not write it) and
    // that file may be written now, the connection is opened anew. True when
    // it was.
    virtual bool OpenAgainForSideFiles() { return false; }

    virtual bool ClearKey() = 0;
    // Stores the key for the next Open; null bytes change nothing.
    virtual bool SetKey(const std::uint8_t* bytes, int length) = 0;
    // Re-enciphers the open file; null bytes with length 0 remove the encryption.
    virtual bool Rekey(const std::uint8_t* bytes, int length) = 0;
    virtual std::optional<std::vector<std::uint8_t>> CopyKey() const = 0;
    virtual bool HasKey() const = 0;
    // True when the current key (or none) reads the file.
    virtual bool IsReadable() = 0;
    // 0 ok, 1 error.
    virtual int InstallChangeLog(const std::string& table) = 0;

    std::string Name;  // display name; nothing reads it
};
