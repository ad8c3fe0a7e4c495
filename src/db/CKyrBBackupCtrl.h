#pragma once
// One zip backup of the database folder: lists the database files, names the
// archive by the date and time, lets the Zipper add the files on its worker
// while the progress window runs, and tells the user the outcome. A failed or
// cancelled backup leaves no archive behind. Lives for one backup.
#include "db/CaKyrDatabase.h"
#include "db/Zipper.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class CKyrBBackupCtrl;

// The progress window. RunModal shows it until Close and meanwhile calls the
// controller's Poll every few milliseconds on the GUI thread; a close request
// of the user calls Cancel and keeps waiting for the worker's end.
class BackupProgressView {
public:
    virtual ~BackupProgressView() = default;
    virtual void SetFullRange(std::uint64_t total) = 0;
    // A new current file, with its size.
    virtual void ShowFile(const std::string& name, std::uint64_t size) = 0;
    virtual void SetFileProgress(std::uint64_t done) = 0;
    virtual void SetFullProgress(std::uint64_t done) = 0;
    // 1 (OK) or 2 (Cancel), as Close was called.
    virtual int RunModal(CKyrBBackupCtrl& ctrl) = 0;
    virtual void Close(int result) = 0;
};

// A view without a window: polls until the end (tests, and callers with no GUI).
class WaitingBackupView : public BackupProgressView {
public:
    void SetFullRange(std::uint64_t) override {}
    void ShowFile(const std::string&, std::uint64_t) override {}
    void SetFileProgress(std::uint64_t) override {}
    void SetFullProgress(std::uint64_t) override {}
    int RunModal(CKyrBBackupCtrl& ctrl) override;
    void Close(int result) override { Result = result; }
    int Result = 0;
};

class CKyrBBackupCtrl {
public:
    explicit CKyrBBackupCtrl(BackupProgressView& view) : View(view) {}

    // The database the program has open, copied under a read transaction so
    // that its archived copy is consistent; the key of its connection (none
    // for a plain file).
    void SetLiveDatabase(const std::string& path, std::optional<std::vector<std::uint8_t>> key);
    // The same for the database object the program has open, whose WAL is
    // emptied as soon as the backup has ended: a save made while the copy
    // read it is kept there until no reader blocks it.
    void SetLiveDatabase(CaKyrDatabase& database);

    // Zips every regular "*.s3db" file of the folder (no subfolders), each as
    // one consistent state of its database, into
    // destination/"KyrDB30_Backup_at_yyyy_mm_dd_hh_nn_ss_zzz.zip". True only
    // when the archive was completed; each failure or cancel has been told in
    // one message, and the caller adds none.
    bool Backup(const std::filesystem::path& databaseFolder, const std::string& destination);

    // GUI thread, from the view: moves the gauges and ends the modal wait once
    // the worker has ended.
    void Poll();
    void Cancel() { Writer.Cancel(); }

    const std::filesystem::path& ArchiveName() const { return Archive; }
    // The archive name for a backup started at that local time.
    static std::string ArchiveFileName(const std::tm& local, int milliseconds);

private:
    struct Listing {
        std::vector<Zipper::Source> Files;
        std::uint64_t Total = 0;
    };
    Listing ListDatabaseFiles(const std::filesystem::path& folder) const;
    bool Refuse(const std::string& text);
    void OnProgress(const Zipper::Progress& progress);
    void OnFinished(int code);
    bool Complete(const std::filesystem::path& partial);

    BackupProgressView& View;
    Zipper Writer;
    std::filesystem::path Archive;
    std::string LivePath;
    std::optional<std::vector<std::uint8_t>> LiveKey;
    CaKyrDatabase* Live = nullptr;
    std::string ShownName;
    bool Reported = false;
};
