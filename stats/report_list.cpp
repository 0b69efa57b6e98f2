/*
 * Turns the QSO counts of a statistic into report rows, cell statuses and totals. SetStatistic and
 * SetReport choose the statistic and its band and mode groups, LoadFromSQL collects the counts by
 * key, band and mode in the sorted list m_keys, and Build merges those keys with the description
 * list into m_rows and m_totals. ApplyQSOCounts and AddQSOEntry adjust m_keys without a full read;
 * rows and totals show the change after the next Build, while EvaluateKey reads m_keys directly
 * for a single key. IntegerKeys has to be settled before the load, because it fixes the sort order
 * on which the searches and the merge depend.
 */
#include "stats/report_list.h"

#include "core/base/dialog_hooks.h"
#include "core/base/text_fields.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "platform/jet/bounded_statements.h"
#include "stats/key_descriptions.h"
#include "stats/logging.h"
#include "stats/report_record.h"
#include "stats/stat_check.h"

#include <algorithm>
#include <exception>
#include <memory>

namespace {

void Tell(QWidget *parent, TMsgBox::Icon icon, const char *key, const QString &name)
{
    QString text = TranslateText(QString::fromUtf8(key));
    text.replace(QLatin1String("%s"), name);
    ShowMessageBox(parent, {icon, QString(), text, TMsgBox::Ok, TMsgBox::Ok});
}

// Widens the extent to hold the text. Width and height are tracked separately: the widest text is
// remembered, while the height may come from another text. Without a measure function the extent
// stays as it was.
void Measure(TTextExtent &extent, const QString &text, const TTextMeasure &measure)
{
    if (!measure)
        return;
    const QSize size = measure(text);
    if (size.width() > extent.width) {
        extent.text = text;
        extent.width = size.width();
    }
    extent.height = std::max(extent.height, size.height());
}

// The status of a member list: '&' members can only lower it, the others only raise it.
int GroupStatus(const TStatGroup &group, const std::vector<int> &statuses)
{
    if (group.members.empty())
        return TCellStatus::Needed;
    // The walk goes from left to right and relies on the numeric order Needed, Worked, Confirmed.
    // The first member's operator has no effect, since its status is the starting value. Example:
    // Confirmed, then '&' Worked gives Worked; a further member without '&' that is Confirmed
    // raises it to Confirmed again.
    int result = statuses.front();
    for (size_t i = 0; i < group.members.size(); ++i) {
        if (group.members[i].op == u'&')
            result = std::min(result, statuses[i]);
        else
            result = std::max(result, statuses[i]);
    }
    return result;
}

// Decides whether keys compare as numbers or as text. The query returns no rows and serves to read
// the column type; both names go straight into the SQL text, so they must pass IsPlainSqlName
// first. A failure falls back to text comparison.
bool IsIntegerColumn(TZDQ_ADOConnection &db, const QString &table, const QString &column)
{
    if (!IsPlainSqlName(table) || !IsPlainSqlName(column))
        return false;
    try {
        tnk::jet::Query q = db.OpenQuery(QStringLiteral("select %1 from %2 where 1 = 0").arg(column, table));
        if (q.columns().empty())
            return false;
        const auto type = q.columns().front().type;
        return type == tnk::jet::JetType::Byte || type == tnk::jet::JetType::SmallInt ||
               type == tnk::jet::JetType::Integer || type == tnk::jet::JetType::Counter;
    } catch (const std::exception &e) {
        qCInfo(lcStats) << "key column type not read, keys compare as text:" << e.what();
        return false;
    }
}

// One counter for the whole program, so load numbers differ between report lists as well. It stays
// 0 until the first load.
quint64 &LoadSerialCounter()
{
    static quint64 serial = 0;
    return serial;
}

// Runs a key-count statement: per row the key, band and mode with their QSOs and confirmed QSOs. A
// statement without the counts stands for one QSO per row, confirmed when its QSL value is above 0.
void ReadCounts(TZDQ_ADOConnection &db, const QStringList &lines,
                const std::function<void(const QString &, quint8, quint8, qint32, qint32)> &row)
{
    tnk::jet::Query q = db.OpenQuery(lines.join(u'\n'));
    const int columns = q.columnCount();
    while (q.next()) {
        // Columns are key, band, mode, QSL value, QSOs, confirmed QSOs, the last two optional.
        // Example: four columns with QSL value 2 give 1 QSO and 1 confirmed; five columns with QSL
        // value 2 and 3 QSOs give 3 confirmed.
        const qint32 qsos = columns > 4 ? qint32(q.value(4).toLongLong()) : 1;
        const qint32 confirmed =
            columns > 5 ? qint32(q.value(5).toLongLong()) : (q.value(3).toLongLong() > 0 ? qsos : 0);
        row(q.value(0).toString(), quint8(q.value(1).toLongLong()), quint8(q.value(2).toLongLong()), qsos,
            confirmed);
    }
}

QString MemberIDs(const TStatGroup &group)
{
    QStringList ids;
    for (const auto &m : group.members)
        ids << QString::number(m.id);
    return ids.join(u',');
}

} // namespace

