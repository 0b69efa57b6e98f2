/*
 * Translates between the names users and exchange formats give to QSO data and the columns of the
 * log database, and turns a QSO selection into SQL conditions. A fixed table links short names
 * with columns, while a light scan of a statement's select list finds its aliases.
 * FindFieldByCaption combines grid captions, field names and that scan to reach a data set field.
 * The selection builder reads name=value lines, writes each value anew before it enters the SQL
 * and appends the conditions in a fixed order. The scan works on upper-case text, so names
 * compared with its entries must be converted first.
 */
#include "core/db/field_map.h"

#include "core/base/exceptions.h"
#include "core/base/program_values.h"
#include "core/db/data_module.h"
#include "platform/dataset/dataset.h"
#include "platform/grid/grid_model.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <QtDebug>

#include <algorithm>

namespace {

// The first comma separates the two names, and the first matching line wins. Where both names are
// equal, as in "BAND,BAND", the lookup reports a short name.
const char *const kFieldMap[] = {
    "CALL,L_CALL",
    "HOME_CALL,C_CALL",
    "QSODATE,L_DATE",
    "QSOTIME,L_TIME",
    "QSONR,L_QSONR",
    "DURATION,L_DURATION",
    "BAND,BAND",
    "QRG,L_QRG",
    "MODE,MODE",
    "OPERATOR,L_OPERATOR",
    "NAME,C_OP_NAME",
    "RSTS,L_RSTS",
    "RSTS_NR,L_RSTSNR",
    "RSTR,L_RSTR",
    "RSTR_NR,L_RSTRNR",
    "QSLR,L_QSL_RECEIVED",
    "QSLS,L_QSL_SEND",
    "QSLA,L_QSL_ACTION",
    "SPEZ,L_SPEZ",
    "NOTE,L_NOTE",
    "QTH,P_QTH",
    "QTHLOCATOR,P_QTHLOCATOR",
    "MYQTH,MY_QTH",
    "CONTEST,MY_CONTEST",
    "QSLMGR,L_QSL_MGR",
    "CALLID,L_CALLID",
    "DISTANZ,L_DISTANZ",
    "AZIMUTH,L_AZIMUTH",
    "SP1,C_SP1",
    "SP2,C_SP2",
    "SP3,C_SP3",
    "SP4,C_SP4",
    "C_NOTE,C_NOTE",
    "REGION,P_REGION",
    "QTHNAME,P_QTHNAME",
    "CONTINENT,P_CONTINENT",
    "DXCC,P_DXCC",
    "WPX,P_WPX",
    "WAE,P_WAE",
    "WAZ,P_WAZ",
    "ITU,P_ITU",
    "TIMEDIFF,P_TIMEDIFF",
    "LATITUDE,P_LATITUDE",
    "LONGITUDE,P_LONGITUDE",
    "DIPL_1,P_DIPL_1",
    "DIPL_2,P_DIPL_2",
    "DIPL_3,P_DIPL_3",
    "DIPL_4,P_DIPL_4",
    "DIPL_5,P_DIPL_5",
    "SUB_REGION,P_SUB_REGION",
    "IOTA,P_IOTA",
    "MY_CONDID,MY_CONDID",
    "MY_STATION,MY_STATION",
    "MY_CALL,MY_CALL",
    "MY_OPERATOR,MY_OPERATOR",
    "MY_TIMEDIFF,MY_TIMEDIFF",
    "MY_LATITUDE,MY_LATITUDE",
    "MY_LONGITUDE,MY_LONGITUDE",
    "MY_QTHLOCATOR,MY_QTHLOCATOR",
    "MY_RIG,MY_RIG",
    "MY_ANTENNA,MY_ANTENNA",
    "MY_POWER,MY_POWER",
    "MY_REMARK,MY_REMARK",
    "MY_START,MY_START",
    "MY_END,MY_END",
};

// Names are compared as they stand, without going through the field map, so a field needs an entry
// for each spelling, such as L_Date and QSODate.
const char *const kFixedKeyFields[] = {
    "P_QTHLocator", "QTHLocator", "P_CallID", "P_QTHID", "L_Date",   "QSODate", "L_Time",   "QSOTime",
    "L_Call",       "Call",       "L_QSONr",  "QSONr",   "L_CallID", "C_Call",  "HomeCall", "C_CallID"};

// A case-sensitive substring test, so the text must be upper-case like the words passed in.
bool ContainsAny(const QString &text, std::initializer_list<const char *> words)
{
    return std::any_of(words.begin(), words.end(),
                       [&](const char *word) { return text.contains(QLatin1String(word)); });
}

// The value of a name=value line (names in any case), at most 255 characters.
QString SelectionValue(const QStringList &selection, const QString &name)
{
    // The first line with the name decides. Only the first '=' separates, so the value may contain
    // more of them, and it is returned untrimmed. A missing name and an empty value look the same
    // to the caller.
    for (const QString &line : selection) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0 && line.left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1).left(255);
    }
    return {};
}

