/*
 * Answers which DXCC entities and regions a call sign belongs to on a given date, with their
 * names, zones, position and time difference. Names and figures are held in memory, while two
 * scanners turn calls into lists of entity and region ids. SetCall() fills the entity list and
 * selects its first entry; the getters then resolve the current selection on demand through
 * LocateDXCC(), LocateRegion() and LocateCtryInfo(). The engine and the continent list live in
 * process-wide slots and keep the language they were loaded with.
 */
#include "country/country_info.h"
#include "country/logging.h"

#include "core/db/ado_connection.h"
#include "country/callsign_analyser.h"
#include "country/country_db.h"
#include "country/prefix_scanners.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace {

std::unique_ptr<TTKCtryInfo> &engine()
{
    static std::unique_ptr<TTKCtryInfo> instance;
    return instance;
}

std::unique_ptr<TTKContin> &continents()
{
    static std::unique_ptr<TTKContin> instance;
    return instance;
}

} // namespace

TTKCtryInfo &GetCtryInfo()
{
    auto &e = engine();
    if (!e) {
        // If the tables cannot be read, the constructor throws before the slot is filled, so the
        // next call tries again. Do not keep the returned reference across DestroyCtryInfo(),
        // which a database switch calls.
        e = std::make_unique<TTKCtryInfo>();
        e->CreateScanners();
    }
    return *e;
}

void DestroyCtryInfo()
{
    engine().reset();
}

TTKCtryInfo::TTKCtryInfo(QObject *owner) : QObject(owner)
{
    loadTables();
}

// Reads everything into local tables and moves them in at the end, so an exception from a query
// leaves the previous contents untouched.
void TTKCtryInfo::loadTables()
{
    TZDQ_ADOConnection &db = GetCtryDBConnection();
    QHash<int32_t, InfoRow> info;
    QHash<int32_t, EntityRow> entityRows;
    QHash<int32_t, RegionRow> regionRows;
    {
        tnk::jet::Query q =
            db.OpenQuery(QStringLiteral("SELECT CtryInfoID, ContinentID, ITU, WAE, WAZ, Longitude,\n"
                                        "Latitude,TimeDiff FROM Ctry_Info_Tab"));
        while (q.next()) {
            InfoRow r;
            r.continentID = q.value(1).toInt();
            r.itu = q.value(2).toInt();
            r.wae = q.value(3).toString();
            r.waz = q.value(4).toInt();
            r.longitude = q.value(5).toDouble();
            r.latitude = q.value(6).toDouble();
            r.timeDiff = q.value(7).toDouble();
            info.insert(q.value(0).toInt(), r);
        }
    }
    // Bound twice because each query below joins the string table twice, once per text. A region
    // or entity lacking either text in this language gets no row, and its name getters answer
    // empty.
    const tnk::jet::Params languages{{"L1", CtryLanguageID()}, {"L2", CtryLanguageID()}};
    {
        tnk::jet::Query q = db.OpenQuery(
            QStringLiteral("select R.Region_abbr,R.Regionnr,N.Str,T.Str,R.DXCCID,R.CtryInfoID,R.RegionID \n"
                           "from Region_info_tab R,Ctry_str_tab N,Ctry_str_tab T \n"
                           "where  R.Region_Name=N.STRID and N.LanguageID = :L1\n"
                           " and R.RegionType=T.StrID and T.LanguageID = :L2"),
            languages);
        while (q.next()) {
            RegionRow r;
            r.abbr = q.value(0).toString();
            r.nr = q.value(1).toInt();
            r.name = q.value(2).toString();
            r.type = q.value(3).toString();
            r.dxccID = q.value(4).toInt();
            r.ctryInfoID = q.value(5).toInt();
            regionRows.insert(q.value(6).toInt(), r);
        }
    }
    {
        tnk::jet::Query q = db.OpenQuery(
            QStringLiteral("Select D.DXCC_Abbr, S.Str, S1.Str, D.deleted, D.ctryinfoid, D.DXCCID \n"
                           "from DXCC_Tab D, ctry_str_tab s, ctry_str_tab S1 \n"
                           "where  D.Dxcc_name =S.strid and s.LanguageID = :L1 \n"
                           "and D.country_name = s1.Strid and S1.LanguageID = :L2 "),
            languages);
        while (q.next()) {
            EntityRow r;
            r.abbr = q.value(0).toString();
            r.dxccName = q.value(1).toString();
            r.countryName = q.value(2).toString();
            r.deleted = q.value(3).toString();
            r.ctryInfoID = q.value(4).toInt();
            entityRows.insert(q.value(5).toInt(), r);
        }
    }
    // These refer to the old tables: the pointer would dangle once m_info is replaced, and a zero
    // id makes the next lookup search the new rows and, for an entity, scan its regions again.
    m_infoAt = nullptr;
    m_entityAt = 0;
    m_regionAt = 0;
    m_info = std::move(info);
    m_entityRows = std::move(entityRows);
    m_regionRows = std::move(regionRows);
}