// ---------------------------------------------------------------------------

TStatTotalCol::TStatTotalCol(int bandGroups, int modeGroups)
    : m_bands(bandGroups), m_modes(modeGroups),
      m_cells(bandGroups > 0 && modeGroups > 0 ? size_t((bandGroups + 1) * (modeGroups + 1)) : 0)
{
}

// Band and mode count from 1, and the extra last index on either axis holds the totals over that
// axis. Example: 3 band and 2 mode groups make 4 * 3 = 12 cells, and band 4, mode 3 is the grand
// total at index 3 * 3 + 2 = 11. Indexes outside the range give null, which the callers treat as
// nothing to count or as 0.
const TStatTotalCol::Cell *TStatTotalCol::at(int band, int mode) const
{
    if (m_cells.empty() || band < 1 || band > m_bands + 1 || mode < 1 || mode > m_modes + 1)
        return nullptr;
    return &m_cells[size_t((band - 1) * (m_modes + 1) + (mode - 1))];
}

void TStatTotalCol::Count(int band, int mode, int status)
{
    Cell *c = at(band, mode);
    if (!c)
        return;
    if (status == TCellStatus::Needed)
        ++c->needed;
    else if (status == TCellStatus::Worked)
        ++c->worked;
    else if (status == TCellStatus::Confirmed) {
        // A confirmed cell counts as worked too, so worked minus confirmed gives those still
        // waiting for confirmation.
        ++c->confirmed;
        ++c->worked;
    }
}

// Remembers the highest status met so far in a total cell without counting it. CountBest later
// turns it into a single count, so a row adds one to a total however many of its cells are worked.
void TStatTotalCol::RaiseBest(int band, int mode, int status)
{
    if (Cell *c = at(band, mode))
        c->best = quint8(std::max<int>(c->best, status));
}

void TStatTotalCol::CountBest(int band, int mode)
{
    if (Cell *c = at(band, mode)) {
        Count(band, mode, c->best);
        // Reset for the next row; otherwise this row's status would carry over into it.
        c->best = TCellStatus::Needed;
    }
}

int TStatTotalCol::Worked(int band, int mode) const
{
    const Cell *c = at(band, mode);
    return c ? c->worked : 0;
}

int TStatTotalCol::Confirmed(int band, int mode) const
{
    const Cell *c = at(band, mode);
    return c ? c->confirmed : 0;
}

int TStatTotalCol::Needed(int band, int mode) const
{
    const Cell *c = at(band, mode);
    return c ? c->needed : 0;
}

// ---------------------------------------------------------------------------

