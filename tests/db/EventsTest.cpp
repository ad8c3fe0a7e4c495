// The change-event hub on a real file: rows of the change log become events
// for the listeners registered for them, in order, and only rows written
// after the database was attached.
#include "DbTestSupport.h"

#include "db/DatabaseEvents.h"
#include "db/Sql.h"

namespace {

struct Recorder : DatabaseEventListener {
    void HandleEvent(const DatabaseChange& c) override {
        seen.push_back(c.Table * 256 + c.Operation);
        ids.push_back(c.TableID);
    }
    std::vector<int> seen;
    std::vector<int> ids;
};

// A database that counts the looks at its file.
struct CountedLooks : CKyrDatabase_BDE {
    using CKyrDatabase_BDE::CKyrDatabase_BDE;
    bool EmptyWaitingWal() override {
        ++emptied;
        return CKyrDatabase_BDE::EmptyWaitingWal();
    }
    int emptied = 0;
};

class EventsTest : public DbTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(db.Open(File()));
        ASSERT_TRUE(db::ExecSql(db.GetHandle(),
                                "CREATE TABLE Persons (ID integer primary key, LastName text);"
                                "CREATE TABLE VavovuTests (ID integer primary key, PersonID integer);"
                                "CREATE TABLE OtherTests (ID integer primary key, PersonID integer);"));
    }
    void TearDown() override {
        hub.RemoveListener(&recorder);
        hub.Detach(&db);
    }
    bool Write(const std::string& sql) { return db::ExecSql(db.GetHandle(), sql); }

    CKyrDatabase_BDE db{"Kyr Database v.2.0"};
    DatabaseEvents& hub = DatabaseEvents::GetInstance();
    Recorder recorder;
};

}  // namespace

TEST_F(EventsTest, AttachCreatesTheLogAndDeliversOnlyLaterRows) {
    EXPECT_EQ(db.CheckTable("Change_Log"), 1);
    hub.Attach(&db);
    EXPECT_EQ(db.CheckTable("Change_Log"), 0);
    hub.AddListener(&db, 0x0101, &recorder);
    hub.AddListener(&db, 0x0103, &recorder);
    hub.Poll();
    EXPECT_TRUE(recorder.seen.empty());
    ASSERT_TRUE(Write("INSERT INTO Persons VALUES (1, 'A')"));
    ASSERT_TRUE(Write("DELETE FROM Persons WHERE ID = 1"));  // both before the next poll
    hub.Poll();
    EXPECT_EQ(recorder.seen, (std::vector<int>{0x0101, 0x0103}));
    EXPECT_EQ(recorder.ids, (std::vector<int>{1, 1}));
    hub.Poll();
    EXPECT_EQ(recorder.seen.size(), 2u);

    // Rows written after the last poll and before a new attach are never delivered.
    ASSERT_TRUE(Write("INSERT INTO Persons VALUES (2, 'B')"));
    hub.Attach(&db);
    hub.Poll();
    EXPECT_EQ(recorder.seen.size(), 2u);
    ASSERT_TRUE(Write("INSERT INTO Persons VALUES (3, 'C')"));
    hub.Poll();
    EXPECT_EQ(recorder.ids.back(), 3);
}

TEST_F(EventsTest, RegistrationsMatchByTableAndOperation) {
    hub.Attach(&db);
    Recorder any, testsOnly;
    hub.AddListener(&db, 0x0000, &any);
    hub.AddListener(&db, 0x0300, &testsOnly);  // any operation on tests
    hub.AddListener(&db, 0x0003, &recorder);   // deletes of any table
    hub.AddListener(&db, 0x0003, &recorder);   // twice: called twice
    // Another program writes rows of its own naming into the log.
    ASSERT_TRUE(Write("INSERT INTO VavovuTests VALUES (7, 1);"
                      "INSERT INTO Change_Log (TableName, TableID, Event) VALUES ('vavovutests', 8, 'D');"
                      "INSERT INTO Change_Log (TableName, TableID, Event) VALUES ('OtherTests', 9, 'I');"
                      "INSERT INTO Change_Log (TableName, TableID, Event) VALUES ('Persons', 10, 'x');"
                      "INSERT INTO Change_Log (TableName, TableID, Event) VALUES ('Persons', 11, NULL);"));
    hub.Poll();
    EXPECT_EQ(any.seen, (std::vector<int>{0x0301, 0x0303, 0x0001, 0x0100, 0x0100}));
    EXPECT_EQ(testsOnly.seen, (std::vector<int>{0x0301, 0x0303}));
    EXPECT_EQ(recorder.seen, (std::vector<int>{0x0303, 0x0303}));
    hub.RemoveListener(&any);
    hub.RemoveListener(&testsOnly);
    hub.RemoveListener(&recorder);
    ASSERT_TRUE(Write("DELETE FROM VavovuTests"));
    hub.Poll();
    EXPECT_EQ(any.seen.size(), 5u);
    EXPECT_EQ(recorder.seen.size(), 2u);
}

