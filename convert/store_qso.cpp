/*
 * Stores one converted contact at a time as a LOGBOOK row, after finding or creating the CALLBOOK
 * and PQTH rows it refers to. StoreQSO wraps StoreQSOInner: it checks the run cache first, then
 * commits the outcome or has the record's row writes taken back. The cache (m_run) keeps call and
 * QTH rows in memory between records and changes them in place, so a failed write empties it.
 * m_undo notes what the current record wrote and which values stood there before. CreateStatements
 * must have run before a record is stored or ResetStatements is called; statements for single-row
 * inserts and updates are prepared on first use.
 */
#include "convert/conv_util.h"
#include "qsl/qsl_info.h"
#include "qsl/qsl_proposal.h"

#include "convert/logging.h"
#include "convert/native_statement.h"
#include "core/base/program_environment.h"
#include "core/base/translate.h"
#include "core/db/adif_enumerations.h"
#include "core/db/data_module.h"
#include "core/maintenance/callbook_upkeep.h"
#include "core/seams/country_seam.h"
#include "country/band_list.h"
#include "country/callsign_analyser.h"
#include "country/country_info.h"
#include "country/locator.h"
#include "country/mode_list.h"
#include "platform/jet/connection.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace {

// What CompleteCallbookRow reads and may write.
const QString kCallbookToComplete =
    QStringLiteral("select C_CALLID, C_CALL, C_QTHID, C_DXCC, C_PrefixNR from CallBook where C_Call = :Call");

// Times are fractions of a day here, so one second is 1/86400, about 0.0000116. StoreQSOInner adds
// it to a start time to get the end of its duplicate window.
const double kSecond = 1.0 / 86400.0;
// Times written elsewhere may differ from ours in the last bits of the day fraction.
const double kTimeSlack = 1e-8;

