/*
 * Turns a stored statistic definition into SELECT statements for the log database and looks after
 * the key tables, IDs and ID lists that go with it. Analyse takes the definition's check SQL apart
 * into tables, joins and conditions and leaves the results in the helper's fields.
 * StatisticStatement and KeyStatement then only put those fields together, so they need a
 * successful Analyse first. The Build functions run that sequence on a fresh helper and hand out
 * text only after it has passed the read-only check. Names taken from definitions are checked
 * before they are put into a statement.
 */
#include "stats/stat_sql.h"

#include "core/base/dialog_hooks.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "core/db/log_schema.h"
#include "logview/report_query.h"
#include "stats/logging.h"
#include "stats/stat_check.h"

#include <QRegularExpression>

#include <algorithm>
#include <stdexcept>

namespace {

// A blank list passes because it means "no filter"; otherwise only digits separated by commas are
// accepted. "1, 22" passes, while "1," and "-1" do not. buildFilters puts the list into the SQL
// unchanged, so this test has to come first.
bool IsIdList(const QString &list)
{
    static const QRegularExpression ids(QStringLiteral("^\\s*\\d+(\\s*,\\s*\\d+)*\\s*$"));
    return list.trimmed().isEmpty() || ids.match(list).hasMatch();
}

QString RemoveParens(QString text)
{
    return text.remove(u'(').remove(u')');
}

// A table named by a check SQL goes into a statement: it must be a plain name of this log.
void RequireTable(tnk::jet::Connection &db, const QString &name, const QString &alias)
{
    // The alias is checked as well as the name, because both are written into the FROM line and
    // the conditions. The name is cut to 40 characters for the message, since it can be arbitrary
    // text from a definition.
    if (!IsPlainSqlName(name) || !IsPlainSqlName(alias) || !db.tableOrViewExists(name))
        throw std::runtime_error(
            QStringLiteral("check SQL names an unknown table: %1").arg(name.left(40)).toStdString());
}

bool IsReadOnly(tnk::jet::Connection &db, const QStringList &lines)
{
    return tnk::logview::IsReadOnlyStatement(db, lines.join(u'\n'));
}

} // namespace

