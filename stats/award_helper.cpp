/*
 * Works out which QSOs of the log count for one award and prepares the SQL that shows and stores
 * them. The constructor reads the award's statistic and decides whether it is usable.
 * LoadGroupMasks must run before BuildQualifyTable, which fills a working table in a temporary
 * database and lets computeNeeds thin it out key by key with the masks. The choices are then made
 * in that table, and SaveSelection carries them over to AWARD_CTRL. The query builders leave their
 * text in the shared Statement, so each call replaces the one before.
 */
#include "stats/award_helper.h"

#include "core/base/dialog_hooks.h"
#include "core/base/program_environment.h"
#include "core/base/tk_lists.h"
#include "core/base/translate.h"
#include "core/db/ado_connection.h"
#include "core/db/data_module.h"
#include "logview/query_model.h"
#include "stats/logging.h"
#include "stats/stat_check.h"
#include "stats/stat_definitions.h"
#include "stats/statistics_engine.h"

#include <QFileInfo>

#include <sqlite3.h>

#include <stdexcept>

namespace {

using tnk::jet::quoted;
using tnk::jet::sqlName;

// QSO numbers stay below this, so that the candidate statement can rank QSOs by adding multiples.
constexpr qint64 kRank = 10000000;

QString idList(const QString &ids)
{
    // Keeps the statement valid: an empty list would leave "in ()" in the text.
    return ids.isEmpty() ? QStringLiteral("-1") : ids;
}

void appendJoinLines(QStringList &lines, const QStringList &joinLines, const QString &first)
{
    // Only the first line gets the leading word; the others go in as they are.
    for (qsizetype i = 0; i < joinLines.size(); ++i)
        lines << (i == 0 ? first + joinLines[i] : joinLines[i]);
}

bool sameFile(const QString &a, const QString &b)
{
    // SQLite lists a database without a file under an empty name, which must not match.
    if (a.isEmpty())
        return false;
    // The canonical path resolves links but is empty for a file that does not exist; then the
    // absolute paths are compared.
    const QString ca = QFileInfo(a).canonicalFilePath(), cb = QFileInfo(b).canonicalFilePath();
    return !ca.isEmpty() ? ca == cb : QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

} // namespace

// Compares the QSOs of one key pair by pair. A QSO is worth the award groups its mode and band
// belong to, held as bit masks, and it loses against one that covers the same groups or more. If
// neither covers the other, both stay. The outcome is left in SelStatus and NotNeeded for the
// caller to write.
void ComputeKeyNeeds(std::vector<TQSOInfo> &qsos, const std::vector<quint32> &modeMasks,
                     const std::vector<quint32> &bandMasks)
{
    // An ID outside the table belongs to no group.
    const auto mask = [](const std::vector<quint32> &masks, qint32 id) -> quint32 {
        return id >= 0 && size_t(id) < masks.size() ? masks[size_t(id)] : 0;
    };
    // A QSO already selected, submitted or credited is only marked as not needed; a proposed or
    // deselected one gets -1, on which computeNeeds deletes its row.
    const auto lose = [](TQSOInfo &loser) {
        if (loser.SelStatus > TAwardStatus::Proposed)
            loser.NotNeeded = 1;
        else
            loser.SelStatus = -1;
    };
    for (size_t i = 0; i + 1 < qsos.size(); ++i) {
        for (size_t j = i + 1; j < qsos.size(); ++j) {
            TQSOInfo &q = qsos[i];
            TQSOInfo &p = qsos[j];
            // Only p is skipped once it has lost. A q that has lost may still put out others,
            // since what it covers is also covered by the QSO it lost to.
            if (p.SelStatus == -1 || p.NotNeeded == 1)
                continue;
            const quint32 qm = mask(modeMasks, q.ModeID), pm = mask(modeMasks, p.ModeID);
            const quint32 qb = mask(bandMasks, q.BandID), pb = mask(bandMasks, p.BandID);
            const quint32 m = qm & pm, b = qb & pb;
            // Equal worth: the higher status wins, then the LoTW confirmation. A proposed 9 loses
            // against a selected 10. On a full tie the later QSO of the list loses.
            if (qm == pm && qb == pb) {
                if (q.SelStatus != p.SelStatus)
                    lose(q.SelStatus < p.SelStatus ? q : p);
                else
                    lose(q.LoTWReceived < p.LoTWReceived ? q : p);
            } else if (qm == m && qb == b) {
                // Here only coverage counts, not status. With the same band, a mode mask of 2 lies
                // within one of 6, so the QSO with 2 loses even if it is selected and the other
                // only proposed.
                lose(q);
            } else if (pm == m && pb == b) {
                lose(p);
            }
        }
    }
}

QString AwardViewName(const QString &awardName)
{
    // Only ASCII letters, digits and underscores are kept, as the name goes into SQL text: "WAZ
    // 5-Band" gives AWD_WAZ5Band.
    QString name = QStringLiteral("AWD_");
    for (const QChar c : awardName.trimmed())
        if ((c.isLetterOrNumber() && c.unicode() < 128) || c == u'_')
            name += c;
    return name;
}

TAwardHelper::TAwardHelper(const TStatisticReportRecord &definition, TZDQ_ADOConnection &log,
                           const QString &tempDBFile)
    : SQLGen(log), m_log(log)
{
    Definition.Assign(&definition);
    // A current statistic set in the definition goes before the award's own.
    const qint32 statId = Definition.CurrentStatID > 0 ? Definition.CurrentStatID : Definition.StatID;
    SQLGen.StatID = statId;
    SQLGen.QTHList = Definition.MyQTHs;
    SQLGen.EventList = Definition.Events;
    // Later checks can only turn this off. An unusable award gets no views, and BuildQualifyTable
    // throws.
    Usable = SQLGen.Analyse();

    // FindStatByID puts the check object on this statistic; the calls on it below all read from
    // there, so it has to come first.
    TSTCheck &check = GetSTCheck(m_log);
    if (check.FindStatByID(statId) != statId)
        Usable = false;
    // With type "V" the keys lie in a table of their own, joined by its S_QSONR; otherwise they
    // come from the table the statistic names.
    KeyIsVariable = check.StatType() == QLatin1String("V");
    KeyTable = (KeyIsVariable ? check.StatTable() : check.StatDBTable()).trimmed();
    KeyInLogbook = KeyTable.compare(QLatin1String("LOGBOOK"), Qt::CaseInsensitive) == 0;
    // The key table goes into statement text: only a plain name of a table of this log.
    if (!IsPlainSqlName(KeyTable) || !m_log.Jet().tableOrViewExists(KeyTable))
        Usable = false;
    Prompt = check.StatPrompt().trimmed();
    Field = check.StatField();
    CountLoTW = check.StatLoTW();
    CountEQSL = check.StatEQSL();
    const DescTableInfo desc = DescriptionTableInfo(m_log, check);
    DescUsable = desc.usable;
    HasDescription = desc.hasDescription;
    HasDeleteMark = desc.hasDeleted;
    DescTable = desc.table;
    DescKey = check.StatDescKey().trimmed();
    DescField = check.StatDescField().trimmed();
    // First choice is the description key, then the prompt, then the field name.
    const QString caption = !DescKey.isEmpty() ? DescKey : !Prompt.isEmpty() ? Prompt : Field;
    // The caption becomes a column name.
    KeyCaption = IsPlainSqlName(caption) ? caption : QStringLiteral("S_Key");
    // The field name goes into statement text as well; without a plain one the queries give an
    // empty description.
    if (!IsPlainSqlName(DescField))
        HasDescription = false;
    TempDBFile = tempDBFile.isEmpty() ? ProgramDir() + TempDBName : tempDBFile;
    TempTable = TableName(3);
    // The lines are built from what Analyse found, so they make sense only for a usable statistic.
    if (Usable)
        buildQualifyLines();
    // Made again at every opening: the award's statistic or its number may have changed since, and an
    // award made again under a deleted one's name must not show the old one's rows.
    CreateAwardViews(true);
}

TAwardHelper::~TAwardHelper() = default;

QString TAwardHelper::ViewName() const
{
    return AwardViewName(Definition.Name);
}

QString TAwardHelper::TableName(int kind) const
{
    static const char *const prefixes[] = {"Mode_CREF_", "Band_CREF_", "QSOSBM_"};
    // Kinds run from 1 to 3, any other gives an empty name. Kind 3 of award 12 is QSOSBM_12.
    if (kind < 1 || kind > 3)
        return {};
    return QLatin1String(prefixes[kind - 1]) + QString::number(AwardID());
}

QString TAwardHelper::TempRef() const
{
    return TempTable;
}

// The schema under which the log connection sees the temporary database: the one it already attached
// for its linked work tables, else one attached here.
QString TAwardHelper::tempSchema()
{
    tnk::jet::Connection &jet = m_log.Jet();
    if (!jet.isOpen())
        m_log.Open();
    sqlite3_stmt *stmt = nullptr;
    QString found;
    // Each row of this list holds the schema name in column 1 and the file in column 2.
    if (sqlite3_prepare_v2(jet.handle(), "PRAGMA database_list", -1, &stmt, nullptr) == SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const auto text = [stmt](int column) {
                const unsigned char *value = sqlite3_column_text(stmt, column);
                return value ? QString::fromUtf8(reinterpret_cast<const char *>(value)) : QString();
            };
            // The first match is kept; attaching the file a second time under another name is
            // avoided this way.
            if (found.isEmpty() && sameFile(text(2), TempDBFile))
                found = text(1);
        }
    }
    // Also correct when the prepare failed, since finalizing a null statement does nothing.
    sqlite3_finalize(stmt);
    if (found.isEmpty()) {
        // The engine attaches existing files only.
        if (!QFileInfo::exists(TempDBFile)) {
            tnk::jet::Connection create;
            create.open(TempDBFile, tnk::jet::OpenMode::OpenOrCreate);
        }
        // The fixed name is used only when no attached schema has this file.
        found = QStringLiteral("tnk_award");
        jet.attach(TempDBFile, found);
    }
    m_schema = found;
    return found;
}

