/*
 * Moves the stored keys of statistics between columns of PQTH and CALLBOOK and separate key
 * tables, and reads and writes the list of switched-off statistics. The moves in TStatFieldMover
 * share one path: ReadKeys loads the keys with their QSO, QTH and callbook ids into memory, then,
 * under a TTransaction, WriteKeys stores them in the new place and the old column is emptied or
 * the old table dropped. Reading has to come first, because those rows also say which PQTH rows to
 * empty. RegisterStatUpkeepHooks offers the upgrade moves through StatsSeam; two of them refresh a
 * process-wide flag saying whether private statistics exist.
 */
#include "stats/stat_conflicts.h"

#include "core/base/program_environment.h"
#include "core/db/data_module.h"
#include "core/db/db_upgrade.h"
#include "core/seams/stats_seam.h"
#include "platform/files/whole_file.h"
#include "stats/logging.h"
#include "stats/stat_definitions.h"
#include "stats/stat_sql.h"
#include "stats/variable_stats.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

namespace {

QString InactiveFileName()
{
    // Joined without a separator, so ProgramDir() has to end in one.
    return ProgramDir() + QStringLiteral("InactiveStatistics.txt");
}

// One QSO with its key and the ids of the PQTH and CALLBOOK rows it points to. The key stays a
// QVariant so that null remains distinct from an empty text.
struct TKeyRow {
    QVariant Key;
    qint32 QSONr = 0;
    qint32 QTHID = 0;
    qint32 CallID = 0;
};

// Reads by position: the SQL must select the key, the QSO number, the QTH id and the callbook id
// in this order. A null id becomes 0. The whole result is held in memory, so the source can be
// emptied afterwards.
std::vector<TKeyRow> ReadKeys(tnk::jet::Connection &db, const QString &sql)
{
    std::vector<TKeyRow> rows;
    tnk::jet::Query query = db.query(sql);
    while (query.next())
        rows.push_back(
            {query.value(0), query.value(1).toInt(), query.value(2).toInt(), query.value(3).toInt()});
    return rows;
}

// S_Key is the column name inside a key table, so this test separates "keys in their own table"
// from "keys in a column of PQTH or CALLBOOK".
bool IsKeyField(const QString &field)
{
    return field.compare(QLatin1String("S_KEY"), Qt::CaseInsensitive) == 0;
}

// The table a field lives in, by its first letter; empty for a key table.
QString TableOfFieldLetter(const QString &field)
{
    // The blank stands in for an empty name, on which at(0) must not be called; it ends in the
    // default branch, as S_Key does.
    switch (field.isEmpty() ? u' ' : field.at(0).toUpper().unicode()) {
    case u'C':
        return QStringLiteral("CALLBOOK");
    case u'L':
        return QStringLiteral("LOGBOOK");
    case u'P':
        return QStringLiteral("PQTH");
    default:
        return {};
    }
}

// Rolls back on scope exit unless Commit() was reached. If the connection is already in a
// transaction, this object joins it and neither commits nor rolls back: the outer owner decides
// about the writes.
class TTransaction {
public:
    explicit TTransaction(tnk::jet::Connection &db) : m_db(db)
    {
        if (!m_db.inTransaction()) {
            m_db.beginTransaction();
            m_own = true;
        }
    }
    ~TTransaction()
    {
        if (m_own && m_db.inTransaction()) {
            // An exception leaving a destructor ends the program, and this one also runs while
            // another exception is unwinding, so a failed rollback is only logged.
            try {
                m_db.rollback();
            } catch (const std::exception &e) {
                qCWarning(lcStats) << "rolling back a statistic move:" << e.what();
            }
        }
    }
    void Commit()
    {
        if (m_own)
            m_db.commit();
        // Cleared only after commit() has returned: if commit() throws, m_own is still true and
        // the destructor tries the rollback.
        m_own = false;
    }

private:
    tnk::jet::Connection &m_db;
    bool m_own = false;
};

// Writes the keys into their new place. For a column of PQTH or CALLBOOK the first QSO of each row
// (in row order) gives the value; a key table gets every non-empty key. Throws on a database error.
void WriteKeys(TZDQ_ADOConnection &log, std::vector<TKeyRow> rows, const QString &newField,
               const QString &newTable, const QString &newKeyTable, const QString &name,
               const std::function<void(const QString &, int, int)> &progress)
{
    if (IsKeyField(newField)) {
        if (!CreateStatKeyTable(log, newKeyTable, false))
            throw std::runtime_error("the key table " + newKeyTable.toStdString() + " cannot be made");
        std::set<qint32> done;
        for (const TKeyRow &row : rows) {
            const QString key = row.Key.toString();
            // The order of the tests matters: a QSO is entered in done only once a non-empty key
            // is found. With rows (7, null), (7, "A"), (7, "B"), the first is passed over, "A" is
            // written and "B" is skipped.
            if (row.Key.isNull() || key.isEmpty() || !done.insert(row.QSONr).second)
                continue;
            const tnk::jet::Params params{{QStringLiteral("K"), key}, {QStringLiteral("N"), row.QSONr}};
            // The table may already hold a key for this QSO; deleting it first makes the insert a
            // replacement rather than a second row.
            log.Execute(QStringLiteral("Delete from ") + newKeyTable + QStringLiteral(" where S_QSONR = :N"),
                        {{QStringLiteral("N"), row.QSONr}});
            log.Execute(QStringLiteral("Insert into ") + newKeyTable +
                            QStringLiteral(" (S_Key,S_QSONR) Values (:K,:N)"),
                        params);
        }
        return;
    }
    const bool qth = newTable == QLatin1String("PQTH");
    // Tables are compared case-sensitively, so callers pass upper-case names. The check comes
    // before the first update, so a refused target leaves nothing half written.
    if (!qth && newTable != QLatin1String("CALLBOOK"))
        throw std::runtime_error("no move into " + newTable.toStdString());
    const auto id = [qth](const TKeyRow &r) { return qth ? r.QTHID : r.CallID; };
    // Brings rows of the same id together so that the loop need only compare neighbours. The sort
    // must be stable, or the first row of a group would no longer be the first one read. QTH ids
    // 5, 3, 5 become 3, 5, 5 and lead to two updates.
    std::stable_sort(rows.begin(), rows.end(),
                     [&id](const TKeyRow &a, const TKeyRow &b) { return id(a) < id(b); });
    const QString sql =
        qth ? QStringLiteral("Update PQTH set ") + newField + QStringLiteral("=:V where P_QTHID=:N")
            : QStringLiteral("Update CALLBOOK set ") + newField + QStringLiteral("=:V where C_CallID=:N");
    int written = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i > 0 && id(rows[i]) == id(rows[i - 1]))
            continue;
        log.Execute(sql, {{QStringLiteral("V"), rows[i].Key}, {QStringLiteral("N"), id(rows[i])}});
        // Reports after every tenth update, but passes the position in the sorted rows, so skipped
        // duplicates count as progress too. The key table branch above reports nothing.
        if (progress && ++written % 10 == 0)
            progress(name, int(i), int(rows.size()));
    }
}

