#pragma once
// The program's own backup held inside its read transaction of the live
// database while the program saves, as a save made during a backup in WAL
// mode happens: the copy keeps the WAL from being emptied.
#include "db/CKyrBBackupCtrl.h"
#include "db/CKyrDatabase_BDE.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <sqlite3.h>
#include <sys/stat.h>
#include <thread>

// Holds the program's own backup inside its read transaction until a save
// was made: the backup's worker waits at its first read of a page after
// page 1 from the database or its WAL (page 1 is read when the connection
// opens, the others only within the transaction), and the view makes the
// save on the program's thread meanwhile.
class SaveDuringBackup : public WaitingBackupView {
public:
    SaveDuringBackup(const std::filesystem::path& file, std::function<void()> save) : Save(std::move(save)) {
        self = this;
        struct stat st {};
        if (::stat(file.c_str(), &st) == 0) Inodes[0] = st.st_ino;
        if (::stat((file.string() + "-wal").c_str(), &st) == 0) Inodes[1] = st.st_ino;
        sqlite3_vfs* unix = sqlite3_vfs_find("unix");
        RealRead = reinterpret_cast<ReadCall>(unix->xGetSystemCall(unix, "pread"));
        unix->xSetSystemCall(unix, "pread", reinterpret_cast<sqlite3_syscall_ptr>(&HeldRead));
    }
    ~SaveDuringBackup() override {
        sqlite3_vfs* unix = sqlite3_vfs_find("unix");
        unix->xSetSystemCall(unix, "pread", reinterpret_cast<sqlite3_syscall_ptr>(RealRead));
    }
    int RunModal(CKyrBBackupCtrl& ctrl) override {
        while (Result == 0) {
            ctrl.Poll();
            if (Reading && !Saved) {
                Save();
                Saved = true;
            }
            if (Result == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return Result;
    }
    bool SavedWhileReading() const { return Saved; }

private:
    using ReadCall = ssize_t (*)(int, void*, size_t, off_t);
    static ssize_t HeldRead(int fd, void* out, size_t count, off_t offset) {
        struct stat st {};
        if (std::this_thread::get_id() != self->Program && !self->Reading &&
            offset >= CKyrDatabase_BDE::kPageSize && ::fstat(fd, &st) == 0 &&
            (st.st_ino == self->Inodes[0] || st.st_ino == self->Inodes[1])) {
            self->Reading = true;
            while (!self->Saved) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return self->RealRead(fd, out, count, offset);
    }
    static inline SaveDuringBackup* self = nullptr;
    std::function<void()> Save;
    std::thread::id Program = std::this_thread::get_id();
    ino_t Inodes[2] = {0, 0};
    ReadCall RealRead = nullptr;
    std::atomic<bool> Reading{false}, Saved{false};
};