bool TStatReportList::SetStatistic(TZDQ_ADOConnection &db, qint32 id, const QString &name)
{
    TSTCheck &check = GetSTCheck(db);
    // An id of 0 or below means the statistic already set, so a call without an id reads its
    // definition again.
    if (id <= 0)
        id = StatID;
    // The name is tried when the id is not found. Both searches position the shared check object,
    // whose accessors below then describe the statistic found. When neither finds one, the fields
    // keep their former values.
    if (check.FindStatByID(id) < 0 && !check.FindStatByName(name))
        return false;
    StatName = check.StatName().left(40);
    DescDB = check.StatDescDB().left(80);
    DescTable = check.StatDescTable().left(32);
    DescKey = check.StatDescKey().left(32);
    DescField = check.StatDescField().left(32);
    StatStatus = check.StatStatus();
    StatType = check.StatType().isEmpty() ? QChar() : check.StatType().at(0);
    KeyTable = check.StatDBTable().left(32);
    StatID = check.StatID();
    KeyStart = check.StatKeyStart();
    KeyLength = check.StatKeyLength();
    KeyField = check.StatField().left(32);
    // Must follow KeyTable and KeyField, from which the column type is read. Keys already loaded
    // were sorted under the old value, so a change of statistic calls for a new load.
    IntegerKeys = IsIntegerColumn(db, KeyTable, KeyField);
    LoTW = check.StatLoTW();
    eQSL = check.StatEQSL();
    return true;
}

// Takes over the report's definition and loads its groups. Counts, rows and totals are left alone,
// so Build has to run before they fit the new groups.
void TStatReportList::SetReport(TZDQ_ADOConnection &db, const TStatisticReportRecord &record)
{
    ReportName = record.Name.left(40);
    ReportDescription = record.Description.left(80);
    RepID = record.RepID;
    Layout = record.Layout;
    MyQTHs = record.MyQTHs.left(255);
    IsStandard = record.IsStandard;
    Bands = record.Bands;
    Modes = record.Modes;
    BandGroups = LoadGroups(db, record.BandGroupIDs(), QStringLiteral("Band"));
    ModeGroups = LoadGroups(db, record.ModeGroupIDs(), QStringLiteral("Mode"));
}

// Reads the groups in the order of the id list, which becomes the order of the report's columns. A
// kind starting with B, in either case, selects the band tables, anything else the mode tables. An
// id without a name record is skipped; a group without members stays in the list and evaluates to
// Needed.
TStatGroupList TStatReportList::LoadGroups(TZDQ_ADOConnection &db, const QString &ids, const QString &kind)
{
    const bool band = kind.startsWith(u'B', Qt::CaseInsensitive);
    const QString names = band ? QStringLiteral("RepBName") : QStringLiteral("RepMName");
    const QString members = band ? QStringLiteral("RepBand") : QStringLiteral("RepMode");
    TStatGroupList groups;
    for (const QString &id : ids.split(u',', Qt::SkipEmptyParts)) {
        const qint32 repId = StrToIntLoose(id);
        tnk::jet::Query g = db.OpenQuery(
            QStringLiteral("select RepID,Name from %1 where REPID = :Repid").arg(names), {{"Repid", repId}});
        if (!g.next())
            continue;
        TStatGroup group;
        group.repId = repId;
        group.name = g.value(1).toString();
        tnk::jet::Query m = db.OpenQuery(
            QStringLiteral("select ID, OP from %1 where REPID = :Repid").arg(members), {{"Repid", repId}});
        while (m.next()) {
            const QString op = m.value(1).toString();
            // An empty operator becomes a null character, which GroupStatus treats like any
            // operator other than '&': the member can raise the status.
            group.members.push_back({qint32(m.value(0).toLongLong()), op.isEmpty() ? QChar() : op.at(0)});
        }
        groups.push_back(std::move(group));
    }
    return groups;
}

// Cuts the part of the key that the statistic counts. KeyStart counts from 1, and 0 means from the
// beginning; a KeyLength of 0 takes up to 255 characters. Example: start 3 and length 2 turn
// "ABCDEF" into "CD", start 0 and length 2 into "AB".
QString TStatReportList::KeyPart(const QString &key) const
{
    if (KeyStart == 0 && KeyLength == 0)
        return key;
    const int start = KeyStart == 0 ? 1 : KeyStart;
    return key.mid(start - 1, KeyLength == 0 ? 255 : KeyLength);
}

