/*
 * Builds the browser's texts: times via the platform, person names, database folders.
 */
#include "browser/BrowserText.h"

#include "model/CKyrPerson.h"

std::string DateTimeText(platform::TDateTime dt) { return platform::DateTimeText(dt); }

std::string PersonTreeText(const CKyrPerson& person) { return person.LastName + " " + person.FirstName; }

std::optional<std::string> DatabaseFolderOf(const std::string& location) {
    // The slash is kept: "/data/x.db" gives "/data/"; a plain name gives none.
    const std::size_t slash = location.rfind('/');
    if (slash == std::string::npos) return std::nullopt;
    return location.substr(0, slash + 1);
}
