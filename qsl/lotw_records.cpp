/*
 * Turns text from report heads and settings into lines, field values and dates, and holds the one
 * hook through which questions reach the operator. Unusable input gives empty or default values,
 * not errors.
 */
#include "qsl/lotw_records.h"

// Returned by reference, so whoever sets the hook and whoever calls it share one object. Test it
// before calling: an empty std::function throws.
std::function<QString(const TLotwQuestion &)> &LotwQuestionHook()
{
    static std::function<QString(const TLotwQuestion &)> hook;
    return hook;
}

QStringList ReadTextLines(const QByteArray &bytes, int max)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = bytes.size();
    while (start < n && (max == 0 || lines.size() < max + 1)) {
        qsizetype end = start;
        while (end < n && bytes[end] != '\r' && bytes[end] != '\n')
            ++end;
        lines << QString::fromLatin1(bytes.mid(start, end - start));
        // CR LF counts as one line end: "A\r\n\r\nB" gives "A", "" and "B".
        if (end < n && bytes[end] == '\r' && end + 1 < n && bytes[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    return lines;
}

QString FindHeaderField(const QStringList &lines, const QString &name)
{
    const QString tag = QLatin1Char('<') + name.toUpper() + QLatin1Char(':');
    for (const QString &line : lines) {
        const QString upper = line.toUpper();
        if (!upper.contains(tag))
            continue;
        const qsizetype colon = upper.indexOf(QLatin1Char(':'));
        const qsizetype close = upper.indexOf(QLatin1Char('>'));
        if (colon < 0 || close < colon)
            return {};
        const int length = upper.mid(colon + 1, close - colon - 1).trimmed().toInt();
        // A negative length would make mid() return the whole rest of the line.
        return upper.mid(close + 1, qMax(0, length));
    }
    return {};
}

// Missing or non-numeric parts fall back one by one: "2024" gives 2024-01-01 00:00. An impossible
// date such as 2024-02-31 becomes 1900-01-01 but keeps its time.
QDateTime SinceTextToDate(const QString &text)
{
    const QString simple = text.simplified();
    const QString datePart = simple.section(QLatin1Char(' '), 0, 0);
    const QString timePart = simple.section(QLatin1Char(' '), 1, 1);
    const QStringList ymd = datePart.split(QLatin1Char('-'));
    int year = ymd.value(0).toInt();
    int month = ymd.value(1).toInt();
    int day = ymd.value(2).toInt();
    if (year <= 0)
        year = 1900;
    if (month <= 0)
        month = 1;
    if (day <= 0)
        day = 1;
    const QStringList hm = timePart.split(QLatin1Char(':'));
    QDate date(year, month, day);
    if (!date.isValid())
        date = QDate(1900, 1, 1);
    QTime time(hm.value(0).toInt(), hm.value(1).toInt(), 0);
    if (!time.isValid())
        time = QTime(0, 0);
    return QDateTime(date, time);
}
