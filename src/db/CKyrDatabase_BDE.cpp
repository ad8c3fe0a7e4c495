#include "db/CKyrDatabase_BDE.h"

#include "db/DatabaseSideFiles.h"
#include "db/HotJournal.h"
#include "db/Sql.h"
#include "db/WatchedFiles.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using db::ExecSql;
using db::SqlStatement;

int CKyrDatabase_BDE::ChangeCounter = 0;

namespace {

std::atomic<std::chrono::milliseconds::rep> lockWaitLimit{10000};

// Trigger texts carry the table name verbatim, as the other programs of the
// family write them; only plain names are accepted, so no text can end up as SQL.
bool IsPlainName(const std::string& name) {
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '_';
    });
}

// The URI of a path, for the parameters that only a URI can carry; "?", "#"
// and "%" would end or escape the path there. The authority is always given,
// empty: after a bare "file:" a path that begins with "//" would name a host.
std::string FileUri(const std::string& path) {
    std::string uri = "file://";
    for (const char c : std::filesystem::absolute(path).string()) {
        if (c != '?' && c != '#' && c != '%') {
            uri += c;
            continue;
        }
        char escaped[4];
        std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned>(static_cast<unsigned char>(c)));
        uri += escaped;
    }
    return uri;
}

// Reads the header of page 1 of the file `name` names with the key, on a
// connection that cannot write; the engine's extended result code.
int ReadHeader(const std::string& name, int flags, const char* fileSystem, const CKyrDatabase_BDE::KeyBytes& key,
               std::string& reason) {
    sqlite3* probe = nullptr;
    db::BeginEngineCall();
    int rc = sqlite3_open_v2(name.c_str(), &probe, SQLITE_OPEN_READONLY | flags,
                             fileSystem ? fileSystem : db::WatchedFileSystem());
    if (rc == SQLITE_OK) {
        CKyrDatabase_BDE::ConfigureCodec(probe);
        static const char kEmpty = 0;
        if (key) sqlite3_key(probe, key->empty() ? static_cast<const void*>(&kEmpty) : key->data(),
                             static_cast<int>(key->size()));
        sqlite3_busy_handler(probe, &CKyrDatabase_BDE::DatabaseBusyHandler, nullptr);
        db::BeginEngineCall();
        rc = sqlite3_exec(probe, "PRAGMA schema_version;", nullptr, nullptr, nullptr);
    }
    reason = probe ? db::EngineErrorText(probe) : sqlite3_errstr(rc);
    if (probe && rc != SQLITE_OK) rc = sqlite3_extended_errcode(probe);
    sqlite3_close(probe);
    return rc;
}

// The file's page 1 as it lies: without locks and without looking for a
// journal.
int ReadHeaderAsItLies(const std::string& path, const CKyrDatabase_BDE::KeyBytes& key, std::string& reason) {
    return ReadHeader(FileUri(path) + "?immutable=1", SQLITE_OPEN_URI, nullptr, key, reason);
}

// The journal's copy of page 1, read in memory: the file and its journal stay
// as they are. Nothing when the journal holds no copy.
std::optional<int> ReadJournalsPageOne(const std::string& path, const CKyrDatabase_BDE::KeyBytes& key,
                                       std::string& reason) {
    std::optional<std::string> copy = HotJournal::CopyOfPageOne(path);
    if (!copy) return std::nullopt;
    const PageImageFile image(std::move(*copy));
    return ReadHeader(image.Name(), 0, PageImageFile::FileSystem(), key, reason);
}

// Runs `empty` without waiting for another program's reader or lock.
template <class Emptying>
auto AtOnce(sqlite3* handle, Emptying empty) {
    sqlite3_busy_handler(handle, nullptr, nullptr);
    const auto result = empty();
    sqlite3_busy_handler(handle, &CKyrDatabase_BDE::DatabaseBusyHandler, nullptr);
    return result;
}

// Empties the WAL without waiting for another program's reader.
int EmptyWalAtOnce(sqlite3* handle, const char* database, bool& emptied) {
    return AtOnce(handle, [&] { return db::EmptyWal(handle, database, &emptied); });
}

// The file at the path is no longer the one the connection has open.
bool Replaced(sqlite3* handle) {
    int moved = 0;
    return sqlite3_file_control(handle, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved;
}

}  // namespace

// After each commit in WAL mode (a file another program switched to it):
// the WAL is emptied at once; what a reader keeps there waits for
// EmptyWaitingWal.
int CKyrDatabase_BDE::WalCommitted(void* self, sqlite3* handle, const char* database, int) {
    bool emptied = false;
    const int rc = EmptyWalAtOnce(handle, database, emptied);
    static_cast<CKyrDatabase_BDE*>(self)->Wal.Committed(emptied);
    return rc;
}

