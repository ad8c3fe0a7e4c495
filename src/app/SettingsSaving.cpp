/*
 * Saves the settings and shows any LastError text, as a warning when the file was still written
 * and as an error when it was not.
 */
#include "app/SettingsSaving.h"

#include "model/Settings.h"
#include "platform/MessageBox.h"

bool SaveSettings(Settings& settings) {
    const bool saved = settings.Save();
    TellSaved(settings, saved);
    return saved;
}

void TellSaved(const Settings& settings, bool saved) {
    if (!settings.LastError().empty())
        platform::MessageBox(settings.LastError(), "Nimbara", platform::MbButtons::Ok,
                             saved ? platform::MbIcon::Warning : platform::MbIcon::Error);
}