void TAwardHelper::LoadGroupMasks()
{
    const auto load = [this](const QString &table, std::vector<quint32> &masks, QString &columns,
                             const QString &crossTable, bool bands) {
        // One zero entry at the start; the table grows with the highest ID met, and the gaps stay
        // 0, meaning no group.
        masks.assign(1, 0);
        columns.clear();
        TTKStringlist groups;
        if (bands)
            Definition.BandGroupList(groups);
        else
            Definition.ModeGroupList(groups);
        // Read once per cross table, to check the group names against its real columns.
        QStringList crossColumns;
        for (const tnk::jet::ColumnInfo &c : m_log.Jet().columns(crossTable))
            crossColumns << c.name;
        // Bit i+1 of a mask: the item belongs to the award's i-th group (at most 31).
        for (int i = 0; i < groups.Count() && i < 31; ++i) {
            // The list carries the group's ID as the object beside its name.
            const qint32 repId = TtnkID::GetID(groups.Objects(i));
            tnk::jet::Query q = m_log.OpenQuery(
                QStringLiteral("SELECT ID FROM %1 WHERE RepID = :r").arg(table), {{"r", repId}});
            while (q.next()) {
                const qint32 id = q.value(0).toInt();
                if (id < 0)
                    continue;
                if (size_t(id) >= masks.size())
                    masks.resize(size_t(id) + 1, 0);
                // A mode in the first and third group gets 2 + 8 = 10. Bit 0 stays unused, and the
                // limit of 31 groups keeps the shift within 32 bits.
                masks[size_t(id)] |= quint32(1) << (i + 1);
            }
            const QString name = groups.Strings(i);
            // A group without a column of its name is left out, as the statement would fail on it.
            // Each name ends with a comma because BuildAwardQSOQuery puts the text in the middle
            // of its column list.
            if (crossColumns.contains(name, Qt::CaseInsensitive))
                columns += crossTable + u'.' + tnk::jet::quotedName(name) + u',';
        }
    };
    load(QStringLiteral("REPMODE"), ModeMasks, ModeColumns, QStringLiteral("ModeXREF"), false);
    load(QStringLiteral("REPBAND"), BandMasks, BandColumns, QStringLiteral("BandXREF"), true);
}

