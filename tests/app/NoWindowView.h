#pragma once
// A main window for controller tests that shows nothing; tests derive from it
// to script the dialogs they need.
#include "app/MainView.h"

class NoWindowView : public MainView {
public:
    void SetExportEnabled(bool) override {}
    void SetPrintEnabled(bool) override {}
    void InvalidateStatusBar() override {}
    void ShowWebImportButton() override {}
    void ShowClientForm(QWidget*) override {}
    void RunSettingsDialog(CaKyrDatabase*) override {}
};
