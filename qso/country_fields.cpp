// The country, region and coordinate fields of the worked QTH: the engine's values where the operator
// set none, the DXCC and region boxes, distance and heading to the partner, and the check that keeps
// coordinates and locator in agreement.

#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "core/seams/map_seam.h"
#include "country/country_info.h"
#include "country/locator.h"
#include "platform/jet/jet_types.h"
#include "qso/entry_support.h"
#include "qso/logging.h"
#include "qso/qso_entry.h"

#include <QScopedValueRollback>
#include <cmath>

using tnk::dataset::TDataSet;
using tnk::dataset::TField;

using qso_support::IdOf;
using qso_support::S;

namespace {

// The tolerance is absolute, so a value read back from a record counts as unchanged despite
// rounding in the last digits.
bool Same(double a, double b)
{
    return std::fabs(a - b) < 1e-9;
}

} // namespace

// Writes the engine's continent, zones, time difference, position and DXCC into the QTH record. A
// bit set in overrideBits keeps the record's own value of that field. A field is written only when
// its value differs, so an unchanged QTH is not put into edit state. Without an engine, an active
// QTH record or a known country, nothing happens.
void TQSOEntry::ApplyCountryData(qint32 overrideBits)
{
    TTKCtryInfo *engine = CountryEngine ? CountryEngine() : nullptr;
    if (!engine || (CtryCandidates == 0 && engine->GetDXCCID() <= 0) || !PQTH().Active())
        return;
    bool moved = false;
    {
        // While these flags stand, ComputeDistanceAndHeading and DistBaseChanged return at once,
        // and CheckCoordinates passes without comparing. Otherwise the state between the writes of
        // latitude and longitude could be taken for a position. Both flags are restored at the end
        // of this block, before DistBaseChanged is called below.
        const QScopedValueRollback<bool> applying(m_reactions.CountryApplying, true);
        const QScopedValueRollback<bool> creating(QTHCreating, true);
        TDataSet &pqth = PQTH();
        const auto text = [&](const char *field, qint32 bit, const QString &value) {
            if (!(overrideBits & bit) && Value(pqth, field).toString() != value) {
                EditPQTH();
                Set(pqth, field, value);
            }
        };
        const auto number = [&](const char *field, qint32 bit, double value, bool whole) {
            if (overrideBits & bit)
                return;
            const QVariant now = Value(pqth, field);
            const double held = whole ? std::trunc(now.toDouble()) : now.toDouble();
            // A Null field reads as 0, so it is tested on its own; otherwise an engine value of 0
            // would leave it Null. For a whole-number field a held 1.5 is taken as 1 and stays if
            // the engine says 1.
            if (now.isNull() || !Same(held, value)) {
                EditPQTH();
                Set(pqth, field, value);
            }
        };
        text("P_CONTINENT", OverContinent, engine->GetContinentAbbr());
        text("P_WAE", OverWAE, engine->GetWAE());
        number("P_WAZ", OverWAZ, engine->GetWAZ(), false);
        number("P_ITU", OverITU, engine->GetITU(), false);
        // The field holds whole hours.
        number("P_TIMEDIFF", OverTimeDiff, std::trunc(engine->GetTimeDiff()), true);
        const double latitude = Value(pqth, "P_LATITUDE").toDouble();
        const double longitude = Value(pqth, "P_LONGITUDE").toDouble();
        number("P_LATITUDE", OverLatitude, engine->GetLatitude(), false);
        number("P_LONGITUDE", OverLongitude, engine->GetLongitude(), false);
        moved = !Same(latitude, Value(pqth, "P_LATITUDE").toDouble()) ||
                !Same(longitude, Value(pqth, "P_LONGITUDE").toDouble());
        text("P_DXCC", OverDXCC, engine->GetDXCCAbbr());
    }
    // The partner's position waited for the whole country: distance, heading, long path and map follow
    // it now (the call handling, which sets Updating, computes them once it is done).
    if (moved)
        DistBaseChanged();
    // DXCCBoxChanged refreshes the panes itself after this call, so its flag suppresses a second
    // refresh here.
    if (!Updating && !m_reactions.DXCCBoxChanging && !SettingDefaults)
        RefreshInfoPanes();
}

