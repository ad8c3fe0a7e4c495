#pragma once
// The user manual behind "Hilfe Inhalte": where it is looked for and how it is
// opened.
#include <filesystem>
#include <optional>
#include <vector>

namespace UserManual {

inline constexpr const char* kFileName = "KYR Labs Nimbara Software Manual.pdf";

// The places in the order they are tried: the program's data folder (a site's
// own copy wins), the program's own folder (a build) and the installed data
// folder "<prefix>/share/nimbara" beside "<prefix>/bin".
std::vector<std::filesystem::path> Places(const std::filesystem::path& programDir);
// The first place that holds the manual.
std::optional<std::filesystem::path> Find(const std::filesystem::path& programDir);
// Opens the manual with the desktop's viewer, or says that it is missing
// (6314) or that no program shows PDF files, with the manual's path (9650).
void Open();

}  // namespace UserManual
