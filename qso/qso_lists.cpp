// The two QSO lists of the entry (the station's previous QSOs and the QSOs entered in a date range) and
// the frequency a spot of the station is announced on.

#include "core/seams/cluster_seam.h"
#include "core/seams/station_seam.h"
#include "country/band_list.h"
#include "platform/dataset/dataset.h"
#include "qso/entry_support.h"
#include "qso/logging.h"
#include "qso/qso_entry.h"

#include <QScopedValueRollback>

using namespace qso_support;
using tnk::dataset::TDataSet;

qint32 QSONumberOfRow(TDataSet &list)
{
    try {
        if (!list.Active() || list.IsEmpty() || list.RecNo() < 0)
            return -1;
        tnk::dataset::TField *field = list.FindField(S("L_QSONR"));
        if (!field)
            field = list.FindField(S("QSONR"));
        return field ? field->AsInteger() : -1;
    } catch (const std::exception &e) {
        // A list without a current row has no QSO to act on.
        qCInfo(lcQso) << "no QSO number in the list:" << e.what();
        return -1;
    }
}

void TQSOEntry::FillNewQSOList()
{
    if (NewQSOListFilling)
        return;
    const QScopedValueRollback<bool> filling(NewQSOListFilling, true);
    // The dates come from date values, never from typed text.
    const auto jetDate = [](const QDate &date) { return date.toString(S("MM/dd/yyyy")); };
    TDataSet &q = NewQSOQuery();
    q.Close();
    q.SetSQL(BuildQSOListSelect() + S(" WHERE QSO.L_DATE between #") + jetDate(NewQSOFromDate) + S("#") +
             S(" and #") + jetDate(NewQSOToDate) + S("# ") + u'\n' +
             S(" ORDER BY L_Date DESC , L_Time DESC"));
    q.Open();
    NewQSOCount = q.RecordCount();
    emit NewQSOListFilled();
}

void TQSOEntry::RefreshNewQSOList()
{
    if (LogChanged || !NewQSOQuery().Active())
        FillNewQSOList();
    LogChanged = false;
}

QString TQSOEntry::DXAnnounceFrequency()
{
    TStationSeam &station = StationSeam();
    double kHz = 0;
    if (station.TransControlExists() && station.TransEnsureStarted())
        kHz = station.TransGetQRG() / 1000.0;
    if (kHz <= 0) {
        QString mode;
        kHz = station.PSKGetFrequency(&mode);
    }
    if (kHz <= 0) {
        TDataSet &lb = LogBook();
        kHz = Value(lb, "L_QRG").toDouble();
        if (kHz <= 0)
            kHz = GetBandList().LowFreqOfID(IdOf(Value(lb, "L_BANDID")));
    }
    // Not the system's number format: the cluster expects a point whatever the locale.
    return QString::number(kHz, 'f', 1);
}

void TQSOEntry::AnnounceDX()
{
    const QString frequency = DXAnnounceFrequency();
    ClusterSeam().ShowDXAnnounceDialog(Value(LogBook(), "L_CALL").toString().trimmed(), frequency);
}
