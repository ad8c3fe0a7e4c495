#include "db/DatabaseEvents.h"

#include "db/Sql.h"

#include <algorithm>

using db::SqlStatement;

DatabaseEvents& DatabaseEvents::GetInstance() {
    static DatabaseEvents instance;
    return instance;
}

bool DatabaseEvents::Attach(CaKyrDatabase* database, std::optional<std::int64_t> seen) {
    ++Attachments;
    if (!database) return true;
    const std::int64_t lastId = seen ? *seen : NewestRow(database);
    if (Source* source = FindSource(database))
        source->LastId = lastId;
    else
        Sources.push_back({database, lastId});
    InstallChangeLog(database);
    return true;
}

// A table the file lacks does not keep the others from being watched.
bool DatabaseEvents::InstallChangeLog(CaKyrDatabase* database, std::string* reason) {
    bool installed = true;
    for (const char* table : {"Persons", "Groups", "VavovuTests", "KyrQuorvexLinks"}) {
        if (database->InstallChangeLog(table) == 0) continue;
        sqlite3* handle = database->GetHandle();
        if (installed && reason) *reason = handle ? db::EngineErrorText(handle) : "no database connection";
        installed = false;
        // Behind another program's lock the rest would only wait as long again.
        if (!handle || sqlite3_errcode(handle) == SQLITE_BUSY) break;
    }
    return installed;
}

void DatabaseEvents::Detach(CaKyrDatabase* database) {
    ++Attachments;
    std::erase_if(Sources, [&](const Source& s) { return s.Database == database; });
}

bool DatabaseEvents::IsAttached(const CaKyrDatabase* database) const {
    return std::any_of(Sources.begin(), Sources.end(), [&](const Source& s) { return s.Database == database; });
}

DatabaseEvents::Source* DatabaseEvents::FindSource(const CaKyrDatabase* database) {
    const auto it = std::find_if(Sources.begin(), Sources.end(), [&](const Source& s) { return s.Database == database; });
    return it == Sources.end() ? nullptr : &*it;
}

std::int64_t DatabaseEvents::NewestRow(CaKyrDatabase* database) {
    SqlStatement st(database->GetHandle(), "SELECT MAX(ID) FROM Change_Log;");
    if (!st.Prepared() || st.Step() != SQLITE_ROW) return 0;
    return st.ColumnInt64(0);
}

bool DatabaseEvents::AddListener(const CaKyrDatabase* database, EventType type, DatabaseEventListener* listener) {
    Listeners.push_back({database, type, listener});
    return true;
}

void DatabaseEvents::RemoveListener(DatabaseEventListener* listener) {
    std::erase_if(Listeners, [&](const Registration& r) { return r.Listener == listener; });
}

bool DatabaseEvents::IsRegistered(const Registration& r) const {
    return std::any_of(Listeners.begin(), Listeners.end(), [&](const Registration& other) {
        return other.Listener == r.Listener && other.Database == r.Database;
    });
}

// Every new row is read and the statement finalized before the first
// listener runs; a step that fails ends the fetch, and the rows not yet read
// follow at the next poll because the last ID moves only with dispatched rows.
bool DatabaseEvents::FetchEvents(const Source& source, std::deque<DatabaseTableEvent>& queue) {
    SqlStatement st(source.Database->GetHandle(),
                    "SELECT ID, TableName, TableID, Event FROM Change_Log WHERE ID > ?;");
    if (!st.Prepared() || !st.BindInt64(1, source.LastId)) return false;
    while (st.Step() == SQLITE_ROW) {
        DatabaseTableEvent event;
        event.ID = st.ColumnInt64(0);
        event.TableName = st.ColumnText(1);
        event.TableID = st.ColumnInt(2);
        const std::string letter = st.ColumnText(3);
        event.Event = letter.empty() ? 0 : letter[0];
        queue.push_back(std::move(event));
    }
    return true;
}

