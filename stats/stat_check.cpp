/*
 * Answers, for the one QSO held in a TSTCheck, whether each statistic counts it and which value or
 * key it has there. Callers fill the values through the setters or LocateCall, move the cursor
 * with FirstStat, NextStat or a Find method, then ask StatApplies and FieldValue about the current
 * statistic. One-condition checks are decided on the held values; other checks run as SQL over a
 * STCHECK row reserved for this checker, which is rewritten first if a value has changed. The row
 * numbers and the shared checker live in one process-wide state, whose destruction order matters.
 */
#include "stats/stat_check.h"

#include "core/base/dialog_hooks.h"
#include "core/base/short_strings.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "country/callsign_analyser.h"
#include "country/country_info.h"
#include "country/mask_matcher.h"
#include "logview/report_query.h"
#include "platform/jet/bounded_statements.h"
#include "stats/logging.h"
#include "stats/variable_stats.h"

#include <cmath>

namespace {

const QStringList &FieldNames()
{
    // The position in this list is the field code: FieldCode returns index + 1, and IsNumericCode
    // and the switch in FieldValue use the resulting numbers. Inserting or moving a name shifts
    // the codes behind it, so new names belong at the end.
    static const QStringList names = [] {
        QStringList all =
            QStringLiteral("L_CALL,L_BANDID,L_QRG,L_MODEID,L_DISTANZ,L_AZIMUTH,P_REGION,P_CONTINENT,"
                           "P_DXCC,P_WPX,P_WAE,P_WAZ,P_ITU,P_LATITUDE,P_LONGITUDE,P_QTHLOCATOR,"
                           "P_SUB_REGION,P_IOTA,L_CONDID,L_SPEZ,P_DIPL_1,P_DIPL_2,P_DIPL_3,P_DIPL_4,"
                           "P_DIPL_5,C_SP1,C_SP2,C_SP3,C_SP4,L_SAT_MODE,L_SAT_NAME,S_KEY")
                .split(u',');
        // The higher numbers follow S_KEY (32) and leave the codes before it alone: P_DIPL_6 to
        // P_DIPL_15 become 33 to 42, C_SP5 to C_SP15 become 43 to 53.
        for (int n = 6; n <= 15; ++n)
            all << QStringLiteral("P_DIPL_%1").arg(n);
        for (int n = 5; n <= 15; ++n)
            all << QStringLiteral("C_SP%1").arg(n);
        return all;
    }();
    return names;
}

// Field codes whose values are numbers: they compare as numbers, not as texts.
bool IsNumericCode(int code)
{
    return (code >= 2 && code <= 6) || (code >= 12 && code <= 15) || code == 19;
}

// Negative, zero or positive as a is below, equal to or above b.
int Compare(const QString &a, const QString &b, bool numeric)
{
    // As texts "14" sorts before "9"; as numbers it is above. If either side does not parse, for
    // example an empty value, both are compared as texts without regard to case.
    if (numeric) {
        bool okA = false, okB = false;
        const double x = a.trimmed().toDouble(&okA);
        const double y = b.trimmed().toDouble(&okB);
        if (okA && okB)
            return x < y ? -1 : (x > y ? 1 : 0);
    }
    return a.compare(b, Qt::CaseInsensitive);
}

// Both forms take a STCHECK row of their own; the row itself stays in the table when given back.
bool EnsureRow(TZDQ_ADOConnection &db, int row)
{
    // The insert runs only when the row is missing, so a row left from an earlier use is taken
    // over with its old values. A database error gives false, and the checker stays not ready.
    try {
        const tnk::jet::Params id{{QStringLiteral("ID"), row}};
        if (db.Scalar(QStringLiteral("Select ID From  STCHECK where ID = :ID"), id).isNull())
            db.Execute(QStringLiteral("Insert Into  STCHECK (ID) Values(:ID)"), id);
        return true;
    } catch (const std::exception &e) {
        qCWarning(lcStats) << "STCHECK row" << row << e.what();
        return false;
    }
}

// The checker goes before the row numbers it gives back.
struct CheckState {
    std::unique_ptr<TSTCheckRows> rows;
    std::unique_ptr<TSTCheck> check;
};

CheckState &CheckStateCell()
{
    // One static holds both pointers, so the member order alone fixes their destruction: check
    // goes first, and its destructor still finds rows. Two separate statics would be destroyed in
    // an order set by which was first used.
    static CheckState state;
    return state;
}

std::unique_ptr<TSTCheckRows> &RowsHolder()
{
    return CheckStateCell().rows;
}

std::unique_ptr<TSTCheck> &CheckHolder()
{
    return CheckStateCell().check;
}

} // namespace