// Binary search over m_keys, which InsertKey keeps in CompareStatKeys order. Returns a 0-based
// index, or -1 when the key is absent.
int TStatReportList::FindKey(const QString &key) const
{
    const QString part = KeyPart(key);
    int lo = 0;
    int hi = KeyCount() - 1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const int c = CompareStatKeys(m_keys[size_t(mid)].key, part, IntegerKeys);
        if (c == 0)
            return mid;
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -1;
}

// Returns the index of the key and adds it at its sorted place when it is new. Keys that compare
// equal share one row, which keeps the spelling of the first. An insertion shifts the rows behind
// it, so indexes and references obtained earlier may no longer fit.
int TStatReportList::InsertKey(const QString &key)
{
    const auto it =
        std::lower_bound(m_keys.begin(), m_keys.end(), key, [this](const KeyRow &row, const QString &k) {
            return CompareStatKeys(row.key, k, IntegerKeys) < 0;
        });
    if (it != m_keys.end() && CompareStatKeys(it->key, key, IntegerKeys) == 0)
        return int(it - m_keys.begin());
    const auto inserted = m_keys.insert(it, KeyRow{key, {}});
    return int(inserted - m_keys.begin());
}

bool TStatReportList::LoadFromSQL(TZDQ_ADOConnection &db, const QStringList &lines, QWidget *parent)
{
    m_keys.clear();
    // Raised before the read, so a failed load gets a new number too.
    m_loadSerial = ++LoadSerialCounter();
    try {
        tnk::jet::BoundedStatements bounded(
            db.Jet(), TranslateText(QStringLiteral("CALCSTAT")).replace(QLatin1String("%s"), StatName));
        int current = -1;
        QString currentPart;
        int rows = 0;
        ReadCounts(
            db, lines, [&](const QString &key, quint8 band, quint8 mode, qint32 qsos, qint32 confirmed) {
                ++rows;
                const QString part = KeyPart(key);
                // Neighbouring rows with the same key part reuse the index and save a search. The
                // index stays right because InsertKey is the one call here that changes m_keys,
                // and it renews the index.
                if (current < 0 || part != currentPart) {
                    currentPart = part;
                    current = InsertKey(part);
                }
                auto &entries = m_keys[size_t(current)].entries;
                auto e = std::find_if(entries.begin(), entries.end(),
                                      [&](const Entry &x) { return x.band == band && x.mode == mode; });
                // Different full keys can share the same part, so a band and mode may come up
                // again. Their counts add up: 3 QSOs and then 2 make 5.
                if (e != entries.end()) {
                    e->confirmed += confirmed;
                    e->qsos += qsos;
                } else
                    entries.push_back({band, mode, confirmed, qsos});
            });
        // A result without rows is still a successful load; the message depends on TellEmpty.
        if (rows == 0 && TellEmpty)
            Tell(parent, TMsgBox::Information, "Swempty", StatName);
        return true;
    } catch (const tnk::jet::StatementStopped &e) {
        // Rows read before the stop are dropped, so a partial count cannot pass for the whole
        // report.
        m_keys.clear();
        ShowErrorMessage(StatName + QStringLiteral(": ") + e.message(), parent);
        return false;
    } catch (const std::exception &e) {
        qCWarning(lcStats) << "report not read:" << e.what();
        m_keys.clear();
        Tell(parent, TMsgBox::Critical, "STNOREAD", StatName);
        return false;
    }
}

// Reads the counts that the given QSOs contribute, with keys already cut by KeyPart, and leaves
// the report untouched. ApplyQSOCounts adds the result or takes it away. Without a statement or
// QSO numbers the result is empty.
TStatReportList::QSOCounts TStatReportList::ReadQSOCounts(TZDQ_ADOConnection &db,
                                                          const QList<qint32> &qsoNrs) const
{
    QSOCounts counts;
    if (QSOSQL.Empty() || qsoNrs.isEmpty())
        return counts;
    // The statistic's own check runs here too; a stopped one throws, and the caller reads the report anew.
    tnk::jet::BoundedStatements bounded(
        db.Jet(), TranslateText(QStringLiteral("CALCSTAT")).replace(QLatin1String("%s"), StatName));
    ReadCounts(db, QSOSQL.For(qsoNrs),
               [&](const QString &key, quint8 band, quint8 mode, qint32 qsos, qint32 confirmed) {
                   counts.push_back({KeyPart(key), band, mode, qsos, confirmed});
               });
    return counts;
}

