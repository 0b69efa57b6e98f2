/*
 * Hands the values of the QSO being entered to one TSTCheck and returns its answers unchanged. The
 * setters fill the check, FirstStat and NextStat move it through its statistics, and the Stat
 * getters speak of the statistic it stands on. The region is the one value also kept here, so that
 * Region can give it back. When a check is passed in, its values and its position are shared with
 * whoever else uses it.
 */
#include "stats/entry_stat_check.h"

#include "stats/in_memory_statistics.h"
#include "stats/stat_check.h"

// m_own must be set up before m_check, which takes its pointer from it; the order of the members
// in the class decides this, not the order written here.
TEntrySTCheck::TEntrySTCheck(TZDQ_ADOConnection &db, TSTCheck *check)
    : m_own(check ? nullptr : std::make_unique<TSTCheck>(db)), m_check(check ? check : m_own.get())
{
}

// Defined here because deleting m_own needs the full TSTCheck type, which the header only
// forward-declares.
TEntrySTCheck::~TEntrySTCheck() = default;

void TEntrySTCheck::Clear()
{
    m_check->Clear();
    // The copy has to go with the check's values, or Region would still return the previous QSO's
    // region.
    m_region.clear();
}

void TEntrySTCheck::SetCall(const QString &call)
{
    m_check->SetCall(call);
}
void TEntrySTCheck::SetBandID(qint32 id)
{
    m_check->SetBandID(id);
}
void TEntrySTCheck::SetModeID(qint32 id)
{
    m_check->SetModeID(id);
}
void TEntrySTCheck::SetQRG(qint32 kHz)
{
    m_check->SetQRG(kHz);
}
void TEntrySTCheck::SetMyQTHID(qint32 id)
{
    m_check->SetMyQTHID(id);
}
void TEntrySTCheck::SetDistance(qint32 km)
{
    m_check->SetDistance(km);
}
void TEntrySTCheck::SetAzimuth(double degrees)
{
    m_check->SetAzimuth(degrees);
}
void TEntrySTCheck::SetRegion(const QString &region)
{
    // A box text "abbreviation=name" holds the region before the "=".
    m_region = region.section(u'=', 0, 0);
    // The check gets the same shortened text that Region returns: "AB=Name" arrives as "AB", and a
    // text without "=" arrives whole.
    m_check->SetRegion(m_region);
}
void TEntrySTCheck::SetContinent(const QString &continent)
{
    m_check->SetContinent(continent);
}
void TEntrySTCheck::SetDXCC(const QString &dxcc)
{
    m_check->SetDXCC(dxcc);
}
void TEntrySTCheck::SetWPX(const QString &wpx)
{
    m_check->SetWPX(wpx);
}
void TEntrySTCheck::SetWAE(const QString &wae)
{
    m_check->SetWAE(wae);
}
void TEntrySTCheck::SetWAZ(qint32 zone)
{
    m_check->SetWAZ(zone);
}
void TEntrySTCheck::SetITU(qint32 zone)
{
    m_check->SetITU(zone);
}
void TEntrySTCheck::SetLatitude(double latitude)
{
    m_check->SetLatitude(latitude);
}
void TEntrySTCheck::SetLongitude(double longitude)
{
    m_check->SetLongitude(longitude);
}
void TEntrySTCheck::SetLocator(const QString &locator)
{
    m_check->SetLocator(locator);
}
void TEntrySTCheck::SetSubRegion(const QString &subRegion)
{
    m_check->SetSubRegion(subRegion);
}
void TEntrySTCheck::SetIOTA(const QString &iota)
{
    m_check->SetIOTA(iota);
}
QString TEntrySTCheck::Region() const
{
    return m_region;
}
void TEntrySTCheck::SetQSONr(qint32 nr)
{
    m_check->QSONr = nr;
}
void TEntrySTCheck::SetQSODate(const QDateTime &date)
{
    m_check->SetQSODate(date);
}
void TEntrySTCheck::SetQSLReceived(qint32 status)
{
    // The check holds 16 bits, so larger values wrap: 70000 would be stored as 4464.
    m_check->QSLReceived = qint16(status);
}
void TEntrySTCheck::SetTimeDiff(qint32 hours)
{
    m_check->TimeDiff = qint16(hours);
}
void TEntrySTCheck::SetSpecialField(const QString &field, const QString &value)
{
    m_check->SetSpecialField(field, value);
}

// A FindStatByID on the same check moves its position too, so a walk with NextStat can lose its
// place if the check is searched in between.
int TEntrySTCheck::FirstStat()
{
    return m_check->FirstStat();
}
int TEntrySTCheck::NextStat()
{
    return m_check->NextStat();
}
QString TEntrySTCheck::StatField() const
{
    return m_check->StatField();
}
QString TEntrySTCheck::StatDescTable() const
{
    return m_check->StatDescTable();
}
bool TEntrySTCheck::StatApplies()
{
    return m_check->StatApplies();
}
QString TEntrySTCheck::StatName() const
{
    return m_check->StatName();
}
QString TEntrySTCheck::StatPrompt() const
{
    return m_check->StatPrompt();
}
QString TEntrySTCheck::StatType() const
{
    return m_check->StatType();
}
int TEntrySTCheck::StatFieldCode() const
{
    return m_check->StatFieldCode();
}
bool TEntrySTCheck::StatActive() const
{
    return m_check->StatActive();
}
qint32 TEntrySTCheck::StatStatus() const
{
    return m_check->StatStatus();
}
QString TEntrySTCheck::StatDescKey() const
{
    return m_check->StatDescKey();
}
QString TEntrySTCheck::StatDescCall() const
{
    return m_check->StatDescCall();
}
int TEntrySTCheck::FieldCode(const QString &field) const
{
    return m_check->FieldCode(field);
}
