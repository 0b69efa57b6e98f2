#include "platform/dataset/widgets/date_typing.h"

#include "platform/dataset/logging.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace tnk::dataset {

namespace {

// The user's order and separators stay; the year is always typed and shown with four digits.
QString TypableFormat(QString format)
{
    format.replace(QRegularExpression(QStringLiteral("(?<!y)yy(?!y)")), QStringLiteral("yyyy"));
    return format;
}

QTime WholeSeconds(const QTime &t)
{
    return t.isValid() ? QTime(t.hour(), t.minute(), t.second()) : t;
}

// The start of a value typed from empty: a leap year's January, so that any day and month typed
// first stands as typed until the year follows.
const QDate kTypingBase(2000, 1, 1);

// A year typed with one or two digits is read as short dates are read on the desktop: the year of
// those last digits that lies in the hundred years around today, from 50 years before to 49 years
// after (in 2026: 1976 to 2075, so 24 is 2024 and 99 is 1999).
int FullYear(int shortYear, int thisYear)
{
    int year = thisYear - thisYear % 100 + shortYear;
    if (year < thisYear - 50)
        year += 100;
    else if (year > thisYear + 49)
        year -= 100;
    return year;
}

bool IsDatePart(QDateTimeEdit::Section section)
{
    return section == QDateTimeEdit::DaySection || section == QDateTimeEdit::MonthSection ||
           section == QDateTimeEdit::YearSection;
}

} // namespace

// Watches the mouse and the keyboard of the whole program for what would act while a date is typed: a
// press outside the box, a key that acts beyond it (Return, a function key, a command's or a button's
// key). The date is completed first, and what would act is held back when the date is refused. A press
// is met at the window it comes to, before Qt moves the focus to the widget pressed; a press handed to a
// widget directly (the focus already moved, the box refused as it lost it) is held back all the same.
// Keys are met before the program's other watchers of every key (its command keys).
class TDateTypingGuard : public QObject {
public:
    // The guard of the running program, made with the first date box.
    static TDateTypingGuard *Instance()
    {
        static QPointer<TDateTypingGuard> guard;
        if (!guard && QCoreApplication::instance()) {
            guard = new TDateTypingGuard;
            guard->setParent(QCoreApplication::instance());
            QCoreApplication::instance()->installEventFilter(guard);
        }
        return guard;
    }
    // Puts the guard before the program's other watchers installed since (the last installed sees an
    // event first).
    static void First()
    {
        if (TDateTypingGuard *guard = Instance()) {
            QCoreApplication::instance()->removeEventFilter(guard);
            QCoreApplication::instance()->installEventFilter(guard);
        }
    }

    // The box refused as a press took its focus, until that press has been met.
    QPointer<TDateTimeTyping> lostAtPress;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            break;
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
            if (watched->isWidgetType())
                if (TDateTimeTyping *typing = Pending();
                    typing && typing->Owns(static_cast<QWidget *>(watched)))
                    return typing->HoldForKey(static_cast<QKeyEvent *>(event));
            return false;
        case QEvent::MouseButtonRelease:
            // The release of a press held back goes with it.
            if (m_holding) {
                if (static_cast<QMouseEvent *>(event)->buttons() == Qt::NoButton)
                    m_holding = false;
                return true;
            }
            return false;
        default:
            return false;
        }
        m_holding = false;
        QWidget *target = Target(watched, static_cast<QMouseEvent *>(event));
        TDateTimeTyping *typing = Pending();
        lostAtPress.clear();
        if (!target || !typing || typing->Owns(target))
            return false;
        if (!typing->Hold(false))
            return false;
        m_holding = true;
        return true;
    }