// Empties the old column: in PQTH only the rows of the statistic's QSOs, in CALLBOOK the whole column.
void ClearOldField(TZDQ_ADOConnection &log, const std::vector<TKeyRow> &rows, const QString &oldField,
                   const QString &oldTable)
{
    if (oldTable == QLatin1String("PQTH")) {
        // Many QSOs can share a QTH; the set reduces them to one update per PQTH row.
        std::set<qint32> qths;
        for (const TKeyRow &row : rows)
            qths.insert(row.QTHID);
        for (qint32 qth : qths)
            log.Execute(QStringLiteral("Update PQTH set ") + oldField +
                            QStringLiteral(" = Null where P_QTHID = :N"),
                        {{QStringLiteral("N"), qth}});
    } else if (oldTable == QLatin1String("CALLBOOK")) {
        // The rows are not consulted here, so callbook entries without any QSO are emptied as
        // well.
        log.Execute(QStringLiteral("Update CALLBOOK set ") + oldField + QStringLiteral(" = NULL"));
    }
}

void SetStartupFlag(TZDQ_ADOConnection &log)
{
    // The count only decides whether a question is offered later. An error keeps the flag's former
    // value and does not turn a finished move into a failed one.
    try {
        StatConflictsStartupFlag() = log.Scalar(QStringLiteral("select count(*) from Priv_Stat")).toInt() > 0;
    } catch (const std::exception &e) {
        qCWarning(lcStats) << "private statistics not counted:" << e.what();
    }
}

