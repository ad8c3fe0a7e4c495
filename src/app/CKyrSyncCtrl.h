#pragma once
// The logic of the copying dialog: the recently used target files, opening a
// target (plain, standard key or password) with a data manager of its own,
// its groups and persons as a tree, and the three actions between the open
// database and the target. Holds no widget; TSyncForm shows it.
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CKyrBDataManager;
class CKyrDatabase_BDE;
class PasswordPrompt;
class Settings;

class CKyrSyncCtrl {
public:
    enum class Action { Synchronise, Export, Import };

    // One node of the target's tree: the file, its groups, their persons.
    struct TreeNode {
        std::string Text;
        int ImageIndex = 0;  // 1 file, 2 group, 3 woman, 4 man
        std::vector<TreeNode> Children;
    };

    // Reads the recent files that still exist and opens the first as the target.
    CKyrSyncCtrl(CKyrBDataManager& current, Settings& settings, PasswordPrompt& passwords);
    // Saves the recent files, closes the target and lets the change events
    // watch the open database again.
    ~CKyrSyncCtrl();
    CKyrSyncCtrl(const CKyrSyncCtrl&) = delete;
    CKyrSyncCtrl& operator=(const CKyrSyncCtrl&) = delete;

    const std::vector<std::string>& RecentFiles() const { return Recent; }
    // The entry of the open target; -1 when none is open.
    int SelectedIndex() const { return Selected; }
    // A file chosen by browsing joins the list (at most five: the oldest goes
    // first) and is opened.
    bool Browse(const std::string& path);
    // The list's entry chosen. Whether the file is opened or refused, the
    // selected entry is then the open target's.
    bool Select(int index);
    // Opens the file as the new target; on any failure the message has been
    // shown and the previous target stays.
    bool OpenTargetDatabase(const std::string& path);

    // Where browsing starts: the folder of the open database in the settings.
    std::string BrowseFolder() const;

    bool HasTarget() const { return TargetManager != nullptr; }
    const std::string& TargetPath() const { return TargetFile; }
    CKyrBDataManager* Target() const { return TargetManager.get(); }
    // Null-text root when no target is open.
    TreeNode TargetTree() const;

    // Runs the action; false with a message when no target is open. Progress
    // texts go to `progress`, once per person.
    bool Run(Action action, const std::function<void(const std::string&)>& progress);
    bool Running() const { return Busy; }

private:
    std::unique_ptr<CKyrDatabase_BDE> OpenDatabase(const std::string& path);
    bool Copy(CKyrBDataManager& source, CKyrBDataManager& destination,
              const std::function<void(const std::string&)>& progress, std::string& failures);
    void SaveRecentFiles();
    void SelectOpenTarget();

    CKyrBDataManager& Current;
    Settings& settings_;
    PasswordPrompt& passwords_;
    std::vector<std::string> Recent;
    int Selected = -1;
    std::string TargetFile;
    std::unique_ptr<CKyrBDataManager> TargetManager;
    bool Busy = false;
};
