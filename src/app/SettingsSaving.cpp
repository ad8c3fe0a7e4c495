#include "app/SettingsSaving.h"

#include "model/Settings.h"
#include "platform/MessageBox.h"

bool SaveSettings(Settings& settings) {
    const bool saved = settings.Save();
    if (!settings.LastError().empty())
        platform::MessageBox(settings.LastError(), "Nimbara", platform::MbButtons::Ok,
                             saved ? platform::MbIcon::Warning : platform::MbIcon::Error);
    return saved;
}
