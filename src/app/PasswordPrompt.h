#pragma once
// The password questions asked around an enciphered database, behind an
// interface so that controllers can be tested without a display.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class PasswordPrompt {
public:
    virtual ~PasswordPrompt() = default;
    // The password that unlocks a file, as typed (UTF-8); nothing when the
    // dialog was closed without OK.
    virtual std::optional<std::string> AskPassword() = 0;

    struct NewPassword {
        std::string first, second;
    };
    // A new password typed twice; nothing when cancelled.
    virtual std::optional<NewPassword> AskNewPassword() = 0;
};

// The database key of a typed password: its Windows-1252 bytes, as files
// enciphered by the older program expect.
std::string PasswordKey(const std::string& typed);
// Asks for the password once; its key, or nothing when cancelled.
std::optional<std::vector<std::uint8_t>> TypedKey(PasswordPrompt& passwords);

// Why a new password typed twice cannot become the database key, as the
// message to show (empty when it can): the two texts differ; it is empty, which
// would store the file without any encryption; it holds characters that
// Windows-1252 cannot, which would all become "?" in the key.
std::string NewPasswordRefusal(const PasswordPrompt::NewPassword& typed);
