// The main window's commands beside the browser's: another database file,
// and print, preview and export of the docked analysis view.
#include "app/CKyrBMainCtrl.h"
#include "app/PasswordPrompt.h"
#include "app/SettingsSaving.h"
#include "app/MainView.h"
#include "browser/CKyrBDBBrowserCtrl.h"
#include "db/CKyrBDataManager.h"
#include "db/DatabaseOpener.h"
#include "model/Settings.h"
#include "platform/MessageBox.h"
#include "platform/StringTable.h"
#include "web/link/CKyrWebCtrl.h"

#include <QCursor>
#include <QGuiApplication>

#include <filesystem>

using platform::LoadStr;

// --- Another database file ---------------------------------------------------------

bool CKyrBMainCtrl::ChangeDatabase() {
    if (!BrowserCtrl || !Form) return false;
    if (IsSendingToWebService()) {
        platform::MessageBox(LoadStr(9578), "Nimbara", platform::MbButtons::Ok, platform::MbIcon::Information);
        return false;
    }
    const bool timer = BrowserCtrl->TriggerTimerEnabled();
    BrowserCtrl->EnableTriggerTimer(false);
    const std::string folder = std::filesystem::path(settings_.GetDatabasePath()).parent_path().string();
    const std::string file = Form->ChooseDatabaseFile(folder);
    const bool changed = !file.empty() && SwitchDatabase(file);
    BrowserCtrl->EnableTriggerTimer(timer);
    return changed;
}

// The new file gets a data manager of its own; the old one is given up only
// once the new file is open, and the program goes on with it.
bool CKyrBMainCtrl::SwitchDatabase(const std::string& path) {
    if (!DataManager || !BrowserCtrl) return false;
    const auto refuse = [](const std::string& message) {
        platform::MessageBox(message + "\n" + LoadStr(9640), "Nimbara", platform::MbButtons::Ok,
                             platform::MbIcon::Error);
        return false;
    };
    if (IsSendingToWebService()) return refuse(LoadStr(9578));
    // The path goes into the settings, which could not hold it: the next start
    // would look for another file and offer to make it. The default file needs
    // no path there: a start finds it without.
    if (const std::string refusal = Settings::DatabasePathRefusal(path); !refusal.empty()) return refuse(refusal);
    std::vector<std::uint8_t> standard;
    if (!settings_.GetDatabaseKey(standard)) return refuse(settings_.DatabaseKeyError());
    DatabaseOpener opener("Kyr Database v.2.0", standard, [this] { return TypedKey(passwords_); });
    opener.UseHeldKey(DataManager->GetDatabase()->CopyKey());
    std::unique_ptr<CKyrDatabase_BDE> database = opener.Open(path);
    if (!database) return refuse(opener.ErrorText());
    if (qGuiApp) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    auto next = std::make_unique<CKyrBDataManager>(nullptr, std::move(database));
    if (qGuiApp) QGuiApplication::restoreOverrideCursor();
    if (const std::string missing = ChangeLogMissing(*next); !missing.empty()) return refuse(missing);
    if (qGuiApp) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    std::unique_ptr<CKyrBDataManager> old = std::move(DataManager);
    DataManager = std::move(next);
    old->SetBrowser(nullptr);
    BrowserCtrl->ChangeDataManager(DataManager.get(), MakeWebLink());  // the link follows the new file
    const std::size_t waiting = old->NetworkSendCache.size();  // with what the old link handed back
    const std::size_t refused =
        CKyrWebCtrl::GetInstance()->RefusedAmong(old->GetDatabase()->GetPath(), old->NetworkSendCache);
    old.reset();
    if (qGuiApp) QGuiApplication::restoreOverrideCursor();
    const std::string left = settings_.GetDatabasePath();
    settings_.SetDatabasePath(path);
    SaveSettings(settings_);
    if (waiting > 0 && !SameFile(left, path)) TellWritesLeftWaiting(left, waiting, refused);
    return true;
}

// The web writes kept in a file wait there: nothing goes out for them until
// that file is open again, and nothing of those the service refused since the
// start (`refused` of them) until the next start, as their message said.
void CKyrBMainCtrl::TellWritesLeftWaiting(const std::string& file, std::size_t count, std::size_t refused) {
    std::string text = platform::FormatStr(LoadStr(9668), {file, std::to_string(count)});
    if (refused > 0) text += "\n\n" + platform::FormatStr(LoadStr(9663), {std::to_string(refused)});
    platform::MessageBox(text, "Nimbara", platform::MbButtons::Ok, platform::MbIcon::Information);
}

bool CKyrBMainCtrl::SameFile(const std::string& a, const std::string& b) {
    std::error_code failed;
    return std::filesystem::equivalent(a, b, failed) || a == b;
}

bool CKyrBMainCtrl::IsSendingToWebService() const { return BrowserCtrl && BrowserCtrl->IsWebSendRunning(); }

void CKyrBMainCtrl::CancelWebSend() {
    if (BrowserCtrl) BrowserCtrl->CancelWebSend();
}

// --- Forwarded commands ---------------------------------------------------------------

void CKyrBMainCtrl::Print() {
    if (BrowserCtrl) BrowserCtrl->PrintAnalysis();
}

void CKyrBMainCtrl::PrintPreview() {
    if (BrowserCtrl) BrowserCtrl->PreviewAnalysis();
}

void CKyrBMainCtrl::ExportData() {
    if (BrowserCtrl) BrowserCtrl->ExportAnalysis();
}

int CKyrBMainCtrl::GetSelectionKind() const { return BrowserCtrl ? BrowserCtrl->GetSelectionKind() : 0; }