// Builds the From and Where part shared by the candidate statement and the list of all qualifying
// QSOs. Each puts its own Select in front, and the text ends inside the Where, so that further
// conditions can be appended.
void TAwardHelper::buildQualifyLines()
{
    QStringList &q = QualifyLines;
    q.clear();
    // The statistic sums confirmations with Max over a group; here each QSO is tested by itself in
    // the Where, where no aggregate may stand.
    QString confirmed = SQLGen.QSLSum;
    confirmed.replace(QLatin1String("Max"), QString(), Qt::CaseInsensitive);
    // The two group tables give a row for every group a QSO's mode and band belong to, so the
    // users of these lines must group the rows or select distinct ones.
    q << SQLGen.FromLines << QStringLiteral("  ,REPMODE  REPMODE, REPBand AS REPBand")
      << QStringLiteral(" Where ") + confirmed + QStringLiteral(">0 ")
      << QStringLiteral("  AND  LOGBOOK.L_MODEID = REPMODE.ID ")
      << QStringLiteral("  AND  LOGBOOK.L_BandID = REPBand.ID ");
    QString separator = QStringLiteral(" And ");
    q << SQLGen.ConditionLines(separator);
    appendJoinLines(q, SQLGen.JoinLines, QStringLiteral(" And "));
    // The Not Exists leaves out every QSO that has a control row of this award, whatever its
    // status. Those in the award come back through awardRowsSelect; rejected ones, status 8, stay
    // out.
    q << QStringLiteral(" AND  REPBand.RepID  in (") + idList(Definition.BandGroupIDs()) + u')'
      << QStringLiteral(" AND  REPMODE.RepID  in (") + idList(Definition.ModeGroupIDs()) + u')'
      << QStringLiteral(" AND NOT EXISTS (select A_QSONr From AWARD_CTRL ")
      << QStringLiteral("      where A_QSONr = LOGBOOK.L_QSONR And A_RepID = %1)").arg(AwardID());
}