private:
    // The box whose typing is under way: the one with the focus, or the one that lost it to this press.
    TDateTimeTyping *Pending() const
    {
        if (auto *edit = qobject_cast<QDateTimeEdit *>(QApplication::focusWidget()))
            if (TDateTimeTyping *typing = TDateTimeTyping::Of(edit); typing && typing->m_typing)
                return typing;
        return lostAtPress && lostAtPress->m_typing ? lostAtPress.data() : nullptr;
    }

    // The widget pressed: the receiver, or for a press that reached a window, the widget under it.
    static QWidget *Target(QObject *watched, const QMouseEvent *event)
    {
        if (watched->isWidgetType())
            return static_cast<QWidget *>(watched);
        auto *window = qobject_cast<QWindow *>(watched);
        if (!window)
            return nullptr;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->windowHandle() == window) {
                QWidget *child = top->childAt(event->position().toPoint());
                return child ? child : top;
            }
        return nullptr;
    }

    bool m_holding = false;
};

TDateTypingEnvironment &DateTypingEnvironment()
{
    static TDateTypingEnvironment environment;
    return environment;
}

TDateTimeTyping::TDateTimeTyping(QDateTimeEdit *edit, bool mayBeEmpty)
    : QObject(edit), m_edit(edit), m_mayBeEmpty(mayBeEmpty)
{
    setObjectName(QStringLiteral("DateTimeTyping"));
    if (HasDate()) {
        m_edit->setDisplayFormat(TypableFormat(m_edit->displayFormat()));
        m_edit->setCalendarPopup(true);
    }
    if (m_mayBeEmpty && m_edit->specialValueText().isEmpty())
        m_edit->setSpecialValueText(QStringLiteral(" "));
    if (HasDate()) {
        QCalendarWidget *calendar = m_edit->calendarWidget();
        if (calendar)
            calendar->window()->installEventFilter(this);
    }
    // A change the box announces while typed (the time of a date and time, typed by the box itself); one
    // while what was typed stands refused is the program's own value, which ends the typing.
    connect(m_edit, &QDateTimeEdit::dateTimeChanged, this, [this] {
        if (m_refused)
            ForgetTyping();
        else if (m_typing)
            m_announced = true;
    });
    if (auto *line = m_edit->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly))
        line->installEventFilter(this);
}

TDateTimeTyping *TDateTimeTyping::Attach(QDateTimeEdit *edit, bool mayBeEmpty)
{
    TDateTimeTyping *typing = Of(edit);
    if (!typing)
        typing = new TDateTimeTyping(edit, mayBeEmpty);
    TDateTypingGuard::Instance();
    // Placed before any other watcher of the box (a binder), so that a value typed from empty is
    // complete before they read it as the box is left.
    edit->removeEventFilter(typing);
    edit->installEventFilter(typing);
    return typing;
}

TDateTimeTyping *TDateTimeTyping::Of(const QDateTimeEdit *edit)
{
    return edit ? edit->findChild<TDateTimeTyping *>(QStringLiteral("DateTimeTyping"),
                                                     Qt::FindDirectChildrenOnly)
                : nullptr;
}

bool TDateTimeTyping::HasDate() const
{
    return m_edit->displayedSections() & QDateTimeEdit::DateSections_Mask;
}

bool TDateTimeTyping::HasTime() const
{
    return m_edit->displayedSections() & QDateTimeEdit::TimeSections_Mask;
}

bool TDateTimeTyping::IsEmpty() const
{
    if (!m_mayBeEmpty)
        return false;
    if (!HasDate())
        return m_edit->time() == m_edit->minimumTime();
    if (!HasTime())
        return m_edit->date() == m_edit->minimumDate();
    return m_edit->dateTime() == m_edit->minimumDateTime();
}

QDate TDateTimeTyping::Date() const
{
    return IsEmpty() ? QDate() : m_edit->date();
}

QTime TDateTimeTyping::Time() const
{
    return IsEmpty() ? QTime() : WholeSeconds(m_edit->time());
}

QDateTime TDateTimeTyping::DateTime() const
{
    return IsEmpty() ? QDateTime() : QDateTime(m_edit->date(), WholeSeconds(m_edit->time()));
}

void TDateTimeTyping::SetDateTime(const QDateTime &value)
{
    ForgetTyping();
    if (!value.isValid()) {
        Clear();
    } else if (!HasDate()) {
        SetTime(value.time());
    } else if (!HasTime()) {
        SetDate(value.date());
    } else {
        m_edit->setDateTime(QDateTime(value.date(), WholeSeconds(value.time())));
    }
}

