/*
 * Paints each header section itself as a push button, raised, or while pressed sunken and flat
 * with the caption shifted one pixel. On the model's sort column it draws the direction marker
 * behind the caption. The sort state is read from the list model on each paint; its
 * SortStateChanged signal and this header's sectionPressed only ask for a repaint. Pressed_ holds
 * the pressed section until the mouse is released.
 */
#include "browser/CKyrSortHeaderView.h"

#include "browser/CKyrContentListModel.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>

namespace {

QFont HeaderFont() {
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(8);
    return f;
}

}  // namespace

CKyrSortHeaderView::CKyrSortHeaderView(CKyrContentListModel* list, QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent), List_(list) {
    setFont(HeaderFont());
    setSectionsClickable(true);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(this, &QHeaderView::sectionPressed, this, [this](int section) {
        Pressed_ = section;
        viewport()->update();
    });
    // A new order moves the marker at once.
    connect(list, &CKyrContentListModel::SortStateChanged, viewport(), qOverload<>(&QWidget::update));
}

// Both triangles sit in a 10 x 14 pixmap and point up for ascending, down for any nonzero
// descending value.
QPixmap CKyrSortHeaderView::SortMarker(int descending) {
    QPixmap pm(10, 14);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x40, 0x40, 0x40));
    const QPolygonF up{{1, 10}, {9, 10}, {5, 4}};
    const QPolygonF down{{1, 4}, {9, 4}, {5, 10}};
    p.drawPolygon(descending ? down : up);
    return pm;
}

QRect CKyrSortHeaderView::MarkerRect(int logicalIndex) const {
    // The section's rectangle in viewport coordinates, the same place paintSection draws it.
    const QRect section(sectionViewportPosition(logicalIndex), 0, sectionSize(logicalIndex), height());
    return MarkerRectIn(section, logicalIndex, logicalIndex == Pressed_);
}

QRect CKyrSortHeaderView::MarkerRectIn(const QRect& r, int logicalIndex, bool pressed) const {
    // Gives an empty rectangle when the list is gone or the section is not the sort column;
    // paintSection then draws no marker.
    if (!List_ || logicalIndex != List_->SortState().SortColumn) return {};
    const QString text = model() ? model()->headerData(logicalIndex, Qt::Horizontal).toString() : QString();
    // Ten pixels behind the caption's width, eleven while pressed to follow the shifted text: a
    // 40-pixel caption in a section starting at 100 puts the marker at 150.
    const int x = r.left() + QFontMetrics(font()).horizontalAdvance(text) + (pressed ? 11 : 10);
    return QRect(x, r.top() + 1, 10, 14);
}

void CKyrSortHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    if (!rect.isValid()) return;
    const bool pressed = logicalIndex == Pressed_;
    painter->save();
    painter->fillRect(rect, palette().button());
    QStyleOptionButton button;
    button.initFrom(this);
    button.rect = rect;
    button.state = QStyle::State_Enabled | (pressed ? QStyle::State_Sunken : QStyle::State_Raised);
    button.features = pressed ? QStyleOptionButton::Flat : QStyleOptionButton::None;
    style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &button, painter, this);

    painter->setFont(font());
    painter->setPen(palette().buttonText().color());
    // Clipped so a long caption or the marker cannot spill into the next section.
    painter->setClipRect(rect);
    const QString text = model() ? model()->headerData(logicalIndex, Qt::Horizontal).toString() : QString();
    const int shift = pressed ? 1 : 0;
    painter->drawText(rect.adjusted(4 + shift, 2 + shift, 0, 0), Qt::AlignLeft | Qt::AlignTop, text);
    const QRect marker = MarkerRectIn(rect, logicalIndex, pressed);
    if (!marker.isNull()) painter->drawPixmap(marker.topLeft(), SortMarker(List_->SortState().SortDescending));
    painter->restore();
}

void CKyrSortHeaderView::mouseReleaseEvent(QMouseEvent* event) {
    QHeaderView::mouseReleaseEvent(event);
    // Cleared after the base class has handled the release; the repaint draws the section raised
    // again.
    Pressed_ = -1;
    viewport()->update();
}

// A quick second click on a header is one more click, not a double click that
// changes nothing: each click turns the order.
void CKyrSortHeaderView::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }
