#pragma once
// Counts the statements a connection runs while it lives, those whose text
// holds one of `parts` (all when none): the queries a piece of work costs.
// A connection has one such counter at a time.
#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <vector>

class StatementCount {
public:
    explicit StatementCount(sqlite3* handle, std::vector<std::string> parts = {})
        : handle_(handle), parts_(std::move(parts)) {
        sqlite3_trace_v2(handle_, SQLITE_TRACE_STMT, &StatementCount::Traced, this);
    }
    ~StatementCount() { sqlite3_trace_v2(handle_, 0, nullptr, nullptr); }
    StatementCount(const StatementCount&) = delete;
    StatementCount& operator=(const StatementCount&) = delete;

    int Count() const { return count_; }

private:
    static int Traced(unsigned, void* self, void*, void* text) {
        auto* me = static_cast<StatementCount*>(self);
        const std::string sql = text ? static_cast<const char*>(text) : "";
        if (me->parts_.empty() || std::any_of(me->parts_.begin(), me->parts_.end(), [&](const std::string& part) {
                return sql.find(part) != std::string::npos;
            }))
            ++me->count_;
        return 0;
    }

    sqlite3* handle_;
    std::vector<std::string> parts_;
    int count_ = 0;
};
