/*
 * Fills the program-wide statistic check, either from a spotted call or from a logged QSO, and
 * passes what it holds to the open statistic windows. CheckSpot and LoadQSO both clear the check,
 * set its fields one by one and finish with RefreshAll, so the windows are updated once for a
 * complete set. QSOFieldChanged is the narrow path: it updates only the quick views whose
 * statistic is keyed on the changed field. Both paths record the last key, band and mode in the
 * controller's entries, and the narrow one uses them to skip views that are already up to date.
 */
#include "stats/ui/quick_views.h"

#include "core/base/program_values.h"
#include "core/base/text_fields.h"
#include "core/base/utf8_text.h"
#include "core/db/data_module.h"
#include "core/seams/map_seam.h"
#include "country/callsign_analyser.h"
#include "country/country_info.h"
#include "country/locator.h"
#include "platform/jet/jet_types.h"
#include "qso/qso_entry.h"
#include "stats/in_memory_statistics.h"
#include "stats/logging.h"
#include "stats/stat_check.h"
#include "stats/ui/quick_info_window.h"
#include "stats/ui/quick_view_window.h"

#include <cmath>

namespace {

using tnk::S;

double CheckDouble(const TSTCheck &check, const char *field)
{
    return check.FieldValue(S(field)).toDouble();
}

// The quick views (and the quick-information window) show what the check now holds, and the
// propagation chart takes its station as partner.
void Refresh(bool withQuickInfo)
{
    TSTCheck &check = GetSTCheck(MainConnection());
    const qint32 band = StrToIntLoose(check.FieldValue(S("L_BANDID")));
    const qint32 mode = StrToIntLoose(check.FieldValue(S("L_MODEID")));
    TStQuickViewController &views = GetStQuickViewController();
    for (int i = 0; i < views.Count(); ++i) {
        auto &item = static_cast<TStQuickViewWindowItem &>(views.Item(i));
        auto *window = qobject_cast<TQuickViewForm *>(item.Window.data());
        // FindStatByID comes before StatApplies, which takes no argument and answers for the
        // statistic just found. Entries whose window is gone or whose statistic the check does not
        // know are skipped.
        if (!window || check.FindStatByID(item.StatID) < 0)
            continue;
        // When the statistic does not apply, an empty key is still passed on, so the view does not
        // keep showing the previous QSO's key.
        item.LastKey = check.StatApplies() ? check.FieldValue(item.Field) : QString();
        item.LastBandID = band;
        item.LastModeID = mode;
        window->ShowKey(item.LastKey, band, mode);
    }
    if (withQuickInfo)
        if (TQuickIForm *info = QuickInfoWindow())
            info->UpdateInfo();
    // The seam may be unset, in which case there is no chart to tell. The date passed is today's,
    // also when the check holds an older logged QSO.
    if (MapSeam().SetPropagationPartner)
        MapSeam().SetPropagationPartner(check.Call(), check.TimeDiff,
                                        tnk::jet::toJetDate(QDate::currentDate()),
                                        CheckDouble(check, "P_LATITUDE"), CheckDouble(check, "P_LONGITUDE"));
}

} // namespace

void RefreshAll()
{
    Refresh(true);
}

void RefreshStatQuickViews()
{
    Refresh(false);
}

