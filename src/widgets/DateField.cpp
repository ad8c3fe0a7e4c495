#include "widgets/DateField.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QWidgetAction>

#include <optional>

namespace {

const QString kFormat = QStringLiteral("dd.MM.yyyy");
const QString kEmpty = QStringLiteral("__.__.____");
constexpr QChar kBlank = u'_';

// Day, month and year: where each stands in the text and how many digits it has.
struct Part {
    int Start, Length;
};
constexpr Part kParts[] = {{0, 2}, {3, 2}, {6, 4}};
constexpr int kLastPart = 2;

bool IsDateKey(const QString& text) {
    return text.size() == 1 && (text[0].isDigit() || QStringLiteral(".,/-").contains(text[0]));
}

// The part a position edits: the one it stands in, or the one it closes (a
// click just behind "12" edits the day).
int PartAt(int position) {
    for (int p = 0; p < kLastPart; ++p)
        if (position <= kParts[p].Start + kParts[p].Length) return p;
    return kLastPart;
}

struct Laid {
    QString Text;
    int Cursor = 0;
};

// Writes the typed run over `text` from part `first` on. Each part the run
// enters is emptied first and holds only what was typed into it; digits go
// on into the next part when one is full, a separator closes a part (a lone
// digit of the day or the month gets its leading zero). None when the run
// does not fit behind `first`.
std::optional<Laid> Lay(QString text, int first, const QString& run) {
    int part = first, count = 0;
    const auto enter = [&](int p) {
        part = p;
        count = 0;
        text.replace(kParts[p].Start, kParts[p].Length, QString(kParts[p].Length, kBlank));
    };
    enter(first);
    for (const QChar c : run) {
        const Part& now = kParts[part];
        if (c.isDigit()) {
            if (count == now.Length) {
                if (part == kLastPart) return std::nullopt;
                enter(part + 1);
            }
            text[kParts[part].Start + count++] = c;
        } else if (count > 0) {
            if (part == kLastPart) return std::nullopt;
            if (count == 1) {
                text[now.Start + 1] = text[now.Start];
                text[now.Start] = u'0';
            }
            enter(part + 1);
        }
    }
    return Laid{text, kParts[part].Start + count};
}

}  // namespace

DateField::DateField(QWidget* parent) : QWidget(parent) {
    Edit = new QLineEdit(this);
    Edit->setObjectName(QStringLiteral("DateEdit"));
    // Digits in fixed places; the dots stay.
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

// Placing the cursor (a click, a cursor key, the focus) starts a new run of
// typing; the field shows each date key at once as the run reads so far.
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
        if (!Type(key->text())) QApplication::beep();
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// The run begins in the part of the cursor, over the text with the selection
// emptied; with nothing left to overwrite behind the cursor it begins a new date.
void DateField::StartRun() {
    base_ = Edit->displayText();
    if (base_.size() != kEmpty.size()) base_ = kEmpty;
    if (Edit->hasSelectedText()) {
        const int from = Edit->selectionStart(), to = from + Edit->selectionLength();
        for (int i = from; i < to && i < base_.size(); ++i)
            if (base_[i].isDigit()) base_[i] = kBlank;
        firstPart_ = PartAt(Edit->selectedText().startsWith(u'.') ? from + 1 : from);
    } else if (Edit->cursorPosition() >= base_.size()) {
        base_ = kEmpty;
        firstPart_ = 0;
    } else {
        firstPart_ = PartAt(Edit->cursorPosition());
    }
}

// A run longer than the room behind its first part is a whole date typed
// anew; one that does not fit even then is refused key by key.
bool DateField::Type(const QString& key) {
    if (typing_.isEmpty()) StartRun();
    const QString run = typing_ + key;
    std::optional<Laid> laid = Lay(base_, firstPart_, run);
    if (!laid) laid = Lay(kEmpty, 0, run);
    if (!laid) return false;
    typing_ = run;
    Edit->setText(laid->Text);
    Edit->setCursorPosition(laid->Cursor);
    return true;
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
