#pragma once
// A date field that takes a date as a trainer types it: "07.06.1991", also
// "7.6.1991" or "07061991", or picked from the calendar beside it. Typing
// begins in the part (day, month, year) where the cursor or the selection
// stands and fills each part it enters anew, so no digit of the old date is
// left inside a part the user typed into; more than fits from there on is
// read as a whole new date (a date typed in full arrives wherever the typing
// began). Text that comes in at once (pasted by key, menu or middle button,
// dropped, committed by an input method) takes the same road: a whole date
// replaces the field, other date keys land as typed at the cursor, and what
// is no date is refused with a message, the field left as it was. What is
// not a whole, real date reads as an invalid QDate, for the form to refuse
// with a message; it is never completed by guessing.
#include <QDate>
#include <QWidget>

class QCalendarWidget;
class QKeyEvent;
class QLineEdit;
class QMenu;
class QToolButton;

class DateField : public QWidget {
    Q_OBJECT
public:
    explicit DateField(QWidget* parent = nullptr);

    // The date shown, or an invalid QDate while the text is incomplete, not a
    // real day or before the minimum.
    QDate date() const;
    void setDate(const QDate& date);
    void setMinimumDate(const QDate& date) { minimum_ = date; }
    QString text() const;
    // True with a date; otherwise tells the user that the text shown is none
    // and takes the focus back, for the form to stay open.
    bool CheckComplete();

    QLineEdit* Edit;
    QToolButton* CalendarButton;

signals:
    // The text has become another valid date (typed, picked or set).
    void dateChanged(const QDate& date);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool KeyPress(const QKeyEvent& key);
    // Date keys typed on the run; false when they fit nowhere.
    bool Type(const QString& keys);
    // Text put in at once.
    void Insert(const QString& text);
    // Tells the user that `text` is no whole, real date.
    static void Refuse(const QString& text);
    void Show(const QString& run, const QString& text, int cursor);
    void StartRun();
    void ShowContextMenu(const QPoint& at);
    void TextChanged();
    void ShowCalendar();

    QMenu* calendarMenu_;
    QCalendarWidget* calendar_;
    QDate minimum_;
    QDate last_;       // the last valid date announced
    QString typing_;   // the characters typed since the cursor was last placed
    QString base_;     // the text the run is written over, the selection emptied
    int firstPart_ = 0;  // the part the run began in: 0 day, 1 month, 2 year
};