quint64 TStatReportList::LastLoadSerial()
{
    return LoadSerialCounter();
}

// Sign 1 adds the counts and -1 takes them away. Example: 3 QSOs with 1 confirmed and sign -1
// reach AddCounts as -3 and -1.
void TStatReportList::ApplyQSOCounts(const QSOCounts &counts, int sign)
{
    for (const QSOCount &c : counts)
        AddCounts(c.key, c.band, c.mode, sign * c.qsos, sign * c.confirmed);
}

// Here delta is the change in confirmed QSOs and qsoDelta the change in QSOs. The key comes in
// uncut.
void TStatReportList::AddQSOEntry(const QString &key, qint32 bandId, qint32 delta, qint32 modeId,
                                  qint32 qsoDelta)
{
    AddCounts(KeyPart(key), quint8(bandId), quint8(modeId), qsoDelta, delta);
}

void TStatReportList::AddCounts(const QString &part, quint8 band, quint8 mode, qint32 qsoDelta,
                                qint32 confirmedDelta)
{
    // A blank key part gets no row.
    if (part.trimmed().isEmpty())
        return;
    int index = FindKey(part);
    if (index < 0) {
        // Taking a QSO away from a key that holds none changes nothing.
        if (qsoDelta < 0)
            return;
        index = InsertKey(part);
    }
    // Taken after InsertKey, because an insertion can move the rows in memory.
    auto &entries = m_keys[size_t(index)].entries;
    auto e = std::find_if(entries.begin(), entries.end(),
                          [&](const Entry &x) { return x.band == band && x.mode == mode; });
    if (e == entries.end()) {
        if (qsoDelta >= 0)
            entries.push_back({band, mode, std::max(confirmedDelta, 0), qsoDelta});
    } else {
        // The confirmed count is held at 0 or above. The entry itself goes once a removal brings
        // its QSOs to 0 or below, since KeyStatus takes the mere presence of an entry as worked.
        // Example: 2 QSOs and a delta of -2 erase it.
        e->confirmed = std::max(e->confirmed + confirmedDelta, 0);
        e->qsos += qsoDelta;
        if (qsoDelta < 0 && e->qsos <= 0)
            entries.erase(e);
    }
    // A key without entries would come out of Build as a needed row of its own, even if no
    // description lists it.
    if (entries.empty())
        m_keys.erase(m_keys.begin() + index);
}

void TStatReportList::SetShowNeeded(bool on)
{
    // Changes bit 128 of Layout and keeps the others: 5 becomes 133 and back. Rows already built
    // stay as they are until the next Build.
    Layout = on ? (Layout | 128) : (Layout & ~128);
}

// Orientation 1 puts the bands outside and the modes inside, other values the reverse. Indexes
// count from 0, and one outside the list throws.
const TStatGroup &TStatReportList::BandGroupOf(int outer, int inner) const
{
    return BandGroups.at(size_t(Orientation() == 1 ? outer : inner));
}

const TStatGroup &TStatReportList::ModeGroupOf(int outer, int inner) const
{
    return ModeGroups.at(size_t(Orientation() == 1 ? inner : outer));
}

