#pragma once
// What the browser controller and the web link see of the main controller.
class CKyrGroup;
class CKyrPerson;
class QWidget;

class CKyrMainCtrl {
public:
    virtual ~CKyrMainCtrl() = default;
    virtual void SetAnalysisViewActive(bool active) = 0;
    virtual bool EnableExport(bool enable) = 0;
    virtual bool EnablePrint(bool enable) = 0;
    virtual void SynchronizeDatabases() = 0;
    virtual void RefreshStatusBar() = 0;
    virtual void ShowWebImportButton() = 0;
    virtual void HideWebImportButton() {}
    // The browser form's database menu: another database file in place of the
    // open one (false when nothing changed), and the comparison of the listed
    // tests or of the selection.
    virtual bool ChangeDatabase() { return false; }
    virtual void CompareTests() {}

    // Called by the browser; they do nothing until the main controller takes them on.
    // Puts the browser form into the main window's client area.
    virtual void ShowClientForm(QWidget* /*form*/) {}
    // The commands' enabled states after the browser's selection changed.
    virtual void UpdateMenus() {}
    // The single-test view of the test selected in the browser's list.
    virtual void AnalyseSelectedTest() {}
    virtual void ShowTestHistory(CKyrPerson* /*person*/) {}
    virtual void ShowGroupHistory(CKyrGroup* /*group*/) {}
    // Takes the old Paradox database over ("Importiere Datenbank").
    virtual void ImportOldDatabase() {}
};
