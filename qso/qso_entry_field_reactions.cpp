// The QSO entry's reactions to single field changes while the operator types: band, mode and frequency
// kept in step, the QSL proposal and the electronic confirmations of a stored QSO, the end time, the
// QTH text, and the checks of typed locators and dates.

#include "qso/qso_entry_field_reactions.h"

#include "core/base/translate.h"
#include "country/band_list.h"
#include "country/locator.h"
#include "country/mode_list.h"
#include "platform/jet/jet_types.h"
#include "qso/entry_support.h"
#include "qso/logging.h"
#include "qso/qso_entry.h"

#include <QDateTime>
#include <QScopedValueRollback>

using tnk::dataset::TDataSet;

using qso_support::IdOf;
using qso_support::S;

namespace {

// The fields whose change voids the LoTW and eQSL states of a stored QSO.
bool IsConfirmationKey(const QString &field)
{
    for (const char *key : {"L_DATE", "L_BANDID", "L_TIME", "L_MODEID", "P_DXCC"})
        if (field.compare(S(key), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The time of day of a time field (day 0 and a time, or a full date and time).
QTime TimeOfDay(const QVariant &value)
{
    const QDateTime t = value.toDateTime();
    return t.isValid() ? t.time() : QTime();
}

} // namespace

void TQSOEntryFieldReactions::SetLongPath(double distance, double azimuth)
{
    double heading = azimuth + 180;
    if (heading > 360)
        heading -= 360;
    LongPathDistance = 40000 - distance;
    LongPathHeading = heading;
}

void TQSOEntryFieldReactions::ClearLongPath()
{
    LongPathDistance = 0;
    LongPathHeading = 0;
}

void TQSOEntry::ResetConfirmations()
{
    if (!IsEditMode() || !LogBook().Active())
        return;
    EditLogBook();
    Set(LogBook(), "L_LOTW_Status", QString());
    Set(LogBook(), "L_eQSL_Status", QString());
}

void TQSOEntry::UpdateLongPath()
{
    m_reactions.SetLongPath(Value(LogBook(), "L_DISTANZ").toDouble(),
                            Value(LogBook(), "L_AZIMUTH").toDouble());
    emit LongPathChanged();
}

bool TQSOEntry::CheckLocatorText(const QString &text)
{
    if (text.isEmpty())
        return true;
    double longitude = 0, latitude = 0;
    bool ok = false;
    ParsePosition(text, longitude, latitude, ok);
    if (!ok)
        emit InvalidLocator();
    return ok;
}

QString TQSOEntry::LocatorInputError(const QString &text, int &code)
{
    code = 0;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    // The QTH row's own locator, untouched, is kept as it is: an import may have stored one that gives
    // no position, and the QSO must still be saveable. Only what the operator types is refused.
    if (trimmed.compare(QTHSnapshot.LocatorStored.trimmed(), Qt::CaseInsensitive) == 0)
        return {};
    double longitude = 0, latitude = 0;
    bool ok = false;
    ParsePosition(trimmed, longitude, latitude, ok);
    if (ok)
        return {};
    code = 32769;
    return TranslateText(S("EQInvQTHL"));
}

void TQSOEntry::StartTimeLeft()
{
    TDataSet &lb = LogBook();
    if (!lb.IsEditing())
        return;
    // The end time a new QSO starts with: one minute after its default start, which is the last end
    // time or, when the last QSO had none, the last start time.
    const QTime untouched = DefaultStartTime().addSecs(60);
    if (TimeOfDay(Value(lb, "L_DURATION")) == untouched)
        Set(lb, "L_DURATION", Value(lb, "L_TIME"));
}

void TQSOEntry::DXCCBoxKeyPressed()
{
    m_reactions.DXCCBeforeKey = Value(PQTH(), "P_DXCC").toString().left(10);
}

void TQSOEntry::CheckBandAndQRGQuietly(const char *where)
{
    if (!BandQRGCheck)
        return;
    try {
        BandQRGCheck(false);
    } catch (const std::exception &e) {
        qCInfo(lcQso) << "band/QRG check on" << where << e.what();
    }
}

void TQSOEntry::QRGFieldChanged()
{
    // The program's own defaults and the transceiver's values come consistent; the save checks again.
    if (m_rigLink.RigModeSetting || SettingDefaults)
        return;
    const QScopedValueRollback<bool> setting(m_rigLink.RigModeSetting, true);
    const qint32 remembered = AcceptedQRG;
    const qint32 band = IdOf(Value(LogBook(), "L_BANDID"));
    const qint32 mode = IdOf(Value(LogBook(), "L_MODEID"));
    CheckBandAndQRGQuietly("QRG change:");
    const qint32 qrg = IdOf(Value(LogBook(), "L_QRG"));
    if (qrg != remembered && Options.AutoMode) {
        TTKMode &modes = GetModeList();
        const qint32 id = modes.IDOfName(modes.LogModeOfQRG(qrg).left(20));
        if (id > 0)
            Set(LogBook(), "L_MODEID", id);
    }
    // A band (or mode) the QRG brought is checked for a duplicate as one chosen in its box.
    if (IdOf(Value(LogBook(), "L_BANDID")) != band || IdOf(Value(LogBook(), "L_MODEID")) != mode)
        DuplicateCheck();
}

void TQSOEntry::BandFieldChanged()
{
    if (!SettingDefaults)
        CheckBandAndQRGQuietly("band change:");
    if (IdOf(Value(LogBook(), "L_BANDID")) != OldBandID) {
        QSLActionBaseChanged();
        ResetConfirmations();
    }
}

void TQSOEntry::ModeFieldChanged()
{
    // Reports follow the mode, however it changed (box, transceiver, spot, band plan); the report
    // the operator is typing is left alone.
    const QString name = GetModeList().NameOfID(IdOf(Value(LogBook(), "L_MODEID")));
    if (!name.isEmpty())
        NormalizeRSTs(name, ActiveDataField ? ActiveDataField() : QString());
    if (IdOf(Value(LogBook(), "L_MODEID")) != OldModeID) {
        QSLActionBaseChanged();
        ResetConfirmations();
    }
}

void TQSOEntry::DateFieldChanged()
{
    if (SettingDefaults)
        return;
    const QDateTime date = Value(LogBook(), "L_DATE").toDateTime();
    // Country data can depend on the date.
    if (date != CtryLookupDate) {
        TDataSet &pqth = PQTH();
        const bool operatorsDXCC = IdOf(Value(pqth, "P_SOURCEIND")) & OverDXCC;
        FillDXCCList(operatorsDXCC ? Value(pqth, "P_DXCC").toString() : QString());
        UpdateSourceInd();
        ApplyCountryData(IdOf(Value(pqth, "P_SOURCEIND")));
    }
    if (date != OldDate)
        ResetConfirmations();
}

void TQSOEntry::TimeFieldChanged()
{
    if (Value(LogBook(), "L_TIME").toDateTime() != OldTime)
        ResetConfirmations();
}

void TQSOEntry::DataChanged(const QString &field)
{
    if (Posting || field.compare(S("L_DURATION"), Qt::CaseInsensitive) == 0)
        return;
    TQsoEntryServices &services = QsoEntryServices();
    LoadStatCheck(services.ProgramStatCheck());
    services.QuickViewFieldChanged(field);
    if (IsEditMode() && IsConfirmationKey(field))
        ResetConfirmations();
}

void TQSOEntry::CallBookManagerChanged()
{
    const QString manager = Value(CallBook(), "C_QSL_MGR").toString();
    if (!LogBook().Active() || manager.isEmpty() || !Value(LogBook(), "L_QSL_MGR").toString().isEmpty())
        return;
    EditLogBook();
    Set(LogBook(), "L_QSL_MGR", manager);
}

void TQSOEntry::QSLManagerFieldChanged()
{
    if (!SettingDefaults)
        ProposeQSLAction();
    emit QSLManagerChanged();
}

void TQSOEntry::IncompleteFieldChanged()
{
    emit IncompleteShown(IdOf(Value(LogBook(), "L_Incomplete")) > 0);
    // An incomplete QSO takes the rule of all other QSOs, however the mark was set.
    if (!SettingDefaults)
        ProposeQSLAction();
}

void TQSOEntry::IncompleteBoxClicked(bool checked)
{
    if (!LogBook().Active())
        return;
    if ((checked ? 1 : 0) != (IdOf(Value(LogBook(), "L_Incomplete")) > 0 ? 1 : 0)) {
        EditLogBook();
        Set(LogBook(), "L_Incomplete", checked ? 1 : 0);
    }
    if (!SettingDefaults)
        ProposeQSLAction();
}

void TQSOEntry::QTHTextFieldChanged()
{
    if (QTHCopying)
        return;
    const QScopedValueRollback<bool> copying(QTHCopying, true);
    TDataSet &pqth = PQTH();
    QString text = Value(pqth, "P_QTH").toString();
    if (!text.trimmed().isEmpty() && text.at(0).toUpper() != text.at(0)) {
        text[0] = text.at(0).toUpper();
        Set(pqth, "P_QTH", text);
    }
    const auto find = [this](const QString &wanted) {
        for (int i = 0; i < int(QTHList.size()); ++i)
            if (QTHList[size_t(i)].Text == wanted)
                return i;
        return -1;
    };
    int index = find(text);
    if (index >= 0) {
        // A text that names another of the station's QTHs switches to that QTH.
        SelectQTH(QTHList[size_t(index)].Id);
    } else {
        index = find(QTHSnapshot.QTH);
    }
    if (index >= 0) {
        QTHList[size_t(index)].Text = Value(pqth, "P_QTH").toString();
        QTHIndex = index;
    }
    emit QTHListsChanged();
}

void TQSOEntry::QTHBoxClicked(int index)
{
    if (index < 0 || index >= int(QTHList.size()))
        return;
    QTHIndex = index;
    SelectQTH(QTHList[size_t(index)].Id);
}

void TQSOEntry::UpperCaseField(TDataSet &ds, const char *field)
{
    if (m_reactions.UpperCasing || !ds.IsEditing())
        return;
    const QScopedValueRollback<bool> guard(m_reactions.UpperCasing, true);
    const QString text = Value(ds, field).toString();
    if (text != text.toUpper())
        Set(ds, field, text.toUpper());
}
