/*
 * Backs the copying dialog. It keeps up to five recent target files in the settings and opens one
 * of them as the target, with a data manager of its own. It copies data between that target and
 * the open database in the direction that the action names. Recent, Selected, TargetFile and
 * TargetManager are kept in step: SelectOpenTarget runs after every open attempt, so the selected
 * index always points at the open target's entry or is -1 with nothing open.
 */
#include "app/CKyrSyncCtrl.h"

#include "app/PasswordPrompt.h"
#include "app/SettingsSaving.h"
#include "db/CKyrBDataManager.h"
#include "db/CKyrDatabaseCopier.h"
#include "db/CKyrDatabase_BDE.h"
#include "db/DatabaseEvents.h"
#include "db/DatabaseOpener.h"
#include "model/Settings.h"
#include "platform/MessageBox.h"
#include "platform/StringTable.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

using platform::FormatStr;
using platform::LoadStr;
using platform::MbButtons;
using platform::MbIcon;

namespace {

// The five slots of the settings' get and set calls for the sync databases.
constexpr std::size_t kRecentFiles = 5;

void ShowError(const std::string& text) {
    platform::MessageBox(text, "Nimbara", MbButtons::Ok, MbIcon::Error);
}

// With an error code, a missing file or a failed check gives false instead of throwing. Links and
// relative spellings of the same file still compare equal.
bool SameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    return std::filesystem::equivalent(a, b, ec);
}

// Sorts the children at every level by their text. std::string comparison is by bytes, so it is
// case-sensitive.
void SortTree(CKyrSyncCtrl::TreeNode& node) {
    std::sort(node.Children.begin(), node.Children.end(),
              [](const auto& a, const auto& b) { return a.Text < b.Text; });
    for (auto& child : node.Children) SortTree(child);
}

const char* ActionFailure(CKyrSyncCtrl::Action action) {
    switch (action) {
        case CKyrSyncCtrl::Action::Synchronise: return "Virhe synkronoidessa!";
        case CKyrSyncCtrl::Action::Export: return "Virhe tiedon viennissä";
        case CKyrSyncCtrl::Action::Import: return "Virhe tiedon tuonnissa";
    }
    return "";
}

}  // namespace

// Empty slots and files that no longer exist are skipped, so later entries move up. If the first
// file fails to open, SelectOpenTarget leaves Selected at -1.
CKyrSyncCtrl::CKyrSyncCtrl(CKyrBDataManager& current, Settings& settings, PasswordPrompt& passwords)
    : Current(current), settings_(settings), passwords_(passwords) {
    std::string files[kRecentFiles];
    settings_.GetSyncDatabases(files[0], files[1], files[2], files[3], files[4]);
    for (const std::string& file : files) {
        std::error_code ec;
        if (!file.empty() && std::filesystem::exists(file, ec)) Recent.push_back(file);
    }
    if (!Recent.empty()) Select(0);
}

CKyrSyncCtrl::~CKyrSyncCtrl() {
    SaveRecentFiles();
    TargetManager.reset();
    // The open database stayed attached beside the target; attaching it again
    // would skip what other programs wrote meanwhile.
    DatabaseEvents& events = DatabaseEvents::GetInstance();
    if (!events.IsAttached(Current.GetDatabase())) events.Attach(Current.GetDatabase());
}

// Slots past the list's end are written as empty strings, so entries that were dropped from a
// shortened list are cleared in the settings too.
void CKyrSyncCtrl::SaveRecentFiles() {
    std::string files[kRecentFiles];
    for (std::size_t i = 0; i < kRecentFiles && i < Recent.size(); ++i) files[i] = Recent[i];
    settings_.SetSyncDatabases(files[0], files[1], files[2], files[3], files[4]);
    SaveSettings(settings_);
}

// A stored path "/home/u/db/kyr.db" gives "/home/u/db".
std::string CKyrSyncCtrl::BrowseFolder() const {
    return std::filesystem::path(settings_.GetDatabasePath()).parent_path().string();
}

// The path joins the list before it is opened, so a refused file still appears as an entry. With
// five entries, the one at index 0 is erased and the new path goes to the end.
bool CKyrSyncCtrl::Browse(const std::string& path) {
    if (Recent.size() >= kRecentFiles) Recent.erase(Recent.begin());
    if (std::find(Recent.begin(), Recent.end(), path) == Recent.end()) Recent.push_back(path);
    const bool opened = OpenTargetDatabase(path);
    SelectOpenTarget();
    return opened;
}

bool CKyrSyncCtrl::Select(int index) {
    // An index out of range changes neither the target nor the selection.
    if (index < 0 || index >= static_cast<int>(Recent.size())) return false;
    const bool opened = OpenTargetDatabase(Recent[static_cast<std::size_t>(index)]);
    SelectOpenTarget();
    return opened;
}

