/*
 * Builds the SQL of one statistic, runs it and keeps the outcome as keys with a status per mode
 * group and band, plus totals. The controller shares one report between callers with the same
 * definition and frees it at the last Release. Calculate sets the order: BuildStatements,
 * LoadDescriptions, one of two loaders (a cross tab made by the database, or stored keys merged in
 * code), the needed keys, and IndexRows last. Both loaders go through ItemOfLine, SetBandStatus
 * and AddModeLine, so items and totals arise the same way. BuildCellQSOSelect later completes the
 * stored cell pieces for one key, band and mode.
 */
#include "stats/statistics_engine.h"
#include "stats/status_line.h"

#include "core/base/dialog_hooks.h"
#include "core/base/program_environment.h"
#include "core/base/text_fields.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "core/db/field_map.h"
#include "country/band_list.h"
#include "country/mode_list.h"
#include "platform/files/whole_file.h"
#include "platform/jet/bounded_statements.h"
#include "platform/jet/jet_text.h"
#include "platform/jet/jet_types.h"
#include "stats/key_descriptions.h"
#include "stats/logging.h"
#include "stats/report_record.h"
#include "stats/stat_check.h"
#include "stats/stat_definitions.h"
#include "stats/stat_sql.h"

#include <QHash>

#include <algorithm>
#include <climits>
#include <cmath>
#include <numeric>
#include <set>
#include <unordered_map>

namespace {

// Band columns above this id are not read from the cross tab.
constexpr int kMaxPivotBand = 50;

// A name of the description table as the catalogue spells it, in the quotes that survive a bracketed
// derived table. Only plain names get here.
QString NameQuote(const QString &name)
{
    return u'`' + name + u'`';
}

} // namespace

// Each build leaves its statement in the program folder, so that a failing statistic can be looked at.
void WriteDiagnostic(const QString &fileName, const QStringList &lines)
{
    // An empty list still writes a line break, so a refused statistic replaces the text of the
    // statistic before it. A failed write is logged and does not disturb the calculation.
    QString error;
    if (!tnk::files::WriteFileWhole(ProgramDir() + fileName, (lines.join(u'\n') + u'\n').toUtf8(), &error))
        qCWarning(lcStats) << "statement file not written:" << fileName << error;
}

// The statistic's description table, when it is a table of this log with the key column.
DescTableInfo DescriptionTableInfo(TZDQ_ADOConnection &db, const TSTCheck &check)
{
    // Stays unusable until the key column is found in the catalogue; each early return hands out
    // that unusable state, and the report then runs without descriptions and needed keys.
    DescTableInfo info;
    const QString table = check.StatDescTable().trimmed();
    const QString key = check.StatDescKey().trimmed();
    const QString field = check.StatDescField().trimmed();
    // Table and key come from the definition and end up in statement text, so they must be plain
    // names before the database is asked about them.
    if (table.isEmpty() || !IsPlainSqlName(table) || !IsPlainSqlName(key))
        return info;
    try {
        if (!db.Jet().tableOrViewExists(table))
            return info;
        QString keyName, fieldName, deletedName;
        for (const tnk::jet::ColumnInfo &column : db.Jet().columns(table)) {
            if (column.name.compare(key, Qt::CaseInsensitive) == 0) {
                keyName = column.name;
                // AddNeededKeys compares keys by the text collation, so BuildStatements lets it do
                // the work only for a Text or Memo key.
                info.keyIsText =
                    column.type == tnk::jet::JetType::Text || column.type == tnk::jet::JetType::Memo;
            }
            if (column.name.compare(QLatin1String("DELETED"), Qt::CaseInsensitive) == 0)
                deletedName = column.name;
            if (!field.isEmpty() && column.name.compare(field, Qt::CaseInsensitive) == 0)
                fieldName = column.name;
        }
        if (keyName.isEmpty() || !IsPlainSqlName(keyName))
            return info;
        info.usable = true;
        info.table = NameQuote(table);
        info.key = NameQuote(keyName);
        if (IsPlainSqlName(deletedName)) {
            info.hasDeleted = true;
            info.deleted = NameQuote(deletedName);
        }
        if (IsPlainSqlName(fieldName)) {
            info.hasDescription = true;
            info.field = NameQuote(fieldName);
        }
    } catch (const std::exception &e) {
        qCWarning(lcStats) << "description table not usable:" << e.what();
        // Drops whatever was filled in before the failure, so that no caller sees a half described
        // table.
        info = DescTableInfo();
    }
    return info;
}

namespace {

void AppendJoinLines(QStringList &lines, const QStringList &joinLines, const QString &first)
{
    // Only the first line gets the lead-in word; the lines after it are taken over as they stand.
    for (qsizetype i = 0; i < joinLines.size(); ++i)
        lines << (i == 0 ? first + joinLines[i] : joinLines[i]);
}

// Brings the spellings of a number to one form, so " 07" and "7" both become "7". An entry that is
// no number is only trimmed.
QString CanonicalEntry(const QString &entry)
{
    bool ok = false;
    const qlonglong number = entry.trimmed().toLongLong(&ok);
    return ok ? QString::number(number) : entry.trimmed();
}

// Entries that are no number or do not fit 32 bits are dropped: "1, x,3" gives 1 and 3.
std::vector<qint32> IdsOf(const QString &list)
{
    std::vector<qint32> ids;
    for (const QString &entry : list.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint32 id = entry.trimmed().toInt(&ok);
        if (ok)
            ids.push_back(id);
    }
    return ids;
}

QString MemberIDs(TReportGroupSet &groups, qint32 repId)
{
    // Only numbers may stand in the IN list; an unknown group matches nothing.
    QStringList ids;
    for (const qint32 id : IdsOf(groups.GroupMemberIDs(repId)))
        ids << QString::number(id);
    // A comparison with Null is never true in SQL, so In (NULL) keeps the statement valid and
    // selects no row.
    return ids.isEmpty() ? QStringLiteral("NULL") : ids.join(u',');
}

// The bands the loader reads.
std::vector<int> PivotBandIds()
{
    TTKBand &bands = GetBandList();
    std::vector<int> ids;
    for (int i = 0; i < bands.Bands.Count(); ++i) {
        const TBandRec *band = bands.Bands.ObjectAs<TBandRec>(i);
        // A missing band record gets id 0 and so fails the range test, as the band "Invalid" does.
        const qint32 id = band ? band->BandID : 0;
        if (id >= 1 && id <= kMaxPivotBand)
            ids.push_back(id);
    }
    return ids;
}

// The bands named in the pivot: the inner statement then runs once, not a second time for the pivot
// values.
QString PivotBandList()
{
    QStringList ids;
    for (const int id : PivotBandIds())
        ids << QString::number(id);
    // Without ids there is no IN clause, and the pivot then makes its columns from the bands found
    // in the data.
    return ids.isEmpty() ? QString() : QStringLiteral(" IN (") + ids.join(u',') + u')';
}

} // namespace

// ---------------------------------------------------------------------------

int TStatisticBandStatus::Value(int index) const
{
    // -1 means no status. An index outside the array reads the same way, so a group member without
    // a column counts as not worked.
    return index < 0 || index >= int(m_values.size()) ? -1 : m_values[size_t(index)];
}

void TStatisticBandStatus::SetValue(int index, int value)
{
    // An index outside the array is ignored. The status is kept in eight bits, so values must stay
    // within -128 to 127.
    if (index >= 0 && index < int(m_values.size()))
        m_values[size_t(index)] = qint8(value);
}

