#include "widgets/DateField.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QToolButton>
#include <QWidgetAction>

namespace {

const QString kFormat = QStringLiteral("dd.MM.yyyy");

bool IsDateKey(const QString& text) {
    return text.size() == 1 && (text[0].isDigit() || QStringLiteral(".,/-").contains(text[0]));
}

// A whole date as typed: day and month with one or two digits and any of the
// separators, or eight digits in a row. Anything else is no date.
QDate ParseTyped(const QString& typed) {
    static const QRegularExpression separated(QStringLiteral("^(\\d{1,2})[.,/-](\\d{1,2})[.,/-](\\d{4})$"));
    static const QRegularExpression digits(QStringLiteral("^(\\d{2})(\\d{2})(\\d{4})$"));
    QRegularExpressionMatch m = separated.match(typed);
    if (!m.hasMatch()) m = digits.match(typed);
    if (!m.hasMatch()) return {};
    return QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
}

}  // namespace

DateField::DateField(QWidget* parent) : QWidget(parent) {
    Edit = new QLineEdit(this);
    Edit->setObjectName(QStringLiteral("DateEdit"));
    // Digits in fixed places: typing overwrites, the dots stay.
    Edit->setInputMask(QStringLiteral("99.99.9999;_"));
    Edit->installEventFilter(this);
    CalendarButton = new QToolButton(this);
    CalendarButton->setObjectName(QStringLiteral("CalendarButton"));
    CalendarButton->setArrowType(Qt::DownArrow);
    CalendarButton->setFocusPolicy(Qt::NoFocus);
    calendarMenu_ = new QMenu(this);
    calendar_ = new QCalendarWidget(calendarMenu_);
    calendar_->setGridVisible(true);
    auto* holder = new QWidgetAction(calendarMenu_);
    holder->setDefaultWidget(calendar_);
    calendarMenu_->addAction(holder);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(Edit, 1);
    layout->addWidget(CalendarButton);
    setFocusProxy(Edit);

    connect(Edit, &QLineEdit::textChanged, this, &DateField::TextChanged);
    connect(CalendarButton, &QToolButton::clicked, this, &DateField::ShowCalendar);
    connect(calendar_, &QCalendarWidget::clicked, this, [this](const QDate& picked) {
        calendarMenu_->close();
        setDate(picked);
        Edit->setFocus();
    });
}

QDate DateField::date() const {
    const QDate shown = QDate::fromString(Edit->text(), kFormat);
    return shown.isValid() && (!minimum_.isValid() || shown >= minimum_) ? shown : QDate();
}

void DateField::setDate(const QDate& date) {
    typing_.clear();
    Edit->setText(date.isValid() ? date.toString(kFormat) : QString());
}

QString DateField::text() const { return Edit->text(); }

// Placing the cursor (a click, a cursor key, the focus) starts a new date;
// a date key is handed to the edit, which overwrites at the cursor, and then
// the characters typed so far are read as a whole date.
bool DateField::eventFilter(QObject* watched, QEvent* event) {
    if (watched != Edit) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::MouseButtonPress:
        typing_.clear();
        break;
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (!IsDateKey(key->text()) || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            typing_.clear();
            break;
        }
        // Nothing left to overwrite behind the cursor: the date starts anew.
        if (typing_.isEmpty() && !Edit->hasSelectedText() && Edit->cursorPosition() >= Edit->displayText().size()) {
            Edit->clear();
            Edit->setCursorPosition(0);
        }
        typing_ += key->text();
        Edit->event(event);  // the edit's own handling, past this filter
        Typed();
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// The run goes on: a character more makes it no date, and the field keeps
// this one.
void DateField::Typed() {
    const QDate typed = ParseTyped(typing_);
    if (!typed.isValid()) return;
    Edit->setText(typed.toString(kFormat));
    Edit->setCursorPosition(Edit->text().size());
}

void DateField::TextChanged() {
    const QDate now = date();
    if (!now.isValid() || now == last_) return;
    last_ = now;
    emit dateChanged(now);
}

void DateField::ShowCalendar() {
    const QDate shown = date();
    calendar_->setSelectedDate(shown.isValid() ? shown : QDate::currentDate());
    calendarMenu_->popup(Edit->mapToGlobal(QPoint(0, Edit->height())));
}