// The engine's own close skips its checkpoint once the file at the path is
// another, and leaves the WAL there; a checkpoint asked for writes through
// the connection's own descriptors, into the file it has open, and empties
// the WAL it has open. Once the file is replaced, the pair the connection
// holds is moved aside first (see WaitingWal), so that nothing of it stays
// for the file now at the path; what other programs wrote into it for the
// replaced file is emptied into that file too, unless the file came back to
// its path and was opened there again meanwhile. A pair that could not be
// moved is emptied where it lies, and begun anew, while nothing else wrote
// into it.
bool CKyrDatabase_BDE::EmptyWaitingWal() {
    if (!Handle || Wal.Left()) return true;
    const bool replaced = Replaced(Handle);
    if (!Wal.Waiting() && !replaced) return true;
    if (!replaced && Wal.OpenedAgainAtPath(Path)) {
        if (const std::optional<std::string> text = Wal.KeptAside(Path)) db::ReportToUser(*text);
        return false;
    }
    bool emptied = false;
    if (!replaced || Wal.SetAside(Path, db::FilesHeld(Handle))) {
        db::WaitingWal::At("emptying the WAL");
        EmptyWalAtOnce(Handle, "main", emptied);
    } else if (Wal.Stuck()) {
        db::WaitingWal::At("emptying the WAL");
        emptied = AtOnce(Handle, [&] { return Wal.Restart(Handle, Path); });
    }
    if (const std::optional<std::string> text = Wal.Tried(Path, emptied, replaced)) db::ReportToUser(*text);
    return emptied || Wal.Left();
}

// A look may tell the user, and while a message is shown another database
// of the program may be closed and freed: each is asked for only while open.
void CKyrDatabase_BDE::LookAtOpenFiles() {
    for (CKyrDatabase_BDE* object : std::vector<CKyrDatabase_BDE*>(Opened))
        if (std::find(Opened.begin(), Opened.end(), object) != Opened.end()) object->EmptyWaitingWal();
}

bool CKyrDatabase_BDE::HoldsSetAside(db::FileId wal) {
    return std::any_of(Opened.begin(), Opened.end(), [wal](const CKyrDatabase_BDE* object) {
        return object->Wal.HoldsAside(wal);
    });
}

bool CKyrDatabase_BDE::HoldsNoDatabase(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return !ec;
    return std::filesystem::is_regular_file(path, ec) && std::filesystem::file_size(path, ec) == 0 && !ec;
}

bool CKyrDatabase_BDE::ShorterThanAPage(const std::string& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    return !ec && size > 0 && size < static_cast<std::uintmax_t>(kPageSize);
}

bool CKyrDatabase_BDE::IsPlainFile(const std::string& path) {
    static const char kPlainHeader[] = "SQLite format 3";  // with its zero, 16 bytes
    char head[sizeof kPlainHeader] = {};
    std::ifstream file(path, std::ios::binary);
    return file.read(head, sizeof head) && std::memcmp(head, kPlainHeader, sizeof head) == 0;
}

// A journal waiting to be replayed makes the read-only connection refuse the
// file; page 1 is then read as it lies. It may be the cut-off save's newer
// page 1, which that save enciphered with the same key. When it reads with no
// key (power failed while its sector was written), the key is judged on the
// journal's copy, which the replay writes back.
CKyrDatabase_BDE::KeyFit CKyrDatabase_BDE::TryKey(const std::string& path, const KeyBytes& key, std::string& reason) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {  // a folder reads as a file no key fits
        reason = sqlite3_errstr(SQLITE_CANTOPEN);
        return KeyFit::Failed;
    }
    LookAtOpenFiles();
    const bool keyed = key && !key->empty();
    if (keyed && IsPlainFile(path)) {
        reason = sqlite3_errstr(SQLITE_NOTADB);
        return KeyFit::Rejected;
    }
    int rc = ReadHeader(path, 0, nullptr, key, reason);
    if (rc == SQLITE_READONLY_ROLLBACK) {
        rc = ReadHeaderAsItLies(path, key, reason);
        if ((rc & 0xff) == SQLITE_NOTADB) rc = ReadJournalsPageOne(path, key, reason).value_or(rc);
    }
    // A damaged page 1 behind a deciphered header (or, before the journal is
    // replayed, the cut-off save's page count; or the journal's copy read
    // alone, which counts the pages it does not bring) is for the read-write
    // open to judge: the key fits.
    if (rc == SQLITE_OK || (rc & 0xff) == SQLITE_CORRUPT) return KeyFit::Fits;
    return (rc & 0xff) == SQLITE_NOTADB && !IsPlainFile(path) ? KeyFit::Rejected : KeyFit::Failed;
}

