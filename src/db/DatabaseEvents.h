#pragma once
// The change-event hub. Triggers in the file log every insert, update and
// delete of persons, groups, tests and web links into "Change_Log", whoever
// wrote them (this program or another one sharing the file); Poll reads the
// rows newer than the last one seen and hands each to the listeners
// registered for its type.
#include "db/CaKyrDatabase.h"

#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

enum : std::uint8_t { DB_EVENT_ANY = 0, DB_EVENT_INSERT = 1, DB_EVENT_UPDATE = 2, DB_EVENT_DELETE = 3 };
enum : std::uint8_t {
    DB_TABLE_ANY = 0,
    DB_TABLE_PERSONS = 1,
    DB_TABLE_GROUPS = 2,
    DB_TABLE_VAVOVUTESTS = 3,
    DB_TABLE_KYRQUORVEXLINKS = 4,
};

// Table code × 256 + operation code (0x0301: a test inserted); 0 in either
// byte of a registration matches anything.
using EventType = std::uint16_t;
constexpr EventType MakeEventType(std::uint8_t table, std::uint8_t operation) {
    return static_cast<EventType>(table << 8 | operation);
}

struct DatabaseTableEvent {
    std::int64_t ID = 0;
    std::string TableName;
    int TableID = 0;
    char Event = 0;  // 0 when the row had no letter
};

struct DatabaseChange {
    std::uint8_t Operation = 0;
    std::uint8_t Table = 0;
    int TableID = 0;
};

class DatabaseEventListener {
public:
    virtual ~DatabaseEventListener() = default;
    virtual void HandleEvent(const DatabaseChange& change) = 0;
};

class DatabaseEvents {
public:
    static DatabaseEvents& GetInstance();

    // Observes this database from now on; rows already in its log are never
    // delivered. Installs the log and its triggers when the file lacks them.
    bool Attach(CaKyrDatabase* database);
    // Stops observing the database if it is the one attached, so that a
    // database about to be destroyed is never polled.
    void Detach(CaKyrDatabase* database);
    CaKyrDatabase* Attached() const { return Database; }

    bool AddListener(EventType type, DatabaseEventListener* listener);
    void RemoveListener(DatabaseEventListener* listener);

    // Reads the new rows and dispatches them in order. Not re-entrant:
    // listeners must not poll or change registrations.
    void Poll();

    static void ClassifyEvent(const DatabaseTableEvent& event, std::uint8_t& table,
                              std::uint8_t& operation);

private:
    DatabaseEvents() = default;
    std::int64_t ReadLastId();
    bool FetchEvents();

    std::int64_t LastId = 0;
    CaKyrDatabase* Database = nullptr;  // not owned
    unsigned Attachments = 0;  // counts Attach and Detach, so a poll notices either
    std::vector<std::pair<EventType, DatabaseEventListener*>> Listeners;  // not owned
    std::deque<DatabaseTableEvent> Queue;
};
