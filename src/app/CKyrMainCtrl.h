#pragma once
// What the browser controller and the web link see of the main controller.
class CKyrMainCtrl {
public:
    virtual ~CKyrMainCtrl() = default;
    virtual void SetAnalysisViewActive(bool active) = 0;
    virtual bool EnableExport(bool enable) = 0;
    virtual bool EnablePrint(bool enable) = 0;
    virtual void SynchronizeDatabases() = 0;
    virtual void RefreshStatusBar() = 0;
    virtual void ShowWebImportButton() = 0;
};