void CheckSpot(const QString &call, qint32 modeID, qint32 bandID)
{
    TSTCheck &check = GetSTCheck(MainConnection());
    check.Clear();
    // Number 0 marks that no logged QSO stands behind the check; LoadQSO sets the real number
    // here.
    check.QSONr = 0;
    check.SetCall(call);
    ProgramValues().CurrentCallSign = check.BaseCall().left(10);
    check.SetQSODate(QDateTime::currentDateTime());
    try {
        TTKCtryInfo &info = GetCtryInfo();
        // The getters below answer for the call analysed here, so this has to run first. It
        // returns the number of candidate entities. With none, the check keeps the call, the time
        // and the WPX prefix, and the other fields stay as Clear left them.
        const int candidates = info.SetCall(call, QDate::currentDate());
        check.SetWPX(LogKey().WPXPrefix);
        if (candidates > 0) {
            check.SetRegion(info.GetRegionAbbr());
            check.SetContinent(info.GetContinentAbbr());
            check.SetDXCC(info.GetDXCCAbbr());
            check.CountryName = info.GetDXCCName();
            check.SetITU(info.GetITU());
            check.SetWAZ(info.GetWAZ());
            check.SetWAE(info.GetWAE());
            check.SetIOTA(QString());
            check.SetSubRegion(QString());
            // The fraction is dropped towards zero: 5.5 becomes 5 and -3.5 becomes -3.
            check.TimeDiff = qint16(std::trunc(info.GetTimeDiff()));
            check.SetBandID(bandID);
            check.SetModeID(modeID);
            check.SetQRG(0);
            check.SetMyQTHID(LogDBState().CurrentMyQTHID);
            const double latitude = info.GetLatitude();
            const double longitude = info.GetLongitude();
            check.SetLatitude(latitude);
            check.SetLongitude(longitude);
            const TLogDBState &own = LogDBState();
            int distance = 0;
            double heading = 0;
            QString locator;
            // Latitude and longitude both 0 mean that a position is not known. A station at
            // latitude 0 and longitude 10 still counts. Unless both ends are known, distance and
            // heading stay 0 and the locator stays empty.
            if ((latitude != 0 || longitude != 0) && (own.MyLatitude != 0 || own.MyLongitude != 0)) {
                DistanceAndBearing(distance, heading, longitude, latitude, own.MyLongitude, own.MyLatitude);
                PositionToLocator(locator, longitude, latitude);
            }
            check.SetDistance(distance);
            check.SetAzimuth(heading);
            check.SetLocator(locator);
        }
    } catch (const std::exception &e) {
        // Without the country database the check holds the call alone.
        qCWarning(lcStats) << "CheckSpot:" << e.what();
    }
    // This stands outside the try block, so it also holds after a failed country lookup, and the
    // windows are refreshed in that case too.
    check.QSLReceived = 0;
    RefreshAll();
}