// The rows of the award (status other than rejected) with their key, as the statistic keys them.
static QStringList awardRowsSelect(const TAwardHelper &h, const QString &qsoNr)
{
    // Unlike the qualifying lines this tests neither the confirmation sum nor the award's groups,
    // so a QSO stays in the award when these change. The caller gives the number expression and
    // can add a rank to it.
    QStringList lines;
    lines << QStringLiteral("SELECT ") + qsoNr + QStringLiteral(" AS S_QSONr, ") + h.SQLGen.KeyExpr +
                 QStringLiteral(" AS S_Key, LOGBOOK.L_BandID AS S_BandID, LOGBOOK.L_ModeID AS S_ModeID")
          << h.SQLGen.FromLines << QStringLiteral(" , AWARD_CTRL AS A2")
          << QStringLiteral(" WHERE A2.A_QSONR = LOGBOOK.L_QSONR AND A2.A_RepID = %1 AND A2.A_Status <> 8")
                 .arg(h.AwardID());
    QString separator = QStringLiteral(" And ");
    lines << h.SQLGen.ConditionLines(separator);
    appendJoinLines(lines, h.SQLGen.JoinLines, QStringLiteral(" And "));
    return lines;
}

// Works from the inside out. Qualifying and award QSOs are ranked together and the best is taken
// for each key, band and mode; the Union then adds the award's QSOs again one by one. Min(S_Key)
// leaves one row for a QSO found under several keys, as the working table has QSONr for its
// primary key. Last, the status is joined on.
QStringList TAwardHelper::candidateStatement() const
{
    // Per key, band and mode one QSO: one of the award before a LoTW-confirmed one before any other.
    // Every QSO of the award stays on its own, so that none is lost when two share a band and mode.
    QStringList s;
    // The rank rides on the number: QSO 1234 counts as 1234, with LoTW as 10001234, in the award
    // as 20001234. Max takes the best, and the remainder by 10000000 gives 1234 back. Within a
    // rank the highest QSO number wins. A QSO without an award row has no A_Status and so becomes
    // 9, proposed.
    s << QStringLiteral("SELECT Q2.QSONr, Q2.S_Key, IIf(A1.A_Status > 0, A1.A_Status, 9) AS Sel_Status, "
                        "L2.L_BandID, L2.L_ModeID, L2.L_LOTW_RECEIVED, 1 AS Needed")
      << QStringLiteral("FROM ((SELECT QSONr, Min(S_Key) AS S_Key FROM (")
      << QStringLiteral("  SELECT (Max(S_QSONr) mod %1) AS QSONr, S_Key FROM (").arg(kRank)
      << QStringLiteral(
             "    SELECT LOGBOOK.L_QSONr + %1 * IIf(LOGBOOK.L_LOTW_RECEIVED > 0, 1, 0) AS S_QSONr, ")
                 .arg(kRank) +
             SQLGen.KeyExpr +
             QStringLiteral(" AS S_Key, LOGBOOK.L_BandID AS S_BandID, LOGBOOK.L_ModeID AS S_ModeID")
      << QualifyLines << QStringLiteral("    UNION ALL")
      << awardRowsSelect(*this, QStringLiteral("LOGBOOK.L_QSONr + %1").arg(2 * kRank))
      << QStringLiteral("  ) AS U GROUP BY S_Key, S_BandID, S_ModeID") << QStringLiteral("  UNION")
      << QStringLiteral("  SELECT S_QSONr AS QSONr, S_Key FROM (")
      << awardRowsSelect(*this, QStringLiteral("LOGBOOK.L_QSONr")) << QStringLiteral("  ) AS AW")
      << QStringLiteral(") AS Q1 GROUP BY QSONr) AS Q2")
      << QStringLiteral(" LEFT JOIN (SELECT A_QSONR, A_Status FROM AWARD_CTRL WHERE A_RepID = %1 AND "
                        "A_Status <> 8) AS A1 ON Q2.QSONr = A1.A_QSONR)")
             .arg(AwardID())
      << QStringLiteral(" INNER JOIN LOGBOOK AS L2 ON L2.L_QSONR = Q2.QSONr");
    return s;
}

