#include "db/WaitingWal.h"

#include "db/FileLocks.h"
#include "db/MoveAside.h"
#include "platform/SafeFile.h"
#include "platform/StringTable.h"

#include <cerrno>
#include <utility>
#include <sys/stat.h>

namespace db {

// The WAL first: killed between the two, the index left at the path only
// makes whoever opens the file there read the WAL it finds, and there is none
// of the connection's. Where the WAL cannot be moved, the index stays with
// it.
bool WaitingWal::SetAside(const std::string& path, const HeldFiles& held) {
    if (State != Where::AtPath) return State == Where::Aside;
    if (IndexUsedFor(held.Shm, FileAt(path))) {
        State = Where::Left;
        if (Waits) ToTell = platform::FormatStr(platform::LoadStr(9853), {path, path + "-wal"});
        return false;
    }
    const std::string suffix = FreeSuffix(path);
    if (MoveAside(Wal, path + "-wal", suffix, held.Wal, "moving the WAL aside", Unmoved) &&
        MoveAside(Shm, path + "-shm", suffix, held.Shm, "moving the index aside", Unmoved)) {
        State = Where::Aside;
        return true;
    }
    State = Where::Stuck;
    return false;
}

// What the pair held at the look is noted at the first try: what a program
// that opened the file at the path before then wrote into it counts as the
// replaced file's, as it does for a pair set aside.
bool WaitingWal::Restart(sqlite3* handle, const std::string& path) {
    if (!LeftAs) LeftAs = PairContentOf(handle);
    LastTry = LeftAs ? RestartPairLeftAtPath(handle, *LeftAs, WalName(path), ShmName(path)) : PairRestart::Changed;
    if (LastTry == PairRestart::Changed) {
        State = Where::Left;
        ToTell = LeftAs ? UsedByAnother(path, handle) : Unmovable(path);
    }
    return LastTry == PairRestart::Restarted;
}

// Saves in a pair stuck at the path are told only once they are sure to
// stay there: until then they are still to go into the file the connection
// has open.
std::optional<std::string> WaitingWal::Tried(const std::string& path, bool emptied, bool replaced) {
    if (emptied) {
        Waits = false;
        RemoveAside();
        if (replaced && State == Where::Stuck) State = Where::Left;
        return std::nullopt;
    }
    if (!replaced || Told) return std::nullopt;
    if (State == Where::Left) {
        Told = ToTell.has_value();
        return std::exchange(ToTell, std::nullopt);
    }
    if (State != Where::Aside || Wal.Name.empty() || !HoldsSaves(Wal.Name, Wal.Id)) return std::nullopt;
    Told = true;
    return platform::FormatStr(platform::LoadStr(9898), {path, Wal.Name, ShmName(path)});
}

// A pair set aside whose WAL holds nothing is of no use once the connection
// is gone, whether or not it could be emptied (its index may be another
// user's, which this one may only read). A pair stuck at the path whose
// locks another program held at the last try is in its use.
std::optional<std::string> WaitingWal::Closing(const std::string& path, sqlite3* handle) {
    if (State == Where::Aside && !HoldsSaves(Wal.Name, Wal.Id)) RemoveAside();
    if (State != Where::Stuck || Told) return std::nullopt;
    std::optional<std::string> text =
        LastTry == PairRestart::InUse && LeftAs ? UsedByAnother(path, handle) : Unmovable(path);
    Told = text.has_value();
    return text;
}

std::string WaitingWal::WalName(const std::string& path) const { return Wal.Name.empty() ? path + "-wal" : Wal.Name; }
std::string WaitingWal::ShmName(const std::string& path) const { return Shm.Name.empty() ? path + "-shm" : Shm.Name; }

// Saves stay in the pair that could not be moved aside, and nobody else used
// it: they reach the file at the path at its next open.
std::optional<std::string> WaitingWal::Unmovable(const std::string& path) {
    const std::string wal = WalName(path);
    if (!HoldsSaves(wal, Wal.Id)) return std::nullopt;
    return platform::FormatStr(platform::LoadStr(9899), {path, wal, Unmoved});
}

// Where the saves for the replaced file that were still in the pair stuck at
// the path are, once another program used it, as far as can be told: still
// in its WAL, as long as that lies there with the header it had (nobody
// began it anew, which only follows copying all of it into the file the
// beginner has open); taken into the file now at the path, where another
// program began it anew; not known, once it lies there no more (the engine
// removes it as it closes the file there, after copying it into that file;
// so may anybody). Nothing to tell when every save in it was copied into the
// replaced file before.
std::optional<std::string> WaitingWal::UsedByAnother(const std::string& path, sqlite3* handle) {
    if (!LeftAs->HoldsUncopiedSaves()) return std::nullopt;
    const std::string wal = WalName(path);
    int text = 9852;
    if (FileAt(wal) == Wal.Id) {
        const std::optional<PairContent> now = PairContentOf(handle);
        text = now && now->WalHeader == LeftAs->WalHeader ? 9850 : 9851;
    }
    return platform::FormatStr(platform::LoadStr(text), {path, wal, Unmoved});
}

bool WaitingWal::OpenedAgainAtPath(const std::string& path) const {
    return State == Where::Aside && (FileAt(path + "-wal") || FileAt(path + "-shm"));
}

std::optional<std::string> WaitingWal::KeptAside(const std::string& path) {
    if (ToldKept || Wal.Name.empty()) return std::nullopt;
    ToldKept = true;
    return platform::FormatStr(platform::LoadStr(9890), {path, Wal.Name, ShmName(path)});
}

// ".ersetzt" (numbered when taken by either file, a link leading nowhere
// included): a name that ends in neither "-wal" nor "-shm", so no open takes
// it for a side file.
std::string WaitingWal::FreeSuffix(const std::string& path) {
    std::string suffix = ".ersetzt";
    for (int n = 2; FileAt(path + "-wal" + suffix) || FileAt(path + "-shm" + suffix); ++n)
        suffix = ".ersetzt" + std::to_string(n);
    return suffix;
}

// False when the connection's file `held` still lies at `name`; `reason`
// then says why it could not be moved.
bool WaitingWal::MoveAside(Moved& moved, const std::string& name, const std::string& suffix, FileId held,
                           const char* step, std::string& reason) {
    if (!held || FileAt(name) != held) return true;
    At(step);
    moved.Id = held;
    int error = 0;
    if (!MoveWithoutReplacing(name, name + suffix, held, error, {RenameCall, LinkCall, &At})) {
        if (error) reason = Refused(error);
        return FileAt(name) != held;
    }
    moved.Name = name + suffix;
    return true;
}

// The system's reason; a new name another file took just then, in words.
std::string WaitingWal::Refused(int error) {
    return error == EEXIST ? platform::LoadStr(9891) : platform::FileErrorText(error);
}

// A WAL holds saves once it is longer than its header (32 bytes); an emptied
// one is cut to nothing.
bool WaitingWal::HoldsSaves(const std::string& name, FileId id) {
    struct stat st {};
    return id && ::lstat(name.c_str(), &st) == 0 && FileId{st.st_dev, st.st_ino} == id && st.st_size > 32;
}

// Emptied into the file the connection has open: nothing of them is needed.
// Only the files that were moved, should others have come under their names.
void WaitingWal::RemoveAside() {
    for (Moved* moved : {&Wal, &Shm}) {
        if (moved->Name.empty()) continue;
        int error = 0;
        RemoveIfOurs(moved->Name, Only(moved->Id),
                     moved == &Wal ? "removing the WAL set aside" : "removing the index set aside", error,
                     {RenameCall, LinkCall, &At});
        moved->Name.clear();
    }
}

}  // namespace db