// "3, 5" gives "3,5"; anything but comma-separated integers gives an empty text.
QString IntegerList(const QString &value)
{
    QStringList numbers;
    for (const QString &part : value.split(u',')) {
        bool ok = false;
        const qlonglong number = part.trimmed().toLongLong(&ok);
        // One bad part discards the whole list, so a shortened list never widens or narrows the
        // selection unnoticed. Empty parts count as bad ("3,,5"), and so do numbers beyond 64
        // bits.
        if (!ok)
            return {};
        // The number is printed from its parsed value, so no other text of the input reaches the
        // SQL; "007" becomes "7".
        numbers.append(QString::number(number));
    }
    return numbers.join(u',');
}

// Comma-separated names, each plain or in double quotes; each is quoted anew for the statement.
QString QuotedNameList(const QString &value)
{
    QStringList names;
    QString current;
    bool inQuotes = false;
    bool wasQuoted = false;
    // Closes the name collected so far. An empty name fails the whole list, so "A,,B", a trailing
    // comma and an empty input all give an empty result.
    const auto finish = [&]() -> bool {
        const QString name = wasQuoted ? current : current.trimmed();
        if (name.isEmpty())
            return false;
        names.append(tnk::jet::quoted(name));
        current.clear();
        wasQuoted = false;
        return true;
    };
    // Reads character by character because a comma inside quotes belongs to the name: A, "B, C"
    // gives the two names A and B, C.
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (inQuotes) {
            if (c == u'"') {
                // Two quotes in a row inside a quoted name stand for one quote character; the
                // extra step skips the second.
                if (i + 1 < value.size() && value.at(i + 1) == u'"') {
                    current.append(c);
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                current.append(c);
            }
        } else if (c == u'"') {
            // A quote may only open a name. Text in front of it, or a second quoted part in the
            // same name, rejects the list.
            if (!current.trimmed().isEmpty() || wasQuoted)
                return {};
            current.clear();
            inQuotes = wasQuoted = true;
        } else if (c == u',') {
            if (!finish())
                return {};
        } else if (wasQuoted && !c.isSpace()) {
            return {}; // text after a closing quote
        } else {
            current.append(c);
        }
    }
    // No comma follows the last name, so it is closed here; a quote still open rejects the list.
    if (inQuotes || !finish())
        return {};
    return names.join(u',');
}

// The program's own setting wins; the system's short format serves when it is empty.
QString SelectionDateFormat(const TProgramValues &values)
{
    return values.ShortDateFormatCopy.isEmpty() ? QLocale::system().dateFormat(QLocale::ShortFormat)
                                                : values.ShortDateFormatCopy;
}