// A small CSV reader for the migration's own file: quoted texts with doubled quotes.
QStringList SplitCsvLine(const QString &line)
{
    // Walks the line once, with quoted telling whether a comma is text or a separator. The line
    // `1,"a ""b"", c",X` gives three fields: 1, then a "b", c with its comma kept, then X. Since
    // it sees one line at a time, a quoted text cannot span a line break.
    QStringList fields;
    QString field;
    bool quoted = false;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted) {
            // Has to be tested before the closing quote: two quotes in a row mean one literal
            // quote, and the extra ++i steps over the second.
            if (c == u'"' && i + 1 < line.size() && line.at(i + 1) == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            fields << field;
            field.clear();
        } else {
            field += c;
        }
    }
    // The last field has no comma behind it. It is added even when empty, so an empty line yields
    // one empty field, not none.
    fields << field;
    return fields;
}

} // namespace

QSet<qint32> ReadInactiveStatistics()
{
    QSet<qint32> ids;
    QFile file(InactiveFileName());
    // No readable file means an empty set, and the check list then treats every statistic as
    // active.
    if (!file.open(QIODevice::ReadOnly))
        return ids;
    for (const QByteArray &line : file.readAll().split('\n')) {
        bool ok = false;
        // Trimming removes the carriage return that WriteInactiveStatistics puts before each line
        // feed.
        const qint32 id = line.trimmed().toInt(&ok);
        if (ok)
            ids.insert(id);
    }
    return ids;
}

bool WriteInactiveStatistics(const QList<qint32> &statIDs, QString *error)
{
    QByteArray bytes;
    for (qint32 id : statIDs)
        if (id > 0)
            bytes += QByteArray::number(id) + "\r\n";
    return tnk::files::WriteFileWhole(InactiveFileName(), bytes, error);
}

const QStringList &MovableStatFields()
{
    // Built on the first call and then shared: 15 C_SP, 15 P_DIPL and 3 further names, 33 in all.
    // ChangeField stores the spelling used here in the definition.
    static const QStringList fields = [] {
        QStringList all;
        for (int i = 1; i <= 15; ++i)
            all << QStringLiteral("C_SP%1").arg(i);
        for (int i = 1; i <= 15; ++i)
            all << QStringLiteral("P_DIPL_%1").arg(i);
        all << QStringLiteral("P_REGION") << QStringLiteral("P_SUB_REGION") << QStringLiteral("S_Key");
        return all;
    }();
    return fields;
}

QString ProposedStatField(const QString &field)
{
    // Keys are upper case to match the normalised input: " p_dipl_3 " gives P_DIPL_13, while C_SP5
    // has no entry and gives an empty text. The answer comes from the name alone; the database is
    // not asked.
    static const std::map<QString, QString> proposals = {
        {"P_DIPL_1", "P_DIPL_11"}, {"P_DIPL_2", "P_DIPL_12"}, {"P_DIPL_3", "P_DIPL_13"},
        {"P_DIPL_4", "P_DIPL_14"}, {"P_DIPL_5", "P_DIPL_15"}, {"C_SP1", "C_SP11"},
        {"C_SP2", "C_SP12"},       {"C_SP3", "C_SP13"},       {"C_SP4", "C_SP14"}};
    const auto found = proposals.find(field.trimmed().toUpper());
    return found == proposals.end() ? QString() : found->second;
}