void TAwardHelper::BuildQualifyTable()
{
    if (!Usable)
        throw std::runtime_error("the award's statistic cannot be read");
    // Must come first, since it attaches the temporary database the table is made in.
    const QString schema = sqlName(tempSchema());
    const QString table = schema + u'.' + sqlName(TempTable);
    // Text keys compare without regard to case, in the index and in the lookup of RecomputeKey
    // too. A key cut out with Mid is text whatever the field's type.
    const QString keyType = SQLGen.FieldIsText || SQLGen.KeyExpr.startsWith(QLatin1String("Mid("))
                                ? QStringLiteral("TEXT COLLATE NOCASE")
                                : QStringLiteral("NUMERIC");
    tnk::jet::Connection &jet = m_log.Jet();
    // The file may still hold the table of an earlier run.
    jet.executeNative(QStringLiteral("DROP TABLE IF EXISTS ") + table);
    jet.executeNative(QStringLiteral("CREATE TABLE %1 (QSONr INTEGER NOT NULL, S_Key %2, Sel_Status INTEGER, "
                                     "L_BandID INTEGER, L_ModeID INTEGER, L_LOTW_RECEIVED INTEGER, Needed "
                                     "INTEGER, CONSTRAINT %3 PRIMARY KEY (QSONr))")
                          .arg(table, keyType, sqlName(QStringLiteral("QSONR_%1").arg(AwardID()))));
    // In SQLite the schema stands before the index name; the table after ON takes none.
    jet.executeNative(
        QStringLiteral("CREATE INDEX %1.%2 ON %3 (S_Key)")
            .arg(schema, sqlName(QStringLiteral("SKEY_%1").arg(AwardID())), sqlName(TempTable)));
    // The columns are matched by position, so this list and the Select of candidateStatement must
    // change together.
    Statement = QStringList{QStringLiteral("INSERT INTO ") + TempTable +
                            QStringLiteral(" (QSONr, S_Key, Sel_Status, L_BandID, L_ModeID, L_LOTW_RECEIVED, "
                                           "Needed)")} +
                candidateStatement();
    WriteDiagnostic(QStringLiteral("Create_Qualify_temp_Table.Txt"), Statement);
    m_log.Execute(Statement.join(u'\n'));
    // An empty condition takes in all keys.
    computeNeeds(QString(), QVariant());
}

// Reads the rows sorted by key, hands each key's QSOs to ComputeKeyNeeds and writes the result
// back. It serves the whole table or, with a condition on :k, one key. Returns false after a
// failure, which is only logged.
bool TAwardHelper::computeNeeds(const QString &where, const QVariant &key)
{
    tnk::jet::Params params;
    // The parameter is bound only when the condition that names it is there.
    if (!where.isEmpty())
        params.bind(QStringLiteral("k"), key);
    tnk::jet::Query rows = m_log.OpenQuery(
        QStringLiteral("SELECT QSONr, S_Key, L_BandID, L_ModeID, Sel_Status, L_LOTW_RECEIVED FROM ") +
            TempTable + where + QStringLiteral(" ORDER BY S_Key, QSONr"),
        params);
    // All rows are read before the loop starts to delete from the same table.
    rows.fetchAll();
    tnk::jet::Connection &jet = m_log.Jet();
    // Inside a caller's transaction neither commit nor rollback is done here; that stays with the
    // caller.
    const bool ownTransaction = !jet.inTransaction();
    if (ownTransaction)
        jet.beginTransaction();
    try {
        const QString drop = QStringLiteral("DELETE FROM ") + TempTable + QStringLiteral(" WHERE QSONr = :q");
        const QString notNeeded =
            QStringLiteral("UPDATE ") + TempTable + QStringLiteral(" SET Needed = 0 WHERE QSONr = :q");
        std::vector<TQSOInfo> qsos;
        const auto flush = [&] {
            // A single QSO has no rival and stays as it is.
            if (qsos.size() > 1)
                ComputeKeyNeeds(qsos, ModeMasks, BandMasks);
            for (const TQSOInfo &q : qsos) {
                // A row that lost altogether is deleted; one that is only not needed stays visible
                // with Needed = 0.
                if (q.SelStatus == -1)
                    jet.execute(drop, {{"q", q.QSONr}});
                else if (q.NotNeeded == 1)
                    jet.execute(notNeeded, {{"q", q.QSONr}});
            }
            qsos.clear();
        };
        QString currentKey;
        for (int r = 0; r < rows.rowCount(); ++r) {
            const QVariantList &row = rows.at(r);
            const QString rowKey = row[1].toString();
            // Compared without case, as the column sorts it: "dl" and "DL" are one key and must
            // not be split into two groups.
            if (!qsos.empty() && rowKey.compare(currentKey, Qt::CaseInsensitive) != 0)
                flush();
            currentKey = rowKey;
            // The key, row[1], is left out because the whole vector shares it.
            qsos.push_back(
                TQSOInfo{row[0].toInt(), row[2].toInt(), row[3].toInt(), row[4].toInt(), 0, row[5].toInt()});
        }
        // The loop flushes only when the key changes, so the last key is still open here.
        flush();
        if (ownTransaction)
            jet.commit();
    } catch (const std::exception &e) {
        if (ownTransaction)
            jet.rollback();
        qCWarning(lcStats) << "award needs not computed:" << e.what();
        return false;
    }
    return true;
}

