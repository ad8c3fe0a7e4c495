#include "db/CKyrBBackupCtrl.h"

#include "platform/MessageBox.h"
#include "platform/StringTable.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <thread>

using platform::FormatStr;
using platform::LoadStr;
using platform::MbButtons;
using platform::MbIcon;

int WaitingBackupView::RunModal(CKyrBBackupCtrl& ctrl) {
    while (Result == 0) {
        ctrl.Poll();
        if (Result == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return Result;
}

void CKyrBBackupCtrl::SetLiveDatabase(const std::string& path, std::optional<std::vector<std::uint8_t>> key) {
    LivePath = path;
    LiveKey = key ? std::move(key) : std::vector<std::uint8_t>{};
}

void CKyrBBackupCtrl::SetLiveDatabase(CaKyrDatabase& database) {
    SetLiveDatabase(database.GetPath(), database.CopyKey());
    Live = &database;
}

std::string CKyrBBackupCtrl::ArchiveFileName(const std::tm& local, int milliseconds) {
    char text[64];
    std::snprintf(text, sizeof text, "KyrDB30_Backup_at_%04d_%02d_%02d_%02d_%02d_%02d_%03d.zip",
                  local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                  local.tm_sec, milliseconds);
    return text;
}

namespace {

bool IsDatabaseFile(const std::filesystem::directory_entry& entry) {
    std::error_code ec;
    if (!entry.is_regular_file(ec)) return false;
    std::string ext = entry.path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".s3db";
}

std::string NowArchiveName() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    return CKyrBBackupCtrl::ArchiveFileName(local, static_cast<int>(ms));
}

bool SameFile(const std::filesystem::path& a, const std::string& b) {
    std::error_code ec;
    return !b.empty() && std::filesystem::equivalent(a, b, ec);
}

}  // namespace

// Every regular database file, whatever its permissions or attributes, in name
// order. The journal beside one is added by the Zipper when, under the file's
// lock, it turns out to be the journal of a save that was cut off.
CKyrBBackupCtrl::Listing CKyrBBackupCtrl::ListDatabaseFiles(const std::filesystem::path& folder) const {
    Listing list;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (!IsDatabaseFile(entry)) continue;
        Zipper::Source source{entry.path().string(), entry.path().filename().string(), std::nullopt};
        if (SameFile(entry.path(), LivePath)) source.Key = LiveKey;
        list.Total += entry.file_size(ec);
        list.Files.push_back(std::move(source));
    }
    std::sort(list.Files.begin(), list.Files.end(),
              [](const Zipper::Source& a, const Zipper::Source& b) { return a.Name < b.Name; });
    return list;
}

bool CKyrBBackupCtrl::Refuse(const std::string& text) {
    platform::MessageBox(text, LoadStr(7096), MbButtons::Ok, MbIcon::Error);
    return false;
}

bool CKyrBBackupCtrl::Backup(const std::filesystem::path& databaseFolder, const std::string& destination) {
    if (destination.empty()) return Refuse(LoadStr(9800));
    // The worker's connection opens the file at the path: should it have been
    // replaced, the look sets aside the pair the program holds first, which
    // that connection would take for the new file's.
    if (Live) Live->EmptyWaitingWal();
    const Listing list = ListDatabaseFiles(databaseFolder);
    if (list.Files.empty()) return Refuse(FormatStr(LoadStr(9801), {databaseFolder.string()}));
    View.SetFullRange(list.Total);

    // Written under a name of its own and renamed once complete, so that no
    // archive under the backup's name is ever partial, not even after a crash.
    Archive = std::filesystem::path(destination) / NowArchiveName();
    const std::filesystem::path partial = Archive.string() + ".part";
    if (!Writer.OpenArchive(partial.string())) {
        platform::ShowMessage(LoadStr(6523) + "\n" + Writer.ErrorText());
        return false;
    }
    if (!Writer.Start(list.Files)) {
        platform::ShowMessage(LoadStr(6524));
        Writer.CloseArchive();
        std::error_code ec;
        std::filesystem::remove(partial, ec);
        return false;
    }
    const int result = View.RunModal(*this);
    Writer.Wait();
    if (Live) Live->EmptyWaitingWal();  // before a message can keep the program waiting
    if (result == 1 && Complete(partial)) {
        platform::MessageBox(LoadStr(7095) + ":\n" + Archive.string(), LoadStr(7096), MbButtons::Ok,
                             MbIcon::Information);
        return true;
    }
    Writer.CloseArchive();
    std::error_code ec;
    std::filesystem::remove(partial, ec);
    return false;
}

bool CKyrBBackupCtrl::Complete(const std::filesystem::path& partial) {
    if (!Writer.CloseArchive()) return Refuse(LoadStr(6523) + "\n" + Archive.string() + ": " + Writer.ErrorText());
    std::error_code ec;
    std::filesystem::rename(partial, Archive, ec);
    if (!ec) return true;
    return Refuse(LoadStr(6523) + "\n" + Archive.string() + ": " + ec.message());
}

void CKyrBBackupCtrl::Poll() {
    if (Reported) return;
    const bool finished = Writer.Finished();  // before the progress, so the last block is shown
    OnProgress(Writer.CurrentProgress());
    if (!finished) return;
    Reported = true;
    Writer.Wait();
    OnFinished(Writer.ErrorCode());
}

void CKyrBBackupCtrl::OnProgress(const Zipper::Progress& progress) {
    if (progress.Name.empty()) return;
    if (progress.Name != ShownName) {
        ShownName = progress.Name;
        View.ShowFile(progress.Name, progress.Size);
    }
    View.SetFileProgress(progress.Done);
    View.SetFullProgress(progress.Total);
}

void CKyrBBackupCtrl::OnFinished(int code) {
    if (code == Zipper::Ok) {
        View.Close(1);
        return;
    }
    if (code == Zipper::Cancelled) {
        platform::MessageBox(LoadStr(7097), LoadStr(7096), MbButtons::Ok, MbIcon::Information);
    } else {
        const std::string reason = Writer.ErrorText();
        platform::MessageBox(LoadStr(6525) + ": " + std::to_string(code) + (reason.empty() ? "" : "\n" + reason),
                             LoadStr(7096), MbButtons::Ok, MbIcon::Error);
    }
    View.Close(2);
}
