#pragma once
// Keeps secrets (the web service password) out of "settings.ini": in the
// desktop keyring where one runs, else in a file that only the owner can read.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace platform {

class SecretStore {
public:
    virtual ~SecretStore() = default;
    // Nothing when the secret is not there, or when it could not be read (then
    // LastError tells why).
    virtual std::optional<std::string> Get(const std::string& name) = 0;
    // Returns false with LastError set when the secret could not be kept.
    virtual bool Set(const std::string& name, const std::string& value) = 0;
    virtual bool Remove(const std::string& name) = 0;
    const std::string& LastError() const { return error_; }
    void ClearLastError() { error_.clear(); }

protected:
    std::string error_;
};

// One "name=value" line per secret in a file of mode 0600; values are stored
// with backslash escapes so any text fits on one line. Only a regular file of
// this user's is read or replaced: a link, a folder or another user's file in
// its place is refused with LastError naming it, and left as it is. One that
// others may read is made the owner's alone before it is read, or else named
// and not used. Its
// folder, when others may write into it, is made this user's alone again, or
// else named, and the file there is neither read nor written.
class FileSecretStore : public SecretStore {
public:
    explicit FileSecretStore(std::filesystem::path path);
    std::optional<std::string> Get(const std::string& name) override;
    bool Set(const std::string& name, const std::string& value) override;
    bool Remove(const std::string& name) override;

private:
    std::filesystem::path path_;
};

// The keyring when a Secret Service answers on the session bus, else a
// "secrets" file in the configuration folder.
std::shared_ptr<SecretStore> DefaultSecretStore();

}  // namespace platform
