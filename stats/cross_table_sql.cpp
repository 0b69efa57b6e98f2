/*
 * Turns a cross table definition, a list of name=value lines, into a TRANSFORM ... PIVOT
 * statement, and reads and writes such definitions as text files. BuildCrossTableSQL sets an error
 * statement first, lets Build replace it and puts it back if Build throws. Build fetches values
 * through CrossTableValue and IndexedValues and passes field names through TColumnCheck before
 * they become statement text. One TGenSQLHelper carries state from step to step, so Build names
 * the fields to it before asking for its FROM lines. ReadCrossTableFile decodes a definition file
 * into the lines that Build expects, and WriteCrossTableFile stores them again.
 */
#include "stats/cross_table_sql.h"

#include "core/base/exceptions.h"
#include "core/base/program_environment.h"
#include "core/base/text_fields.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "core/db/field_map.h"
#include "core/db/qso_sort.h"
#include "logview/report_query.h"
#include "platform/files/whole_file.h"
#include "platform/jet/jet_types.h"
#include "platform/jet/text_driver.h"
#include "platform/profile/profile_file.h"
#include "stats/logging.h"
#include "stats/stat_check.h"
#include "stats/stat_sql.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

namespace {

// Tables whose columns ListCrossTableFields offers, in this order. Checked does not use this list;
// it goes by the table that TableOfField names.
const char *const kFieldTables[] = {"LOGBOOK", "CALLBOOK", "PQTH"};

// The upper-case column names of the tables a definition may name, read once per build.
class TColumnCheck {
public:
    explicit TColumnCheck(TZDQ_ADOConnection &db) : m_db(db) {}
    // The mapped, trimmed column of a name from the definition; empty for an empty name. Throws when
    // the name is no column of its table: it would otherwise become statement text.
    QString Checked(TGenSQLHelper &gen, const QString &raw)
    {
        QString column, alias;
        LookupFieldMapping(raw.trimmed(), column, alias);
        column = column.trimmed();
        if (column.isEmpty())
            return column;
        const QString upper = column.toUpper();
        // Band and Mode pass without a column lookup; ListCrossTableFields adds the same two names
        // by hand.
        if (upper == QLatin1String("BAND") || upper == QLatin1String("MODE"))
            return column;
        const QString table = gen.TableOfField(column);
        if (table.isEmpty() || !Columns(table).contains(upper))
            throw TNKException(QStringLiteral("Kreuztabelle: unbekanntes Feld ") + column);
        return column;
    }

private:
    // Reads a table's columns on first use and keeps the set, even an empty one. Without a
    // connection the set is empty, so Checked then throws for names other than Band and Mode. The
    // reference points into the hash and may not outlast the next insert; Checked uses it at once.
    const QSet<QString> &Columns(const QString &table)
    {
        auto it = m_columns.find(table);
        if (it == m_columns.end()) {
            QSet<QString> names;
            if (m_db.Connected())
                for (const tnk::jet::ColumnInfo &c : m_db.Jet().columns(table))
                    names.insert(c.name.toUpper());
            it = m_columns.insert(table, names);
        }
        return *it;
    }

