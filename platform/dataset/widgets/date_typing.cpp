#include "platform/dataset/widgets/date_typing.h"

#include <QCalendarWidget>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>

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

} // namespace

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
}

TDateTimeTyping *TDateTimeTyping::Attach(QDateTimeEdit *edit, bool mayBeEmpty)
{
    TDateTimeTyping *typing = Of(edit);
    if (!typing)
        typing = new TDateTimeTyping(edit, mayBeEmpty);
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
    m_fromEmpty = m_typing = false;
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
    m_fromEmpty = m_typing = false;
    if (!date.isValid())
        Clear();
    else
        m_edit->setDate(date);
}

void TDateTimeTyping::SetTime(const QTime &time)
{
    m_fromEmpty = m_typing = false;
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
    m_fromEmpty = m_typing = false;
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
    m_edit->setCurrentSectionIndex(0);
    m_edit->setSelectedSection(m_edit->sectionAt(0));
}

void TDateTimeTyping::StartFromEmpty()
{
    m_fromEmpty = true;
    m_typedSections = 0;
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
    if (!HasDate())
        SetTime(now.time());
    else if (!HasTime())
        SetDate(now.date());
    else
        SetDateTime(now);
    SelectFirstSection();
}

void TDateTimeTyping::Finish()
{
    if (m_fromEmpty && HasDate()) {
        const QDate typed = m_edit->date();
        const QDate today = (Now ? Now() : QDateTime::currentDateTime()).date();
        const int year = m_typedSections & QDateTimeEdit::YearSection ? typed.year() : today.year();
        const int month = m_typedSections & QDateTimeEdit::MonthSection ? typed.month() : today.month();
        int day = m_typedSections & QDateTimeEdit::DaySection ? typed.day() : today.day();
        day = std::min(day, QDate(year, month, 1).daysInMonth());
        const QDate date(year, month, day);
        if (date.isValid() && date != typed)
            m_edit->setDate(date);
    }
    m_fromEmpty = m_typing = false;
    // Every digit taken away: the box is emptied.
    if (m_mayBeEmpty && !IsEmpty() && !ShownText().contains(QRegularExpression(QStringLiteral("\\d"))))
        Clear();
}

bool TDateTimeTyping::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_edit) {
        // The calendar pops up on the current month when there is no date to show.
        if (event->type() == QEvent::Show && IsEmpty())
            if (QCalendarWidget *calendar = m_edit->calendarWidget()) {
                const QDate today = (Now ? Now() : QDateTime::currentDateTime()).date();
                calendar->setCurrentPage(today.year(), today.month());
            }
        return false;
    }
    switch (event->type()) {
    case QEvent::FocusIn:
        m_typing = false;
        m_digitSection = -1;
        m_monthDigits.clear();
        break;
    case QEvent::FocusOut:
        Finish();
        break;
    case QEvent::KeyPress: {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Tab leaves the box as it leaves every other field, rather than walking its parts.
        const bool back = key->key() == Qt::Key_Backtab ||
                          (key->key() == Qt::Key_Tab && key->modifiers() & Qt::ShiftModifier);
        if ((back || key->key() == Qt::Key_Tab) &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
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
        const bool empty = IsEmpty();
        const bool all = AllSelected();
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            Finish();
            break;
        }
        if (key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace) {
            if (empty)
                return true;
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
        if (m_typing && text.size() == 1 && text.at(0).isPrint() && !text.at(0).isLetterOrNumber() &&
            m_edit->currentSectionIndex() != m_digitSection) {
            // The digits filled their part and the box moved on by itself: the separator typed after
            // them ("10:15") must not skip the next part as well.
            m_digitSection = m_edit->currentSectionIndex();
            return true;
        }
        if (text.size() == 1 && text.at(0).isDigit()) {
            const auto *line = m_edit->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly);
            if (empty || all)
                StartFromEmpty();
            else if (!m_typing && line && !line->hasSelectedText())
                // Clicked into a filled box: the digits are a new value from its first part on.
                SelectFirstSection();
            m_typing = true;
            m_digitSection = m_edit->currentSectionIndex();
            if (m_fromEmpty)
                m_typedSections |= m_edit->currentSection();
            if (m_edit->currentSection() == QDateTimeEdit::MonthSection && NamedMonth())
                return TypeMonthDigit(text.at(0));
            m_monthDigits.clear();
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

bool TDateTimeTyping::TypeMonthDigit(QChar digit)
{
    // A month shown by its name is typed as its number: two digits, or one that no second can follow.
    m_monthDigits += digit;
    const int month = m_monthDigits.toInt();
    if (m_monthDigits.size() < 2 && month <= 1)
        return true;
    m_monthDigits.clear();
    if (month < 1 || month > 12)
        return true;
    const QDate shown = m_edit->date();
    m_edit->setDate(
        QDate(shown.year(), month, std::min(shown.day(), QDate(shown.year(), month, 1).daysInMonth())));
    const int next = std::min(m_edit->currentSectionIndex() + 1, m_edit->sectionCount() - 1);
    m_edit->setCurrentSectionIndex(next);
    m_edit->setSelectedSection(m_edit->sectionAt(next));
    return true;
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