TTKCtryInfo::~TTKCtryInfo() = default;

void TTKCtryInfo::CreateScanners()
{
    m_dxScan = new TDXPrefixScan(this);
    m_regionScan = new TCtryPrefixScan(this);
}

int16_t TTKCtryInfo::SetCall(const QString &call, const QDate &qsoDate)
{
    // An invalid date becomes 0, which the other overload replaces with today.
    return SetCall(call, qsoDate.isValid() ? tnk::jet::toJetDate(qsoDate) : 0.0);
}

int16_t TTKCtryInfo::SetCall(const QString &call, double qsoDate)
{
    TTKLogKey &key = LogKey();
    key.SetCall(call);
    if (qsoDate == 0)
        qsoDate = tnk::jet::toJetDate(QDate::currentDate());
    const QString upper = call.toUpper().left(20);
    // The same call and date reuse the last scan; "3d2abc" and "3D2ABC" count as the same, since
    // the upper-case form cut to 20 characters is compared. FirstDXCC() below still puts the
    // selection back to the first entity.
    if (!m_scanned || upper != m_call || qsoDate != m_qsoDate) {
        m_call = upper;
        m_qsoDate = qsoDate;
        m_baseCall = key.BaseCall;
        m_designator = key.Designator;
        m_countryCall = key.GetCountryCall();
        m_scanned = true;
        m_sameFrom = m_sameTo = qsoDate;
        ScanDXCC();
    }
    FirstDXCC();
    return DXCCCount();
}

void TTKCtryInfo::ScanDXCC()
{
    m_entities.clear();
    m_entityPos = 0;
    m_bestInfoID = 0;
    m_currentDXCC = 0;
    m_currentRegion = 0;
    if (!m_dxScan)
        return;
    // Starts from the widest range and narrows it with each scan, so the result is the overlap:
    // ranges of 100 to 500 and 300 to 900 leave 300 to 500. Failed scans count too, because their
    // outcome also depends on the date.
    m_sameFrom = std::numeric_limits<double>::lowest();
    m_sameTo = std::numeric_limits<double>::max();
    const auto noteDates = [this] {
        m_sameFrom = std::max(m_sameFrom, m_dxScan->SameFrom());
        m_sameTo = std::min(m_sameTo, m_dxScan->SameTo());
    };
    bool found = false;
    if (m_countryCall.isEmpty()) {
        // A maritime or aeronautical mobile has no country, unless the country file lists the call: then
        // the call itself is its country call.
        found = m_dxScan->ScanListedCall(m_qsoDate);
        noteDates();
        if (!found)
            return;
        m_countryCall = m_call;
    } else {
        found = m_dxScan->ScanCall(m_countryCall, m_qsoDate);
        noteDates();
        // A designator can make a country call that the database does not know ('3D2ABC/R' gives '3DR'):
        // the call without it decides then.
        if (!found && m_designator.size() == 1 && !m_baseCall.isEmpty() && m_baseCall != m_countryCall) {
            found = m_dxScan->ScanCall(m_baseCall, m_qsoDate);
            noteDates();
            // The region scan works with m_countryCall, so it has to hold the call that was found.
            if (found)
                m_countryCall = m_baseCall;
        }
    }
    if (found) {
        m_dxScan->FirstCrossRef();
        m_bestInfoID = m_dxScan->BestCtryInfoID();
        // A target of 0 ends the list; NextDXCC() later steps through the targets in this order.
        for (int32_t id = m_dxScan->NextCrossRefTarget(); id != 0; id = m_dxScan->NextCrossRefTarget())
            m_entities.append(id);
        if (!m_entities.isEmpty())
            m_currentDXCC = m_entities.first();
    }
    // Forced because two calls can share an entity but not their regions: without it, a second
    // call in the same entity would keep the region list of the first.
    LocateDXCC(true);
}

