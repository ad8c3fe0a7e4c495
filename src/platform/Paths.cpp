/*
 * Resolves each folder from a program-specific variable, then an XDG variable, then a folder under
 * home. Every derived file builds on ProgramFilesDir or ConfigDir, so setting one override moves
 * all of them.
 */
#include "platform/Paths.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace platform {
namespace {

std::filesystem::path Env(const char* name) {
    const char* v = std::getenv(name);
    // An empty variable counts as unset.
    return v && *v ? std::filesystem::path(v) : std::filesystem::path();
}

std::filesystem::path Home() {
    if (auto h = Env("HOME"); !h.empty()) return h;
    // When HOME is unset, falls back to the password database, and to /tmp if that has no entry.
    const passwd* pw = getpwuid(getuid());
    return pw ? std::filesystem::path(pw->pw_dir) : std::filesystem::path("/tmp");
}

}  // namespace

std::filesystem::path ProgramFilesDir() {
    if (auto p = Env("NIMBARA_PROGRAMFILES"); !p.empty()) return p;
    if (auto p = Env("XDG_DATA_HOME"); !p.empty()) return p / "nimbara";
    return Home() / ".local" / "share" / "nimbara";
}

std::filesystem::path ConfigDir() {
    if (auto p = Env("NIMBARA_CONFIG_DIR"); !p.empty()) return p;
    if (auto p = Env("XDG_CONFIG_HOME"); !p.empty()) return p / "nimbara";
    return Home() / ".config" / "nimbara";
}

std::filesystem::path SettingsFile() { return ConfigDir() / "settings.ini"; }

std::filesystem::path DefaultDatabasePath() {
    return ProgramFilesDir() / "Common Files" / "KyrDB30" / "kyr.s3db";
}

std::filesystem::path BrandFile() { return ProgramFilesDir() / "KYR Labs" / "general.ini"; }

// Same folder as ProgramFilesDir.
std::filesystem::path ProgramDataDir() { return ProgramFilesDir(); }

std::filesystem::path LogoDir() { return ProgramDataDir() / "Logos"; }

}  // namespace platform
