#pragma once
// The map between the country names stored with a person and the names the user
// picks from (which a translated string table may spell differently). Both lists
// come from the string table's country pairs: the odd id the stored name, the
// even id after it the display name.
#include <string>
#include <vector>

class DBLMapper {
public:
    // The process-wide map, built on first use.
    static const DBLMapper& GetInstance();
    // A map over given lists of equal length (a translated table, tests).
    DBLMapper(std::vector<std::string> storedNames, std::vector<std::string> displayNames);

    // The partner of the first exactly equal (case-sensitive) name, or empty text
    // when there is none.
    std::string ToDisplayName(const std::string& storedName) const;
    std::string ToStoredName(const std::string& displayName) const;

    // In string-table order, for the country lists of the dialogs.
    const std::vector<std::string>& DisplayNames() const { return displayNames_; }
    const std::vector<std::string>& StoredNames() const { return storedNames_; }

private:
    DBLMapper();

    std::vector<std::string> storedNames_;
    std::vector<std::string> displayNames_;
};
