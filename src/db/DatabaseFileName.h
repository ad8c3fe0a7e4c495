#pragma once
// The names SQLite's unix file layer gives a database file and the journals
// beside it, for code that opens them through the layer itself: the full path
// as the layer's xFullPathname makes it (absolute, symbolic links resolved),
// laid out as its xOpen expects a database name.
//
// The layer holds names of at most mxPathname bytes in buffers of that size.
// As the engine does before it opens a database, a file whose journal name
// (its path and "-journal") would not fit is refused, with a reason that says
// the path is too long, and which long path a short one leads to through a
// symbolic link.
#include <string>

class DatabaseFileName {
public:
    explicit DatabaseFileName(const std::string& path);
    // Files opened under these names must be closed first.
    ~DatabaseFileName();
    DatabaseFileName(const DatabaseFileName&) = delete;
    DatabaseFileName& operator=(const DatabaseFileName&) = delete;

    // Null when the layer cannot name the file; Error() tells why.
    const char* Database() const { return Name; }
    const char* Journal() const;
    const char* Wal() const;
    bool TooLong() const { return PathTooLong; }
    const std::string& Error() const { return Reason; }

private:
    const char* Name = nullptr;  // from sqlite3_create_filename
    bool PathTooLong = false;
    std::string Reason;
};
