/*
 * Finds the manual in three candidate paths and opens the first one that is a regular file with
 * the desktop's viewer. Places builds the list, Find tries it in order, and Open starts from the
 * running program's folder. Open shows a message when no place holds the manual, or when the
 * viewer cannot be started.
 */
#include "app/UserManual.h"

#include "app/DesktopOpener.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/StringTable.h"

#include <QCoreApplication>

namespace UserManual {

std::vector<std::filesystem::path> Places(const std::filesystem::path& programDir) {
    return {platform::ProgramDataDir() / kFileName, programDir / kFileName,
            (programDir / ".." / "share" / "nimbara" / kFileName).lexically_normal()};
}

std::optional<std::filesystem::path> Find(const std::filesystem::path& programDir) {
    for (const auto& place : Places(programDir)) {
        // The error-code overload does not throw: a place that cannot be checked counts as absent,
        // and the search goes on.
        std::error_code ec;
        if (std::filesystem::is_regular_file(place, ec)) return place;
    }
    return std::nullopt;
}

void Open() {
    const auto manual = Find(QCoreApplication::applicationDirPath().toStdString());
    if (!manual) {
        platform::ShowMessage(platform::LoadStr(6314));
        return;
    }
    const std::string path = manual->string();
    // The path is captured by value, so the failure message still has it after Open has returned.
    DesktopOpener::OpenDocument(QString::fromStdString(path), [path] {
        platform::MessageBox(platform::FormatStr(platform::LoadStr(9650), {path}), "Nimbara", platform::MbButtons::Ok,
                             platform::MbIcon::Information);
    });
}

}  // namespace UserManual
