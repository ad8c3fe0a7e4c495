#pragma once
// The password questions as the two modal Qt dialogs.
#include "app/PasswordPrompt.h"

class QtPasswordPrompt : public PasswordPrompt {
public:
    std::optional<std::string> AskPassword() override;
    std::optional<NewPassword> AskNewPassword() override;
};
