#pragma once
// What the browser needs of a controller whose form it docks into its lower
// panel (the analysis controllers): the form, its header panel, and print and
// export for the main window's commands.
class QWidget;

class CKyrDockableCtrl {
public:
    virtual ~CKyrDockableCtrl() = default;
    // The form to dock, or null.
    virtual QWidget* GetForm() = 0;
    // The panel recoloured while the docked view has the focus, or null.
    virtual QWidget* GetHeaderPanel() = 0;
    virtual bool CanExport() = 0;
    virtual bool CanPrint() = 0;
    virtual void Print(bool preview) = 0;
    virtual bool Export() = 0;
};
