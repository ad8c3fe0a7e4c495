#include "app/CKyrBMainCtrl.h"

#include "app/MainView.h"
#include "model/Settings.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/StringTable.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

using platform::LoadStr;

CKyrBMainCtrl::CKyrBMainCtrl(MainView* form, Settings& settings, PasswordPrompt& passwords)
    : Form(form), settings_(settings), passwords_(passwords) {
    std::string path = settings_.GetDatabasePath();
    // The settings supply the default path when the file names none; an empty
    // value written into the file falls back to it here and is saved at once.
    if (path.empty()) {
        path = platform::DefaultDatabasePath().string();
        settings_.SetDatabasePath(path);
        settings_.Save();
    }
    if (!PrepareDatabaseFolder(path)) return;
}

CKyrBMainCtrl::~CKyrBMainCtrl() = default;

// The folder must exist before the database file can be made in it. The user is
// asked first; a refusal ends the start without any further message.
bool CKyrBMainCtrl::PrepareDatabaseFolder(const std::string& path) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::error_code ec;
    if (std::filesystem::is_directory(folder, ec)) return true;
    const std::string shown = (folder / "").string();
    const auto answer = platform::MessageBox(
        LoadStr(7072) + "\n" + shown + "\n" + LoadStr(7073), "Nimbara", platform::MbButtons::YesNo,
        platform::MbIcon::Question);
    if (answer != platform::MbResult::Yes) {
        Terminate();
        return false;
    }
    // All missing levels: on a fresh system even the data folder above the
    // default database folder does not exist yet.
    std::filesystem::create_directories(folder, ec);
    if (ec || !std::filesystem::is_directory(folder))
        throw std::runtime_error(LoadStr(6516) + " " + shown + " " + LoadStr(6517));
    return true;
}

void CKyrBMainCtrl::SetAnalysisViewActive(bool) {}

bool CKyrBMainCtrl::EnableExport(bool enable) {
    if (Form) Form->SetExportEnabled(enable);
    return true;
}

bool CKyrBMainCtrl::EnablePrint(bool enable) {
    if (Form) Form->SetPrintEnabled(enable);
    return true;
}

// Copying between database files comes with the data manager.
void CKyrBMainCtrl::SynchronizeDatabases() {}

void CKyrBMainCtrl::RefreshStatusBar() {
    if (Form) Form->InvalidateStatusBar();
}

void CKyrBMainCtrl::ShowWebImportButton() {
    if (Form) Form->ShowWebImportButton();
}

void CKyrBMainCtrl::ShowSettings() {
    if (Form) Form->RunSettingsDialog(Database());
}

bool CKyrBMainCtrl::GetSelectedGroupName(std::string&) const { return false; }
bool CKyrBMainCtrl::GetSelectedPersonName(std::string&) const { return false; }
bool CKyrBMainCtrl::GetSelectedTestName(std::string&) const { return false; }
std::string CKyrBMainCtrl::GetLastImportTimeText() const { return "00:00:00"; }
