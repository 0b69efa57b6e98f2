#include "convert/conv_util.h"

#include "convert/logging.h"
#include "convert/native_select.h"
#include "core/base/program_environment.h"
#include "core/base/translate.h"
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

#include <cmath>

namespace {

// What CompleteCallbookRow reads and may write.
const QString kCallbookToComplete =
    QStringLiteral("select C_CALLID, C_CALL, C_QTHID, C_DXCC, C_PrefixNR from CallBook where C_Call = :Call");

const double kSecond = 1.0 / 86400.0;
// Times written elsewhere may differ from ours in the last bits of the day fraction.
const double kTimeSlack = 1e-8;

QVariant TextOrNull(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

QVariant DateOrNull(double date)
{
    return date > 0 ? QVariant(date) : QVariant();
}

// Inserts a row of named column values.
void InsertRow(const QString &table, const QStringList &columns, const QVariantList &values)
{
    QString sql = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") +
                  columns.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (?");
    for (int i = 1; i < columns.size(); ++i)
        sql += QStringLiteral(", ?");
    sql += QLatin1Char(')');
    MainConnection().Execute(sql, tnk::jet::Params::positional(values));
}

// Writes the changed columns (names of the table's own, never outside text) of one row.
void UpdateRow(const QString &table, const QString &keyColumn, const QVariant &key,
               const QStringList &columns, const std::function<QVariant(const QString &)> &valueOf)
{
    if (columns.isEmpty())
        return;
    QString sql = QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ");
    tnk::jet::Params params;
    for (int i = 0; i < columns.size(); ++i) {
        if (i > 0)
            sql += QStringLiteral(", ");
        sql += columns[i] + QStringLiteral(" = ?");
        params.add(valueOf(columns[i]));
    }
    sql += QStringLiteral(" WHERE ") + keyColumn + QStringLiteral(" = ?");
    params.add(key);
    MainConnection().Execute(sql, params);
}

// Column names built once: the import asks for them 30 times a record.
QStringList NumberedNames(const char *prefix)
{
    QStringList names;
    for (int i = 1; i <= 15; ++i)
        names.append(QLatin1String(prefix) + QString::number(i));
    return names;
}

const QString &Award(int i)
{
    static const QStringList names = NumberedNames("P_DIPL_");
    return names[i];
}

const QString &Special(int i)
{
    static const QStringList names = NumberedNames("C_SP");
    return names[i];
}

// The CALLBOOK row of the QSO: its values and what changed.
struct TCallRow {
    QMap<QString, QVariant> Values;
    QStringList Changed;
    QVariant Value(const QString &c) const { return Values.value(c.toUpper()); }
    QString Text(const QString &c) const { return Value(c).toString(); }
    void Set(const QString &c, const QVariant &v)
    {
        Values.insert(c.toUpper(), v);
        if (!Changed.contains(c.toUpper()))
            Changed.append(c.toUpper());
    }
};

// CompleteCallbookRow opens a data set over CALLBOOK. With the prefix number written, all it can add
// to a row without a DXCC is the DXCC of the row's QTH or today's country of the call: the import calls
// it only when there is one.
bool CallbookDXCCFound(const TCallRow &call, const TQTHRow &qth, qint32 qthId, const QString &baseCall)
{
    const qint64 home = call.Value(QStringLiteral("C_QTHID")).toLongLong();
    if (home > 0) {
        const QString dxcc = home == qthId
                                 ? qth.Text(QStringLiteral("P_DXCC"))
                                 : MainConnection()
                                       .Scalar(QStringLiteral("select P_DXCC from PQTH where P_QTHID = :ID"),
                                               {{QStringLiteral("ID"), home}})
                                       .toString();
        if (!dxcc.isEmpty())
            return true;
    }
    return !CountrySeam().DXCCAbbrOfCall(baseCall, CurrentDateTime().date()).isEmpty();
}

// Savepoint statements go through the connection's statement cache: prepared once.
class TSavepoint {
public:
    TSavepoint() { MainConnection().Execute(QStringLiteral("SAVEPOINT conv_record")); }
    void Release()
    {
        MainConnection().Execute(QStringLiteral("RELEASE conv_record"));
        m_done = true;
    }
    ~TSavepoint()
    {
        if (m_done)
            return;
        try {
            TZDQ_ADOConnection &db = MainConnection();
            db.Execute(QStringLiteral("ROLLBACK TO conv_record"));
            db.Execute(QStringLiteral("RELEASE conv_record"));
        } catch (const std::exception &error) {
            qCWarning(lcConvert) << "rolling a record back failed:" << error.what();
        }
    }

private:
    bool m_done = false;
};

} // namespace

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
    if (info.RegionCount() == 1)
        Region = info.GetRegionAbbr().left(30);
}

bool TTNKConvUtil::QTHMatches(const TQTHRow &row) const
{
    const TConvRecord &r = m_converter->Fields().Rec;
    for (int i = 0; i < 15; ++i) {
        if (row.Text(Award(i)) != r.Award[size_t(i)])
            return false;
    }
    const std::pair<const char *, const QString *> texts[] = {{"P_IOTA", &r.IOTA},
                                                              {"P_CONTINENT", &r.Continent},
                                                              {"P_SUB_REGION", &r.SubRegion},
                                                              {"P_DXCC", &r.DXCC},
                                                              {"P_QTHLOCATOR", &r.Locator},
                                                              {"P_REGION", &r.Region},
                                                              {"P_WAE", &r.WAE},
                                                              {"P_WPX", &r.WPX}};
    for (const auto &[column, value] : texts) {
        const QString stored = row.Text(QString::fromLatin1(column));
        if (!stored.isEmpty() && !value->isEmpty() && stored != *value)
            return false;
    }
    const auto differs = [](double a, double b) { return a != 0 && b != 0 && a != b; };
    if (differs(row.Number(QStringLiteral("P_ITU")), r.ITU) ||
        differs(row.Number(QStringLiteral("P_WAZ")), r.WAZ))
        return false;
    if (differs(row.Number(QStringLiteral("P_LATITUDE")), r.Latitude) ||
        differs(row.Number(QStringLiteral("P_LONGITUDE")), r.Longitude))
        return false;
    const QString qth = row.Text(QStringLiteral("P_QTH"));
    return qth.isEmpty() || qth == r.QTH || r.QTH.isEmpty();
}

bool TTNKConvUtil::CopyQTHFields(TQTHRow &row) const
{
    const TConvRecord &r = m_converter->Fields().Rec;
    bool copied = false;
    const auto text = [&](const QString &column, const QString &value) {
        if (value.isEmpty())
            return;
        if (row.IsNew || row.Text(column) != value)
            row.Set(column, value);
        copied = true;
    };
    const auto number = [&](const QString &column, double value) {
        if (value == 0)
            return;
        if (row.IsNew || row.Number(column) != value)
            row.Set(column, value);
        copied = true;
    };
    text(QStringLiteral("P_CONTINENT"), r.Continent);
    for (int i = 0; i < 15; ++i)
        text(Award(i), r.Award[size_t(i)]);
    text(QStringLiteral("P_DXCC"), r.DXCC);
    if (!r.IOTA.isEmpty())
        text(QStringLiteral("P_IOTA"), CutText(FormatIOTARef(r.IOTA), 10));
    text(QStringLiteral("P_QTHLOCATOR"), r.Locator.trimmed());
    text(QStringLiteral("P_QTH"), r.QTH);
    text(QStringLiteral("P_REGION"), r.Region);
    text(QStringLiteral("P_SUB_REGION"), r.SubRegion);
    text(QStringLiteral("P_WAE"), r.WAE);
    text(QStringLiteral("P_WPX"), r.WPX);
    number(QStringLiteral("P_ITU"), r.ITU);
    number(QStringLiteral("P_WAZ"), r.WAZ);
    number(QStringLiteral("P_LATITUDE"), r.Latitude);
    number(QStringLiteral("P_LONGITUDE"), r.Longitude);
    number(QStringLiteral("P_TIMEDIFF"), r.TimeDiff);
    return copied;
}

void TTNKConvUtil::FindOrCreateQTH(TQTHRow &row)
{
    TConvRecord &r = m_converter->Fields().Rec;
    QStringList names;
    bool found = false;
    m_qthsOfCall->Run({r.CallID}, [&](sqlite3_stmt *) {
        TQTHRow candidate;
        m_qthsOfCall->ReadRow(candidate.Values);
        names.append(candidate.Text(QStringLiteral("P_QTHNAME")));
        r.QTHID = candidate.Value(QStringLiteral("P_QTHID")).toInt();
        if (!QTHMatches(candidate))
            return true;
        CopyQTHFields(candidate);
        row = candidate;
        r.QTHName = CutText(row.Text(QStringLiteral("P_QTHNAME")), 20);
        r.Locator = CutText(row.Text(QStringLiteral("P_QTHLOCATOR")), 6);
        r.Longitude = row.Number(QStringLiteral("P_LONGITUDE"));
        r.Latitude = row.Number(QStringLiteral("P_LATITUDE"));
        found = true;
        return false;
    });
    if (found)
        return;
    // None fits: a new QTH under a name the call does not use yet.
    QString name = r.QTHName;
    const auto taken = [&names](const QString &n) { return names.contains(n, Qt::CaseInsensitive); };
    if (taken(name)) {
        int suffix = 1;
        while (taken(r.QTHName + QString::number(suffix)))
            ++suffix;
        name = r.QTHName + QString::number(suffix);
    }
    r.QTHName = CutText(name, 20);
    row = TQTHRow();
    row.IsNew = true;
    CopyQTHFields(row);
    row.Set(QStringLiteral("P_QTHNAME"), r.QTHName);
    row.Set(QStringLiteral("P_CALLID"), r.CallID);
    if (r.SourceInd != 0)
        row.Set(QStringLiteral("P_SOURCEIND"), r.SourceInd);
    r.QTHID = DBForm().NextQTHID();
    row.Set(QStringLiteral("P_QTHID"), r.QTHID);
}

bool TTNKConvUtil::StoreQSO()
{
    if (!m_converter)
        return false;
    TSavepoint savepoint;
    bool stored = false;
    try {
        stored = StoreQSOInner();
        savepoint.Release();
    } catch (const std::exception &error) {
        ++RejectedCount;
        AddRecordError(QString::fromUtf8(error.what()));
        throw;
    }
    if (stored) {
        ++StoredCount;
        CommitBatch();
    }
    QCoreApplication::processEvents();
    return stored;
}

bool TTNKConvUtil::StoreQSOInner()
{
    QCoreApplication::processEvents();
    ++RecordCounter;
    TConvData &converter = *m_converter;
    TConvFields &fields = converter.Fields();
    TConvRecord &r = fields.Rec;
    TdbformP &module = DBForm();
    const auto reject = [&](const QString &key) {
        AddRecordError(TranslateText(key));
        ++RejectedCount;
        return false;
    };

    // The call.
    TTKLogKey &key = LogKey();
    key.WarnOnSet = false;
    key.WarnOnCheck = false;
    key.SetCall(r.Call);
    r.BaseCall = CutText(key.BaseCall, 15);
    const bool baseCallCountry = key.IsBaseCallCountry();
    if (r.BaseCall.isEmpty())
        return reject(QStringLiteral("invCall"));
    bool numeric = false;
    const qint32 prefixNr = key.PrefixNr.toInt(&numeric);
    const qint32 prefixNumber = numeric ? prefixNr : 0;

    // Band and mode.
    TTKBand &bands = GetBandList();
    if (r.BandID == 0 || bands.IndexOfID(r.BandID) < 0) {
        bool ok = false;
        const double qrg = r.BandText.trimmed().toDouble(&ok);
        r.BandID = ok && qrg > 0 ? bands.BandIDOfQRG(qint32(qrg)) : 0;
        if (r.BandID <= 0)
            r.BandID = AssignBand(r.BandText);
        if (r.BandID <= 0)
            return reject(QStringLiteral("Bandangabe Fehlt"));
    }
    TTKMode &modes = GetModeList();
    if (r.ModeID == 0 || modes.IndexOfID(r.ModeID) < 0) {
        if (!r.ModeText.isEmpty())
            r.ModeID = AssignMode(r.ModeText);
        if (r.ModeID <= 0)
            return reject(QStringLiteral("Modeangabe fehlt"));
    }

    // The worked station's call-book row; a known station may already have this QSO.
    TCallRow call;
    m_callbookByCall->Run({r.BaseCall}, [&](sqlite3_stmt *) {
        m_callbookByCall->ReadRow(call.Values);
        return false;
    });
    const bool newCall = call.Values.isEmpty();
    const qint64 startMs = qint64(std::floor(r.StartTime * 86400.0 + 1e-6)) * 1000;
    const double startTime = double(startMs) / 86400000.0;
    if (newCall) {
        const QString opName = !r.OpName.isEmpty() ? r.OpName : r.Operator;
        const qint32 callId = module.NextCallID();
        QStringList columns = {QStringLiteral("C_CALLID"), QStringLiteral("C_CALL"),
                               QStringLiteral("C_OP_NAME"), QStringLiteral("C_NOTE"),
                               QStringLiteral("C_PrefixNR")};
        QVariantList values = {callId, r.BaseCall, TextOrNull(CutText(opName, 30)),
                               TextOrNull(fields.CallbookNote.join(QStringLiteral("\r\n"))), prefixNumber};
        for (int i = 0; i < 15; ++i) {
            columns.append(Special(i));
            values.append(TextOrNull(r.Special[size_t(i)]));
        }
        InsertRow(QStringLiteral("CALLBOOK"), columns, values);
        ++module.CallBookRowCount;
        for (int i = 0; i < columns.size(); ++i)
            call.Values.insert(columns[i].toUpper(), values[i]);
    } else {
        bool duplicate = false;
        m_duplicateTest->Run({call.Value("C_CALLID"), r.QSODate, startTime - kTimeSlack,
                              startTime + kSecond + kTimeSlack, r.BandID, r.ModeID},
                             [&](sqlite3_stmt *) {
                                 duplicate = true;
                                 return false;
                             });
        if (duplicate) {
            AddRecordError(TranslateText(QStringLiteral("DUPCALL")));
            ++DuplicateCount;
            return false;
        }
        // Complete the known row.
        if (call.Text("C_OP_NAME").isEmpty() && (!r.OpName.isEmpty() || !r.Operator.isEmpty()))
            call.Set(QStringLiteral("C_OP_NAME"), CutText(!r.OpName.isEmpty() ? r.OpName : r.Operator, 30));
        for (int i = 0; i < 15; ++i) {
            if (call.Text(Special(i)).isEmpty() && !r.Special[size_t(i)].isEmpty())
                call.Set(Special(i), r.Special[size_t(i)]);
        }
        if (!fields.CallbookNote.isEmpty()) {
            QString note = call.Text("C_NOTE");
            if (!note.isEmpty())
                note += QStringLiteral("\r\n");
            call.Set(QStringLiteral("C_NOTE"), note + fields.CallbookNote.join(QStringLiteral("\r\n")));
        }
    }
    if (r.Operator.isEmpty())
        r.Operator = CutText(call.Text("C_OP_NAME"), 30);
    const qint32 callId = call.Value("C_CALLID").toInt();

    // The QSO's own values.
    qint32 qrg = bands.BandIDOfQRG(r.QRG) == r.BandID ? r.QRG : 0;
    if (qrg == 0)
        qrg = bands.LowFreqOfID(r.BandID);
    if (RecordEvent)
        RecordEvent(RecordCounter, converter);

    // Country defaults for what the input left open.
    m_defaults.Clear();
    r.CallID = callId;
    if (GetCtryInfo().SetCall(r.Call, r.QSODate) == 1)
        m_defaults.FillFromCountry();
    if (r.Region.isEmpty())
        r.Region = CutText(m_defaults.Region, 30);
    if (r.DXCC.trimmed().isEmpty())
        r.DXCC = CutText(m_defaults.DXCC, 6);
    if (r.WAZ == 0)
        r.WAZ = m_defaults.WAZ;
    if (r.WAE.isEmpty())
        r.WAE = CutText(m_defaults.WAE, 8);
    if (r.ITU == 0)
        r.ITU = m_defaults.ITU;
    if (r.TimeDiff == 0)
        r.TimeDiff = m_defaults.TimeDiff;
    if (r.Continent.isEmpty())
        r.Continent = CutText(m_defaults.Continent, 5);
    r.WPX = CutText(key.WPXPrefix, 6);
    if (r.Locator.isEmpty() && r.Latitude == 0 && r.Longitude == 0) {
        r.Latitude = m_defaults.Latitude;
        r.Longitude = m_defaults.Longitude;
    }
    r.QTHName = CutText(key.QTHName, 20);

    TQTHRow qth;
    FindOrCreateQTH(qth);

    // Distance and bearing from the own station.
    double partnerLon = 0;
    double partnerLat = 0;
    const QString locator = qth.Text(QStringLiteral("P_QTHLOCATOR")).trimmed();
    if (!locator.isEmpty()) {
        LocatorToPosition(locator, partnerLon, partnerLat);
        if (partnerLon != 0 || partnerLat != 0) {
            QString normal;
            PositionToLocator(normal, partnerLon, partnerLat);
            if (normal != qth.Text(QStringLiteral("P_QTHLOCATOR")))
                qth.Set(QStringLiteral("P_QTHLOCATOR"), normal.left(6));
        }
    }
    if (partnerLon == 0 && partnerLat == 0) {
        partnerLon = qth.Number(QStringLiteral("P_LONGITUDE"));
        partnerLat = qth.Number(QStringLiteral("P_LATITUDE"));
    }
    int distance = 0;
    double azimuth = 0;
    const TLogDBState &own = LogDBState();
    if ((partnerLon != 0 || partnerLat != 0) && (own.MyLongitude != 0 || own.MyLatitude != 0))
        DistanceAndBearing(distance, azimuth, partnerLon, partnerLat, own.MyLongitude, own.MyLatitude);

    if (qth.IsNew) {
        InsertRow(QStringLiteral("PQTH"), qth.Changed, [&] {
            QVariantList v;
            for (const QString &c : qth.Changed)
                v.append(qth.Value(c));
            return v;
        }());
    } else {
        UpdateRow(QStringLiteral("PQTH"), QStringLiteral("P_QTHID"), r.QTHID, qth.Changed,
                  [&](const QString &c) { return qth.Value(c); });
    }

    // Finish the call-book row.
    if (qth.Text(QStringLiteral("P_QTHNAME")) == QLatin1String("HomeQTH") &&
        call.Value("C_QTHID").toInt() == 0)
        call.Set(QStringLiteral("C_QTHID"), r.QTHID);
    if (baseCallCountry && call.Text("C_DXCC").trimmed().isEmpty() && !r.DXCC.isEmpty())
        call.Set(QStringLiteral("C_DXCC"), r.DXCC);
    if (call.Value("C_PrefixNR").isNull() || call.Value("C_PrefixNR").toInt() != prefixNumber)
        call.Set(QStringLiteral("C_PrefixNR"), prefixNumber);
    if (newCall) {
        // Columns the insert already wrote need no second write.
        call.Changed.removeIf([](const QString &c) { return c == QLatin1String("C_PREFIXNR"); });
    }
    UpdateRow(QStringLiteral("CALLBOOK"), QStringLiteral("C_CALLID"), callId, call.Changed,
              [&](const QString &c) { return call.Value(c); });

    // The QSO.
    const qint32 seqNr = r.QSOSeqNr != 0 ? r.QSOSeqNr : module.NextQSOSeqNr();
    QStringList columns = {"L_QSONR",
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
                           "L_AZIMUTH"};
    const QVariantList values = {module.NextQSONr(),
                                 callId,
                                 DateOrNull(r.QSODate),
                                 startTime,
                                 r.ModeID,
                                 qrg,
                                 r.BandID,
                                 r.EndTime != 0 ? r.EndTime : startTime,
                                 r.Call,
                                 r.QSLReceived,
                                 r.QSLSent,
                                 TextOrNull(r.RSTRcvd),
                                 TextOrNull(r.RSTSent),
                                 r.RcvdNr,
                                 r.SentNr,
                                 TextOrNull(r.QSLAction),
                                 r.QSLCardNr,
                                 TextOrNull(r.LotwStatus),
                                 TextOrNull(r.EqslStatus),
                                 r.EqslReceived,
                                 r.LotwReceived,
                                 DateOrNull(r.QSLSentDate),
                                 DateOrNull(r.QSLReceivedDate),
                                 DateOrNull(r.LotwSentDate),
                                 DateOrNull(r.LotwReceivedDate),
                                 DateOrNull(r.EqslSentDate),
                                 DateOrNull(r.EqslReceivedDate),
                                 TextOrNull(r.Operator),
                                 TextOrNull(fields.QSONote.join(QStringLiteral("\r\n"))),
                                 TextOrNull(r.QSLMgr),
                                 seqNr,
                                 r.Incomplete,
                                 TextOrNull(r.SatMode),
                                 TextOrNull(r.SatName),
                                 TextOrNull(r.Spez),
                                 r.QTHID,
                                 converter.OwnQTHID,
                                 converter.OwnCondID,
                                 converter.OwnEventID,
                                 1,
                                 distance,
                                 azimuth};
    InsertRow(QStringLiteral("LOGBOOK"), columns, values);
    ++module.QSORowCount;

    if (call.Text("C_DXCC").trimmed().isEmpty() && CallbookDXCCFound(call, qth, r.QTHID, r.BaseCall)) {
        tnk::dataset::TDataSet rows;
        OpenCallbookRows(rows, kCallbookToComplete, {{QStringLiteral("Call"), r.BaseCall}});
        if (!rows.IsEmpty())
            CompleteCallbookRow(rows, false);
    }
    if (!r.QSLMgr.isEmpty())
        EnsureQSLManagerEntry(r.QSLMgr);
    return true;
}
