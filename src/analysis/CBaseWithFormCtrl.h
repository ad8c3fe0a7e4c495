#pragma once
// The base of every analysis controller: the browser docks its form, recolours
// its header panel and forwards the main window's print, preview and export
// commands to it. It holds the export file choice that all views share and
// the shape of their print operation.
#include "browser/CKyrDockableCtrl.h"
#include "export/ExportText.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CKyrCompleteVavovuTest;
class PageTabs;
class QLocale;

// A printed report as the print dispatch drives it.
class AnalysisReport {
public:
    virtual ~AnalysisReport() = default;
    // False when the chooser of printed items was cancelled.
    virtual bool Accepted() const { return true; }
    virtual void Preview() = 0;
    virtual void Print() = 0;
    // The name the preview proposes for a saved PDF.
    virtual void ProposeFileName(const std::string& /*name*/) {}
    // The records the report was made of: its preview closes when one is deleted.
    virtual void Shows(CKyrDockableCtrl::ShownRecords /*records*/) {}
};

class CBaseWithFormCtrl : public CKyrDockableCtrl {
public:
    QWidget* GetHeaderPanel() override { return nullptr; }
    // Asks for the export file and its layout; true when one was chosen, which
    // then sits in ExportFileName and ExportStyle. Derived controllers write
    // their file after it; it touches no file itself.
    bool Export() override;
    bool CanPrint() override { return true; }
    bool CanExport() override { return true; }
    void Print(bool /*preview*/) override {}

    std::string ExportFileName;  // full path of the last chosen file
    std::string ExportStyle;     // "Normal" or "SPSS"

    // The user's decimal separator and date and time formats as the program
    // found them at start, and the unit flag as it is now.
    static ExportFormat CurrentExportFormat();
    // The export format of the locale's regional settings.
    static ExportFormat RegionalFormat(const QLocale& locale, bool metric);

protected:
    // What the view shows, by name (its test, person or group): the name the
    // export and the saved PDF are proposed under.
    virtual std::string FileNameProposal() const { return {}; }
    // The frame of every view's export: asks for the file, builds the text of
    // the chosen layout (`spss` or Normal) under the hourglass and saves it
    // atomically, telling the user how it went. False only when the dialog
    // was cancelled; a failure is shown, never reported as success.
    bool ExportWith(const std::function<ExportText(bool spss, ExportFormat format)>& build);
    // The save dialog, starting with `fileName`: false when cancelled;
    // `filterIndex` counts from 1.
    virtual bool RunSaveDialog(const std::string& title, const std::string& filter, std::string& fileName,
                               int& filterIndex);
    // Makes the report, previews or prints it unless its chooser was
    // cancelled, and puts the view back on its page, rebuilt (reports switch
    // pages while they copy charts). Failures are shown, never passed on.
    void PrintReport(bool preview, PageTabs* pages, const std::function<std::unique_ptr<AnalysisReport>()>& make,
                     const std::function<void()>& rebuildPage);

    // The tests of `tests` that are still stored, in their order.
    static std::vector<CKyrCompleteVavovuTest*> StoredTests(const std::vector<CKyrCompleteVavovuTest*>& tests,
                                                           const Register& stored);
    // The view that replaces another one shows the page it showed, where it has it.
    static void KeepPage(const PageTabs* from, PageTabs* to);
};