void TTKCtryInfo::ScanRegions()
{
    m_regions.clear();
    m_regionPos = 0;
    m_currentRegion = 0;
    if (m_regionScan && m_regionScan->ScanCall(m_countryCall, m_currentDXCC)) {
        m_regionScan->FirstCrossRef();
        for (int32_t id = m_regionScan->NextCrossRefTarget(); id != 0;
             id = m_regionScan->NextCrossRefTarget())
            m_regions.append(id);
        if (!m_regions.isEmpty())
            m_currentRegion = m_regions.first();
    }
}

// Brings the cached entity and its regions in line with m_currentDXCC. True means that an entity
// is selected, not that it has a row, so the name getters also test m_entityAt.
bool TTKCtryInfo::LocateDXCC(bool force)
{
    if (m_currentDXCC == 0)
        return false;
    if (!force && m_entityAt == m_currentDXCC)
        return true;
    // An entity without names in the name language has no row: the getters then answer empty.
    m_entityAt = m_entityRows.contains(m_currentDXCC) ? m_currentDXCC : 0;
    if (m_entityAt != 0)
        ScanRegions();
    return true;
}

bool TTKCtryInfo::LocateRegion()
{
    // Comes first because it may scan the regions again and so change m_currentRegion.
    LocateDXCC(false);
    if (m_currentRegion == 0)
        return false;
    if (m_regionAt != m_currentRegion)
        m_regionAt = m_regionRows.contains(m_currentRegion) ? m_currentRegion : 0;
    return true;
}

bool TTKCtryInfo::LocateCtryInfo()
{
    m_infoAt = nullptr;
    if (!LocateDXCC(false))
        return false;
    const auto tryID = [this](int32_t id) {
        if (id == 0)
            return false;
        const auto found = m_info.constFind(id);
        if (found == m_info.constEnd())
            return false;
        m_infoAt = &found.value();
        return true;
    };
    // The information row the scan found best wins, then the region's, then the entity's. An id of
    // 0 or one missing from the table passes to the next: with best 0, region id 12 not in the
    // table and entity id 7 present, row 7 is used.
    if (tryID(m_bestInfoID))
        return true;
    if (LocateRegion() && m_regionAt != 0 && tryID(m_regionRows.value(m_regionAt).ctryInfoID))
        return true;
    if (m_entityAt != 0 && tryID(m_entityRows.value(m_entityAt).ctryInfoID))
        return true;
    return false;
}

bool TTKCtryInfo::FirstDXCC()
{
    return SelectDXCC(0);
}

bool TTKCtryInfo::NextDXCC()
{
    return SelectDXCC(int16_t(m_entityPos + 1));
}

bool TTKCtryInfo::SelectDXCC(int16_t index)
{
    // An index out of range leaves the selection alone, so NextDXCC() at the last entity returns
    // false and stays there.
    if (index < 0 || index >= m_entities.size())
        return false;
    m_entityPos = index;
    m_currentDXCC = m_entities.at(index);
    return true;
}

bool TTKCtryInfo::SelectDXCCByAbbr(const QString &abbr)
{
    // Cleared first, so an unknown abbreviation leaves no entity selected. The entity list and its
    // position are not touched: NextDXCC() goes on from where the list stood.
    m_currentDXCC = 0;
    const QVariant id = GetCtryDBConnection().Scalar(
        QStringLiteral("Select DXCCID from DXCC_Tab where DXCC_Abbr = :DxccAbbr "),
        {{"DxccAbbr", abbr.left(10).toUpper()}});
    if (id.isNull())
        return false;
    m_currentDXCC = id.toInt();
    return true;
}

