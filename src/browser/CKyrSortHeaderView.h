#pragma once
// The content list's column header: flat push buttons in Tahoma 8 and, on the
// sort column, a small marker for the direction to the right of the caption.
#include <QHeaderView>
#include <QPointer>

class CKyrContentListModel;

class CKyrSortHeaderView : public QHeaderView {
    Q_OBJECT
public:
    CKyrSortHeaderView(CKyrContentListModel* list, QWidget* parent = nullptr);

    // Where the marker of a section goes (empty for any column but the sort column).
    QRect MarkerRect(int logicalIndex) const;
    // The two markers: ascending (0) and descending (1), 10 x 14 pixels.
    static QPixmap SortMarker(int descending);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QRect MarkerRectIn(const QRect& section, int logicalIndex, bool pressed) const;

    QPointer<CKyrContentListModel> List_;  // may go before the header
    int Pressed_ = -1;
};