qint32 TStatisticBandTotals::Value(int index) const
{
    // An index without a counter reads as 0, so callers need no range check of their own.
    return index < 0 || index >= int(m_counters.size()) ? 0 : m_counters[size_t(index)];
}

void TStatisticBandTotals::Add(int index)
{
    if (index >= 0 && index < int(m_counters.size()))
        ++m_counters[size_t(index)];
}

// Compares the lists as sets of canonical entries: order, repeats and leading zeros do not matter,
// so "3,1" equals "01,3,3". An empty list equals only another empty one, because an empty list
// stands for no restriction.
bool SameStatIDList(const QString &a, const QString &b)
{
    if (a == b)
        return true;
    if (a.isEmpty() || b.isEmpty())
        return false;
    std::set<QString> x, y;
    for (const QString &entry : a.split(u','))
        x.insert(CanonicalEntry(entry));
    for (const QString &entry : b.split(u','))
        y.insert(CanonicalEntry(entry));
    return x == y;
}

// ---------------------------------------------------------------------------

bool TInMemoryStatisticReport::KeyLess::operator()(const QString &a, const QString &b) const
{
    // The items, the descriptions and the deleted keys are all ordered by this comparison, so a
    // key found equal in one map is found equal in the others.
    return CompareStatKeys(a, b, integer) < 0;
}

TInMemoryStatisticReport::TInMemoryStatisticReport(TZDQ_ADOConnection &db,
                                                   const TStatisticReportRecord &definition)
    : MyQTHs(definition.MyQTHs), Events(definition.Events), StatID(definition.CurrentStatID),
      AwardID(definition.AwardID()), ShowDeleted(definition.ShowDeleted()), m_db(db)
{
    TSTCheck &check = GetSTCheck(m_db);
    // The check object is shared and moves to another statistic with the next FindStatByID, so the
    // values needed later are copied here. For an unknown id they stay as they were initialised.
    if (check.FindStatByID(StatID) >= 0) {
        StatName = check.StatName();
        Field = check.StatField();
        Prompt = check.StatPrompt().isEmpty() ? Field : check.StatPrompt();
        KeyStart = check.StatKeyStart();
        KeyLength = check.StatKeyLength();
    }
    MaxBandID = GetBandList().MaxBandID();
    const TFieldType type = Field.isEmpty() ? ftUnknown : GetFieldDataType(m_db, Field);
    // Decides for the whole life of the report whether keys are ordered as integers or as text; an
    // unknown field is treated as text.
    IntegerKeys = type == ftSmallint || type == ftInteger || type == ftLargeint;
    // A map takes its comparison when it is constructed, so the map is made anew now that the kind
    // of key is known.
    m_items = ItemMap(KeyLess{IntegerKeys});
}

TInMemoryStatisticReport::~TInMemoryStatisticReport() = default;

// Every setting that changes the statements or the loaded keys has to be compared here, otherwise
// AcquireReport would hand one caller the figures of another definition.
bool TInMemoryStatisticReport::Matches(const TStatisticReportRecord &definition) const
{
    return StatID == definition.CurrentStatID && SameStatIDList(MyQTHs, definition.MyQTHs) &&
           SameStatIDList(Events, definition.Events) && AwardID == definition.AwardID() &&
           ShowDeleted == definition.ShowDeleted();
}

void TInMemoryStatisticReport::Release()
{
    // The counterpart of the count AcquireReport adds. More calls of Release than of AcquireReport
    // would free the report under a remaining user.
    if (--RefCount > 0)
        return;
    // Remove destroys this object, so no member may be touched after the call.
    if (m_owner)
        m_owner->Remove(this); // frees this
}