// Combines in two steps: for each band member the mode members are joined by the mode group's
// operators, then those results by the band group's. Example: with one mode, bands 1 and 2 joined
// by '&' and a key confirmed on band 1 alone, the result is Needed; without '&' it is Confirmed.
int TStatReportList::KeyStatus(const TStatGroup &band, const TStatGroup &mode, int keyIndex) const
{
    const auto &entries = m_keys.at(size_t(keyIndex)).entries;
    std::vector<int> bandStatuses;
    std::vector<int> modeStatuses;
    for (const auto &b : band.members) {
        modeStatuses.clear();
        for (const auto &m : mode.members) {
            int s = TCellStatus::Needed;
            for (const auto &e : entries)
                if (e.band == b.id && e.mode == m.id) {
                    s = e.confirmed > 0 ? TCellStatus::Confirmed : TCellStatus::Worked;
                    break;
                }
            modeStatuses.push_back(s);
        }
        bandStatuses.push_back(GroupStatus(mode, modeStatuses));
    }
    return GroupStatus(band, bandStatuses);
}

// Merges two lists sorted by key, the worked keys and the descriptions, in one pass. Rows, totals
// and extents start afresh, so it can be repeated after a change to the counts or the layout.
// Without a measure function the extents stay blank.
void TStatReportList::Build(TZDQ_ADOConnection &db, const TTextMeasure &measure)
{
    WidestOuter = WidestInner = WidestKey = WidestDescription = WidestRow = {};
    std::unique_ptr<TStatDescList> desc = TStatDescList::MakeStatDescList(KeyField);
    desc->IntegerKeys = IntegerKeys;
    desc->LoadList(db, DescTable, DescKey, DescField);

    m_rows.clear();
    m_totals = TStatTotalCol(int(BandGroups.size()), int(ModeGroups.size()));
    const int outerCount = int(OuterList().size());
    const int innerCount = int(InnerList().size());
    const int n = outerCount * innerCount;
    for (const auto &g : OuterList())
        Measure(WidestOuter, g.name, measure);
    for (const auto &g : InnerList())
        Measure(WidestInner, g.name, measure);

    const auto bandIndex = [&](int o, int i) { return (Orientation() == 1 ? o : i) + 1; };
    const auto modeIndex = [&](int o, int i) { return (Orientation() == 1 ? i : o) + 1; };
    // With fewer than two descriptions nothing is merged: worked keys appear without a description
    // and no needed rows are added.
    const bool merging = desc->Count() >= 2;
    desc->Cursor = 0;

    // Walks the description list up to the worked key (none: past every key); returns whether the
    // key met its own description entry.
    const auto merge = [&](const QString *worked, TStatCol &row, bool &deleted) {
        // Example: descriptions A, B, D and worked keys B, C. For B the walk passes A as a needed
        // row and stops at B with its description. For C it stops before D, leaving the cursor
        // there and C without a description. The final call without a key passes D. The row is
        // cleared on each turn because a passed description has filled it.
        for (;;) {
            row.key = worked ? *worked : QString();
            row.description.clear();
            row.hasDescription = false;
            deleted = false;
            if (!merging || desc->Cursor >= desc->Count())
                return;
            const QString dk = desc->Key().trimmed().left(40);
            if (dk.isEmpty())
                return;
            // Without a worked key, 1 makes the remaining descriptions count as passed.
            const int c = worked ? CompareStatKeys(*worked, dk, IntegerKeys) : 1;
            if (c < 0)
                return;
            deleted = desc->IsDeleted();
            row.key = dk;
            if (ShowDescription()) {
                row.description = desc->Description();
                row.hasDescription = true;
            }
            ++desc->Cursor;
            if (c == 0)
                return;
            if (ShowNeeded() && (ShowDeleted() || !deleted)) {
                TStatCol needed = row;
                needed.cells = QByteArray(n, char(TCellStatus::Needed));
                for (int o = 0; o < outerCount; ++o)
                    for (int i = 0; i < innerCount; ++i)
                        m_totals.Count(bandIndex(o, i), modeIndex(o, i), TCellStatus::Needed);
                Measure(WidestKey, needed.key, measure);
                Measure(WidestDescription, needed.description, measure);
                Measure(WidestRow, needed.Text(), measure);
                m_rows.push_back(std::move(needed));
            }
        }
    };

    for (int k = 0; k < KeyCount(); ++k) {
        const QString key = m_keys[size_t(k)].key;
        TStatCol row;
        bool deleted = false;
        merge(&key, row, deleted);
        Measure(WidestKey, row.key, measure);
        // Leaves before the cells are counted, so a deleted entry that is not shown adds nothing
        // to the totals.
        if (!ShowDeleted() && deleted)
            continue;
        row.cells = QByteArray(n, char(0));
        bool someWorked = false;
        int cell = 0;
        for (int o = 0; o < outerCount; ++o)
            for (int i = 0; i < innerCount; ++i) {
                const int s = KeyStatus(BandGroupOf(o, i), ModeGroupOf(o, i), k);
                // Counted before the choice below, so a key that gets no row still counts in its
                // cell's total. The totals over bands and modes come from the rows kept.
                m_totals.Count(bandIndex(o, i), modeIndex(o, i), s);
                row.cells[cell++] = char(s);
                someWorked = someWorked || s > TCellStatus::Needed;
            }
        // NeededOnly keeps keys with no worked cell, which can happen when the QSOs lie on bands
        // or modes outside the report's groups. Otherwise such keys appear when ShowNeeded is on.
        const bool keep = NeededOnly() ? !someWorked : (ShowNeeded() || someWorked);
        if (keep) {
            Measure(WidestDescription, row.description, measure);
            Measure(WidestRow, row.Text(), measure);
            m_rows.push_back(std::move(row));
        }
    }
    TStatCol rest;
    bool deleted = false;
    // Adds the descriptions behind the last worked key as needed rows. The row passed in is not
    // used.
    merge(nullptr, rest, deleted);
    ComputeTotals();
}

