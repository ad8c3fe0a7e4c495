// The database object on real files: page encryption with the standard key and
// with passwords, key changes, the change-counting and change-log triggers,
// waiting for another program's lock, and damaged files.
#include "DbTestSupport.h"

#include "db/Sql.h"
#include "platform/Cp1252.h"

#include <filesystem>
#include <thread>

namespace {

const char* const kPeople =
    "CREATE TABLE Persons ( ID integer primary key not null, LastName varchar(75));"
    "INSERT INTO Persons VALUES (1, 'Huber'), (2, 'Lehmann'), (3, 'Wagner');";

std::string Header(const std::string& file) { return TempDir::Read(file).substr(0, 16); }

int CountRows(CKyrDatabase_BDE& db, const std::string& table) {
    db::SqlStatement st(db.GetHandle(), "SELECT COUNT(*) FROM " + table);
    return st.Step() == SQLITE_ROW ? st.ColumnInt(0) : -1;
}

}  // namespace

class DatabaseTest : public DbTest {
protected:
    // A file of 2000 persons, several pages long, enciphered with `key`; its bytes.
    std::string ManyPersons(const std::string& file, const std::vector<std::uint8_t>& key) {
        CKyrDatabase_BDE db("Kyr Database v.2.0");
        EXPECT_TRUE(OpenWithKey(db, file, key));
        EXPECT_TRUE(db::ExecSql(db.GetHandle(),
                                "CREATE TABLE Persons (ID integer primary key, LastName text);"
                                "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 2000) "
                                "INSERT INTO Persons SELECT i, printf('Person %d', i) FROM c;"));
        db.Close();
        return TempDir::Read(file);
    }
};

TEST_F(DatabaseTest, NewFileWithoutKeyIsPlainAndReadableAtOnce) {
    CKyrDatabase_BDE db("Kyr Database v.2.0");
    ASSERT_TRUE(db.Open(File()));
    EXPECT_TRUE(db.IsReadable());
    EXPECT_EQ(db.GetPath(), File());
    ASSERT_TRUE(db::ExecSql(db.GetHandle(), "CREATE TABLE Groups (ID integer primary key, Name text)"));
    EXPECT_EQ(db.GetNextId("Groups"), 1);
    db.Close();
    EXPECT_EQ(Header(File()), std::string("SQLite format 3\0", 16));
    EXPECT_EQ(RunShell(File(), "PRAGMA page_size;").output, "1024\n");
}

// The file as the program writes it with the standard key: nothing of it is
// readable without the key, not even page 1, and a plain SQLite cannot open it.
TEST_F(DatabaseTest, StandardKeyEnciphersEveryPage) {
    const auto key = StandardKey();
    ASSERT_EQ(key.size(), 16u);
    {
        CKyrDatabase_BDE db("Kyr Database v.2.0");
        ASSERT_TRUE(OpenWithKey(db, File(), key));
        ASSERT_TRUE(db::ExecSql(db.GetHandle(), kPeople));
    }
    const std::string bytes = TempDir::Read(File());
    EXPECT_NE(bytes.substr(0, 16), std::string("SQLite format 3\0", 16));
    EXPECT_EQ(bytes.size() % 1024, 0u);
    EXPECT_EQ(bytes.find("Lehmann"), std::string::npos);
    const ShellResult shell = RunShell(File(), "SELECT * FROM Persons;");
    EXPECT_NE(shell.status, 0);
    EXPECT_NE(shell.output.find("not a database"), std::string::npos) << shell.output;

    CKyrDatabase_BDE wrong("Kyr Database v.2.0");
    const auto other = Bytes("0123456789abcdef");
    wrong.SetKey(other.data(), 16);
    EXPECT_TRUE(wrong.Open(File()));  // a wrong key shows only when reading
    EXPECT_FALSE(wrong.IsReadable());
    CKyrDatabase_BDE none("Kyr Database v.2.0");
    EXPECT_TRUE(none.Open(File()));
    EXPECT_FALSE(none.IsReadable());

    CKyrDatabase_BDE right("Kyr Database v.2.0");
    ASSERT_TRUE(OpenWithKey(right, File(), key));
    EXPECT_EQ(CountRows(right, "Persons"), 3);
    // Another program that sets the codec itself reads the same file.
    OtherProgram peer(File(), &key);
    EXPECT_EQ(peer.Query("PRAGMA page_size"), "1024");
    EXPECT_EQ(peer.Query("SELECT LastName FROM Persons WHERE ID = 2"), "Lehmann");
}