int TSTCheckRows::Take()
{
    // Counting starts at 1 because 0 is the answer for "none free"; bit 0 of the set stays unused.
    // With 1 and 3 taken the result is 2.
    for (int row = 1; row <= kRows; ++row) {
        if (!m_taken.test(size_t(row))) {
            m_taken.set(size_t(row));
            return row;
        }
    }
    return 0;
}

void TSTCheckRows::Give(int row)
{
    // A checker that got no row gives back 0, which the range test ignores.
    if (row >= 1 && row <= kRows)
        m_taken.reset(size_t(row));
}

TSTCheckRows &STCheckRows()
{
    std::unique_ptr<TSTCheckRows> &rows = RowsHolder();
    if (!rows)
        rows = std::make_unique<TSTCheckRows>();
    return *rows;
}

// Living checkers keep the numbers they hold, while the next Take starts again at 1. Call this
// only when no checker is alive, or two of them would write to the same row.
void ResetSTCheckRows()
{
    RowsHolder().reset();
}

TSTCheck::TSTCheck(TZDQ_ADOConnection &db, QObject *owner) : QObject(owner), m_db(db)
{
    m_row = STCheckRows().Take();
    // Past 255 checkers there is no row: this one stays not ready and checks nothing by SQL.
    m_ready = m_row > 0 && EnsureRow(m_db, m_row);
}

TSTCheck::~TSTCheck()
{
    // STCheckRows would create a new pool if the old one has been reset, so the holder is tested
    // first.
    if (RowsHolder())
        STCheckRows().Give(m_row);
}

// The QSO date becomes the current moment, so for a logged QSO SetQSODate must come after this
// call. The base call, cut to 20 characters, is not a column of the row; FieldValue uses it to
// propose a key for a QSO that is not stored yet.
void TSTCheck::SetCall(const QString &call)
{
    set(m_call, call);
    SetQSODate(QDateTime::currentDateTime());
    TTKLogKey &key = LogKey();
    key.SetCall(call);
    m_baseCall = key.BaseCall.left(20);
}

bool TSTCheck::SetSpecialField(const QString &name, const QString &value)
{
    const QString n = name.trimmed().toUpper();
    QString *field = nullptr;
    if (n == QLatin1String("L_SPEZ"))
        field = &m_spez;
    else if (n == QLatin1String("L_SAT_MODE"))
        field = &m_satMode;
    else if (n == QLatin1String("L_SAT_NAME"))
        field = &m_satName;
    else if (n.startsWith(QLatin1String("P_DIPL_")) || n.startsWith(QLatin1String("C_SP"))) {
        // Only P_DIPL_ and C_SP names get here, so the first letter tells them apart. The number
        // starts after 7 or 4 characters: "P_DIPL_12" gives 12 and goes to m_dipl[11].
        const bool dipl = n.startsWith(u'P');
        bool ok = false;
        const int nr = n.mid(dipl ? 7 : 4).toInt(&ok);
        if (ok && nr >= 1 && nr <= 15)
            field = dipl ? &m_dipl[size_t(nr - 1)] : &m_sp[size_t(nr - 1)];
    }
    if (!field)
        return false;
    set(*field, value);
    return true;
}

QString TSTCheck::SpecialField(const QString &name) const
{
    const QString n = name.trimmed().toUpper();
    if (n == QLatin1String("L_SPEZ"))
        return m_spez;
    if (n == QLatin1String("L_SAT_MODE"))
        return m_satMode;
    if (n == QLatin1String("L_SAT_NAME"))
        return m_satName;
    const bool dipl = n.startsWith(QLatin1String("P_DIPL_"));
    if (dipl || n.startsWith(QLatin1String("C_SP"))) {
        // Text that is no number converts to 0, which fails the range test, so such a name gives
        // an empty value.
        const int nr = n.mid(dipl ? 7 : 4).toInt();
        if (nr >= 1 && nr <= 15)
            return dipl ? m_dipl[size_t(nr - 1)] : m_sp[size_t(nr - 1)];
    }
    return {};
}