// Puts together the main statement, the needed keys statement, the description query and the two
// halves of the cell statement from the pieces the helper gives. The main statement has two
// shapes: a plain GROUP BY whose rows LoadStoredKeys merges, or a cross tab read by
// LoadCrossTabFrom. m_keysInCode and m_neededInCode tell Calculate which way was taken.
void TInMemoryStatisticReport::BuildStatements()
{
    // Cleared before anything can fail: an empty MainStatement is how Calculate recognises that
    // there is nothing to run.
    MainStatement.clear();
    NeededStatement.clear();
    CellSQLHead.clear();
    CellSQLTail.clear();
    m_buildProblem.clear();

    TGenSQLHelper helper(m_db);
    helper.StatID = StatID;
    helper.QTHList = MyQTHs;
    helper.EventList = Events;
    const bool analysed = helper.Analyse();
    TSTCheck &check = GetSTCheck(m_db);
    // The check object is shared, so it is set to this statistic again before its fields are read.
    check.FindStatByID(StatID);
    if (!analysed || check.StatRefused()) {
        // May be empty when the operator was already told during Analyse; Calculate then shows no
        // second message.
        m_buildProblem = helper.Problem;
        WriteDiagnostic(QStringLiteral("New_StatSQL_SQL.Txt"), MainStatement);
        WriteDiagnostic(QStringLiteral("SQLNeeded.Txt"), NeededStatement);
        return;
    }

    const DescTableInfo desc = DescriptionTableInfo(m_db, check);
    const bool award = AwardID > 0;
    const bool typeV = helper.StatType == QLatin1String("V");
    const QString key = helper.KeyExpr;
    KeyExpression = key;
    const QString status = helper.QSLStatusExpression();
    // For an award the inner status needs a name of its own, because the select around it gives
    // the name S_QSLStatus to the merged value.
    const QString qs = award ? QStringLiteral("S_QSLR") : QStringLiteral("S_QSLStatus");
    const QString statTable = check.StatTable().trimmed();
    const QString dbTable = check.StatDBTable().trimmed();
    // LOGBOOK is already part of the award join, so only another table has to be joined there to
    // reach the key.
    const bool dbJoinable =
        !dbTable.isEmpty() && dbTable.compare(QLatin1String("LOGBOOK"), Qt::CaseInsensitive) != 0;
    const QString dbJoin =
        award && dbJoinable && IsPlainSqlName(dbTable) ? helper.JoinCondition(dbTable, dbTable) : QString();

    // A row counts as not deleted when its mark is 'N' or Null. The text holds an "or" and
    // therefore has to be put in parentheses where it is used.
    const QString deletedFilter = desc.table + u'.' + desc.deleted + QStringLiteral(" = 'N' or ") +
                                  desc.table + u'.' + desc.deleted + QStringLiteral(" is Null");
    m_descriptionQuery.clear();
    if (desc.usable) {
        // LoadDescriptions reads the columns by position: key, text, mark. NULL takes the place of
        // a column the table lacks, so the positions hold.
        m_descriptionQuery = QStringLiteral("SELECT ") + desc.key + QStringLiteral(" AS D_Key, ") +
                             (desc.hasDescription ? desc.field : QStringLiteral("NULL")) +
                             QStringLiteral(" AS D_Text, ") +
                             (desc.hasDeleted ? desc.deleted : QStringLiteral("NULL")) +
                             QStringLiteral(" AS D_Deleted FROM ") + desc.table;
        m_descriptionDeletes = desc.hasDeleted && !ShowDeleted;
    }

    // A plain statistic of a stored text key is grouped by the key as stored and by the QSO's own mode:
    // the key is then written once per stored value, not once per QSO, and each row of the log is read
    // once, not once per report mode group its mode belongs to (LoadStoredKeys does the rest).
    const QString storedKey = award ? QString() : helper.StoredKeyColumn();
    m_keysInCode = !storedKey.isEmpty();
    // Matching described keys against worked ones in code needs both the worked keys
    // LoadStoredKeys collects and a text key in the description table. Otherwise the needed
    // statement does the matching.
    m_neededInCode = m_keysInCode && desc.usable && desc.keyIsText;
    QStringList &m = MainStatement;
    if (m_keysInCode) {
        // Card and electronic marks stay in separate columns because several rows can still merge
        // into one key and mode group. A status already added up per row could not be merged
        // correctly.
        const QString electronic = helper.ElectronicQSLValue();
        m << QStringLiteral("SELECT ") + storedKey + QStringLiteral(" AS S_Key,")
          << QStringLiteral("LOGBOOK.L_BANDID AS S_BandID, LOGBOOK.L_MODEID AS S_ModeID,")
          << QStringLiteral("Max(L_QSL_RECEIVED) AS S_Card,")
          << (electronic.isEmpty() ? QStringLiteral("NULL") : QStringLiteral("Max(") + electronic + u')') +
                 QStringLiteral(" AS S_Electronic");
        m << helper.FromLines;
        // ConditionLines changes this separator to " and " after its first line, so "Where "
        // appears once.
        QString where = QStringLiteral("Where ");
        m << helper.ConditionLines(where);
        AppendJoinLines(m, helper.JoinLines, QStringLiteral("And "));
        m << QStringLiteral("GROUP BY ") + storedKey + QStringLiteral(", LOGBOOK.L_BANDID, LOGBOOK.L_MODEID");
    } else {
        // The description table is not joined here: against every key, band and mode row of a large log
        // that join costs more than the rest of the statement. Its descriptions and delete marks are laid
        // onto the loaded keys afterwards (LoadDescriptions), with the same outcome.
        m << QStringLiteral("TRANSFORM Max(s1.S_QSLStatus)") << QStringLiteral("SELECT Stat_Key")
          << QStringLiteral(",S_RepModeID") << QStringLiteral("FROM ")
          << QStringLiteral("[SELECT S_Key  AS Stat_Key, S_BandID, S_RepModeID, S_QSLStatus ")
          << QStringLiteral("FROM ");
        // For an award the statistic is joined with the award's own records, and the higher status
        // wins: a QSL value of 3 and an award status of 11 give 11, and without an award record
        // the 3 stays. The RIGHT JOIN keeps the keys that have no award record.
        if (award) {
            // The award QSOs are keyed as the statistic keys them; the stat table is named by itself there.
            const QString awardKey = typeV ? key : helper.KeyExpression(dbTable);
            m << QStringLiteral("(Select * FROM ") << QString()
              << QStringLiteral("(Select S_Key, S_BandID, S_RepModeID, ")
              << QStringLiteral("IIf(Max(AWDCTRL_T.A_Status) is Null,Max(S_QSLR), ")
              << QStringLiteral(
                     "IIf(Max(S_QSLR)>Max(AWDCTRL_T.A_Status),Max(S_QSLR),Max(AWDCTRL_T.A_Status))) "
                     "AS S_QSLStatus")
              << QStringLiteral("FROM ")
              << QStringLiteral(
                     "(SELECT AWARD_CTRL.*, LOGBOOK.L_BANDID AS A_BandID,REPMODE.REPID as A_RepModeID,")
              << awardKey + QStringLiteral(" as A_SKey") << QStringLiteral("FROM ");
            // The key table of a variable statistic is listed with a comma here and tied to its
            // QSO by the S_QSONR condition further down; without that condition every key would
            // meet every QSO.
            if (typeV)
                m << statTable + u',';
            m << QStringLiteral("(AWARD_CTRL ")
              << QStringLiteral("INNER JOIN (LOGBOOK INNER JOIN REPMODE ON LOGBOOK.L_MODEID = REPMODE.ID)")
              << QStringLiteral("ON AWARD_CTRL.A_QSONR = LOGBOOK.L_QSONR)");
            if (!dbJoin.trimmed().isEmpty())
                m << QStringLiteral("INNER JOIN ") + dbTable + QStringLiteral(" ON ") + dbJoin;
            m << QStringLiteral("Where (A_REPID = %1) ").arg(AwardID);
            if (typeV)
                m << QStringLiteral("and LOGBOOK.L_QSONR = ") + statTable + QStringLiteral(".S_QSONR ");
            m << QStringLiteral(") as   AWDCTRL_T") << QString() << QStringLiteral("RIGHT JOIN ");
        }
        // The statistic proper: joining each QSO to REPMODE makes it count in every mode group its
        // mode belongs to.
        m << QStringLiteral("(Select ") + key + QStringLiteral(" AS S_Key,")
          << QStringLiteral("LOGBOOK.L_BANDID AS S_BandID,  REPMODE.REPID as S_RepModeID, ")
          << status + QStringLiteral(" AS ") + qs;
        m << helper.FromLines << QStringLiteral(",REPMODE  REPMODE")
          << QStringLiteral("Where LOGBOOK.L_MODEID = REPMODE.ID ");
        // The Where is already written, so the conditions have to start with " And ", unlike in
        // the other shape of the statement.
        QString separator = QStringLiteral(" And ");
        m << helper.ConditionLines(separator);
        AppendJoinLines(m, helper.JoinLines, QStringLiteral("And "));
        m << QStringLiteral("GROUP BY ") << key + QStringLiteral(" , LOGBOOK.L_BANDID, REPMODE.REPID");
        // Key, band and mode group together identify a cell; leaving one out of this join would
        // spread an award status over other cells.
        if (award)
            m << QStringLiteral(") AS s_Statinfo ") << QStringLiteral("ON ")
              << QStringLiteral("(AWDCTRL_T.A_BANDID = s_Statinfo.S_BandID) AND ")
              << QStringLiteral("(AWDCTRL_T.A_RepModeID = s_Statinfo.S_RepModeID) AND ")
              << QStringLiteral("(AWDCTRL_T.A_SKey = s_Statinfo.S_Key)") << QStringLiteral("GROUP BY")
              << QStringLiteral("s_Statinfo.S_Key, ") << QStringLiteral("s_Statinfo.S_BandID, ")
              << QStringLiteral("s_Statinfo.S_RepModeID, ") << QStringLiteral("s_Statinfo.S_QSLR")
              << QStringLiteral(") AS T1") << QString();
        m << QStringLiteral(") AS S2");
        // The inner select stands between "[" and "].", an older Jet form of a derived table, so
        // no bracketed name may occur in it. The pivot names its columns by band id, and
        // LoadCrossTabFrom looks them up by that number.
        m << QStringLiteral("]. AS s1") << QStringLiteral("GROUP BY Stat_Key, S_RepModeID")
          << QStringLiteral("PIVOT S_BandID") + PivotBandList();
    }

    // Finds the described keys that were never worked: the log's keys are grouped to one row each,
    // the RIGHT JOIN keeps every description row, and the test for Null leaves those without a
    // partner. Band, mode and confirmation play no part.
    if (desc.usable && !m_neededInCode) {
        QStringList &n = NeededStatement;
        n << QStringLiteral("Select") << desc.table + u'.' + desc.key + QStringLiteral(" AS Stat_Key");
        if (desc.hasDescription)
            n << u',' + desc.field + QStringLiteral(" as Description");
        n << QStringLiteral("FROM ") << QStringLiteral("(Select ") + key + QStringLiteral(" AS S_Key ")
          << helper.FromLines << QStringLiteral("where  ");
        // Ties each key row to its own QSO, so that the conditions on the QSO apply to the key.
        if (typeV)
            n << helper.LogbookAlias + QStringLiteral(".L_QSONR = ") + helper.StatTableAlias +
                     QStringLiteral(".S_QSONR and ");
        n << QStringLiteral("(L_Incomplete < 1 )");
        if (!helper.QTHFilter.isEmpty())
            n << QStringLiteral("and  ") + helper.QTHFilter;
        if (!helper.EventFilter.isEmpty())
            n << QStringLiteral("and  ") + helper.EventFilter;
        AppendJoinLines(n, helper.JoinLines, QStringLiteral("And "));
        // One row per key: the join below only asks whether a key was worked, and against every QSO
        // it would cost seconds on a large log.
        n << QStringLiteral("GROUP BY ") + key << QStringLiteral(") as P1")
          << QStringLiteral("RIGHT JOIN ") + desc.table + QStringLiteral(" ON P1.S_Key = ") + desc.table +
                 u'.' + desc.key
          << QStringLiteral("WHERE (((P1.S_Key) Is Null)) ");
        // The same keys as the main statement leaves out: marked deleted, not blank.
        if (desc.hasDeleted && !ShowDeleted)
            n << QStringLiteral("and (") + deletedFilter + u')';
    }

    // The cell statement takes a derived table in parentheses: the key literal goes inside it, and a
    // bracketed one would end at the first "]" of a key.
    QStringList &h = CellSQLHead;
    // The head ends inside the WHERE of the innermost select, where BuildCellQSOSelect adds the
    // key, band and mode conditions. The parentheses opened here are closed in CellSQLTail, so the
    // two halves can only be changed together.
    h << QStringLiteral(" FROM (( SELECT distinct");
    // The card mark plus 2 when a LoTW confirmation is there: card mark 1 with LoTW gives 3.
    const QString qslValue = QStringLiteral("L_QSL_RECEIVED+IIf(L_LOTW_RECEIVED>0,2,0)");
    // When the QSO has an award record, that record's status is shown instead of the QSL value.
    if (award)
        h << QStringLiteral("IIf(A1.A_Status is Null,") + qslValue +
                 QStringLiteral(",A1.A_Status) AS S_Status,");
    else
        h << qslValue + QStringLiteral(" AS S_Status,");
    h << QStringLiteral("L1_QSONr ") << QStringLiteral("FROM (")
      << QStringLiteral("Select   L_QSONr as L1_QSONr,L_LOTW_RECEIVED,L_QSL_RECEIVED ") << helper.FromLines
      << QStringLiteral("where (L_Incomplete < 1 )");
    // A variable statistic's key table is joined to its QSOs, not crossed with them.
    if (typeV)
        h << QStringLiteral("AND ") + helper.LogbookAlias + QStringLiteral(".L_QSONR = ") +
                 helper.StatTableAlias + QStringLiteral(".S_QSONR ");
    AppendJoinLines(h, helper.JoinLines, QStringLiteral("AND "));
    if (!helper.QTHFilter.isEmpty())
        h << QStringLiteral("AND") + helper.QTHFilter;
    if (!helper.EventFilter.isEmpty())
        h << QStringLiteral("AND") + helper.EventFilter;

    // Closes L1, then q1, then the join with QSO, in the reverse order of the head.
    QStringList &t = CellSQLTail;
    t << QStringLiteral("  ) as L1 ");
    // A left join, so that QSOs without an award record stay in the list; the head reads their
    // Null status as "use the QSL value".
    if (award)
        t << QStringLiteral("left Join     (select  A_Status,A_QSONR from AWARD_CTRL") +
                 QStringLiteral(" WHERE   AWARD_CTRL.A_REPID=%1 ) as A1 on L1.L1_QSONR = A1.A_QSONR")
                     .arg(AwardID);
    // Joins the full QSO record by its number and the status text by its key. The status join is a
    // left join, so a status without a text does not hide its QSO.
    t << QStringLiteral(") AS q1 ") << QStringLiteral(" INNER JOIN QSO ON Q1.L1_QSONR = QSO.L_QSONR)")
      << QStringLiteral(" LEFT JOIN [select RKey,RValueshort as Status_name from ")
      << QStringLiteral(" INF_TNKREFT where INF_TNKREFT.RName=\"STATSTATUS\"].")
      << QStringLiteral(" AS I1 ON Q1.S_Status = I1.RKey");

    WriteDiagnostic(QStringLiteral("New_StatSQL_SQL.Txt"), MainStatement);
    WriteDiagnostic(QStringLiteral("SQLNeeded.Txt"), NeededStatement);
    WriteDiagnostic(QStringLiteral("Select QSO 1 for Cell.Txt"), CellSQLHead);
    WriteDiagnostic(QStringLiteral("Select QSO  2 for Cell.Txt"), CellSQLTail);
}