// The start-up sequence: no key, then the standard key, then the password.
TEST_F(DatabaseTest, OpeningSequenceFindsTheRightKey) {
    const auto password = Bytes("Geheim");
    {
        CKyrDatabase_BDE db("Kyr Database v.2.0");
        ASSERT_TRUE(OpenWithKey(db, File(), password));
        ASSERT_TRUE(db::ExecSql(db.GetHandle(), kPeople));
    }
    CKyrDatabase_BDE db("Kyr Database v.2.0");
    db.Open(File());
    ASSERT_FALSE(db.IsReadable());
    const auto key = StandardKey();
    db.SetKey(key.data(), 16);
    db.Open(File());
    ASSERT_FALSE(db.IsReadable());
    db.ClearKey();
    db.SetKey(password.data(), static_cast<int>(password.size()));
    EXPECT_TRUE(db.Open(File()));
    EXPECT_TRUE(db.IsReadable());
    EXPECT_EQ(CountRows(db, "Persons"), 3);
}

// Create with one key, change it to another, close and reopen with the new
// one; then to no encryption and back. Every row survives every step, and
// each file opens with exactly its current key, also for another program.
TEST_F(DatabaseTest, RekeyKeepsEveryRowThroughEveryChange) {
    const auto standard = StandardKey();
    const auto password = Bytes(platform::Utf8ToCp1252("Kühlschrank€"));
    struct Step {
        const char* what;
        const std::vector<std::uint8_t>* key;  // null: no encryption
    };
    const Step steps[] = {{"password", &password}, {"none", nullptr}, {"standard", &standard},
                          {"password again", &password}};
    {
        CKyrDatabase_BDE db("Kyr Database v.2.0");
        ASSERT_TRUE(OpenWithKey(db, File(), standard));
        ASSERT_TRUE(db::ExecSql(db.GetHandle(), kPeople));
    }
    const std::vector<std::uint8_t>* current = &standard;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        CKyrDatabase_BDE db("Kyr Database v.2.0");
        if (current) db.SetKey(current->data(), static_cast<int>(current->size()));
        ASSERT_TRUE(db.Open(File()) && db.IsReadable());
        ASSERT_TRUE(step.key ? db.Rekey(step.key->data(), static_cast<int>(step.key->size()))
                             : db.Rekey(nullptr, 0));
        EXPECT_EQ(db.HasKey(), step.key != nullptr);
        // Writing after the change uses the new key too.
        ASSERT_TRUE(db::ExecSql(db.GetHandle(), "UPDATE Persons SET LastName = LastName"));
        db.Close();
        current = step.key;

        CKyrDatabase_BDE again("Kyr Database v.2.0");
        if (current) again.SetKey(current->data(), static_cast<int>(current->size()));
        ASSERT_TRUE(again.Open(File()));
        ASSERT_TRUE(again.IsReadable());
        EXPECT_EQ(CountRows(again, "Persons"), 3);
        OtherProgram peer(File(), current);
        EXPECT_EQ(peer.Query("SELECT group_concat(LastName) FROM Persons"), "Huber,Lehmann,Wagner");
        EXPECT_EQ(Header(File()) == std::string("SQLite format 3\0", 16), current == nullptr);
        if (!current) EXPECT_EQ(RunShell(File(), "SELECT COUNT(*) FROM Persons;").output, "3\n");
        else EXPECT_NE(RunShell(File(), "SELECT COUNT(*) FROM Persons;").status, 0);
        if (current) {
            CKyrDatabase_BDE withoutKey("Kyr Database v.2.0");
            withoutKey.Open(File());
            EXPECT_FALSE(withoutKey.IsReadable());
        }
    }
}

TEST_F(DatabaseTest, KeyOperations) {
    CKyrDatabase_BDE db("Kyr Database v.2.0");
    EXPECT_FALSE(db.HasKey());
    EXPECT_FALSE(db.CopyKey());
    const auto key = Bytes("abcde");
    EXPECT_TRUE(db.SetKey(key.data(), 5));
    EXPECT_TRUE(db.SetKey(nullptr, 5));  // null bytes change nothing
    ASSERT_TRUE(db.CopyKey());
    EXPECT_EQ(*db.CopyKey(), key);
    EXPECT_FALSE(db.Rekey(nullptr, 0));  // not open: fails and keeps the key
    EXPECT_EQ(*db.CopyKey(), key);
    EXPECT_TRUE(db.SetKey(key.data(), 0));  // an empty key is stored but is none
    EXPECT_FALSE(db.HasKey());
    ASSERT_TRUE(db.CopyKey());
    EXPECT_TRUE(db.CopyKey()->empty());
    ASSERT_TRUE(db.Open(File()));  // the empty key means no encryption
    ASSERT_TRUE(db::ExecSql(db.GetHandle(), kPeople));
    db.Close();
    EXPECT_EQ(Header(File()), std::string("SQLite format 3\0", 16));
    EXPECT_TRUE(db.ClearKey());
    EXPECT_FALSE(db.CopyKey());
}

TEST_F(DatabaseTest, ClosedObjectAnswersNothing) {
    CKyrDatabase_BDE db("Kyr Database v.2.0");
    db.Close();
    db.Close();
    std::string text;
    EXPECT_FALSE(db.IsReadable());
    EXPECT_FALSE(db.CheckIntegrity(text));
    EXPECT_FALSE(db.Vacuum());
    EXPECT_FALSE(db.GetUserVersion());
    EXPECT_EQ(db.GetEngineVersion(), nullptr);
    EXPECT_EQ(db.GetNextId("Persons"), 0);
    EXPECT_EQ(db.CheckTable("Persons"), -1);
    ASSERT_TRUE(db.Open(File()));
    EXPECT_NE(db.GetEngineVersion(), nullptr);
    EXPECT_TRUE(db.CheckIntegrity(text));
    EXPECT_EQ(text, "ok\n");
    EXPECT_EQ(db.GetUserVersion().value_or(""), "0");
    EXPECT_TRUE(db.Vacuum());
}

TEST_F(DatabaseTest, TablesAndNextIds) {
    CKyrDatabase_BDE db("Kyr Database v.2.0");
    ASSERT_TRUE(db.Open(File()));
    ASSERT_TRUE(db::ExecSql(db.GetHandle(),
                            "CREATE TABLE VavovuTests (ID integer primary key not null, PersonID integer);"
                            "CREATE TABLE Empty (ID integer primary key not null);"
                            "INSERT INTO VavovuTests (ID) VALUES (1), (2), (7);"));
    EXPECT_EQ(db.CheckTable("VavovuTests"), 0);
    EXPECT_EQ(db.CheckTable("vavovutests"), 1);  // names compare exactly
    EXPECT_EQ(db.CheckTable("Missing"), 1);
    EXPECT_EQ(db.GetNextId("VavovuTests"), 8);
    EXPECT_EQ(db.GetNextId("Empty"), 1);
    EXPECT_EQ(db.GetNextId("Missing"), 0);
    EXPECT_EQ(db.GetNextId("x\"; DROP TABLE Empty; --"), 0);
    EXPECT_EQ(db.CheckTable("Empty"), 0);
}