CKyrDatabase_BDE::CKyrDatabase_BDE(std::string name) : CaKyrDatabase(std::move(name)) {}

CKyrDatabase_BDE::~CKyrDatabase_BDE() {
    DropCounterTable();
    Close();
    ForgetKey();
}

// The codec's parameters are set as this connection's defaults, so that every
// later key and rekey uses AES-128 in the legacy layout; set without "default:"
// they would apply to the next key call only and a rekey would silently switch
// to another cipher.
void CKyrDatabase_BDE::ConfigureCodec(sqlite3* handle) {
    sqlite3mc_config(handle, "default:cipher", sqlite3mc_cipher_index("aes128cbc"));
    sqlite3mc_config_cipher(handle, "aes128cbc", "default:legacy", 1);
    sqlite3mc_config_cipher(handle, "aes128cbc", "default:legacy_page_size", kPageSize);
}

bool CKyrDatabase_BDE::Open(const std::string& path) { return OpenFile(path, {}); }

// Opened anew (`only` given), the connection held stays until the new one is
// known to hold that very file: the engine has read no more than its header
// then, and has not yet mapped the index, so the new connection maps it anew
// once the one held is gone. Another file there is left as it lies, nor is a
// file made where none lies any more; every save is then refused by the
// connection held, naming the replacement.
bool CKyrDatabase_BDE::OpenFile(const std::string& path, db::FileId only) {
    if (!only) {
        ChangeCounter = 0;
        Close();
        Path = path;
        Wal = {};
        CountedTables.clear();
        NoteError(SQLITE_OK, {});
        LookAtOpenFiles();
    }
    // Through the watched file system, so that a write the system refuses is
    // told with its file and its reason, and no odd journal or WAL is waited on.
    sqlite3* opened = nullptr;
    db::BeginEngineCall();
    if (const int rc = sqlite3_open_v2(path.c_str(), &opened,
                                       SQLITE_OPEN_READWRITE | (only ? 0 : SQLITE_OPEN_CREATE),
                                       db::WatchedFileSystem());
        rc != SQLITE_OK) {
        NoteError(rc, opened ? db::EngineErrorText(opened) : sqlite3_errstr(rc));
        sqlite3_close(opened);
        return false;
    }
    if (only) {
        if (db::FilesHeld(opened).Database != only) {
            sqlite3_close(opened);
            return false;
        }
        // Noted again should the engine still hold it so.
        db::ForgetSideFileHeldReadOnly(sqlite3_db_filename(Handle, "main"));
        ChangeCounter = 0;
        Close();
        Wal = {};
        CountedTables.clear();
    }
    Handle = opened;
    ConfigureCodec(Handle);
    if (Key) {
        static const char kEmpty = 0;
        const void* bytes = Key->empty() ? static_cast<const void*>(&kEmpty) : Key->data();
        sqlite3_key(Handle, bytes, static_cast<int>(Key->size()));
    }
    sqlite3_update_hook(Handle, &CKyrDatabase_BDE::DatabaseUpdateHook, nullptr);
    sqlite3_busy_handler(Handle, &CKyrDatabase_BDE::DatabaseBusyHandler, nullptr);
    sqlite3_wal_hook(Handle, &CKyrDatabase_BDE::WalCommitted, this);
    Opened.push_back(this);
    IsUnchanged();
    return true;
}

