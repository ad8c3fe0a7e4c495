/*
 * Provides a tab bar made of checkable tool buttons in an exclusive group, wrapping onto more rows
 * as the width needs. Arrange does the flow layout. It moves the buttons when asked, and it also
 * measures the height for heightForWidth, sizeHint and resizeEvent. Tab indices are the buttons'
 * group ids, so a click reaches setCurrentIndex. That method emits currentChanged only when the
 * index actually changes.
 */
#include "analysis/PageTabs.h"

#include <QButtonGroup>
#include <QResizeEvent>
#include <QToolButton>

#include <algorithm>

namespace {

constexpr int kGap = 2;  // between tabs and between rows

}  // namespace

PageTabs::PageTabs(QWidget* parent) : QWidget(parent), group_(new QButtonGroup(this)) {
    group_->setExclusive(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Height-for-width lets the parent layout ask heightForWidth how many rows a given width
    // needs.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    connect(group_, &QButtonGroup::idClicked, this, [this](int index) { setCurrentIndex(index); });
}

int PageTabs::addTab(const QString& text) { return addTab(QIcon(), text); }

int PageTabs::addTab(const QIcon& icon, const QString& text) {
    auto* tab = new QToolButton(this);
    tab->setText(text);
    tab->setIcon(icon);
    tab->setToolButtonStyle(icon.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextBesideIcon);
    tab->setCheckable(true);
    tab->setFocusPolicy(Qt::TabFocus);
    // The index is the tab's position and also its group id; idClicked relies on this to report
    // the right tab.
    const int index = int(tabs_.size());
    group_->addButton(tab, index);
    tabs_.push_back(tab);
    tab->show();
    // While no tab is current, the first tab added becomes current and emits currentChanged.
    if (current_ < 0) setCurrentIndex(index);
    updateGeometry();
    // Places the new tab at once within the current width, before any resize.
    Arrange(width(), true);
    return index;
}

int PageTabs::count() const { return int(tabs_.size()); }

QString PageTabs::tabText(int index) const {
    return index >= 0 && index < count() ? tabs_[std::size_t(index)]->text() : QString();
}

QIcon PageTabs::tabIcon(int index) const {
    return index >= 0 && index < count() ? tabs_[std::size_t(index)]->icon() : QIcon();
}

bool PageTabs::isTabVisible(int index) const {
    return index >= 0 && index < count() && !tabs_[std::size_t(index)]->isHidden();
}

void PageTabs::setTabVisible(int index, bool visible) {
    if (index < 0 || index >= count()) return;
    // Hiding the current tab does not change currentIndex.
    tabs_[std::size_t(index)]->setVisible(visible);
    updateGeometry();
    Arrange(width(), true);
}

int PageTabs::currentIndex() const { return current_; }

void PageTabs::setCurrentIndex(int index) {
    if (index < 0 || index >= count()) return;
    // The button is checked before the equality test, so selecting the current tab again still
    // keeps its button checked.
    tabs_[std::size_t(index)]->setChecked(true);
    if (index == current_) return;
    current_ = index;
    emit currentChanged(index);
}

QRect PageTabs::tabRect(int index) const {
    return isTabVisible(index) ? tabs_[std::size_t(index)]->geometry() : QRect();
}

bool PageTabs::hasHeightForWidth() const { return true; }

int PageTabs::heightForWidth(int width) const { return Arrange(width, false); }

QSize PageTabs::sizeHint() const {
    int width = 0;
    // Each visible tab's width plus one gap. At this width Arrange fits them all in one row, so
    // the height is that of a single row.
    for (const QAbstractButton* tab : tabs_)
        if (!tab->isHidden()) width += tab->sizeHint().width() + kGap;
    return {width, Arrange(width, false)};
}

// As narrow as the widest tab and one row high: the layout asks
// heightForWidth for the rows the width it gives needs.
QSize PageTabs::minimumSizeHint() const {
    int width = 0, height = 0;
    for (const QAbstractButton* tab : tabs_) {
        width = std::max(width, tab->sizeHint().width());
        height = std::max(height, tab->sizeHint().height());
    }
    return {width, height};
}

void PageTabs::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The buttons are placed at the new width before the height is measured again.
    Arrange(event->size().width(), true);
    // The layout asks again when the rows changed.
    if (Arrange(width(), false) != height()) updateGeometry();
}

int PageTabs::Arrange(int width, bool move) const {
    int x = 0, y = 0, rowHeight = 0;
    for (QAbstractButton* tab : tabs_) {
        if (tab->isHidden()) continue;
        const QSize size = tab->sizeHint();
        // A new row starts only after a tab has already been placed in this one. A tab wider than
        // the whole width therefore still gets its own row instead of an empty one. For example,
        // at width 100, two tabs of 60 take two rows, with a total height of both row heights plus
        // kGap.
        if (x > 0 && x + size.width() > width) {
            x = 0;
            y += rowHeight + kGap;
            rowHeight = 0;
        }
        if (move) tab->setGeometry(QRect(QPoint(x, y), size));
        x += size.width() + kGap;
        rowHeight = std::max(rowHeight, size.height());
    }
    // Returns the total height, which is 0 when no tab is visible. Although the method is const,
    // it moves the buttons through their pointers.
    return y + rowHeight;
}