TEST_F(DatabaseTest, CounterTriggersCountChangesOfThisConnection) {
    CKyrDatabase_BDE db("Kyr Database v.2.0");
    ASSERT_TRUE(db.Open(File()));
    ASSERT_TRUE(db::ExecSql(db.GetHandle(), "CREATE TABLE Persons (ID integer primary key, LastName text)"));
    EXPECT_EQ(db.InstallCounterTriggers("Persons"), 0);
    EXPECT_EQ(db.InstallCounterTriggers("Persons"), -1);  // no IF NOT EXISTS
    EXPECT_EQ(db.InstallCounterTriggers("Persons; DROP TABLE Persons"), -1);
    ASSERT_TRUE(db::ExecSql(db.GetHandle(), "INSERT INTO Persons VALUES (1, 'A'), (2, 'B')"));
    int n = -1;
    db.ReadCounter(n);
    EXPECT_EQ(n, 2);
    // Our own changes moved the process's counter by as much: nothing foreign.
    EXPECT_TRUE(db.IsUnchanged());
    {
        OtherProgram peer(File(), nullptr);
        ASSERT_TRUE(peer.Exec("UPDATE counter_table SET n = n + 1"));
    }
    EXPECT_FALSE(db.IsUnchanged());
    EXPECT_TRUE(db.IsUnchanged());
    EXPECT_EQ(db.DropCounterTable(), -1);  // the family's statement is refused
    EXPECT_EQ(db.CheckTable("counter_table"), 0);
    db.Close();
    // The TEMP triggers went with the connection; the count stays in the file.
    ASSERT_TRUE(db.Open(File()));
    EXPECT_EQ(db.InstallCounterTriggers("Persons"), 0);
    db.ReadCounter(n);
    EXPECT_EQ(n, 3);
}

TEST_F(DatabaseTest, ChangeLogRecordsEveryWriteAndDropsOldRows) {
    CKyrDatabase_BDE db("Kyr Database v.2.0");
    ASSERT_TRUE(db.Open(File()));
    ASSERT_TRUE(db::ExecSql(db.GetHandle(), "CREATE TABLE Persons (ID integer primary key, LastName text)"));
    EXPECT_EQ(db.InstallChangeLog("Persons"), 0);
    EXPECT_EQ(db.InstallChangeLog("Persons"), 0);  // twice is fine
    EXPECT_EQ(db.InstallChangeLog("Persons'); DROP TABLE Persons; --"), 1);
    ASSERT_TRUE(db::ExecSql(db.GetHandle(),
                            "INSERT INTO Change_Log (TableName, TableID, Event, TimeStamp) VALUES "
                            "('Persons', 99, 'I', julianday('now', '-2 days'))"));
    ASSERT_TRUE(db::ExecSql(db.GetHandle(), "INSERT INTO Persons VALUES (5, 'A')"));
    ASSERT_TRUE(db::ExecSql(db.GetHandle(), "UPDATE Persons SET LastName = 'B' WHERE ID = 5"));
    ASSERT_TRUE(db::ExecSql(db.GetHandle(), "DELETE FROM Persons WHERE ID = 5"));
    db::SqlStatement st(db.GetHandle(), "SELECT TableName, TableID, Event FROM Change_Log ORDER BY ID");
    std::vector<std::string> rows;
    while (st.Step() == SQLITE_ROW)
        rows.push_back(st.ColumnText(0) + " " + std::to_string(st.ColumnInt(1)) + " " + st.ColumnText(2));
    EXPECT_EQ(rows, (std::vector<std::string>{"Persons 5 I", "Persons 5 U", "Persons 5 D"}));
    // The triggers live in the file: another program's writes are logged too.
    OtherProgram peer(File(), nullptr);
    ASSERT_TRUE(peer.Exec("INSERT INTO Persons VALUES (6, 'C')"));
    EXPECT_EQ(peer.Query("SELECT Event || TableID FROM Change_Log ORDER BY ID DESC LIMIT 1"), "I6");
}