// The current statistic is not touched, so a cursor position survives the emptying.
void TSTCheck::Clear()
{
    set(m_call, QString());
    m_baseCall.clear();
    for (qint32 *field : {&m_bandID, &m_qrg, &m_modeID, &m_distance, &m_waz, &m_itu, &m_myQTHID})
        set(*field, 0);
    for (double *field : {&m_azimuth, &m_latitude, &m_longitude})
        set(*field, 0.0);
    for (QString *field : {&m_region, &m_continent, &m_dxcc, &m_wpx, &m_wae, &m_locator, &m_subRegion,
                           &m_iota, &m_spez, &m_satMode, &m_satName})
        set(*field, QString());
    for (QString &field : m_dipl)
        set(field, QString());
    for (QString &field : m_sp)
        set(field, QString());
    TimeDiff = 99;
    QSONr = -1;
    // The row is not rewritten for the emptying alone; the old values there are never read, since
    // every check that reads the row writes it first when anything was set since.
    m_changed = false;
}

// An ambiguous call is settled by the QTH stored in the callbook under the name in
// LogKey().QTHName; otherwise the first candidate of the country engine is used. With no candidate
// only the WPX prefix is set and the other country values stay as they were.
void TSTCheck::LocateCall(const QString &call, const QDate &date)
{
    TTKCtryInfo &info = GetCtryInfo();
    int candidates = info.SetCall(call, date);
    SetWPX(LogKey().WPXPrefix);
    if (candidates > 1) {
        try {
            tnk::jet::Query q = m_db.OpenQuery(
                QStringLiteral("select P_DXCC,P_IOTA,P_WAE,P_WAZ,P_ITU,P_LATITUDE,P_LONGITUDE,"
                               "P_REGION,P_CONTINENT from Callbook, PQTH "
                               "where C_Callid = P_CallID and P_QTHName = :qn and C_Call = :call"),
                {{QStringLiteral("qn"), LogKey().QTHName}, {QStringLiteral("call"), call.toUpper()}});
            if (q.next()) {
                // The engine must be switched to the stored country first, since GetDXCCName and
                // GetTimeDiff below are read from it.
                info.SelectDXCCByAbbr(q.value(0).toString());
                if (!m_iota.isEmpty())
                    SetIOTA(q.value(1).toString());
                SetWAE(q.value(2).toString());
                SetWAZ(q.value(3).toInt());
                SetITU(q.value(4).toInt());
                SetLatitude(q.value(5).toDouble());
                SetLongitude(q.value(6).toDouble());
                SetRegion(q.value(7).toString());
                SetContinent(q.value(8).toString());
                SetDXCC(q.value(0).toString());
                CountryName = info.GetDXCCName();
                // Truncation goes toward zero: 5.5 becomes 5 and -3.5 becomes -3.
                TimeDiff = qint16(std::trunc(info.GetTimeDiff()));
                // Zero skips the fallback below. It is set last, so an exception halfway leaves
                // the count above 1 and the engine's values replace the country values already
                // taken from the row.
                candidates = 0;
            }
        } catch (const std::exception &e) {
            // The engine's first candidate stands in for the QTH the log knows.
            qCWarning(lcStats) << "TSTCheck::LocateCall:" << e.what();
        }
    }
    if (candidates > 0) {
        SetRegion(info.GetRegionAbbr());
        SetContinent(info.GetContinentAbbr());
        SetDXCC(info.GetDXCCAbbr());
        SetWAE(info.GetWAE());
        SetWAZ(info.GetWAZ());
        SetITU(info.GetITU());
        SetLatitude(info.GetLatitude());
        SetLongitude(info.GetLongitude());
        CountryName = info.GetDXCCName();
        TimeDiff = qint16(std::trunc(info.GetTimeDiff()));
    }
}

int TSTCheck::FieldCode(const QString &name) const
{
    // indexOf gives -1 for an unknown name, which becomes code 0.
    return int(FieldNames().indexOf(name.trimmed().toUpper())) + 1;
}

