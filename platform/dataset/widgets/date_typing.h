#pragma once

// How every date, time and date-and-time box of the program is typed into. A box may hold no value:
// it then shows nothing (its lowest value stands for "empty"). The first digit typed into an empty
// box, or over its whole selected text, starts a new value in the box's own order of day, month and
// year (a month shown by its name is typed as its number); sections left untyped take today's values
// when the box is left. "." enters today (the
// current time in a time box) unless a value is being typed, where it moves on like the separator.
// Delete or Backspace over the whole text empties the box, and so does Ctrl+Delete or Ctrl+Backspace
// anywhere in it. Date boxes keep their pop-up calendar,
// which opens on the current month when the box is empty. A read-only box takes none of this.

#include <QDateTime>
#include <QObject>

#include <functional>

class QDateTimeEdit;

namespace tnk::dataset {

class TDateTimeTyping : public QObject {
    Q_OBJECT
public:
    // Gives the box this behaviour (once; a second call returns the first helper). mayBeEmpty false:
    // the box always holds a value and Delete over everything does not empty it.
    static TDateTimeTyping *Attach(QDateTimeEdit *edit, bool mayBeEmpty = true);
    // The helper of a box, or null when it has none.
    static TDateTimeTyping *Of(const QDateTimeEdit *edit);

    bool IsEmpty() const;
    // The value shown, invalid when the box is empty; times in whole seconds.
    QDate Date() const;
    QTime Time() const;
    QDateTime DateTime() const;
    // Shows the value (the date part in a date box, the time part in a time box); an invalid value
    // empties the box. Typing under way is forgotten.
    void SetDateTime(const QDateTime &value);
    void SetDate(const QDate &date);
    void SetTime(const QTime &time);
    void Clear();

    // What "." enters; the computer's clock when not set.
    std::function<QDateTime()> Now;
    // False for a box that holds a duration, where the clock's time means nothing: "." enters nothing.
    bool DotEntersNow = true;

private:
    TDateTimeTyping(QDateTimeEdit *edit, bool mayBeEmpty);
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool HasDate() const;
    bool HasTime() const;
    bool AllSelected() const;
    QString ShownText() const;
    void StartFromEmpty();
    void EnterNow();
    void Finish();
    void SelectFirstSection();
    bool LeaveEmpty(bool forward);
    bool NamedMonth() const;
    bool TypeMonthDigit(QChar digit);

    QDateTimeEdit *m_edit;
    bool m_mayBeEmpty;
    bool m_typing = false;    // a digit typed since the box took the focus
    bool m_fromEmpty = false; // the value being typed started from empty
    int m_typedSections = 0;  // QDateTimeEdit::Section flags typed into since then
    int m_digitSection = -1;  // the part the last digit was typed into
    QString m_monthDigits;    // digits typed so far for a month shown by its name
};

// The same as QDateTimeEdit's value, with an empty box giving an invalid value when the box has the
// typing helper.
QDate ShownDate(const QDateTimeEdit *edit);
QTime ShownTime(const QDateTimeEdit *edit);

} // namespace tnk::dataset