// Returns true when the main statement ran and was loaded. Needed keys that cannot be read do not
// change that. Once AboutToChange has been emitted, the normal way out and a failed build both
// emit Changed.
bool TInMemoryStatisticReport::Calculate()
{
    if (StatID <= 0)
        return false;
    TStatusLineScope statusLine;
    statusLine.Show(TranslateText(QStringLiteral("CALCSTAT")).replace(QLatin1String("%s"), StatName));
    emit AboutToChange();
    try {
        BuildStatements();
    } catch (...) {
        // Listeners that were told of a coming change get its end before the exception travels on.
        emit Changed();
        throw;
    }
    bool result = false;
    if (MainStatement.isEmpty() && !m_buildProblem.isEmpty()) {
        // As a statement that fails to run: the window keeps what it showed, the operator learns why.
        qCWarning(lcStats) << "statistic not built:" << StatName << m_buildProblem;
        ShowErrorMessage(StatName + QStringLiteral(": ") + m_buildProblem);
    }
    if (!MainStatement.isEmpty()) {
        // The statements hold what a definition file wrote: they run bounded.
        tnk::jet::BoundedStatements bounded(
            m_db.Jet(), TranslateText(QStringLiteral("CALCSTAT")).replace(QLatin1String("%s"), StatName));
        try {
            // Opened before Clear, so a statement the database refuses leaves the rows of the
            // previous calculation in place.
            tnk::jet::Query query = m_db.Jet().query(MainStatement.join(u'\n'));
            result = true;
            QStringList userGroups;
            GetBandList().ListUserGroups(&userGroups);
            // Band and group ids are used directly as indexes, so the arrays need one place more
            // than the highest id. Must be set before the loaders create statuses and totals.
            ColumnCount = GetBandList().MaxRepID() + 1;
            Clear();
            // Has to come before the loaders: ItemOfLine takes descriptions and deleted keys from
            // what is read here.
            LoadDescriptions();
            if (m_keysInCode)
                LoadStoredKeys(query, ParseUserGroups(userGroups));
            else
                LoadCrossTabFrom(query, ParseUserGroups(userGroups));
        } catch (const tnk::jet::StatementStopped &e) {
            // A stopped calculation ends as an empty report, not as one that holds a part of the
            // keys.
            result = false;
            Clear();
            ShowErrorMessage(StatName + QStringLiteral(": ") + e.message());
        } catch (const std::exception &e) {
            // The window keeps what it showed; the operator learns why nothing new came.
            result = false;
            qCWarning(lcStats) << "statistic not computed:" << StatName << e.what();
            ShowErrorMessage(StatName + QStringLiteral(": ") + QString::fromUtf8(e.what()));
        }
        if (result && m_neededInCode)
            AddNeededKeys();
        else if (result && !NeededStatement.isEmpty()) {
            // The worked keys are already loaded, so a failure here costs only needed keys and the
            // report stays valid.
            try {
                LoadNeeded();
            } catch (const tnk::jet::StatementStopped &e) {
                ShowErrorMessage(StatName + QStringLiteral(": ") + e.message());
            } catch (const std::exception &e) {
                qCWarning(lcStats) << "needed keys not read:" << StatName << e.what();
            }
        }
        // Comes last because the row list points into the items and would miss keys added
        // afterwards.
        if (result)
            IndexRows();
    }
    emit Changed();
    return result;
}

