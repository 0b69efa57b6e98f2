/*
 * Finds the prefix entry that fits a call best, among masks held in memory. Each scanner loads its
 * slash list, masks and cross references in its constructor; ScanCall then stores the call and its
 * own filter, a date or a DXCC id, and runs the shared Scan. Scan tries the listed calls
 * containing a slash first and otherwise compares the masks that OpenCandidates selected and
 * NextCandidate hands out one by one. The winner stays in the m_best members, which
 * NextCrossRefTarget reads, so a scan has to come before its targets are fetched.
 */
#include "country/prefix_scanners.h"

#include "country/logging.h"

#include "core/db/ado_connection.h"
#include "country/country_db.h"
#include "country/country_info.h"
#include "country/mask_matcher.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A mask can only match calls that begin with its literal head (the text before its first
// metacharacter, set or backslash).
std::string literalHead(const std::string &mask)
{
    // DL(1..3)* has the head DL. A mask that opens with one of these signs has an empty head,
    // which is looked up for every call.
    static const std::string stops = "\"#$*+<=>?@(\\";
    const auto end = mask.find_first_of(stops);
    return end == std::string::npos ? mask : mask.substr(0, end);
}

double dateOf(const QVariant &v)
{
    return v.isNull() ? 0.0 : v.toDouble();
}

QString dateText(double jetDate)
{
    return tnk::jet::jetDateToDate(jetDate).toString(QStringLiteral("dd.MM.yyyy"));
}

char16_t upperFirst(const QString &text)
{
    return text.isEmpty() ? char16_t(0) : text.at(0).toUpper().unicode();
}

} // namespace

APrefixScan::APrefixScan(TTKCtryInfo *owner) : QObject(owner), m_owner(owner)
{
    m_slashList.SetSorted(true);
}

APrefixScan::~APrefixScan() = default;

void APrefixScan::Load()
{
    LoadSlashPrefixes();
    // Every scan looks up the call as entered: the list alone would be read line by line.
    m_slashIndex.clear();
    // The index stores positions in the sorted list, so it is built once the list is complete and
    // anew after each loading.
    for (int i = 0; i < m_slashList.Count(); ++i)
        m_slashIndex.insert(m_slashList.Strings(i).toUpper(), i);
    PrepareCandidateQuery();
    OpenCrossRef();
}

void APrefixScan::Reset()
{
    m_cachedFirst = QLatin1Char(' ');
    Load();
}

void APrefixScan::IndexCandidates()
{
    m_byHead.clear();
    for (int i = 0; i < int(m_candidates.size()); ++i)
        m_byHead[literalHead(m_candidates[i].mask)].push_back(i);
}

// Counts quotes, brackets and backslashes too; Scan uses the number as its last tie-break.
int APrefixScan::metaCount(const QString &mask)
{
    static const QString meta = QStringLiteral("\"#$()*+<=>?@\\");
    int n = 0;
    for (QChar ch : mask)
        if (meta.contains(ch))
            ++n;
    return n;
}

void APrefixScan::FirstCrossRef()
{
    if (m_crossRefOpen)
        m_crossPos = 0;
}

// Hands out the targets of the best entry one per call, then 0. With rows (5,10), (7,20), (7,21)
// and best id 7 the calls give 20, 21, 0. The position only moves forward, so FirstCrossRef must
// rewind it before another id is looked up, as Scan does.
int32_t APrefixScan::NextCrossRefTarget()
{
    if (m_bestID == 0)
        return 0;
    if (!m_crossRefOpen) {
        OpenCrossRef();
        if (!m_crossRefOpen) // the engine's error reaches the caller
            GetCtryDBConnection().OpenQuery(QStringLiteral("SELECT DXCCID, DXCCRefID FROM DXCCREF"));
        m_crossPos = 0;
    }
    // Rows are ordered by argument id: jump over those below the best one.
    if (m_crossPos < m_crossRef.size() && m_crossRef[m_crossPos].first < m_bestID)
        m_crossPos =
            std::size_t(std::lower_bound(m_crossRef.begin() + m_crossPos, m_crossRef.end(), m_bestID,
                                         [](const auto &row, int32_t id) { return row.first < id; }) -
                        m_crossRef.begin());
    if (m_crossPos >= m_crossRef.size() || m_crossRef[m_crossPos].first != m_bestID)
        return 0;
    return m_crossRef[m_crossPos++].second;
}