void TDateTimeTyping::SetDate(const QDate &date)
{
    ForgetTyping();
    if (!date.isValid())
        Clear();
    else
        m_edit->setDate(date);
}

void TDateTimeTyping::SetTime(const QTime &time)
{
    ForgetTyping();
    if (!time.isValid()) {
        Clear();
        return;
    }
    QTime t = WholeSeconds(time);
    // Midnight is a time, not "empty": the millisecond that tells them apart is never shown.
    if (!HasDate() && m_mayBeEmpty && t == m_edit->minimumTime())
        t = t.addMSecs(1);
    m_edit->setTime(t);
}

void TDateTimeTyping::Clear()
{
    ForgetTyping();
    if (m_mayBeEmpty)
        m_edit->setDateTime(m_edit->minimumDateTime());
}

QString TDateTimeTyping::ShownText() const
{
    const auto *line = m_edit->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly);
    return line ? line->text() : QString();
}

bool TDateTimeTyping::AllSelected() const
{
    const auto *line = m_edit->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly);
    return line && !line->text().trimmed().isEmpty() && line->selectedText() == line->text();
}

void TDateTimeTyping::SelectFirstSection()
{
    SelectSection(0);
}

void TDateTimeTyping::SelectSection(int index)
{
    m_edit->setCurrentSectionIndex(index);
    m_edit->setSelectedSection(m_edit->sectionAt(index));
}

void TDateTimeTyping::ForgetTyping()
{
    m_fromEmpty = m_typing = false;
    m_digitSection = -1;
    m_sectionDigits.clear();
    m_typedDay = m_typedMonth = m_typedYear = -1;
    m_monthByName = false;
    m_announced = false;
    m_refused = false;
    m_refusedText.clear();
}

void TDateTimeTyping::BeginTyping()
{
    TDateTypingGuard::First();
    ForgetTyping();
    m_before = IsEmpty() ? QDateTime() : m_edit->dateTime();
    m_typing = true;
}

void TDateTimeTyping::StartFromEmpty()
{
    m_fromEmpty = true;
    const QSignalBlocker quiet(m_edit); // a stand-in until the value is complete
    if (!HasDate())
        m_edit->setTime(m_mayBeEmpty ? m_edit->minimumTime().addMSecs(1) : QTime(0, 0));
    else if (!HasTime())
        m_edit->setDate(std::max(kTypingBase, m_edit->minimumDate().addDays(1)));
    else
        m_edit->setDateTime(QDateTime(std::max(kTypingBase, m_edit->minimumDate().addDays(1)), QTime(0, 0)));
    SelectFirstSection();
}

void TDateTimeTyping::EnterNow()
{
    const QDateTime now = Now ? Now() : QDateTime::currentDateTime();
    if (m_typing) {
        // Whatever stood in while typing goes quietly: today is announced as a change from the value
        // before.
        const QSignalBlocker quiet(m_edit);
        PutBack();
    }
    if (!HasDate())
        SetTime(now.time());
    else if (!HasTime())
        SetDate(now.date());
    else
        SetDateTime(now);
    SelectFirstSection();
}