    TZDQ_ADOConnection &m_db;
    // Table name, as TableOfField gives it, to its upper-case column names.
    QHash<QString, QSet<QString>> m_columns;
};

// First and Last follow the log's date and time order: SQLite feeds a group's rows in no order of
// its own, so the order keys go with the value.
QString AggregateCall(const QString &aggregate, const QString &table, const QString &field)
{
    QString call = aggregate + u'(' + table + u'.' + field;
    // For example, First over LOGBOOK.L_CALL gives "First(LOGBOOK.L_CALL, L_DATE, L_TIME,
    // L_QSONR)", while Count keeps its single argument.
    if (aggregate == QLatin1String("First") || aggregate == QLatin1String("Last"))
        call += QStringLiteral(", L_DATE, L_TIME, L_QSONR");
    return call + u')';
}

QString Quote(const QString &field)
{
    return tnk::logview::QuoteReservedFieldName(field);
}

// The values of the lines <prefix>1 .. <prefix><count> in the order of their numbers, the first line of
// a number winning as in CrossTableValue. Walks the lines the file holds, not the count it claims, which
// may be any number.
QList<QString> IndexedValues(const QStringList &lines, const QString &prefix, int count)
{
    // The map sorts by number, so with a count of 3 the lines Field3, Field1 and Field7 yield the
    // values of Field1 and Field3, in that order.
    QMap<int, QString> found;
    for (const QString &line : lines) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        const QString name = line.left(eq).trimmed();
        if (name.size() <= prefix.size() || !name.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        bool ok = false;
        const int index = QStringView(name).mid(prefix.size()).toInt(&ok);
        // The digit tests refuse forms that toInt might accept, such as a sign or a blank after
        // the prefix. FieldCount also starts with Field, but fails the number conversion.
        if (!ok || index < 1 || index > count || !name.back().isDigit() || !name.at(prefix.size()).isDigit())
            continue;
        if (!found.contains(index))
            found.insert(index, line.mid(eq + 1).trimmed().left(255));
    }
    return found.values();
}

// Appends the clauses in the order the statement needs them: TRANSFORM, Select, sums, FROM,
// selection, conditions, joins, Group by, Pivot. It can throw with the statement half filled, so
// the caller must replace the text then.
void Build(TZDQ_ADOConnection &db, const TProgramValues &values, const QStringList &definition,
           const QStringList &selection, QStringList &statement)
{
    const auto value = [&definition](const QString &name) { return CrossTableValue(definition, name); };
    TGenSQLHelper gen(db);
    TColumnCheck check(db);

    const QString statistic = value(QStringLiteral("Statistic"));
    QString statField = check.Checked(gen, value(QStringLiteral("StatisticField")));
    if (!statistic.isEmpty()) {
        // FindStatByName has to succeed before StatID is read from the checker, and the helper
        // needs that StatID before Analyse.
        TSTCheck &stCheck = GetSTCheck(db);
        if (!stCheck.FindStatByName(statistic))
            throw TNKException(QStringLiteral("Kreuztabelle: Statistik fehlt: ") + statistic);
        gen.StatID = stCheck.StatID();
        // Without its key expression the grouping would name nothing.
        if (!gen.Analyse())
            throw TNKException(QStringLiteral("Kreuztabelle: Statistik ohne SQL: ") + statistic);
    }

    const QString calcField = check.Checked(gen, value(QStringLiteral("CalcField")));
    const QString calcTable = gen.TableOfField(calcField);
    // Returns before the statement is cleared, so without a CalcField the caller's error statement
    // stays in place.
    if (calcField.isEmpty())
        return;
    const QString aggregate = CrossTableAggregate(StrToIntLoose(value(QStringLiteral("CalcFunction"))));
    statement.clear();
    statement << QStringLiteral("TRANSFORM ") + AggregateCall(aggregate, calcTable, Quote(calcField)) + u' ';

    const QString keyExpr = gen.KeyExpr;
    // The result is dropped here and in the similar calls below: they are made for what they leave
    // in the helper before BuildFromLines runs.
    gen.TableOfField(statField);
    statField = Quote(statField);

    // The grouping holds bare expressions for Group by, while the select text may carry an alias.
    // With fields A and S, where S is the statistic's field and K its key expression, the grouping
    // becomes "A,K" and the select text "A,K as S".
    QString separator, grouping, select;
    const int fieldCount = StrToIntLoose(value(QStringLiteral("FieldCount")));
    for (const QString &named : IndexedValues(definition, QStringLiteral("Field"), fieldCount)) {
        QString field = check.Checked(gen, named);
        if (field.isEmpty())
            continue;
        gen.TableOfField(field);
        field = Quote(field);
        if (keyExpr.isEmpty() || field.compare(statField, Qt::CaseInsensitive) != 0) {
            grouping += separator + field;
            select += separator + field;
        } else {
            grouping += separator + keyExpr;
            select = grouping + QStringLiteral(" as ") + field;
        }
        separator = QStringLiteral(",");
    }
    if (grouping.isEmpty())
        throw TNKException(QStringLiteral("Kreuztabelle: Guppierungsfelder Fehlen"));
    statement << QStringLiteral("Select ") + select;

    QString sumLine;
    const int sumCount = StrToIntLoose(value(QStringLiteral("SumCount")));
    for (const QString &line : IndexedValues(definition, QStringLiteral("SumField"), sumCount)) {
        if (line.isEmpty())
            continue;
        // The separator is already a comma here, since an empty grouping has thrown above. The
        // sums therefore start with a comma and continue the Select list of the line before.
        if (sumLine.isEmpty())
            sumLine = QStringLiteral(" ");
        const QString field = check.Checked(gen, CsvGetField(1, line));
        const QString table = gen.TableOfField(field);
        const QString quoted = Quote(field);
        const QString sumAggregate = CrossTableAggregate(StrToIntLoose(CsvGetField(2, line)));
        if (!field.isEmpty()) {
            sumLine +=
                separator + AggregateCall(sumAggregate, table, quoted) + QStringLiteral(" as ") + quoted;
            separator = QStringLiteral(",");
        }
    }
    if (!sumLine.isEmpty())
        statement << sumLine;

    // The pivot field must be known to the helper before the FROM lines are built. That it is
    // missing is reported only at the end, where the throw discards the whole statement.
    const QString pivotField = check.Checked(gen, value(QStringLiteral("PivotField")));
    gen.TableOfField(pivotField);
    gen.BuildFromLines();
    statement << gen.FromLines;

    gen.Separator = QStringLiteral(" and ");
    // Marks where the selection's lines begin, so that the renaming below leaves the earlier
    // clauses alone. It swaps the 8 characters of My_QTHID: "My_QTHID in (3)" becomes
    // "LOGBOOK.L_MyQTHID in (3)".
    const qsizetype selectionStart = statement.size();
    // The separator decides how the statistic's conditions attach: with "and" after a selection,
    // or with "where" when the call reports false.
    if (!BuildQSOSelectionWhere(values, selection, statement))
        gen.Separator = QStringLiteral(" where ");
    // The own-QTH condition names the column without its table, which the statement may not hold.
    for (qsizetype i = selectionStart; i < statement.size(); ++i)
        if (statement[i].startsWith(QLatin1String("My_QTHID in (")))
            statement[i].replace(0, 8, QStringLiteral("LOGBOOK.L_MyQTHID"));

    if (!statistic.isEmpty())
        statement << gen.ConditionLines(gen.Separator).join(u'\n');
    gen.BuildJoinLines();
    statement << gen.JoinLines;
    statement << QStringLiteral("Group by ") + grouping;
    if (pivotField.isEmpty())
        throw TNKException(QStringLiteral("Kreuztabelle: Pivot-Feld fehlt"));
    statement << QStringLiteral("Pivot ") + Quote(pivotField);
}

} // namespace

