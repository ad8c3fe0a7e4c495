#include "app/PasswordPrompt.h"

#include "platform/Cp1252.h"

std::string PasswordKey(const std::string& typed) { return platform::Utf8ToCp1252(typed); }
