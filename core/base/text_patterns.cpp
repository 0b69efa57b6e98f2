/*
 * Fills placeholders in text patterns from left to right, either plain "%s" or printf-like
 * conversions.
 */
#include "core/base/text_patterns.h"

#include <QRegularExpression>

QString FormatWithText(const QString &pattern, const QString &value)
{
    return FormatWithTexts(pattern, {value});
}

QString FormatWithTexts(const QString &pattern, const QStringList &values)
{
    QString text = pattern;
    qsizetype from = 0;
    for (const QString &value : values) {
        const qsizetype at = text.indexOf(QLatin1String("%s"), from);
        if (at < 0)
            break;
        text.replace(at, 2, value);
        // Searching goes on behind the inserted value, so a "%s" inside it stays as text.
        from = at + value.size();
    }
    return text;
}

QString FormatPattern(const QString &pattern, const QStringList &args)
{
    static const QRegularExpression conversion(QStringLiteral("%(%|-?\\d*(?:\\.\\d+)?[dsux])"));
    QString out;
    qsizetype last = 0;
    int next = 0;
    for (auto it = conversion.globalMatch(pattern); it.hasNext();) {
        const auto m = it.next();
        out += pattern.mid(last, m.capturedStart() - last);
        // Width, precision and type are recognised but not applied: arguments go in as the text
        // they are. "%%" uses up no argument, and a missing one becomes empty.
        out += m.captured(1) == QLatin1String("%") ? QStringLiteral("%") : args.value(next++);
        last = m.capturedEnd();
    }
    return out + pattern.mid(last);
}