// The result is in upper case whatever the case of the held value. S_KEY depends on the current
// statistic as well as on the QSO, so the cursor must be set before asking for it.
QString TSTCheck::FieldValue(const QString &name) const
{
    const int code = FieldCode(name);
    QString value;
    switch (code) {
    case 1:
        value = m_call;
        break;
    case 2:
        value = QString::number(m_bandID);
        break;
    case 3:
        value = QString::number(m_qrg);
        break;
    case 4:
        value = QString::number(m_modeID);
        break;
    case 5:
        value = QString::number(m_distance);
        break;
    case 6:
        value = RealToStr(m_azimuth, 10, 2);
        break;
    case 7:
        value = m_region;
        break;
    case 8:
        value = m_continent;
        break;
    case 9:
        value = m_dxcc;
        break;
    case 10:
        value = m_wpx;
        break;
    case 11:
        value = m_wae;
        break;
    case 12:
        value = QString::number(m_waz);
        break;
    case 13:
        value = QString::number(m_itu);
        break;
    case 14:
        value = RealToStr(m_latitude, 10, 2);
        break;
    case 15:
        value = RealToStr(m_longitude, 10, 2);
        break;
    case 16:
        value = m_locator;
        break;
    case 17:
        value = m_subRegion;
        break;
    case 18:
        value = m_iota;
        break;
    case 19:
        value = QString::number(m_myQTHID);
        break;
    case 32:
        // A logged QSO's key is stored; a spot or a new QSO has only what the call proposes.
        if (QSONr > 0)
            value = GetVarStatListforStat(m_db).KeyByName(QSONr, StatName());
        else if (!m_baseCall.isEmpty())
            value = GetVarStatListforStat(m_db).KeyByCall(m_baseCall, StatName());
        break;
    // An unknown name must be caught here: in the default branch it would index the list at -1.
    case 0:
        break;
    default:
        // Codes 20 to 31 and those from 33 up arrive here; the list turns the code back into the
        // name that SpecialField knows.
        value = SpecialField(FieldNames().at(code - 1));
        break;
    }
    return value.toUpper();
}

void TSTCheck::selectIndex(int index)
{
    m_index = index;
    if (index >= 0 && STCheckStatListExists() && index < GetSTCheckStatList(m_db).Count()) {
        // The definition is copied, so m_stat does not point into the list and stays valid if that
        // list changes. Without a hit it points to m_empty; it is never null, and the Stat getters
        // rely on that.
        m_current = GetSTCheckStatList(m_db).At(index);
        m_stat = &m_current;
    } else {
        m_index = -1;
        m_stat = &m_empty;
    }
}

int TSTCheck::FirstStat()
{
    selectIndex(GetSTCheckStatList(m_db).Count() > 0 ? 0 : -1);
    return m_index;
}

// After the last definition the index becomes -1 and further calls keep it there, so a loop can
// run from FirstStat while the result is not negative.
int TSTCheck::NextStat()
{
    selectIndex(m_index < 0 ? -1 : m_index + 1);
    return m_index;
}

// A failed search also moves the cursor: the empty record becomes current, not the one selected
// before. FindStatByName does the same.
qint32 TSTCheck::FindStatByID(qint32 statID)
{
    const int index = GetSTCheckStatList(m_db).IndexOfID(statID);
    selectIndex(index);
    return index >= 0 ? statID : -1;
}

bool TSTCheck::FindStatByName(const QString &name)
{
    const int index = GetSTCheckStatList(m_db).IndexOfName(name);
    selectIndex(index);
    return index >= 0;
}

QString TSTCheck::ReadStatCheckSQL() const
{
    const qint32 id = m_stat->STATID;
    // The id alone tells the tables apart: private statistics lie below kFirstStandardStatID. A
    // table name cannot be a bound parameter, so it is put into the text.
    const QString table =
        id < kFirstStandardStatID ? QStringLiteral("Priv_Stat") : QStringLiteral("STD_Stat");
    const QVariant value =
        m_db.Scalar(QStringLiteral("select Checksql from %1 where Statid = :ID").arg(table),
                    {{QStringLiteral("ID"), id}});
    return value.toString();
}

