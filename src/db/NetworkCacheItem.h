#pragma once
// One stored web reply ("NetworkCache") or one web write waiting to be sent
// again ("NetworkSendCache"), keyed by a text of the web link's choosing.
#include "platform/DateTime.h"

#include <cstdint>
#include <string>

class NetworkCacheItem {
public:
    // A new item made now, replacing an item of the same key when stored.
    static NetworkCacheItem Make(const std::string& key, const std::string& value) {
        NetworkCacheItem item;
        item.Key = key;
        item.Value = value;
        item.Timestamp = platform::Now();
        return item;
    }

    void SetKey(const std::string& v) { Key = v; }
    void SetValue(const std::string& v) { Value = v; }
    void SetTimestamp(platform::TDateTime v) { Timestamp = v; }
    void SetInsertOnly(bool v) { InsertOnly = v; }
    const std::string& GetKey() const { return Key; }
    const std::string& GetValue() const { return Value; }
    platform::TDateTime GetTimestamp() const { return Timestamp; }
    bool GetInsertOnly() const { return InsertOnly; }

    std::string Key;
    std::string Value;  // JSON text
    platform::TDateTime Timestamp = 0;
    // True: stored only when the key is new; an item already stored under the
    // key is kept. Not stored in the table.
    bool InsertOnly = false;
    // Where the item stands in the order its row was last written (the row's
    // rowid, which every table has, so older files keep their order too).
    // Set by the table; not a column of its own.
    std::int64_t Sequence = 0;
};