bool TDateTimeTyping::Finish(QString *refusedText)
{
    if (m_refused) {
        // Judged already; the box holds its value from before, no longer what was typed with it.
        if (refusedText)
            *refusedText = m_refusedText;
        return false;
    }
    if (m_typing && HasDate() &&
        (m_typedDay >= 0 || m_typedMonth >= 0 || m_typedYear >= 0 || m_monthByName)) {
        // Parts not typed keep what the box held before, or take today's when it was empty.
        const QDate shown = m_edit->date();
        const QDate base = m_fromEmpty || !m_before.isValid() ? Today() : m_before.date();
        const int year = m_typedYear >= 0 ? m_typedYear : base.year();
        const int month = m_typedMonth >= 0 ? m_typedMonth : m_monthByName ? shown.month() : base.month();
        const int day = m_typedDay >= 0 ? m_typedDay : base.day();
        const QDate date(year, month, day);
        if (!date.isValid() || date < m_edit->minimumDate() || date > m_edit->maximumDate() ||
            (m_mayBeEmpty && date == m_edit->minimumDate())) {
            // The month read from its name stays as read while the box shows something else.
            m_typedMonth = month;
            m_monthByName = false;
            if (refusedText)
                *refusedText = TypedText(year, month, day);
            return false;
        }
        if (date != shown) {
            const QSignalBlocker quiet(m_edit);
            m_edit->setDate(date);
        }
    }
    if (m_typing) {
        // The stand-ins shown while typing were not announced: the value is announced now, as a change
        // from the one before.
        const QDateTime value = m_edit->dateTime();
        {
            const QSignalBlocker quiet(m_edit);
            PutBack();
        }
        if (!HasDate())
            m_edit->setTime(value.time());
        else if (!HasTime())
            m_edit->setDate(value.date());
        else
            m_edit->setDateTime(value);
    }
    ForgetTyping();
    // Every digit taken away: the box is emptied.
    if (m_mayBeEmpty && !IsEmpty() && !ShownText().contains(QRegularExpression(QStringLiteral("\\d"))))
        Clear();
    return true;
}

bool TDateTimeTyping::Commit()
{
    if (m_refused)
        return false; // said already; the box holds its value from before
    QString typed;
    if (Finish(&typed))
        return true;
    Refuse(typed);
    Tell(typed);
    return false;
}

bool TDateTimeTyping::Hold(bool tellNow)
{
    if (!m_typing)
        return false;
    QString typed;
    if (Finish(&typed))
        return false;
    Refuse(typed);
    if (!m_edit->hasFocus() && m_edit->isVisible())
        m_edit->setFocus(Qt::OtherFocusReason);
    ShowRefused();
    if (tellNow) {
        m_tellPending = false; // told here, not once more later
        Tell(typed);
    } else {
        TellLater(typed);
    }
    return true;
}

bool TDateTimeTyping::HoldForKey(QKeyEvent *key)
{
    if (!m_typing || m_edit->isReadOnly())
        return false;
    if (key->type() == QEvent::ShortcutOverride) {
        if (key->key() == Qt::Key_Escape) {
            Abandon(); // and Escape does what it does in the window
            return false;
        }
        // A date is complete before the key acts; a refused one keeps the key, whose press is refused.
        if (!ActingKey(key) || Finish(nullptr))
            return false;
        key->accept();
        return true;
    }
    return key->type() == QEvent::KeyPress && ActingKey(key) && Hold(true);
}

void TDateTimeTyping::PutBack()
{
    if (!m_before.isValid())
        m_edit->setDateTime(m_edit->minimumDateTime());
    else if (!HasDate())
        m_edit->setTime(m_before.time());
    else if (!HasTime())
        m_edit->setDate(m_before.date());
    else
        m_edit->setDateTime(m_before);
}

void TDateTimeTyping::Refuse(const QString &typedText)
{
    if (m_announced) {
        PutBack();
    } else {
        // Nothing typed was announced: nothing changed for anyone watching the box.
        const QSignalBlocker quiet(m_edit);
        PutBack();
    }
    m_announced = false;
    m_refused = true;
    m_refusedText = typedText;
    ShowRefused();
}

void TDateTimeTyping::ShowRefused()
{
    auto *line = m_edit->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly);
    if (!line || !m_refused || m_refusedText.isEmpty() || !m_edit->hasFocus())
        return;
    // The box itself would read the text as a date and put its own value in; it is only shown.
    const QSignalBlocker quiet(line);
    const QValidator *validator = line->validator();
    line->setValidator(nullptr);
    line->setText(m_refusedText);
    line->setValidator(validator);
    line->selectAll();
}

void TDateTimeTyping::ResumeTyping()
{
    if (!m_refused)
        return;
    m_refused = false;
    m_refusedText.clear();
    const int section = m_edit->currentSectionIndex();
    const QSignalBlocker quiet(m_edit);
    ShowTypedDate(m_typedYear > 0 ? m_typedYear : 0);
    // The text shown is the box's own again; the part the operator stands on stays.
    m_edit->setDateTime(m_edit->dateTime());
    m_edit->setCurrentSectionIndex(section);
}