int APrefixScan::loadCrossRef(const char *sql)
{
    m_crossRefOpen = false;
    m_crossRef.clear();
    try {
        tnk::jet::Query q = GetCtryDBConnection().OpenQuery(QString::fromLatin1(sql));
        // The query delivers the target, then the argument id; the pair is turned round so that
        // the argument id, the sort and search key, comes first.
        while (q.advance())
            m_crossRef.emplace_back(q.rawValue(1).toInt(), q.rawValue(0).toInt());
    } catch (const std::exception &e) {
        qCWarning(lcCountry) << "APrefixScan::loadCrossRef:" << e.what();
        return 99999;
    }
    // Stable, so targets of one argument id keep the order of the rows.
    std::stable_sort(m_crossRef.begin(), m_crossRef.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    m_crossPos = 0;
    m_crossRefOpen = true;
    return 0;
}

// Reads the whole table through fill, which copies a row's columns into the candidate; the mask's
// bytes are derived here once so that scans need no conversion. Returns 0, or 99999 after an
// error, when no candidates are left.
int APrefixScan::loadCandidates(const QString &sql,
                                const std::function<void(tnk::jet::Query &, Candidate &)> &fill)
{
    m_candidatesLoaded = false;
    m_candidates.clear();
    try {
        // Each row is looked at once: none is kept by the query.
        tnk::jet::Query q = GetCtryDBConnection().OpenQuery(sql);
        while (q.advance()) {
            Candidate c;
            fill(q, c);
            c.mask = c.maskText.toLatin1().toStdString();
            m_candidates.push_back(std::move(c));
        }
    } catch (const std::exception &e) {
        qCWarning(lcCountry) << "APrefixScan::loadCandidates:" << e.what();
        m_candidates.clear();
        return 99999;
    }
    IndexCandidates();
    m_candidatesLoaded = true;
    return 0;
}

void APrefixScan::SelectCandidates(const std::function<bool(const Candidate &)> &accept)
{
    m_order.clear();
    m_next = 0;
    // With tracing on the head filter is left out, so that masks which cannot match are traced as
    // well.
    if (Trace) {
        for (int i = 0; i < int(m_candidates.size()); ++i)
            if (accept(m_candidates[i]))
                m_order.push_back(i);
        return;
    }
    // Only candidates whose head begins the call can match; they run in mask order.
    for (std::size_t k = 0; k <= m_callBytes.size(); ++k) {
        // For DL1A the heads looked up are the empty one, D, DL, DL1 and DL1A. A mask has one
        // head, so none is taken twice.
        const auto found = m_byHead.find(m_callBytes.substr(0, k));
        if (found == m_byHead.end())
            continue;
        for (int index : found->second)
            if (accept(m_candidates[index]))
                m_order.push_back(index);
    }
    // Back to loading order, since hits were gathered by head length; Scan keeps the earlier of
    // two equals.
    std::sort(m_order.begin(), m_order.end());
}

void APrefixScan::slashLookup(bool &taken)
{
    taken = false;
    if (m_slashList.Count() == 0)
        return;
    const QString country = m_owner->CurrentCountryCall();
    const QString base = m_owner->CurrentBaseCall();
    const QString designator = m_owner->CurrentDesignator();
    // The call as entered first: a listed station stays where the country file puts it, whatever its
    // other parts say.
    QStringList forms{m_owner->CurrentCall()};
    // A country part that differs from the base call can be listed on either side of the slash.
    if (!m_listedOnly && country != base)
        forms << base + QLatin1Char('/') + country << country + QLatin1Char('/') + base;
    else if (!m_listedOnly && !designator.isEmpty())
        forms << base + QLatin1Char('/') + designator;
    for (const QString &form : forms) {
        // The first form found on the list decides, even if TakeSlashPrefix then turns it down;
        // Scan goes on to the masks in that case, unless only listed calls are wanted.
        const int index = m_slashIndex.value(form.toUpper(), -1);
        if (index >= 0) {
            taken = TakeSlashPrefix(index);
            return;
        }
    }
}

bool APrefixScan::Scan()
{
    if (Trace)
        TraceBegin();
    FirstCrossRef();
    m_bestID = 0;
    m_bestCtryInfoID = 0;
    m_bestReach = 0;
    m_bestMaskPos = 0;
    m_bestMask.clear();
    int bestIndex = -1;
    bool taken = false;
    slashLookup(taken);
    if (!taken && !m_listedOnly) {
        OpenCandidates();
        while (NextCandidate() == 0) {
            const Candidate &c = m_candidates[m_order[m_next - 1]];
            m_result = MaskCompareBytes(m_callBytes, c.mask, m_reach, m_maskPos);
            if (m_result == 0) {
                // Further reach wins, then the shorter mask, then fewer signs, then the earlier
                // one. On DL1AB both D(K..L)* and DL* reach 3, and DL* wins with 3 characters
                // against 8; DL1* reaches 4 and beats both.
                bool better = bestIndex < 0 || m_reach > m_bestReach;
                if (!better && m_reach == m_bestReach) {
                    const std::size_t bestLen = m_candidates[bestIndex].mask.size();
                    better = c.mask.size() < bestLen ||
                             (c.mask.size() == bestLen && metaCount(c.maskText) < metaCount(m_bestMask));
                }
                if (better) {
                    bestIndex = m_order[m_next - 1];
                    m_bestReach = m_reach;
                    m_bestMaskPos = m_maskPos;
                    m_bestMask = c.maskText;
                    m_bestID = c.id;
                    m_bestCtryInfoID = c.ctryInfoID;
                }
            }
            if (Trace)
                TraceCandidate();
        }
    }
    if (Trace)
        TraceEnd();
    return m_bestID != 0;
}

// ---------------------------------------------------------------------------

TDXPrefixScan::TDXPrefixScan(TTKCtryInfo *owner) : APrefixScan(owner)
{
    // Called here and not in the base constructor, where virtual calls would not yet reach this
    // class's loading methods.
    Load();
}

void APrefixScan::ResetDateRange()
{
    // Starts unbounded; NoteDateRange only narrows it.
    m_sameFrom = std::numeric_limits<double>::lowest();
    m_sameTo = std::numeric_limits<double>::max();
}

// Narrows the span around the scanned date in which every range looked at would give the same
// verdict. For day 100, a range 120 to 200 sets the end just below 120, 50 to 80 sets the start
// just above 80, and 90 to 150 raises the start to 90, leaving 90 to just under 120. nextafter
// gives the nearest number outside, as both ends belong to a range.
void APrefixScan::NoteDateRange(double from, double to, double date)
{
    if (date < from) {
        m_sameTo = std::min(m_sameTo, std::nextafter(from, std::numeric_limits<double>::lowest()));
    } else if (date > to) {
        m_sameFrom = std::max(m_sameFrom, std::nextafter(to, std::numeric_limits<double>::max()));
    } else {
        m_sameFrom = std::max(m_sameFrom, from);
        m_sameTo = std::min(m_sameTo, to);
    }
}

bool TDXPrefixScan::ScanCall(const QString &call, double qsoDate)
{
    m_call = call.toUpper().left(20);
    m_callBytes = m_call.toLatin1().toStdString();
    m_qsoDate = qsoDate;
    ResetDateRange();
    return Scan();
}

// Looks only for the call as entered on the slash list: m_listedOnly makes slashLookup skip the
// composed forms and Scan skip the masks. The flag is cleared again so that the next ScanCall is a
// full one.
bool TDXPrefixScan::ScanListedCall(double qsoDate)
{
    m_call = m_owner->CurrentCall();
    m_callBytes = m_call.toLatin1().toStdString();
    m_qsoDate = qsoDate;
    ResetDateRange();
    m_listedOnly = true;
    const bool found = Scan();
    m_listedOnly = false;
    return found;
}

void TDXPrefixScan::LoadSlashPrefixes()
{
    m_slashList.Clear();
    // The first of texts equal but for case is kept; a set spares a search of the list per row.
    QSet<QString> seen;
    try {
        tnk::jet::Query q = GetCtryDBConnection().OpenQuery(QStringLiteral(
            "SELECT DXCCRefID, CtryinfoID, DXCC_Pref_Str,From_date, To_date FROM DXCC_Prefix_Tab\n"
            " WHERE  DXCC_PREF_STR Like '%/%'\norder by DXCC_Pref_Str"));
        while (q.advance()) {
            // Dates are read as numbers: a row without one ends the loading.
            if (q.rawValue(3).isNull() || q.rawValue(4).isNull())
                break;
            const QString text = q.rawValue(2).toString();
            const QString key = text.toCaseFolded();
            if (seen.contains(key))
                continue;
            seen.insert(key);
            auto *record = new TDXCCPrefixRecord;
            record->DXCCRefID = q.rawValue(0).toInt();
            record->CtryInfoID = q.rawValue(1).toInt();
            record->FromDate = q.rawValue(3).toDouble();
            record->ToDate = q.rawValue(4).toDouble();
            m_slashList.AddObject(text, record);
        }
    } catch (const std::exception &e) {
        // Entries read before the error stay in use.
        qCWarning(lcCountry) << "TDXPrefixScan::LoadSlashPrefixes:" << e.what();
    }
}

int TDXPrefixScan::PrepareCandidateQuery()
{
    // The sort order matters: it is the order in which Scan meets masks that fit equally well.
    return loadCandidates(
        QStringLiteral("SELECT DXCCRefID, CtryinfoID, DXCC_Pref_Str, From_date, To_date, First_Char "
                       "FROM DXCC_Prefix_Tab order by DXCC_Pref_Str"),
        [](tnk::jet::Query &q, Candidate &c) {
            c.id = q.rawValue(0).toInt();
            c.ctryInfoID = q.rawValue(1).toInt();
            c.maskText = q.rawValue(2).toString().left(80);
            c.fromDate = dateOf(q.rawValue(3));
            c.toDate = dateOf(q.rawValue(4));
            c.firstChar = upperFirst(q.rawValue(5).toString());
        });
}

int TDXPrefixScan::OpenCrossRef()
{
    return loadCrossRef(" SELECT DXCCID,DXCCRefID FROM  DXCCREF order by DXCCRefID");
}

void TDXPrefixScan::OpenCandidates()
{
    const char16_t first = m_call.isEmpty() ? char16_t(0) : m_call.at(0).unicode();
    m_cachedFirst = QChar(first);
    // First_Char narrows the choice before any comparison. A mask opening with a set can fit
    // several first letters, so those are let through for each call.
    SelectCandidates([first](const Candidate &c) { return c.firstChar == first || c.firstChar == u'('; });
}

int TDXPrefixScan::NextCandidate()
{
    m_currentID = 0;
    m_currentCtryInfoID = 0;
    m_mask.clear();
    while (m_next < m_order.size()) {
        const Candidate &c = m_candidates[m_order[m_next++]];
        // Noted before the date test, because a range that is skipped for this date also limits
        // how far the result holds.
        NoteDateRange(c.fromDate, c.toDate, m_qsoDate);
        if (c.fromDate > m_qsoDate || c.toDate < m_qsoDate)
            continue;
        m_currentID = c.id;
        m_currentCtryInfoID = c.ctryInfoID;
        m_mask = c.maskText;
        if (Trace) {
            m_fromDate = dateText(c.fromDate);
            m_toDate = dateText(c.toDate);
        }
        return 0;
    }
    return 99999;
}

bool TDXPrefixScan::TakeSlashPrefix(int index)
{
    const auto *record = m_slashList.ObjectAs<TDXCCPrefixRecord>(index);
    // Noted even if the entry is then refused by date.
    if (record)
        NoteDateRange(record->FromDate, record->ToDate, m_qsoDate);
    if (!record || m_qsoDate < record->FromDate || m_qsoDate > record->ToDate)
        return false;
    m_bestReach = 1;
    m_bestMaskPos = 1;
    m_bestMask = m_slashList.Strings(index);
    m_bestID = record->DXCCRefID;
    m_bestCtryInfoID = record->CtryInfoID;
    return true;
}

// ---------------------------------------------------------------------------

TCtryPrefixScan::TCtryPrefixScan(TTKCtryInfo *owner) : APrefixScan(owner)
{
    Load();
}

bool TCtryPrefixScan::ScanCall(const QString &call, int32_t dxccID)
{
    m_call = call.toUpper().left(20);
    m_callBytes = m_call.toLatin1().toStdString();
    m_dxcc = dxccID;
    // Without a DXCC id there is nothing to scan; the winner of the last scan is cleared so that
    // NextCrossRefTarget returns 0.
    if (dxccID == 0) {
        if (Trace)
            TraceBegin();
        m_bestID = 0;
        m_bestCtryInfoID = 0;
        return false;
    }
    return Scan();
}

void TCtryPrefixScan::LoadSlashPrefixes()
{
    m_slashList.Clear();
    // The first of texts equal but for case is kept; a set spares a search of the list per row.
    QSet<QString> seen;
    try {
        tnk::jet::Query q = GetCtryDBConnection().OpenQuery(QStringLiteral(
            "SELECT CountryRefID, Ctry_Pref_Str FROM Ctry_prefix_Tab \nWHERE Ctry_PREF_STR Like "
            "'%/%'\n order by ctry_Pref_Str"));
        while (q.advance()) {
            const QString text = q.rawValue(1).toString();
            const QString key = text.toCaseFolded();
            if (seen.contains(key))
                continue;
            seen.insert(key);
            auto *record = new TCtrtyPrefixRecord;
            record->CountryRefID = q.rawValue(0).toInt();
            m_slashList.AddObject(text, record);
        }
    } catch (const std::exception &e) {
        qCWarning(lcCountry) << "TCtryPrefixScan::LoadSlashPrefixes:" << e.what();
    }
}

int TCtryPrefixScan::PrepareCandidateQuery()
{
    return loadCandidates(
        QStringLiteral("SELECT CountryRefID, Ctry_Pref_Str, DXCCID, First_Char FROM Ctry_prefix_Tab "
                       "order by ctry_Pref_Str"),
        [](tnk::jet::Query &q, Candidate &c) {
            c.id = q.rawValue(0).toInt();
            c.maskText = q.rawValue(1).toString().left(80);
            c.owner = q.rawValue(2).toInt();
            c.firstChar = upperFirst(q.rawValue(3).toString());
        });
}

int TCtryPrefixScan::OpenCrossRef()
{
    return loadCrossRef("Select RegionID,CountryRefID FROM RegionREF order by CountryRefID");
}

void TCtryPrefixScan::OpenCandidates()
{
    const char16_t first = m_call.isEmpty() ? char16_t(0) : m_call.at(0).unicode();
    m_cachedFirst = QChar(first);
    m_openDXCC = m_dxcc;
    const int32_t dxcc = m_dxcc;
    // Only masks of the given DXCC id take part. First characters that are mask signs are let
    // through for any call, as they do not tell which letter the call begins with.
    SelectCandidates([first, dxcc](const Candidate &c) {
        static const std::u16string alwaysFirst = u"+>=(\\";
        return c.owner == dxcc &&
               (c.firstChar == first || alwaysFirst.find(c.firstChar) != std::u16string::npos);
    });
}

int TCtryPrefixScan::NextCandidate()
{
    m_currentID = 0;
    m_mask.clear();
    // The DXCC id was already filtered in OpenCandidates and there are no dates, so each selected
    // mask is handed out.
    if (m_next >= m_order.size())
        return 99999;
    const Candidate &c = m_candidates[m_order[m_next++]];
    m_currentID = c.id;
    m_mask = c.maskText;
    return 0;
}

bool TCtryPrefixScan::TakeSlashPrefix(int index)
{
    const auto *record = m_slashList.ObjectAs<TCtrtyPrefixRecord>(index);
    if (!record)
        return false;
    m_bestReach = 1;
    m_bestMaskPos = 1;
    m_bestMask = m_slashList.Strings(index);
    m_bestID = record->CountryRefID;
    return true;
}
