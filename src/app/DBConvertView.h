#pragma once
// What the import of the old database needs of its dialog: the options asked
// modally, then the dialog left on screen with its progress while the import
// runs on the GUI thread. TDBConvertForm implements it; tests use a recorder.
#include <string>

class DBConvertView {
public:
    virtual ~DBConvertView() = default;
    // Modal; true when closed with "Konvertiere" and "Gruppen und Personen"
    // ticked. `tests` tells whether "Tests" was ticked.
    virtual bool Execute(bool& tests) = 0;
    // Shown again without blocking, its controls disabled, the busy cursor on.
    virtual void ShowRunning() = 0;
    // The two progress callbacks; each repaints at once.
    virtual void UpdateProgressText(const std::string& text) = 0;
    virtual void UpdateProgress(int position, int maximum) = 0;
    // Closes the dialog and restores the cursor.
    virtual void Finish() = 0;
};