void TDateTimeTyping::Abandon()
{
    if (!m_typing)
        return;
    if (m_announced) {
        PutBack();
    } else {
        const QSignalBlocker quiet(m_edit);
        PutBack();
    }
    ForgetTyping();
    if (auto *line = m_edit->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly))
        line->selectAll();
}

void TDateTimeTyping::Tell(const QString &typedText)
{
    if (DateTypingEnvironment().ShowInvalidDate)
        DateTypingEnvironment().ShowInvalidDate(m_edit, typedText);
    else
        qCWarning(lcDataSet).noquote() << "not a valid date:" << typedText;
}

void TDateTimeTyping::TellLater(const QString &typedText)
{
    if (m_tellPending)
        return;
    m_tellPending = true;
    QTimer::singleShot(0, this, [this, typedText] {
        if (!m_tellPending)
            return;
        m_tellPending = false;
        if (TDateTypingGuard *guard = TDateTypingGuard::Instance(); guard && guard->lostAtPress == this)
            guard->lostAtPress.clear();
        // The box went with its window, or the operator has gone on typing.
        if (!m_edit->isVisible() || !m_refused)
            return;
        if (!m_edit->hasFocus())
            m_edit->setFocus(Qt::OtherFocusReason);
        ShowRefused();
        Tell(typedText);
    });
}

bool TDateTimeTyping::Owns(const QWidget *widget) const
{
    // The calendar pops up as a window of its own whose parent is the box.
    for (const QWidget *w = widget; w; w = w->parentWidget())
        if (w == m_edit)
            return true;
    return false;
}

bool TDateTimeTyping::ActingKey(const QKeyEvent *key) const
{
    const int k = key->key();
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    switch (k) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape:
    case Qt::Key_F1: // the help, which reads no field
    case Qt::Key_unknown:
        return false;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return true;
    case Qt::Key_F4: // the box's calendar
        return mods != Qt::NoModifier;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        return false; // with Ctrl they empty the box
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        // The box's steps, and its calendar with Alt.
        return (mods & Qt::ControlModifier) != 0;
    default:
        break;
    }
    // A command of the program may claim any key with Ctrl, Alt or Meta before the box does, even one
    // the box would take itself (Ctrl+A); copying only reads the box.
    if (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return !key->matches(QKeySequence::Copy);
    // Whatever the box takes as typing or editing it keeps; any other key acts beyond it.
    QKeyEvent probe(QEvent::ShortcutOverride, k, key->modifiers(), key->text());
    probe.ignore();
    static_cast<QObject *>(m_edit)->event(&probe);
    return !probe.isAccepted();
}

QString TDateTimeTyping::TypedText(int year, int month, int day) const
{
    // The box's own format with the parts as typed, which no date may hold (31.02.2024).
    const QString format = m_edit->displayFormat();
    const QLocale locale = m_edit->locale();
    const QDateTime carrier(QDate(2000, 1, 1), m_edit->time());
    QString text;
    QString other; // format text without a day, month or year, written as the box writes it
    const auto flush = [&] {
        if (!other.isEmpty())
            text += locale.toString(carrier, other);
        other.clear();
    };
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        if (c == u'\'') {
            const qsizetype end = format.indexOf(u'\'', i + 1);
            const qsizetype stop = end < 0 ? format.size() : end + 1;
            other += format.mid(i, stop - i);
            i = stop;
            continue;
        }
        qsizetype run = 1;
        while (i + run < format.size() && format.at(i + run) == c)
            ++run;
        if (c != u'd' && c != u'M' && c != u'y') {
            other += format.mid(i, run);
            i += run;
            continue;
        }
        flush();
        if (c == u'y')
            text += run == 2 ? QStringLiteral("%1").arg(year % 100, 2, 10, QLatin1Char('0'))
                             : QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0'));
        else if (c == u'M' && run >= 3 && month >= 1 && month <= 12)
            text += locale.monthName(month, run == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
        else
            text += QStringLiteral("%1").arg(c == u'd' ? day : month, run >= 2 ? 2 : 1, 10, QLatin1Char('0'));
        i += run;
    }
    flush();
    return text;
}

