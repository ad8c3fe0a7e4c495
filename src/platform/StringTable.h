#pragma once
// The program's texts by number, compiled in from resources/strings.txt.
#include <initializer_list>
#include <string>

namespace platform {

// The text of `id`, or empty text when the table has none (a test checks that
// every id the sources ask for is in the table).
std::string LoadStr(int id);
bool HasString(int id);

// Puts the arguments in place of the "%s" marks of a text, in order, as the
// original's Format did for its messages; "%%" is a percent sign.
std::string FormatStr(const std::string& pattern, std::initializer_list<std::string> args);

}  // namespace platform