// Gives the call and position of the own QTH, from the MYQTH row first and from m_logState when
// that gives no position. A failed query is only logged and ends in the same fallback. The pair
// 0/0 means "no position" here and in the distance computation.
void TQSOEntry::OwnPosition(QString &call, double &longitude, double &latitude)
{
    const TLogDBState &own = m_logState;
    call.clear();
    longitude = latitude = 0;
    // The QSO's own QTH; a QSO without one yet is made at the current own QTH.
    const qint32 qsoQTH = LogBook().Active() ? IdOf(Value(LogBook(), "L_MyQTHID")) : 0;
    try {
        tnk::jet::Query row =
            m_log.OpenQuery(S("SELECT MY_CALL, MY_LONGITUDE, MY_LATITUDE FROM MYQTH WHERE MY_QTHID = :ID"),
                            {{S("ID"), qsoQTH > 0 ? qsoQTH : own.CurrentMyQTHID}});
        if (row.next()) {
            call = row.value(0).toString();
            longitude = row.value(1).toDouble();
            latitude = row.value(2).toDouble();
        }
    } catch (const std::exception &e) {
        qCWarning(lcQso) << "own QTH position:" << e.what();
    }
    if (longitude == 0 && latitude == 0) {
        longitude = own.MyLongitude;
        latitude = own.MyLatitude;
    }
}

// Stores distance and heading between the own QTH and the partner in the log record, then updates
// the long path. It needs an active log and QTH record, a call, and coordinates that agree with
// the locator; otherwise the stored values stay as they are.
void TQSOEntry::ComputeDistanceAndHeading()
{
    if (Updating || m_reactions.CountryApplying || !LogBook().Active() || !PQTH().Active())
        return;
    // The check comes before the fields are read, because it may rewrite the locator or the
    // coordinates used below.
    if (Value(LogBook(), "L_CALL").toString().trimmed().isEmpty() || !CheckCoordinatesByPolicy())
        return;
    TDataSet &pqth = PQTH();
    double longitude = 0, latitude = 0;
    const QString locator = Value(pqth, "P_QTHLOCATOR").toString().trimmed();
    if (!locator.isEmpty())
        LocatorToPosition(locator, longitude, latitude);
    // The locator has priority; the coordinate fields serve only when it is empty or yields 0/0.
    if (locator.isEmpty() || (longitude == 0 && latitude == 0)) {
        longitude = Value(pqth, "P_LONGITUDE").toDouble();
        latitude = Value(pqth, "P_LATITUDE").toDouble();
    }
    QString ownCall;
    double ownLongitude = 0, ownLatitude = 0;
    OwnPosition(ownCall, ownLongitude, ownLatitude);
    int distance = 0;
    double heading = 0;
    // With either position unknown, both values stay 0 and are stored so, replacing the figures of
    // an earlier position.
    if (!(longitude == 0 && latitude == 0) && !(ownLongitude == 0 && ownLatitude == 0))
        DistanceAndBearing(distance, heading, longitude, latitude, ownLongitude, ownLatitude);
    TDataSet &lb = LogBook();
    const QVariant heldDistance = Value(lb, "L_DISTANZ");
    const QVariant heldHeading = Value(lb, "L_AZIMUTH");
    // Equal figures leave the log record out of edit state. Null counts as different, so a first
    // result of 0 is stored too.
    if (!heldDistance.isNull() && !heldHeading.isNull() && IdOf(heldDistance) == distance &&
        Same(heldHeading.toDouble(), heading)) {
        UpdateLongPath();
        return;
    }
    EditLogBook();
    Set(lb, "L_DISTANZ", distance);
    Set(lb, "L_AZIMUTH", heading);
    MapSeam().SetPropagationPartner(CurrentCall, qint32(std::trunc(Value(pqth, "P_TIMEDIFF").toDouble())),
                                    tnk::jet::toJetDate(QDate::currentDate()), latitude, longitude);
    UpdateLongPath();
}

bool TQSOEntry::CheckCoordinatesByPolicy()
{
    return CheckCoordinates(CoordLocatorChoice());
}

