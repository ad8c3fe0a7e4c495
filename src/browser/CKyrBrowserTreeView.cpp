/*
 * Shows the browser tree and lets a person node be dragged onto a group node of the same view.
 * Drops are checked by the controller's CanDropPerson and accepted as a copy, so Qt never removes
 * the dragged row. The move itself is handed to DropPerson on a zero-delay timer.
 */
#include "browser/CKyrBrowserTreeView.h"

#include "browser/CaKyrDBBrowserCtrl.h"

#include <QDragMoveEvent>
#include <QTimer>

CKyrBrowserTreeView::CKyrBrowserTreeView(QWidget* parent) : QTreeView(parent) {
    setObjectName(QStringLiteral("TreeView"));
    setHeaderHidden(true);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::CopyAction);  // the source never removes rows itself
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setIndentation(19);
    setFrameShape(QFrame::NoFrame);
}

// Only a person of this tree, dropped on a group node.
bool CKyrBrowserTreeView::Accepts(QDropEvent* event) const {
    return Controller && event->source() == this &&
           Controller->CanDropPerson(Controller->SelectedNode(), indexAt(event->position().toPoint()));
}

void CKyrBrowserTreeView::dragEnterEvent(QDragEnterEvent* event) {
    if (event->source() == this)
        event->acceptProposedAction();
    else
        event->ignore();
}

void CKyrBrowserTreeView::dragMoveEvent(QDragMoveEvent* event) {
    // The base call keeps Qt's scrolling and drop indicator; the accept or ignore after it decides
    // the outcome.
    QTreeView::dragMoveEvent(event);
    if (Accepts(event)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void CKyrBrowserTreeView::dropEvent(QDropEvent* event) {
    if (!Accepts(event)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // The question is asked once the drag has ended.
    const QPersistentModelIndex dragged(Controller->SelectedNode());
    const QPersistentModelIndex target(indexAt(event->position().toPoint()));
    // Persistent indexes become invalid if their rows are removed before the timer fires; then
    // nothing is moved.
    QTimer::singleShot(0, this, [this, dragged, target] {
        if (Controller && dragged.isValid() && target.isValid()) Controller->DropPerson(dragged, target);
    });
}
