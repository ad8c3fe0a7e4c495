#pragma once
// A database file without a name, in the program's temporary folder, that the
// engine writes through the codec: the engine's backup, which copies a
// database page by page, needs a file it can open by name, and a named copy of
// an enciphered database would stay behind when the program is killed in the
// middle of it. This one vanishes with the object, or with the process.
#include <cstdio>
#include <memory>
#include <string>

class TemporaryDatabaseFile {
public:
    TemporaryDatabaseFile();
    ~TemporaryDatabaseFile();
    TemporaryDatabaseFile(const TemporaryDatabaseFile&) = delete;
    TemporaryDatabaseFile& operator=(const TemporaryDatabaseFile&) = delete;

    // False when no temporary file could be made; Error tells why.
    bool IsOpen() const;
    // The file's name and the codec's file system that serves it, for
    // sqlite3_open_v2 (read-write, never create); valid while this object
    // lives. Nothing but the database itself opens: no journal.
    const std::string& Name() const { return Name_; }
    static const char* FileSystem();
    // The errno of the last write the system refused, or of the failed
    // making of the file; 0 when none.
    int Error() const;
    // The bytes written, to be read from their start; the file now goes with
    // the stream. Null (Error set) when it cannot be handed over. Only after
    // every connection to it was closed.
    std::FILE* Release();

    struct State;

private:
    std::string Name_;
    std::shared_ptr<State> State_;
};
