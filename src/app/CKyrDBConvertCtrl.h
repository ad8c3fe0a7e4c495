#pragma once
// The import of the old Paradox database as the user starts it: the options
// dialog, the import with its progress, and the message when it stopped.
#include <string>

class CBaseKyrDataManager;
class DBConvertView;

class CKyrDBConvertCtrl {
public:
    // Imports from the folder of `oldTableFile` (any table of the old
    // database). True when the import ran, whole or in part: the caller then
    // reloads the register. False when the dialog was closed without
    // "Konvertiere".
    static bool Run(CBaseKyrDataManager& manager, DBConvertView& view, const std::string& oldTableFile);
};
