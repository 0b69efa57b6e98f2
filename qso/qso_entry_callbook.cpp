// The callbook panel of the QSO entry: the look-up record, and its result taken over into the call-book
// row, the operator's name and the worked QTH. Each fill first takes back what the previous one wrote.

#include "qso/qso_entry_callbook.h"

#include "country/callsign_analyser.h"
#include "platform/dataset/dataset.h"
#include "qso/callbook.h"
#include "qso/entry_support.h"
#include "qso/qso_entry.h"

#include <QScopedValueRollback>

using namespace qso_support;
using tnk::dataset::TDataSet;

namespace {

// Joins with one space, none before a first part, and cuts the result to 80 characters; an empty
// part returns the name as it came.
QString JoinName(const QString &name, const QString &part)
{
    if (part.isEmpty())
        return name;
    return ((name.isEmpty() ? QString() : name + QLatin1Char(' ')) + part).left(80);
}

} // namespace

TQSOEntryCallbook::TQSOEntryCallbook() = default;
// Defined here, not in the header, because the unique_ptr needs the complete TCDCallData to delete
// it and the header only declares that class.
TQSOEntryCallbook::~TQSOEntryCallbook() = default;

void TQSOEntryCallbook::MakeLookUpRecord(std::function<void(TCDCallData *)> fieldsArrived,
                                         std::function<void(TCDCallBook *)> status)
{
    // A second call keeps the existing record and drops the handlers it was given.
    if (CallData)
        return;
    CallData = std::make_unique<TCDCallData>();
    CallData->Interactive = true;
    CallData->SetFieldsEvent(std::move(fieldsArrived));
    CallData->OnStatus = std::move(status);
}

void TQSOEntryCallbook::Clear()
{
    if (CallData)
        CallData->Clear();
    // Only the note of what was filled goes: the values stay in the rows, and the next fill no
    // longer takes them back. Overwrite keeps its setting.
    FilledFields = 0;
}

bool TQSOEntryCallbook::ResultFits(const QString &baseCall) const
{
    if (!CallData || !CallData->Found)
        return false;
    return Overwrite || CallData->Call.str().compare(baseCall, Qt::CaseInsensitive) == 0;
}

void TQSOEntry::StartCallbookLookUp(bool overwrite)
{
    if (!CallBookController() || !m_callbookPanel.CallData)
        return;
    // Stored before the look-up starts, since CallbookFieldsAvailable passes no choice of its own
    // and fills with whatever was set last.
    m_callbookPanel.Overwrite = overwrite;
    m_callbookPanel.CallData->LookUp(Value(LogBook(), "L_CALL").toString());
}

void TQSOEntry::CallbookFieldsAvailable()
{
    // Bit 1 of the mask gates only this fill; CompleteFromCallbook and OverwriteFromCallbook run
    // without asking for it.
    if (CallbookFillMask() & 1)
        FillFromCallbook();
}

void TQSOEntry::CompleteFromCallbook()
{
    m_callbookPanel.Overwrite = false;
    FillFromCallbook();
}

void TQSOEntry::OverwriteFromCallbook()
{
    m_callbookPanel.Overwrite = true;
    FillFromCallbook();
}