bool TDateTimeTyping::eventFilter(QObject *watched, QEvent *event)
{
    if (auto *line = qobject_cast<QLineEdit *>(watched)) {
        // The box shows its own text again whenever it sets its value, even the same one: what was
        // refused stays shown while the box has the focus.
        if (event->type() == QEvent::Paint && m_refused && m_edit->hasFocus() &&
            line->text() != m_refusedText)
            ShowRefused();
        return false;
    }
    if (watched != m_edit) {
        // The calendar pops up on the current month when there is no date to show.
        if (event->type() == QEvent::Show && IsEmpty())
            if (QCalendarWidget *calendar = m_edit->calendarWidget()) {
                const QDate today = Today();
                calendar->setCurrentPage(today.year(), today.month());
            }
        return false;
    }
    // The box being destroyed (no longer a date box) loses its focus as it goes: nothing to complete.
    if (!qobject_cast<QDateTimeEdit *>(watched))
        return false;
    switch (event->type()) {
    case QEvent::FocusIn:
        if (m_refused) {
            // The box puts its own text in as it takes the focus; what was refused is shown again
            // over it.
            m_edit->removeEventFilter(this);
            QCoreApplication::sendEvent(m_edit, event);
            m_edit->installEventFilter(this);
            ShowRefused();
            return true;
        }
        ForgetTyping();
        break;
    case QEvent::FocusOut: {
        if (!m_typing)
            break;
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        QString typed;
        if (Finish(&typed))
            break;
        if (reason == Qt::PopupFocusReason) {
            // The box's calendar or menu: what was typed gives way to what is chosen there.
            Abandon();
            break;
        }
        // Whoever reads the box as it loses the focus reads its value from before.
        Refuse(typed);
        if (reason == Qt::ActiveWindowFocusReason)
            break; // another window in front (the message itself): the box comes back as it was
        // The focus went elsewhere (a click, a program's own move): the box takes it back and tells.
        if (reason == Qt::MouseFocusReason)
            if (TDateTypingGuard *guard = TDateTypingGuard::Instance())
                guard->lostAtPress = this;
        TellLater(typed);
        break;
    }
    case QEvent::Wheel:
        // The box steps the date it shows: what was typed gives way to it.
        if (m_typing && !m_edit->isReadOnly()) {
            ResumeTyping();
            ForgetTyping();
        }
        break;
    case QEvent::KeyPress: {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Tab leaves the box as it leaves every other field, rather than walking its parts.
        const bool back = key->key() == Qt::Key_Backtab ||
                          (key->key() == Qt::Key_Tab && key->modifiers() & Qt::ShiftModifier);
        if ((back || key->key() == Qt::Key_Tab) &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            // A date the month does not have keeps the box: no one after this sees the key.
            if (Hold(true))
                return true;
            if (IsEmpty()) {
                // The other watchers of the box (a window's own entry order) see the key first; the
                // box itself would only walk its hidden parts, so the field is left here if still held.
                QPointer<TDateTimeTyping> self(this);
                m_edit->removeEventFilter(this);
                QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text());
                QCoreApplication::sendEvent(m_edit, &copy);
                if (!self)
                    return true;
                m_edit->installEventFilter(this);
                if (m_edit->hasFocus())
                    LeaveEmpty(!back);
                return true;
            }
            m_edit->setCurrentSectionIndex(back ? 0 : m_edit->sectionCount() - 1);
        }
        if (m_edit->isReadOnly())
            break;
        if (key->key() == Qt::Key_Escape) {
            // What was typed is abandoned with whatever Escape does in the window.
            Abandon();
            break;
        }
        if (m_typing && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down ||
                         key->key() == Qt::Key_PageUp || key->key() == Qt::Key_PageDown)) {
            // The box steps the date it shows: what was typed gives way to it.
            ResumeTyping();
            ForgetTyping();
            break;
        }
        if (m_refused) {
            // What was refused stays shown while the operator moves along it.
            auto *line = m_edit->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly);
            const int k = key->key();
            if (line && (k == Qt::Key_Left || k == Qt::Key_Right || k == Qt::Key_Home || k == Qt::Key_End) &&
                !(key->modifiers() & (Qt::AltModifier | Qt::MetaModifier))) {
                QKeyEvent copy(key->type(), k, key->modifiers(), key->text());
                QCoreApplication::sendEvent(line, &copy);
                return true;
            }
            // Typed on over what was refused: digits over all of it start anew, Delete empties the box;
            // else the typing goes on from the date shown for it.
            const bool all = AllSelected();
            const QString text = key->text();
            const bool digit = text.size() == 1 && text.at(0).isDigit();
            const bool erase = key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace;
            const bool edits = erase || (text.size() == 1 && text.at(0).isPrint());
            if (erase && (all || key->modifiers() & Qt::ControlModifier) && m_mayBeEmpty) {
                Clear();
                return true;
            }
            if (edits && !(all && (digit || text == QStringLiteral("."))))
                ResumeTyping();
        }
        const bool empty = IsEmpty();
        const bool all = AllSelected();
        if (key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace) {
            if (empty)
                return true;
            // A digit of the year being typed taken back: the year stands for the digits left.
            if (key->key() == Qt::Key_Backspace && !key->modifiers() && m_typing && !all &&
                m_edit->currentSection() == QDateTimeEdit::YearSection &&
                m_edit->currentSectionIndex() == m_digitSection && !m_sectionDigits.isEmpty()) {
                m_sectionDigits.chop(1);
                ShowTypedYear();
                SelectSection(m_digitSection);
                return true;
            }
            // Ctrl+A belongs to a command of the program, so the box is emptied without selecting.
            if (key->modifiers() & Qt::ControlModifier) {
                if (m_mayBeEmpty)
                    Clear();
                return true;
            }
            if (all && m_mayBeEmpty) {
                Clear();
                return true;
            }
            break;
        }
        const QString text = key->text();
        if (text == QStringLiteral(".") && (empty || all || !m_typing)) {
            if (DotEntersNow)
                EnterNow();
            return true;
        }
        const int index = m_edit->currentSectionIndex();
        if (m_typing && text.size() == 1 && text.at(0).isPrint() && !text.at(0).isLetterOrNumber()) {
            // The digits filled their part and the box moved on by itself: the separator typed after
            // them ("10:15") must not skip the next part as well.
            if (index != m_digitSection) {
                m_digitSection = index;
                m_sectionDigits.clear();
                return true;
            }
            // A day, month or year of fewer digits ("1.3.24 14:30") ends at its separator.
            if (IsDatePart(m_edit->currentSection())) {
                SelectSection(std::min(index + 1, m_edit->sectionCount() - 1));
                return true;
            }
        }
        if (m_typing && text.size() == 1 && text.at(0).isLetter() &&
            m_edit->currentSection() == QDateTimeEdit::MonthSection && NamedMonth()) {
            // A month typed by its name: the box reads the letters.
            m_monthByName = true;
            m_typedMonth = -1;
            m_digitSection = index;
            m_sectionDigits.clear();
            break;
        }
        if (text.size() == 1 && text.at(0).isDigit()) {
            const auto *line = m_edit->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly);
            if (!m_typing) {
                BeginTyping();
            } else if (empty || all) {
                const QDateTime before = m_before;
                BeginTyping();
                m_before = before;
            }
            if (empty || all)
                StartFromEmpty();
            else if (line && !line->hasSelectedText() && m_digitSection < 0)
                // Clicked into a filled box: the digits are a new value from its first part on.
                SelectFirstSection();
            if (IsDatePart(m_edit->currentSection()))
                return TypeDateDigit(text.at(0));
            m_digitSection = m_edit->currentSectionIndex();
            m_sectionDigits.clear();
        }
        break;
    }
    default:
        break;
    }
    return false;
}

