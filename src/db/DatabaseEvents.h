#pragma once
// The change-event hub. Triggers in the file log every insert, update and
// delete of persons, groups, tests and web links into "Change_Log", whoever
// wrote them (this program or another one sharing the file); Poll reads the
// rows newer than the last one seen and hands each to the listeners
// registered for its type.
#include "db/CaKyrDatabase.h"

#include <cstdint>
#include <deque>
#include <optional>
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
    // Rows of the log were removed by its clean-up before this program read
    // them (the poll was paused too long): whatever the listener keeps of the
    // file must be read afresh. Told once, however often it is registered.
    virtual void HandleLostEvents() {}
};

// Serves every attached database on its own: each keeps its place in its own
// log, and its events reach only the listeners registered for it (the main
// file's data manager never hears of the file that the copying opens).
class DatabaseEvents {
public:
    static DatabaseEvents& GetInstance();

    // Observes this database from now on, beside any other attached one;
    // rows already in its log are never delivered (attaching it again restarts
    // from its newest row). Installs the log and its triggers when the file
    // lacks them. A caller that read the file before attaching passes the
    // newest row noted before that read (NewestRow), so that what was written
    // in between is still delivered.
    bool Attach(CaKyrDatabase* database, std::optional<std::int64_t> seen = std::nullopt);
    // The ID of the newest row of the database's log; 0 when it has none.
    static std::int64_t NewestRow(CaKyrDatabase* database);
    // Creates the log and its triggers where the file lacks them; where it has
    // them nothing is written. False, with the engine's reason, at the first
    // that could not be made (another program holding the file locked).
    static bool InstallChangeLog(CaKyrDatabase* database, std::string* reason = nullptr);
    // Stops observing the database, so that one about to be destroyed is
    // never polled.
    void Detach(CaKyrDatabase* database);
    bool IsAttached(const CaKyrDatabase* database) const;

    bool AddListener(const CaKyrDatabase* database, EventType type, DatabaseEventListener* listener);
    void RemoveListener(DatabaseEventListener* listener);

    // Reads the new rows of every attached database and dispatches them in
    // order to that database's listeners. Not re-entrant: listeners must not
    // poll. Each tick first empties a WAL in which saves waited for another
    // program's reader, so that they wait no longer than it reads.
    void Poll();
    // The first step of Poll alone, for the ticks that must read no log: no
    // listener is called.
    void EmptyWaitingWals();

    static void ClassifyEvent(const DatabaseTableEvent& event, std::uint8_t& table,
                              std::uint8_t& operation);

private:
    struct Source {
        CaKyrDatabase* Database;  // not owned
        std::int64_t LastId;
    };
    struct Registration {
        const CaKyrDatabase* Database;
        EventType Type;
        DatabaseEventListener* Listener;  // not owned
    };

    DatabaseEvents() = default;
    Source* FindSource(const CaKyrDatabase* database);
    static bool FetchEvents(const Source& source, std::deque<DatabaseTableEvent>& queue);
    static bool RowsWereLost(const Source& source, const std::deque<DatabaseTableEvent>& queue);
    void PollSource(CaKyrDatabase* database);
    void Dispatch(const CaKyrDatabase* database, const DatabaseChange* change);
    bool IsRegistered(const Registration& r) const;

    std::vector<Source> Sources;
    unsigned Attachments = 0;  // counts Attach and Detach, so a poll notices either
    std::vector<Registration> Listeners;
};