bool TAwardHelper::RecomputeKey(const QVariant &key)
{
    // To be called after the status of a QSO has changed; the rows of other keys are not touched.
    return computeNeeds(QStringLiteral(" WHERE S_Key = :k"), key);
}

void TAwardHelper::AcceptProposed()
{
    try {
        // Changes the working table only. SaveSelection stores 9 and 10 alike as selected.
        m_log.Execute(QStringLiteral("UPDATE ") + TempTable +
                      QStringLiteral(" SET Sel_Status = 10 WHERE Sel_Status = 9"));
    } catch (const std::exception &e) {
        qCWarning(lcStats) << "proposed QSOs not accepted:" << e.what();
    }
}

QStringList TAwardHelper::allQSOsSelect() const
{
    QStringList lines;
    // Distinct removes the repeats that come from the group tables. The status 0 marks these QSOs
    // as not selected.
    lines << QStringLiteral("Select  DISTINCT LOGBOOK.L_QSONr AS QSONr,") + SQLGen.KeyExpr +
                 QStringLiteral(" as S_Key,0 as Sel_Status")
          << QualifyLines;
    WriteDiagnostic(QStringLiteral("SQL_All_QSOsforS_Key.Txt"), lines);
    return lines;
}

// Builds one Select in Statement for three lists that differ only in their source Q1: the working
// table, the qualifying QSOs outside it, or all qualifying QSOs without a control row. The columns
// go into the text unchanged.
void TAwardHelper::BuildAwardQuery(int kind, const QString &columns)
{
    QStringList &s = Statement;
    s.clear();
    // Only the working table has a Needed column. Without a usable description an empty text takes
    // its place, so I_Description exists in every case.
    s << QStringLiteral("Select ") + columns + QStringLiteral(" From ")
      << QStringLiteral("(Select Q1.QSONr,Q1.S_Key,Q1.Sel_Status,") +
             (kind == WorkingSet ? QStringLiteral("Q1.Needed,") : QString()) +
             (HasDescription && DescUsable ? DescTable + u'.' + DescField : QStringLiteral(" \"\" ")) +
             QStringLiteral(" as I_Description From");
    if (kind == OtherQualifying)
        s << QStringLiteral("(") << allQSOsSelect() << QStringLiteral("       and  LOGBOOK.L_QSONr not in")
          << QStringLiteral("(SELECT QSONr FROM ") + TempTable + QStringLiteral(")) as Q1");
    else if (kind == QualifyingWithoutControl)
        // The qualifying lines already leave out every QSO with a control row of this award.
        s << QStringLiteral("(") << allQSOsSelect() << QStringLiteral(") as Q1");
    else
        s << TempTable + QStringLiteral(" as Q1");
    // A left join, so that keys without a description are still listed.
    if (DescUsable)
        s << QStringLiteral("LEFT JOIN ") + DescTable + QStringLiteral(" ON Q1.S_Key = ") + DescTable + u'.' +
                 DescKey;
    // These are inner joins: a QSO whose band or mode has no row in the cross tables does not
    // appear.
    s << QStringLiteral("   ) as Q_QSOs,") << QStringLiteral("   Logbook")
      << QStringLiteral("   ,Bands,Modes,ModeXref,BandXref") << QStringLiteral(" Where ")
      << QStringLiteral("   Q_QSOs.QSONR = Logbook.L_QSONr and ")
      << QStringLiteral("   LOGBOOK.L_MODEID = ModeXref.MODEID and")
      << QStringLiteral("   LOGBOOK.L_BANDID = BandXref.BANDID and")
      << QStringLiteral("   LOGBOOK.L_BANDID =  Bands.Bandid and")
      << QStringLiteral("   LOGBOOK.L_MODEID =  Modes.Modeid")
      << QStringLiteral(" Order by S_Key,Bands.Band,Modes.Mode");
    // Each kind has its own diagnostic file; a kind out of range uses the first.
    static const char *const files[] = {"AwQuery1.Txt", "AwdDetailQuery.Txt", "AwdQSODetailQuery.txt"};
    WriteDiagnostic(QLatin1String(files[kind >= 0 && kind <= 2 ? kind : 0]), s);
}