// A date in the short date format; for numbers the separators are not checked, one- and two-digit
// day and month are both accepted, a two-digit year is taken from 1950 to 2049.
QDate ParseShortDate(const TProgramValues &values, const QString &text)
{
    // Lower case folds the month's M into m, so the first appearance of d, m and y gives the
    // order: "M/d/yyyy" gives month, day, year.
    const QString format = SelectionDateFormat(values).toLower();
    QList<QChar> order;
    for (const QChar c : format)
        if ((c == u'd' || c == u'm' || c == u'y') && !order.contains(c))
            order.append(c);
    // Unless all three letters were found, the order is taken as day, month, year.
    if (order.size() != 3)
        order = {u'd', u'm', u'y'};
    // The first number may have four digits so that year-first dates such as 2024-03-05 match.
    static const QRegularExpression numbers(
        QStringLiteral("^\\s*(\\d{1,4})\\D(\\d{1,2}|\\d{4})\\D(\\d{1,4})\\s*$"));
    const QRegularExpressionMatch match = numbers.match(text);
    QDate date;
    if (match.hasMatch()) {
        int day = 0, month = 0, year = 0;
        // With the order month, day, year, "5/3/24" gives month 5, day 3 and year 2024. The
        // century depends on the number of digits typed: 49 becomes 2049 and 50 becomes 1950,
        // while "0050" stays the year 50.
        for (int i = 0; i < 3; ++i) {
            const int value = match.captured(i + 1).toInt();
            if (order.at(i) == u'd')
                day = value;
            else if (order.at(i) == u'm')
                month = value;
            else
                year = match.captured(i + 1).size() <= 2 ? (value < 50 ? 2000 + value : 1900 + value) : value;
        }
        // An impossible date such as 31 February becomes an invalid QDate and ends in the
        // exception below.
        date = QDate(year, month, day);
    } else {
        // A short format with a month name ("d MMM yyyy", the C locale's) reads back as it was written.
        date = QLocale().toDate(text.trimmed(), SelectionDateFormat(values));
        // The C locale is the second try, for English month names under another default locale.
        if (!date.isValid())
            date = QLocale::c().toDate(text.trimmed(), SelectionDateFormat(values));
    }
    if (!date.isValid())
        throw TNKInputError(QStringLiteral("'%1' is not a valid date").arg(text));
    return date;
}

// Each condition takes two lines, the connector and the text. The caller must pass the same flag
// for the whole clause, false at the start, or " Where " would appear twice.
void AddCondition(QStringList &lines, bool &added, const QString &condition)
{
    lines.append(added ? QStringLiteral(" and ") : QStringLiteral(" Where "));
    lines.append(condition);
    added = true;
}

} // namespace

const QStringList &FieldMapStrings()
{
    static const QStringList lines = [] {
        QStringList all;
        for (const char *line : kFieldMap)
            all.append(QString::fromLatin1(line));
        return all;
    }();
    return lines;
}

int LookupFieldMapping(const QString &name, QString &column, QString &alias)
{
    const QString wanted = name.trimmed();
    for (const QString &line : FieldMapStrings()) {
        const qsizetype comma = line.indexOf(u',');
        const QString shortName = line.left(comma);
        const QString columnName = line.mid(comma + 1);
        const bool isShort = wanted.compare(shortName, Qt::CaseInsensitive) == 0;
        // The short name is tested first. "call" returns 1 and "l_call" returns 2; both set column
        // L_CALL and alias CALL in the map's spelling.
        if (isShort || wanted.compare(columnName, Qt::CaseInsensitive) == 0) {
            column = columnName;
            alias = shortName;
            return isShort ? 1 : 2;
        }
    }
    // Without a match the name goes back as given, including blanks that the comparison ignored.
    column = alias = name;
    return 0;
}

bool IsFixedKeyField(const QString &name)
{
    const QString wanted = name.left(80);
    return std::any_of(std::begin(kFixedKeyFields), std::end(kFixedKeyFields), [&](const char *field) {
        return wanted.compare(QLatin1String(field), Qt::CaseInsensitive) == 0;
    });
}

