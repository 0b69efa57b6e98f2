/*
 * Turns the country file and its table into a list of entities with their prefixes.
 * readCountryFiles loads both texts, parseCtyDat builds the entities record by record, handing
 * each finished item to parsePrefix, and the table then supplies the ADIF numbers by primary
 * prefix. A malformed record stops the run with a CtyFileError that names the line, while unusable
 * table lines are skipped.
 */
#include "tools/cty_file.h"

#include <QFile>
#include <QStringList>

namespace tnk::ctygen {

namespace {

[[noreturn]] void fail(int line, const QString &what)
{
    throw CtyFileError(QStringLiteral("cty.dat line %1: %2").arg(line).arg(what).toStdString());
}

// Blanks around the number are allowed; an empty field is an error, not 0.
double number(const QString &text, int line)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok)
        fail(line, QStringLiteral("not a number: '%1'").arg(text.trimmed()));
    return v;
}

int integer(const QString &text, int line)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok)
        fail(line, QStringLiteral("not a whole number: '%1'").arg(text.trimmed()));
    return v;
}

// Reads "DL(14)[28]<50.0/-10.0>{EU}~-1.0~" and the like.
CtyPrefix parsePrefix(QString item, int line)
{
    CtyPrefix prefix;
    item = item.trimmed();
    if (item.startsWith(QLatin1Char('='))) {
        prefix.exact = true;
        item.remove(0, 1);
    }
    int k = 0;
    while (k < item.size() && !QStringLiteral("([<{~").contains(item.at(k)))
        ++k;
    prefix.text = item.left(k).toUpper();
    if (prefix.text.isEmpty())
        fail(line, QStringLiteral("empty prefix"));
    // Each round reads one modifier and moves k behind its closing sign. In DL1ABC(14) the text
    // ends at k = 6, the bracket closes at 9, the inner text is 14 and k = 10 ends the loop. The
    // order of modifiers is free; a repeated one replaces the earlier.
    while (k < item.size()) {
        const QChar open = item.at(k);
        const QChar close = open == QLatin1Char('(')   ? QLatin1Char(')')
                            : open == QLatin1Char('[') ? QLatin1Char(']')
                            : open == QLatin1Char('<') ? QLatin1Char('>')
                            : open == QLatin1Char('{') ? QLatin1Char('}')
                            : open == QLatin1Char('~') ? QLatin1Char('~')
                                                       : QChar();
        // A null close means that something other than an opening sign follows a modifier; it
        // fails like a missing closing sign. The search starts at k + 1 because ~ closes itself.
        const int end = close.isNull() ? -1 : int(item.indexOf(close, k + 1));
        if (end < 0)
            fail(line, QStringLiteral("bad modifier in '%1'").arg(item));
        const QString inner = item.mid(k + 1, end - k - 1);
        CtyOverrides &o = prefix.overrides;
        switch (open.unicode()) {
        case '(':
            o.cqZone = integer(inner, line);
            break;
        case '[':
            o.ituZone = integer(inner, line);
            break;
        case '<': {
            const QStringList ll = inner.split(QLatin1Char('/'));
            if (ll.size() != 2)
                fail(line, QStringLiteral("bad position in '%1'").arg(item));
            o.latitude = number(ll.at(0), line);
            // The sign is turned to east positive: <50.0/-10.0> gives latitude 50 and longitude
            // 10.
            o.longitude = -number(ll.at(1), line);
            break;
        }
        case '{':
            o.continent = inner.trimmed().toUpper();
            break;
        // Only ~ gets here, as other characters failed above; ~-1.0~ becomes an offset of +1 hour.
        default:
            o.timeOffset = -number(inner, line);
            break;
        }
        k = end + 1;
    }
    return prefix;
}

QString readFile(const QString &path)
{
    QFile f(path);
    // Opened without text mode, so carriage returns can stay in the text; both parsers drop them.
    if (!f.open(QIODevice::ReadOnly))
        throw CtyFileError(QStringLiteral("cannot read %1").arg(path).toStdString());
    // The files are ASCII; Latin-1 keeps any stray byte readable.
    return QString::fromLatin1(f.readAll());
}

} // namespace