QString TAwardHelper::keyJoin(const QString &logbook) const
{
    // The key is a field of the QSO itself, so there is nothing to join.
    if (KeyInLogbook)
        return {};
    if (KeyIsVariable)
        return logbook + QStringLiteral(".L_QSONR = ") + KeyTable + QStringLiteral(".S_QSONR");
    // The condition is written for the name LogBook; the caller's name for that table is put in
    // its place.
    QString join = SQLGen.JoinCondition(KeyTable, KeyTable);
    return join.replace(QLatin1String("LogBook."), logbook + u'.', Qt::CaseInsensitive);
}

void TAwardHelper::BuildAwardQSOQuery()
{
    // Key expression, description join and sort order all use this one text.
    const QString key = SQLGen.KeyExpression(KeyInLogbook ? QStringLiteral("Logbook") : KeyTable);
    QStringList &s = Statement;
    s.clear();
    s << QStringLiteral("Select Distinct") << key + QStringLiteral(" as ") + KeyCaption + u',';
    if (HasDescription && DescUsable)
        s << DescTable + u'.' + DescField + u',';
    // The group columns come from LoadGroupMasks and are empty until it has run. Each ends with
    // its own comma.
    s << QStringLiteral("    RValueShort as Status,L_Call as Call,L_QSL_CardNr as QSL_Card_Nr,L_date as "
                        "[Date],[Band],Mode,")
      << QStringLiteral("   A_SUBMit_Date,A_Credit_Date,") << BandColumns << ModeColumns;
    // The card column is shown only when LoTW or eQSL counts as well and the kinds need telling
    // apart.
    if (CountLoTW || CountEQSL)
        s << QStringLiteral("L_QSL_RECEIVED as Card,") +
                 (CountLoTW ? QStringLiteral("L_LOTW_RECEIVED as LoTW,") : QString()) +
                 (CountEQSL ? QStringLiteral("L_eQSL_RECEIVED as eQSL,") : QString());
    // Ends the column list and so carries no comma; every part before it brings one.
    s << QStringLiteral("   A_QSONR as QSONR") << QStringLiteral("From") << QStringLiteral("  AWARD_CTRL,")
      << QStringLiteral("  INF_TNKREFT,") << QStringLiteral("  Logbook,");
    if (!KeyInLogbook)
        s << KeyTable + u',';
    s << QStringLiteral("  Bands,Modes,ModeXref,BandXref");
    if (DescUsable)
        s << QStringLiteral(" LEFT JOIN ") + DescTable + QStringLiteral(" ON ") + key +
                 QStringLiteral(" = ") + DescTable + u'.' + DescKey;
    // There is no test on the status, so rejected QSOs are listed too. The status text comes from
    // the AWDSTATUS rows, and a status without such a row drops the QSO from the list.
    s << QStringLiteral("Where ") << QStringLiteral("  A_Repid = %1 And").arg(AwardID())
      << QStringLiteral("  A_QSONR = Logbook.L_QSONr and ")
      << QStringLiteral("  INF_TNKREFT.RName = \"AWDSTATUS\" and INF_TNKREFT.RKey = A_Status and ")
      << QStringLiteral("  LOGBOOK.L_MODEID = ModeXref.MODEID and")
      << QStringLiteral("  LOGBOOK.L_BANDID = BandXref.BANDID and")
      << QStringLiteral("  LOGBOOK.L_BANDID =  Bands.Bandid and")
      << QStringLiteral("  LOGBOOK.L_MODEID =  Modes.Modeid");
    // Ties the key table to the QSO; without it every QSO would pair with every key.
    const QString join = keyJoin(QStringLiteral("Logbook"));
    if (!join.isEmpty())
        s << QStringLiteral("  And ") + join;
    s << QStringLiteral(" Order by ") + key + QStringLiteral(",Bands.Band,Modes.Mode");
    WriteDiagnostic(QStringLiteral("AwdQSOQuery.txt"), s);
}

