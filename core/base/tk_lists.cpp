/*
 * Keeps objects by pointer in a list with a cursor, and text lines that can each carry an object.
 * The cursor methods set or shift the position, and Current turns it into an item or null. In the
 * string list, Add, AddStrings, SetText and SetValue with a new name lead to AddObject, which
 * places the line by the sort flag. Lookups by text and sorting share Compare, so one case setting
 * governs both.
 */
#include "core/base/tk_lists.h"

#include <algorithm>

qint32 TtnkID::GetID(const TTKObject *object)
{
    // dynamic_cast turns a null pointer into null, so an item without an object needs no check of
    // its own. A stored id of 0 reads the same as no id.
    const auto *id = dynamic_cast<const TtnkID *>(object);
    return id ? id->ID() : 0;
}

// ---------------------------------------------------------------------------
// TTKList

int TTKList::Add(TTKObject *object)
{
    m_items.append(object);
    return int(m_items.size()) - 1;
}

int TTKList::Remove(TTKObject *object)
{
    const int index = IndexOf(object);
    if (index >= 0)
        m_items.removeAt(index);
    return index;
}

int TTKList::IndexOf(const TTKObject *object) const
{
    return int(m_items.indexOf(object));
}

void TTKList::Sort(const std::function<bool(const TTKObject *, const TTKObject *)> &less)
{
    std::stable_sort(m_items.begin(), m_items.end(), less);
}

TTKObject *TTKList::First()
{
    m_cursor = 0;
    return Current();
}

TTKObject *TTKList::Last()
{
    m_cursor = Count() - 1;
    return Current();
}

TTKObject *TTKList::Next()
{
    ++m_cursor;
    return Current();
}

TTKObject *TTKList::Prev()
{
    --m_cursor;
    return Current();
}

TTKObject *TTKList::GoTo(int index)
{
    m_cursor = index;
    return Current();
}

TTKObject *TTKList::Current()
{
    // An index outside the list gives null once and is then pulled back. With 3 items, Next from
    // cursor 2 makes 3, returns null and leaves the cursor at 2; Current would now return the last
    // item, while Prev would go to item 1. On an empty list the cursor ends at 0.
    if (m_cursor >= 0 && m_cursor < Count())
        return m_items.at(m_cursor);
    // Clamped so that stepping back after running off either end lands on an item again.
    if (m_cursor < 0)
        m_cursor = 0;
    else
        m_cursor = std::max(0, Count() - 1);
    return nullptr;
}

int TTKList::FreeObject(TTKObject *object)
{
    const int index = IndexOf(object);
    if (index >= 0) {
        // Taken out before the delete, so the list holds no dangling pointer while the destructor
        // runs.
        m_items.removeAt(index);
        delete object;
    }
    return index;
}

void TTKList::FreeAll()
{
    while (!m_items.isEmpty()) {
        TTKObject *object = m_items.takeFirst();
        delete object;
    }
}

void TTKList::FreeAndClear()
{
    FreeAll();
    m_items.clear();
    m_items.squeeze();
}

// ---------------------------------------------------------------------------
// TTKStringlist

