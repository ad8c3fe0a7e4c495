#pragma once
// A writer in a child process that is killed with SIGKILL in the middle of its
// work, as a crash or a pulled plug leaves the file: a rollback journal beside
// it and, when the kill came late enough, some of the save's pages already in
// the file.
#include <array>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sqlite3.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace killed {

// A child that runs `work` with the write end of a pipe; it reports through the
// pipe with Report. The parent reads the reports and kills it.
class Child {
public:
    explicit Child(const std::function<void(int out)>& work) {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            work(fds[1]);
            _exit(0);
        }
        close(fds[1]);
        in_ = fds[0];
    }
    ~Child() {
        Kill();
        if (in_ >= 0) close(in_);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    static void Report(int out, std::int32_t value) {
        if (write(out, &value, sizeof value) != sizeof value) _exit(2);
    }
    // The next report; false when the child ended without one.
    bool Next(std::int32_t& value) {
        std::size_t got = 0;
        auto* bytes = reinterpret_cast<char*>(&value);
        while (got < sizeof value) {
            const ssize_t n = read(in_, bytes + got, sizeof value - got);
            if (n <= 0) return false;
            got += static_cast<std::size_t>(n);
        }
        return true;
    }
    // SIGKILL, as a crash ends a program: no handler, no destructor, no unlock.
    void Kill() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    bool Started() const { return pid_ > 0 && in_ >= 0; }
    pid_t Pid() const { return pid_; }
    int In() const { return in_; }  // where its reports arrive, to wait on

private:
    pid_t pid_ = -1;
    int in_ = -1;
};

// The work of a child that holds a lock of `type` (F_RDLCK, F_WRLCK) on one
// byte of `file` until it is killed, as another program's engine holds one
// in an index; it reports whether it got the lock.
inline std::function<void(int out)> HoldingALock(std::string file, short type, off_t byte) {
    return [file = std::move(file), type, byte](int out) {
        const int fd = open(file.c_str(), O_RDWR | O_CLOEXEC);
        struct flock lock {};
        lock.l_type = type;
        lock.l_whence = SEEK_SET;
        lock.l_start = byte;
        lock.l_len = 1;
        Child::Report(out, fd >= 0 && fcntl(fd, F_SETLK, &lock) == 0);
        pause();
    };
}

inline std::string Journal(const std::filesystem::path& file) { return file.string() + "-journal"; }

// A connection of its own, keyed as the family's programs key their files.
inline sqlite3* Connect(const std::filesystem::path& file, const std::vector<std::uint8_t>& key) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    sqlite3mc_config(db, "default:cipher", sqlite3mc_cipher_index("aes128cbc"));
    sqlite3mc_config_cipher(db, "aes128cbc", "default:legacy", 1);
    sqlite3mc_config_cipher(db, "aes128cbc", "default:legacy_page_size", 1024);
    if (!key.empty()) sqlite3_key(db, key.data(), static_cast<int>(key.size()));
    return db;
}

// The number the query `sql` gives on the database at `file`, read on a
// connection of its own; -1 when it cannot be read.
inline int NumberIn(const std::filesystem::path& file, const std::vector<std::uint8_t>& key, const char* sql) {
    sqlite3* db = Connect(file, key);
    sqlite3_stmt* st = nullptr;
    int number = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        number = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return number;
}

