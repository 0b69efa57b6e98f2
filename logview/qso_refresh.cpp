/*
 * Fills columns of logged QSOs, and of the callbook and QTH rows they point to, from a callbook
 * lookup, the country data and the callsign itself. Run puts a transaction around the work;
 * RunQSOs takes the numbers in order and reloads the two linked rows only when their ids change
 * from one QSO to the next. Values are set in memory and posted at the end of each QSO, so later
 * steps see what earlier ones filled. Unless an option's replace flag is on, its column is written
 * only while empty. Callbook data goes in before country data, which matters where both feed the
 * same column.
 */
#include "logview/qso_refresh.h"

#include "core/db/data_module.h"
#include "country/callsign_analyser.h"
#include "country/country_info.h"
#include "country/locator.h"
#include "platform/jet/connection.h"
#include "qso/callbook.h"

#include <QDate>
#include <QHash>
#include <QVariant>
#include <cmath>

namespace tnk::logview {

namespace {

// One row of a table, read whole, with the columns changed since.
struct TRow {
    explicit TRow(tnk::jet::Connection &log) : Log(log) {}
    // Held by reference, so the connection must outlive the row.
    tnk::jet::Connection &Log;
    QString Table;
    QString Key;
    // -1 until the first Load; RunQSOs compares it to decide whether the loaded row can be used
    // again.
    qint64 Id = -1;
    bool Exists = false;
    QHash<QString, QVariant> Values; // by upper-case column
    // The part of Values that Post still has to write.
    QHash<QString, QVariant> Changed;

    // Changes not yet posted are dropped here, so Post must come before the next Load. When no row
    // has this id, Values stays empty and Post writes nothing.
    void Load(const QString &table, const QString &key, qint64 id)
    {
        Table = table;
        Key = key;
        Id = id;
        Values.clear();
        Changed.clear();
        auto rows = Log.query("select * from " + table + " where " + key + " = :id", {{"id", id}});
        Exists = rows.next();
        if (Exists)
            for (int c = 0; c < rows.columnCount(); ++c)
                Values.insert(rows.columnName(c).toUpper(), rows.value(c));
    }
    // The hash is case-sensitive and its keys are upper case, so column names must be passed in
    // upper case. An unknown column gives an invalid variant, which counts as empty.
    QVariant Get(const QString &column) const { return Values.value(column); }
    QString Text(const QString &column) const { return Get(column).toString().trimmed(); }
    // Writes to both hashes: Values lets later Get and NeedsUpdate calls see the new value,
    // Changed queues it for Post.
    void Set(const QString &column, const QVariant &value)
    {
        Values.insert(column, value);
        Changed.insert(column, value);
    }
    // The column may be written: replace is on or it is empty.
    bool NeedsUpdate(const QString &column, bool replace) const
    {
        return replace || RefreshValueEmpty(Get(column));
    }
    void Post()
    {
        if (!Exists || Changed.isEmpty())
            return;
        // Builds one update for all changed columns, for instance "update PQTH set P_WAZ = :v0,
        // P_ITU = :v1 where P_QTHID = :id". The hash order is arbitrary, but each placeholder is
        // bound in the same pass that names it, so the numbers match.
        QStringList sets;
        tnk::jet::Params params;
        int i = 0;
        for (auto it = Changed.cbegin(); it != Changed.cend(); ++it, ++i) {
            // Column names are ours (fixed in this file), never the operator's.
            sets << it.key() + " = :v" + QString::number(i);
            params.bind("v" + QString::number(i), it.value());
        }
        params.bind("id", Id);
        Log.execute("update " + Table + " set " + sets.join(", ") + " where " + Key + " = :id", params);
        Changed.clear();
    }
};

} // namespace

// Null, blank text and a numeric 0 all count as empty, so a stored 0 gets filled even without
// replace.
bool RefreshValueEmpty(const QVariant &value)
{
    if (value.isNull())
        return true;
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString().trimmed().isEmpty();
    // Tested as floating point because the integer conversion below would turn a longitude of 0.4
    // into 0 and report it as empty.
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble() == 0;
    default:
        return value.toLongLong() == 0;
    }
}

