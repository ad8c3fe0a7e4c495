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
