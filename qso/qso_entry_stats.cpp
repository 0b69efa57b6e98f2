// The QSO entry and the award statistics: handing the QSO being entered to a statistic check,
// counting saved QSOs, the information table behind an entry field; and turning the antenna.

#include "qso/qso_entry_stats.h"

#include "core/base/dialog_hooks.h"
#include "core/base/settings_file.h"
#include "core/base/text_patterns.h"
#include "core/base/translate.h"
#include "core/seams/station_seam.h"
#include "qso/entry_support.h"
#include "qso/qso_entry.h"

#include <cmath>

using tnk::dataset::TDataSet;

using qso_support::IdOf;
using qso_support::S;

// The settings are held by reference, so they must outlive the panel.
TQSOEntryStats::TQSOEntryStats(TTNKINI &settings) : m_settings(settings) {}

TQSOEntryStats::~TQSOEntryStats() = default;

QString TQSOEntryStats::InfoTableSetting(const QString &field) const
{
    return m_settings.ReadString(S("InfoTables"), field);
}

// A type made of blanks alone counts as no rotor, and TurnRotor then leaves the station untouched.
bool TQSOEntryStats::RotorConfigured() const
{
    return !m_settings.ReadString(S("Rotor"), S("Rotor_Type")).trimmed().isEmpty();
}

// The list entry wins only while RegionIndex lies inside RegionList. With -1, or an index past the
// end of a shorter list, the text falls back to the stored P_REGION.
QString TQSOEntry::RegionBoxText()
{
    if (RegionIndex >= 0 && RegionIndex < RegionList.size())
        return RegionList[RegionIndex];
    return Value(PQTH(), "P_REGION").toString();
}

// Same fallback as RegionBoxText, but LoadStatCheckQTH hands this text on whole, while it cuts the
// region's at the "=".
QString TQSOEntry::DXCCBoxText()
{
    if (DXCCIndex >= 0 && DXCCIndex < DXCCList.size())
        return DXCCList[DXCCIndex];
    return Value(PQTH(), "P_DXCC").toString();
}

// Accepts null, so callers can pass the panel's check without testing it. While Posting is set
// nothing is handed over and the check keeps the values it was last given.
void TQSOEntry::LoadStatCheck(TEntryStatCheck *check)
{
    if (!check || Posting)
        return;
    LoadStatCheckQSO(*check);
    LoadStatCheckQTH(*check);
}

void TQSOEntry::LoadStatCheckQSO(TEntryStatCheck &check)
{
    TDataSet &lb = LogBook();
    check.SetQSONr(IdOf(Value(lb, "L_QSONR")));
    check.SetCall(Value(lb, "L_CALL").toString());
    // After the call, which sets today.
    check.SetQSODate(Value(lb, "L_DATE").toDateTime());
    check.SetModeID(IdOf(Value(lb, "L_MODEID")));
    check.SetBandID(IdOf(Value(lb, "L_BANDID")));
    check.SetQRG(IdOf(Value(lb, "L_QRG")));
    check.SetMyQTHID(IdOf(Value(lb, "L_MyQTHID")));
    check.SetDistance(IdOf(Value(lb, "L_DISTANZ")));
    check.SetAzimuth(Value(lb, "L_AZIMUTH").toDouble());
    for (const char *field : {"L_SAT_Mode", "L_SAT_NAME"})
        check.SetSpecialField(S(field), Value(lb, field).toString());
    check.SetQSLReceived(IdOf(Value(lb, "L_QSL_RECEIVED")));
    check.SetSpecialField(S("L_SPEZ"), Value(lb, "L_SPEZ").toString());
    // These references belong to the station, so they are read from the callbook and not from the
    // logbook row used above.
    for (int i = 1; i <= 15; ++i) {
        const QByteArray field = "C_SP" + QByteArray::number(i);
        check.SetSpecialField(QString::fromLatin1(field), Value(CallBook(), field.constData()).toString());
    }
}

void TQSOEntry::LoadStatCheckQTH(TEntryStatCheck &check)
{
    TDataSet &pqth = PQTH();
    check.SetRegion(RegionBoxText());
    // The box shows "abbreviation=name"; the statistics count the abbreviation.
    const QString held = check.Region();
    // "AB=Name" has its "=" at 2 and leaves "AB". A text without one gives -1 and stays as set
    // above.
    const int eq = held.indexOf(u'=');
    if (eq >= 0)
        check.SetRegion(held.left(eq));
    check.SetContinent(Value(pqth, "P_CONTINENT").toString());
    check.SetDXCC(DXCCBoxText());
    check.SetWPX(Value(pqth, "P_WPX").toString());
    check.SetWAE(Value(pqth, "P_WAE").toString());
    check.SetWAZ(IdOf(Value(pqth, "P_WAZ")));
    check.SetITU(IdOf(Value(pqth, "P_ITU")));
    check.SetLatitude(Value(pqth, "P_LATITUDE").toDouble());
    check.SetLongitude(Value(pqth, "P_LONGITUDE").toDouble());
    check.SetLocator(Value(pqth, "P_QTHLOCATOR").toString());
    check.SetSubRegion(Value(pqth, "P_SUB_REGION").toString());
    check.SetIOTA(Value(pqth, "P_IOTA").toString());
    // The fraction is cut toward zero, not rounded: 5.5 gives 5 and -3.5 gives -3.
    check.SetTimeDiff(qint32(std::trunc(Value(pqth, "P_TIMEDIFF").toDouble())));
    for (int i = 1; i <= 15; ++i) {
        const QByteArray field = "P_DIPL_" + QByteArray::number(i);
        check.SetSpecialField(QString::fromLatin1(field), Value(pqth, field.constData()).toString());
    }
}

// The quick views are refreshed even when there is no check or Posting kept it from being loaded.
void TQSOEntry::UpdateStatisticsAfterSave()
{
    LoadStatCheck(m_statPanel.Check.get());
    QsoEntryServices().RefreshQuickViews();
}

// Loads the check with the current entry, then walks its statistics and returns the table of the
// first one that matches the field and applies. Empty when none does.
QString TQSOEntry::InfoTableOfField(const QString &dataField)
{
    const QString field = dataField.trimmed().left(100);
    // A control without a data field has no statistic, even one whose field is left empty.
    if (!m_statPanel.Check || field.isEmpty())
        return {};
    TEntryStatCheck &check = *m_statPanel.Check;
    LoadStatCheck(&check);
    // A negative index from FirstStat or NextStat ends the walk. StatField, StatApplies and
    // StatDescTable take no index: they speak of the statistic the walk stands on.
    for (int i = check.FirstStat(); i >= 0; i = check.NextStat()) {
        if (check.StatField().trimmed().compare(field, Qt::CaseInsensitive) == 0 && check.StatApplies())
            return check.StatDescTable();
    }
    return {};
}

// ActiveDataField is a callback that may be unset; the empty name used then makes InfoTableOfField
// return empty.
QString TQSOEntry::InfoTableOfActiveField()
{
    return InfoTableOfField(ActiveDataField ? ActiveDataField() : QString());
}

void TQSOEntry::TurnRotor(bool longPath)
{
    if (!m_statPanel.RotorConfigured())
        return;
    const QVariant azimuth = Value(LogBook(), "L_AZIMUTH");
    if (azimuth.isNull() || azimuth.toString().trimmed().isEmpty())
        return;
    TStationSeam &station = StationSeam();
    station.EnsureRotorControl();
    // The heading goes out as whole degrees with the fraction cut: 359.9 is sent as "359".
    station.RotorTurnHeading(QString::number(qint32(std::trunc(azimuth.toDouble()))), longPath);
}