// Maps the definition's function number to its SQL name: 3 gives Sum, while -1 or 6 falls back to
// Count.
QString CrossTableAggregate(int index)
{
    static const char *const names[] = {"Count", "First", "Last", "Sum", "Min", "Max"};
    return QString::fromLatin1(index >= 0 && index < 6 ? names[index] : names[0]);
}

// A runnable statement whose second column is the message, so a failed build still gives the grid
// something to show.
QString CrossTableErrorStatement()
{
    return QStringLiteral("select Count(*) , ") +
           tnk::jet::quoted(TranslateText(QStringLiteral("ungültige Angaben für die Kreuztabelle"))) +
           QStringLiteral(" from QSO");
}

void BuildCrossTableSQL(TZDQ_ADOConnection &db, const TProgramValues &values, const QStringList *definition,
                        const QStringList &selection, QStringList &statement)
{
    EnsureQSOsSorted(DBForm());
    statement = QStringList{CrossTableErrorStatement()};
    // Without a definition the error statement is the result, and the statement file is not
    // written.
    if (!definition)
        return;
    try {
        Build(db, values, *definition, selection, statement);
    } catch (const std::exception &e) {
        // The grid shows the error statement's message; the cause goes to the log.
        qCWarning(lcStats) << "cross table not built:" << e.what();
        // Build may have cleared the statement and added some clauses before it threw; this
        // removes the fragment.
        statement = QStringList{CrossTableErrorStatement()};
    }
    // The statement is kept for the operator to read; a full or read-only folder must not stop the table.
    const QString file = ProgramDir() + QStringLiteral("Pivot_SQL_new.Txt");
    QString error;
    if (!tnk::files::WriteFileWhole(
            file, (statement.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8(), &error))
        qCWarning(lcStats) << "cross table statement not written to" << file << ":" << error;
}

// Splits at the first equals sign, so a value may contain further ones. The first matching line
// wins, and the value is trimmed and cut to 255 characters. A missing name and an empty value both
// come back as an empty string.
QString CrossTableValue(const QStringList &lines, const QString &name)
{
    const QString key = name.trimmed();
    for (const QString &line : lines) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq >= 0 && line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1).trimmed().left(255);
    }
    return QString();
}

