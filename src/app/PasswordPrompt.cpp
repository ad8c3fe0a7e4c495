/*
 * Turns typed passwords into database keys and vets new ones; the checks run in a fixed order, so
 * two differing entries are reported before an empty one.
 */
#include "app/PasswordPrompt.h"

#include "platform/Cp1252.h"
#include "platform/StringTable.h"

std::string PasswordKey(const std::string& typed) { return platform::Utf8ToCp1252(typed); }

std::optional<std::vector<std::uint8_t>> TypedKey(PasswordPrompt& passwords) {
    const auto typed = passwords.AskPassword();
    if (!typed) return std::nullopt;
    const std::string key = PasswordKey(*typed);
    return std::vector<std::uint8_t>(key.begin(), key.end());
}

std::string NewPasswordRefusal(const PasswordPrompt::NewPassword& typed) {
    if (typed.first != typed.second) return platform::LoadStr(7218);
    if (typed.first.empty()) return platform::LoadStr(9605);
    // If converting to Windows-1252 and back to UTF-8 changes the text, some character was lost in
    // the conversion.
    if (platform::Cp1252ToUtf8(PasswordKey(typed.first)) != typed.first) return platform::LoadStr(9606);
    return {};
}