int16_t TTKCtryInfo::RegionCount()
{
    LocateDXCC(false);
    return int16_t(m_regions.size());
}

bool TTKCtryInfo::FirstRegion()
{
    return SelectRegion(0);
}

bool TTKCtryInfo::NextRegion()
{
    // Has to run before m_regionPos is read, because a scan for a new entity resets the position
    // to 0. With 2 left over from the previous entity, the next line would otherwise ask for index
    // 3 instead of 1.
    LocateDXCC(false);
    return SelectRegion(int16_t(m_regionPos + 1));
}

bool TTKCtryInfo::SelectRegion(int16_t index)
{
    LocateDXCC(false);
    if (index < 0 || index >= m_regions.size())
        return false;
    m_regionPos = index;
    m_currentRegion = m_regions.at(index);
    return true;
}

int16_t TTKCtryInfo::RegionIndex()
{
    LocateDXCC(false);
    return int16_t(m_regionPos);
}

bool TTKCtryInfo::SelectRegionByAbbr(const QString &abbr)
{
    // A scan left pending would run at the next getter and replace the region chosen here with the
    // first of the list.
    LocateDXCC(false);
    m_currentRegion = 0;
    const QVariant id = GetCtryDBConnection().Scalar(
        QStringLiteral("Select REGIONID from Region_Info_Tab where DXCCID = :Dxcc and Region_abbr = :RAbbr "),
        {{"Dxcc", m_currentDXCC}, {"RAbbr", abbr.left(20).toUpper()}});
    if (id.isNull())
        return false;
    m_currentRegion = id.toInt();
    return true;
}

QString TTKCtryInfo::GetDXCCAbbr()
{
    return LocateDXCC(false) && m_entityAt ? m_entityRows.value(m_entityAt).abbr.toUpper() : QString();
}
QString TTKCtryInfo::GetDXCCName()
{
    return LocateDXCC(false) && m_entityAt ? m_entityRows.value(m_entityAt).dxccName : QString();
}
QString TTKCtryInfo::GetCountryName()
{
    return LocateDXCC(false) && m_entityAt ? m_entityRows.value(m_entityAt).countryName : QString();
}
QString TTKCtryInfo::GetDeleted()
{
    return LocateDXCC(false) && m_entityAt ? m_entityRows.value(m_entityAt).deleted : QString();
}
int32_t TTKCtryInfo::GetDXCCID()
{
    // Needs no row: an entity without names still reports its id.
    return LocateDXCC(false) ? m_currentDXCC : 0;
}

QString TTKCtryInfo::GetRegionAbbr()
{
    return LocateRegion() && m_regionAt ? m_regionRows.value(m_regionAt).abbr.toUpper() : QString();
}
QString TTKCtryInfo::GetRegionName()
{
    return LocateRegion() && m_regionAt ? m_regionRows.value(m_regionAt).name : QString();
}
QString TTKCtryInfo::GetRegionType()
{
    return LocateRegion() && m_regionAt ? m_regionRows.value(m_regionAt).type : QString();
}
int32_t TTKCtryInfo::GetRegionNr()
{
    return LocateRegion() && m_regionAt ? m_regionRows.value(m_regionAt).nr : 0;
}

QString TTKCtryInfo::GetContinentName()
{
    if (!LocateCtryInfo() || m_infoAt->continentID == 0)
        return {};
    return GetContinentList().NameOfID(m_infoAt->continentID);
}
QString TTKCtryInfo::GetContinentAbbr()
{
    if (!LocateCtryInfo() || m_infoAt->continentID == 0)
        return {};
    return GetContinentList().AbbrOfID(m_infoAt->continentID).toUpper();
}
int32_t TTKCtryInfo::GetITU()
{
    return LocateCtryInfo() ? m_infoAt->itu : 0;
}
int32_t TTKCtryInfo::GetWAZ()
{
    return LocateCtryInfo() ? m_infoAt->waz : 0;
}
QString TTKCtryInfo::GetWAE()
{
    return LocateCtryInfo() ? m_infoAt->wae.toUpper() : QString();
}
double TTKCtryInfo::GetLongitude()
{
    return LocateCtryInfo() ? m_infoAt->longitude : 0.0;
}
double TTKCtryInfo::GetLatitude()
{
    return LocateCtryInfo() ? m_infoAt->latitude : 0.0;
}
// Whole hours, halves to the even neighbour.
double TTKCtryInfo::GetTimeDiff()
{
    // In the default rounding mode 5.5 gives 6 and 4.5 gives 4.
    return LocateCtryInfo() ? std::nearbyint(m_infoAt->timeDiff) : 0.0;
}