// Collects characters in acc until a comma outside parentheses or the word FROM ends an item, then
// writes the item in the form the mode asks for. It is a text scan rather than an SQL parser, and
// only items closed in one of these two ways enter the list.
void BuildQueryFieldMap(const QString &sql, int mode, QStringList &list)
{
    list.clear();
    const QString text = sql.toUpper();
    QString acc;
    int depth = 0;
    bool fromReached = false;
    bool insideFunction = false;
    const auto append = [&acc](QChar c) {
        if (acc.size() < 255)
            acc.append(c);
    };
    for (const QChar c : text) {
        if (c == u'\r' || c == u'\n')
            continue;
        // Seen on the character after the word, this drops SELECT and whatever stood before it, so
        // the first item starts clean.
        if (acc.contains(QLatin1String("SELECT")))
            acc.clear();
        // FROM is found as part of the text, even when a skipped line break has joined it to the
        // last column. Cutting it off leaves the last item, which no comma ends.
        const qsizetype from = acc.indexOf(QLatin1String("FROM"));
        if (from > 0) {
            acc.truncate(from);
            fromReached = true;
        }
        // Depth is updated before the comma test, so the commas in "IIF(A,B,C)" do not split the
        // item.
        if (c == u'(')
            ++depth;
        else if (c == u')')
            --depth;
        if ((depth == 0 && c == u',') || fromReached) {
            QString item = acc;
            // Modes 0 and 1 drop the table name up to the first dot: "LOGBOOK.L_CALL AS CALL"
            // becomes "L_CALL AS CALL".
            if (mode != 2) {
                const qsizetype dot = item.indexOf(u'.');
                if (dot > 0)
                    item = item.mid(dot + 1);
            }
            QString expression, alias;
            const qsizetype as = item.indexOf(QLatin1String("AS "));
            if (as > 0) {
                expression = item.left(as).trimmed();
                alias = item.mid(as + 2).trimmed();
            } else {
                expression = alias = item.trimmed();
            }
            QString entry;
            if (mode == 2) {
                entry = expression;
            } else {
                // The same item gives "L_CALL=CALL" in mode 0 and "CALL=L_CALL" in mode 1.
                // Brackets are removed so that entries compare with plain field names.
                entry = mode == 1 ? alias + u'=' + expression : expression + u'=' + alias;
                entry.remove(u'[');
                entry.remove(u']');
            }
            list.append(entry.trimmed());
            acc.clear();
            if (fromReached)
                break;
            // Skips the collecting below, so the separating comma does not start the next item.
            continue;
        }
        // Mode 2 keeps functions with their arguments and parentheses; the other modes reduce them
        // to a name.
        if (mode == 2) {
            append(c);
        } else if (c == u'(') {
            // An aggregate loses its name but keeps its argument: "SUM(L_QSONR) AS N" is collected
            // as "L_QSONR AS N".
            if (ContainsAny(acc, {"SUM", "MIN", "MAX", "COUNT", "FIRST", "LAST", "AVERAGE"})) {
                acc.clear();
            } else {
                insideFunction = true;
                // Other functions keep their name and lose their arguments. For the date functions
                // the name goes too, so "DATEVALUE(X) AS D" has an empty expression and gives "=D"
                // in mode 0.
                if (ContainsAny(acc, {"TIMEVALUE", "DATEVALUE", "DATEADD"}))
                    acc.clear();
            }
        } else if (c == u')') {
            insideFunction = false;
        } else if (!insideFunction) {
            append(c);
        }
    }
}

void BuildQueryFieldMap(const QString &sql, int mode)
{
    // The data module's list is shared, so each call replaces the map of the statement before.
    BuildQueryFieldMap(sql, mode, DBForm().FieldMapList);
}

QString MapQueryFieldName(const QString &sql, const QString &name)
{
    QStringList map;
    // Uses a list of its own and leaves the data module's map untouched. For "SELECT
    // LOGBOOK.L_CALL AS CALL FROM LOGBOOK" the name "call" gives "L_CALL", upper-case and without
    // the table.
    BuildQueryFieldMap(sql, 1, map);
    const QString wanted = name.toUpper();
    for (const QString &entry : map) {
        const qsizetype eq = entry.indexOf(u'=');
        if (eq >= 0 && entry.left(eq) == wanted)
            return entry.mid(eq + 1);
    }
    return {};
}

tnk::dataset::TField *FindFieldByDisplayName(const tnk::dataset::TDataSet &dataSet, const QString &text)
{
    for (int i = 0; i < dataSet.FieldCount(); ++i)
        if (dataSet.Field(i).DisplayLabel().compare(text, Qt::CaseInsensitive) == 0)
            return &dataSet.Field(i);
    return nullptr;
}

tnk::dataset::TField *FindFieldByCaption(tnk::dataset::TDataSet *dataSet, const tnk::grid::TGridModel *grid,
                                         const QString &caption)
{
    const QString text = caption.left(255);
    if ((!dataSet && !grid) || text.isEmpty())
        return nullptr;
    // The test above guarantees a grid here, but the grid itself may have no data set, hence the
    // further null tests.
    if (!dataSet)
        dataSet = grid->DataSet();
    // The first column with the caption decides. If its field is not found the result is null,
    // without trying the other ways.
    if (grid)
        for (int i = 0; i < grid->ColumnCount(); ++i)
            if (grid->Column(i).Caption.compare(text, Qt::CaseInsensitive) == 0)
                return dataSet ? dataSet->FindField(grid->Column(i).FieldName) : nullptr;
    if (!dataSet)
        return nullptr;
    if (tnk::dataset::TField *field = FindFieldByDisplayName(*dataSet, text))
        return field;
    if (tnk::dataset::TField *field = dataSet->FindField(text))
        return field;
    // The caption may be an expression of the select list: its field carries the alias.
    QStringList map;
    // Scanning the SQL comes last, after the direct name lookups have failed. With the entry
    // "L_CALL=CALL", the caption "l_call" leads to the field CALL.
    BuildQueryFieldMap(dataSet->SQL(), 0, map);
    const QString wanted = text.toUpper();
    for (const QString &entry : map) {
        const qsizetype eq = entry.indexOf(u'=');
        // Entries with an empty expression, such as "=D", are passed over.
        if (eq > 0 && entry.left(eq) == wanted)
            return dataSet->FindField(entry.mid(eq + 1));
    }
    return nullptr;
}

