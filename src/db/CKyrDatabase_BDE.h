#pragma once
// The database object: one SQLite connection to one file, enciphered page by
// page (page 1 included) with the AES-128 codec in its legacy layout, which the
// other programs of the family that share the file can read.
#include "db/CaKyrDatabase.h"
#include "db/WaitingWal.h"

#include <chrono>

class CKyrDatabase_BDE : public CaKyrDatabase {
public:
    explicit CKyrDatabase_BDE(std::string name);
    ~CKyrDatabase_BDE() override;

    // Opens (or creates) the file and hands the stored key to the codec. A
    // wrong key is not noticed here, only by IsReadable.
    bool Open(const std::string& path) override;
    void Close() override;
    std::string GetPath() const override { return Path; }
    int CheckTable(const std::string& table) override;
    sqlite3* GetHandle() const override { return Handle; }
    int GetNextId(const std::string& table) override;
    int InstallCounterTriggers(const std::string& table) override;
    int DropCounterTable() override;
    int ReadCounter(int& value) override;
    bool IsUnchanged() override;
    const char* GetEngineVersion() const override;
    bool CheckIntegrity(std::string& out) override;
    bool Vacuum() override;
    std::optional<std::string> GetUserVersion() override;
    // Also before the file is closed. Once the file at the path is another,
    // other programs' pages for the file this one holds are emptied too, and
    // a WAL that a reader of the replaced file still keeps is moved aside
    // and told.
    bool EmptyWaitingWal() override;
    // The engine opens a "-wal" or "-shm" this user may not write for reading
    // only, and keeps it so while the connection is open (the "-shm" while
    // any connection of the program uses the file). Once each may be written,
    // the connection is closed and opened again, with its counter triggers,
    // so that the engine opens them anew; never inside a transaction or under
    // a running statement.
    bool OpenAgainForSideFiles() override;
    // Runs just before a connection is opened anew for its side files, when
    // set: a test puts another file at the path there.
    static inline void (*OpeningAgain)() = nullptr;

    bool ClearKey() override;
    bool SetKey(const std::uint8_t* bytes, int length) override;
    bool Rekey(const std::uint8_t* bytes, int length) override;
    std::optional<std::vector<std::uint8_t>> CopyKey() const override;
    bool HasKey() const override;
    bool IsReadable() override;
    int InstallChangeLog(const std::string& table) override;

    // The engine's reason for the last failed Open, IsReadable or Rekey.
    const std::string& LastError() const { return LastErrorText; }
    // True when the last IsReadable failed on page 1 ("file is not a
    // database"): the key, or its absence, does not fit. A damaged, locked or
    // inaccessible file gives false, since no other key can read it. The codec
    // leaves no mark to tell a wrong key from a damaged enciphered page 1, so
    // that counts as a key question; a file that begins with the plain header
    // is not enciphered and never counts.
    bool KeyRejected() const;

    // Counts the changes of this process to the watched tables; shared by every
    // database object and compared with the file's counter by IsUnchanged.
    static int ChangeCounter;
    static void DatabaseUpdateHook(void* data, int operation, const char* database,
                                   const char* table, sqlite3_int64 rowid);
    // Waits in steps of 1 ms while another program holds the file locked, and
    // gives up once one statement has waited for LockWaitLimit by the clock
    // (a count of sleeps waits longer, since each sleep oversleeps).
    static int DatabaseBusyHandler(void* data, int count);
    static std::chrono::milliseconds LockWaitLimit();
    // 10 s unless changed; tests shorten it.
    static void SetLockWaitLimit(std::chrono::milliseconds limit);

    using KeyBytes = std::optional<std::vector<std::uint8_t>>;  // nullopt: no key at all
    enum class KeyFit { Fits, Rejected, Failed };
    // Whether the key reads the file's page 1, asked on a connection that
    // cannot write: the rollback journal of a save cut off by a crash stays
    // untouched, since a connection with a key that does not fit would replay
    // it wrongly and delete it, and the file would be ruined. Failed (with the
    // engine's reason) when no key can help: a locked or inaccessible file, or
    // a plain file whose header the engine refuses.
    static KeyFit TryKey(const std::string& path, const KeyBytes& key, std::string& reason);

    // The page size of files written by the family's engine; new files get it
    // and enciphered files are read with it.
    static constexpr int kPageSize = 1024;
    // True for a missing or empty file: no data yet, and the engine too takes
    // an empty file for a new database.
    static bool HoldsNoDatabase(const std::string& path);
    // True for a file that is not empty but shorter than one page: no engine
    // wrote it, so it is damaged (and must not be taken for a new database).
    static bool ShorterThanAPage(const std::string& path);
    // True when the file begins with the header of a database that is not
    // enciphered: no key reads it.
    static bool IsPlainFile(const std::string& path);
    // Sets AES-128 in the legacy layout as the connection's default cipher;
    // call right after opening, before any key.
    static void ConfigureCodec(sqlite3* handle);

    // Every database object of the program with a file open looks at it (as
    // its tick does) before the program opens a file: one replaced on disk
    // has its WAL and index moved aside first, so that a connection opened
    // now to the file at its path (the same file again, after
    // "Wechsle Datenbank") never takes them for its own.
    static void LookAtOpenFiles();
    // Whether a database object of the program holds `wal` as the WAL it set
    // aside: it is still to be emptied and removed by that object.
    static bool HoldsSetAside(db::FileId wal);

private:
    static int WalCommitted(void* self, sqlite3* handle, const char* database, int pages);
    // Open, keeping the connection only when it holds `only` (when given).
    bool OpenFile(const std::string& path, db::FileId only);
    void ForgetKey();
    void NoteError(int code, std::string text);

    sqlite3* Handle = nullptr;
    std::string Path;
    std::optional<std::vector<std::uint8_t>> Key;
    std::string LastErrorText;
    int LastErrorCode = SQLITE_OK;  // primary result code behind LastErrorText
    db::WaitingWal Wal;  // saves of this connection that a reader kept in the WAL
    static inline std::vector<CKyrDatabase_BDE*> Opened;  // objects with a file open; GUI thread only
    std::vector<std::string> CountedTables;  // tables given counter triggers on this connection
};
