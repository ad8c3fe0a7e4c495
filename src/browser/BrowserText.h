#pragma once
// Texts the browser shows for records and times.
#include "platform/DateTime.h"

#include <optional>
#include <string>

class CKyrPerson;

// Date and time as the lists show them: "dd.mm.yyyy hh:nn:ss", the date alone
// at midnight, the time alone for a value below one day.
std::string DateTimeText(platform::TDateTime dt);
// Last name, a blank, first name: the tree, the lists and the status bar.
std::string PersonTreeText(const CKyrPerson& person);
// The folder of a database file's location as the browser shows it: the text
// up to and including its last slash; none when it names no folder.
std::optional<std::string> DatabaseFolderOf(const std::string& location);