// Brings locator and coordinates into agreement. In answer, 2 lets the locator set the
// coordinates, 1 lets the coordinates set the locator, and 0 leaves it to the configured choice
// and then to the question. If only one side differs from QTHSnapshot, that side wins; if both do,
// defaultAnswer decides. Returns false for an invalid locator or a mismatch left standing, and
// true also when the check is skipped.
bool TQSOEntry::CheckCoordinates(int defaultAnswer)
{
    if (QTHCreating || Updating || m_reactions.CoordChecking || !PQTH().Active())
        return true;
    const QScopedValueRollback<bool> checking(m_reactions.CoordChecking, true);
    TDataSet &pqth = PQTH();
    bool result = true;
    const double longitude = Value(pqth, "P_LONGITUDE").toDouble();
    const double latitude = Value(pqth, "P_LATITUDE").toDouble();
    const QString locator = Value(pqth, "P_QTHLOCATOR").toString();
    const bool coordinatesChanged =
        !Same(latitude, QTHSnapshot.Latitude) || !Same(longitude, QTHSnapshot.Longitude);
    const bool locatorChanged = locator != QTHSnapshot.LocatorShown;
    int answer = 0;
    if (coordinatesChanged && locatorChanged)
        answer = defaultAnswer;
    else if (locatorChanged)
        answer = 2;
    else if (coordinatesChanged)
        answer = 1;
    // Coordinates of 0/0 count as not set, so a locator fills them even if they were the side that
    // changed.
    if (longitude == 0 && latitude == 0 && !locator.trimmed().isEmpty())
        answer = 2;
    if (!locator.isEmpty()) {
        if (!CheckLocatorText(locator.trimmed())) {
            result = false;
        } else {
            QString computed;
            PositionToLocator(computed, longitude, latitude);
            double locatorLongitude = 0, locatorLatitude = 0;
            LocatorToPosition(locator.trimmed(), locatorLongitude, locatorLatitude);
            if (locator != computed) {
                if (answer == 0)
                    answer = CoordLocatorChoice();
                if (answer == 0) {
                    const TCoordMismatch shown{locatorLongitude, locatorLatitude, longitude,
                                               latitude,         locator,         computed};
                    // The question's result 1 becomes answer 2, and 4 becomes 1; any other result
                    // leaves both fields alone. Without a question handler, 2 is assumed, which
                    // falls into that last case.
                    const int modal = m_reactions.AskCoordMismatch ? m_reactions.AskCoordMismatch(shown) : 2;
                    answer = modal == 1 ? 2 : modal == 4 ? 1 : 0;
                }
                if (answer == 2) {
                    EditPQTH();
                    Set(pqth, "P_LATITUDE", locatorLatitude);
                    Set(pqth, "P_LONGITUDE", locatorLongitude);
                } else if (answer == 1) {
                    EditPQTH();
                    Set(pqth, "P_QTHLOCATOR", computed.toUpper());
                } else {
                    result = false;
                }
            }
        }
    }
    // Read back after any correction, so that the next call measures changes against what the
    // record holds now.
    QTHSnapshot.LocatorShown = Value(pqth, "P_QTHLOCATOR").toString().left(10);
    QTHSnapshot.Latitude = Value(pqth, "P_LATITUDE").toDouble();
    QTHSnapshot.Longitude = Value(pqth, "P_LONGITUDE").toDouble();
    return result;
}

void TQSOEntry::DistBaseChanged()
{
    if (Updating || m_reactions.CountryApplying)
        return;
    ComputeDistanceAndHeading();
    UpdateMap(false);
}

// Takes a DXCC abbreviation from the box and makes the engine and the QTH fields follow it. It
// acts only while the QTH record is being edited. The text held in DXCCBeforeKey keeps the same
// entry from being processed twice.
void TQSOEntry::DXCCBoxChanged(const QString &boxText)
{
    TDataSet &pqth = PQTH();
    if (!pqth.IsEditing() || m_reactions.DXCCBoxChanging)
        return;
    const QScopedValueRollback<bool> changing(m_reactions.DXCCBoxChanging, true);
    const QString text = boxText.toUpper();
    if (text != m_reactions.DXCCBeforeKey) {
        Set(pqth, "P_DXCC", text);
        m_reactions.DXCCBeforeKey = text;
        if (!DXCCList.contains(text))
            DXCCList.append(text);
        TTKCtryInfo *engine = CountryEngine ? CountryEngine() : nullptr;
        if (!text.isEmpty() && engine) {
            CountryLookup();
            UpdateSourceInd();
            // OverDXCC must be in the mask before ApplyCountryData reads it; the typed
            // abbreviation could otherwise be replaced by the engine's.
            Set(pqth, "P_SOURCEIND", IdOf(Value(pqth, "P_SOURCEIND")) | OverDXCC);
            DXCCIndex = int(DXCCList.indexOf(text));
            engine->SelectDXCCByAbbr(text);
            FillRegionList();
            ApplyCountryData(IdOf(Value(pqth, "P_SOURCEIND")));
            if (!Updating && !SettingDefaults)
                RefreshInfoPanes();
        }
    }
    if (BaseCallIsCountryCall) {
        m_callbookPanel.DXCCList = DXCCList;
        m_callbookPanel.DXCCIndex = DXCCIndex;
    }
    emit QTHListsChanged();
}