// Works in a fixed order: take back the last fill, then write the names and address, then the QTH
// fields. A result that does not fit returns before the take-back, so the previous fill stays in
// place.
void TQSOEntry::FillFromCallbook()
{
    if (!CallBookController() || !m_callbookPanel.ResultFits(BaseCall))
        return;
    const TCDCallData &r = *m_callbookPanel.CallData;
    const bool overwrite = m_callbookPanel.Overwrite;
    const qint32 mask = CallbookFillMask();
    TDataSet &cb = CallBook();
    TDataSet &lb = LogBook();
    TDataSet &pqth = PQTH();
    {
        QScopedValueRollback<bool> creating(QTHCreating, true);
        // Kept as a copy because FilledFields is zeroed below, while the later conditions still
        // need to know what the last fill wrote.
        const qint32 old = m_callbookPanel.FilledFields;
        const auto setCallBook = [&](const char *field, const QVariant &value) {
            EditCallBook();
            Set(cb, field, value);
        };
        const auto setPQTH = [&](const char *field, const QVariant &value) {
            EditPQTH();
            Set(pqth, field, value);
        };
        // Taking back empties a field or sets it to 0; a value that an overwriting fill replaced
        // does not return.
        if (old & FilledOpName)
            setCallBook("C_OP_NAME", QString());
        if (old & FilledOperator) {
            EditLogBook();
            Set(lb, "L_OPERATOR", QString());
        }
        if (old & FilledQTH)
            setPQTH("P_QTH", QString());
        if (old & FilledRegion)
            setPQTH("P_REGION", QString());
        if (old & FilledSubRegion)
            setPQTH("P_SUB_REGION", QString());
        if (old & FilledTimeDiff)
            setPQTH("P_TIMEDIFF", 0);
        if (old & FilledPosition) {
            setPQTH("P_LONGITUDE", 0);
            setPQTH("P_LATITUDE", 0);
            if (!Value(pqth, "P_QTHLOCATOR").toString().isEmpty())
                setPQTH("P_QTHLOCATOR", QString());
        }
        m_callbookPanel.FilledFields = 0;

        // A name the operator typed is never replaced, overwrite or not.
        QString name;
        // Tested after the take-back, so a name from the last fill does not count as present. Mask
        // bits 2, 4 and 8 pick the parts: a mask of 10 joins first and family name without the
        // middle one.
        if (Value(cb, "C_OP_NAME").toString().isEmpty()) {
            if (mask & 2)
                name = JoinName(name, r.FirstName.str());
            if (mask & 4)
                name = JoinName(name, r.MiddleName.str());
            if (mask & 8)
                name = JoinName(name, r.FamilyName.str());
        }
        // The address name uses all three parts, whatever the mask says.
        QString fullName;
        for (const QString &part : {r.FirstName.str(), r.MiddleName.str(), r.FamilyName.str()})
            fullName = JoinName(fullName, part);
        // These address fields follow neither mask nor overwrite and have no TCallbookFill bit, so
        // the next fill does not take them back.
        const auto setIfEmpty = [&](const char *field, const QString &text) {
            if (Value(cb, field).toString().isEmpty())
                setCallBook(field, text);
        };
        setIfEmpty("C_AddrName", fullName);
        setIfEmpty("C_City", r.City.str());
        setIfEmpty("C_STREET", r.StreetAddress.str());
        setIfEmpty("C_ZIP", r.Zip.str());
        setIfEmpty("C_City", r.City.str());
        setIfEmpty("C_Country", r.Country.str());
        setIfEmpty("C_REGION", r.State.str());
        if (!name.isEmpty() || (old & FilledOpName)) {
            setCallBook("C_OP_NAME", name);
            m_callbookPanel.FilledFields |= FilledOpName;
            // An operator name already in the log row stays, unless the last fill put it there.
            if (Value(lb, "L_OPERATOR").toString().isEmpty() || (old & FilledOperator)) {
                EditLogBook();
                Set(lb, "L_OPERATOR", name);
                m_callbookPanel.FilledFields |= FilledOperator;
            }
        }

        TTKLogKey &key = LogKey();
        key.SetCall(Value(lb, "L_CALL").toString());
        // The QTH fields are filled only for a station at its home QTH, as the callbook's address
        // does not tell where a portable one is.
        if (!key.IsPortable() && key.IsHomeQTH()) {
            const qint32 source = IdOf(Value(pqth, "P_SOURCEIND"));
            if ((mask & 16) && !r.City.isEmpty() &&
                (Value(pqth, "P_QTH").toString().isEmpty() || overwrite || (old & FilledQTH))) {
                setPQTH("P_QTH", r.City.str());
                m_callbookPanel.FilledFields |= FilledQTH;
            }
            const QString dxcc = Value(pqth, "P_DXCC").toString();
            // The state is taken as region only for the mainland USA, Alaska and Hawaii. With
            // OverRegion clear in the source bits, it replaces an existing region even without
            // overwrite.
            if ((mask & 32) && (dxcc == S("W") || dxcc == S("KL") || dxcc == S("KH6")) &&
                !r.State.isEmpty() &&
                (Value(pqth, "P_REGION").toString().isEmpty() || overwrite || !(source & OverRegion) ||
                 (old & FilledRegion))) {
                setPQTH("P_REGION", r.State.str());
                m_callbookPanel.FilledFields |= FilledRegion;
            }
            if ((mask & 64) && !r.County.isEmpty() &&
                (Value(pqth, "P_SUB_REGION").toString().isEmpty() || overwrite || (old & FilledSubRegion))) {
                const QString state = r.State.str().trimmed();
                const QString county = r.County.str().trimmed();
                // State "OH" and county "Franklin" give "OH-Franklin"; without a state the county
                // stands alone.
                setPQTH("P_SUB_REGION", state.isEmpty() ? county : state + QLatin1Char('-') + county);
                m_callbookPanel.FilledFields |= FilledSubRegion;
            }
            // Zero counts as no time zone in the result and as an empty P_TIMEDIFF in the row.
            if ((mask & 128) && r.TimeZone != 0 &&
                (Value(pqth, "P_TIMEDIFF").toDouble() == 0 || overwrite || (old & FilledTimeDiff))) {
                // The row holds the opposite sign: a TimeZone of -5 is stored as 5.
                setPQTH("P_TIMEDIFF", -r.TimeZone);
                m_callbookPanel.FilledFields |= FilledTimeDiff;
            }
            if ((mask & 256) && (Value(pqth, "P_LONGITUDE").toDouble() == 0 || overwrite ||
                                 !(source & OverLongitude) || (old & FilledPosition))) {
                // Both coordinates must be non-zero to be written, as 0 stands for no position
                // here.
                if (r.Longitude != 0 && r.Latitude != 0) {
                    setPQTH("P_LONGITUDE", r.Longitude);
                    setPQTH("P_LATITUDE", r.Latitude);
                    m_callbookPanel.FilledFields |= FilledPosition;
                }
                // The locator is written independently of the coordinates. Either one sets
                // FilledPosition, which makes the next fill clear longitude, latitude and locator
                // together.
                const QString locator = r.GetLocator();
                if (!locator.isEmpty()) {
                    setPQTH("P_QTHLOCATOR", locator.toUpper());
                    m_callbookPanel.FilledFields |= FilledPosition;
                }
            }
        }
    }
    // Runs after the block, when QTHCreating has its former value again and all position fields
    // are written.
    if (!Updating)
        ComputeDistanceAndHeading();
}
