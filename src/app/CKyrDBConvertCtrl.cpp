#include "app/CKyrDBConvertCtrl.h"

#include "app/DBConvertView.h"
#include "db/CBaseKyrDataManager.h"
#include "platform/MessageBox.h"

#include <filesystem>

bool CKyrDBConvertCtrl::Run(CBaseKyrDataManager& manager, DBConvertView& view, const std::string& oldTableFile) {
    bool tests = true;
    if (!view.Execute(tests)) return false;
    view.ShowRunning();
    const OldImportCallbacks callbacks{[&](const std::string& text) { view.UpdateProgressText(text); },
                                       [&](int position, int maximum) { view.UpdateProgress(position, maximum); }};
    OldImportResult result;
    const std::string folder = (std::filesystem::path(oldTableFile).parent_path() / "").string();
    const bool whole = manager.ImportOldDatabase(folder, callbacks, tests, result);
    view.Finish();
    // Shown once the dialog is gone, so that the message is not hidden behind it.
    if (!whole) platform::MessageBox(result.Error, "Nimbara", platform::MbButtons::Ok, platform::MbIcon::Error);
    return true;
}