TEST_F(EventsTest, UnreadableLogDeliversLater) {
    hub.Attach(&db);
    hub.AddListener(&db, 0x0101, &recorder);
    ASSERT_TRUE(Write("INSERT INTO Persons VALUES (1, 'A')"));
    {
        // Another program holds the file exclusively: the poll gives up quietly...
        OtherProgram peer(File(), nullptr);
        ASSERT_TRUE(peer.Exec("BEGIN EXCLUSIVE"));
        sqlite3_busy_handler(db.GetHandle(), nullptr, nullptr);
        hub.Poll();
        EXPECT_TRUE(recorder.seen.empty());
        ASSERT_TRUE(peer.Exec("ROLLBACK"));
    }
    hub.Poll();  // ...and the rows arrive with the next one
    EXPECT_EQ(recorder.seen, (std::vector<int>{0x0101}));
}

TEST_F(EventsTest, DetachedDatabaseIsNeverPolled) {
    hub.Attach(&db);
    hub.AddListener(&db, 0x0101, &recorder);
    ASSERT_TRUE(Write("INSERT INTO Persons VALUES (1, 'A')"));
    hub.Detach(&db);
    db.Close();
    hub.Poll();
    EXPECT_TRUE(recorder.seen.empty());
    EXPECT_FALSE(hub.IsAttached(&db));
}

// A listener of one file lets go of a second file during a tick (as a data
// manager does before it deletes its database): that tick never touches the
// second one again, not even to empty its WAL.
TEST_F(EventsTest, AFileLetGoOfDuringATickIsNotEmptiedByIt) {
    CountedLooks other{"Temp Kyr Database"};
    ASSERT_TRUE(other.Open(File("other.s3db")));
    struct LetGo : DatabaseEventListener {
        void HandleEvent(const DatabaseChange&) override {
            DatabaseEvents::GetInstance().Detach(other);
        }
        CaKyrDatabase* other = nullptr;
    } letGo;
    letGo.other = &other;
    hub.Attach(&db);
    hub.Attach(&other);
    hub.AddListener(&db, 0x0101, &letGo);
    ASSERT_TRUE(Write("INSERT INTO Persons VALUES (1, 'A')"));
    hub.Poll();
    EXPECT_EQ(other.emptied, 0);
    EXPECT_FALSE(hub.IsAttached(&other));
    hub.RemoveListener(&letGo);
}