QList<CtyEntity> parseCtyDat(const QString &text)
{
    QList<CtyEntity> entities;
    const QStringList lines = text.split(QLatin1Char('\n'));
    CtyEntity *current = nullptr;
    bool open = false;
    QString pending;
    int lineNo = 0;
    for (QString line : lines) {
        ++lineNo;
        line.remove(QLatin1Char('\r'));
        if (line.trimmed().isEmpty())
            continue;
        if (!open) {
            // Header: Name: CQ: ITU: Cont: Lat: Lon: TZ: Prefix:
            const QStringList f = line.split(QLatin1Char(':'));
            // Eight fields, each ended by a colon, split into nine parts, the last being what
            // follows the final colon.
            if (f.size() < 9)
                fail(lineNo, QStringLiteral("entity header expected"));
            CtyEntity e;
            e.name = f.at(0).trimmed();
            e.cqZone = integer(f.at(1), lineNo);
            e.ituZone = integer(f.at(2), lineNo);
            e.continent = f.at(3).trimmed().toUpper();
            e.latitude = number(f.at(4), lineNo);
            e.longitude = -number(f.at(5), lineNo);
            e.timeOffset = -number(f.at(6), lineNo);
            QString primary = f.at(7).trimmed();
            if (primary.startsWith(QLatin1Char('*'))) {
                e.waeOnly = true;
                primary.remove(0, 1);
            }
            e.primaryPrefix = primary.toUpper();
            if (e.name.isEmpty() || e.primaryPrefix.isEmpty())
                fail(lineNo, QStringLiteral("entity without name or prefix"));
            entities.append(e);
            // The pointer holds until the next append, which comes only with the next header and
            // sets it anew.
            current = &entities.last();
            open = true;
            pending.clear();
            continue;
        }
        pending += line.trimmed();
        const bool last = pending.endsWith(QLatin1Char(';'));
        if (last)
            pending.chop(1);
        const QStringList items = pending.split(QLatin1Char(','));
        // An item is complete when followed by a comma; the text after the last comma waits for the
        // next line unless the record ended.
        for (int i = 0; i < items.size(); ++i) {
            // With DL,DK(1 on one line and 4); on the next, DL is parsed at once and DK(1 is kept,
            // then joined and parsed as DK(14).
            if (i == items.size() - 1 && !last) {
                pending = items.at(i);
                break;
            }
            if (!items.at(i).trimmed().isEmpty())
                current->prefixes.append(parsePrefix(items.at(i), lineNo));
        }
        if (last) {
            open = false;
            pending.clear();
        }
    }
    if (open)
        fail(lineNo, QStringLiteral("record not ended by ';'"));
    return entities;
}

QMap<QString, int> parseCtyCsvAdif(const QString &text)
{
    QMap<QString, int> result;
    for (const QString &raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        const QStringList f = line.split(QLatin1Char(','));
        if (f.size() < 3)
            continue;
        bool ok = false;
        const int adif = f.at(2).trimmed().toInt(&ok);
        // A line whose third column is no whole number is passed over; a prefix listed twice keeps
        // its last number.
        if (ok)
            result.insert(f.at(0).trimmed().toUpper(), adif);
    }
    return result;
}

QList<CtyEntity> readCountryFiles(const QString &ctyDatPath, const QString &ctyCsvPath)
{
    QList<CtyEntity> entities = parseCtyDat(readFile(ctyDatPath));
    const QMap<QString, int> adif = parseCtyCsvAdif(readFile(ctyCsvPath));
    for (CtyEntity &e : entities) {
        // The table's keys keep the star of WAE areas, so it is put back here; without it an area
        // could take the number of an entity with the same prefix. A prefix not listed gives 0,
        // which WriteCountryData refuses for a WAE area.
        const QString key = e.waeOnly ? QLatin1Char('*') + e.primaryPrefix : e.primaryPrefix;
        e.adif = adif.value(key, 0);
    }
    return entities;
}

} // namespace tnk::ctygen