// An empty text becomes an invalid QVariant, which stands for NULL, so a column without a value is
// not filled with an empty string.
QVariant TextOrNull(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// Names of the table's own columns, never outside text: the numbered ones follow the fixed ones.
QStringList ColumnNames(std::initializer_list<const char *> fixed, const char *numbered = nullptr,
                        int count = 0)
{
    QStringList names;
    for (const char *name : fixed)
        names.append(QLatin1String(name));
    // "C_SP" with a count of 15 gives C_SP1 to C_SP15. The default count of 0 adds nothing.
    for (int i = 1; i <= count; ++i)
        names.append(QLatin1String(numbered) + QString::number(i));
    return names;
}

// The value written by the n-th parameter (1-based): named, so that the statement converts it for its
// column as it is bound.
QString ValueName(int n)
{
    return QStringLiteral(":v") + QString::number(n);
}

// The SQL of a row's insert: a parameter for each column, in that order.
QString InsertText(const QString &table, const QStringList &columns)
{
    QString sql = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") +
                  columns.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (");
    // Two columns A and B give "(A, B) VALUES (:v1, :v2)". The values must therefore be bound in
    // the order of the column list, starting at 1.
    for (int i = 0; i < columns.size(); ++i)
        sql += (i > 0 ? QStringLiteral(", ") : QString()) + ValueName(i + 1);
    sql += QLatin1Char(')');
    return sql;
}

// Selects just the first count columns, so a caller can leave out the tail of a row. The QTH
// lookup passes TQTHRow::SourceInd as the count and so reads the columns before that one.
QString SelectText(const QStringList &columns, int count, const char *rest)
{
    return QStringLiteral("SELECT ") + columns.mid(0, count).join(QStringLiteral(", ")) + QLatin1Char(' ') +
           QLatin1String(rest);
}

// Two locators of one place: the same square, or one a finer square inside the other ("JO31" and
// "jo31lk").
bool SameSquare(QStringView a, QStringView b)
{
    // The shorter length decides: "JO31" and "jo31lk" are compared over 4 characters and agree,
    // "JO31" and "JO32LK" do not. An empty locator gives n = 0 and matches nothing.
    const qsizetype n = std::min(a.size(), b.size());
    return n > 0 && a.left(n).compare(b.left(n), Qt::CaseInsensitive) == 0;
}

// A row's Changed mask holds one bit per column index. The shift is done in 64 bits because PQTH
// has indexes above 31, for which shifting a plain int would be undefined; a row type may have at
// most 64 columns.
bool IsChanged(quint64 changed, int column)
{
    return (changed & (quint64(1) << column)) != 0;
}

// The kinds of row writes whose statements are kept by their columns.
enum TRowWriteKind : int { InsertQTH, UpdateQTH, UpdateCall, InsertCall };

// A new call's row is written with every column but its QTH and country, which it has only when the
// record gave them.
const quint64 kCallPlaceColumns = (quint64(1) << TCallRow::QTHID) | (quint64(1) << TCallRow::DXCC);
// Shifting 1 by the column count and subtracting 1 sets one bit for each column (4 columns would
// give 16 - 1 = 15, binary 1111). The two place columns are then masked out, and StoreQSOInner
// adds them back where they were set.
const quint64 kNewCallColumns = ((quint64(1) << TCallRow::ColumnCount) - 1) & ~kCallPlaceColumns;

// The column order is a contract with StoreQSOInner, which binds 42 values by position. Adding,
// removing or moving a column here needs the same change in the sequence of bind calls there, or
// the later values land in the wrong columns. The text is built once and shared.
const QString &LogbookInsert()
{
    static const QString sql = InsertText(QStringLiteral("LOGBOOK"), ColumnNames({"L_QSONR",
                                                                                  "L_CALLID",
                                                                                  "L_DATE",
                                                                                  "L_TIME",
                                                                                  "L_MODEID",
                                                                                  "L_QRG",
                                                                                  "L_BANDID",
                                                                                  "L_DURATION",
                                                                                  "L_CALL",
                                                                                  "L_QSL_RECEIVED",
                                                                                  "L_QSL_SEND",
                                                                                  "L_RSTR",
                                                                                  "L_RSTS",
                                                                                  "L_RSTRNR",
                                                                                  "L_RSTSNR",
                                                                                  "L_QSL_ACTION",
                                                                                  "L_QSL_CardNr",
                                                                                  "L_LOTW_Status",
                                                                                  "L_eQSL_Status",
                                                                                  "L_eQSL_RECEIVED",
                                                                                  "L_LOTW_RECEIVED",
                                                                                  "L_QSL_Send_date",
                                                                                  "L_QSL_RECEIVED_date",
                                                                                  "L_LOTW_Send_date",
                                                                                  "L_LOTW_RECEIVED_date",
                                                                                  "L_eQSL_Send_date",
                                                                                  "L_eQSL_RECEIVED_date",
                                                                                  "L_OPERATOR",
                                                                                  "L_NOTE",
                                                                                  "L_QSL_MGR",
                                                                                  "L_QSOSEQNR",
                                                                                  "L_Incomplete",
                                                                                  "L_SAT_MODE",
                                                                                  "L_SAT_NAME",
                                                                                  "L_SPEZ",
                                                                                  "L_QTHID",
                                                                                  "L_MyQTHID",
                                                                                  "L_MyCondID",
                                                                                  "L_MyEventID",
                                                                                  "L_CONDID",
                                                                                  "L_DISTANZ",
                                                                                  "L_AZIMUTH"}));
    return sql;
}

// A refusal of the record's values (a constraint, a value the column does not take, a trigger) rejects
// that record alone; a fault of the database itself (disk, file, lock, memory) ends the run.
bool RefusesTheRecord(const tnk::jet::DbError &error)
{
    // The low byte of an extended SQLite code is its primary code, so each variety of a constraint
    // failure is caught by one case: 2067 (unique constraint) & 0xff = 19, which is
    // SQLITE_CONSTRAINT.
    switch (error.code() & 0xff) {
    case SQLITE_OK: // our own conversion of a value
    case SQLITE_ERROR:
    case SQLITE_TOOBIG:
    case SQLITE_CONSTRAINT:
    case SQLITE_MISMATCH:
    case SQLITE_RANGE:
        return true;
    default:
        return false;
    }
}

} // namespace

// A column's position in this list is its index in Values and its bit in Changed, so the order
// must agree with the column constants of TCallRow. The six fixed names take 0 to 5, and C_SP1
// starts at 6.
const QString &TCallRow::Name(int column)
{
    static const QStringList names =
        ColumnNames({"C_CALLID", "C_OP_NAME", "C_QTHID", "C_NOTE", "C_DXCC", "C_PrefixNR"}, "C_SP", 15);
    return names[column];
}

const QString &TQTHRow::Name(int column)
{
    // The 17 fixed names take the indexes 0 to 16, P_DIPL_1 to P_DIPL_15 take 17 to 31, and
    // P_SOURCEIND comes last at 32. It stays at the end because the lookup of a call's QTHs reads
    // the columns in front of it.
    static const QStringList names = [] {
        QStringList n = ColumnNames({"P_QTHID", "P_QTHNAME", "P_CALLID", "P_REGION", "P_CONTINENT", "P_DXCC",
                                     "P_WPX", "P_WAE", "P_WAZ", "P_ITU", "P_TIMEDIFF", "P_LATITUDE",
                                     "P_LONGITUDE", "P_QTHLOCATOR", "P_SUB_REGION", "P_IOTA", "P_QTH"},
                                    "P_DIPL_", 15);
        n.append(QStringLiteral("P_SOURCEIND"));
        return n;
    }();
    return names[column];
}

// Writes the changed columns of one row.
template <typename Row>
void TTNKConvUtil::UpdateRow(int kind, const QString &table, const QString &keyColumn, const QVariant &key,
                             const Row &row)
{
    // Without a changed column the SET list would be empty and the SQL invalid.
    if (row.Changed == 0)
        return;
    // One prepared statement is kept for each kind of write and set of changed columns, so records
    // that change the same columns share it. The reference points into the map: storing the new
    // statement through it also fills the cache.
    std::unique_ptr<TNativeStatement> &statement = m_rowWrites[{kind, row.Changed}];
    if (!statement) {
        // Parameters are numbered by their place among the changed columns, not by column index.
        // If columns 3 and 5 changed, they become :v1 and :v2, and the key in the WHERE clause is
        // :v3.
        QStringList assignments;
        for (int c = 0; c < row.Values.size(); ++c) {
            if (IsChanged(row.Changed, c))
                assignments.append(Row::Name(c) + QStringLiteral(" = ") +
                                   ValueName(int(assignments.size()) + 1));
        }
        statement = std::make_unique<TNativeStatement>(
            m_log.Jet(),
            QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") +
                assignments.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") + keyColumn +
                QStringLiteral(" = ") + ValueName(int(assignments.size()) + 1),
            TNativeStatement::Jet);
    }
    // The values are bound by the same ascending walk over the columns that built the text, with
    // the key last. Both loops must keep the same order and the same condition.
    int index = 0;
    for (int c = 0; c < row.Values.size(); ++c) {
        if (IsChanged(row.Changed, c))
            statement->Bind(++index, row.Value(c));
    }
    statement->Bind(++index, key);
    statement->Exec();
}

// Inserts the changed columns of a new row; a call's row begins with the call.
template <typename Row>
void TTNKConvUtil::InsertRow(int kind, const QString &table, const Row &row, const QString *call)
{
    // Inserts share the map with updates; the kind keeps two statements with the same column mask
    // apart.
    std::unique_ptr<TNativeStatement> &statement = m_rowWrites[{kind, row.Changed}];
    if (!statement) {
        QStringList columns;
        // C_CALL is not among the names of TCallRow and has no bit in the mask, so it is handed
        // over separately. It comes first in the column list and must also be bound first below.
        if (call)
            columns.append(QStringLiteral("C_CALL"));
        for (int c = 0; c < row.Values.size(); ++c) {
            if (IsChanged(row.Changed, c))
                columns.append(Row::Name(c));
        }
        statement = std::make_unique<TNativeStatement>(m_log.Jet(), InsertText(table, columns),
                                                       TNativeStatement::Jet);
    }
    int index = 0;
    if (call)
        statement->BindText(++index, *call);
    for (int c = 0; c < row.Values.size(); ++c) {
        if (IsChanged(row.Changed, c))
            statement->Bind(++index, row.Value(c));
    }
    statement->Exec();
}

// Prepares the statements with a fixed text on the log's connection. The SELECT lists name their
// columns in the order of the row types' indexes, because ReadRow is given a row's Values without
// any names.
void TTNKConvUtil::CreateStatements()
{
    QStringList callColumns;
    for (int c = 0; c < TCallRow::ColumnCount; ++c)
        callColumns.append(TCallRow::Name(c));
    m_callbookByCall = std::make_unique<TNativeStatement>(
        m_log.Jet(), SelectText(callColumns, TCallRow::ColumnCount, "FROM CALLBOOK WHERE C_CALL = ?"));
    QStringList qthColumns;
    for (int c = 0; c < TQTHRow::ColumnCount; ++c)
        qthColumns.append(TQTHRow::Name(c));
    // The order by name matters beyond the search: the rows kept in a TRunCall stay in the same
    // order, and StoreQSOInner inserts a new QTH at the place the database would give it.
    m_qthsOfCall = std::make_unique<TNativeStatement>(
        m_log.Jet(),
        SelectText(qthColumns, TQTHRow::SourceInd, "FROM PQTH WHERE P_CALLID = ? ORDER BY P_QTHNAME"));
    // Within the second that follows the start; times written elsewhere may differ in the last bits.
    m_duplicateTest = std::make_unique<TNativeStatement>(
        m_log.Jet(),
        QStringLiteral("SELECT L_QSONR FROM LOGBOOK WHERE L_CALLID = ? AND L_DATE = ? AND L_TIME >= ? AND "
                       "L_TIME <= ? AND L_BANDID = ? AND L_MODEID = ? LIMIT 1"));
    m_dxccOfQTH = std::make_unique<TNativeStatement>(
        m_log.Jet(), QStringLiteral("SELECT P_DXCC FROM PQTH WHERE P_QTHID = ?"));
    // The rows of a call, those its order puts before a name, and those of that name.
    m_qthPlace = std::make_unique<TNativeStatement>(
        m_log.Jet(), QStringLiteral("SELECT count(*), coalesce(sum(P_QTHNAME IS NULL OR P_QTHNAME < ?2), 0), "
                                    "coalesce(sum(P_QTHNAME = ?2), 0) FROM PQTH WHERE P_CALLID = ?1"));
    m_insertQSO = std::make_unique<TNativeStatement>(m_log.Jet(), LogbookInsert(), TNativeStatement::Jet);
    // One savepoint name serves all records, since at most one is open per record and StoreQSO or
    // RollBackRecord ends it. ROLLBACK TO undoes the work but leaves the savepoint open, so a
    // RELEASE has to follow it.
    m_savepoint = std::make_unique<TNativeStatement>(m_log.Jet(), QStringLiteral("SAVEPOINT conv_record"));
    m_release = std::make_unique<TNativeStatement>(m_log.Jet(), QStringLiteral("RELEASE conv_record"));
    m_rollbackTo = std::make_unique<TNativeStatement>(m_log.Jet(), QStringLiteral("ROLLBACK TO conv_record"));
    m_deleteCall = std::make_unique<TNativeStatement>(
        m_log.Jet(), QStringLiteral("DELETE FROM CALLBOOK WHERE C_CALLID = ?"));
    m_deleteQTH =
        std::make_unique<TNativeStatement>(m_log.Jet(), QStringLiteral("DELETE FROM PQTH WHERE P_QTHID = ?"));
    // SQLite changes this number when another connection commits to the database, but not for
    // commits made on this connection.
    m_dataVersion =
        std::make_unique<TNativeStatement>(m_log.Jet(), QStringLiteral("PRAGMA main.data_version"));
    // The LEFT JOIN keeps a manager whose row has no QTH, with an empty text for the QTH's DXCC.
    // EnsureManager reads the five columns by position.
    m_managerRow = std::make_unique<TNativeStatement>(
        m_log.Jet(),
        QStringLiteral("SELECT C.C_CALLID, C.C_IsQSLMgr, C.C_PrefixNR IS NULL, C.C_DXCC, Coalesce(P.P_DXCC, "
                       "'') FROM CALLBOOK C "
                       "LEFT JOIN PQTH P ON P.P_QTHID = C.C_QTHID AND C.C_QTHID > 0 WHERE C.C_CALL = ?"));
    m_markManager = std::make_unique<TNativeStatement>(
        m_log.Jet(), QStringLiteral("UPDATE CALLBOOK SET C_IsQSLMgr = '1' WHERE C_CALLID = ?"));
}

// Puts the per-run state back to its start. The fixed statements are reset and kept, while the row
// writes, analyses, band and mode lookups, kept rows and shared texts are dropped. Each statement
// pointer is dereferenced, so CreateStatements has to come first.
void TTNKConvUtil::ResetStatements()
{
    for (TNativeStatement *statement :
         {m_callbookByCall.get(), m_qthsOfCall.get(), m_qthPlace.get(), m_duplicateTest.get(),
          m_dxccOfQTH.get(), m_insertQSO.get(), m_savepoint.get(), m_release.get(), m_rollbackTo.get(),
          m_deleteCall.get(), m_deleteQTH.get(), m_dataVersion.get(), m_managerRow.get(),
          m_markManager.get()})
        statement->Reset();
    m_rowWrites.clear();
    // m_analyses holds pointers to the elements of m_analysisStore, so the two are emptied
    // together; a map left filled would point to destroyed analyses.
    m_analyses.clear();
    m_analysisStore.clear();
    // An invalid date makes Today() ask the clock again, so the next run gets its own date.
    m_today = QDate();
    m_bandLowFreq.clear();
    m_bandEdges.clear();
    m_knownModes.clear();
    m_run.Clear();
    m_run.DataVersion = -1;
    m_texts.clear();
}

// Reads the result of the last SetCall on the shared country object, so that call must come
// directly before; CountryDefaults does it this way. Texts are cut to fixed lengths on the way in.
void TP_QTHRec::FillFromCountry()
{
    TTKCtryInfo &info = GetCtryInfo();
    Continent = info.GetContinentAbbr().left(10);
    WAE = info.GetWAE().left(10);
    WAZ = info.GetWAZ();
    ITU = info.GetITU();
    TimeDiff = info.GetTimeDiff();
    Latitude = info.GetLatitude();
    Longitude = info.GetLongitude();
    DXCC = info.GetDXCCAbbr().left(10);
    // With several regions the call alone does not tell which one applies, so Region is left as it
    // was.
    if (info.RegionCount() == 1)
        Region = info.GetRegionAbbr().left(30);
}

// Brings the record's locator and IOTA reference into the form in which they are stored. The same
// forms serve the comparison in QTHMatches and the writing in CopyQTHFields, so that a row written
// from a record fits that record again.
TTNKConvUtil::TQTHForms TTNKConvUtil::StoredForms() const
{
    const TConvRecord &r = m_converter->Fields().Rec;
    TQTHForms forms;
    forms.Locator = r.Locator.trimmed();
    if (!r.IOTA.isEmpty())
        forms.IOTA = CutText(FormatIOTARef(r.IOTA), 10);
    return forms;
}

// Works out the forms for a single comparison. FindOrCreateQTH works them out once and passes them
// in for each row of its loop.
bool TTNKConvUtil::QTHMatches(const TQTHRow &row) const
{
    return QTHMatches(row, StoredForms());
}

// A row keeps the IOTA reference in its normal form: the record's value fits the row as it came and in
// that form. A locator fits the same square or a finer or coarser one of it: loggers give four or six
// characters for the same station, which is no new QTH.
bool TTNKConvUtil::QTHMatches(const TQTHRow &row, const TQTHForms &forms) const
{
    const TConvRecord &r = m_converter->Fields().Rec;
    // Awards are compared even where the record has none. This is stricter than the fields below,
    // where a gap on either side is no conflict, so a row with an award the record lacks does not
    // fit.
    for (int i = 0; i < 15; ++i) {
        if (!ColumnTextIs(row.Value(TQTHRow::Award1 + i), r.Award[size_t(i)]))
            return false;
    }
    // A row is ruled out just when both sides have a value and the values differ. The QTH name and
    // the time difference take no part in the match.
    const std::pair<int, const QString *> texts[] = {
        {TQTHRow::IOTA, &r.IOTA}, {TQTHRow::Continent, &r.Continent}, {TQTHRow::SubRegion, &r.SubRegion},
        {TQTHRow::DXCC, &r.DXCC}, {TQTHRow::Region, &r.Region},       {TQTHRow::WAE, &r.WAE},
        {TQTHRow::WPX, &r.WPX}};
    for (const auto &[column, value] : texts) {
        const QVariant &stored = row.Value(column);
        if (value->isEmpty() || ColumnTextEmpty(stored) || ColumnTextIs(stored, *value))
            continue;
        if (column != TQTHRow::IOTA || !ColumnTextIs(stored, forms.IOTA))
            return false;
    }
    // A stored "JO31" fits a record with "JO31LK" and the other way round; "JO32" fits neither. A
    // missing locator on one side is no conflict.
    const QString storedLocator = ColumnText(row.Value(TQTHRow::Locator)).trimmed();
    if (!forms.Locator.isEmpty() && !storedLocator.isEmpty() && !SameSquare(storedLocator, forms.Locator))
        return false;
    // 0 stands for "not given": zones 14 and 0 are compatible, 14 and 15 are not. Values given on
    // both sides must be exactly equal, coordinates included.
    const auto differs = [](double a, double b) { return a != 0 && b != 0 && a != b; };
    if (differs(row.Number(TQTHRow::ITU), r.ITU) || differs(row.Number(TQTHRow::WAZ), r.WAZ))
        return false;
    if (differs(row.Number(TQTHRow::Latitude), r.Latitude) ||
        differs(row.Number(TQTHRow::Longitude), r.Longitude))
        return false;
    const QVariant &qth = row.Value(TQTHRow::QTH);
    return r.QTH.isEmpty() || ColumnTextEmpty(qth) || ColumnTextIs(qth, r.QTH);
}

// Carries what the record knows into the row and leaves the row's other values alone. The result
// tells whether the record brought any value at all, even one the row already had; whether
// something has to be written is told by row.Changed.
bool TTNKConvUtil::CopyQTHFields(TQTHRow &row, const TQTHForms &forms) const
{
    const TConvRecord &r = m_converter->Fields().Rec;
    bool copied = false;
    const auto text = [&](int column, const QString &value) {
        if (value.isEmpty())
            return;
        // A known row is set just where the text differs. An equal value thus leaves no bit in
        // Changed, and a record that brings nothing new causes no UPDATE.
        if (row.IsNew || !ColumnTextIs(row.Value(column), value))
            row.Set(column, Shared(value));
        copied = true;
    };
    // As in the comparison, 0 means "not given" and does not overwrite a stored number.
    const auto number = [&](int column, double value) {
        if (value == 0)
            return;
        if (row.IsNew || row.Number(column) != value)
            row.Set(column, value);
        copied = true;
    };
    text(TQTHRow::Continent, r.Continent);
    for (int i = 0; i < 15; ++i)
        text(TQTHRow::Award1 + i, r.Award[size_t(i)]);
    text(TQTHRow::DXCC, r.DXCC);
    text(TQTHRow::IOTA, forms.IOTA);
    // The locator as given; a row's square is made finer, never coarser.
    if (!forms.Locator.isEmpty()) {
        // Length stands for precision: a stored "JO31" is replaced by "JO31LK", while a stored
        // "JO31LK" stays when the record has "JO31". QTHMatches has already made sure that the
        // shorter one is the beginning of the longer.
        const QString stored = ColumnText(row.Value(TQTHRow::Locator)).trimmed();
        if (row.IsNew || stored.isEmpty() || forms.Locator.size() > stored.size())
            row.Set(TQTHRow::Locator, Shared(forms.Locator));
        copied = true;
    }
    text(TQTHRow::QTH, r.QTH);
    text(TQTHRow::Region, r.Region);
    text(TQTHRow::SubRegion, r.SubRegion);
    text(TQTHRow::WAE, r.WAE);
    text(TQTHRow::WPX, r.WPX);
    number(TQTHRow::ITU, r.ITU);
    number(TQTHRow::WAZ, r.WAZ);
    number(TQTHRow::Latitude, r.Latitude);
    number(TQTHRow::Longitude, r.Longitude);
    number(TQTHRow::TimeDiff, r.TimeDiff);
    return copied;
}

// Finds the QTH of the call that fits the record, or prepares a new one. The result refers either
// to an element of entry.QTHs, with its position in index, or to fresh, with index -1; in the
// first case it holds until that vector grows. The record takes over the QTH's id and name, and a
// found row's position and locator too. Nothing is written to the database here.
TQTHRow &TTNKConvUtil::FindOrCreateQTH(TRunCall &entry, TQTHRow &fresh, int &index)
{
    TConvRecord &r = m_converter->Fields().Rec;
    std::vector<TQTHRow> &rows = entry.QTHs;
    // The rows are read once per call and then kept. StoreQSOInner clears the flag when it cannot
    // tell where a new row belongs, which brings the next record of the call back here.
    if (!entry.QTHsKnown) {
        rows.clear();
        m_qthsOfCall->Run({r.CallID}, [&](sqlite3_stmt *) {
            rows.emplace_back();
            m_qthsOfCall->ReadRow(rows.back().Values, [this](const QString &text) { return Shared(text); });
            return true;
        });
        entry.QTHsKnown = true;
    }
    const TQTHForms forms = StoredForms();
    for (index = 0; index < int(rows.size()); ++index) {
        TQTHRow &row = rows[size_t(index)];
        if (!QTHMatches(row, forms))
            continue;
        r.QTHID = row.Value(TQTHRow::QTHID).toInt();
        // Changed where it is kept; the values before go to the record's undo.
        row.Changed = 0;
        row.SaveTo = &m_undo.QTHBefore;
        CopyQTHFields(row, forms);
        // The record takes these values from the row after the copy, so it sees the merged state:
        // a finer stored locator, for example, replaces the coarser one it came with.
        r.QTHName = CutText(row.Text(TQTHRow::QTHName), 20);
        r.Locator = CutText(row.Text(TQTHRow::Locator), 10);
        r.Longitude = row.Number(TQTHRow::Longitude);
        r.Latitude = row.Number(TQTHRow::Latitude);
        return row;
    }
    index = -1;
    // None fits: a new QTH under a name the call does not use yet.
    const auto taken = [&rows](const QString &n) {
        return std::any_of(rows.begin(), rows.end(), [&n](const TQTHRow &row) {
            return row.Text(TQTHRow::QTHName).compare(n, Qt::CaseInsensitive) == 0;
        });
    };
    // If "HomeQTH" is taken, "HomeQTH1", "HomeQTH2" and so on are tried until one is free. Case is
    // ignored in the comparison.
    QString name = r.QTHName;
    if (taken(name)) {
        int suffix = 1;
        while (taken(r.QTHName + QString::number(suffix)))
            ++suffix;
        name = r.QTHName + QString::number(suffix);
    }
    r.QTHName = CutText(name, 20);
    // fresh is a member reused from record to record, so the values and marks of the previous new
    // QTH have to go first.
    fresh = TQTHRow();
    TQTHRow &row = fresh;
    row.IsNew = true;
    CopyQTHFields(row, forms);
    row.Set(TQTHRow::QTHName, Shared(r.QTHName));
    row.Set(TQTHRow::CallID, r.CallID);
    if (r.SourceInd != 0)
        row.Set(TQTHRow::SourceInd, r.SourceInd);
    // The id is drawn when it is certain that a new row is needed, and given to the record as
    // well, because the LOGBOOK row refers to it.
    r.QTHID = DBForm().NextQTHID();
    row.Set(TQTHRow::QTHID, r.QTHID);
    return row;
}

// Tells whether a frequency lies in the program's own limits of a band or in those of the ADIF
// band of the same name; one of the two is enough. Both ends of a range belong to it. The limits
// are looked up once per band id and kept until ResetStatements.
bool TTNKConvUtil::QRGFitsBand(qint32 bandId, qint64 qrg)
{
    auto edges = m_bandEdges.constFind(bandId);
    if (edges == m_bandEdges.constEnd()) {
        TTKBand &bands = GetBandList();
        TBandEdges read;
        const int index = bands.IndexOfID(bandId);
        if (const TBandRec *band = index >= 0 ? bands.Bands.ObjectAs<TBandRec>(index) : nullptr) {
            read.Low = band->Low_Freq;
            read.High = band->High_Freq;
        }
        if (const TAdifBand *band = AdifBandNamed(bands.NameOfID(bandId))) {
            read.AdifLow = band->LowKHz;
            read.AdifHigh = band->HighKHz;
        }
        edges = m_bandEdges.insert(bandId, read);
    }
    return (edges->Low <= qrg && qrg <= edges->High) || (edges->AdifLow <= qrg && qrg <= edges->AdifHigh);
}

// Drops the kept rows if this connection has changed any row since NoteOwnChanges last ran, since
// they may no longer match the tables. It has to run before a record picks its entry, because
// clearing makes pointers to entries invalid.
void TTNKConvUtil::CheckRunCache()
{
    if (m_run.Changes != sqlite3_total_changes64(m_log.Jet().handle()))
        m_run.Clear();
    // A long run keeps a bounded number of rows.
    if (m_run.Calls.size() > RunCallsKept)
        m_run.Clear();
}

// Has to follow the last write of a record. Otherwise the next CheckRunCache would take the run's
// own writes for foreign ones and empty the cache after each record.
void TTNKConvUtil::NoteOwnChanges()
{
    m_run.Changes = sqlite3_total_changes64(m_log.Jet().handle());
}

void TTNKConvUtil::EnsureManager(const QString &manager)
{
    // Most managers are known calls whose row lacks only the mark: that is written here. A row that lacks
    // its country fields, or none at all, is the call-book upkeep's.
    qint64 id = 0;
    // Both flags start as false, so a manager without a call-book row falls through to
    // EnsureQSLManagerEntry just like one with an incomplete row.
    bool complete = false;
    bool marked = false;
    m_managerRow->Run({manager}, [&](sqlite3_stmt *stmt) {
        id = sqlite3_column_int64(stmt, 0);
        marked = TNativeStatement::Value(stmt, 1).toString().trimmed() == QLatin1String("1");
        const QString dxcc = TNativeStatement::Value(stmt, 3).toString().trimmed();
        const QString qthDxcc = TNativeStatement::Value(stmt, 4).toString();
        // Complete means a prefix number, a DXCC of its own, and no contradiction with the DXCC of
        // its QTH: "DL" with "DL" or with an empty QTH value passes, "DL" with "F" goes to the
        // upkeep.
        complete =
            sqlite3_column_int(stmt, 2) == 0 && !dxcc.isEmpty() && (qthDxcc.isEmpty() || qthDxcc == dxcc);
        return false;
    });
    if (!complete)
        EnsureQSLManagerEntry(m_log, manager);
    else if (!marked)
        m_markManager->Run({id}, [](sqlite3_stmt *) { return false; });
}

// Returns true when the record was stored. A refused record or a duplicate gives false, as does a
// missing converter; a fault of the database itself or another exception is recorded and then
// thrown on to end the run.
bool TTNKConvUtil::StoreQSO()
{
    if (!m_converter)
        return false;
    bool stored = false;
    {
        // Whatever leaves the record takes its writes back.
        struct TRollBack {
            TTNKConvUtil &Util;
            ~TRollBack() { Util.RollBackRecord(); }
        } rollBack{*this};
        // Emptied before anything can fail, so the guard above cannot act on what an earlier
        // record left.
        m_undo.Clear();
        try {
            CheckRunCache();
            stored = StoreQSOInner();
            // The savepoint's flag is cleared after the release has succeeded. If the release
            // throws, the flag is still set and the guard rolls the savepoint back.
            if (m_undo.Savepoint) {
                m_release->Exec();
                m_undo.Savepoint = false;
            }
            // With an empty undo the guard has nothing to do. A false result of StoreQSOInner
            // passes here too, so that method must make its refusals before its first row write;
            // anything written earlier would stay.
            m_undo.Clear();
            NoteOwnChanges();
        } catch (const tnk::jet::DbError &error) {
            // The kept rows were changed in memory before the write that failed, so they no longer
            // show what the table holds. The guard takes back the database rows after this handler
            // has finished.
            m_run.Clear();
            Reject(error.message());
            if (!RefusesTheRecord(error))
                throw;
        } catch (const std::exception &error) {
            m_run.Clear();
            Reject(QString::fromUtf8(error.what()));
            throw;
        }
    }
    // This stands outside the block so that the guard has already run when the batch may be
    // committed.
    if (stored) {
        ++StoredCount;
        CommitBatch();
    }
    // The window's buttons are answered between records; asking the event loop after every record
    // would cost more than storing it.
    if (!m_sinceEvents.isValid() || m_sinceEvents.hasExpired(20)) {
        QCoreApplication::processEvents();
        // Started after the events were handled, so the next 20 ms count from the end of that work
        // and a slow handler does not trigger another round at once.
        m_sinceEvents.start();
    }
    return stored;
}

// Runs from the guard's destructor, possibly while an exception is passing through, so errors from
// its own statements are logged and not thrown on.
void TTNKConvUtil::RollBackRecord()
{
    // A statement is atomic by itself; the rows a record wrote before the failing one are taken back
    // by hand, newest first: a savepoint for every record would cost as much as its rows.
    if (m_undo.Empty())
        return;
    // The notes are moved out and the member emptied first, so that they are used once even if a
    // statement below fails.
    TRecordUndo undo = std::move(m_undo);
    m_undo.Clear();
    try {
        // This takes back the QSO row and what followed it. The QTH and call-book rows were
        // written before the savepoint was opened, so they are undone one by one below.
        if (undo.Savepoint) {
            m_rollbackTo->Exec();
            m_release->Exec();
        }
        // CallBefore holds the old values together with the mask of the columns that changed.
        // UpdateRow therefore writes exactly those columns back; QTHBefore works the same way.
        if (undo.UpdatedCall != 0)
            UpdateRow(UpdateCall, QStringLiteral("CALLBOOK"), QStringLiteral("C_CALLID"), undo.UpdatedCall,
                      undo.CallBefore);
        if (undo.UpdatedQTH != 0)
            UpdateRow(UpdateQTH, QStringLiteral("PQTH"), QStringLiteral("P_QTHID"), undo.UpdatedQTH,
                      undo.QTHBefore);
        if (undo.InsertedQTH != 0)
            m_deleteQTH->Run({undo.InsertedQTH}, [](sqlite3_stmt *) { return false; });
        if (undo.InsertedCall != 0) {
            m_deleteCall->Run({undo.InsertedCall}, [](sqlite3_stmt *) { return false; });
            // Balances the increment made when StoreQSOInner inserted the call.
            --DBForm().CallBookRowCount;
        }
    } catch (const std::exception &error) {
        // The record's QSO row was not written: what stays are call-book or QTH rows without a QSO.
        qCWarning(lcConvert) << "taking back the rows of a refused record failed:" << error.what();
    }
}

// Returns the analysis of a call as written, worked out once and then kept. The reference points
// into m_analysisStore and ends when the store is cleared, either by the limit below or by
// ResetStatements. SetCall also replaces the state of the shared log key.
TTNKConvUtil::TCallAnalysis &TTNKConvUtil::AnalyseCall(const QString &call)
{
    if (TCallAnalysis *known = m_analyses.value(call))
        return *known;
    // SetCall only analyses: it never asks, so the operator's warning switches stay as they are.
    TTKLogKey &key = LogKey();
    // Bounds the memory of a long run. Map and store go together, because the map points into the
    // store.
    if (m_analyses.size() > RunCallsKept) {
        m_analyses.clear();
        m_analysisStore.clear();
    }
    key.SetCall(call);
    // The map keeps the address of this element, so the store must be a container that leaves its
    // elements in place as it grows.
    TCallAnalysis &analysis = m_analysisStore.emplace_back();
    // Most calls are their own base call: the key's text serves both.
    analysis.BaseCall = key.BaseCall == call && call.size() <= 15 ? call : CutText(key.BaseCall, 15);
    analysis.BaseCallCountry = key.IsBaseCallCountry();
    bool numeric = false;
    // A prefix number that is not a plain integer, or is empty, counts as 0.
    const qint32 prefixNr = key.PrefixNr.toInt(&numeric);
    analysis.PrefixNumber = numeric ? prefixNr : 0;
    analysis.WPX = Shared(CutText(key.WPXPrefix, 6));
    analysis.QTHName = Shared(CutText(key.QTHName, 20));
    m_analyses.insert(call, &analysis);
    return analysis;
}

// Fills analysis.Defaults with the country data of the call on the day of the QSO. The country
// object reports the span of dates with the same result, and the defaults are reused within it:
// with a span from 40000 to 45000, a QSO on day 42000 needs no new lookup, one on day 45001 does.
void TTNKConvUtil::CountryDefaults(TCallAnalysis &analysis, const QString &call, double qsoDate)
{
    if (!analysis.CountryKnown || qsoDate == 0 || qsoDate < analysis.SameFrom || qsoDate > analysis.SameTo) {
        TTKCtryInfo &info = GetCtryInfo();
        analysis.Defaults.Clear();
        // If the call does not lead to exactly one entity, the defaults stay empty and the record
        // keeps its gaps instead of getting a guessed country.
        analysis.OneEntity = info.SetCall(call, qsoDate) == 1;
        if (analysis.OneEntity) {
            TP_QTHRec &defaults = analysis.Defaults;
            defaults.FillFromCountry();
            // in the lengths of the record's fields
            defaults.Region = Shared(CutText(defaults.Region, 30));
            defaults.DXCC = Shared(CutText(defaults.DXCC, 6));
            defaults.WAE = Shared(CutText(defaults.WAE, 8));
            defaults.Continent = Shared(CutText(defaults.Continent, 5));
        }
        // A date of 0 is today's, which changes at midnight.
        analysis.CountryKnown = qsoDate != 0;
        analysis.SameFrom = info.SameResultFrom();
        analysis.SameTo = info.SameResultTo();
    }
}

// Returns an equal text that is already held, if there is one. Copies of a QString share one
// buffer, so values that recur in thousands of rows, such as continents or regions, take memory
// once. When the set is full, new texts are returned as they came.
QString TTNKConvUtil::Shared(const QString &text) const
{
    if (text.isEmpty())
        return text;
    if (const auto known = m_texts.constFind(text); known != m_texts.constEnd())
        return *known;
    if (m_texts.size() < kSharedTexts)
        m_texts.insert(text);
    return text;
}

// Asking the clock costs more than a record: once a run.
QDate TTNKConvUtil::Today()
{
    if (!m_today.isValid())
        m_today = CurrentDateTime().date();
    return m_today;
}

// Tells whether a DXCC can be found for a call-book row that has none: that of its home QTH, or
// else the country the base call has today. The answer decides whether StoreQSOInner calls
// CompleteCallbookRow at all.
bool TTNKConvUtil::CallbookDXCCFound(const QVariant &homeQTH, const TQTHRow &qth, TCallAnalysis &analysis)
{
    const qint64 home = homeQTH.toLongLong();
    if (home > 0) {
        QString dxcc;
        // The QTH just handled is in memory, which saves a query; another home QTH has to be read
        // from PQTH. A missing or null home QTH counts as 0 and skips both.
        if (home == qth.Value(TQTHRow::QTHID).toLongLong()) {
            dxcc = qth.Text(TQTHRow::DXCC);
        } else {
            m_dxccOfQTH->Run({home}, [&](sqlite3_stmt *stmt) {
                dxcc = TNativeStatement::Value(stmt, 0).toString();
                return false;
            });
        }
        if (!dxcc.isEmpty())
            return true;
    }
    // A negative value means not asked yet, 0 no country and 1 a country. The answer is kept with
    // the analysis, so the seam is asked at most once for it.
    if (analysis.HasCountryToday < 0) {
        analysis.HasCountryToday = CountrySeam().DXCCAbbrOfCall(analysis.BaseCall, Today()).isEmpty() ? 0 : 1;
    }
    return analysis.HasCountryToday == 1;
}

// The order of the steps matters. Band, mode and duplicate checks come before the first write,
// because a refusal does not take rows back. Then the QTH row is written, whose id and DXCC the
// call-book row may take over, then the call-book row, and last the LOGBOOK row, which holds the
// ids of both.
bool TTNKConvUtil::StoreQSOInner()
{
    ++RecordCounter;
    TConvData &converter = *m_converter;
    TConvFields &fields = converter.Fields();
    TConvRecord &r = fields.Rec;
    TdbformP &module = DBForm();
    const auto reject = [&](const QString &key) {
        Reject(TranslateText(key));
        return false;
    };

    // A manager is a call: other text ("bureau", an address) would make a call-book row of itself.
    if (!r.QSLMgr.isEmpty() && !LooksLikeCallSign(r.QSLMgr.trimmed())) {
        fields.QSONote.append(QStringLiteral("QSL via = ") + r.QSLMgr.trimmed());
        r.QSLMgr.clear();
    }

    // The call.
    TCallAnalysis &analysis = AnalyseCall(r.Call);
    r.BaseCall = analysis.BaseCall;
    const bool baseCallCountry = analysis.BaseCallCountry;
    if (r.BaseCall.isEmpty())
        return reject(QStringLiteral("invCall"));
    const qint32 prefixNumber = analysis.PrefixNumber;

    // Band and mode.
    TTKBand &bands = GetBandList();
    // The lists do not change during a run: a band or mode once found is known.
    if (r.BandID == 0 || (!m_bandLowFreq.contains(r.BandID) && bands.IndexOfID(r.BandID) < 0)) {
        bool ok = false;
        const double qrg = r.BandText.trimmed().toDouble(&ok);
        // A band text that is a positive number is taken as a frequency and cut to an integer:
        // "7050.5" is looked up as 7050. A text such as "20m" is no number, gives 0 and goes on to
        // AssignBand.
        r.BandID = ok && qrg > 0 ? bands.BandIDOfQRG(qint32(qrg)) : 0;
        if (r.BandID <= 0)
            r.BandID = AssignBand(r.BandText);
        if (r.BandID <= 0)
            return reject(QStringLiteral("Bandangabe Fehlt"));
    }
    TTKMode &modes = GetModeList();
    if (r.ModeID == 0 || (!m_knownModes.contains(r.ModeID) && modes.IndexOfID(r.ModeID) < 0)) {
        if (!r.ModeText.isEmpty())
            r.ModeID = AssignMode(r.ModeText);
        if (r.ModeID <= 0)
            return reject(QStringLiteral("Modeangabe fehlt"));
    }

    // The worked station's call-book row; a known station may already have this QSO.
    bool newCall = false;
    // The analysis remembers its entry to save a search by name. The pointer is used just while
    // the generation is unchanged; once the run cache has been cleared, the entry it pointed to
    // may be gone.
    TRunCall *entry = analysis.RunGeneration == m_run.Generation ? analysis.Run : nullptr;
    if (!entry) {
        // Entries are kept under the upper-case call. The search for a manager's entry at the end
        // of this method has to use the same form.
        const QString callKey = r.BaseCall.toUpper();
        entry = m_run.Find(callKey);
        if (!entry)
            entry = &m_run.Add(callKey);
        analysis.Run = entry;
        analysis.RunGeneration = m_run.Generation;
    }
    // The row is read when the entry is new or its ValuesOf was set to 0 because something else
    // may have changed the row. If the table has no such call, the whole entry is started afresh.
    if (entry->ValuesOf != m_run.ValuesGeneration) {
        newCall = true;
        m_callbookByCall->Run({r.BaseCall}, [&](sqlite3_stmt *) {
            m_callbookByCall->ReadRow(entry->Row.Values,
                                      [this](const QString &text) { return Shared(text); });
            newCall = false;
            return false;
        });
        if (newCall)
            *entry = TRunCall();
        else
            entry->ValuesOf = m_run.ValuesGeneration;
    }
    // Changed where it is kept; the values before a change of a known row go to the record's undo.
    TCallRow &call = entry->Row;
    call.Changed = 0;
    call.SaveTo = newCall ? nullptr : &m_undo.CallBefore;
    // Brings the start to a whole second. The added 1e-6 second stops a rounding loss from costing
    // a full one: 12:00:00 arriving as 43199.9999999 seconds becomes 43200.0000009, is cut to
    // 43200 and gives 0.5 again.
    const qint64 startMs = qint64(std::floor(r.StartTime * 86400.0 + 1e-6)) * 1000;
    const double startTime = double(startMs) / 86400000.0;
    if (newCall) {
        // The values of a new call go straight into Values and leave Changed alone; the mask for
        // the insert is put together further down. The contact's name is preferred, with the
        // record's operator as the fallback.
        const QString opName = !r.OpName.isEmpty() ? r.OpName : r.Operator;
        call.Values.Set(TCallRow::CallID, module.NextCallID());
        call.Values.Set(TCallRow::OpName, TextOrNull(Shared(CutText(opName, 30))));
        call.Values.Set(TCallRow::Note, TextOrNull(fields.CallbookNote.join(QStringLiteral("\r\n"))));
        call.Values.Set(TCallRow::PrefixNr, prefixNumber);
        for (int i = 0; i < 15; ++i)
            call.Values.Set(TCallRow::Special1 + i, TextOrNull(r.Special[size_t(i)]));
        // Written once its QTH and country are known, below.
        // A call the run created has no rows but the run's.
        entry->Created = true;
        // The empty list is complete for a new call, so FindOrCreateQTH needs no query.
        entry->QTHsKnown = true;
    } else {
        bool duplicate = false;
        // For a start at 12:00:00 (0.5) the window runs from 0.49999999 to about 0.50001158. A QSO
        // at 12:00:01 on the same day, band and mode is a duplicate, one at 12:00:02 (about
        // 0.50002315) is not.
        const double from = startTime - kTimeSlack;
        const double to = startTime + kSecond + kTimeSlack;
        // For a call created in this run the entry lists all its QSOs, so memory answers the
        // question. A call that was in the call book before may have older QSOs, which the table
        // alone knows.
        if (entry->Created) {
            duplicate = std::any_of(entry->QSOs.begin(), entry->QSOs.end(), [&](const TRunCall::QSOKey &q) {
                return q.Date == r.QSODate && q.Time >= from && q.Time <= to && q.Band == r.BandID &&
                       q.Mode == r.ModeID;
            });
        } else {
            m_duplicateTest->Run({call.Value(TCallRow::CallID), r.QSODate, from, to, r.BandID, r.ModeID},
                                 [&](sqlite3_stmt *) {
                                     duplicate = true;
                                     return false;
                                 });
        }
        if (duplicate) {
            AddRecordError(TranslateText(QStringLiteral("DUPCALL")));
            ++DuplicateCount;
            return false;
        }
        // Complete the known row.
        if (ColumnTextEmpty(call.Value(TCallRow::OpName)) && (!r.OpName.isEmpty() || !r.Operator.isEmpty()))
            call.Set(TCallRow::OpName, CutText(!r.OpName.isEmpty() ? r.OpName : r.Operator, 30));
        // Awards fill gaps and do not replace what the row already has.
        for (int i = 0; i < 15; ++i) {
            if (!r.Special[size_t(i)].isEmpty() && ColumnTextEmpty(call.Value(TCallRow::Special1 + i)))
                call.Set(TCallRow::Special1 + i, r.Special[size_t(i)]);
        }
        // Notes are different from the other fields: they are added after the existing text on a
        // new line, for each record that brings one.
        if (!fields.CallbookNote.isEmpty()) {
            QString note = call.Text(TCallRow::Note);
            if (!note.isEmpty())
                note += QStringLiteral("\r\n");
            call.Set(TCallRow::Note, note + fields.CallbookNote.join(QStringLiteral("\r\n")));
        }
    }
    if (r.Operator.isEmpty())
        r.Operator = CutText(call.Text(TCallRow::OpName), 30);
    const qint32 callId = call.Value(TCallRow::CallID).toInt();

    // The QSO's own values.
    m_knownModes.insert(r.ModeID);
    auto lowFreq = m_bandLowFreq.constFind(r.BandID);
    if (lowFreq == m_bandLowFreq.constEnd())
        lowFreq = m_bandLowFreq.insert(r.BandID, bands.LowFreqOfID(r.BandID));
    // A frequency that is missing or outside the record's band is replaced by the lower edge of
    // that band, so L_QRG does not contradict L_BANDID.
    qint32 qrg = r.QRG > 0 && QRGFitsBand(r.BandID, r.QRG) ? r.QRG : 0;
    if (qrg == 0)
        qrg = *lowFreq;
    // The handler is called before the country defaults are filled in and before any row of this
    // record is written.
    if (RecordEvent)
        RecordEvent(RecordCounter, converter);

    // Country defaults for what the input left open.
    r.CallID = callId;
    // From here on, empty texts and zeros in the record are filled from the country; values that
    // came with the input stay.
    CountryDefaults(analysis, r.Call, r.QSODate);
    const TP_QTHRec &defaults = analysis.Defaults;
    if (r.Region.isEmpty())
        r.Region = defaults.Region;
    if (r.DXCC.trimmed().isEmpty())
        r.DXCC = defaults.DXCC;
    if (r.WAZ == 0)
        r.WAZ = defaults.WAZ;
    if (r.WAE.isEmpty())
        r.WAE = defaults.WAE;
    if (r.ITU == 0)
        r.ITU = defaults.ITU;
    if (r.TimeDiff == 0)
        r.TimeDiff = defaults.TimeDiff;
    if (r.Continent.isEmpty())
        r.Continent = defaults.Continent;
    // Unlike the fields above, the WPX prefix is taken from the call's analysis even if the input
    // had one.
    r.WPX = analysis.WPX;
    if (r.Locator.isEmpty() && r.Latitude == 0 && r.Longitude == 0) {
        r.Latitude = defaults.Latitude;
        r.Longitude = defaults.Longitude;
    }
    r.QTHName = analysis.QTHName;

    TQTHRow &fresh = m_newQTH;
    int qthIndex = -1;
    TQTHRow &qth = FindOrCreateQTH(*entry, fresh, qthIndex);
    std::vector<TQTHRow> &qths = entry->QTHs;

    // Distance and bearing from the own station.
    double partnerLon = 0;
    double partnerLat = 0;
    // The locator stays as given; its centre is the partner's place for the distance.
    const QString locator = qth.Text(TQTHRow::Locator).trimmed();
    if (!locator.isEmpty())
        LocatorToPosition(locator, partnerLon, partnerLat);
    // Both coordinates at 0 mean that the locator was missing or gave no position, so those of the
    // QTH row are used.
    if (partnerLon == 0 && partnerLat == 0) {
        partnerLon = qth.Number(TQTHRow::Longitude);
        partnerLat = qth.Number(TQTHRow::Latitude);
    }
    int distance = 0;
    double azimuth = 0;
    const TLogDBState &own = m_state;
    // If either station's position is unknown, distance and azimuth stay at 0 and are stored that
    // way.
    if ((partnerLon != 0 || partnerLat != 0) && (own.MyLongitude != 0 || own.MyLatitude != 0))
        DistanceAndBearing(distance, azimuth, partnerLon, partnerLat, own.MyLongitude, own.MyLatitude);

    if (qth.IsNew) {
        InsertRow(InsertQTH, QStringLiteral("PQTH"), qth);
        // Noted after the insert has succeeded: a failed statement leaves no row, so there would
        // be nothing to take back. The other notes in m_undo follow their writes in the same way.
        m_undo.InsertedQTH = r.QTHID;
    } else if (qth.Changed != 0) {
        UpdateRow(UpdateQTH, QStringLiteral("PQTH"), QStringLiteral("P_QTHID"), r.QTHID, qth);
        m_undo.UpdatedQTH = r.QTHID;
    }
    // Remembered because the mark is cleared in the next line. The row is freed of its marks and
    // of its link to m_undo before it is copied into the kept list.
    const bool inserted = qth.IsNew;
    qth.IsNew = false;
    qth.Changed = 0;
    qth.SaveTo = nullptr;
    if (qthIndex >= 0) {
        // changed where it is kept
        qths[size_t(qthIndex)].Values.Compact();
    } else if (qths.empty()) {
        // Here qth refers to the reused member and not to an element of the list, so it stays
        // valid while the vector grows.
        qths.push_back(qth);
    } else {
        // Where the new row sorts among the others is the database's to tell: its collation orders
        // the names.
        qint64 total = -1;
        qint64 before = -1;
        qint64 same = -1;
        if (inserted && !r.QTHName.isEmpty()) {
            m_qthPlace->Run({r.CallID, r.QTHName}, [&](sqlite3_stmt *stmt) {
                total = sqlite3_column_int64(stmt, 0);
                before = sqlite3_column_int64(stmt, 1);
                same = sqlite3_column_int64(stmt, 2);
                return false;
            });
        }
        // The place is used if the name is unique and the table has exactly one row more than the
        // list, so that both describe the same rows. With 2 kept rows, 3 in the table and 1 before
        // the name, the new row goes between the two. In other cases the list is read again for
        // the next record.
        if (same == 1 && total == qint64(qths.size()) + 1 && before >= 0 && before < total)
            qths.insert(qths.begin() + before, qth);
        else
            entry->QTHsKnown = false;
    }

    // Finish the call-book row: a new call's row is written whole, with its prefix number.
    if (qth.Text(TQTHRow::QTHName) == QLatin1String("HomeQTH") && call.Value(TCallRow::QTHID).toInt() == 0)
        call.Set(TCallRow::QTHID, r.QTHID);
    // The call-book row belongs to the base call, so it takes the record's DXCC just when the
    // analysis says that the base call's country applies. A DXCC already stored is kept.
    if (baseCallCountry && call.Text(TCallRow::DXCC).trimmed().isEmpty() && !r.DXCC.isEmpty())
        call.Set(TCallRow::DXCC, r.DXCC);
    // The null test is needed because a null value converts to 0 and would look equal to a prefix
    // number of 0.
    const QVariant &storedPrefix = call.Value(TCallRow::PrefixNr);
    if (storedPrefix.isNull() || storedPrefix.toInt() != prefixNumber)
        call.Set(TCallRow::PrefixNr, prefixNumber);
    if (newCall) {
        // The insert names all columns except QTH id and DXCC, and each of these two if it was set
        // above. There are thus few different masks, and few insert statements to keep.
        call.Changed = kNewCallColumns | (call.Changed & kCallPlaceColumns);
        InsertRow(InsertCall, QStringLiteral("CALLBOOK"), call, &r.BaseCall);
        m_undo.InsertedCall = callId;
        ++module.CallBookRowCount;
    } else if (call.Changed != 0) {
        UpdateRow(UpdateCall, QStringLiteral("CALLBOOK"), QStringLiteral("C_CALLID"), callId, call);
        m_undo.UpdatedCall = callId;
    }
    call.Changed = 0;
    call.SaveTo = nullptr;
    call.Values.Compact();
    // Marks the entry as current, so the next QSO with this call is served from memory.
    entry->ValuesOf = m_run.ValuesGeneration;

    // A complete QSO takes the action the operator's QSL rules give; the partner's QTH id is not known
    // to them yet.
    if (ApplyQSLRules && r.Incomplete == 0) {
        TQSLProposalInput rule;
        rule.FirstQSO = newCall;
        rule.CallID = callId;
        rule.BandID = r.BandID;
        rule.ModeID = r.ModeID;
        rule.MyQTHID = converter.OwnQTHID;
        rule.Manager = r.QSLMgr;
        const QString action = TQSLActionProposal::RuleActionFor(m_log, rule);
        // An empty answer means that no rule applies, and the action that came with the record
        // stays.
        if (!action.isEmpty())
            r.QSLAction = action.left(10);
    }

    // CompleteCallbookRow opens a data set over CALLBOOK. With the prefix number written, all it can add
    // to a row without a DXCC is the DXCC of the row's QTH or today's country of the call: it runs only
    // when there is one.
    const bool completeCallbook = call.Text(TCallRow::DXCC).trimmed().isEmpty() &&
                                  CallbookDXCCFound(call.Value(TCallRow::QTHID), qth, analysis);

    // The QSO.
    const qint32 seqNr = r.QSOSeqNr != 0 ? r.QSOSeqNr : module.NextQSOSeqNr();
    TNativeStatement &insert = *m_insertQSO;
    // All binding helpers advance this one index, so each call below fills the next column of
    // LogbookInsert. Their order and number must match the list there.
    int index = 0;
    const auto number = [&insert, &index](qint64 value) { insert.BindInt(++index, value); };
    const auto real = [&insert, &index](double value) { insert.BindDouble(++index, value); };
    const auto date = [&insert, &index](double value) { insert.BindDateOrNull(++index, value); };
    const auto text = [&insert, &index](const QString &value) { insert.BindText(++index, value); };
    const auto textOrNull = [&insert, &index](const QString &value) {
        insert.BindTextOrNull(++index, value);
    };
    number(module.NextQSONr());
    number(callId);
    date(r.QSODate);
    // The start rounded to the second is stored, the same value the duplicate test used, so that a
    // repeated import finds this row.
    real(startTime);
    number(r.ModeID);
    number(qrg);
    number(r.BandID);
    // L_DURATION receives the end time; without one, the start is written again.
    real(r.EndTime != 0 ? r.EndTime : startTime);
    text(r.Call);
    number(r.QSLReceived);
    number(r.QSLSent);
    textOrNull(r.RSTRcvd);
    textOrNull(r.RSTSent);
    number(r.RcvdNr);
    number(r.SentNr);
    textOrNull(r.QSLAction);
    number(r.QSLCardNr);
    textOrNull(r.LotwStatus);
    textOrNull(r.EqslStatus);
    number(r.EqslReceived);
    number(r.LotwReceived);
    date(r.QSLSentDate);
    date(r.QSLReceivedDate);
    date(r.LotwSentDate);
    date(r.LotwReceivedDate);
    date(r.EqslSentDate);
    date(r.EqslReceivedDate);
    textOrNull(r.Operator);
    textOrNull(fields.QSONote.join(QStringLiteral("\r\n")));
    textOrNull(r.QSLMgr);
    number(seqNr);
    number(r.Incomplete);
    textOrNull(r.SatMode);
    textOrNull(r.SatName);
    textOrNull(r.Spez);
    number(r.QTHID);
    number(converter.OwnQTHID);
    number(converter.OwnCondID);
    number(converter.OwnEventID);
    // L_CONDID gets the fixed value 1.
    number(1);
    number(distance);
    real(azimuth);
    // What may follow the QSO's row writes rows of its own: a savepoint takes those back.
    if (completeCallbook || !r.QSLMgr.isEmpty()) {
        // Opened before the QSO is inserted, so that a failure in the steps after it takes the QSO
        // row back as well.
        m_savepoint->Exec();
        m_undo.Savepoint = true;
    }
    insert.Exec();
    ++module.QSORowCount;
    // The rules' knowledge of the call's QSOs is stale once this one is stored.
    if (ApplyQSLRules)
        QSLInfo().ClearCache();
    // The list is kept just for calls created in this run; for others the duplicate test asks the
    // table.
    if (entry->Created)
        entry->QSOs.push_back({r.QSODate, startTime, r.BandID, r.ModeID});

    if (completeCallbook) {
        tnk::dataset::TDataSet rows;
        OpenCallbookRows(*module.MTNKDB, rows, kCallbookToComplete, {{QStringLiteral("Call"), r.BaseCall}});
        if (!rows.IsEmpty())
            CompleteCallbookRow(*module.MTNKDB, rows, false);
        // The row may have been completed through the data set, past the kept values. With 0 here
        // the next record of the call reads the row again, while the entry's QSOs and QTHs stay.
        entry->ValuesOf = 0;
    }
    if (!r.QSLMgr.isEmpty()) {
        // The change counter shows whether EnsureManager wrote anything. If it did not, the
        // manager's kept row is still right and needs no new reading.
        const qint64 before = sqlite3_total_changes64(m_log.Jet().handle());
        EnsureManager(r.QSLMgr);
        // The manager's own row changed: the run reads it again when the manager is worked.
        if (sqlite3_total_changes64(m_log.Jet().handle()) != before) {
            if (TRunCall *manager = m_run.Find(r.QSLMgr.toUpper()))
                manager->ValuesOf = 0;
        }
    }
    return true;
}
