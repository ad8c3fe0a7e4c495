#pragma once
// The files the engine keeps beside a database under the database's own name:
// "<name>-journal", "<name>-wal" and "<name>-shm". Anyone who may write into
// the folder (a shared folder) can put something else there under such a
// name, and a FIFO makes every open of it for reading wait for a writer for
// ever. Under these names only a regular file, or nothing, is accepted.
#include <string>

namespace DatabaseSideFiles {

// What keeps the side files of the database at `databasePath` from being
// used, in the user's words and naming the file at fault: one that is no
// regular file, or a journal or WAL that cannot be read. Empty when each is
// missing or a readable regular file. Nothing is waited on; the "-shm", on
// which the engine holds its locks, is looked at only, never opened (closing
// a descriptor of it would drop the locks of this process's connections).
std::string Problem(const std::string& databasePath);

// Opens a journal or WAL for reading without waiting on it: the descriptor
// of the regular file, or -1 with `reason` naming the file and what is wrong
// with it (`reason` empty when it is missing).
int OpenForReading(const std::string& path, std::string& reason);

// The file at `path`, one of the database's, cannot be read: why, naming it.
std::string Unreadable(const std::string& path, int error);

// Why the engine may not open, as the journal or WAL named `name` (`flags` as
// the engine passes them), what lies there: it is no regular file, told as
// at the start, naming it. Empty when it is a regular file, or missing. The
// program's file layer refuses such an open as a file that cannot be opened,
// so a FIFO made while a file is open fails the statement that meets it
// rather than hanging it.
std::string RefusedSideFile(const char* name, int flags);

// The journal at `journal` names `named` as the super-journal of a
// transaction over several databases, which this program never writes: why
// it is not played back, naming both.
std::string NamesASuperJournal(const std::string& journal, const std::string& named);

// The database file at `database` can be neither opened nor made (`error` an
// errno value): why, naming it and, when it is missing, its folder.
std::string Unopened(const std::string& database, int error);

// The journal or WAL at `path` cannot be made in its folder (`error` the
// system's reason, or 0 when this user may not write there): why, naming it;
// the folder to be allowed to write in, when that is the reason.
std::string NotCreated(const std::string& path, int error);

// The "-shm" at `shm` of a database in WAL mode can be neither made nor
// opened (`error` the system's reason for the first try): why, naming it;
// the folder to be allowed to write in, when that is the reason. The file is
// looked at only, never opened.
std::string ShmUnopened(const std::string& shm, int error);

// The journal at `journal`, which holds no cut-off save, is there and this
// user may not write it (`error` the system's reason): why, naming it; it
// may be removed.
std::string JournalNotWritable(const std::string& journal, int error);

// The database file at `database` was opened for reading only: why it cannot
// be written, naming it.
std::string ReadOnly(const std::string& database);

// The database file at `database` was opened for writing, yet the engine
// refused a save as read-only: its "-wal" or "-shm" is there and this user
// may only read it (another user's, left by a program of theirs). Why,
// naming that file; empty when this user may write each that is there. The
// files are looked at only, never opened.
std::string SideFileReadOnly(const std::string& database);

// The same refusal, but each side file there may be written now: the engine
// still holds the "-shm" as it opened it before, for reading only, while
// another connection of the program uses the file. True when the "-wal" and
// "-shm" are there and this user may write them and the database file;
// HeldReadOnly names the "-shm".
bool HeldFromBefore(const std::string& database);
std::string HeldReadOnly(const std::string& database);

// The database file at `database` was moved or replaced on disk while it was
// open, so the engine writes nothing into it: why, naming it.
std::string Replaced(const std::string& database);

// One of the engine's temporary files cannot be made in `folder` (`error`
// the system's reason): why, naming the folder.
std::string TemporaryNotCreated(const std::string& folder, int error);

// The journal at `journal` of a save to `database` that was cut off must
// bring the file back, but this user may not change `unwritable` (the file,
// the journal or their folder): why, naming all three.
std::string NotRolledBack(const std::string& database, const std::string& journal, const std::string& unwritable);

// Whether this user may delete the journal at `journal` once it is played
// back: may write in its folder.
bool MayDeleteFrom(const std::string& journal);

}  // namespace DatabaseSideFiles