// The look at every open file before the program opens one: the first
// file was replaced while a reader kept a save of it in the WAL, so its look
// tells the user, and while that message is open a second file of the
// program is closed (a database closed by what runs meanwhile, and freed
// after): the same walk never looks at the second one again.
TEST_F(EventsTest, AFileClosedWhileALookAtAnotherTellsIsNotLookedAtByIt) {
    CountedLooks other{"Temp Kyr Database"};
    ASSERT_TRUE(Write("PRAGMA journal_mode = WAL;"));
    ASSERT_TRUE(other.Open(File("other.s3db")));  // after the first: looked at after it
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open_v2(File().c_str(), &reader, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_TRUE(db::ExecSql(reader, "BEGIN; SELECT COUNT(*) FROM Persons;"));
    ASSERT_TRUE(Write("INSERT INTO Persons VALUES (1, 'A')"));  // waits in the WAL behind the reader
    std::filesystem::copy_file(File(), File("neu.s3db"));
    std::filesystem::rename(File("neu.s3db"), File());
    messages.recorder->onShow = [&] {
        other.Close();
        other.emptied = 0;  // its own close looks at it
    };
    CKyrDatabase_BDE::LookAtOpenFiles();
    EXPECT_EQ(messages.recorder->texts.size(), 1u) << "the first file's look told nothing";
    EXPECT_EQ(other.emptied, 0);
    sqlite3_close(reader);
}

// A listener that attaches the same file again: the rows before that attach
// are never delivered, and none is delivered twice.
TEST_F(EventsTest, ListenerAttachingTheSameFileAgain) {
    struct Reattach : DatabaseEventListener {
        void HandleEvent(const DatabaseChange& c) override {
            ids.push_back(c.TableID);
            if (c.TableID == 1) DatabaseEvents::GetInstance().Attach(db);
        }
        CaKyrDatabase* db = nullptr;
        std::vector<int> ids;
    } reattach;
    reattach.db = &db;
    hub.Attach(&db);
    hub.AddListener(&db, 0x0101, &reattach);
    ASSERT_TRUE(Write("INSERT INTO Persons VALUES (1, 'A'); INSERT INTO Persons VALUES (2, 'B');"));
    hub.Poll();
    EXPECT_EQ(reattach.ids, std::vector<int>{1});
    hub.Poll();
    EXPECT_EQ(reattach.ids, std::vector<int>{1});
    ASSERT_TRUE(Write("INSERT INTO Persons VALUES (3, 'C')"));
    hub.Poll();
    hub.Poll();
    EXPECT_EQ(reattach.ids, (std::vector<int>{1, 3}));
    hub.RemoveListener(&reattach);
}

// Two files attached at once: each keeps its own place in its own log, and
// its rows reach only the listeners registered for it.
TEST_F(EventsTest, EachDatabaseDispatchesOnlyToItsOwnListeners) {
    CKyrDatabase_BDE other{"Kyr Database v.2.0"};
    ASSERT_TRUE(other.Open(File("other.s3db")));
    ASSERT_TRUE(db::ExecSql(other.GetHandle(), "CREATE TABLE Persons (ID integer primary key, LastName text);"
                                               "INSERT INTO Persons VALUES (1, 'vorher');"
                                               "INSERT INTO Persons VALUES (2, 'vorher');"));
    hub.Attach(&db);
    hub.Attach(&other);
    Recorder otherRecorder;
    hub.AddListener(&db, 0x0100, &recorder);
    hub.AddListener(&other, 0x0100, &otherRecorder);
    ASSERT_TRUE(Write("INSERT INTO Persons VALUES (5, 'A')"));
    ASSERT_TRUE(db::ExecSql(other.GetHandle(), "INSERT INTO Persons VALUES (6, 'B'); DELETE FROM Persons WHERE ID = 1"));
    hub.Poll();
    EXPECT_EQ(recorder.ids, std::vector<int>{5});
    EXPECT_EQ(otherRecorder.ids, (std::vector<int>{6, 1}));

    // Detaching one leaves the other observed.
    hub.Detach(&other);
    ASSERT_TRUE(Write("DELETE FROM Persons WHERE ID = 5"));
    ASSERT_TRUE(db::ExecSql(other.GetHandle(), "DELETE FROM Persons WHERE ID = 6"));
    hub.Poll();
    EXPECT_EQ(recorder.seen, (std::vector<int>{0x0101, 0x0103}));
    EXPECT_EQ(otherRecorder.ids.size(), 2u);
    hub.RemoveListener(&otherRecorder);
}

// Rows that the log's clean-up removed before they were read: each listener
// of that file is told once, however often it is registered, and the poll
// goes on after the newest row.
TEST_F(EventsTest, RowsDroppedUnreadAreToldOnce) {
    struct LossRecorder : Recorder {
        void HandleLostEvents() override { ++lost; }
        int lost = 0;
    } loss;
    hub.Attach(&db);
    hub.AddListener(&db, 0x0101, &loss);
    hub.AddListener(&db, 0x0103, &loss);
    ASSERT_TRUE(Write("INSERT INTO Persons VALUES (1, 'A')"));
    hub.Poll();
    ASSERT_EQ(loss.ids, std::vector<int>{1});
    const std::string age = "UPDATE Change_Log SET TimeStamp = julianday('now', '-2 days');";
    ASSERT_TRUE(Write("INSERT INTO Persons VALUES (2, 'B');" + age + "DELETE FROM Persons WHERE ID = 1"));
    hub.Poll();
    EXPECT_EQ(loss.lost, 1);
    EXPECT_EQ(loss.ids, std::vector<int>{1});  // the newest row is covered by the reload
    ASSERT_TRUE(Write(age + "INSERT INTO Persons VALUES (3, 'C')"));
    hub.Poll();
    EXPECT_EQ(loss.lost, 1);  // only rows already read were dropped
    EXPECT_EQ(loss.ids, (std::vector<int>{1, 3}));
    hub.RemoveListener(&loss);
}
