#pragma once
// The password questions asked around an enciphered database, behind an
// interface so that controllers can be tested without a display.
#include <optional>
#include <string>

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

// Why a new password typed twice cannot become the database key, as the
// message to show (empty when it can): the two texts differ; it is empty, which
// would store the file without any encryption; it holds characters that
// Windows-1252 cannot, which would all become "?" in the key.
std::string NewPasswordRefusal(const PasswordPrompt::NewPassword& typed);