QString TableOfField(const QString &name)
{
    const QString field = name.trimmed().toUpper();
    if (field.startsWith(QLatin1String("L_")))
        return QStringLiteral("LOGBOOK");
    if (field.startsWith(QLatin1String("C_")))
        return QStringLiteral("CALLBOOK");
    if (field.startsWith(QLatin1String("P_")))
        return QStringLiteral("PQTH");
    // Columns with this prefix are spread over three tables. The two lists pick out EVENTS and
    // WCONDS, so MY_RIG gives WCONDS, and a name in neither list, such as MY_CALL, gives MYQTH.
    if (field.startsWith(QLatin1String("MY_"))) {
        if (QStringLiteral(
                "MY_EVENTID,MY_EVENT,MY_EVENT_DESCRIPTION,MY_EVENT_REMARK,MY_START,MY_END,MY_CONTEST")
                .contains(field))
            return QStringLiteral("EVENTS");
        if (QStringLiteral("MY_WCONDID,MY_CONDITIONS,MY_RIG,MY_ANTENNA,MY_EQUIPMENT ,MY_COND_DESCRIPTION ")
                .contains(field))
            return QStringLiteral("WCONDS");
        return QStringLiteral("MYQTH");
    }
    // These two have no prefix and must match in full.
    if (field == QLatin1String("MODE"))
        return QStringLiteral("MODES");
    if (field == QLatin1String("BAND"))
        return QStringLiteral("BANDS");
    return {};
}

TFieldType GetFieldDataType(TZDQ_ADOConnection &log, const QString &name)
{
    const QString field = name.left(40).trimmed();
    QString table;
    // Only the first letter picks the table, without the underscore that TableOfField wants. An
    // empty name becomes 0 and takes the default branch, so at(0) is not reached for it. MY_
    // columns also end there as ftUnknown.
    switch (field.isEmpty() ? 0 : field.at(0).toUpper().unicode()) {
    case 'C':
        table = QStringLiteral("CALLBOOK");
        break;
    case 'L':
        table = QStringLiteral("LOGBOOK");
        break;
    case 'P':
        table = QStringLiteral("PQTH");
        break;
    default:
        return ftUnknown;
    }
    TADOColumnList columns;
    // The columns are read from the connection on each call; a name the table does not have ends
    // in ftUnknown.
    log.GetColumnList(table, &columns, nullptr);
    for (int i = 0; i < columns.Count(); ++i)
        if (columns.GetItem(i)->ColumnName.compare(field, Qt::CaseInsensitive) == 0)
            return columns.GetItem(i)->DataType;
    return ftUnknown;
}

void GetTableNames(TZDQ_ADOConnection &log, QStringList &list, bool withLinks)
{
    list.clear();
    QStringList names;
    log.GetSchemaNames(kSchemaTables | kSchemaViews, &names);
    for (const QString &name : names)
        list.append(name.toUpper());
    if (withLinks) {
        names.clear();
        log.GetSchemaNames(kSchemaLinkedTables, &names);
        // The TEMP test applies to linked tables alone; local tables with such a name stay in the
        // list.
        for (const QString &name : names)
            if (!name.toUpper().contains(QLatin1String("TEMP")))
                list.append(name.toUpper());
    }
}

void GetConnectionTableNames(TZDQ_ADOConnection *connection, QStringList &list)
{
    // Without a connection the list keeps its old content; it is not cleared. The names keep their
    // own case, unlike those of GetTableNames.
    if (!connection)
        return;
    list.clear();
    connection->GetSchemaNames(kSchemaTables | kSchemaViews, &list);
}