// Counts the best status of each row over modes, over bands and over both. Example: a band Worked
// in one mode and Confirmed in another adds one confirmed and one worked to its total over modes,
// not two worked. It adds to the existing numbers, so it needs the fresh totals that Build sets
// up.
void TStatReportList::ComputeTotals()
{
    const int outerCount = int(OuterList().size());
    const int innerCount = int(InnerList().size());
    const int allBands = int(BandGroups.size()) + 1;
    const int allModes = int(ModeGroups.size()) + 1;
    const bool bandOuter = Orientation() == 1;
    for (const auto &row : m_rows) {
        int cell = 0;
        for (int o = 0; o < outerCount; ++o) {
            for (int i = 0; i < innerCount; ++i) {
                const int s = quint8(row.cells.at(cell++));
                const int b = (bandOuter ? o : i) + 1;
                const int m = (bandOuter ? i : o) + 1;
                m_totals.RaiseBest(b, allModes, s);
                m_totals.RaiseBest(allBands, m, s);
                m_totals.RaiseBest(allBands, allModes, s);
            }
            // The total of an outer group is complete once its inner cells are done. Those of the
            // inner groups need the whole row and are counted after the loop.
            if (bandOuter)
                m_totals.CountBest(o + 1, allModes);
            else
                m_totals.CountBest(allBands, o + 1);
        }
        for (int i = 0; i < innerCount; ++i) {
            if (bandOuter)
                m_totals.CountBest(allBands, i + 1);
            else
                m_totals.CountBest(i + 1, allModes);
        }
        m_totals.CountBest(allBands, allModes);
    }
}

QString TStatReportList::RowKeyText(int r) const
{
    return r >= 1 && r <= RowCount() ? Row(r).key : QString();
}

QString TStatReportList::RowDescription(int r) const
{
    return r >= 1 && r <= RowCount() && Row(r).hasDescription ? Row(r).description : QString();
}

// Row and column count from 1; a position outside the report gives 0.
int TStatReportList::CellStatus(int r, int c) const
{
    if (r < 1 || r > RowCount())
        return 0;
    const QByteArray &cells = Row(r).cells;
    return c >= 1 && c <= cells.size() ? quint8(cells.at(c - 1)) : 0;
}

QChar TStatReportList::StatusChar(int status)
{
    switch (status) {
    case TCellStatus::Needed:
        return u'-';
    case TCellStatus::Worked:
        return u'W';
    case TCellStatus::Confirmed:
        return u'C';
    default:
        return u' ';
    }
}

