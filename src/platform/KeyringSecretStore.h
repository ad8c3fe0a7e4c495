#pragma once
#include "platform/SecretStore.h"

namespace platform {

// Secrets in the desktop keyring through the Secret Service (libsecret).
class KeyringSecretStore : public SecretStore {
public:
    // Null when no session bus is there or no keyring answers on it.
    static std::shared_ptr<KeyringSecretStore> IfAvailable();
    std::optional<std::string> Get(const std::string& name) override;
    bool Set(const std::string& name, const std::string& value) override;
    bool Remove(const std::string& name) override;
};

}  // namespace platform
