#pragma once
// Writes a zip archive of whole files on a worker thread, one 16384-byte block
// at a time, so that the GUI stays responsive and the user can stop it. The
// GUI thread polls the progress and the end; the worker never waits for it.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class Zipper {
public:
    // One database file to add, copied consistently while other programs write
    // to it: the open database (Key set, empty for a plain file) under a read
    // transaction of its own connection, in WAL mode as the state that
    // transaction sees; any other under SQLite's shared lock, together with the
    // journal of a save that was cut off ("<name>-journal"), or, for a file in
    // WAL mode, under the exclusive lock with its WAL ("<name>-wal") when it
    // has one.
    struct Source {
        std::string Path;  // full path; the process's current folder is never used
        std::string Name;  // the entry's name in the archive
        std::optional<std::vector<std::uint8_t>> Key;
    };
    struct Progress {
        std::string Name;
        std::uint64_t Done = 0;  // bytes of the current file written so far
        std::uint64_t Size = 0;  // the current file's size
        std::uint64_t Total = 0;  // bytes of all files written so far
    };

    enum Code {
        Ok = 0,
        CannotCreate = 1,
        CannotClose = 2,
        CannotStartEntry = 3,
        CannotOpen = 5,
        ReadFailed = 6,
        WriteFailed = 7,
        Cancelled = 10,
        CannotStartWorker = 11,
    };

    static constexpr std::size_t kBlockSize = 16384;

    Zipper() = default;
    // Stops and waits for the worker; an archive still open is closed.
    ~Zipper();
    Zipper(const Zipper&) = delete;
    Zipper& operator=(const Zipper&) = delete;

    // Creates (never appends to) the archive; false with code 1.
    bool OpenArchive(const std::string& name);
    // False with code 2 when the archive cannot be completed.
    bool CloseArchive();
    // Adds the files on a worker thread; false while a worker exists or with
    // code 11 when none can be started.
    bool Start(std::vector<Source> files);
    // Asks the worker to stop before its next block, also while it copies a
    // file under its lock, or at once while it waits for another program's
    // lock; does not wait.
    void Cancel() { CancelFlag = true; }
    // True once the worker has ended (its code is then final).
    bool Finished() const { return Done; }
    // Waits for the worker's end.
    void Wait();
    bool Running() const { return Worker.joinable(); }

    // Cancelled once a cancel was asked, whether it came before the first file,
    // during the work or after the last block; else the worker's code.
    int ErrorCode() const { return CancelFlag ? Cancelled : Error.load(); }
    // The engine's or the system's reason for the last failure, with the file.
    std::string ErrorText() const;
    Progress CurrentProgress() const;

private:
    void Run();
    bool AddFile(const Source& source);
    bool AddEntry(const Source& source, const std::string& name, std::FILE* file);
    bool AddStream(const Source& source, const std::string& name, std::FILE* file, std::uint64_t size);
    void Fail(int code, const std::string& text);
    void Report(const std::string& name, std::uint64_t done, std::uint64_t size);

    void* Archive = nullptr;  // minizip's zipFile
    std::thread Worker;
    std::vector<Source> Files;
    std::atomic<bool> CancelFlag{false};
    std::atomic<bool> Done{false};
    std::atomic<int> Error{Ok};
    mutable std::mutex Mutex;  // guards Shown and Reason
    Progress Shown;
    std::string Reason;
};