// Example: with 3 inner groups, column 5 belongs to the second outer group, whose first column is
// 4, at position 2. Both pointers may be null, and they are left unset when the function returns
// early.
QString TStatReportList::OuterName(int c, int *firstColumn, int *position) const
{
    const int inner = int(InnerList().size());
    if (OuterList().empty() || inner == 0 || c < 1)
        return QString();
    const int o = (c - 1) / inner;
    if (firstColumn)
        *firstColumn = o * inner + 1;
    if (position)
        *position = (c - 1) % inner + 1;
    return o < int(OuterList().size()) ? OuterList()[size_t(o)].name : QString();
}

QString TStatReportList::InnerName(int c) const
{
    const int inner = int(InnerList().size());
    if (inner == 0 || c < 1)
        return QString();
    // The inner names repeat under each outer group: with 3 inner groups, columns 2 and 5 share a
    // name.
    return InnerList()[size_t((c - 1) % inner)].name;
}

// Gives the member ids joined by commas, without their operators. A column outside the report
// gives an empty text.
QString TStatReportList::BandIDsOfColumn(int c) const
{
    const int inner = int(InnerList().size());
    if (inner == 0 || c < 1 || c > inner * int(OuterList().size()))
        return QString();
    return MemberIDs(BandGroupOf((c - 1) / inner, (c - 1) % inner));
}

QString TStatReportList::ModeIDsOfColumn(int c) const
{
    const int inner = int(InnerList().size());
    if (inner == 0 || c < 1 || c > inner * int(OuterList().size()))
        return QString();
    return MemberIDs(ModeGroupOf((c - 1) / inner, (c - 1) % inner));
}

// Fills the grid that KeyCellStatus reads, with outer groups as columns and inner groups as rows,
// stored row by row. An unknown key is New throughout, while an empty key or "0" that is not in
// the list gives None.
void TStatReportList::EvaluateKey(const QString &key)
{
    const int columns = int(OuterList().size());
    const int rows = int(InnerList().size());
    m_keyCells = QByteArray(columns * rows, char(0));
    if (columns == 0 || rows == 0)
        return;
    const int index = FindKey(key);
    const bool empty = key.isEmpty() || key == QLatin1String("0");
    int position = 0;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            int s = 0;
            if (index < 0)
                s = empty ? TCellStatus::None : TCellStatus::New;
            else
                s = KeyStatus(BandGroupOf(c, r), ModeGroupOf(c, r), index);
            m_keyCells[position++] = char(s);
        }
}

int TStatReportList::KeyCellStatus(int row, int column) const
{
    const int columns = int(OuterList().size());
    if (m_keyCells.isEmpty() || columns == 0 || InnerList().empty())
        return 0;
    // Example: with 2 columns, row 2, column 1 is position 3. The check covers the position as a
    // whole, so the column must itself lie within 1 to the number of columns.
    const int position = (row - 1) * columns + column;
    if (position < 1 || position > m_keyCells.size())
        return TCellStatus::New;
    return quint8(m_keyCells.at(position - 1));
}

// Finds the first outer group consisting of just this band or mode, counted from 1 as
// KeyCellStatus expects. Groups of several members are passed over, since their status does not
// stand for a single band or mode; -1 means no match.
int TStatReportList::FindGroupColumn(qint32 bandId, qint32 modeId) const
{
    const qint32 id = Orientation() == 1 ? bandId : modeId;
    const auto &groups = OuterList();
    for (size_t i = 0; i < groups.size(); ++i)
        if (groups[i].members.size() == 1 && groups[i].members.front().id == id)
            return int(i) + 1;
    return -1;
}

// The counterpart for the inner groups, which form the rows of the key grid.
int TStatReportList::FindGroupRow(qint32 bandId, qint32 modeId) const
{
    const qint32 id = Orientation() == 1 ? modeId : bandId;
    const auto &groups = InnerList();
    for (size_t i = 0; i < groups.size(); ++i)
        if (groups[i].members.size() == 1 && groups[i].members.front().id == id)
            return int(i) + 1;
    return -1;
}