// The busy handler waits by the clock, as the messages say (10 s): a count of
// 1 ms sleeps waited 12 to 13 s, since every sleep oversleeps.
TEST_F(DatabaseTest, BusyHandlerWaitsByTheClock) {
    using namespace std::chrono_literals;
    EXPECT_EQ(CKyrDatabase_BDE::LockWaitLimit(), 10s);
    ScopedLockWait wait(5s);
    EXPECT_EQ(CKyrDatabase_BDE::DatabaseBusyHandler(nullptr, 0), 1);  // count 0: the statement starts waiting
    EXPECT_EQ(CKyrDatabase_BDE::DatabaseBusyHandler(nullptr, 20000), 1);  // many sleeps, little time
    CKyrDatabase_BDE::SetLockWaitLimit(50ms);
    std::this_thread::sleep_for(80ms);
    EXPECT_EQ(CKyrDatabase_BDE::DatabaseBusyHandler(nullptr, 3), 0);  // few sleeps, the time is up
    EXPECT_EQ(CKyrDatabase_BDE::DatabaseBusyHandler(nullptr, 0), 1);  // the next statement waits afresh
}

// A damaged file is reported as unreadable and left exactly as it was.
TEST_F(DatabaseTest, DamagedFilesAreReportedAndLeftUntouched) {
    const auto key = StandardKey();
    const std::string whole = ManyPersons(File("whole.s3db"), key);
    std::string random(8192, '\0');
    for (std::size_t i = 0; i < random.size(); ++i) random[i] = static_cast<char>((i * 7919 + 13) % 251);
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {{"random.s3db", random},
                          {"half.s3db", whole.substr(0, whole.size() / 2)},
                          {"stub.s3db", whole.substr(0, 700)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir::Write(File(c.name), c.bytes);
        for (const bool withKey : {false, true}) {
            CKyrDatabase_BDE db("Kyr Database v.2.0");
            if (withKey) db.SetKey(key.data(), 16);
            EXPECT_TRUE(db.Open(File(c.name)));
            EXPECT_FALSE(db.IsReadable());
            EXPECT_FALSE(db.LastError().empty());
        }
        EXPECT_EQ(TempDir::Read(File(c.name)), c.bytes);
        EXPECT_FALSE(std::filesystem::exists(File(c.name) + "-journal"));
    }
}

TEST_F(DatabaseTest, OpenFailsWhereNoFileCanBe) {
    TempDir::Write(dir / "plainfile", "x");
    CKyrDatabase_BDE db("Kyr Database v.2.0");
    EXPECT_FALSE(db.Open((dir / "plainfile" / "kyr.s3db").string()));
    EXPECT_EQ(db.GetHandle(), nullptr);
    EXPECT_EQ(db.GetPath(), (dir / "plainfile" / "kyr.s3db").string());
    EXPECT_FALSE(db.IsReadable());
    EXPECT_FALSE(db.Open((dir / "missing" / "kyr.s3db").string()));
}

// Another program holds the write lock: the busy handler waits until it lets
// go, and the write then succeeds with an ID after the other program's row.
TEST_F(DatabaseTest, WriteWaitsForAnotherProgramsLock) {
    const auto key = StandardKey();
    CKyrDatabase_BDE db("Kyr Database v.2.0");
    ASSERT_TRUE(OpenWithKey(db, File(), key));
    ASSERT_TRUE(db::ExecSql(db.GetHandle(), kPeople));
    OtherProgram peer(File(), &key);
    ASSERT_TRUE(peer.Exec("BEGIN IMMEDIATE; INSERT INTO Persons VALUES (4, 'Peer');"));
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        peer.Exec("COMMIT");
    });
    db::SqlTransaction tx(db.GetHandle());  // waits in the busy handler
    release.join();
    ASSERT_TRUE(tx.Active()) << tx.ErrorText();
    const int id = db.GetNextId("Persons");
    EXPECT_EQ(id, 5);
    ASSERT_TRUE(db::ExecSql(db.GetHandle(), "INSERT INTO Persons VALUES (" + std::to_string(id) + ", 'Own')"));
    EXPECT_TRUE(tx.Commit());
    EXPECT_EQ(CountRows(db, "Persons"), 5);
}