bool TSTCheck::simpleCheckApplies(const QString &simpleCheck) const
{
    // The parts are split by semicolons: 0 is the field name, 2 the comparison code, 3 and up the
    // values. With fewer than four parts there is no condition to test and the QSO counts.
    const QStringList parts = simpleCheck.split(u';');
    if (parts.size() < 4)
        return true;
    const int fieldCode = FieldCode(parts.at(0));
    // The whole value, as the statement over the log compares it: the key cut shapes the key only.
    const QString v = FieldValue(parts.at(0));
    const bool numeric = IsNumericCode(fieldCode);
    const QString &value = parts.at(3);
    // For P_WAZ with code 4 and value 9, a held zone 14 gives Compare = 1 and counts; codes 3, 5,
    // 6, 7 and 8 test the same result for at most, unequal, equal, below and above.
    switch (parts.at(2).toInt()) {
    case 1:
        // Any one match is enough. An empty first value is compared and so matches an empty field;
        // later empty parts, as a trailing semicolon leaves them, are skipped.
        for (qsizetype i = 3; i < parts.size(); ++i)
            if ((i == 3 || !parts.at(i).isEmpty()) && Compare(v, parts.at(i), numeric) == 0)
                return true;
        return false;
    case 2: {
        QString mask = value;
        // The SQL wildcards are turned into those of MaskCompare: "DL_A%" becomes "DL=A*".
        mask.replace(u'%', u'*').replace(u'_', u'=');
        return MaskCompare(v, mask) == 0;
    }
    case 3:
        return Compare(v, value, numeric) <= 0;
    case 4:
        return Compare(v, value, numeric) >= 0;
    case 5:
        return Compare(v, value, numeric) != 0;
    case 6:
        return Compare(v, value, numeric) == 0;
    case 7:
        return Compare(v, value, numeric) < 0;
    case 8:
        return Compare(v, value, numeric) > 0;
    default:
        return true;
    }
}

void TSTCheck::writeRow()
{
    // Cleared before the attempt, so after a failed update the row is tried again only once
    // another value has been set.
    m_changed = false;
    try {
        tnk::jet::Params p{
            {QStringLiteral("Call"), m_call},
            {QStringLiteral("BANDID"), m_bandID},
            {QStringLiteral("QRG"), m_qrg},
            {QStringLiteral("MODEID"), m_modeID},
            {QStringLiteral("DISTANZ"), m_distance},
            {QStringLiteral("AZIMUTH"), m_azimuth},
            {QStringLiteral("REGION"), m_region},
            {QStringLiteral("CONTINENT"), m_continent},
            {QStringLiteral("DXCC"), m_dxcc},
            {QStringLiteral("WPX"), m_wpx},
            {QStringLiteral("WAE"), m_wae},
            {QStringLiteral("WAZ"), m_waz},
            {QStringLiteral("ITU"), m_itu},
            // Whole degrees, halves to the even neighbour.
            {QStringLiteral("LATITUDE"), std::nearbyint(m_latitude)},
            {QStringLiteral("LONGITUDE"), std::nearbyint(m_longitude)},
            {QStringLiteral("QTHLOCATOR"), m_locator},
            {QStringLiteral("SUB_REGION"), m_subRegion},
            {QStringLiteral("IOTA"), m_iota},
            {QStringLiteral("CONDID"), m_myQTHID},
            // The log keeps the date without the time of day (L_TIME holds that).
            {QStringLiteral("Date"), m_qsoDate.date()},
            {QStringLiteral("SPEZ"), m_spez},
            {QStringLiteral("SAT_MODE"), m_satMode},
            {QStringLiteral("SAT_NAME"), m_satName},
            {QStringLiteral("ID"), m_row},
        };
        QString special;
        for (int n = 1; n <= 15; ++n) {
            // arg replaces each %1, so one call fills all four places: n = 3 adds ", P_DIPL_3 =
            // :DIPL3, C_SP3 = :SP3". The names bound below must match these, and the leading comma
            // joins the piece to the fixed column list.
            special += QStringLiteral(", P_DIPL_%1 = :DIPL%1, C_SP%1 = :SP%1").arg(n);
            p.bind(QStringLiteral("DIPL%1").arg(n), m_dipl[size_t(n - 1)]);
            p.bind(QStringLiteral("SP%1").arg(n), m_sp[size_t(n - 1)]);
        }
        m_db.Execute(
            QStringLiteral(
                "Update STCHECK Set L_CALL = :Call,L_BANDID = :BANDID,L_QRG = :QRG,L_MODEID = :MODEID,"
                "L_DISTANZ = :DISTANZ,L_AZIMUTH = :AZIMUTH,"
                "P_REGION = :REGION,P_CONTINENT= :CONTINENT,P_DXCC = :DXCC,P_WPX = :WPX,P_WAE = :WAE,"
                "P_WAZ = :WAZ,P_ITU = :ITU,"
                "P_LATITUDE = :LATITUDE,P_LONGITUDE= :LONGITUDE,P_QTHLOCATOR= :QTHLOCATOR,"
                "P_SUB_REGION= :SUB_REGION,P_IOTA = :IOTA, L_CONDID = :CONDID, L_Date = :Date, "
                "L_SPEZ = :SPEZ, L_SAT_MODE = :SAT_MODE, L_SAT_NAME = :SAT_NAME") +
                special + QStringLiteral(" Where ID = :ID"),
            p);
    } catch (const std::exception &e) {
        // The check then reads the row's old values; it says no more than that QSO would.
        qCWarning(lcStats) << "TSTCheck: STCHECK row not written:" << e.what();
    }
}