int TTKStringlist::Compare(const QString &a, const QString &b) const
{
    return QString::compare(a, b, m_caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

int TTKStringlist::AddObject(const QString &text, TTKObject *object)
{
    // The binary search needs the lines in Compare order already and finds the place behind equal
    // ones: adding "B" to a, b, b, c while case is ignored gives index 3.
    if (m_sorted) {
        auto it =
            std::upper_bound(m_lines.begin(), m_lines.end(), text,
                             [this](const QString &t, const Line &l) { return Compare(t, l.text) < 0; });
        const int index = int(it - m_lines.begin());
        m_lines.insert(index, Line{text, object});
        return index;
    }
    m_lines.append(Line{text, object});
    return int(m_lines.size()) - 1;
}

void TTKStringlist::AddStrings(const QStringList &lines)
{
    for (const QString &line : lines)
        Add(line);
}

void TTKStringlist::InsertObject(int index, const QString &text, TTKObject *object)
{
    m_lines.insert(index, Line{text, object});
}

void TTKStringlist::FreeObjects()
{
    // An object must be attached to one line at most, because each line deletes its own.
    for (Line &line : m_lines) {
        delete line.object;
        line.object = nullptr;
    }
    m_lines.clear();
}

void TTKStringlist::Clear()
{
    FreeObjects();
}

int TTKStringlist::IndexOf(const QString &text) const
{
    for (int i = 0; i < Count(); ++i)
        if (Compare(m_lines.at(i).text, text) == 0)
            return i;
    return -1;
}

int TTKStringlist::IndexOfObject(const TTKObject *object) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_lines.at(i).object == object)
            return i;
    return -1;
}

// The first equals sign divides a line: "a=b=c" has the name "a" and the value "b=c". A line
// without one has neither.
QString TTKStringlist::Names(int index) const
{
    const QString &t = m_lines.at(index).text;
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : t.left(eq);
}

QString TTKStringlist::ValueFromIndex(int index) const
{
    const QString &t = m_lines.at(index).text;
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : t.mid(eq + 1);
}

int TTKStringlist::IndexOfName(const QString &name) const
{
    for (int i = 0; i < Count(); ++i) {
        const QString &t = m_lines.at(i).text;
        const qsizetype eq = t.indexOf(QLatin1Char('='));
        if (eq >= 0 && Compare(t.left(eq), name) == 0)
            return i;
    }
    return -1;
}

QString TTKStringlist::Values(const QString &name) const
{
    const int i = IndexOfName(name);
    return i < 0 ? QString() : ValueFromIndex(i);
}

void TTKStringlist::SetValue(const QString &name, const QString &value)
{
    // An existing line keeps its place and its object; an empty value leaves "name=" and does not
    // remove the line.
    const int i = IndexOfName(name);
    if (i >= 0)
        m_lines[i].text = name + QLatin1Char('=') + value;
    else
        Add(name + QLatin1Char('=') + value);
}

void TTKStringlist::SetSorted(bool sorted)
{
    // AddObject searches a sorted list by halves, so the lines must be in order before the flag
    // goes on.
    if (sorted && !m_sorted)
        Sort();
    m_sorted = sorted;
}

void TTKStringlist::Sort()
{
    std::stable_sort(m_lines.begin(), m_lines.end(),
                     [this](const Line &a, const Line &b) { return Compare(a.text, b.text) < 0; });
}

QStringList TTKStringlist::ToStringList() const
{
    QStringList out;
    out.reserve(m_lines.size());
    for (const Line &line : m_lines)
        out.append(line.text);
    return out;
}

QString TTKStringlist::Text() const
{
    QString out;
    for (const Line &line : m_lines)
        out += line.text + QLatin1Char('\n');
    return out;
}

void TTKStringlist::SetText(const QString &text)
{
    Clear();
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = t.split(QLatin1Char('\n'));
    // "a\nb\n" splits into a, b and an empty part. Dropping that last part lets SetText read back
    // what Text wrote, and makes an empty text give no lines.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    AddStrings(lines);
}

QString TTKStringlist::CommaText() const
{
    QStringList parts;
    for (const Line &line : m_lines) {
        const QString &t = line.text;
        // An empty line is written as a pair of quotes, so it differs from no line at all. Inner
        // quotes are doubled: a"b becomes "a""b".
        bool quote = t.isEmpty();
        for (QChar c : t)
            if (c <= QLatin1Char(' ') || c == QLatin1Char(',') || c == QLatin1Char('"')) {
                quote = true;
                break;
            }
        if (quote) {
            QString q = t;
            q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            parts.append(QLatin1Char('"') + q + QLatin1Char('"'));
        } else {
            parts.append(t);
        }
    }
    return parts.join(QLatin1Char(','));
}
