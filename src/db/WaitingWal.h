#pragma once
// The WAL of a connection to a file in WAL mode, and what waits in it. A save
// leaves pages there when another connection reads the file, since the WAL
// cannot be emptied under a reader; they stay until no reader blocks it.
//
// The engine finds a database's WAL and index ("-wal", "-shm") by name, and
// the next open plays whatever that WAL holds into the file at the path. So
// once the file at the path is another (moved away, or another put over it),
// the pair the connection holds is moved aside at the first look, under names
// no connection takes for side files: whoever opens the file now at the path
// gets a pair of its own, and nothing written for the file the connection has
// open reaches it. From then on only what was moved is touched: its saves go
// into the file the connection has open once no reader blocks them, and the
// moved files are then removed; the user is told where they are when a
// reader keeps them. A "-wal" or "-shm" at the path that is not the one the
// connection holds is never touched; nor is the connection's own pair once
// another program uses it for the file now at the path (it opened that file
// before the first look), or once it could not be moved: the pair is then
// that file's, since whoever opens that file from then on writes into it,
// and the user is told when saves stay in it.
#include "db/WatchedFiles.h"

#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <string>
#include <unistd.h>

namespace db {

class WaitingWal {
public:
    // After each commit in WAL mode: whether its emptying left pages.
    void Committed(bool emptied) { Waits = !emptied; }
    bool Waiting() const { return Waits; }
    // True once the connection's pair serves the file now at the path.
    bool Left() const { return State == Where::Left; }
    // At a look that finds the file at `path` replaced, before the WAL is
    // emptied: moves aside what of `held` still lies at the path. False when
    // nothing is to be emptied any more: another program uses the pair for
    // the file now at the path, or it could not be moved; it is left to that
    // file, and nothing of it is touched any more.
    bool SetAside(const std::string& path, const HeldFiles& held);
    // After a try to empty the WAL (or none, when SetAside said so):
    // `replaced` when the file at the path is no longer the one open. The
    // text to tell the user, once, when saves wait in the pair that was moved
    // aside (a reader keeps them) or that could not be moved.
    std::optional<std::string> Tried(const std::string& path, bool emptied, bool replaced);
    // When the connection is closed, after its last try: a pair set aside
    // that holds no saves goes.
    void Closing();
    // At a look that finds the file the connection holds back at its path
    // while its pair is set aside: whether the file was opened there again
    // since (a new "-wal" or "-shm" lies at the path). Emptying the pair set
    // aside would then write pages into the file under that WAL, which holds
    // newer ones: what waits stays aside. The text to tell, once.
    bool OpenedAgainAtPath(const std::string& path) const;
    std::optional<std::string> KeptAside(const std::string& path);

    // Runs at each step of moving aside and removing, when set: a test stops
    // the program there.
    static inline void (*StopPoint)(const char* step) = nullptr;
    static void At(const char* step) {
        if (StopPoint) StopPoint(step);
    }
    // The system's calls that move a file: a test refuses them, as file
    // systems that cannot rename without replacing (or link) do.
    static inline int (*RenameCall)(int, const char*, int, const char*, unsigned) = &::renameat2;
    static inline int (*LinkCall)(int, const char*, int, const char*, int) = &::linkat;

private:
    struct Moved {
        std::string Name;  // where it went; empty while at the path
        FileId Id;
    };
    static std::string FreeSuffix(const std::string& path);
    static bool MoveAside(Moved& moved, const std::string& name, const std::string& suffix, FileId held,
                          const char* step, int& error);
    static bool MoveOurs(const std::string& from, const std::string& to, FileId ours, int& error);
    static bool LinkOurs(const std::string& from, const std::string& to, FileId ours, int& error);
    static bool HoldsSaves(const std::string& name, FileId id);
    void RemoveAside();

    enum class Where { AtPath, Aside, Left };
    Where State = Where::AtPath;
    bool Waits = false;
    bool Told = false;
    bool ToldKept = false;
    int Unmoved = 0;  // the system's reason when the pair could not be moved aside
    Moved Wal, Shm;
};

}  // namespace db