// A lock that is never released: the write gives up once it has waited for
// the limit, and says so.
TEST_F(DatabaseTest, WriteReportsFailureWhenTheLockStays) {
    const auto limit = std::chrono::milliseconds(300);
    ScopedLockWait wait(limit);
    CKyrDatabase_BDE db("Kyr Database v.2.0");
    ASSERT_TRUE(db.Open(File()));
    ASSERT_TRUE(db::ExecSql(db.GetHandle(), kPeople));
    OtherProgram peer(File(), nullptr);
    ASSERT_TRUE(peer.Exec("BEGIN EXCLUSIVE"));
    const auto start = std::chrono::steady_clock::now();
    db::SqlTransaction tx(db.GetHandle());
    EXPECT_GE(std::chrono::steady_clock::now() - start, limit);
    EXPECT_FALSE(tx.Active());
    EXPECT_NE(tx.ErrorText().find("locked"), std::string::npos) << tx.ErrorText();
    ASSERT_TRUE(peer.Exec("ROLLBACK"));
    EXPECT_EQ(CountRows(db, "Persons"), 3);
}

// Whether another key could help: only a page 1 that the key does not read
// asks for one; a damaged, truncated or plain file is no key question.
TEST_F(DatabaseTest, KeyRejectedOnlyWhenPageOneDoesNotFitTheKey) {
    const auto key = StandardKey();
    const auto wrong = Bytes("0123456789abcdef");
    const std::string whole = ManyPersons(File("whole.s3db"), key);
    {
        CKyrDatabase_BDE db("Kyr Database v.2.0");
        ASSERT_TRUE(db.Open(File("plain.s3db")));
        ASSERT_TRUE(db::ExecSql(db.GetHandle(), kPeople));
    }
    std::string badPageSize = TempDir::Read(File("plain.s3db"));
    badPageSize[16] = 0;  // page size 3: no engine reads that
    badPageSize[17] = 3;
    TempDir::Write(File("plain.s3db"), badPageSize);
    TempDir::Write(File("cut.s3db"), whole.substr(0, 3 * 1024));

    const struct {
        const char* file;
        const std::vector<std::uint8_t>* key;
        bool keyRejected;
        const char* reason;
    } cases[] = {
        {"whole.s3db", nullptr, true, "file is not a database"},
        {"whole.s3db", &wrong, true, "file is not a database"},
        {"cut.s3db", &key, false, "database disk image is malformed"},
        {"plain.s3db", nullptr, false, "file is not a database"},
        {"plain.s3db", &key, false, "file is not a database"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.key ? " with a key" : " without key"));
        CKyrDatabase_BDE db("Kyr Database v.2.0");
        if (c.key) db.SetKey(c.key->data(), static_cast<int>(c.key->size()));
        ASSERT_TRUE(db.Open(File(c.file)));
        EXPECT_FALSE(db.IsReadable());
        EXPECT_EQ(db.KeyRejected(), c.keyRejected);
        EXPECT_EQ(db.LastError(), c.reason);
    }
    // A file that cannot be opened at all is no key question either.
    CKyrDatabase_BDE folder("Kyr Database v.2.0");
    EXPECT_FALSE(folder.Open(dir.path().string()));
    EXPECT_FALSE(folder.KeyRejected());
    EXPECT_FALSE(folder.LastError().empty());
    // The right key reads the whole file.
    CKyrDatabase_BDE right("Kyr Database v.2.0");
    ASSERT_TRUE(OpenWithKey(right, File("whole.s3db"), key));
    EXPECT_EQ(CountRows(right, "Persons"), 2000);
}