void LoadQSO(qint32 qsoNr)
{
    TSTCheck &check = GetSTCheck(MainConnection());
    try {
        tnk::jet::Query q = MainConnection().OpenQuery(
            S("Select L_Call, L_Date, L_Distanz, L_Azimuth, P_REGION, P_CONTINENT, P_DXCC,"
              "P_WPX, P_WAE, P_WAZ , P_ITU , P_LATITUDE, P_LONGITUDE, P_QTHLOCATOR, P_SUB_REGION, P_IOTA, "
              "L_BandID, L_ModeID, L_QRG, L_MyQTHID, L_QSL_RECEIVED,L_Spez,"
              "P_DIPL_1, P_DIPL_2, P_DIPL_3, P_DIPL_4, P_DIPL_5,"
              "C_SP1,C_SP2,C_SP3,C_SP4,"
              "L_SAT_MODE, L_SAT_NAME, P_TimeDiff "
              ",P_DIPL_6,P_DIPL_7,P_DIPL_8,P_DIPL_9,P_DIPL_10,P_DIPL_11,P_DIPL_12,P_DIPL_13,P_DIPL_14,P_DIPL_"
              "15,"
              "C_SP5,C_SP6,C_SP7,C_SP8,C_SP9,C_SP10,C_SP11,C_SP12,C_SP13,C_SP14,C_SP15 "
              "from LogBook, PQTH, Callbook"
              " where L_QTHID = P_QTHID and L_CallID = C_CallID and L_QSONr = :qsonr"),
            {{S("qsonr"), qsoNr}});
        // The statement joins three tables, so a QSO without its PQTH or Callbook row yields
        // nothing either. The check is cleared only after this point and keeps its previous
        // contents when no row is found.
        if (!q.next())
            return;
        auto text = [&q](const char *name) { return q.value(S(name)).toString().trimmed(); };
        auto number = [&q](const char *name) { return q.value(S(name)).toDouble(); };
        check.Clear();
        check.QSONr = qsoNr;
        check.SetCall(text("L_Call"));
        ProgramValues().CurrentCallSign = check.BaseCall().left(10);
        check.SetQSODate(tnk::jet::fromJetDate(number("L_Date")));
        check.SetDistance(qint32(number("L_Distanz")));
        // The fraction of the bearing is dropped here, so 123.7 is held as 123.
        check.SetAzimuth(std::trunc(number("L_Azimuth")));
        check.SetRegion(text("P_REGION"));
        check.SetContinent(text("P_CONTINENT"));
        check.SetDXCC(text("P_DXCC"));
        check.SetWPX(text("P_WPX"));
        check.SetWAE(text("P_WAE"));
        check.SetWAZ(qint32(number("P_WAZ")));
        check.SetITU(qint32(number("P_ITU")));
        check.SetLatitude(number("P_LATITUDE"));
        check.SetLongitude(number("P_LONGITUDE"));
        check.SetLocator(text("P_QTHLOCATOR"));
        check.SetSubRegion(text("P_SUB_REGION"));
        check.SetIOTA(text("P_IOTA"));
        check.SetBandID(qint32(number("L_BandID")));
        check.SetModeID(qint32(number("L_ModeID")));
        check.SetQRG(qint32(number("L_QRG")));
        check.SetMyQTHID(qint32(number("L_MyQTHID")));
        check.QSLReceived = qint16(number("L_QSL_RECEIVED"));
        check.TimeDiff = qint16(std::trunc(number("P_TimeDiff")));
        // These are 3 + 15 + 15 = 33 fields, and each must also stand in the select list above.
        // They are stored under upper-case names, L_Spez as L_SPEZ, and unlike the text fields
        // above their values are not trimmed.
        QStringList special{S("L_Spez"), S("L_SAT_MODE"), S("L_SAT_NAME")};
        for (int n = 1; n <= 15; ++n)
            special << S("P_DIPL_%1").arg(n);
        for (int n = 1; n <= 15; ++n)
            special << S("C_SP%1").arg(n);
        for (const QString &name : special)
            check.SetSpecialField(name.toUpper(), q.value(name).toString());
    } catch (const std::exception &e) {
        qCWarning(lcStats) << "quick views: QSO not read:" << e.what();
        return;
    }
    RefreshAll();
}

void QSOFieldChanged(const QString &field)
{
    TSTCheck &check = GetSTCheck(MainConnection());
    const QString text = check.FieldValue(field);
    const qint32 band = StrToIntLoose(check.FieldValue(S("L_BANDID")));
    const qint32 mode = StrToIntLoose(check.FieldValue(S("L_MODEID")));
    TStQuickViewController &views = GetStQuickViewController();
    for (int i = 0; i < views.Count(); ++i) {
        auto &item = static_cast<TStQuickViewWindowItem &>(views.Item(i));
        auto *window = qobject_cast<TQuickViewForm *>(item.Window.data());
        // Field names are compared without regard to case. The statistic is looked up only for
        // views keyed on this field.
        if (!window || item.Field.compare(field, Qt::CaseInsensitive) != 0 ||
            check.FindStatByID(item.StatID) < 0)
            continue;
        // All three values must be unchanged to skip the view. If the key stays the same but the
        // band ID goes from 3 to 4, the view is still called, because its marked cell has to move.
        if (text == item.LastKey && band == item.LastBandID && mode == item.LastModeID)
            continue;
        // The entry is updated before the view is called, so a repeated report of the same value
        // is skipped.
        item.LastKey = text;
        item.LastBandID = band;
        item.LastModeID = mode;
        window->ShowKey(text, band, mode);
    }
}