// The rows point into the items, so both are emptied together, and the totals with them, since the
// loaders only ever add to these.
void TInMemoryStatisticReport::Clear()
{
    m_rows.clear();
    m_items = ItemMap(KeyLess{IntegerKeys});
    for (TotalsMap *totals : {&m_worked, &m_confirmed, &m_selected, &m_submitted, &m_accepted})
        totals->clear();
}

TInMemoryStatisticReport::TotalsMap &TInMemoryStatisticReport::TotalsOf(int tier)
{
    switch (tier) {
    case TStatTotalKind::Worked:
        return m_worked;
    case TStatTotalKind::Selected:
        return m_selected;
    case TStatTotalKind::Submitted:
        return m_submitted;
    case TStatTotalKind::Accepted:
        return m_accepted;
    // Any other tier number falls to the confirmed totals; the const overload refuses unknown
    // tiers before it gets here.
    default:
        return m_confirmed;
    }
}

// Tiers from Confirmed up to 7 share the confirmed totals, and any other unknown tier gives null,
// which Total turns into 0. The cast only reuses the switch above; nothing is modified.
const TInMemoryStatisticReport::TotalsMap *TInMemoryStatisticReport::TotalsOf(int tier) const
{
    if (tier == TStatTotalKind::Worked || tier == TStatTotalKind::Selected ||
        tier == TStatTotalKind::Submitted || tier == TStatTotalKind::Accepted ||
        (tier >= TStatTotalKind::Confirmed && tier <= 7))
        return &const_cast<TInMemoryStatisticReport *>(this)->TotalsOf(tier);
    return nullptr;
}

// The tiers build on each other: status 0 counts as worked only, 3 also as confirmed, 11 also as
// selected and submitted, 12 in all five. Status 8 and negative values count nowhere.
void TInMemoryStatisticReport::CountStatus(qint32 mode, int column, int status)
{
    if (status == 8 || status < 0)
        return;
    const auto add = [&](TotalsMap &totals) {
        auto it = totals.find(mode);
        // A mode group gets its row of counters with the first status counted for it, in the width
        // ColumnCount has at that moment.
        if (it == totals.end())
            it = totals.emplace(mode, TStatisticBandTotals(ColumnCount)).first;
        it->second.Add(column);
    };
    add(m_worked);
    if (status > 0)
        add(m_confirmed);
    if (status > 9)
        add(m_selected);
    if (status > 10)
        add(m_submitted);
    if (status > 11)
        add(m_accepted);
}

// A line reads id, "=", a rule character, then one character per member whose code is the member's
// band id. So "60=|" followed by the characters with codes 3 and 5 is group 60, satisfied by band
// 3 or band 5. Any rule character other than "|" demands all members.
std::vector<TInMemoryStatisticReport::UserGroup>
TInMemoryStatisticReport::ParseUserGroups(const QStringList &lines)
{
    std::vector<UserGroup> groups;
    for (const QString &line : lines) {
        const qsizetype eq = line.indexOf(u'=');
        // Skips a line with no id before the "=" or nothing after it, which also makes reading the
        // rule character below valid.
        if (eq <= 0 || eq + 1 >= line.size())
            continue;
        UserGroup group;
        group.id = line.left(eq).toInt();
        group.any = line[eq + 1] == u'|';
        for (qsizetype i = eq + 2; i < line.size(); ++i)
            group.members.push_back(line[i].unicode());
        groups.push_back(std::move(group));
    }
    return groups;
}

// Lines without key belong to the key before them; a first line without key, or a key marked deleted,
// gives none.
TStatisticReportItem *TInMemoryStatisticReport::ItemOfLine(LineCursor &cursor, const QString &key)
{
    // Looks the item up only when the key changes; lines that repeat the key or leave it blank get
    // the cursor's item again.
    if (!key.isEmpty() && (!cursor.started || key != cursor.previous)) {
        cursor.started = true;
        cursor.previous = key;
        cursor.item = nullptr;
        // The item stays null for a deleted key, so the following lines of that key are skipped as
        // well.
        if (m_deletedKeys.count(key) == 0) {
            auto found = m_items.find(key);
            if (found == m_items.end()) {
                auto created = std::make_unique<TStatisticReportItem>();
                // The description is attached once, when the item is created; a key without one
                // keeps an empty text.
                if (const auto text = m_descriptions.find(key); text != m_descriptions.end())
                    created->Description = text->second;
                found = m_items.emplace(key, std::move(created)).first;
            }
            cursor.item = found->second.get();
        }
    }
    return cursor.item;
}

void TInMemoryStatisticReport::SetBandStatus(TStatisticBandStatus &statuses, qint32 mode, int band,
                                             int status)
{
    // Storing and counting happen in one step, so a second call for the same band of a line would
    // count it twice.
    statuses.SetValue(band, status);
    if (band < ColumnCount)
        CountStatus(mode, band, status);
}

// Completes a line whose single bands are already set: works out the user groups from them, counts
// these and hands the statuses to the item. A later line for the same mode replaces the earlier
// one.
void TInMemoryStatisticReport::AddModeLine(TStatisticReportItem &item, qint32 mode,
                                           TStatisticBandStatus statuses,
                                           const std::vector<UserGroup> &groups)
{
    for (const UserGroup &group : groups) {
        int result = -1;
        if (group.any) {
            // One worked member is enough and the best one counts: members with 0, 3 and no status
            // give 3. Status 8 is passed over.
            for (const int member : group.members)
                if (const int s = statuses.Value(member); s != 8)
                    result = std::max(result, s);
        } else {
            // All members are required and the weakest decides: 3, 1 and 3 give 1, while one
            // member without a status gives -1. Members with 8 are passed over, and if no others
            // remain the result is -1 too.
            int lowest = INT_MAX;
            bool missing = false;
            for (const int member : group.members) {
                const int s = statuses.Value(member);
                if (s == 8)
                    continue;
                if (s < 0)
                    missing = true;
                lowest = std::min(lowest, s);
            }
            result = missing || lowest == INT_MAX ? -1 : lowest;
        }
        // Stored before the next group is worked out, so a later group sees this result if it
        // names this id as a member.
        statuses.SetValue(group.id, result);
        if (result >= 0 && group.id < ColumnCount)
            CountStatus(mode, group.id, result);
    }
    item.Modes.insert_or_assign(mode, std::move(statuses));
}