bool TDateTimeTyping::NamedMonth() const
{
    return m_edit->displayFormat().contains(QStringLiteral("MMM"));
}

bool TDateTimeTyping::TypeDateDigit(QChar digit)
{
    const int index = m_edit->currentSectionIndex();
    const QDateTimeEdit::Section section = m_edit->currentSection();
    if (index != m_digitSection)
        m_sectionDigits.clear();
    m_digitSection = index;
    m_sectionDigits += digit;
    const int value = m_sectionDigits.toInt();
    if (section == QDateTimeEdit::YearSection) {
        // Typed here too: the box itself takes a leading 0 for the year 0 and no digit after it, and
        // keeps its earlier year for two digits. It shows the year the digits so far stand for.
        if (m_sectionDigits.size() > 4) {
            m_sectionDigits.chop(1);
            return true;
        }
        ShowTypedYear();
        SelectSection(m_sectionDigits.size() == 4 ? std::min(index + 1, m_edit->sectionCount() - 1) : index);
        return true;
    }
    // Two digits, or one that no second can follow.
    const bool complete =
        m_sectionDigits.size() >= 2 || value > (section == QDateTimeEdit::DaySection ? 3 : 1);
    if (section == QDateTimeEdit::DaySection) {
        m_typedDay = value;
    } else {
        m_typedMonth = value;
        m_monthByName = false;
    }
    ShowTypedDate();
    SelectSection(complete ? std::min(index + 1, m_edit->sectionCount() - 1) : index);
    return true;
}