// The actions write into the open target, so the list shows that one as
// chosen, also after a file was refused. A target that browsing pushed off
// the list is closed: no entry would show it.
void CKyrSyncCtrl::SelectOpenTarget() {
    const auto it = std::find(Recent.begin(), Recent.end(), TargetFile);
    if (TargetManager && it != Recent.end()) {
        Selected = static_cast<int>(it - Recent.begin());
        return;
    }
    // This is reached when no target is open or when its file has left the list. All three members
    // are reset together, so HasTarget, TargetPath and SelectedIndex agree.
    TargetManager.reset();
    TargetFile.clear();
    Selected = -1;
}

bool CKyrSyncCtrl::OpenTargetDatabase(const std::string& path) {
    std::error_code ec;
    // A relative path is resolved against the working directory. If resolving fails, the parent is
    // empty and the folder check below reports the file.
    const std::filesystem::path folder = std::filesystem::absolute(path, ec).parent_path();
    if (!std::filesystem::is_directory(folder, ec)) {
        ShowError(LoadStr(7212) + " '" + path + "'. " + LoadStr(7213));
        return false;
    }
    // Copying the open database into itself is refused before any open is attempted.
    if (SameFile(path, Current.GetDatabase()->GetPath())) {
        ShowError(FormatStr(LoadStr(9802), {path}));
        return false;
    }
    std::unique_ptr<CKyrDatabase_BDE> database = OpenDatabase(path);
    if (!database) return false;
    // The new database is already open at this point, so a failed open earlier keeps the previous
    // target. The old manager goes first, so two targets are never held at once.
    TargetManager.reset();
    TargetManager = std::make_unique<CKyrBDataManager>(nullptr, std::move(database));
    TargetManager->UpgradeSchema();
    TargetFile = path;
    return true;
}

// Without a key, with the standard key, then with one typed password; only a
// key that does not fit leads on. A new file starts enciphered with the
// standard key, as the program's own database does.
std::unique_ptr<CKyrDatabase_BDE> CKyrSyncCtrl::OpenDatabase(const std::string& path) {
    std::vector<std::uint8_t> standard;
    // Without the standard key no file is touched at all.
    if (!settings_.GetDatabaseKey(standard)) {
        ShowError(settings_.DatabaseKeyError());
        return nullptr;
    }
    DatabaseOpener opener("Temp Kyr Database", standard, [this] { return TypedKey(passwords_); });
    std::unique_ptr<CKyrDatabase_BDE> database = opener.Open(path);
    if (!database) ShowError(opener.ErrorText());
    return database;
}

CKyrSyncCtrl::TreeNode CKyrSyncCtrl::TargetTree() const {
    TreeNode root;
    if (!TargetManager) return root;
    root = {TargetFile, 1, {}};
    for (const CKyrGroup& group : TargetManager->Groups()) {
        TreeNode node{group.Name, 2, {}};
        for (const CKyrPerson& person : group.Persons)
            node.Children.push_back({person.LastName + " " + person.FirstName, person.Sex == "M" ? 4 : 3, {}});
        root.Children.push_back(std::move(node));
    }
    SortTree(root);
    return root;
}

bool CKyrSyncCtrl::Copy(CKyrBDataManager& source, CKyrBDataManager& destination,
                        const std::function<void(const std::string&)>& progress, std::string& failures) {
    CKyrDatabaseCopier copier(source, destination);
    // Each report reads as "<7214> 2/5, <7215> 10/40", with the group and the person counted
    // against their totals.
    copier.SetProgressCallback([&](const CKyrDatabaseCopier::Progress& p) {
        if (progress)
            progress(LoadStr(7214) + " " + std::to_string(p.Group) + "/" + std::to_string(p.Groups) + ", " +
                     LoadStr(7215) + " " + std::to_string(p.Person) + "/" + std::to_string(p.Persons));
    });
    const CKyrDatabaseCopier::Result result = copier.Copy();
    // Each failure line gets its own newline, so the lines list under the heading that
    // ActionFailure gives.
    for (const std::string& line : result.Failures) failures += "\n" + line;
    return result.Ok();
}

// A failure of the import skips the export of a synchronisation; whatever was
// copied before it stays, and the caller reloads in any case.
bool CKyrSyncCtrl::Run(Action action, const std::function<void(const std::string&)>& progress) {
    if (!TargetManager) {
        platform::MessageBox(LoadStr(7216));
        return false;
    }
    // A Run called while another is still going returns false and does nothing.
    if (Busy) return false;
    Busy = true;
    std::string failures;
    try {
        bool ok = true;
        // Synchronise and Import first copy from the target into the open database. Synchronise
        // and Export then copy the other way. Export's own result is not checked; its failures
        // still land in the text.
        if (action != Action::Export) ok = Copy(*TargetManager, Current, progress, failures);
        if (ok && action != Action::Import) Copy(Current, *TargetManager, progress, failures);
    } catch (const std::exception& e) {
        // An exception from either copy ends the copying and is reported like a failure line. Busy
        // is still reset below.
        failures += std::string("\n") + e.what();
    }
    if (!failures.empty()) ShowError(ActionFailure(action) + failures);
    TargetManager->Reload();
    TargetManager->ReloadAll();
    Busy = false;
    return true;
}