void TTKCtryInfo::ResetScanners()
{
    if (m_dxScan)
        m_dxScan->Reset();
    if (m_regionScan)
        m_regionScan->Reset();
    // Makes SetCall() scan again even for the same call and date; until then the entity list stays
    // as it was.
    m_scanned = false;
    m_call.clear();
    // The names and information are read again too, so that a trace after an edit shows what was
    // saved; on a failed read the engine keeps what it had.
    try {
        loadTables();
    } catch (const std::exception &e) {
        qCWarning(lcCountry) << "country tables not reloaded:" << e.what();
    }
}

// ---------------------------------------------------------------------------

TTKContin::TTKContin()
{
    load();
}

void TTKContin::load()
{
    // Success is remembered, failure is not: after a closed connection or a failed read, the next
    // access tries again.
    if (m_loaded)
        return;
    m_rows.clear();
    try {
        TZDQ_ADOConnection &db = GetCtryDBConnection();
        if (!db.Connected())
            return;
        tnk::jet::Query q = db.OpenQuery(QStringLiteral("SELECT Str,  Continent_Abbr, ContinentID \n FROM "
                                                        "Continent_Tab, Ctry_str_Tab Where Continent_Name = "
                                                        "StrID and LanguageID = :l"),
                                         {{"l", CtryLanguageID()}});
        // The map orders the rows by upper-case abbreviation, which fixes the order of
        // Abbreviations() and the indexes from IndexOfID().
        QMap<QString, Row> sorted;
        while (q.next()) {
            Row r;
            r.abbr = q.value(1).toString();
            r.id = q.value(2).toInt();
            r.name = q.value(0).toString().left(40);
            const QString key = r.abbr.toUpper();
            // Abbreviations that differ just in case, such as "EU" and "eu", count as duplicates
            // too. The exception is caught below and leaves the list empty.
            if (sorted.contains(key))
                throw std::runtime_error("duplicate continent abbreviation");
            sorted.insert(key, r);
        }
        m_rows = sorted.values();
        m_loaded = true;
    } catch (const std::exception &e) {
        qCWarning(lcCountry) << "TTKContin::load:" << e.what();
        m_rows.clear();
        m_loaded = false;
    }
}

// The index is also the position in Abbreviations(); -1 means that the id is unknown or the list
// could not be loaded.
int TTKContin::IndexOfID(int32_t continentID)
{
    load();
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i).id == continentID)
            return i;
    return -1;
}

int32_t TTKContin::IDOfAbbr(const QString &abbr)
{
    load();
    for (const Row &r : std::as_const(m_rows))
        if (r.abbr.compare(abbr, Qt::CaseInsensitive) == 0)
            return r.id;
    return 0;
}

QString TTKContin::NameOfID(int32_t continentID)
{
    const int i = IndexOfID(continentID);
    return i < 0 ? QString() : m_rows.at(i).name;
}

QString TTKContin::AbbrOfID(int32_t continentID)
{
    const int i = IndexOfID(continentID);
    return i < 0 ? QString() : m_rows.at(i).abbr;
}

TTKContin &GetContinentList()
{
    auto &c = continents();
    if (!c)
        c = std::make_unique<TTKContin>();
    return *c;
}

void RecreateContinentList()
{
    // The new list reads the database in its constructor, before the old one is freed. References
    // from an earlier GetContinentList() are invalid afterwards.
    continents() = std::make_unique<TTKContin>();
}

QStringList TTKContin::Abbreviations()
{
    load();
    QStringList list;
    for (const Row &row : m_rows)
        list << row.abbr;
    return list;
}
