/*
 * Decides how each field of a log view's result is shown, and turns values into text and typed
 * text back into values. ResolvedDisplayFormats fills the gaps in the view's formats first;
 * ResolveFieldFormat then picks one format for a field from the definition or its type, and
 * FormatFieldText and ParseFieldText work with that result. Formats are kept in Delphi notation,
 * and date patterns become Qt patterns only at the moment of use, through a small per-thread
 * cache.
 */
#include "logview/field_formats.h"

#include "core/base/program_values.h"
#include "logview/report_text.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>

namespace tnk::logview {

namespace {

// Day zero of Jet's date-time values: a time stored without a date lies on this day, which is how
// FormatFieldText tells a pure time and ParseFieldText marks one.
const QDate kBaseDay(1899, 12, 30);

// Finds the value by the name its result field has: the alias, or the expression where there is no
// alias. Hidden values are passed over, the first match wins, and the pointer is good only while
// query.Values stays unchanged.
const TspqQueryValue *ValueOfField(const TspqQuery &query, const QString &fieldName)
{
    for (const TspqQueryValue &v : query.Values) {
        if (v.Hidden())
            continue;
        const QString name = v.ValueAlias.isEmpty() ? v.Expression : v.ValueAlias;
        if (name.compare(fieldName, Qt::CaseInsensitive) == 0)
            return &v;
    }
    return nullptr;
}

bool IsWholeNumber(jet::JetType type)
{
    return type == jet::JetType::Byte || type == jet::JetType::SmallInt || type == jet::JetType::Integer ||
           type == jet::JetType::Counter;
}

bool IsFloat(jet::JetType type)
{
    return type == jet::JetType::Single || type == jet::JetType::Double || type == jet::JetType::Numeric;
}

} // namespace

// Copies the pattern run by run, because the letters differ in meaning: Delphi writes minutes as n
// and months as m. So "dd.MM.yyyy HH:mm" becomes "dd.mm.yyyy hh:nn", and "h:mm AP" becomes "h:nn
// am/pm".
QString QtPatternToDelphi(const QString &pattern)
{
    QString out;
    for (int i = 0; i < pattern.size();) {
        const QChar c = pattern[i];
        if (c == u'\'') {
            // A quoted literal; '' inside it (or alone) is one quote.
            int end = i + 1;
            QString literal;
            while (end < pattern.size()) {
                if (pattern[end] == u'\'') {
                    if (end + 1 < pattern.size() && pattern[end + 1] == u'\'') {
                        literal += u'\'';
                        end += 2;
                        continue;
                    }
                    break;
                }
                literal += pattern[end++];
            }
            out += end == i + 1 ? QStringLiteral("'") : u'"' + literal + u'"';
            i = end + 1;
            continue;
        }
        int run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c)
            ++run;
        if (c == u'M')
            out += QString(run, u'm');
        else if (c == u'm')
            out += QString(run, u'n');
        else if (c == u'H' || c == u'h')
            out += QString(run, u'h');
        else if (c == u'A' || c == u'a') {
            out += QStringLiteral("am/pm");
            if (i + run < pattern.size() && pattern[i + run].toLower() == u'p')
                ++run;
        } else if (c == u't')
            ; // the time zone has no Delphi letter
        else
            out += pattern.mid(i, run);
        i += run;
    }
    // Dropping t can leave a blank at the end: "HH:mm t" gives "hh:nn " before the trim.
    return out.trimmed();
}

TDisplayFormats ResolvedDisplayFormats(const TDisplayFormats &formats, const TProgramValues &values)
{
    TDisplayFormats f = formats;
    if (f.Date.isEmpty()) {
        const QString system = values.ShortDateFormatCopy.isEmpty()
                                   ? QLocale::system().dateFormat(QLocale::ShortFormat)
                                   : values.ShortDateFormatCopy;
        f.Date = QtPatternToDelphi(system);
    }
    if (f.Time.isEmpty())
        f.Time = QtPatternToDelphi(TimeOfDayFormat());
    // Comes after the two above, since it joins their final forms.
    if (f.DateTime.isEmpty())
        f.DateTime = f.Date + u' ' + f.Time;
    if (f.Float.isEmpty())
        f.Float = QStringLiteral("0.##########");
    if (f.Currency.isEmpty())
        f.Currency = QStringLiteral("#,##0.00");
    return f;
}

TFieldFormat ResolveFieldFormat(const TspqQuery &query, const QString &fieldName, jet::JetType type,
                                const TDisplayFormats &formats)
{
    TFieldFormat f;
    f.Type = type;
    if (const TspqQueryValue *v = ValueOfField(query, fieldName)) {
        f.Caption = v->ValueAlias;
        f.Width = v->Width;
        f.Alignment = v->Alignment;
        f.Format = v->Format;
        f.OwnFormat = !f.Format.isEmpty();
    }
    // Text and whole numbers get no default, so without a format in the definition they end with
    // TFormatUse::None and show as they are.
    if (f.Format.isEmpty()) {
        if (type == jet::JetType::YesNo)
            f.Format = QStringLiteral("True;False");
        else if (IsFloat(type))
            f.Format = formats.Float;
        else if (type == jet::JetType::Currency)
            f.Format = formats.Currency;
        else if (type == jet::JetType::DateTime)
            f.Format = formats.DateTime;
    }
    if (f.Format.isEmpty())
        f.Use = TFormatUse::None;
    else if (type == jet::JetType::Text)
        f.Use = TFormatUse::EditMask;
    else if (IsWholeNumber(type) || IsFloat(type) || type == jet::JetType::Currency ||
             type == jet::JetType::DateTime)
        f.Use = TFormatUse::Display;
    else if (type == jet::JetType::YesNo)
        f.Use = TFormatUse::DisplayValues;
    else
        f.Use = TFormatUse::None;
    return f;
}

