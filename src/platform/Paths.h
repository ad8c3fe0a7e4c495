#pragma once
// Where the program keeps its files on Linux. The original's file names stay;
// its Windows folders are replaced by the user's data and configuration folders.
#include <filesystem>

namespace platform {

// Stands for the Windows program-files folder: $NIMBARA_PROGRAMFILES, else
// $XDG_DATA_HOME/nimbara, else ~/.local/share/nimbara.
std::filesystem::path ProgramFilesDir();
// The folder of "settings.ini": $NIMBARA_CONFIG_DIR, else $XDG_CONFIG_HOME/nimbara,
// else ~/.config/nimbara.
std::filesystem::path ConfigDir();
std::filesystem::path SettingsFile();
// "<program files>/Common Files/KyrDB30/kyr.s3db"
std::filesystem::path DefaultDatabasePath();
// "<program files>/KYR Labs/general.ini", the brand switch.
std::filesystem::path BrandFile();
// Stands for the program's own folder, where the files that a site adds live:
// the company logos ("Logos/"), the sounds and the manual. The program files
// folder itself, so that a user can reach it without special rights.
std::filesystem::path ProgramDataDir();
// "<program data>/Logos", the company logos for reports (PNG files).
std::filesystem::path LogoDir();

}  // namespace platform