// Decides whether RunQSOs asks the country data at all; an option left out of this list would do
// nothing when it is the only one switched on.
bool TRefreshOptions::AnyCountry() const
{
    return Continent.On || WAE.On || WAZ.On || ITU.On || TimeDiff.On || Coordinates.On || DXCC.On ||
           Region.On;
}

// Without one of these options the callbook is not asked. The three name parts are plain flags
// because they fill one column together and share NameReplace.
bool TRefreshOptions::AnyCallbook() const
{
    return FirstName || MiddleName || FamilyName || City.On || State.On || SubRegion.On || TimeZone.On ||
           Position.On;
}

// WPX and Distance belong to neither group: the prefix comes from the callsign, the distance from
// coordinates.
bool TRefreshOptions::Any() const
{
    return AnyCountry() || AnyCallbook() || WPX.On || Distance.On;
}

// Returns the number of QSOs processed, whether or not a column changed; numbers with no row in
// the log are not counted.
int TQSORefresher::Run(const QStringList &qsoNumbers)
{
    // Written in batches: one commit per QSO would wait for the disk each time. What was posted before
    // a stop or an error is committed all the same.
    const bool batches = !m_log.inTransaction();
    if (batches)
        m_log.beginTransaction();
    try {
        const int done = RunQSOs(qsoNumbers);
        if (batches)
            m_log.commit();
        return done;
    } catch (...) {
        // The transaction may already be closed here, when the error came between the commit of
        // one batch and the start of the next.
        if (batches && m_log.inTransaction())
            m_log.commit();
        throw;
    }
}