void TInMemoryStatisticReport::LoadCrossTabFrom(tnk::jet::Query &query, const std::vector<UserGroup> &groups)
{
    const int keyColumn = query.columnIndex(QStringLiteral("Stat_Key"));
    const int modeColumn = query.columnIndex(QStringLiteral("S_RepModeID"));
    // Band column "0" is the band "Invalid": never read.
    std::vector<std::pair<int, int>> bandColumns; // (band id, column)
    // The cross tab has a column only for bands in its pivot list or its data, so the columns are
    // looked up once here instead of for every row.
    for (int band = 1; band <= kMaxPivotBand; ++band)
        if (const int column = query.columnIndex(QString::number(band)); column >= 0)
            bandColumns.emplace_back(band, column);
    // Without key, mode or any band column no line can be formed; the report then has no worked
    // keys.
    if (keyColumn < 0 || modeColumn < 0 || bandColumns.empty())
        return;

    LineCursor cursor;
    while (query.next()) {
        TStatisticReportItem *item = ItemOfLine(cursor, query.value(keyColumn).toString().trimmed());
        if (item == nullptr)
            continue;
        const QString modeText = query.value(modeColumn).toString().trimmed();
        if (modeText.isEmpty())
            continue;
        const qint32 mode = modeText.toInt();
        TStatisticBandStatus statuses(ColumnCount);
        for (const auto &[band, column] : bandColumns) {
            // An empty cell means the key has no status in this band and mode group; it must not
            // be read as status 0, which would count as worked.
            const QVariant value = query.value(column);
            if (value.isNull() || value.toString().trimmed().isEmpty())
                continue;
            SetBandStatus(statuses, mode, band, value.toInt());
        }
        AddModeLine(*item, mode, std::move(statuses), groups);
    }
}

namespace {

// A number of a result row as the statement's arithmetic takes it; null for Null.
double RowNumber(const tnk::jet::Query &query, int column, bool &null)
{
    using Kind = tnk::jet::Query::RawKind;
    const Kind kind = query.rawKind(column);
    null = kind == Kind::Null;
    if (kind == Kind::Integer)
        return double(query.rawInteger(column));
    if (kind == Kind::Real)
        return query.rawReal(column);
    // Values that arrive as text are converted; text that is no number gives 0.
    return null ? 0 : query.rawBytes(column).toByteArray().toDouble();
}

// An id column: -1 for Null or a number that is no whole id.
qint64 RowId(const tnk::jet::Query &query, int column)
{
    bool null = false;
    const double value = RowNumber(query, column, null);
    return null || value != std::floor(value) ? -1 : qint64(value);
}

// Sorting, grouping and the search in AddNeededKeys all depend on this one order; a different
// comparison in any of them would make the binary search miss keys.
int JetTextCompare(const QByteArray &a, const QByteArray &b)
{
    return tnk::jet::compareJetText(a.constData(), int(a.size()), b.constData(), int(b.size()));
}

} // namespace

// The rows come per stored key, band and mode. Keys are written as the cross tab writes them and
// joined where the log's text collation takes them for one; modes count in every report mode group they
// belong to. The lines then go to the items in the cross tab's order (keys in the collation's order,
// mode groups by id), so that keys that only the loader's trimming makes equal end as they did there.
void TInMemoryStatisticReport::LoadStoredKeys(tnk::jet::Query &query, const std::vector<UserGroup> &groups)
{
    std::vector<qint32> modeGroups; // ascending: a group's slot is its position
    std::unordered_map<qint64, std::vector<int>> slotsOfMode;
    {
        // The order by REPID matters: a new group is recognised by comparing with the last one.
        // The rows (1,7), (3,7), (3,9) give the groups 1 and 3, mode 7 the slots 0 and 1, and mode
        // 9 the slot 1.
        tnk::jet::Query members =
            m_db.Jet().query(QStringLiteral("SELECT REPID, ID FROM REPMODE ORDER BY REPID"));
        while (members.next()) {
            const qint32 group = members.value(0).toInt();
            if (modeGroups.empty() || modeGroups.back() != group)
                modeGroups.push_back(group);
            slotsOfMode[members.value(1).toLongLong()].push_back(int(modeGroups.size()) - 1);
        }
    }
    const std::vector<int> listed = PivotBandIds();
    std::vector<int> bands;
    // Translates a band id to its place among the bands read, -1 for the others; bands translates
    // back. With bands 1 and 3 listed, id 3 has place 1. Without a list all ids up to the limit
    // are taken.
    std::vector<int> bandSlot(kMaxPivotBand + 1, -1);
    for (int band = 1; band <= kMaxPivotBand; ++band)
        if (listed.empty() || std::find(listed.begin(), listed.end(), band) != listed.end()) {
            bandSlot[size_t(band)] = int(bands.size());
            bands.push_back(band);
        }

    // The best marks of one key, mode group and band; band -1 only tells that the key has a line in the
    // mode group.
    struct Cell {
        int slot = 0;
        int band = -1;
        double card = 0;
        bool hasCard = false; // a QSO whose card mark is not Null
        bool electronic = false;
        bool touched = false;
    };
    struct Key {
        QString written;
        QByteArray utf8;
        std::vector<Cell> cells;
    };
    std::vector<Key> keys;
    QHash<QString, int> keyOf;
    // The rows of one stored key gather here, then go to its key as the few cells they touched.
    const size_t width = bands.size() + 1;
    // One table for all mode groups and bands, reused for each stored key. The extra column per
    // group is for band -1.
    std::vector<Cell> scratch(modeGroups.size() * width);
    std::vector<size_t> touched;
    // Moves only the touched cells to the key and resets just these, so the cost follows the rows
    // read and not the size of the table. Has to run at each change of key and once after the last
    // row.
    const auto flush = [&](int key) {
        for (const size_t at : touched) {
            keys[size_t(key)].cells.push_back(scratch[at]);
            scratch[at] = Cell();
        }
        touched.clear();
    };
    QByteArray previous;
    bool previousNull = false;
    int current = -1;
    bool anyBand = false; // without a band list the pivot has columns only for the bands worked
    while (query.advance()) {
        const bool null = query.rawKind(0) == tnk::jet::Query::RawKind::Null;
        const QByteArrayView stored = null ? QByteArrayView() : query.rawBytes(0);
        // A change is seen on the raw bytes, which saves converting the key for each row. A stored
        // key that came back later would still find its entry through keyOf.
        if (current < 0 || null != previousNull || (!null && stored != QByteArrayView(previous))) {
            if (current >= 0)
                flush(current);
            previousNull = null;
            // The view does not own its bytes, so a copy is kept for the comparison with the next
            // rows.
            previous = stored.toByteArray();
            const QString written = null ? QString() : StatKeyAsWritten(QString::fromUtf8(stored));
            auto found = keyOf.constFind(written);
            // Different stored spellings meet here: "dl1abc" and "DL1ABC " share the entry
            // "DL1ABC". Null shares the entry of the blank key.
            if (found == keyOf.constEnd()) {
                found = keyOf.insert(written, int(keys.size()));
                keys.push_back({written, written.toUtf8(), {}});
            }
            current = found.value();
        }
        const auto modeSlots = slotsOfMode.find(RowId(query, 2));
        // The key is already registered at this point, so a key worked only in a mode outside all
        // groups gives no line but still does not count as needed.
        if (modeSlots == slotsOfMode.end())
            continue;
        const qint64 band = RowId(query, 1);
        // A band that is not read keeps the row as a mere line of the key in its mode group,
        // without a status.
        const int b = band >= 1 && band <= kMaxPivotBand ? bandSlot[size_t(band)] : -1;
        anyBand = anyBand || b >= 0;
        bool cardNull = false, electronicNull = false;
        const double card = RowNumber(query, 3, cardNull);
        const double electronic = RowNumber(query, 4, electronicNull);
        for (const int slot : modeSlots->second) {
            // Place -1 lands in the first column of the group. With 3 bands the width is 4, so
            // slot 2 starts at 8 and its first band is at 9.
            const size_t at = size_t(slot) * width + size_t(b + 1);
            Cell &cell = scratch[at];
            if (!cell.touched) {
                cell.touched = true;
                cell.slot = slot;
                cell.band = b;
                touched.push_back(at);
            }
            // A Null card mark is not taken as 0: if a cell never gets a mark, it ends without a
            // status.
            if (!cardNull) {
                cell.card = cell.hasCard ? std::max(cell.card, card) : card;
                cell.hasCard = true;
            }
            cell.electronic = cell.electronic || (!electronicNull && electronic > 0);
        }
    }
    // No change of key follows the last row, so its cells are handed over here.
    if (current >= 0)
        flush(current);

    std::vector<size_t> order(keys.size());
    std::iota(order.begin(), order.end(), size_t(0));
    // Sorts positions instead of the keys. Being stable, it leaves keys the collation takes for
    // equal in the order they were met, and the first of them gives the written form.
    std::stable_sort(order.begin(), order.end(),
                     [&keys](size_t a, size_t b) { return JetTextCompare(keys[a].utf8, keys[b].utf8) < 0; });
    m_workedKeys.clear();
    LineCursor cursor;
    std::vector<Cell> cells;
    for (size_t i = 0; i < order.size();) {
        size_t end = i + 1;
        // Collects the run of keys that the collation does not tell apart; their cells are merged
        // into one key.
        while (end < order.size() && JetTextCompare(keys[order[i]].utf8, keys[order[end]].utf8) == 0)
            ++end;
        const Key &first = keys[order[i]];
        // Recorded before any skipping below, and in collation order, because AddNeededKeys
        // searches this list by halves.
        m_workedKeys.push_back(first.utf8);
        cells.clear();
        for (size_t k = i; k < end; ++k)
            cells.insert(cells.end(), keys[order[k]].cells.begin(), keys[order[k]].cells.end());
        i = end;
        // Such a key would not appear in the cross tab either: it has no row there, or the pivot
        // has no band column at all.
        if (cells.empty() || (listed.empty() && !anyBand))
            continue;
        TStatisticReportItem *item = ItemOfLine(cursor, first.written.trimmed());
        if (item == nullptr)
            continue;
        // Brings the cells of one mode group together; slots rise with the group id, so the lines
        // come in the order of the ids.
        std::stable_sort(cells.begin(), cells.end(),
                         [](const Cell &x, const Cell &y) { return x.slot < y.slot; });
        for (size_t c = 0; c < cells.size();) {
            const int slot = cells[c].slot;
            std::vector<Cell> best(bands.size());
            for (; c < cells.size() && cells[c].slot == slot; ++c) {
                const Cell &cell = cells[c];
                // The cell only says that the line exists; AddModeLine is still called for the
                // group, if need be without any status.
                if (cell.band < 0)
                    continue;
                Cell &merged = best[size_t(cell.band)];
                if (cell.hasCard) {
                    merged.card = merged.hasCard ? std::max(merged.card, cell.card) : cell.card;
                    merged.hasCard = true;
                }
                merged.electronic = merged.electronic || cell.electronic;
            }
            const qint32 mode = modeGroups[size_t(slot)];
            TStatisticBandStatus statuses(ColumnCount);
            // The marks are merged over all spellings before they are added. Card mark 1 from one
            // and card mark 0 with an electronic confirmation from another give 1 + 2 = 3; the
            // higher of two finished statuses would be only 2.
            for (size_t b = 0; b < bands.size(); ++b)
                if (best[b].hasCard) // a card mark of Null makes the status Null: no status
                    SetBandStatus(statuses, mode, bands[b],
                                  QVariant(best[b].card + (best[b].electronic ? 2 : 0)).toInt());
            AddModeLine(*item, mode, std::move(statuses), groups);
        }
    }
}