namespace {

// A view shows its dates and times in a few patterns: each is translated once, not for every value.
const QString &QtPatternOf(const QString &delphiPattern)
{
    thread_local QHash<QString, QString> translated;
    const auto known = translated.constFind(delphiPattern);
    if (known != translated.constEnd())
        return *known;
    if (translated.size() >= 64)
        translated.clear();
    // The reference points into the hash, which a later call may clear or regrow, so callers use
    // it at once or copy it.
    return *translated.insert(delphiPattern, DelphiDateFormatToQt(delphiPattern));
}

} // namespace

QString FormatFieldText(const QVariant &value, const TFieldFormat &format, const TDisplayFormats &formats)
{
    if (value.isNull())
        return QString();
    switch (format.Use) {
    case TFormatUse::DisplayValues: {
        bool ok = false;
        // A number other than zero is true, which covers both 1 and Jet's -1; text such as "true"
        // is no number and goes through toBool.
        const double number = value.toDouble(&ok);
        const bool truth = ok ? number != 0 : value.toBool();
        return format.Format.section(u';', truth ? 0 : 1, truth ? 0 : 1);
    }
    case TFormatUse::Display:
        break;
    // Edit masks end here too: they shape typing only, so the value is shown unmasked.
    default:
        return value.toString();
    }
    if (format.Type == jet::JetType::DateTime) {
        const QDateTime at = value.toDateTime();
        if (!at.isValid())
            return value.toString();
        QString pattern = format.Format;
        if (!format.OwnFormat) {
            // The base day is tested before midnight, so the value 30 Dec 1899 0:00 shows as the
            // time 0:00 and not as a date.
            if (at.date() == kBaseDay)
                pattern = formats.Time;
            else if (at.time() == QTime(0, 0))
                pattern = formats.Date;
        }
        return at.toString(QtPatternOf(pattern));
    }
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok ? FormatFloatText(format.Format, number) : value.toString();
}

QVariant ParseFieldText(const QString &typed, const TFieldFormat &format, const TDisplayFormats &formats)
{
    const QString text = typed.trimmed();
    // Blank input gives the same invalid QVariant as input that cannot be read.
    if (text.isEmpty())
        return {};
    if (format.Type == jet::JetType::DateTime) {
        QStringList patterns;
        if (format.OwnFormat)
            patterns << format.Format;
        // The definition's own format is tried first; the order matters where a text fits more
        // than one pattern.
        patterns << formats.DateTime << formats.Date << formats.Time;
        for (const QString &delphi : patterns) {
            if (delphi.isEmpty())
                continue;
            const QString pattern = QtPatternOf(delphi);
            const bool hasDate = pattern.contains(u'd') || pattern.contains(u'M') || pattern.contains(u'y');
            if (!hasDate) {
                if (const QTime time = QTime::fromString(text, pattern); time.isValid())
                    return QDateTime(kBaseDay, time);
                continue;
            }
            // With a two-digit year, a typed 05 comes out of Qt as 1905 and is moved to 2005,
            // while 85 stays 1985. A date typed without a time gets 0:00.
            if (QDateTime at = QDateTime::fromString(text, pattern); at.isValid()) {
                // Two digits of a year read as the system's window reads them: 30 to 99 and 00 to 29.
                if (!pattern.contains(QLatin1String("yyyy")) && at.date().year() < 1930)
                    at = at.addYears(100);
                return at;
            }
        }
        const QLocale locale;
        if (const QDate day = locale.toDate(text, QLocale::ShortFormat); day.isValid())
            return QDateTime(day, QTime(0, 0));
        if (const QTime time = locale.toTime(text, QLocale::ShortFormat); time.isValid())
            return QDateTime(kBaseDay, time);
        if (const QDateTime at = QDateTime::fromString(text, Qt::ISODate); at.isValid())
            return at;
        return {};
    }
    if (IsWholeNumber(format.Type) || IsFloat(format.Type) || format.Type == jet::JetType::Currency ||
        format.Type == jet::JetType::Numeric || format.Type == jet::JetType::YesNo) {
        bool ok = false;
        double number = QLocale().toDouble(text, &ok);
        if (!ok)
            number = QLocale::c().toDouble(text, &ok);
        if (!ok)
            return {};
        // Through qlonglong and back: 12 returns unchanged and is accepted, 12.5 comes back as 12
        // and is refused.
        if (IsWholeNumber(format.Type) || format.Type == jet::JetType::YesNo)
            return number == double(qlonglong(number)) ? QVariant(qlonglong(number)) : QVariant();
        return number;
    }
    // Returned as typed, with the blanks at its ends, since the trimmed copy serves only the tests
    // above.
    return typed;
}

} // namespace tnk::logview