// The cheapest decisions come first: an inactive or refused statistic never counts, a simple check
// needs no database row, and an active statistic without any check counts every QSO. Only then is
// SQL used, and there a failure means "does not count".
bool TSTCheck::StatApplies()
{
    if (!STCheckStatListExists() || GetSTCheckStatList(m_db).Count() == 0 || !m_stat->Active ||
        m_stat->Refused)
        return false;
    if (!m_stat->SimpleCheck.isEmpty())
        return simpleCheckApplies(m_stat->SimpleCheck);
    const QString sql = m_stat->CheckSQL;
    if (sql.isEmpty())
        return true;
    // The test is exact: upper case and one blank after SELECT. The simple checks above do not
    // need m_ready, so they also work for a checker without a row.
    if (!m_ready || !sql.startsWith(QLatin1String("SELECT ")) || m_stoppedChecks.contains(m_stat->STATID))
        return false;
    try {
        // Going through many statistics for one QSO writes the row once, as writeRow clears the
        // mark.
        if (m_changed)
            writeRow();
        // The row's own condition binds around the whole check, whatever its ANDs and ORs.
        QString query = sql;
        // For row 3, "SELECT ID FROM STCHECK WHERE P_WAZ=14 OR P_WAZ=15" is cut at 22 and resumed
        // at 29, past the 7 characters of " WHERE ", giving "WHERE (P_WAZ=14 OR P_WAZ=15) AND
        // STCHECK.ID = 3". Without the brackets AND would bind first, and zone 14 in another
        // checker's row would match.
        const qsizetype where = query.indexOf(QLatin1String(" WHERE "));
        const QString row = QStringLiteral("STCHECK.ID = ") + QString::number(m_row);
        if (where >= 0)
            query = query.left(where) + QStringLiteral(" WHERE (") + query.mid(where + 7) +
                    QStringLiteral(") AND ") + row;
        else
            query += QStringLiteral(" WHERE ") + row;
        TZDQ_ADOConnection &db = m_db;
        // The check comes from a definition that may have been imported: it may only read.
        if (const QString problem = tnk::logview::PlainSelectProblem(db.Jet(), query); !problem.isEmpty()) {
            // The text examined is the completed query, row condition included, which is the same
            // text OpenQuery gets.
            qCWarning(lcStats) << "check SQL of" << m_stat->NAME << "refused:" << problem;
            return false;
        }
        // The object needs a name to live until the end of the block; it is made before the query
        // and so outlives it.
        tnk::jet::BoundedStatements bounded(
            db.Jet(), TranslateText(QStringLiteral("Statistik %1 wird geprüft")).arg(m_stat->NAME));
        tnk::jet::Query q = db.OpenQuery(query);
        // Whether a row comes back is the whole answer; its columns are not read.
        return q.next();
    } catch (const tnk::jet::StatementStopped &e) {
        // A check stopped once would stop the entry at every QSO: this check object runs it no more.
        m_stoppedChecks.insert(m_stat->STATID);
        qCWarning(lcStats) << "check SQL of" << m_stat->NAME << "stopped:" << e.message();
        // The operator sees this once per statistic and checker, because the id noted above makes
        // later calls return early. Clear does not forget it; a new checker starts without it.
        ShowErrorMessage(m_stat->NAME + QStringLiteral(": ") + e.message());
        return false;
    } catch (const std::exception &e) {
        // Unlike a stopped check, a failed one is not remembered and runs again at the next call.
        qCDebug(lcStats) << "check SQL of" << m_stat->NAME << "failed:" << e.what();
        return false;
    }
}

// db counts only when the checker is made; later calls return the same one whatever they pass. The
// checker keeps a reference, so to change the log call FreeSTCheck first, and db must outlive the
// checker.
TSTCheck &GetSTCheck(TZDQ_ADOConnection &db)
{
    std::unique_ptr<TSTCheck> &check = CheckHolder();
    if (!check)
        check = std::make_unique<TSTCheck>(db);
    return *check;
}

// The destructor gives the row number back. References obtained from GetSTCheck are invalid
// afterwards.
void FreeSTCheck()
{
    CheckHolder().reset();
}
