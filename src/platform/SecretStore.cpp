#include "platform/SecretStore.h"

#include "platform/KeyringSecretStore.h"
#include "platform/Paths.h"
#include "platform/PrivateFiles.h"
#include "platform/SafeFile.h"
#include "platform/StringTable.h"

#include <map>
#include <sstream>

namespace platform {
namespace {

std::string Escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else out += c;
    }
    return out;
}

std::string Unescape(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        const char c = s[++i];
        out += c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    }
    return out;
}

using Secrets = std::map<std::string, std::string>;

// The secrets of the file, none when there is no file. Nothing, with `error`
// naming the file or its folder, when it cannot be read, is not a regular
// file of this user's, or lies in a folder that others may change: a link in its place (to another user's file, or to /etc/passwd for
// root) is neither read nor written through.
std::optional<Secrets> ReadAll(const std::filesystem::path& path, std::string& error) {
    std::string text;
    if (!ReadPrivateFile(path, text, error)) return std::nullopt;
    Secrets all;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const auto eq = line.find('=');
        if (eq != std::string::npos) all[line.substr(0, eq)] = Unescape(line.substr(eq + 1));
    }
    return all;
}

bool WriteAll(const std::filesystem::path& path, const Secrets& all, std::string& error) {
    std::error_code ec;
    CreatePrivateDirectories(path.parent_path(), ec);
    std::ostringstream out;
    for (const auto& [k, v] : all) out << k << '=' << Escape(v) << '\n';
    return WriteFileAtomically(path, out.str(), error, 0600);
}

}  // namespace

FileSecretStore::FileSecretStore(std::filesystem::path path) : path_(std::move(path)) {}

std::optional<std::string> FileSecretStore::Get(const std::string& name) {
    error_.clear();
    const auto all = ReadAll(path_, error_);
    if (!all) return std::nullopt;
    const auto it = all->find(name);
    if (it == all->end()) return std::nullopt;
    return it->second;
}

// A file that cannot be read is left as it is, with whatever else it holds.
bool FileSecretStore::Set(const std::string& name, const std::string& value) {
    auto all = ReadAll(path_, error_);
    if (!all) return false;
    (*all)[name] = value;
    return WriteAll(path_, *all, error_);
}

bool FileSecretStore::Remove(const std::string& name) {
    auto all = ReadAll(path_, error_);
    if (!all) return false;
    if (all->erase(name) == 0) return true;
    return WriteAll(path_, *all, error_);
}

std::shared_ptr<SecretStore> DefaultSecretStore() {
    if (auto keyring = KeyringSecretStore::IfAvailable()) return keyring;
    return std::make_shared<FileSecretStore>(ConfigDir() / "secrets");
}

}  // namespace platform