QDate TDateTimeTyping::Today() const
{
    return (Now ? Now() : QDateTime::currentDateTime()).date();
}

void TDateTimeTyping::ShowTypedYear()
{
    if (m_sectionDigits.isEmpty()) {
        m_typedYear = -1;
        return;
    }
    const int value = m_sectionDigits.toInt();
    m_typedYear = m_sectionDigits.size() <= 2 ? FullYear(value, Today().year()) : value;
    // Three digits are on their way to four: the box goes on showing the year of the first two.
    if (m_sectionDigits.size() != 3)
        ShowTypedDate(m_typedYear);
}

void TDateTimeTyping::ShowTypedDate(int year)
{
    // The box shows the nearest date it can hold; what was typed is judged as the box is left.
    const QDate shown = m_edit->date();
    if (year < 1 || year > 9999)
        year = shown.year();
    const int month = m_typedMonth >= 0 ? std::clamp(m_typedMonth, 1, 12) : shown.month();
    const int days = QDate(year, month, 1).daysInMonth();
    const int day = std::clamp(m_typedDay >= 0 ? m_typedDay : shown.day(), 1, days);
    const QDate date = std::clamp(QDate(year, month, day),
                                  m_edit->minimumDate().addDays(m_mayBeEmpty ? 1 : 0), m_edit->maximumDate());
    if (date != shown) {
        const QSignalBlocker quiet(m_edit); // a stand-in until the value is complete
        m_edit->setDate(date);
    }
}

bool TDateTimeTyping::LeaveEmpty(bool forward)
{
    // An empty box has no parts to stand on, so the next field is found along the focus chain.
    QWidget *window = m_edit->window();
    QWidget *w = m_edit;
    for (int guard = 0; guard < 10000; ++guard) {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == m_edit)
            return false;
        if (m_edit->isAncestorOf(w) || w->window() != window || !w->isVisibleTo(window) || !w->isEnabled() ||
            !(w->focusPolicy() & Qt::TabFocus) || w->focusProxy())
            continue;
        w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    return false;
}

QDate ShownDate(const QDateTimeEdit *edit)
{
    const TDateTimeTyping *typing = TDateTimeTyping::Of(edit);
    return typing ? typing->Date() : edit->date();
}

QTime ShownTime(const QDateTimeEdit *edit)
{
    const TDateTimeTyping *typing = TDateTimeTyping::Of(edit);
    return typing ? typing->Time() : edit->time();
}

} // namespace tnk::dataset