QString CheckSQLFromWhere(const QString &checkSQL)
{
    const QString upper = checkSQL.toUpper();
    // The word boundaries keep a longer name that merely contains WHERE from matching. Since the
    // text is already upper case, no case option is needed. Without a WHERE the whole text is
    // returned.
    static const QRegularExpression where(QStringLiteral("\\bWHERE\\b"));
    const qsizetype at = upper.indexOf(where);
    return at < 0 ? upper : upper.mid(at);
}

bool &StatConflictsStartupFlag()
{
    // One flag for the whole process; callers get a reference and both read and set it through
    // this function.
    static bool flag = false;
    return flag;
}

// Only a reference is kept, so the connection must outlive the mover.
TStatFieldMover::TStatFieldMover(TZDQ_ADOConnection &log) : m_log(log) {}

// Checks the request against the known tables and columns, reads the keys, then writes them,
// removes the old copy and changes the definition in one transaction. Unknown names, an unknown
// statistic, an unchanged field and a database error all give false.
bool TStatFieldMover::ChangeField(qint32 statID, const QString &newFieldText, const QString &definitionTable)
{
    const bool standard = definitionTable.compare(QLatin1String("STD_Stat"), Qt::CaseInsensitive) == 0;
    if (!standard && definitionTable.compare(QLatin1String("PRIV_Stat"), Qt::CaseInsensitive) != 0)
        return false;
    const auto known =
        std::find_if(MovableStatFields().begin(), MovableStatFields().end(), [&](const QString &f) {
            return f.compare(newFieldText.trimmed(), Qt::CaseInsensitive) == 0;
        });
    if (known == MovableStatFields().end())
        return false;
    // From here on the list's own spelling is used, so the caller's text never reaches a
    // statement.
    const QString newField = *known;
    try {
        const TSTCheckStatList &list = GetSTCheckStatList(m_log);
        const int index = list.IndexOfID(statID);
        if (index < 0)
            return false;
        const TStatisticRecord def = list.At(index);
        const QString oldField = def.FIELD.trimmed();
        // The old name is built into SQL text and must therefore be a plain name. Equal fields
        // have to stop here, since clearing the old column would otherwise erase the keys just
        // written.
        if (!IsPlainSqlName(oldField) || oldField.compare(newField, Qt::CaseInsensitive) == 0)
            return false;
        const bool wasVariable = def.STATTYPE == u'V' || IsKeyField(oldField);
        const QString oldTable = IsKeyField(oldField) ? QString() : TableOfFieldLetter(oldField);
        QString newTable = TableOfFieldLetter(newField);
        QString newKeyTable;
        // A missing type is held as a null character; it is turned into an empty text instead of a
        // one-character string.
        QString type = def.STATTYPE.isNull() ? QString() : QString(def.STATTYPE);
        if (IsKeyField(newField)) {
            // The table is named after the statistic: 1000092 gets VARSTAT1000092.
            // TableOfFieldLetter has already returned an empty newTable for S_Key.
            newKeyTable = QStringLiteral("VARSTAT") + QString::number(statID);
            type = QStringLiteral("V");
        } else if (wasVariable) {
            // Keys leaving a key table for a column make the type M; a move from column to column
            // keeps the type it had.
            type = QStringLiteral("M");
        }
        QStringList sql;
        if (!BuildStatisticKeySQL(m_log, statID, sql))
            return false;
        // Read before the transaction changes anything. The generated statement has to deliver the
        // four columns in the order ReadKeys expects.
        const std::vector<TKeyRow> rows = ReadKeys(m_log.Jet(), sql.join(u'\n'));

        TTransaction transaction(m_log.Jet());
        WriteKeys(m_log, rows, newField, newTable, newKeyTable, def.NAME, Progress);
        if (wasVariable) {
            // If the old key table is also the new one, dropping it would throw away the keys
            // WriteKeys has just stored.
            if (!def.STATTABLE.isEmpty() && def.STATTABLE.compare(newKeyTable, Qt::CaseInsensitive) != 0)
                DropStatKeyTable(m_log, def.STATTABLE);
        } else {
            ClearOldField(m_log, rows, oldField, oldTable);
        }
        // Belongs to the same transaction as the keys: a definition pointing to a column the keys
        // have not reached would make the statistic look empty.
        m_log.Execute(
            QStringLiteral("Update ") +
                (standard ? QStringLiteral("STD_Stat") : QStringLiteral("PRIV_Stat")) +
                QStringLiteral(" set Field=:F, DBTable=:T, StatTable=:S, StatType=:Y where StatID=:I"),
            {{QStringLiteral("F"), newField},
             {QStringLiteral("T"), newTable},
             {QStringLiteral("S"), newKeyTable},
             {QStringLiteral("Y"), type},
             {QStringLiteral("I"), statID}});
        transaction.Commit();
    } catch (const std::exception &e) {
        // The transaction object has already been destroyed by the time this runs, so a
        // transaction it started has been rolled back.
        qCWarning(lcStats) << "moving the keys of statistic" << statID << "to" << newField
                           << "failed:" << e.what();
        return false;
    }
    // Must follow the commit, because the cached list is read again from the definition tables and
    // would otherwise go on naming the old field.
    ReloadSTCheckStatList(m_log);
    // The keys moved for every QSO at once.
    emit DatabaseNotifier().QSOsChanged(QSOsChangedTogether, 0);
    return true;
}