void TInMemoryStatisticReport::LoadDescriptions()
{
    // Both maps are made anew with the report's comparison, so that lookups treat keys as the
    // items do.
    m_descriptions = DescriptionMap(KeyLess{IntegerKeys});
    m_deletedKeys = KeySet(KeyLess{IntegerKeys});
    m_descriptionRows.clear();
    if (m_descriptionQuery.isEmpty())
        return;
    tnk::jet::Query query = m_db.Jet().query(m_descriptionQuery);
    // A key takes the first description of a row not marked deleted; a key whose rows are all marked
    // deleted is left out, unless deleted keys are shown.
    while (query.next()) {
        const QVariant stored = query.value(0);
        const QString key = stored.toString().trimmed();
        const QVariant mark = query.value(2);
        // Null and "N" in either case mean not deleted; any other mark hides the row, provided
        // deleted keys are not shown.
        const bool deleted = m_descriptionDeletes && !mark.isNull() &&
                             mark.toString().compare(QLatin1String("N"), Qt::CaseInsensitive) != 0;
        if (deleted)
            m_deletedKeys.insert(key);
        else
            m_descriptions.emplace(key, query.value(1).toString());
        // Kept untrimmed, with repeats and in the table's order, for AddNeededKeys, which compares
        // the keys as stored.
        if (m_neededInCode && !stored.isNull())
            m_descriptionRows.push_back({stored.toString(), query.value(1).toString(), deleted});
    }
    // One row not marked deleted is enough to keep a key, whatever the order of its rows was.
    for (const auto &[key, text] : m_descriptions)
        m_deletedKeys.erase(key);
}

// Its own pass over the log: a key worked only in a mode outside the report's mode groups is not in the
// cross tab, yet it was worked and is no needed key.
void TInMemoryStatisticReport::LoadNeeded()
{
    tnk::jet::Query query = m_db.Jet().query(NeededStatement.join(u'\n'));
    const int keyColumn = query.columnIndex(QStringLiteral("Stat_Key"));
    const int descColumn = query.columnIndex(QStringLiteral("Description"));
    if (keyColumn < 0)
        return;
    QString previous;
    bool first = true;
    while (query.next()) {
        const QString key = query.value(keyColumn).toString();
        // The same key in consecutive rows is taken once, with the description of its first row.
        if (!first && key == previous)
            continue;
        first = false;
        previous = key;
        // A key that already has an item is worked and stays untouched; a blank key gives no item.
        if (key.trimmed().isEmpty() || m_items.count(key.trimmed()) > 0)
            continue;
        // An item without any mode line is what makes a key appear as needed in RowIsNeeded.
        auto item = std::make_unique<TStatisticReportItem>();
        if (descColumn >= 0)
            item->Description = query.value(descColumn).toString();
        m_items.emplace(key.trimmed(), std::move(item));
    }
}

// The keys read from the log in every mode were worked: the needed keys are the described ones (rows
// not marked deleted, in the table's order) the collation finds none of them for.
void TInMemoryStatisticReport::AddNeededKeys()
{
    QString previous;
    bool first = true;
    for (const DescriptionRow &row : m_descriptionRows) {
        if (row.deleted)
            continue;
        const QByteArray utf8 = row.key.toUtf8();
        // The list was sorted by the same comparison in LoadStoredKeys, which this search
        // requires.
        if (std::binary_search(
                m_workedKeys.begin(), m_workedKeys.end(), utf8,
                [](const QByteArray &a, const QByteArray &b) { return JetTextCompare(a, b) < 0; }))
            continue;
        if (!first && row.key == previous)
            continue;
        first = false;
        previous = row.key;
        const QString key = row.key.trimmed();
        // The trimmed key can still match an item although the collation told the stored forms
        // apart, so the items are asked as well.
        if (key.isEmpty() || m_items.count(key) > 0)
            continue;
        auto item = std::make_unique<TStatisticReportItem>();
        item->Description = row.text;
        m_items.emplace(key, std::move(item));
    }
    // Both lists serve this one pass and are released; the next calculation fills them again.
    m_workedKeys = {};
    m_descriptionRows = {};
}