void GetTableAndProcedureNames(TZDQ_ADOConnection *connection, QStringList &list)
{
    if (!connection)
        return;
    GetConnectionTableNames(connection, list);
    // Procedures are read into a separate list and appended, so tables and views stay in front.
    QStringList procedures;
    connection->GetSchemaNames(kSchemaProcedures, &procedures);
    list.append(procedures);
}

// "BandList=3,5" and "QSLSend=1" append the lines " Where ", "L_BandID in (3,5) ", " and " and "
// L_QSL_SEND = 1". The clause opens with its own Where, so the statement in sqlLines must not have
// one yet.
bool BuildQSOSelectionWhere(const TProgramValues &values, const QStringList &selection, QStringList &sqlLines,
                            QStringList *rejected)
{
    bool added = false;
    // A refused value is logged and reported, and the remaining keys are still processed.
    const auto reject = [rejected](const QString &key, const QString &value) {
        qWarning("QSO selection: %s=%s is not accepted", qPrintable(key), qPrintable(value));
        if (rejected)
            rejected->append(key + u'=' + value);
    };
    const auto listCondition = [&](const char *key, const char *column) {
        const QString value = SelectionValue(selection, QString::fromLatin1(key));
        // A blank value means no restriction and is not reported as rejected.
        if (value.trimmed().isEmpty())
            return;
        const QString ids = IntegerList(value);
        // The value is not blank at this point, so an empty result can only mean a malformed list.
        if (ids.isEmpty())
            return reject(QString::fromLatin1(key), value);
        AddCondition(sqlLines, added,
                     QString::fromLatin1(column) + QStringLiteral(" in (") + ids + QStringLiteral(") "));
    };
    listCondition("BandList", "L_BandID");
    listCondition("ModeList", "L_ModeID");
    listCondition("QTHList", "My_QTHID");

    const QString actions = SelectionValue(selection, QStringLiteral("ActionList"));
    if (!actions.trimmed().isEmpty()) {
        // Actions are free text, so each name is quoted again before it enters the statement.
        const QString names = QuotedNameList(actions);
        if (names.isEmpty())
            reject(QStringLiteral("ActionList"), actions);
        else
            AddCondition(sqlLines, added, QStringLiteral("L_QSL_ACTION in (") + names + QStringLiteral(") "));
    }

    const auto flagCondition = [&](const char *key, const char *prefix) {
        const QString value = SelectionValue(selection, QString::fromLatin1(key));
        if (value.trimmed().isEmpty())
            return;
        bool ok = false;
        // Zero is a real condition here, unlike a blank value: "QSLSend=0" selects the QSOs whose
        // flag is 0.
        const int flag = value.trimmed().toInt(&ok);
        if (!ok)
            return reject(QString::fromLatin1(key), value);
        AddCondition(sqlLines, added, QString::fromLatin1(prefix) + QString::number(flag));
    };
    flagCondition("QSLRecvd", " L_QSL_RECEIVED = ");
    flagCondition("QSLSend", " L_QSL_SEND = ");

    const QString fromText = SelectionValue(selection, QStringLiteral("FromDate")).trimmed();
    const QString toText = SelectionValue(selection, QStringLiteral("ToDate")).trimmed();
    // An invalid QDate stands for "no limit", which is unambiguous because ParseShortDate throws
    // on bad text. The conditions above are already in sqlLines when it throws, so a caller that
    // catches the error should discard them.
    const QDate from = fromText.isEmpty() ? QDate() : ParseShortDate(values, fromText);
    const QDate to = toText.isEmpty() ? QDate() : ParseShortDate(values, toText);
    // Jet reads a date between # signs as month/day/year whatever the locale, so the input format
    // must not be used here: 5 March 2024 becomes #03/05/2024#.
    const auto jet = [](const QDate &date) { return date.toString(QStringLiteral("MM/dd/yyyy")); };
    if (from.isValid() && to.isValid()) {
        // Between includes both ends, so equal dates select that one day.
        if (from <= to)
            AddCondition(sqlLines, added,
                         QStringLiteral("L_DATE between #") + jet(from) + QStringLiteral("# and #") +
                             jet(to) + QStringLiteral("# "));
    } else if (from.isValid()) {
        AddCondition(sqlLines, added, QStringLiteral("L_DATE >= #") + jet(from) + QStringLiteral("# "));
    } else if (to.isValid()) {
        AddCondition(sqlLines, added, QStringLiteral("L_DATE <= #") + jet(to) + QStringLiteral("# "));
    }
    return added;
}
