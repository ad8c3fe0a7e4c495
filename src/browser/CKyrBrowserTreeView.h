#pragma once
// The browser's tree view. It takes persons dropped on groups; the controller
// decides whether a drop is allowed and moves the person.
#include <QTreeView>

class CaKyrDBBrowserCtrl;

class CKyrBrowserTreeView : public QTreeView {
public:
    explicit CKyrBrowserTreeView(QWidget* parent);
    CaKyrDBBrowserCtrl* Controller = nullptr;  // not owned; null once it is gone

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool Accepts(QDropEvent* event) const;
};
