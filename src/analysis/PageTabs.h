#pragma once
// The page tabs of the analysis views. The views have up to twenty pages; on
// a laptop screen a single scrolling tab row hides most of them, so the tabs
// wrap into as many rows as the width needs and every shown page is one click
// away. A hidden page has no tab at all: neither a click nor the mouse wheel
// reaches it. Page indexes stay those of the full list, hidden or not, as the
// reports and exports select pages by index.
#include <QWidget>

#include <vector>

class QAbstractButton;
class QButtonGroup;
class QIcon;

class PageTabs : public QWidget {
    Q_OBJECT
public:
    explicit PageTabs(QWidget* parent = nullptr);

    int addTab(const QString& text);
    int addTab(const QIcon& icon, const QString& text);
    int count() const;
    QString tabText(int index) const;
    QIcon tabIcon(int index) const;
    bool isTabVisible(int index) const;
    void setTabVisible(int index, bool visible);
    // The page shown; -1 before the first tab. Programs may select a hidden
    // page (a report builds its chart); the user cannot.
    int currentIndex() const;
    void setCurrentIndex(int index);
    // Where the tab stands, in this widget; empty for a hidden one.
    QRect tabRect(int index) const;

    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void currentChanged(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Places the shown tabs in rows of `width`; returns the height they take.
    int Arrange(int width, bool move) const;

    std::vector<QAbstractButton*> tabs_;
    QButtonGroup* group_;
    int current_ = -1;
};
