#pragma once
// A main controller that does nothing, for benchmarks that run the browser alone.
#include "app/CKyrMainCtrl.h"

namespace bench {

class NoMainCtrl : public CKyrMainCtrl {
public:
    void SetAnalysisViewActive(bool) override {}
    bool EnableExport(bool) override { return true; }
    bool EnablePrint(bool) override { return true; }
    void SynchronizeDatabases() override {}
    void RefreshStatusBar() override {}
    void ShowWebImportButton() override {}
};

}  // namespace bench