// Reacts to a new P_DXCC value: upper-cases it, copies it to the callbook record and resets the
// confirmations when it differs from OldDXCC. The flag stops the handler from re-entering itself
// through its own write.
void TQSOEntry::DXCCFieldChanged()
{
    if (m_reactions.DXCCFieldChanging)
        return;
    const QScopedValueRollback<bool> changing(m_reactions.DXCCFieldChanging, true);
    TDataSet &pqth = PQTH();
    const QString dxcc = Value(pqth, "P_DXCC").toString();
    if (pqth.IsEditing() && dxcc != dxcc.toUpper())
        Set(pqth, "P_DXCC", dxcc.toUpper());
    const QString upper = dxcc.toUpper();
    if (BaseCallIsCountryCall && CallBook().Active() && Value(CallBook(), "C_DXCC").toString() != upper) {
        EditCallBook();
        Set(CallBook(), "C_DXCC", upper);
        Set(CallBook(), "C_PrefixNR", CallPrefixNr);
    }
    // A QTH being made is shown once it is complete.
    if (!QTHCreating)
        RefreshInfoPanes();
    if (upper != OldDXCC)
        ResetConfirmations();
}

// Stores the region text of the box, selects that region in the engine and only then lets
// ApplyCountryData write the engine's values. Fields with an override bit keep their own.
void TQSOEntry::RegionBoxChanged(const QString &text)
{
    if (m_reactions.RegionBoxChanging || !PQTH().Active())
        return;
    const QScopedValueRollback<bool> changing(m_reactions.RegionBoxChanging, true);
    TDataSet &pqth = PQTH();
    EditPQTH();
    StoreRegionAbbr(text);
    UpdateSourceInd();
    int index = -1;
    // The entry already chosen is preferred when its text matches, so that equal texts in the list
    // do not move the choice to another entry.
    if (RegionIndex >= 0 && RegionIndex < RegionList.size() && RegionList[RegionIndex] == text)
        index = RegionIndex;
    else
        index = IndexOfRegionKey(text, RegionList);
    TTKCtryInfo *engine = CountryEngine ? CountryEngine() : nullptr;
    // A region the list does not hold stands in the box as typed, not as the entry chosen before.
    RegionIndex = index;
    // A listed region is selected by its index. Otherwise the part before "=" is used,
    // upper-cased: "by=Bavaria" selects "BY". Blank text selects nothing.
    if (index >= 0) {
        if (engine)
            engine->SelectRegion(qint16(index));
    } else if (engine && !text.trimmed().toUpper().isEmpty()) {
        // A region typed that the list does not hold: the engine knows it by its abbreviation.
        engine->SelectRegionByAbbr(text.trimmed().toUpper().section(u'=', 0, 0));
    }
    ApplyCountryData(IdOf(Value(pqth, "P_SOURCEIND")));
    emit QTHListsChanged();
}

void TQSOEntry::RegionFieldChanged()
{
    if (m_reactions.RegionFieldChanging)
        return;
    const QScopedValueRollback<bool> changing(m_reactions.RegionFieldChanging, true);
    StoreRegionAbbr(Value(PQTH(), "P_REGION").toString());
    if (!QTHCreating)
        RefreshInfoPanes();
}

// Replaces the locator by the one computed from the coordinates, without comparing or asking as
// CheckCoordinates does.
void TQSOEntry::LocatorFromCoordinates()
{
    if (!PQTH().Active())
        return;
    QString locator;
    PositionToLocator(locator, Value(PQTH(), "P_LONGITUDE").toDouble(),
                      Value(PQTH(), "P_LATITUDE").toDouble());
    EditPQTH();
    Set(PQTH(), "P_QTHLOCATOR", locator.toUpper());
}
