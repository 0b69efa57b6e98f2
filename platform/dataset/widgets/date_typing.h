#pragma once

// How every date, time and date-and-time box of the program is typed into. A box may hold no value:
// it then shows nothing (its lowest value stands for "empty"). The first digit typed into an empty
// box, or over its whole selected text, starts a new value in the box's own order of day, month and
// year (a month shown by its name is typed as its number); sections left untyped take today's values
// when the box is left. A year of one or two digits is the one in the hundred years around today (50
// before to 49 after), as short dates are read on the desktop; four digits stand as typed. "." enters today
// (the current time in a time box) unless a value is being typed, where it moves on like the separator.
// Delete or Backspace over the whole text empties the box, and so does Ctrl+Delete or Ctrl+Backspace
// anywhere in it. Date boxes keep their pop-up calendar,
// which opens on the current month when the box is empty. A read-only box takes none of this.
//
// The digits of the day and the month are taken as typed, so a date the month does not have (31
// February) is never moved to another day. It is refused whenever something would act on the box:
// leaving it (Tab, Return, a click elsewhere), a click on any button, menu or window of the program, a
// key that acts beyond the box (a function key, any key with Ctrl, Alt or Meta, which a command of the
// program may take). What would have acted does not; the box keeps the focus and shows what was typed,
// selected, so that it can be typed over or given up with Escape; anyone reading the box meanwhile reads its
// value from before the typing; and the program tells the operator through
// DateTypingEnvironment().ShowInvalidDate. A legal date is complete before anything acts on it, so a single
// click acts on the date typed.
//
// While a value is typed the box shows the nearest date it can hold; that stand-in is not announced
// (no change signal): the box announces the date once it is complete.

#include <QDateTime>
#include <QObject>

#include <functional>

class QDateTimeEdit;
class QKeyEvent;
class QWidget;

namespace tnk::dataset {

// What the date boxes take from the program above them; the program fills it at start.
struct TDateTypingEnvironment {
    // Tells the operator that what was typed into the box (the text as the box's format writes it) is
    // no date. Unset: it is logged.
    std::function<void(QWidget *box, const QString &typed)> ShowInvalidDate;
};
TDateTypingEnvironment &DateTypingEnvironment();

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
    // Ends typing under way as leaving the box does; false when what was typed is no date and was
    // refused (the box keeps it shown and holds its earlier value; the operator was told).
    bool Commit();

    // What "." enters; the computer's clock when not set.
    std::function<QDateTime()> Now;
    // False for a box that holds a duration, where the clock's time means nothing: "." enters nothing.
    bool DotEntersNow = true;

private:
    friend class TDateTypingGuard;
    TDateTimeTyping(QDateTimeEdit *edit, bool mayBeEmpty);
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool HasDate() const;
    bool HasTime() const;
    bool AllSelected() const;
    QString ShownText() const;
    void StartFromEmpty();
    void BeginTyping();
    void EnterNow();
    // Completes the value typed; false when it is no date (nothing refused yet: see Refuse).
    bool Finish(QString *refusedText);
    // Something is about to act on the box (a click elsewhere, a key that acts): completes the value
    // typed; when it is no date, refuses it, keeps or takes back the focus and tells the operator (at
    // once, or once the event under way is done), and returns true: what was about to act must not.
    bool Hold(bool tellNow);
    // The same for a key: Return, a function key, a command's or a button's key (its shortcut override
    // and its press); Escape gives up what was typed and goes on to the window.
    bool HoldForKey(QKeyEvent *key);
    // The box holds its value from before the typing again and shows what was typed over it; the
    // typing stays, so that leaving the box refuses it again.
    void Refuse(const QString &typedText);
    void ShowRefused();
    // The refused text gives way to the nearest date the box can hold, for the typing to go on.
    void ResumeTyping();
    // What was typed is given up: the box shows its value from before the typing.
    void Abandon();
    void PutBack();
    void Tell(const QString &typedText);
    void TellLater(const QString &typedText);
    // A key that acts beyond the box (a function key, a menu's, a button's or a window's key).
    bool ActingKey(const QKeyEvent *key) const;
    // The widget is the box, a part of it or its calendar.
    bool Owns(const QWidget *widget) const;
    void ForgetTyping();
    void SelectFirstSection();
    void SelectSection(int index);
    bool LeaveEmpty(bool forward);
    bool NamedMonth() const;
    bool TypeDateDigit(QChar digit);
    // Shows the day and month typed so far, in the given year (the shown one when 0).
    void ShowTypedDate(int year = 0);
    // Reads the year from the digits typed into its part so far and shows it.
    void ShowTypedYear();
    QDate Today() const;
    QString TypedText(int year, int month, int day) const;

    QDateTimeEdit *m_edit;
    bool m_mayBeEmpty;
    bool m_typing = false;    // a digit typed since the box took the focus
    bool m_fromEmpty = false; // the value being typed started from empty
    QDateTime m_before;       // the value when the typing began; invalid: the box was empty
    int m_digitSection = -1;  // the part the last digit was typed into
    QString m_sectionDigits;  // the digits typed so far into that part
    // Day, month and year as typed since the typing began (a year of two digits or less as it is
    // read); -1: not typed.
    int m_typedDay = -1;
    int m_typedMonth = -1;
    int m_typedYear = -1;
    bool m_monthByName = false; // the month was typed by its name
    bool m_announced = false;   // the box announced a change of its own while typed (a time of day)
    bool m_refused = false;     // what was typed is no date: it is shown, the box holds m_before
    QString m_refusedText;      // what was typed, as the box's format writes it
    bool m_tellPending = false; // the operator is told once the event under way is done
};

// The same as QDateTimeEdit's value, with an empty box giving an invalid value when the box has the
// typing helper.
QDate ShownDate(const QDateTimeEdit *edit);
QTime ShownTime(const QDateTimeEdit *edit);

} // namespace tnk::dataset