int TGenSQLHelper::indexOfTable(const QString &name) const
{
    for (size_t i = 0; i < TableList.size(); ++i)
        if (TableList[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// RequireTable throws before anything is appended, so a refused name leaves TableList as it was.
// The exception ends the whole analysis in Analyse. With joined set, the table is reached through
// a copied JOIN text and gets neither an entry in the comma list nor a join condition.
void TGenSQLHelper::addTable(const QString &name, const QString &alias, bool joined)
{
    RequireTable(m_db->Jet(), name, alias);
    TableList.push_back({name, alias, joined});
}

// Turns the exceptions of the parsing steps into a false result, with their text in Problem. The
// fields may be half filled after that, so no statement should be built from them.
bool TGenSQLHelper::Analyse()
{
    try {
        return analyse();
    } catch (const std::exception &e) {
        qCDebug(lcStats) << "statistic" << StatID << "gives no SQL:" << e.what();
        Problem = QString::fromStdString(e.what());
        return false;
    }
}

// Works in a fixed order: read the definition, split the check SQL, collect tables and conditions,
// then build the output pieces. TableList, WhereLines and FromPrefix are appended to and not
// cleared here, so each run needs a new helper.
bool TGenSQLHelper::analyse()
{
    Problem.clear();
    TSTCheck &check = GetSTCheck(*m_db);
    // The Stat... getters below take no ID, so the lookup has to come before them.
    if (check.FindStatByID(StatID) < 0) {
        Problem = QStringLiteral("no statistic %1").arg(StatID);
        return false;
    }
    if (check.StatRefused()) {
        Problem = QStringLiteral("its table or key field is no table or column of this log");
        return false;
    }
    // Own-QTH and event lists are read from report rows: they must be lists of numbers.
    if (!IsIdList(QTHList) || !IsIdList(EventList)) {
        Problem = QStringLiteral("the own-QTH or event list is not a list of numbers");
        return false;
    }
    m_field = check.StatField();
    m_keyStart = check.StatKeyStart();
    m_keyLength = check.StatKeyLength();
    m_lotw = check.StatLoTW();
    m_eqsl = check.StatEQSL();
    StatType = check.StatType();
    const QString dbTable = check.StatDBTable().trimmed();
    // Upper case lets the keyword, table and column searches below compare case-sensitively. The
    // pattern tries CR LF first, so such a line end does not yield an extra empty line.
    m_lines = check.ReadStatCheckSQL().toUpper().split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));

    // Text is the starting assumption. It stays for type "V", whose columns are not looked up, and
    // for a field that is not found among the table's columns.
    FieldIsText = true;
    FieldIsNumeric = false;
    if (StatType != QLatin1String("V")) {
        for (const tnk::jet::ColumnInfo &column : m_db->Jet().columns(dbTable)) {
            if (column.name.compare(m_field, Qt::CaseInsensitive) != 0)
                continue;
            using tnk::jet::JetType;
            switch (column.type) {
            case JetType::Text:
            case JetType::Memo:
                break;
            case JetType::Byte:
            case JetType::SmallInt:
            case JetType::Integer:
            case JetType::Counter:
            case JetType::Single:
            case JetType::Double:
            case JetType::Numeric:
            case JetType::Currency:
            case JetType::DateTime:
                FieldIsText = false;
                // Dates count as numeric, so their not-empty filter compares with 0. A type that
                // falls to the default sets both flags to false and gets no such filter.
                FieldIsNumeric = true;
                break;
            default:
                FieldIsText = false;
                break;
            }
        }
    }

    if (!m_lines.isEmpty() && m_lines.first().contains(QLatin1String("SELECT "))) {
        // The blank belongs to each searched keyword, so a line that ends in a bare FROM or WHERE
        // is passed over. Both searches stop at their first hit.
        for (int i = 0; i < m_lines.size() && m_fromLine < 0; ++i)
            if (m_lines[i].contains(QLatin1String("FROM ")))
                m_fromLine = i;
        for (int i = 0; i < m_lines.size() && m_whereLine < 0; ++i)
            if (m_lines[i].contains(QLatin1String("WHERE ")))
                m_whereLine = i;
    }
    // Without both keywords nothing is taken from the check SQL; the statement then rests on the
    // statistic's own table and LOGBOOK, which are added further down.
    if (m_fromLine >= 0 && m_whereLine >= 0) {
        HasWhere = true;
        const QString &fromText = m_lines[m_fromLine];
        const qsizetype from = fromText.indexOf(QLatin1String("FROM "));
        // Keeps what stands between FROM and the first letter, chiefly opening parentheses: "FROM
        // ((LOGBOOK" gives " ((". buildFromLines writes it back in front of the tables, so that
        // the closing parentheses in a copied join text still have their partners.
        for (qsizetype i = from + 4; i < fromText.size() && !(fromText[i] >= u'A' && fromText[i] <= u'Z');
             ++i)
            FromPrefix += fromText[i];

        // The end of the conditions: the first of these keywords from the WHERE on.
        int endLine = int(m_lines.size()) - 1;
        // The earliest keyword on a line wins, whatever its place in the list: in "WHERE A>0 GROUP
        // BY B ORDER BY C" the conditions end at GROUP although ORDER is tried first. If none is
        // found, endPos stays -1 and the conditions run to the last line.
        qsizetype endPos = -1;
        for (int i = m_whereLine; i < m_lines.size() && endPos < 0; ++i) {
            const qsizetype start = i == m_whereLine ? m_lines[i].indexOf(QLatin1String("WHERE ")) + 6 : 0;
            for (const char *keyword : {"ORDER", "GROUP", "HAVING", "PLAN", "UNION"}) {
                const qsizetype at = m_lines[i].indexOf(QLatin1String(keyword), start);
                if (at >= 0 && (endPos < 0 || at < endPos))
                    endPos = at;
            }
            if (endPos >= 0)
                endLine = i;
        }

        const QString &whereText = m_lines[m_whereLine];
        const qsizetype where = whereText.indexOf(QLatin1String("WHERE "));
        // On a shared line only the text between the keywords is passed on. For "SELECT X FROM
        // LOGBOOK WHERE A=1", from is 9 and where is 22, so 8 characters from position 14 are
        // taken: "LOGBOOK ".
        if (m_fromLine == m_whereLine) {
            parseFromClause(fromText.mid(from + 5, where - from - 5));
        } else {
            parseFromClause(fromText.mid(from + 5));
            for (int i = m_fromLine + 1; i < m_whereLine; ++i)
                parseFromClause(m_lines[i]);
            parseFromClause(whereText.left(where));
        }

        QStringList pieces;
        // A length of -1 makes mid take the rest of the line, which is the case when no ending
        // keyword was found.
        if (endLine == m_whereLine) {
            pieces << whereText.mid(where + 6, endPos < 0 ? -1 : endPos - where - 6);
        } else {
            pieces << whereText.mid(where + 6);
            for (int i = m_whereLine + 1; i < endLine; ++i)
                pieces << m_lines[i];
            pieces << (endPos < 0 ? m_lines[endLine] : m_lines[endLine].left(endPos));
        }
        // Each piece goes through rewriteWhereLine even if it is dropped afterwards. The call also
        // sets HasNotNull and HasNotEmpty and may add PQTH to TableList, so it has to run before
        // buildFromLines and buildFilters.
        for (int i = 0; i < pieces.size(); ++i) {
            const QString line = rewriteWhereLine(pieces[i]);
            if ((i == 0 || i == pieces.size() - 1) && line.trimmed().isEmpty())
                continue;
            WhereLines << line;
        }
    }

    // A "V" statistic reads its keys from its own key table, the others directly from the log
    // table that holds the field. The upper-case form is what buildJoinLines compares with.
    StatTableName = (StatType == QLatin1String("V") ? check.StatTable() : dbTable).toUpper();
    // If the check SQL already names the table, its alias is reused. A second entry would put the
    // table into FROM twice and multiply the rows.
    if (const int at = indexOfTable(StatTableName); at >= 0) {
        StatTableAlias = TableList[size_t(at)].Alias;
    } else {
        StatTableAlias = StatTableName.trimmed();
        addTable(StatTableAlias, StatTableAlias, false);
    }
    if (const int at = indexOfTable(QStringLiteral("LOGBOOK")); at >= 0) {
        LogbookAlias = TableList[size_t(at)].Alias;
    } else {
        LogbookAlias = QStringLiteral("LOGBOOK");
        addTable(LogbookAlias, LogbookAlias, false);
    }

    // From here on the steps depend on a complete TableList and on StatTableAlias, so no table may
    // be added to the list after this point and still reach FROM.
    KeyExpr = KeyExpression(StatTableAlias);
    QSLValue = QStringLiteral("L_QSL_RECEIVED ");
    if (m_lotw)
        QSLValue += QStringLiteral("+ L_LOTW_RECEIVED ");
    if (m_eqsl)
        QSLValue += QStringLiteral("+ L_eQSL_RECEIVED ");
    QSLSum = QStringLiteral("Max(") + QSLValue + QStringLiteral(") ");
    buildFromLines();
    buildFilters();
    // The statement functions write their own "and" in front of JoinLines, so the first join
    // condition must start with a blank only.
    Separator = QStringLiteral(" ");
    // False here means that a table has no known link to the log. JoinCondition has then reported
    // it, and Problem stays empty.
    return buildJoinLines();
}

// Peels off one JOIN per round. "LOGBOOK L INNER JOIN CALLBOOK ON ..." first hands "LOGBOOK L " to
// parseFromList, then records CALLBOOK as joined; the remaining "ON ..." goes through
// parseFromList, which skips it. Each round removes at least the word JOIN, so the loop ends.
void TGenSQLHelper::parseFromClause(QString text)
{
    for (;;) {
        const qsizetype join = text.indexOf(QLatin1String("JOIN"));
        if (join < 0) {
            parseFromList(text);
            return;
        }
        HasJoins = true;
        // INNER or OUTER counts only when it stands before this JOIN; one further on belongs to a
        // later join. LEFT and RIGHT are not looked for here, and parseFromList deals with them.
        qsizetype cut = text.indexOf(QLatin1String("INNER"));
        if (cut < 0 || cut > join)
            cut = text.indexOf(QLatin1String("OUTER"));
        if (cut < 0 || cut > join)
            cut = join;
        parseFromList(text.left(cut));
        const QString rest = text.mid(join + 4).trimmed();
        const QString word = rest.section(u' ', 0, 0);
        const QString table = RemoveParens(word);
        if (table != QLatin1String("INNER") && table != QLatin1String("OUTER") && !table.isEmpty())
            addTable(table, table, true);
        text = rest.mid(word.size()).trimmed();
    }
}

void TGenSQLHelper::parseFromList(const QString &text)
{
    // Takes entries such as "LOGBOOK", "LOGBOOK L" and "LOGBOOK AS L"; a table without an alias
    // gets its own name as alias. Words that consist only of parentheses vanish before the words
    // are counted.
    for (const QString &item : text.split(u',')) {
        QStringList words = item.simplified().split(u' ', Qt::SkipEmptyParts);
        for (QString &word : words)
            word = RemoveParens(word);
        words.removeAll(QString());
        if (words.isEmpty())
            continue;
        const auto isJoinWord = [](const QString &w) {
            return w == QLatin1String("JOIN") || w == QLatin1String("ON");
        };
        // Such an entry is the remainder of a join, for example the ON condition. Treated as a
        // table, its first word would fail the name check and end the analysis.
        if (isJoinWord(words[0]) || (words.size() > 1 && isJoinWord(words[1]))) {
            HasJoins = true;
            continue;
        }
        const QString table = words[0];
        QString alias = words.size() > 1 ? words[1] : table;
        if (alias == QLatin1String("AS"))
            alias = words.size() > 2 ? words[2] : table;
        // The text in front of a JOIN can end in its direction: "LOGBOOK LEFT" would otherwise
        // give LOGBOOK the alias LEFT.
        for (const char *word : {"INNER", "OUTER", "LEFT", "RIGHT"})
            if (alias == QLatin1String(word))
                alias = table;
        // These two names are not put into TableList and so do not reach FROM. Their alias is
        // remembered instead, and rewriteWhereLine redirects the columns that use it to real
        // tables.
        if (table == QLatin1String("STATFLDS") || table == QLatin1String("STCHECK")) {
            if (!IsPlainSqlName(alias))
                throw std::runtime_error("check SQL names an unknown alias");
            ViewAlias = alias;
            ViewName = table;
        } else {
            addTable(table, alias, false);
        }
    }
}

// Does two things with one piece of the conditions: it notes whether the check already excludes
// NULL or empty keys, so that buildFilters need not repeat that, and it replaces the alias of
// STATFLDS or STCHECK by that of the table holding the column.
QString TGenSQLHelper::rewriteWhereLine(const QString &line)
{
    const QString field = QRegularExpression::escape(m_field.toUpper());
    // Matches the field with or without a table prefix and with closing parentheses behind it. The
    // character before it must not belong to a name, so for the field GRID the text "MYGRID IS NOT
    // NULL" does not count.
    const QString ref =
        QStringLiteral("(?:^|[^A-Z0-9_])(?:[A-Z0-9_]+\\.)?") + field + QStringLiteral("\\)*\\s*");
    if (QRegularExpression(ref + QStringLiteral("IS\\s+NOT\\s+NULL")).match(line).hasMatch())
        HasNotNull = true;
    if (QRegularExpression(ref + QStringLiteral("<>\\s*") +
                           (FieldIsText ? QStringLiteral("''") : QStringLiteral("0")))
            .match(line)
            .hasMatch())
        HasNotEmpty = true;
    if (ViewName.isEmpty())
        return line;

    static const QRegularExpression name(QStringLiteral("^[A-Z0-9_]+"));
    const QString prefix = ViewAlias + u'.';
    QString out;
    qsizetype i = 0;
    while (i < line.size()) {
        // The alias must begin a name: with the alias SF, "SF.L_BANDID" is rewritten but
        // "XSF.L_BANDID" is not. Columns that start with neither L_ nor P_ keep their prefix.
        const bool boundary = i == 0 || !(line[i - 1].isLetterOrNumber() || line[i - 1] == u'_');
        if (boundary && line.mid(i, prefix.size()) == prefix) {
            const QString column = name.match(line.mid(i + prefix.size())).captured(0);
            QString alias;
            if (column.startsWith(QLatin1String("L_"))) {
                const int at = indexOfTable(QStringLiteral("LOGBOOK"));
                // If LOGBOOK is not in the list yet, analyse adds it later under exactly this
                // alias, so the reference written now will resolve.
                alias = at >= 0 ? TableList[size_t(at)].Alias : QStringLiteral("LOGBOOK");
            } else if (column.startsWith(QLatin1String("P_"))) {
                int at = indexOfTable(QStringLiteral("PQTH"));
                if (at < 0) {
                    // The check SQL reached this column through the view and need not name PQTH
                    // itself. Added as not joined, the table gets its FROM entry and its link to
                    // the log in the later steps.
                    addTable(QStringLiteral("PQTH"), QStringLiteral("PQTH"), false);
                    at = int(TableList.size()) - 1;
                }
                alias = TableList[size_t(at)].Alias;
            }
            if (!alias.isEmpty()) {
                out += alias + u'.' + column;
                i += prefix.size() + column.size();
                continue;
            }
        }
        out += line[i];
        ++i;
    }
    return out;
}

// A missing start counts as 1 and a missing length as 255: start 0 with length 2 gives
// Mid(...,1,2), and start 3 with length 0 gives Mid(...,3,255). Only whole text fields are trimmed
// and upper-cased; a cut-out part is used as stored.
QString TGenSQLHelper::KeyExpression(const QString &alias) const
{
    if (m_keyStart != 0 || m_keyLength != 0)
        return QStringLiteral("Mid(%1.%2,%3,%4)")
            .arg(alias, m_field)
            .arg(m_keyStart != 0 ? m_keyStart : 1)
            .arg(m_keyLength != 0 ? m_keyLength : 255);
    if (FieldIsText)
        return QStringLiteral("Trim(UCase(%1.%2))").arg(alias, m_field);
    return alias + u'.' + m_field;
}

// Names the bare column when the key is simply the trimmed, upper-cased field. A caller can then
// read the column as stored and apply StatKeyAsWritten instead of having the database compute the
// key. The result is null for cut-out and non-text keys.
QString TGenSQLHelper::StoredKeyColumn() const
{
    if (m_keyStart != 0 || m_keyLength != 0 || !FieldIsText)
        return {};
    return StatTableAlias + u'.' + m_field;
}

// Gives in C++ what Trim(UCase(...)) gives in the SQL, so the two must stay in step. Only blanks
// are removed, not tabs or line ends, which is why QString::trimmed is not used. "  df " becomes
// "DF", and a text of blanks becomes empty.
QString StatKeyAsWritten(const QString &stored)
{
    const QString upper = stored.toUpper();
    qsizetype begin = 0, end = upper.size();
    while (begin < end && upper[begin] == u' ')
        ++begin;
    while (end > begin && upper[end - 1] == u' ')
        --end;
    return begin == 0 && end == upper.size() ? upper : upper.mid(begin, end - begin);
}

QString TGenSQLHelper::ElectronicQSLValue() const
{
    if (m_lotw && m_eqsl)
        return QStringLiteral("L_LOTW_RECEIVED + L_eQSL_RECEIVED");
    if (m_lotw)
        return QStringLiteral("L_LOTW_RECEIVED");
    if (m_eqsl)
        return QStringLiteral("L_eQSL_RECEIVED");
    return {};
}

// Adds 2 to the highest L_QSL_RECEIVED when at least one electronic confirmation in the group is
// above zero. A received value of 1 together with an LoTW confirmation gives 3, the LoTW
// confirmation alone gives 2.
QString TGenSQLHelper::QSLStatusExpression() const
{
    QString text = QStringLiteral("Max(L_QSL_RECEIVED) ");
    if (m_lotw && m_eqsl)
        text += QStringLiteral("+ IIf(Max (L_LOTW_RECEIVED + L_eQSL_RECEIVED)>0,2,0)  ");
    else if (m_lotw)
        text += QStringLiteral("+ IIf(Max (L_LOTW_RECEIVED )>0,2,0) ");
    else if (m_eqsl)
        text += QStringLiteral("+ IIf(Max (L_eQSL_RECEIVED )>0,2,0) ");
    return text;
}

void TGenSQLHelper::buildFromLines()
{
    FromLines.clear();
    FromLines << QStringLiteral(" From ") + FromPrefix;
    QString tables;
    for (const TableEntry &t : TableList) {
        // A joined table already appears in the JOIN text copied below; listing it here too would
        // name it twice.
        if (t.Joined)
            continue;
        tables += (tables.isEmpty() ? QStringLiteral(" ") : QStringLiteral(",")) + t.Name + u' ' + t.Alias;
    }
    FromLines << tables;
    if (!HasWhere || m_fromLine <= 0)
        return;
    for (int i = m_fromLine; i <= m_whereLine; ++i) {
        const QString &line = m_lines[i];
        if (!line.contains(QLatin1String("JOIN")))
            continue;
        qsizetype at = line.indexOf(QLatin1String("INNER"));
        if (at < 0)
            at = line.indexOf(QLatin1String("OUTER"));
        if (at < 0)
            continue;
        const qsizetype where = i == m_whereLine ? line.indexOf(QLatin1String("WHERE ")) : -1;
        if (where >= 0 && where < at)
            return;
        // The copy starts at INNER or OUTER and stops before WHERE, because the conditions travel
        // separately in WhereLines. It includes all lines up to the WHERE, so any later joins come
        // along and the function can return.
        FromLines << (where >= 0 ? line.mid(at, where - at) : line.mid(at));
        for (int j = i + 1; j < m_whereLine; ++j)
            FromLines << m_lines[j];
        if (i != m_whereLine && m_whereLine != m_fromLine)
            FromLines << m_lines[m_whereLine].left(m_lines[m_whereLine].indexOf(QLatin1String("WHERE ")));
        return;
    }
}

// Both lists go into the text as they are, which relies on the IsIdList test in analyse. An empty
// filter string means "no condition" to ConditionLines.
void TGenSQLHelper::buildFilters()
{
    QTHFilter = QTHList.trimmed().isEmpty()
                    ? QString()
                    : QStringLiteral("(L_MYQTHID in (") + QTHList + QStringLiteral("))");
    EventFilter = EventList.trimmed().isEmpty()
                      ? QString()
                      : QStringLiteral("(L_MyEventID in (") + EventList + QStringLiteral("))");
    const QString column = StatTableAlias + u'.' + m_field;
    // Left out when the check SQL already has the same test on the field, as found by
    // rewriteWhereLine.
    NotNullFilter = HasNotNull ? QString() : u'(' + column + QStringLiteral(" is not NULL) ");
    NotEmptyFilter.clear();
    if (!HasNotEmpty) {
        if (FieldIsText)
            NotEmptyFilter = QStringLiteral(" (") + column + QStringLiteral(" <> '')  ");
        else if (FieldIsNumeric)
            NotEmptyFilter = QStringLiteral(" (") + column + QStringLiteral(" <> 0)");
    }
}

// The separator is handed in as "Where" and comes back as " and ", so the caller can go on with
// further conditions.
QStringList TGenSQLHelper::ConditionLines(QString &separator) const
{
    QStringList lines;
    const auto add = [&](const QString &line) {
        lines << separator + line;
        separator = QStringLiteral(" and ");
    };
    if (StatType == QLatin1String("V"))
        add(LogbookAlias + QStringLiteral(".L_QSONR = ") + StatTableAlias + QStringLiteral(".S_QSONR "));
    // This condition has no test around it, so every statement has a WHERE, and callers can rely
    // on the separator being " and " afterwards.
    add(QStringLiteral(" (L_Incomplete < 1 )"));
    for (const QString *filter : {&QTHFilter, &EventFilter, &NotNullFilter, &NotEmptyFilter})
        if (!filter->isEmpty())
            add(*filter);
    return lines;
}

// Gives the link between a table from the FROM list and the log. An unlinked table would pair each
// of its rows with each QSO, so an unknown one is reported and yields an empty text, which makes
// Analyse fail.
QString TGenSQLHelper::JoinCondition(const QString &alias, const QString &table) const
{
    const QString t = table.toUpper();
    if (t == QLatin1String("CALLBOOK"))
        return QStringLiteral(" (") + alias + QStringLiteral(".C_CallID = LogBook.L_CallID) ");
    if (t == QLatin1String("PQTH"))
        return QStringLiteral(" (") + alias + QStringLiteral(".P_QTHID = LogBook.L_QTHID) ");
    if (t == QLatin1String("V_SPFLDS"))
        return QStringLiteral(" (") + alias + QStringLiteral(".S_QSONR = LogBook.L_QSONR) ");
    if (t == QLatin1String("BANDS"))
        return QStringLiteral(" ( BANDID = LogBook.L_BandID) ");
    if (t == QLatin1String("MODES"))
        return QStringLiteral(" ( MODEID = LogBook.L_ModeID) ");
    ShowErrorMessage(table + u' ' + TranslateText(QStringLiteral("scInvTab")));
    return {};
}

// Joined tables carry their own ON, LOGBOOK is what the others are linked to, and the key table of
// a "V" statistic is linked in ConditionLines. QSOGRP gets no link here, so only the check's own
// conditions can provide one.
bool TGenSQLHelper::buildJoinLines()
{
    bool result = true;
    JoinLines.clear();
    for (const TableEntry &t : TableList) {
        const QString name = t.Name.toUpper();
        if (t.Joined || name == QLatin1String("LOGBOOK") || name == QLatin1String("QSOGRP") ||
            (StatType == QLatin1String("V") && name == StatTableName))
            continue;
        const QString condition = JoinCondition(t.Alias, t.Name);
        if (condition.isEmpty()) {
            // The loop goes on after a failure, so each unknown table gets its own message.
            result = false;
            continue;
        }
        JoinLines << Separator + condition;
        Separator = QStringLiteral(" and ");
    }
    bool conditions = false;
    // Lines that hold nothing but parentheses and blanks do not count as conditions; wrapped as a
    // term they would leave an empty expression in the SQL.
    for (const QString &line : WhereLines)
        conditions = conditions || !QString(line).remove(u'(').remove(u')').trimmed().isEmpty();
    if (HasWhere && conditions) {
        // The check's own conditions stay one term: an OR in them must not escape the filters.
        JoinLines << Separator << QStringLiteral("(") << WhereLines << QStringLiteral(")");
    }
    return result;
}

// Finds the table by the field's prefix, with BAND and MODE as special names: "C_CALL" gives
// CALLBOOK, an unknown prefix an empty string. The table also enters TableList, but FromLines and
// JoinLines that are already built do not change.
QString TGenSQLHelper::TableOfField(const QString &field)
{
    const QString f = field.trimmed().toUpper();
    QString table;
    if (f == QLatin1String("BAND"))
        table = QStringLiteral("BANDS");
    else if (f == QLatin1String("MODE"))
        table = QStringLiteral("MODES");
    else if (f.size() > 1 && f[1] == u'_') {
        if (f[0] == u'C')
            table = QStringLiteral("CALLBOOK");
        else if (f[0] == u'L')
            table = QStringLiteral("LOGBOOK");
        else if (f[0] == u'P')
            table = QStringLiteral("PQTH");
    }
    if (!table.isEmpty() && indexOfTable(table) < 0)
        TableList.push_back({table, table, false});
    return table;
}

// Gives one row per key, band and mode, with the number of QSOs and of those with any
// confirmation. The grouping has to stay the last line, because BuildStatisticQSOSQL inserts its
// condition directly before it.
QStringList TGenSQLHelper::StatisticStatement() const
{
    QStringList lines;
    lines << QStringLiteral("Select ") + KeyExpr + QStringLiteral(" as S_Key,")
          << QStringLiteral("L_BandID as S_BandID, L_ModeID as S_MODEID,") << QSLSum
          << QStringLiteral("as S_QSLR,Count(*) as S_NrQSO, ")
          << QStringLiteral("Sum(IIf(") + QSLValue + QStringLiteral("> 0, 1, 0)) as S_NrQSL ") << FromLines;
    QString separator = QStringLiteral("Where  ");
    lines << ConditionLines(separator) << QString();
    if (!JoinLines.isEmpty())
        lines << separator << JoinLines;
    // The key expression is repeated in full because Jet does not accept the alias S_Key in GROUP
    // BY.
    lines << QStringLiteral(" group by ") + KeyExpr + QStringLiteral(",L_BandID,L_ModeID order by ") +
                 KeyExpr + QStringLiteral(",L_BandID,L_ModeID");
    return lines;
}

// Uses the same tables and conditions as StatisticStatement but no grouping, so the keys it lists
// belong to the same QSOs that the statistic counts.
QStringList TGenSQLHelper::KeyStatement() const
{
    QStringList lines;
    lines << QStringLiteral("Select ") + KeyExpr + QStringLiteral(" as S_Key,")
          << QStringLiteral("L_QSONr,L_QTHID,L_CallID ") << FromLines;
    QString separator = QStringLiteral("Where  ");
    lines << ConditionLines(separator) << QString();
    if (!JoinLines.isEmpty())
        lines << separator << JoinLines;
    return lines;
}

// The statement is appended to lines only after both checks, so on false the caller's list is
// unchanged and any lines already in it are kept.
bool BuildStatisticSQL(TZDQ_ADOConnection &db, qint32 statID, QStringList &lines, const QString &qthList)
{
    TGenSQLHelper helper(db);
    helper.StatID = statID;
    helper.QTHList = qthList;
    if (!helper.Analyse())
        return false;
    const QStringList statement = helper.StatisticStatement();
    if (!IsReadOnly(db.Jet(), statement))
        return false;
    lines << statement;
    return true;
}

// Builds the statistic's statement with one replaceable line that restricts it to given QSO
// numbers. It is analysed and checked once, and For then fills in the numbers.
bool BuildStatisticQSOSQL(TZDQ_ADOConnection &db, qint32 statID, TStatisticQSOSQL &sql,
                          const QString &qthList)
{
    TGenSQLHelper helper(db);
    helper.StatID = statID;
    helper.QTHList = qthList;
    if (!helper.Analyse())
        return false;
    QStringList statement = helper.StatisticStatement();
    // Every statement has a condition (the incomplete QSOs), so one more joins it with "and".
    statement.insert(statement.size() - 1, QString());
    // The inserted line stands just before the grouping: 10 lines become 11, with the new one at
    // index 9 and the grouping at 10. QSONrColumn has to be set before Condition is called,
    // because Condition reads it.
    sql.NumbersLine = int(statement.size()) - 2;
    sql.QSONrColumn = helper.LogbookAlias + QStringLiteral(".L_QSONR");
    // The number 0 only completes the statement for the read-only check; For replaces this line.
    statement[sql.NumbersLine] = sql.Condition({0});
    if (!IsReadOnly(db.Jet(), statement))
        return false;
    sql.Lines = statement;
    return true;
}

// For the numbers 5 and 9 the result is " and (LOGBOOK.L_QSONR in (5,9)) " when the log has the
// alias LOGBOOK. Pass at least one number, since an empty list gives "in ()", which is not valid
// SQL.
QString TStatisticQSOSQL::Condition(const QList<qint32> &qsoNrs) const
{
    QStringList numbers;
    numbers.reserve(qsoNrs.size());
    for (const qint32 nr : qsoNrs)
        numbers << QString::number(nr);
    return QStringLiteral(" and (") + QSONrColumn + QStringLiteral(" in (") + numbers.join(u',') +
           QStringLiteral(")) ");
}

// Works on a copy, so the same object can serve one batch of numbers after another. If NumbersLine
// lies outside the statement, the lines come back without a restriction.
QStringList TStatisticQSOSQL::For(const QList<qint32> &qsoNrs) const
{
    QStringList statement = Lines;
    if (NumbersLine >= 0 && NumbersLine < statement.size())
        statement[NumbersLine] = Condition(qsoNrs);
    return statement;
}

// Takes no own-QTH list, so unlike the two functions above it passes no such filter to the helper.
bool BuildStatisticKeySQL(TZDQ_ADOConnection &db, qint32 statID, QStringList &lines)
{
    TGenSQLHelper helper(db);
    helper.StatID = statID;
    if (!helper.Analyse())
        return false;
    const QStringList statement = helper.KeyStatement();
    if (!IsReadOnly(db.Jet(), statement))
        return false;
    lines << statement;
    return true;
}

// ---------------------------------------------------------------------------

bool StatTableExists(TZDQ_ADOConnection &db, const QString &name)
{
    return db.TableOrViewExists(name);
}

namespace {

// The tables of the log's schema and of the statistics database: never a key table.
bool IsSchemaTable(const QString &name)
{
    // Collected once, on the first call. The search below is case-sensitive against an upper-cased
    // name, so names added here must be in upper case.
    static const QStringList names = [] {
        QStringList all = StandardTableNames.split(u',');
        static const QRegularExpression create(QStringLiteral("^CREATE TABLE\\s+(\\w+)"),
                                               QRegularExpression::CaseInsensitiveOption);
        for (const QString &statement : ScriptStatements(CreateLogDBScript()))
            if (const QRegularExpressionMatch m = create.match(statement.trimmed()); m.hasMatch())
                all << m.captured(1).toUpper();
        all << QStringLiteral("STD_STAT") << QStringLiteral("STD_STATREP") << QStringLiteral("STAT")
            << QStringLiteral("ALL_STATREP") << QStringLiteral("GRPTEMP") << QStringLiteral("QSLTEMP");
        return all;
    }();
    const QString upper = name.trimmed().toUpper();
    return names.contains(upper) || upper.startsWith(QLatin1String("INF_")) ||
           upper.startsWith(QLatin1String("STD_"));
}

// A key table is recognised by having exactly these two columns; sorting makes their order in the
// table irrelevant, and one column more or less rules it out. Column types are not compared.
bool HasKeyTableLayout(tnk::jet::Connection &db, const QString &name)
{
    if (!db.localTableNames().contains(name, Qt::CaseInsensitive))
        return false;
    QStringList columns;
    for (const tnk::jet::ColumnInfo &column : db.columns(name))
        columns << column.name.toUpper();
    columns.sort();
    return columns == QStringList{QStringLiteral("S_KEY"), QStringLiteral("S_QSONR")};
}

} // namespace

bool IsStatSchemaTable(const QString &name)
{
    return IsSchemaTable(name);
}

// Refuses whatever does not look like a key table, so a definition that names some other table
// cannot cause its loss. False also covers the case that no such table exists.
bool DropStatKeyTable(TZDQ_ADOConnection &db, const QString &name)
{
    if (!IsPlainSqlName(name) || IsSchemaTable(name) || !HasKeyTableLayout(db.Jet(), name))
        return false;
    try {
        db.Execute(QStringLiteral("Drop Table ") + name);
        return true;
    } catch (const std::exception &e) {
        qCWarning(lcStats) << "DropStatKeyTable:" << e.what();
        return false;
    }
}

// True means that a table with the two key columns is there, either found or newly created. An
// existing readable table keeps its rows. The primary key on S_QSONR allows one key per QSO within
// a table.
bool CreateStatKeyTable(TZDQ_ADOConnection &db, const QString &name, bool dropFirst)
{
    if (!IsPlainSqlName(name) || IsSchemaTable(name))
        return false;
    const QString create =
        QStringLiteral("create Table ") + name +
        QStringLiteral(" (S_Key  VARCHAR(32) Not Null, S_QSONR Integer Not Null,   CONSTRAINT PK_") + name +
        QStringLiteral(" PRIMARY KEY (S_QSONR))");
    try {
        if (StatTableExists(db, name)) {
            try {
                // Only whether the two columns can be read matters here, not whether a row is
                // found; the condition keeps the result to one row at most.
                db.OpenQuery(QStringLiteral("select S_Key,S_QSONR from ") + name +
                             QStringLiteral(" where S_QSONR = 1"));
                return true;
            } catch (const std::exception &) {
                // A table of another layout under that name: only a broken key table is replaced.
                if (!DropStatKeyTable(db, name))
                    return false;
            }
        } else if (dropFirst) {
            // The result is ignored on purpose: usually there is nothing to drop, and the create
            // statement below decides the outcome.
            DropStatKeyTable(db, name);
        }
        db.Execute(create);
        return true;
    } catch (const std::exception &e) {
        qCWarning(lcStats) << "CreateStatKeyTable:" << e.what();
        return false;
    }
}

// The table name goes into the statement, so only the two definition tables are accepted and
// others give -1. The ID is not reserved: until a row is stored, a second call returns the same
// number.
qint32 NextStatID(TZDQ_ADOConnection &db, const QString &table)
{
    const bool standard = table.compare(QLatin1String("STD_Stat"), Qt::CaseInsensitive) == 0;
    if (!standard && table.compare(QLatin1String("Priv_Stat"), Qt::CaseInsensitive) != 0)
        return -1;
    const QVariant max = db.Scalar(QStringLiteral(" select Max(StatID) from ") + table);
    // Max over an empty table is NULL, so the first ID depends on the table: standard statistics
    // start at kFirstStandardStatID, private ones at 1. Otherwise a highest ID of 17 gives 18, and
    // gaps are not refilled.
    if (max.isNull())
        return standard ? kFirstStandardStatID : 1;
    return max.toInt() + 1;
}

QString DisplayedStatisticIDs(TZDQ_ADOConnection &db)
{
    QStringList ids;
    const TSTCheckStatList &list = GetSTCheckStatList(db);
    for (int i = 0; i < list.Count(); ++i)
        if (list.At(i).STATTYPE == u'D')
            ids << QString::number(list.At(i).STATID);
    return ids.join(u',');
}

// Compares without regard to order or to the kind of separator: "7, 3" equals "3,7". Repeated
// entries count, so "3,3" differs from "3"; two empty lists are equal.
bool SameIDList(const QString &a, const QString &b)
{
    static const QRegularExpression separators(QStringLiteral("[, ]"));
    QStringList x = a.split(separators, Qt::SkipEmptyParts);
    QStringList y = b.split(separators, Qt::SkipEmptyParts);
    if (x.size() != y.size())
        return false;
    x.sort();
    y.sort();
    for (qsizetype i = 0; i < x.size(); ++i) {
        bool okX = false, okY = false;
        const qlonglong nx = x[i].toLongLong(&okX);
        const qlonglong ny = y[i].toLongLong(&okY);
        // Two numbers are compared by value, so "07" equals "7"; as soon as one side is not a
        // number, the texts decide.
        if (okX && okY ? nx != ny : x[i].trimmed() != y[i].trimmed())
            return false;
    }
    return true;
}