namespace {

// Stored names are upper-cased, as the system's first platform ignored case: on a file system that
// tells case apart the stored name finds its file by comparing each part without case.
QString ExistingFileIgnoringCase(const QString &fileName)
{
    if (QFileInfo::exists(fileName))
        return fileName;
    const QString clean = QDir::cleanPath(QDir::fromNativeSeparators(fileName));
    const QStringList parts = clean.split(u'/');
    // An absolute path starts at the root, a relative one at the current folder. With Pivot.txt on
    // disk, "/data/PIVOT.TXT" grows from "/" to "/data" to "/data/Pivot.txt".
    QString path = clean.startsWith(u'/') ? QStringLiteral("/") : QString();
    for (const QString &part : parts) {
        if (part.isEmpty())
            continue;
        const QDir dir(path.isEmpty() ? QStringLiteral(".") : path);
        QString found;
        // An exact match goes before one that differs in case.
        if (dir.exists(part)) {
            found = part;
        } else {
            for (const QString &entry : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
                if (entry.compare(part, Qt::CaseInsensitive) == 0) {
                    found = entry;
                    break;
                }
        }
        // Gives back the name as passed in, so the caller's open fails on that name and reports
        // its error.
        if (found.isEmpty())
            return fileName;
        path = path.isEmpty() ? found : (path.endsWith(u'/') ? path + found : path + u'/' + found);
    }
    return path;
}

} // namespace

bool ReadCrossTableFile(const QString &fileName, QStringList &lines, QString *error)
{
    QFile file(ExistingFileIgnoringCase(fileName));
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // Checked before readAll, so an oversized file is not loaded into memory. The caller's lines
    // stay untouched on both failures.
    if (file.size() > kMaxCrossTableFileSize) {
        if (error)
            *error = TranslateText(QStringLiteral("Die Datei ist zu groß für eine Kreuztabellendefinition"));
        return false;
    }
    lines = DecodeCrossTableText(file.readAll());
    return true;
}

QStringList DecodeCrossTableText(const QByteArray &bytes)
{
    // The pair comes first in the pattern, so CR LF counts as one break and adds no blank line.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r"));
    QStringList lines = tnk::profile::DecodeSettingsText(bytes).split(breaks);
    // A final line break leaves an empty last piece: "a\r\nb\r\n" splits into a, b and an empty
    // string. Only that one is dropped, so blank lines before it survive, and empty input gives an
    // empty list.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool WriteCrossTableFile(const QString &fileName, const QStringList &lines, QString *error)
{
    QString text;
    for (const QString &line : lines)
        text += line + QStringLiteral("\r\n");
    // Windows-1252 is used while the whole text fits it; a single character outside it switches
    // the entire file to UTF-8, written without a byte order mark.
    const QByteArray bytes =
        tnk::jet::fitsWindows1252(text) ? tnk::jet::encodeWindows1252(text) : text.toUtf8();
    return tnk::files::WriteFileWhole(fileName, bytes, error);
}

// Without a connection the list holds just Band and Mode. A column name found in two of the tables
// appears twice.
QStringList ListCrossTableFields(TZDQ_ADOConnection &db)
{
    QStringList fields;
    if (db.Connected())
        for (const char *table : kFieldTables)
            for (const tnk::jet::ColumnInfo &c : db.Jet().columns(QString::fromLatin1(table)))
                fields << c.name;
    fields << QStringLiteral("Band") << QStringLiteral("Mode");
    return fields;
}
