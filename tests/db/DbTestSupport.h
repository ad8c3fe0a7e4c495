#pragma once
// Shared pieces of the database tests: real files in a temporary folder, the
// standard key, a second connection that plays another program of the family
// sharing the file, and Debian's own sqlite3 shell as an outside reader.
#include "db/CKyrDatabase_BDE.h"
#include "db/DatabaseOpener.h"
#include "model/Settings.h"
#include "platform/StringTable.h"
#include "support/LockWait.h"
#include "support/RecordingMessageBox.h"
#include "support/TempDir.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <vector>

inline std::vector<std::uint8_t> StandardKey() {
    std::vector<std::uint8_t> key;
    Settings::GetInstance().GetDatabaseKey(key);
    return key;
}

inline std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// A connection of "another program": its own handle, set up the way such a
// program sets the codec (AES-128, legacy layout, 1024-byte pages) before the key.
class OtherProgram {
public:
    OtherProgram(const std::string& path, const std::vector<std::uint8_t>* key) {
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3mc_config_cipher(db, "aes128cbc", "legacy", 1);
        sqlite3mc_config_cipher(db, "aes128cbc", "legacy_page_size", 1024);
        if (key) sqlite3_key(db, key->data(), static_cast<int>(key->size()));
        sqlite3_busy_timeout(db, 20000);
    }
    ~OtherProgram() { sqlite3_close(db); }
    // True on success; the error text is kept in `error`.
    bool Exec(const std::string& sql) {
        char* msg = nullptr;
        const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &msg);
        error = msg ? msg : "";
        sqlite3_free(msg);
        return rc == SQLITE_OK;
    }
    // The first column of the first row as text ("" for none or on failure).
    std::string Query(const std::string& sql) {
        sqlite3_stmt* st = nullptr;
        std::string out;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
            out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
        return out;
    }
    int Count(const std::string& table) { return std::stoi("0" + Query("SELECT COUNT(*) FROM " + table)); }
    sqlite3* db = nullptr;
    std::string error;
};

// Runs Debian's sqlite3 shell on the file; the exit code and the output.
struct ShellResult {
    int status = -1;
    std::string output;
};
inline ShellResult RunShell(const std::filesystem::path& file, const std::string& sql) {
    const std::string cmd = "sqlite3 -batch '" + file.string() + "' \"" + sql + "\" 2>&1";
    ShellResult r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
    r.status = pclose(p);
    return r;
}

// A path of exactly `length` bytes below `base`, in as many nested folders as
// Linux needs (one name holds at most 255 bytes), naming a database file.
inline std::filesystem::path PathOfLength(const std::filesystem::path& base, std::size_t length) {
    std::filesystem::path path = base;
    for (;;) {
        const std::size_t left = length - path.string().size() - 1;
        if (left <= 250) return path / (std::string(left - 5, 'n') + ".s3db");
        path /= std::string(std::min<std::size_t>(200, left - 60), 'd');
    }
}

// A database path that the file layer resolves to `length` bytes, made below
// `base` as "case<number>"; given directly, or through a symbolic link
// "link<number>" to its folder. Reason() is what the layer says of it when
// it is too long: its length and the limit, and where a short path leads.
struct LongPath {
    LongPath(const std::filesystem::path& base, int number, std::size_t length, bool throughLink)
        : Resolved(PathOfLength(base / ("case" + std::to_string(number)), length)), Given(Resolved),
          ThroughLink(throughLink) {
        std::filesystem::create_directories(Resolved.parent_path());
        if (!throughLink) return;
        const std::filesystem::path link = base / ("link" + std::to_string(number));
        std::filesystem::create_directory_symlink(Resolved.parent_path(), link);
        Given = link / Resolved.filename();
    }
    std::string Reason() const {
        const std::string length = std::to_string(Resolved.string().size());
        return ThroughLink ? platform::FormatStr(platform::LoadStr(9808), {Resolved.string(), length, "504"})
                           : platform::FormatStr(platform::LoadStr(9806), {length, "504"});
    }
    std::filesystem::path Resolved;
    std::filesystem::path Given;
    bool ThroughLink;
};

// The lengths around the layer's limit, given directly and through a link.
struct LongPathCase {
    std::size_t Length;
    bool ThroughLink;
};
inline constexpr LongPathCase kLongPathCases[] = {{503, false}, {504, false}, {505, false}, {600, false},
                                                   {1500, false}, {4000, false}, {504, true}, {508, true},
                                                   {600, true}, {1500, true}};

class DbTest : public ::testing::Test {
protected:
    // Opens the object on `file` with the stored key, as the program does.
    static bool OpenWithKey(CKyrDatabase_BDE& db, const std::string& file,
                            const std::vector<std::uint8_t>& key) {
        db.SetKey(key.data(), static_cast<int>(key.size()));
        return db.Open(file) && db.IsReadable();
    }
    std::string File(const std::string& name = "kyr.s3db") const { return (dir / name).string(); }

    TempDir dir;
    ScopedMessageBox messages;
};

// A test that opens files as the program's start does: the standard key and
// no password to ask for; `error` holds what the user would read.
class OpenerTest : public DbTest {
protected:
    std::unique_ptr<CKyrDatabase_BDE> Open(const std::string& file) {
        DatabaseOpener opener("Kyr Database v.2.0", StandardKey(), [] { return DatabaseOpener::Key(); });
        auto db = opener.Open(file);
        error = opener.ErrorText();
        return db;
    }
    std::string error;
};

// A test on one file opened with the standard key, and another program's view of it.
class OpenFileTest : public DbTest {
protected:
    void SetUp() override {
        key = StandardKey();
        ASSERT_TRUE(OpenWithKey(db, File(), key));
    }
    OtherProgram Peer() { return OtherProgram(File(), &key); }
    sqlite3* handle() { return db.GetHandle(); }

    std::vector<std::uint8_t> key;
    CKyrDatabase_BDE db{"Kyr Database v.2.0"};
};