bool TStatFieldMover::MoveStandardStatisticTables()
{
    struct TFormer {
        qint32 StatID;
        const char *Field;
        const char *Table;
    };
    // Statistic, target column and former key table. The targets are columns of PQTH or CALLBOOK,
    // which is why WriteKeys is given an empty key table name below. The definitions themselves
    // are not changed by this move.
    static constexpr TFormer kFormer[] = {
        {1000001, "P_DIPL_10", "CastValStat"}, {1000009, "P_DIPL_5", "DCCSTAT"},
        {1000012, "P_DIPL_6", "DEFASTAT"},     {1000028, "P_DIPL_7", "ERMITASSTAT"},
        {1000032, "P_DIPL_8", "STAHERMANDA"},  {1000052, "P_DIPL_9", "MOLINOSSTAT"},
        {1000076, "C_SP5", "FOCSTAT"},         {1000081, "C_SP6", "HSCSTAT"}};
    bool all = true;
    for (const TFormer &f : kFormer) {
        const QString table = QLatin1String(f.Table);
        const QString field = QLatin1String(f.Field);
        try {
            // A table that is gone counts as done. As a successful move ends by dropping its
            // table, calling this again handles only what is left.
            if (!m_log.TableOrViewExists(table))
                continue;
            // A private statistic of the operator may use the name: its table is not ours to empty.
            if (m_log
                    .Scalar(QStringLiteral("select count(*) from Priv_Stat where StatTable = :T"),
                            {{QStringLiteral("T"), table}})
                    .toInt() > 0)
                continue;
            // The join leaves out keys whose QSO is no longer in the logbook; they disappear with
            // the table.
            const std::vector<TKeyRow> rows = ReadKeys(
                m_log.Jet(), QStringLiteral("SELECT S_Key, L_QSONr, L_QTHID, L_CallID FROM Logbook, ") +
                                 table + QStringLiteral(" WHERE S_QSONR = L_QSONR"));
            QString name = table;
            // The name is only for the progress display, so the check list is used if it is
            // already loaded but is not loaded for this; the table name serves otherwise.
            if (STCheckStatListExists() && GetSTCheckStatList(m_log).IndexOfID(f.StatID) >= 0)
                name = GetSTCheckStatList(m_log).At(GetSTCheckStatList(m_log).IndexOfID(f.StatID)).NAME;
            // One transaction per table, so an error on one does not undo those moved before it,
            // and the loop goes on with the next.
            TTransaction transaction(m_log.Jet());
            WriteKeys(m_log, rows, field, TableOfFieldLetter(field), QString(), name, Progress);
            m_log.Execute(QStringLiteral("drop Table ") + table);
            transaction.Commit();
        } catch (const std::exception &e) {
            qCWarning(lcStats) << "the keys of" << table << "stay where they are:" << e.what();
            all = false;
        }
    }
    SetStartupFlag(m_log);
    return all;
}

