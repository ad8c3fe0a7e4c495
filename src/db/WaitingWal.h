#pragma once
// The saves of one connection that wait in the WAL of a file in WAL mode:
// the WAL cannot be emptied while another connection reads the file, so
// pages committed then stay there until no reader blocks it. The WAL lies
// beside the path, and the next open plays whatever it holds into the file
// at the path. So, once the file at the path is another while saves still
// wait (another program reads the replaced file; they may be that program's
// own, made for the replaced file), the WAL and its index are
// moved aside, under names no connection takes for a WAL, and the user is
// told where they are; the saves are still emptied into the file the
// connection has open once the reader is done, and the files set aside are
// then removed.
#include <optional>
#include <string>

namespace db {

class WaitingWal {
public:
    // After each commit in WAL mode: whether its emptying left pages.
    void Committed(bool emptied) { Waits = !emptied; }
    bool Waiting() const { return Waits; }
    // After a try to empty the WAL of the file open at `path`: `replaced`
    // when the file at the path is no longer the one open. The text to
    // tell the user, once, when the WAL had to be moved aside.
    std::optional<std::string> Tried(const std::string& path, bool emptied, bool replaced);

private:
    std::string MoveAside(const std::string& path);
    void RemoveAside();

    bool Waits = false;
    bool Told = false;
    std::string AsideWal, AsideShm;  // where the WAL and its index were moved; empty while at the path
};

}  // namespace db
