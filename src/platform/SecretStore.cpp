#include "platform/SecretStore.h"

#include "platform/KeyringSecretStore.h"
#include "platform/Paths.h"
#include "platform/SafeFile.h"

#include <fstream>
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

std::map<std::string, std::string> ReadAll(const std::filesystem::path& path) {
    std::map<std::string, std::string> all;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const auto eq = line.find('=');
        if (eq != std::string::npos) all[line.substr(0, eq)] = Unescape(line.substr(eq + 1));
    }
    return all;
}

bool WriteAll(const std::filesystem::path& path, const std::map<std::string, std::string>& all,
              std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::ostringstream out;
    for (const auto& [k, v] : all) out << k << '=' << Escape(v) << '\n';
    return WriteFileAtomically(path, out.str(), error, 0600);
}

}  // namespace

FileSecretStore::FileSecretStore(std::filesystem::path path) : path_(std::move(path)) {}

std::optional<std::string> FileSecretStore::Get(const std::string& name) {
    auto all = ReadAll(path_);
    const auto it = all.find(name);
    if (it == all.end()) return std::nullopt;
    return it->second;
}

bool FileSecretStore::Set(const std::string& name, const std::string& value) {
    auto all = ReadAll(path_);
    all[name] = value;
    return WriteAll(path_, all, error_);
}

bool FileSecretStore::Remove(const std::string& name) {
    auto all = ReadAll(path_);
    if (all.erase(name) == 0) return true;
    return WriteAll(path_, all, error_);
}

std::shared_ptr<SecretStore> DefaultSecretStore() {
    if (auto keyring = KeyringSecretStore::IfAvailable()) return keyring;
    return std::make_shared<FileSecretStore>(ConfigDir() / "secrets");
}

}  // namespace platform