void CKyrDatabase_BDE::Close() {
    if (!Handle) return;
    db::FinalizeKeptStatements(Handle);
    EmptyWaitingWal();
    if (const std::optional<std::string> text = Wal.Closing(Path, Handle)) db::ReportToUser(*text);
    std::erase(Opened, this);
    // The engine's close empties the WAL it holds into the file and then
    // deletes "<name>-wal" and "-shm" by name; it skips that only when the
    // file's inode at the path changed. A file moved back after its pair was
    // set aside has other programs' pair beside it now: theirs stays. One
    // put at the path during the close keeps its pair too, since the file
    // layer removes only the WAL and index the connection held.
    if (!db::HoldsWhatLiesAtItsPath(Handle, sqlite3_db_filename(Handle, "main")))
        sqlite3_db_config(Handle, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_close(Handle);
    Handle = nullptr;
}

// Only the very file the connection holds is opened anew: once it was moved
// away or another put at its path (or its pair set aside, which a new
// connection would lose track of), the connection stays, and every save is
// refused naming the replacement; so too when another file comes to the
// path just then. The counter triggers are made again, since other programs
// read the count.
bool CKyrDatabase_BDE::OpenAgainForSideFiles() {
    if (!Handle) return false;
    const std::string file = sqlite3_db_filename(Handle, "main");
    if (!db::SideFileHeldReadOnly(file) || !sqlite3_get_autocommit(Handle) ||
        !DatabaseSideFiles::HeldFromBefore(Path) || db::StatementsInUse(Handle) ||
        !db::HoldsWhatLiesAtItsPath(Handle, file))
        return false;
    const db::FileId held = db::FilesHeld(Handle).Database;
    const std::vector<std::string> counted = CountedTables;
    if (OpeningAgain) OpeningAgain();
    if (!OpenFile(Path, held)) return false;
    for (const std::string& table : counted) InstallCounterTriggers(table);
    return true;
}

int CKyrDatabase_BDE::CheckTable(const std::string& table) {
    // Asked for every table at each start: compiled once per connection.
    SqlStatement st(Handle, "select * from sqlite_master where type='table' and name=?", SqlStatement::Reuse::Yes);
    if (!st.Prepared() || !st.BindText(1, table)) return -1;
    const int rc = st.Step();
    if (rc == SQLITE_ROW) return 0;
    return rc == SQLITE_DONE ? 1 : -1;
}

// A failed read gives 0, which no insert accepts as an ID.
int CKyrDatabase_BDE::GetNextId(const std::string& table) {
    SqlStatement st(Handle, "SELECT MAX(ID) AS NEXTID FROM " + db::QuoteIdentifier(table));
    if (!st.Prepared() || st.Step() != SQLITE_ROW) return 0;
    return st.ColumnInt(0) + 1;
}

int CKyrDatabase_BDE::InstallCounterTriggers(const std::string& table) {
    if (!IsPlainName(table)) return -1;
    if (CheckTable("counter_table") == 1 &&
        !ExecSql(Handle, "CREATE TABLE counter_table(n INTEGER);INSERT INTO counter_table VALUES(0);"))
        return -1;
    for (const char* op : {"insert", "update", "delete"}) {
        std::string upper = op;
        std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
        const std::string sql = "CREATE TEMP TRIGGER " + table + "_counter_trigger_" + op + " AFTER " +
                                upper + " ON " + table +
                                " FOR EACH ROW BEGIN UPDATE counter_table SET n = n + 1; END;";
        if (!ExecSql(Handle, sql)) return -1;
    }
    CountedTables.push_back(table);
    return 0;
}

// The statement is the family's own and is refused by the engine, so
// "counter_table" stays in the file, where the counter triggers of other open
// connections keep finding it.
int CKyrDatabase_BDE::DropCounterTable() { return ExecSql(Handle, "DROP counter_table;") ? 0 : -1; }

int CKyrDatabase_BDE::ReadCounter(int& value) {
    SqlStatement st(Handle, "SELECT * FROM counter_table");
    if (!st.Prepared()) return 0;
    value = 0;
    while (st.Step() == SQLITE_ROW) value = st.ColumnInt(0);
    return 0;
}

bool CKyrDatabase_BDE::IsUnchanged() {
    int value = 0;
    ReadCounter(value);
    if (value == ChangeCounter) return true;
    ChangeCounter = value;
    return false;
}

void CKyrDatabase_BDE::DatabaseUpdateHook(void*, int, const char*, const char* table, sqlite3_int64) {
    if (!table) return;
    if (std::strcmp(table, "Groups") == 0 || std::strcmp(table, "Persons") == 0 ||
        std::strcmp(table, "VavovuTests") == 0)
        ++ChangeCounter;
}

// Count 0 starts the statement's wait; one thread runs one statement at a time.
int CKyrDatabase_BDE::DatabaseBusyHandler(void*, int count) {
    thread_local std::chrono::steady_clock::time_point since;
    const auto now = std::chrono::steady_clock::now();
    if (count == 0) since = now;
    if (now - since >= std::chrono::milliseconds(lockWaitLimit.load())) return 0;
    usleep(1000);
    return 1;
}

std::chrono::milliseconds CKyrDatabase_BDE::LockWaitLimit() { return std::chrono::milliseconds(lockWaitLimit.load()); }

void CKyrDatabase_BDE::SetLockWaitLimit(std::chrono::milliseconds limit) { lockWaitLimit = limit.count(); }

const char* CKyrDatabase_BDE::GetEngineVersion() const {
    return Handle ? sqlite3_libversion() : nullptr;
}

bool CKyrDatabase_BDE::CheckIntegrity(std::string& out) {
    if (!Handle) return false;
    SqlStatement st(Handle, "PRAGMA integrity_check;");
    if (!st.Prepared()) {
        db::ReportToUser(st.ErrorText());
        return false;
    }
    while (st.Step() == SQLITE_ROW) out += st.ColumnText(0) + "\n";
    return true;
}

bool CKyrDatabase_BDE::Vacuum() { return Handle && ExecSql(Handle, "VACUUM;"); }

std::optional<std::string> CKyrDatabase_BDE::GetUserVersion() {
    if (!Handle) return std::nullopt;
    SqlStatement st(Handle, "PRAGMA user_version;");
    if (!st.Prepared()) {
        db::ReportToUser(st.ErrorText());
        return std::nullopt;
    }
    if (st.Step() != SQLITE_ROW) return std::nullopt;
    return st.ColumnText(0);
}

// Overwrites the key's bytes before they are freed, so no copy of a password
// lingers in freed memory.
void CKyrDatabase_BDE::ForgetKey() {
    if (Key) std::fill(Key->begin(), Key->end(), std::uint8_t{0});
    Key.reset();
}

bool CKyrDatabase_BDE::ClearKey() {
    ForgetKey();
    return true;
}

bool CKyrDatabase_BDE::SetKey(const std::uint8_t* bytes, int length) {
    if (!bytes) return true;
    if (length < 0) return false;
    ForgetKey();
    Key.emplace(bytes, bytes + length);
    return true;
}

bool CKyrDatabase_BDE::Rekey(const std::uint8_t* bytes, int length) {
    if (!Handle) {
        NoteError(SQLITE_MISUSE, "no database connection");
        return false;
    }
    if (length < 0 || (!bytes && length != 0)) return false;
    db::BeginEngineCall();
    const int rc = sqlite3_rekey(Handle, bytes, bytes ? length : 0);
    if (rc != SQLITE_OK) {
        NoteError(rc, db::EngineErrorText(Handle));
        return false;
    }
    ForgetKey();
    if (bytes) Key.emplace(bytes, bytes + length);
    return true;
}

std::optional<std::vector<std::uint8_t>> CKyrDatabase_BDE::CopyKey() const { return Key; }

bool CKyrDatabase_BDE::HasKey() const { return Key && !Key->empty(); }

bool CKyrDatabase_BDE::IsReadable() {
    if (!Handle) return false;
    std::string error;
    if (ExecSql(Handle, "select * from sqlite_master;", &error)) return true;
    NoteError(sqlite3_errcode(Handle), error);
    return false;
}

bool CKyrDatabase_BDE::KeyRejected() const { return LastErrorCode == SQLITE_NOTADB && !IsPlainFile(Path); }

void CKyrDatabase_BDE::NoteError(int code, std::string text) {
    LastErrorCode = code & 0xff;
    LastErrorText = std::move(text);
}

int CKyrDatabase_BDE::InstallChangeLog(const std::string& table) {
    if (!IsPlainName(table)) return 1;
    if (CheckTable("Change_Log") == 1 &&
        !ExecSql(Handle, "CREATE TABLE Change_Log(ID INTEGER PRIMARY KEY, TableName TEXT, TableID "
                         "INTEGER, Event TEXT, TimeStamp REAL);"))
        return 1;
    const std::string log =
        " FOR EACH ROW BEGIN INSERT INTO Change_Log  (TableName, TableID, Event, TimeStamp) VALUES('" +
        table + "', ";
    const std::string statements[] = {
        "CREATE TRIGGER IF NOT EXISTS " + table + "_trigger_insert AFTER INSERT ON " + table + log +
            "NEW.ID, 'I', julianday('now')); END;",
        "CREATE TRIGGER IF NOT EXISTS " + table + "_trigger_update AFTER UPDATE ON " + table + log +
            "NEW.ID, 'U', julianday('now')); END;",
        "CREATE TRIGGER IF NOT EXISTS " + table + "_trigger_delete AFTER DELETE ON " + table + log +
            "OLD.ID, 'D', julianday('now')); END;",
        "CREATE TRIGGER IF NOT EXISTS Change_Log_cleanup_trigger AFTER INSERT ON Change_Log FOR EACH "
        "ROW BEGIN DELETE FROM Change_Log  WHERE TimeStamp < julianday('now','-1 days'); END;",
    };
    for (const auto& sql : statements)
        if (!ExecSql(Handle, sql)) return 1;
    // Every logged change runs the clean-up; the index spares it a scan of the
    // whole log each time. Readers of the log do not see it.
    ExecSql(Handle, "CREATE INDEX IF NOT EXISTS Change_Log_TimeStamp ON Change_Log(TimeStamp)");
    return 0;
}
