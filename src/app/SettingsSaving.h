#pragma once
// Saving the settings where the user acted, with a word on what did not reach
// the files.
class Settings;

// Saves and tells the user why nothing was written (an error) or what was left
// out (a path the file cannot hold, the password the secret store would not
// take: a warning). True when "settings.ini" was written.
bool SaveSettings(Settings& settings);
// Tells the user the outcome of a save already made, as SaveSettings does.
void TellSaved(const Settings& settings, bool saved);