// The clean-up trigger drops rows older than a day, read or not. IDs are
// handed out without holes, so when the last row seen is gone and the new
// rows start above the one after it, the rows in between went unread. A log
// empty when it was attached starts at 1 (the clean-up never drops the row
// just added, so the log is empty only before its first row).
bool DatabaseEvents::RowsWereLost(const Source& source, const std::deque<DatabaseTableEvent>& queue) {
    if (queue.empty() || queue.front().ID <= source.LastId + 1) return false;
    if (source.LastId <= 0) return true;
    SqlStatement st(source.Database->GetHandle(), "SELECT 1 FROM Change_Log WHERE ID = ?;");
    return st.Prepared() && st.BindInt64(1, source.LastId) && st.Step() == SQLITE_DONE;
}

void DatabaseEvents::ClassifyEvent(const DatabaseTableEvent& event, std::uint8_t& table,
                                   std::uint8_t& operation) {
    std::string name = event.TableName;
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    table = name == "PERSONS"           ? DB_TABLE_PERSONS
            : name == "GROUPS"          ? DB_TABLE_GROUPS
            : name == "VAVOVUTESTS"     ? DB_TABLE_VAVOVUTESTS
            : name == "KYRQUORVEXLINKS" ? DB_TABLE_KYRQUORVEXLINKS
                                        : DB_TABLE_ANY;
    operation = event.Event == 'I'   ? DB_EVENT_INSERT
                : event.Event == 'U' ? DB_EVENT_UPDATE
                : event.Event == 'D' ? DB_EVENT_DELETE
                                     : DB_EVENT_ANY;
}

void DatabaseEvents::Poll() {
    std::vector<CaKyrDatabase*> databases;
    for (const Source& s : Sources) databases.push_back(s.Database);
    for (CaKyrDatabase* database : databases) {
        if (!FindSource(database)) continue;
        database->EmptyWaitingWal();
        if (FindSource(database)) PollSource(database);
    }
}

void DatabaseEvents::EmptyWaitingWals() {
    std::vector<CaKyrDatabase*> databases;
    for (const Source& s : Sources) databases.push_back(s.Database);
    for (CaKyrDatabase* database : databases)
        if (FindSource(database)) database->EmptyWaitingWal();
}

// A copy of the registrations is walked: a listener that is removed on the
// way (its manager destroyed) must not be called afterwards, and the walk must
// not break if a registration is added. Without a change, each listener is
// told once that events were lost.
void DatabaseEvents::Dispatch(const CaKyrDatabase* database, const DatabaseChange* change) {
    const auto registrations = Listeners;
    std::vector<DatabaseEventListener*> told;
    for (const Registration& r : registrations) {
        if (r.Database != database) continue;
        if (change) {
            const std::uint8_t table = r.Type >> 8, operation = r.Type & 0xff;
            if ((table != 0 && table != change->Table) || (operation != 0 && operation != change->Operation))
                continue;
        }
        if (!IsRegistered(r)) continue;
        if (change) {
            r.Listener->HandleEvent(*change);
        } else if (std::find(told.begin(), told.end(), r.Listener) == told.end()) {
            told.push_back(r.Listener);
            r.Listener->HandleLostEvents();
        }
    }
}

void DatabaseEvents::PollSource(CaKyrDatabase* database) {
    std::deque<DatabaseTableEvent> queue;
    if (!FetchEvents(*FindSource(database), queue)) return;
    const unsigned attachment = Attachments;
    if (RowsWereLost(*FindSource(database), queue)) {
        // The listeners read the file afresh, which covers every row fetched.
        FindSource(database)->LastId = queue.back().ID;
        Dispatch(database, nullptr);
        return;
    }
    for (const DatabaseTableEvent& event : queue) {
        DatabaseChange change;
        ClassifyEvent(event, change.Table, change.Operation);
        change.TableID = event.TableID;
        Dispatch(database, &change);
        // A listener attached or detached a file: the log of this one is read
        // from that attach on (or not at all), and the rest of the queue is gone.
        if (Attachments != attachment) return;
        FindSource(database)->LastId = event.ID;
    }
}