int TQSORefresher::RunQSOs(const QStringList &qsoNumbers)
{
    const TRefreshOptions &o = Options;
    TRow qso(m_log), callbook(m_log), qth(m_log);
    TCDCallData record;
    bool found = false;
    int done = 0;
    for (int index = 0; index < qsoNumbers.size(); ++index) {
        // Called with the zero-based index before the QSO is read; false ends the run, and the
        // QSOs done so far still count.
        if (Progress && !Progress(index))
            break;
        qso.Load("LOGBOOK", "L_QSONR", qsoNumbers[index].trimmed().toLongLong());
        if (!qso.Exists)
            continue;
        const QString call = qso.Text("L_CALL");
        TTKLogKey key;
        key.SetCall(call);

        const qint64 callId = qso.Get("L_CALLID").toLongLong();
        // While consecutive QSOs share a callbook id, the row, the record and found stay in use,
        // so a station worked several times in a row is looked up once. The empty table name
        // forces the first load even for an id of -1.
        if (callbook.Id != callId || callbook.Table.isEmpty()) {
            callbook.Load("CALLBOOK", "C_CALLID", callId);
            found = false;
            // A LookUp function set on the refresher takes precedence over the global callbook
            // controller, which may be null.
            const bool canLookUp = LookUp || (CallBookController() && CallBookController()->CanLookUp());
            if (callbook.Exists && canLookUp && o.AnyCallbook()) {
                record.Clear();
                const bool answered =
                    LookUp ? LookUp(call, record) : CallBookController()->LookUp(call, record);
                // An answer for another call is rejected, such as one that lacks the /P of the
                // logged call.
                found = answered && QString(record.Call).compare(call, Qt::CaseInsensitive) == 0;
            }
            if (found && (o.FirstName || o.MiddleName || o.FamilyName) &&
                callbook.NeedsUpdate("C_OP_NAME", o.NameReplace)) {
                QStringList parts;
                auto take = [&parts](bool on, const QString &part) {
                    if (on && !part.trimmed().isEmpty())
                        parts << part.trimmed();
                };
                take(o.FirstName, record.FirstName);
                take(o.MiddleName, record.MiddleName);
                take(o.FamilyName, record.FamilyName);
                // Blank parts were skipped, so no double spaces arise; the name is cut to 80
                // characters.
                const QString name = parts.join(u' ').left(80);
                if (!name.isEmpty())
                    callbook.Set("C_OP_NAME", name);
            }
        }

        const qint64 qthId = qso.Get("L_QTHID").toLongLong();
        if (qth.Id != qthId || qth.Table.isEmpty()) {
            qth.Load("PQTH", "P_QTHID", qthId);
            bool coordinatesNow = false;
            const bool home = qth.Text("P_QTHNAME") == QLatin1String("HomeQTH");
            if (qth.Exists) {
                if (o.WPX.On && qth.NeedsUpdate("P_WPX", o.WPX.Replace) && !key.WPXPrefix.isEmpty())
                    qth.Set("P_WPX", key.WPXPrefix);
                // The callbook's address data is applied only to the row named HomeQTH, and not
                // when the call is portable.
                if (found && !key.IsPortable() && home) {
                    if (o.City.On && qth.NeedsUpdate("P_QTH", o.City.Replace) &&
                        !QString(record.City).isEmpty())
                        qth.Set("P_QTH", QString(record.City));
                    if (o.State.On && qth.NeedsUpdate("P_REGION", o.State.Replace) &&
                        !QString(record.State).isEmpty())
                        qth.Set("P_REGION", QString(record.State));
                    if (o.SubRegion.On && qth.NeedsUpdate("P_SUB_REGION", o.SubRegion.Replace) &&
                        !QString(record.County).isEmpty()) {
                        // State "DE" and county "Kent" give "DE_Kent"; without a state it is just
                        // "Kent".
                        const QString state = QString(record.State).trimmed();
                        qth.Set("P_SUB_REGION", (state.isEmpty() ? QString() : state + u'_') +
                                                    QString(record.County).trimmed());
                    }
                    // 0 is taken as no answer. The sign is turned for storage: 5 becomes -5.
                    if (o.TimeZone.On && qth.NeedsUpdate("P_TIMEDIFF", o.TimeZone.Replace) &&
                        record.TimeZone != 0)
                        qth.Set("P_TIMEDIFF", -record.TimeZone);
                    // P_LONGITUDE alone decides for longitude, latitude and locator, which are
                    // written together so that they keep describing the same place.
                    if (o.Position.On && qth.NeedsUpdate("P_LONGITUDE", o.Position.Replace) &&
                        record.Longitude != 0 && record.Latitude != 0) {
                        QString locator;
                        PositionToLocator(locator, record.Longitude, record.Latitude);
                        qth.Set("P_LONGITUDE", record.Longitude);
                        qth.Set("P_LATITUDE", record.Latitude);
                        qth.Set("P_QTHLOCATOR", locator.left(6));
                        coordinatesNow = true;
                    }
                }
                if (o.AnyCountry()) {
                    TTKCtryInfo &info = GetCtryInfo();
                    const int count = info.SetCall(call, qso.Get("L_DATE").toDouble());
                    if (count > 1 && ChooseDXCC) {
                        QStringList candidates;
                        for (int i = 0; i < count; ++i)
                            if (info.SelectDXCC(int16_t(i)))
                                candidates << info.GetDXCCAbbr();
                        // Collecting the candidates moved the selection, so it goes back to the
                        // first one, which stays in force when ChooseDXCC returns an empty text.
                        // The getters below read the selected entry.
                        info.SelectDXCC(0);
                        const QString chosen = ChooseDXCC(call, candidates, qth.Text("P_DXCC"));
                        if (!chosen.isEmpty())
                            info.SelectDXCCByAbbr(chosen);
                    }
                    if (o.Continent.On && qth.NeedsUpdate("P_CONTINENT", o.Continent.Replace) &&
                        !info.GetContinentAbbr().isEmpty())
                        qth.Set("P_CONTINENT", info.GetContinentAbbr());
                    if (o.WAE.On && qth.NeedsUpdate("P_WAE", o.WAE.Replace) && !info.GetWAE().isEmpty())
                        qth.Set("P_WAE", info.GetWAE());
                    if (o.WAZ.On && qth.NeedsUpdate("P_WAZ", o.WAZ.Replace) && info.GetWAZ() != 0)
                        qth.Set("P_WAZ", info.GetWAZ());
                    if (o.ITU.On && qth.NeedsUpdate("P_ITU", o.ITU.Replace) && info.GetITU() != 0)
                        qth.Set("P_ITU", info.GetITU());
                    // Whole hours only, cut toward zero.
                    const int hours = int(std::trunc(info.GetTimeDiff()));
                    // 5.75 gives 5, while 0.5 gives 0 and writes nothing. A time difference just
                    // taken from the callbook is no longer empty, so it survives unless TimeDiff
                    // has replace on.
                    if (o.TimeDiff.On && qth.NeedsUpdate("P_TIMEDIFF", o.TimeDiff.Replace) && hours != 0)
                        qth.Set("P_TIMEDIFF", hours);
                    // Likewise, a callbook position set above is kept unless Coordinates has
                    // replace on.
                    if (o.Coordinates.On && qth.NeedsUpdate("P_LONGITUDE", o.Coordinates.Replace) &&
                        info.GetLatitude() != 0 && info.GetLongitude() != 0) {
                        QString locator;
                        PositionToLocator(locator, info.GetLongitude(), info.GetLatitude());
                        qth.Set("P_LATITUDE", info.GetLatitude());
                        qth.Set("P_LONGITUDE", info.GetLongitude());
                        qth.Set("P_QTHLOCATOR", locator.left(6));
                        coordinatesNow = true;
                    }
                    if (o.DXCC.On && qth.NeedsUpdate("P_DXCC", o.DXCC.Replace) &&
                        !info.GetDXCCAbbr().isEmpty())
                        qth.Set("P_DXCC", info.GetDXCCAbbr());
                    // Only the text before the first "=" is kept, in upper case: "by=Bavaria"
                    // gives "BY".
                    const QString region = info.GetRegionAbbr().section(u'=', 0, 0).toUpper();
                    // Read after the DXCC step, so a value set there already counts for the test
                    // below.
                    const QString dxcc = qth.Text("P_DXCC");
                    // For these the state comes from the callbook.
                    const bool stateFromCallbook = dxcc == QLatin1String("W") ||
                                                   dxcc == QLatin1String("KL") ||
                                                   dxcc == QLatin1String("KH6");
                    if (o.Region.On && qth.NeedsUpdate("P_REGION", o.Region.Replace) && !region.isEmpty() &&
                        !stateFromCallbook)
                        qth.Set("P_REGION", region);
                }
                // Without replace, a distance is worked out only when coordinates were filled just
                // now and L_DISTANZ is empty.
                if (o.Distance.On && (coordinatesNow || o.Distance.Replace) &&
                    qso.NeedsUpdate("L_DISTANZ", o.Distance.Replace)) {
                    auto own = m_log.query("SELECT My_Latitude,My_Longitude,My_QthLocator from MyQTH where "
                                           "My_QTHID = :ID",
                                           {{"ID", qso.Get("L_MYQTHID")}});
                    if (own.next()) {
                        double latitude = own.value(0).toDouble(), longitude = own.value(1).toDouble();
                        // An own position of 0/0 means none is stored, so it is derived from the
                        // locator; if it is still 0/0, distance and azimuth stay untouched. These
                        // helpers take longitude before latitude.
                        if (latitude == 0 && longitude == 0)
                            LocatorToPosition(own.value(2).toString(), longitude, latitude);
                        if (latitude != 0 || longitude != 0) {
                            int distance = 0;
                            double heading = 0;
                            DistanceAndBearing(distance, heading, qth.Get("P_LONGITUDE").toDouble(),
                                               qth.Get("P_LATITUDE").toDouble(), longitude, latitude);
                            qso.Set("L_DISTANZ", distance);
                            qso.Set("L_AZIMUTH", heading);
                        }
                    }
                }
            }
        }
        // Independent of the options. It uses the callbook name as it stands now, including one
        // set above, cut to 30 characters.
        if (qso.Text("L_OPERATOR").isEmpty() && !callbook.Text("C_OP_NAME").isEmpty())
            qso.Set("L_OPERATOR", callbook.Text("C_OP_NAME").left(30));
        // Rows without changes cost no statement, so posting a linked row again for the next QSO
        // is harmless.
        qso.Post();
        qth.Post();
        callbook.Post();
        ++done;
        // With 1200 QSOs done, this commits after 500 and 1000, and Run commits the last 200. A
        // new transaction is opened at once because Run's closing commit needs one.
        if (done % 500 == 0 && m_log.inTransaction()) {
            m_log.commit();
            m_log.beginTransaction();
        }
    }
    return done;
}

} // namespace tnk::logview