bool TStatFieldMover::RepairStandardStatisticField()
{
    try {
        const TSTCheckStatList &list = GetSTCheckStatList(m_log);
        const int index = list.IndexOfID(1000092);
        // Sorted out before calling ChangeField, which answers false for an absent statistic as
        // well as for a failure. After a successful move the field is P_DIPL_7, so a later call
        // ends here with true.
        if (index < 0 ||
            list.At(index).FIELD.trimmed().compare(QLatin1String("P_DIPL_3"), Qt::CaseInsensitive) != 0)
            return true;
    } catch (const std::exception &e) {
        qCWarning(lcStats) << "RepairStandardStatisticField:" << e.what();
        return false;
    }
    return ChangeField(1000092, QStringLiteral("P_DIPL_7"), QStringLiteral("STD_Stat"));
}

// Works in two phases: first it collects the keys of every conflict from the original file, then
// it changes the current log in one transaction. An error while collecting therefore leaves the
// log as it was. The ids read from the original address rows of the current log, so both must
// number their QSOs, QTHs and callbook entries alike.
bool TStatFieldMover::ResolveStatConflictsFromFile()
{
    const TUpgradeState &state = UpgradeState();
    if (state.V5MigrationPrefix.isEmpty())
        return true;
    const QString fileName =
        QDir(state.V5MigrationFolder).filePath(state.V5MigrationPrefix + QStringLiteral("Stat_Fields.TXT"));
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return true;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);

    struct TConflict {
        QString Name, OldField, OldTable, OldKeyTable, NewField, NewTable, NewKeyTable;
        std::vector<TKeyRow> Rows;
    };
    std::vector<TConflict> conflicts;
    try {
        const QString original =
            m_log.Scalar(QStringLiteral("select Info from Version where ID = 'OrigDB'")).toString();
        if (original.isEmpty() || !QFileInfo::exists(original)) {
            qCWarning(lcStats) << "the log before its migration is missing:" << original;
            return false;
        }
        tnk::jet::Connection before;
        before.open(original, tnk::jet::OpenMode::ReadOnly);
        // Starts at 1 because the first line is not treated as data. Fields 1 to 4 of a line are
        // name, old field, old table and old key table, hence the minimum of five; shorter lines
        // are skipped.
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QStringList f = SplitCsvLine(lines.at(i).trimmed());
            if (f.size() < 5)
                continue;
            TConflict c;
            c.Name = f.at(1);
            c.OldField = f.at(2).trimmed();
            c.OldTable = f.at(3).trimmed().toUpper();
            c.OldKeyTable = f.at(4).trimmed();
            tnk::jet::Query standard = m_log.OpenQuery(
                QStringLiteral("select Field, DBTable, StatTable from STD_Stat where Name = :N"),
                {{QStringLiteral("N"), c.Name}});
            if (!standard.next())
                continue;
            c.NewField = standard.value(0).toString().trimmed();
            c.NewTable = standard.value(1).toString().trimmed().toUpper();
            c.NewKeyTable = standard.value(2).toString().trimmed();
            // Nothing needs moving when the standard statistic uses the same column. Both names
            // are later built into SQL text, so others than plain names are left out.
            if (c.NewField.compare(c.OldField, Qt::CaseInsensitive) == 0 || !IsPlainSqlName(c.OldField) ||
                !IsPlainSqlName(c.NewField))
                continue;
            // For a column the table follows from its first letter, whatever the definition says;
            // this also ensures the exact spelling WriteKeys compares with.
            if (!IsKeyField(c.NewField))
                c.NewTable = TableOfFieldLetter(c.NewField);
            QString sql;
            // The old field decides where the keys are read: a key table joined by QSO number,
            // PQTH by QTH id or CALLBOOK by callbook id. Each statement returns the column order
            // ReadKeys needs; a field of any other table is skipped.
            if (IsKeyField(c.OldField)) {
                if (!IsPlainSqlName(c.OldKeyTable))
                    continue;
                sql = QStringLiteral("SELECT S_Key, L_QSONr, L_QTHID, L_CallID FROM LOGBOOK, ") +
                      c.OldKeyTable + QStringLiteral(" WHERE S_QSONR = L_QSONR");
            } else if (TableOfFieldLetter(c.OldField) == QLatin1String("PQTH")) {
                sql = QStringLiteral("SELECT P.") + c.OldField +
                      QStringLiteral(", L.L_QSONr, L.L_QTHID, L.L_CallID FROM LOGBOOK L, PQTH P WHERE "
                                     "L.L_QTHID = P.P_QTHID");
            } else if (TableOfFieldLetter(c.OldField) == QLatin1String("CALLBOOK")) {
                sql = QStringLiteral("SELECT C.") + c.OldField +
                      QStringLiteral(", L.L_QSONr, L.L_QTHID, L.L_CallID FROM LOGBOOK L, CALLBOOK C WHERE "
                                     "L.L_CallID = C.C_CallID");
            } else {
                continue;
            }
            c.Rows = ReadKeys(before, sql);
            conflicts.push_back(std::move(c));
        }

        TTransaction transaction(m_log.Jet());
        // All old columns are emptied before any key is written, because one conflict's old column
        // can be another's new one. If A moves from P_DIPL_1 to P_DIPL_2 and B from P_DIPL_2 to
        // P_DIPL_3, clearing B's column after writing A would erase A's keys.
        for (const TConflict &c : conflicts)
            if (!IsKeyField(c.OldField))
                ClearOldField(m_log, c.Rows, c.OldField, TableOfFieldLetter(c.OldField));
        for (const TConflict &c : conflicts)
            WriteKeys(m_log, c.Rows, c.NewField, c.NewTable, c.NewKeyTable, c.Name, Progress);
        transaction.Commit();
    } catch (const std::exception &e) {
        qCWarning(lcStats) << "the statistic field conflicts of the migration stay:" << e.what();
        return false;
    }
    SetStartupFlag(m_log);
    return true;
}

// Has to run before the StatsSeam steps are used. Each mover step asks for MainConnection() when
// it is called, not at registration, and works with a fresh mover whose Progress is unset, so
// these moves run without a progress display.
void RegisterStatUpkeepHooks()
{
    RegisterVarStatServices();
    StatsSeam().MoveStandardStatisticTables = [] {
        return TStatFieldMover(MainConnection()).MoveStandardStatisticTables();
    };
    StatsSeam().RepairStandardStatisticField = [] {
        return TStatFieldMover(MainConnection()).RepairStandardStatisticField();
    };
    StatsSeam().ResolveStatConflictsFromFile = [] {
        return TStatFieldMover(MainConnection()).ResolveStatConflictsFromFile();
    };
    StatsSeam().StatConflictsPending = [] { return StatConflictsStartupFlag(); };
}
