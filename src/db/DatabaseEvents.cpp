#include "db/DatabaseEvents.h"

#include "db/Sql.h"

#include <algorithm>

using db::SqlStatement;

DatabaseEvents& DatabaseEvents::GetInstance() {
    static DatabaseEvents instance;
    return instance;
}

bool DatabaseEvents::Attach(CaKyrDatabase* database) {
    ++Attachments;
    Database = database;
    LastId = ReadLastId();
    if (Database)
        for (const char* table : {"Persons", "Groups", "VavovuTests", "KyrQuorvexLinks"})
            Database->InstallChangeLog(table);
    Queue.clear();
    return true;
}

void DatabaseEvents::Detach(CaKyrDatabase* database) {
    if (Database != database) return;
    ++Attachments;
    Database = nullptr;
    Queue.clear();
}

std::int64_t DatabaseEvents::ReadLastId() {
    if (!Database) return 0;
    SqlStatement st(Database->GetHandle(), "SELECT MAX(ID) FROM Change_Log;");
    if (!st.Prepared() || st.Step() != SQLITE_ROW) return 0;
    return st.ColumnInt64(0);
}

bool DatabaseEvents::AddListener(EventType type, DatabaseEventListener* listener) {
    Listeners.emplace_back(type, listener);
    return true;
}

void DatabaseEvents::RemoveListener(DatabaseEventListener* listener) {
    std::erase_if(Listeners, [&](const auto& r) { return r.second == listener; });
}

// Every new row is read and the statement finalized before the first
// listener runs; a step that fails ends the fetch, and the rows not yet read
// follow at the next poll because the last ID moves only with dispatched rows.
bool DatabaseEvents::FetchEvents() {
    SqlStatement st(Database->GetHandle(),
                    "SELECT ID, TableName, TableID, Event FROM Change_Log WHERE ID > ?;");
    if (!st.Prepared() || !st.BindInt64(1, LastId)) return false;
    while (st.Step() == SQLITE_ROW) {
        DatabaseTableEvent event;
        event.ID = st.ColumnInt64(0);
        event.TableName = st.ColumnText(1);
        event.TableID = st.ColumnInt(2);
        const std::string letter = st.ColumnText(3);
        event.Event = letter.empty() ? 0 : letter[0];
        Queue.push_back(std::move(event));
    }
    return true;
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
    if (!Database || !FetchEvents()) return;
    const unsigned attachment = Attachments;
    while (!Queue.empty()) {
        const DatabaseTableEvent event = Queue.front();
        DatabaseChange change;
        ClassifyEvent(event, change.Table, change.Operation);
        change.TableID = event.TableID;
        // A copy of the registrations: a listener that is removed on the way
        // (its manager destroyed) must not be called afterwards, and the walk
        // must not break if a registration is added.
        const auto registrations = Listeners;
        for (const auto& [type, listener] : registrations) {
            const std::uint8_t table = type >> 8, operation = type & 0xff;
            if ((table != 0 && table != change.Table) || (operation != 0 && operation != change.Operation))
                continue;
            const bool stillRegistered = std::any_of(Listeners.begin(), Listeners.end(),
                                                     [&](const auto& r) { return r.second == listener; });
            if (stillRegistered) listener->HandleEvent(change);
        }
        // A listener attached a file (this one again, or another) or detached
        // it: the log is read from that attach on, and the queue is gone.
        if (Attachments != attachment) return;
        LastId = event.ID;
        Queue.pop_front();
    }
}