// Gives the rows numbers in key order. They point to keys and items inside the map, so the list
// holds only until Clear and has to be rebuilt after keys are added.
void TInMemoryStatisticReport::IndexRows()
{
    m_rows.clear();
    m_rows.reserve(m_items.size());
    for (auto &[key, item] : m_items)
        m_rows.emplace_back(&key, item.get());
}

QString TInMemoryStatisticReport::KeyText(int row) const
{
    return row < 0 || row >= Count() ? QString() : *m_rows[size_t(row)].first;
}

QString TInMemoryStatisticReport::Description(int row) const
{
    const TStatisticReportItem *item = Item(row);
    return item ? item->Description : QString();
}

const TStatisticReportItem *TInMemoryStatisticReport::Item(int row) const
{
    // The range check that Description, CellStatusText and RowIsNeeded rely on: a row outside the
    // list gives null.
    return row < 0 || row >= Count() ? nullptr : m_rows[size_t(row)].second;
}

// An empty text means that the row or the mode line does not exist; "-1" means that the line
// exists but has no status in this band.
QString TInMemoryStatisticReport::CellStatusText(int row, qint32 modeGroupId, qint32 bandGroupId) const
{
    const TStatisticReportItem *item = Item(row);
    if (!item || bandGroupId > ColumnCount)
        return {};
    const auto found = item->Modes.find(modeGroupId);
    if (found == item->Modes.end())
        return {};
    return QString::number(found->second.Value(bandGroupId));
}

// Needed as long as none of the given bands has a status of 0 or more in any of the given mode
// groups. A status of 0, worked but not confirmed, already ends the need. Empty lists and a
// missing row give true.
bool TInMemoryStatisticReport::RowIsNeeded(int row, const QString &bandGroupIds,
                                           const QString &modeGroupIds) const
{
    const TStatisticReportItem *item = Item(row);
    if (!item)
        return true;
    const std::vector<qint32> bands = IdsOf(bandGroupIds);
    for (const qint32 mode : IdsOf(modeGroupIds)) {
        const auto found = item->Modes.find(mode);
        if (found == item->Modes.end())
            continue;
        for (const qint32 band : bands)
            if (band > 0 && found->second.Value(band) >= 0)
                return false;
    }
    return true;
}

// An unknown tier, a mode group never counted and a band outside the counters all give 0.
qint32 TInMemoryStatisticReport::Total(qint32 modeGroupId, int tier, qint32 bandGroupId) const
{
    const TotalsMap *totals = TotalsOf(tier);
    if (!totals)
        return 0;
    const auto found = totals->find(modeGroupId);
    return found == totals->end() ? 0 : found->second.Value(bandGroupId);
}

qint32 TInMemoryStatisticReport::BandsTotal(qint32 modeGroupId, int tier,
                                            const std::vector<qint32> &bandGroupIds) const
{
    qint32 sum = 0;
    // Ids above MaxBandID add nothing: with a maximum of 20, the ids 3 and 25 give the total of
    // band 3 alone.
    for (const qint32 id : bandGroupIds)
        if (id <= MaxBandID)
            sum += Total(modeGroupId, tier, id);
    return sum;
}

// Sets the conditions of one cell between the two halves made by BuildStatements, so that must
// have run before. The key is compared through the expression the statistic groups by, and band
// and mode groups are resolved to their member ids.
void TInMemoryStatisticReport::BuildCellQSOSelect(QStringList &list, qint32 bandGroupId, const QString &key,
                                                  qint32 modeGroupId) const
{
    list.clear();
    list << QStringLiteral("SELECT Status_Name as Status,")
         << QStringLiteral("L_CALL, L_DATE , L_TIME,  L_DURATION,L_QSL_ACTION,L_QSL_MGR,")
         << QStringLiteral("L_OPERATOR, L_QRG,  L_QSL_RECEIVED,L_LOTW_RECEIVED, L_QSL_SEND,")
         << QStringLiteral("L_RSTR, L_RSTS,[Band],  Mode, P_DXCC, P_CONTINENT ,")
         << QStringLiteral("P_IOTA, P_ITU,  P_QTHLOCATOR, P_QTH, ") << QStringLiteral("P_WAE, P_WAZ, P_WPX")
         << QStringLiteral(",QSO.L_QSONR") << CellSQLHead;
    // The key is a value of the log: it enters the text only through the quoting function.
    list << QStringLiteral("AND ") + KeyExpression + QStringLiteral(" = ") + tnk::jet::quoted(key)
         << QStringLiteral("AND LOGBOOK.L_BANDID  In (") + MemberIDs(GetBandList(), bandGroupId) + u')'
         << QStringLiteral("AND LOGBOOK.L_MODEID  In (") + MemberIDs(GetModeList(), modeGroupId) + u')'
         << CellSQLTail;
    WriteDiagnostic(QStringLiteral("Select QSOfor Statidtic Cell.Txt"), list);
}

// ---------------------------------------------------------------------------

TStatisticController::~TStatisticController() = default;

// Gives a matching report if there is one, without calculating it again; otherwise creates and
// calculates it. The report is returned even if Calculate gives false, and each call has to be
// matched by one Release.
TInMemoryStatisticReport *TStatisticController::AcquireReport(TZDQ_ADOConnection &db,
                                                              const TStatisticReportRecord &definition)
{
    for (const auto &report : m_reports) {
        if (report->Matches(definition)) {
            ++report->RefCount;
            return report.get();
        }
    }
    auto created = std::make_unique<TInMemoryStatisticReport>(db, definition);
    created->m_owner = this;
    TInMemoryStatisticReport *report = created.get();
    // Listed before the calculation, so a request for the same definition that comes meanwhile
    // shares this report.
    m_reports.push_back(std::move(created));
    ++report->RefCount;
    try {
        report->Calculate();
    } catch (...) {
        // The caller gets no pointer when the calculation throws, so the report is taken out here
        // and not left behind with a count nobody can release.
        Remove(report);
        throw;
    }
    return report;
}

// Destroys the report whatever its count is; a pointer that is not in the list is ignored.
void TStatisticController::Remove(TInMemoryStatisticReport *report)
{
    const auto found = std::find_if(m_reports.begin(), m_reports.end(),
                                    [report](const auto &held) { return held.get() == report; });
    if (found != m_reports.end())
        m_reports.erase(found);
}

namespace {
std::unique_ptr<TStatisticController> &ControllerSlot()
{
    static std::unique_ptr<TStatisticController> slot;
    return slot;
}
} // namespace

// Creates the controller at the first request, and again if one is asked for after
// FreeStatisticController.
TStatisticController &GetStatisticController()
{
    auto &slot = ControllerSlot();
    if (!slot)
        slot = std::make_unique<TStatisticController>();
    return *slot;
}

// The controller owns its reports, so they go with it, and pointers still held from AcquireReport
// are invalid afterwards.
void FreeStatisticController()
{
    ControllerSlot().reset();
}
