#include "app/TMainStatusBar.h"

#include "browser/BrowserIcons.h"
#include "platform/StringTable.h"

#include <QIcon>
#include <QPainter>
#include <QStyleOption>

namespace {


// Draws `text` from rect.left() on one line, vertically centred, cut with an
// ellipsis at `right`; returns where the uncut text would end (the measure).
int MeasureText(const QFontMetrics& fm, const QString& text, int left) {
    return left + fm.horizontalAdvance(text);
}

void DrawText(QPainter& painter, const QRect& rect, const QString& text) {
    if (rect.width() <= 0) return;
    const QFontMetrics fm = painter.fontMetrics();
    const QString shown = fm.horizontalAdvance(text) <= rect.width()
                              ? text
                              : fm.elidedText(text, Qt::ElideRight, rect.width());
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

}  // namespace

TMainStatusBar::TMainStatusBar(QWidget* parent) : QWidget(parent), tick_(new QTimer(this)) {
    setFixedHeight(20);
    tick_->setInterval(1000);
    connect(tick_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

void TMainStatusBar::SetWaitingText(const QString& text) {
    waiting_ = text;
    if (text.isEmpty()) {
        tick_->stop();
    } else {
        waited_.start();
        tick_->start();
    }
    update();
}

QString TMainStatusBar::WaitingText() const {
    if (waiting_.isEmpty()) return {};
    const qint64 seconds = waited_.elapsed() / 1000;
    if (seconds < 1) return waiting_;
    return QString::fromStdString(
        platform::FormatStr(platform::LoadStr(9577), {waiting_.toStdString(), std::to_string(seconds)}));
}

// The icons of the selection, by the indexes the panels use: the database
// pictures of panel 0, then the group, person and test of the browser's tree
// and list, so that one object has one picture everywhere.
QPixmap TMainStatusBar::SelectionImage(int index) {
    if (index >= 2) return BrowserIcons::Icon(index - 1).pixmap(16, 16);
    return QIcon(QString(":/icons/%1.svg").arg(index == 0 ? "status_db0" : "status_db1")).pixmap(16, 16);
}

void TMainStatusBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(Qt::black);
    const QRect panel0(0, 0, kPanel0Width, height());
    const QRect panel1(kPanel0Width + 2, 0, width() - kPanel0Width - 2, height());
    DrawPanel0(painter, panel0);
    DrawPanel1(painter, panel1);
    // Panel 1 has the lowered bevel of a status panel; panel 0 has none.
    QStyleOptionFrame frame;
    frame.initFrom(this);
    frame.rect = panel1;
    frame.lineWidth = 1;
    frame.state |= QStyle::State_Sunken;
    style()->drawPrimitive(QStyle::PE_FrameStatusBarItem, &frame, &painter, this);
}

void TMainStatusBar::DrawPanel0(QPainter& painter, const QRect& panel) {
    painter.fillRect(panel, palette().window());
    const QRect text = panel.adjusted(1, 1, 0, 0);
    const QString caption = "DB Selection";
    const int right = std::min(panel.right(), MeasureText(painter.fontMetrics(), caption, text.left()));
    DrawText(painter, QRect(text.left(), text.top(), right - text.left(), text.height()), caption);
    painter.drawPixmap(right + 2, panel.top() + 2, SelectionImage(1));
    painter.drawPixmap(right + 20, panel.top() + 2, SelectionImage(0));
}

void TMainStatusBar::DrawPanel1(QPainter& painter, const QRect& panel) {
    painter.fillRect(panel, palette().window());
    const Content content = provider_ ? provider_() : Content();
    const QFontMetrics fm = painter.fontMetrics();

    // Until the first import the time reads "00:00:00" and nothing is shown.
    int importLeft = width() - 10;
    if (content.lastImportTime != "00:00:00") {
        const QString text =
            QString::fromStdString(platform::LoadStr(7242) + content.lastImportTime);
        const int w = fm.horizontalAdvance(text);
        importLeft = width() - w - 10;
        DrawText(painter, QRect(importLeft, panel.top() + 1, w, panel.height() - 1), text);
    }

    // What the program waits for stands where the selection would, up to the import time.
    if (const QString waiting = WaitingText(); !waiting.isEmpty()) {
        const int left = panel.left() + 4;
        DrawText(painter, QRect(left, panel.top(), importLeft - 10 - left, panel.height()), waiting);
        return;
    }

    if (!content.group) return;
    const int iconTop = panel.top() + 2;
    int left = panel.left();
    painter.drawPixmap(left + 2, iconTop, SelectionImage(2));
    left += 18;
    QString text = QString::fromStdString(*content.group);
    int right = std::min(left + 200, MeasureText(fm, text, left));
    DrawText(painter, QRect(left, panel.top(), right - left, panel.height()), text);

    if (!content.person) return;
    painter.drawPixmap(right, iconTop, SelectionImage(3));
    left = right + 16;
    right = panel.right();
    if (right < left) return;
    text = QString::fromStdString(*content.person);
    right = std::min(left + 250, MeasureText(fm, text, left));
    DrawText(painter, QRect(left, panel.top(), right - left, panel.height()), text);

    if (!content.test) return;
    painter.drawPixmap(right, iconTop, SelectionImage(4));
    left = right + 16;
    right = panel.right();
    if (right < left) return;
    text = QString::fromStdString(*content.test);
    right = std::min(panel.right(), MeasureText(fm, text, left));
    DrawText(painter, QRect(left, panel.top(), right - left, panel.height()), text);
}