// Runs `sql` on a connection of its own; true on success.
inline bool Exec(const std::filesystem::path& file, const std::vector<std::uint8_t>& key, const std::string& sql) {
    sqlite3* db = Connect(file, key);
    const bool ok = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// The statement that writes `count` persons "Person 1" ... into "Persons".
inline std::string InsertPersons(int count) {
    return "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < " + std::to_string(count) +
           ") INSERT INTO Persons (ID, LastName) SELECT i, printf('Person %d', i) FROM c;";
}

// What a file filled by InsertPersons holds after a cut-off save came back:
// its integrity check, the number of persons with their own names, and
// whether the save's own table is there ("ok <count> 0" when it came back whole).
inline std::string Content(sqlite3* db) {
    sqlite3_stmt* st = nullptr;
    std::string out;
    if (sqlite3_prepare_v2(db,
                           "SELECT (SELECT group_concat(integrity_check) FROM pragma_integrity_check) || ' ' || "
                           "(SELECT COUNT(*) FROM Persons WHERE LastName = 'Person ' || ID) || ' ' || "
                           "(SELECT COUNT(*) FROM sqlite_master WHERE name = 'Spill')",
                           -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    else
        out = sqlite3_errmsg(db);
    sqlite3_finalize(st);
    return out;
}

// Another program, in a process of its own, that takes the file's write lock
// and keeps it for as long as this object lives.
class WriteLockHolder {
public:
    WriteLockHolder(const std::filesystem::path& file, const std::vector<std::uint8_t>& key)
        : child_([&](int out) {
              sqlite3* db = Connect(file, key);
              Child::Report(out, sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK);
              pause();
          }) {
        std::int32_t locked = 0;
        locked_ = child_.Next(locked) && locked;
    }
    bool Locked() const { return locked_; }

private:
    Child child_;
    bool locked_ = false;
};

// True when the journal beside the file would change it: some of the cut-off
// save's pages reached the file. Replays a copy with the right key.
inline bool PagesReachedFile(const std::filesystem::path& file, const std::vector<std::uint8_t>& key) {
    std::error_code ec;
    if (!std::filesystem::exists(Journal(file), ec)) return false;
    const std::filesystem::path copy = file.string() + ".replayed";
    std::filesystem::copy_file(file, copy, std::filesystem::copy_options::overwrite_existing, ec);
    std::filesystem::copy_file(Journal(file), Journal(copy), std::filesystem::copy_options::overwrite_existing, ec);
    const auto read = [](const std::filesystem::path& f) {
        std::string bytes;
        if (FILE* in = fopen(f.c_str(), "rb")) {
            char buf[65536];
            std::size_t n;
            while ((n = fread(buf, 1, sizeof buf, in)) > 0) bytes.append(buf, n);
            fclose(in);
        }
        return bytes;
    };
    const std::string before = read(copy);
    sqlite3* db = Connect(copy, key);
    sqlite3_exec(db, "SELECT COUNT(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    const bool changed = read(copy) != before;
    std::filesystem::remove(copy, ec);
    std::filesystem::remove(Journal(copy), ec);
    return changed;
}

// Leaves `file` as a save killed after its pages reached the file: a child
// starts a large change on a connection with a tiny page cache, so that pages
// spill into the file before the commit, and is killed there. The file must
// hold a table "Persons". True when pages of the save reached the file.
inline bool LeaveCutOffSave(const std::filesystem::path& file, const std::vector<std::uint8_t>& key) {
    Child child([&](int out) {
        sqlite3* db = Connect(file, key);
        const bool ok =
            sqlite3_exec(db,
                         "PRAGMA cache_size = 10; BEGIN IMMEDIATE;"
                         "UPDATE Persons SET LastName = 'Überschrieben';"
                         "CREATE TABLE Spill(x BLOB);"
                         "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 300) "
                         "INSERT INTO Spill SELECT randomblob(900) FROM c;",
                         nullptr, nullptr, nullptr) == SQLITE_OK;
        Child::Report(out, ok ? 1 : 0);
        pause();
    });
    std::int32_t ok = 0;
    if (!child.Started() || !child.Next(ok) || !ok) return false;
    child.Kill();
    return PagesReachedFile(file, key);
}

// A pipe for orders to a child that runs on; {-1, -1} when none could be made.
inline std::array<int, 2> MakePipe() {
    std::array<int, 2> fds{-1, -1};
    if (pipe(fds.data()) != 0) fds = {-1, -1};
    return fds;
}

}  // namespace killed
