/*
 * Runs the import of the old database as the user starts it. The view first asks for the options
 * modally. The dialog then stays on screen with its progress while the data manager imports from
 * the folder of the chosen table file. It is closed before any closing message. RunningDialog ties
 * the dialog's close to the scope, so an exception out of the import still takes it off the
 * screen.
 */
#include "app/CKyrDBConvertCtrl.h"

#include "app/DBConvertView.h"
#include "db/CBaseKyrDataManager.h"
#include "platform/MessageBox.h"
#include "platform/StringTable.h"

#include <filesystem>
#include <utility>

namespace {

// The dialog leaves the screen, and the busy cursor with it, on every way out.
class RunningDialog {
public:
    explicit RunningDialog(DBConvertView& view) : View(view) { View.ShowRunning(); }
    ~RunningDialog() { Close(); }
    RunningDialog(const RunningDialog&) = delete;
    RunningDialog& operator=(const RunningDialog&) = delete;
    // Close can run twice, once directly and once from the destructor, and std::exchange lets
    // Finish run only on the first call.
    void Close() {
        if (std::exchange(Shown, false)) View.Finish();
    }

private:
    DBConvertView& View;
    bool Shown = true;
};

}  // namespace

bool CKyrDBConvertCtrl::Run(CBaseKyrDataManager& manager, DBConvertView& view, const std::string& oldTableFile) {
    bool tests = true;
    if (!view.Execute(tests)) return false;
    RunningDialog running(view);
    const OldImportCallbacks callbacks{[&](const std::string& text) { view.UpdateProgressText(text); },
                                       [&](int position, int maximum) { view.UpdateProgress(position, maximum); }};
    OldImportResult result;
    // Appending an empty part gives the folder a trailing separator, so "/data/old/PERSON.DB"
    // becomes "/data/old/".
    const std::string folder = (std::filesystem::path(oldTableFile).parent_path() / "").string();
    const bool whole = manager.ImportOldDatabase(folder, callbacks, tests, result);
    running.Close();
    // Shown once the dialog is gone, so that the message is not hidden behind it.
    if (!whole) platform::MessageBox(result.Error, "Nimbara", platform::MbButtons::Ok, platform::MbIcon::Error);
    else if (result.Undated > 0)
        platform::MessageBox(platform::FormatStr(platform::LoadStr(9844), {std::to_string(result.Undated)}), "Nimbara",
                             platform::MbButtons::Ok, platform::MbIcon::Information);
    return true;
}
