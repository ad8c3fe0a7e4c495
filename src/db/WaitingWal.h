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
// before the first look). A pair that could not be moved stays at the path,
// where whoever opens the file there reads and writes through it: it is
// emptied into the file the connection has open where it lies and begun anew,
// empty, so that it describes no file, but only while nothing else used it
// since the look; otherwise it is left to that file. When saves for the
// replaced file were still in it then, the user is told where they are as
// far as can be told: still in that WAL, which now holds another program's
// saves too; taken into the file now at the path by the program that began
// the WAL anew; or not known, once that WAL no longer lies there. The same
// holds for a pair left to another program that opened the file at the path
// before the look. When the connection is closed before a reader let the
// saves go, and nobody else used the pair, the user is told they stay in its
// WAL. Once empty, a pair set aside goes with the connection even where it
// could not be emptied (its index could only be read).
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
    // True once nothing of the connection's pair is touched any more: it
    // serves the file now at the path, or was begun anew there.
    bool Left() const { return State == Where::Left; }
    // At a look that finds the file at `path` replaced, before the WAL is
    // emptied: moves aside what of `held` still lies at the path. False when
    // nothing is to be emptied as set aside: another program uses the pair
    // for the file now at the path (it is left to that file), or it could not
    // be moved (Stuck).
    bool SetAside(const std::string& path, const HeldFiles& held);
    // True while the pair could not be moved and is to be emptied where it
    // lies, by Restart.
    bool Stuck() const { return State == Where::Stuck; }
    // At a look while the pair is stuck, with the engine kept from waiting:
    // whether it was emptied into the file `handle` has open and begun anew.
    // Found used by another program since the look, it is left to the file
    // at `path`.
    bool Restart(sqlite3* handle, const std::string& path);
    // After a try to empty the WAL (or none, when SetAside said so):
    // `replaced` when the file at the path is no longer the one open. The
    // text to tell the user, once, when saves wait in the pair that was moved
    // aside (a reader keeps them), or were left in one that could not be
    // moved, or was left to another program, since something else used it.
    std::optional<std::string> Tried(const std::string& path, bool emptied, bool replaced);
    // When the connection (`handle`) is closed, after its last try: a pair
    // set aside that holds no saves goes; the text to tell when saves stay
    // in a pair stuck at the path, since they reach the file there at its
    // next open.
    std::optional<std::string> Closing(const std::string& path, sqlite3* handle);
    // At a look that finds the file the connection holds back at its path
    // while its pair is set aside: whether the file was opened there again
    // since (a new "-wal" or "-shm" lies at the path). Emptying the pair set
    // aside would then write pages into the file under that WAL, which holds
    // newer ones: what waits stays aside. The text to tell, once.
    bool OpenedAgainAtPath(const std::string& path) const;
    std::optional<std::string> KeptAside(const std::string& path);
    // Whether `wal` is the WAL this connection moved aside and still holds.
    bool HoldsAside(FileId wal) const { return !Wal.Name.empty() && Wal.Id == wal; }

    // Runs at each step of moving aside and removing, the file layer's
    // removal of a WAL or index at the engine's close included, when set: a
    // test stops the program there.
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
                          const char* step, std::string& reason);
    static std::string Refused(int error);
    static bool HoldsSaves(const std::string& name, FileId id);
    std::string WalName(const std::string& path) const;
    std::string ShmName(const std::string& path) const;
    std::optional<std::string> Unmovable(const std::string& path);
    std::optional<std::string> UsedByAnother(const std::string& path, sqlite3* handle);
    void RemoveAside();

    enum class Where { AtPath, Aside, Stuck, Left };
    Where State = Where::AtPath;
    bool Waits = false;
    bool Told = false;
    bool ToldKept = false;
    std::string Unmoved;  // why the pair could not be moved aside
    std::optional<PairContent> LeftAs;  // what the pair stuck at the path held at the look
    PairRestart LastTry = PairRestart::NotNow;
    std::optional<std::string> ToTell;  // where the saves are, once the pair was left to another program
    Moved Wal, Shm;
};

}  // namespace db
