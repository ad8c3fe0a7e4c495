#include "widgets/DateField.h"

#include "platform/MessageBox.h"
#include "platform/StringTable.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QToolButton>
#include <QWidgetAction>

#include <algorithm>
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

bool IsDateChar(QChar c) { return c.isDigit() || QStringLiteral(".,/-").contains(c); }

bool IsDateKey(const QString& text) { return text.size() == 1 && IsDateChar(text[0]); }

// Whether the line edit would put the key's text in: Ctrl alone or with Shift
// makes a shortcut of a key, any other modifier does not.
bool InsertsText(const QKeyEvent& key) {
    const Qt::KeyboardModifiers held = key.modifiers();
    return !key.text().isEmpty() && held != Qt::ControlModifier && held != (Qt::ControlModifier | Qt::ShiftModifier);
}

// A modifier held (Shift for the "/" of a German keyboard) keeps the run.
bool IsModifierKey(int key) {
    return (key >= Qt::Key_Shift && key <= Qt::Key_ScrollLock) || key == Qt::Key_AltGr || key == Qt::Key_Super_L ||
           key == Qt::Key_Super_R;
}

// A focus that comes back from a popup or another window leaves the cursor
// where it was; any other places it.
bool PlacesCursor(const QFocusEvent& focus) {
    return focus.reason() != Qt::PopupFocusReason && focus.reason() != Qt::ActiveWindowFocusReason;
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

bool DateField::CheckComplete() {
    if (date().isValid()) return true;
    Refuse(text());
    Edit->setFocus();
    return false;
}

void DateField::Refuse(const QString& text) {
    platform::MessageBox(platform::FormatStr(platform::LoadStr(9630), {text.toStdString()}), "Nimbara",
                         platform::MbButtons::Ok, platform::MbIcon::Information);
}

// Placing the cursor (a click, a cursor key, the focus) starts a new run of
// typing; the field shows each date key at once as the run reads so far. Every
// way the line edit takes text in is led through the run as well.
bool DateField::eventFilter(QObject* watched, QEvent* event) {
    if (watched != Edit) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn:
        if (PlacesCursor(*static_cast<QFocusEvent*>(event))) typing_.clear();
        break;
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(event)->button() != Qt::RightButton) typing_.clear();
        break;
    case QEvent::MouseButtonRelease:
        // The middle button pastes the selection where its press put the cursor.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton &&
            QGuiApplication::clipboard()->supportsSelection()) {
            Insert(QGuiApplication::clipboard()->text(QClipboard::Selection));
            return true;
        }
        break;
    case QEvent::KeyPress:
        if (KeyPress(*static_cast<QKeyEvent*>(event))) return true;
        break;
    case QEvent::ContextMenu:
        ShowContextMenu(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (!drop->mimeData()->hasText()) break;
        QDragLeaveEvent leave;  // the line edit's drop cursor goes
        QCoreApplication::sendEvent(Edit, &leave);
        typing_.clear();
        Edit->deselect();
        Edit->setCursorPosition(Edit->cursorPositionAt(drop->position().toPoint()));
        drop->setDropAction(Qt::CopyAction);  // a date dragged from this field is not cut out of it
        drop->accept();
        Insert(drop->mimeData()->text());
        return true;
    }
    case QEvent::InputMethod: {
        const QString committed = static_cast<QInputMethodEvent*>(event)->commitString();
        if (committed.isEmpty()) break;
        Insert(committed);
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// A paste by key is text put in at once; a key the line edit would insert is
// typed. True when the key was used here.
bool DateField::KeyPress(const QKeyEvent& key) {
    if (key.matches(QKeySequence::Paste)) {
        Insert(QGuiApplication::clipboard()->text());
        return true;
    }
    if (IsModifierKey(key.key())) return false;
    if (!IsDateKey(key.text()) || !InsertsText(key)) {
        typing_.clear();
        return false;
    }
    if (!Type(key.text())) QApplication::beep();
    return true;
}

// Text put in at once (pasted, dropped, committed by an input method): a
// whole date replaces the field; other date keys go on the run as typed ones
// would. Anything else leaves the field as it was and is refused with the
// message of a date that is none, once the event that brought it has ended.
void DateField::Insert(const QString& text) {
    QString keys = text;
    keys.removeIf([](QChar c) { return c.isSpace(); });
    if (keys.isEmpty()) return;
    if (std::all_of(keys.cbegin(), keys.cend(), IsDateChar)) {
        const std::optional<Laid> whole = Lay(kEmpty, 0, keys);
        if (whole && QDate::fromString(whole->Text, kFormat).isValid()) {
            base_ = kEmpty;
            firstPart_ = 0;
            Show(keys, whole->Text, whole->Cursor);
            return;
        }
        if (Type(keys)) return;
    }
    const QString refused = text.simplified();
    QMetaObject::invokeMethod(this, [this, refused] { Refuse(refused); }, Qt::QueuedConnection);
}

// The line edit's own menu, whose "Einfügen" pastes as the key does. The
// entry is known by its caption (in the language the line edit speaks), the
// shortcut shown behind it left aside.
void DateField::ShowContextMenu(const QPoint& at) {
    QMenu* menu = Edit->createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (QAction* entry : menu->actions()) {
        if (entry->text().section(u'\t', 0, 0) != QLineEdit::tr("&Paste")) continue;
        entry->disconnect(Edit);
        connect(entry, &QAction::triggered, this, [this] { Insert(QGuiApplication::clipboard()->text()); });
    }
    menu->popup(at);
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
// anew; one that does not fit even then is refused.
bool DateField::Type(const QString& keys) {
    if (typing_.isEmpty()) StartRun();
    const QString run = typing_ + keys;
    std::optional<Laid> laid = Lay(base_, firstPart_, run);
    if (!laid) laid = Lay(kEmpty, 0, run);
    if (!laid) return false;
    Show(run, laid->Text, laid->Cursor);
    return true;
}

void DateField::Show(const QString& run, const QString& text, int cursor) {
    typing_ = run;
    Edit->setText(text);
    Edit->setCursorPosition(cursor);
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