// Brings AWARD_CTRL in line with the working table in one transaction, so that either all three
// statements take effect or none. A control row of status 10 goes when its QSO is at 0 in the
// working table or no longer there; a row above 10 stays in both cases.
bool TAwardHelper::SaveSelection()
{
    const QString id = QString::number(AwardID());
    const QStringList statements = {
        // Deselected QSOs lose their selected row; rejected, submitted and credited rows stay.
        QStringLiteral("DELETE FROM AWARD_CTRL WHERE A_REPID = %1 AND A_Status <> 8 AND A_Status <= 10 AND "
                       "A_QSONR IN (SELECT QSONr FROM %2 WHERE Sel_Status = 0)")
            .arg(id, TempTable),
        // Rows whose QSO left the working set.
        QStringLiteral("DELETE FROM AWARD_CTRL WHERE A_REPID = %1 AND A_Status <> 8 AND A_Status <= 10 AND "
                       "A_QSONR NOT IN (SELECT QSONr FROM %2)")
            .arg(id, TempTable),
        // Proposed and selected QSOs without a row become selected.
        QStringLiteral(
            "INSERT INTO AWARD_CTRL ( A_RepID, A_QSONR, A_Status ) SELECT %1 AS RepID, QSONR, 10 AS "
            "Status FROM %2 AS Q1 WHERE Q1.Sel_Status >= 9 AND NOT EXISTS (SELECT A_QSONR FROM "
            "AWARD_CTRL AS a1 WHERE Q1.QSONr = a1.A_QSONr AND a1.A_REPID = %1)")
            .arg(id, TempTable),
    };
    static const char *const files[] = {"SQL Delete deselected Award QSOs.Txt",
                                        "SQL Delete AwardQSOs not in temptable.Txt",
                                        "SQL Insert new selected QSOs into Award_Ctrl.Txt"};
    tnk::jet::Connection &jet = m_log.Jet();
    try {
        // Stands outside the inner try: if the transaction cannot begin, there is none to roll
        // back.
        jet.beginTransaction();
        try {
            for (int i = 0; i < 3; ++i) {
                // Written before the statement runs, so the text is at hand when it fails.
                WriteDiagnostic(QLatin1String(files[i]), {statements[i]});
                jet.execute(statements[i]);
            }
            jet.commit();
        } catch (...) {
            // Undone first, then passed on to the outer handler, which logs it and tells the
            // operator.
            jet.rollback();
            throw;
        }
    } catch (const std::exception &e) {
        qCWarning(lcStats) << "award selection not saved:" << e.what();
        ShowErrorMessage(TranslateText(QStringLiteral("The selection of the award could not be saved.")) +
                         QStringLiteral("\n\n") + QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

void TAwardHelper::CreateAwardViews(bool force)
{
    if (!Usable)
        return;
    tnk::jet::Connection &jet = m_log.Jet();
    const QString view = ViewName();
    try {
        // A table of that name is the operator's own and stays; a stored query of it is ours.
        const bool ownTable = jet.tableOrViewExists(view) && !jet.viewExists(view);
        // Without force only a missing view is made; with it an existing one is replaced.
        if (!ownTable && (force || !jet.tableOrViewExists(view))) {
            QString keyTable;
            QString key;
            // A variable key is read from its own table, which the statement then joins; any other
            // key is worked out from the QSO side alone.
            if (KeyIsVariable) {
                keyTable = KeyTable;
                key = SQLGen.KeyExpression(KeyTable);
            } else {
                key = SQLGen.KeyExpression(QStringLiteral("QSO"));
            }
            QStringList s;
            s << QStringLiteral("Select ") + key + QStringLiteral(" AS S_Key,")
              << (HasDescription && DescUsable ? DescTable + u'.' + DescField : QStringLiteral(" \"\" ")) +
                     QStringLiteral(" as Description,")
              << QStringLiteral("       Award_ctrl.*, QSO.*")
              << QStringLiteral("FROM (AWARD_CTRL INNER JOIN QSO ON AWARD_CTRL.A_QSONR = QSO.L_QSONR) ");
            if (KeyIsVariable)
                s << QStringLiteral("INNER JOIN ") + keyTable + QStringLiteral(" ON QSO.L_QSONR = ") +
                         keyTable + QStringLiteral(".S_QSONR");
            // The left join keeps QSOs whose key has no description.
            if (HasDescription && DescUsable)
                s << QStringLiteral("LEFT JOIN ") + DescTable + QStringLiteral(" ON ") + key +
                         QStringLiteral(" = ") + DescTable + u'.' + DescKey;
            s << QStringLiteral("Where  A_Repid = %1 ").arg(AwardID());
            WriteDiagnostic(QStringLiteral("Award_View.txt"), s);
            jet.replaceView(view, s.join(u'\n'));
        }
        // Done on every call, even if the award's own view was left alone: ActiveAward points to
        // the award whose helper ran last. The name is put in as a quoted text value.
        jet.replaceView(QStringLiteral("ActiveAward"), QStringLiteral("Select ") + quoted(Definition.Name) +
                                                           QStringLiteral(" as Award_Name,") + view +
                                                           QStringLiteral(".* from ") + view);
    } catch (const std::exception &e) {
        // The award can still be worked on without its views, so the error goes no further than
        // the log.
        qCWarning(lcStats) << "award views not made:" << e.what();
    }
}

void TAwardHelper::RegisterViews()
{
    // The refresh comes before the data model takes the two views from this connection.
    RefreshJetCache(&m_log);
    tnk::logview::TNKDataModel().AddTableFromConnection(m_log, ViewName());
    tnk::logview::TNKDataModel().AddTableFromConnection(m_log, QStringLiteral("ActiveAward"));
}
