/*
 * Keeps loaded statistic reports in memory and in step with the log. One process-wide state owns
 * two controllers, one for listed statistics and one for quick view windows, along with the notes
 * on pending changes. Before a write, NoteQSOsAboutToChange records what the affected QSOs count
 * in each held report. After it, FollowQSOsChanged takes those counts off and adds the new ones,
 * or reads the report again where the difference is not certain. FollowQSOChanges connects both to
 * the log's notifications. LoadWindowStatisticReport works apart from this and fills the current
 * report record from a window's settings.
 */
#include "stats/in_memory_statistics.h"

#include "core/base/dialog_hooks.h"
#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/base/text_fields.h"
#include "core/base/text_patterns.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "core/seams/stats_seam.h"
#include "country/band_list.h"
#include "stats/logging.h"
#include "stats/report_record.h"
#include "stats/stat_check.h"
#include "stats/status_line.h"

#include <QSet>

#include <exception>
#include <stdexcept>
#include <unordered_map>

namespace {

// Stored QSOs about to change, and what each held report counted of them before the write.
struct TPendingChange {
    // The noted QSOs in order; listed holds the same numbers for quick lookup and keeps duplicates
    // out.
    QList<qint32> qsos;
    QSet<qint32> listed;
    struct Snapshot {
        quint64 load = 0; // the report's read the counts belong to
        TStatReportList::QSOCounts counts;
    };
    // The pointer serves only as a key. An entry is valid only while its load equals the report's
    // LoadSerial; after another read its counts no longer fit the report.
    std::unordered_map<const TStatReportList *, Snapshot> snapshots;
    // All three go together: a number left in listed would keep that QSO from being noted before
    // its next change.
    void Clear()
    {
        qsos.clear();
        listed.clear();
        snapshots.clear();
    }
};

struct TInMemoryState {
    TinMemoryStatisticController inMemory;
    TStQuickViewController quickViews;
    TPendingChange pending;
    // The last read of any report that every later change was announced to.
    quint64 settled = 0;
};

std::unique_ptr<TInMemoryState> &StateSlot()
{
    static std::unique_ptr<TInMemoryState> state;
    return state;
}

// Makes the state on first use, also after FreeInMemoryStatisticController has emptied the slot.
// References taken before that call are no longer valid.
TInMemoryState &State()
{
    auto &slot = StateSlot();
    if (!slot)
        slot = std::make_unique<TInMemoryState>();
    return *slot;
}

// Gives 0 when there is no such group; Prepare then leaves the report without mode groups.
qint32 AllModesGroup(TZDQ_ADOConnection &db)
{
    tnk::jet::Query q = db.OpenQuery(QStringLiteral(" select Repid, Name from RepMName where Name = :name"),
                                     {{"name", QStringLiteral("ALLModes")}});
    return q.next() ? RowInt(q.value(0)) : 0;
}

qint32 CheckInt(const TSTCheck &check, const char *field)
{
    return StrToIntLoose(check.FieldValue(QString::fromLatin1(field)));
}

// The reports of both controllers.
std::vector<TStatReportList *> HeldReports()
{
    // The pointers remain owned by the controllers and are good only until a report is replaced or
    // removed.
    std::vector<TStatReportList *> reports;
    auto &state = State();
    for (const TinMemoryStatisticController *c :
         {static_cast<const TinMemoryStatisticController *>(&state.inMemory),
          static_cast<const TinMemoryStatisticController *>(&state.quickViews)})
        for (int i = 0; i < c->Count(); ++i)
            if (TStatReportList *report = c->Report(i))
                reports.push_back(report);
    return reports;
}

// What the QSOs count in the report now; the statement over chosen QSOs is made on first use.
TStatReportList::QSOCounts CountsOf(TZDQ_ADOConnection &db, TStatReportList &report,
                                    const QList<qint32> &qsos)
{
    // No QSOs means no counts, without building or running a statement.
    if (qsos.isEmpty())
        return {};
    // The built statement stays in the report for later calls. Both callers catch the exception
    // and let the report be read again in full.
    if (report.QSOSQL.Empty() && !BuildStatisticQSOSQL(db, report.StatID, report.QSOSQL, report.MyQTHs))
        throw std::runtime_error("no statement over chosen QSOs");
    return report.ReadQSOCounts(db, qsos);
}

void Reload(TZDQ_ADOConnection &db, TStatReportList &report, QWidget *parent)
{
    TStatusLineScope status;
    status.Show(FormatPattern(TranslateText(QStringLiteral("CALCSTAT")), {report.ReportName}));
    TStatisticDataModule::FillReportList(db, &report, parent);
}

} // namespace

// ---------------------------------------------------------------------------

TinMemoryStatisticItem *TinMemoryStatisticController::ItemByStatID(qint32 statID) const
{
    for (const auto &item : m_items)
        if (item->Report && item->Report->StatID == statID)
            return item.get();
    return nullptr;
}

// The position counts from 1 and is advanced before it is used, so a walk starts with 0: for "12,
// 7" the first call sets it to 1 and looks for 12. Null can mean the end of the list, an entry
// that is no number or a statistic not held, so a loop must not take null alone as the end.
TinMemoryStatisticItem *TinMemoryStatisticController::NextItemInList(int &position,
                                                                     const QString &statIDs) const
{
    ++position;
    const QStringList ids = statIDs.split(u',');
    if (position < 1 || position > ids.size())
        return nullptr;
    bool ok = false;
    const qint32 id = ids.at(position - 1).trimmed().toInt(&ok);
    return ok ? ItemByStatID(id) : nullptr;
}

TStatReportList *TinMemoryStatisticController::NextReportInList(int &position, const QString &statIDs) const
{
    TinMemoryStatisticItem *item = NextItemInList(position, statIDs);
    return item ? item->Report.get() : nullptr;
}

void TinMemoryStatisticController::Prepare(TZDQ_ADOConnection &db, const QString &statIDs,
                                           const QString &qthList, QWidget *parent)
{
    TSTCheck &check = GetSTCheck(db);
    TStatusLineScope status;
    for (const QString &entry : statIDs.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint32 id = entry.trimmed().toInt(&ok);
        // The search also makes the statistic the check's current one, and the StatName calls
        // below depend on that.
        if (!ok || check.FindStatByID(id) < 0)
            continue;
        // A held report over other QTHs cannot serve this request, so it is dropped and built anew
        // below.
        for (auto it = m_items.begin(); it != m_items.end(); ++it)
            if ((*it)->Report && (*it)->Report->StatID == id && (*it)->Report->MyQTHs != qthList) {
                m_items.erase(it);
                // The iterator is invalid after the erase, so the loop must end here.
                break;
            }
        // What is still held matches the QTH list and is kept; a repeated ID is therefore loaded
        // once.
        if (ItemByStatID(id))
            continue;
        status.Show(FormatPattern(TranslateText(QStringLiteral("CALCSTAT")), {check.StatName()}));
        auto report = std::make_unique<TStatReportList>();
        report->MyQTHs = qthList;
        report->TellEmpty = false;
        report->ReportName = check.StatName();
        if (!report->SetStatistic(db, id, check.StatName()))
            continue;
        report->LayoutName = QStringLiteral("Standard");
        report->Title = QStringLiteral("Report for DX Messages");
        report->BandGroups =
            TStatReportList::LoadGroups(db, GetBandList().SingleBandGroupRepIDs(), QStringLiteral("Band"));
        const qint32 allModes = AllModesGroup(db);
        report->ModeGroups =
            allModes > 0 ? TStatReportList::LoadGroups(db, QString::number(allModes), QStringLiteral("Mode"))
                         : TStatGroupList{};
        // Runs after the QTHs, statistic and groups are set. The item joins the list only
        // afterwards, so a read that throws leaves no half-filled report behind.
        TStatisticDataModule::FillReportList(db, report.get(), parent);
        auto item = std::make_unique<TinMemoryStatisticItem>();
        item->Report = std::move(report);
        m_items.push_back(std::move(item));
    }
}

// Refills the reports in place, so pointers to them stay valid.
void TinMemoryStatisticController::ReloadReports(TZDQ_ADOConnection &db, QWidget *parent)
{
    TStatusLineScope status;
    for (const auto &item : m_items)
        if (TStatReportList *report = item->Report.get()) {
            status.Show(FormatPattern(TranslateText(QStringLiteral("CALCSTAT")), {report->ReportName}));
            TStatisticDataModule::FillReportList(db, report, parent);
        }
}

void TStQuickViewController::RegisterView(TSTCheck &check, QObject *window,
                                          std::unique_ptr<TStatReportList> report)
{
    // The report is owned here from the call on: if its statistic is unknown it is freed on
    // return, and an earlier registration of the window stays as it was.
    if (!report || check.FindStatByID(report->StatID) < 0)
        return;
    // A window has one item at most; registering it again replaces and frees its former report.
    TStQuickViewWindowItem *item = ItemOfWindow(window);
    if (!item) {
        auto made = std::make_unique<TStQuickViewWindowItem>();
        item = made.get();
        m_items.push_back(std::move(made));
    }
    item->Window = window;
    item->StatID = report->StatID;
    // Relies on the search at the top, which left the check on this report's statistic.
    item->Field = check.StatField();
    // The last key belonged to the replaced report.
    item->LastKey.clear();
    item->Report = std::move(report);
}

void TStQuickViewController::UnregisterView(QObject *window)
{
    for (auto it = m_items.begin(); it != m_items.end(); ++it)
        if (auto *item = dynamic_cast<TStQuickViewWindowItem *>(it->get()); item && item->Window == window) {
            // Frees the report with the item and returns at once, as the erase invalidates the
            // iterator.
            m_items.erase(it);
            return;
        }
}

TStQuickViewWindowItem *TStQuickViewController::ItemOfWindow(QObject *window) const
{
    for (const auto &i : m_items)
        if (auto *item = dynamic_cast<TStQuickViewWindowItem *>(i.get()); item && item->Window == window)
            return item;
    return nullptr;
}

TinMemoryStatisticController &GetInMemoryStatisticController()
{
    return State().inMemory;
}

TStQuickViewController &GetStQuickViewController()
{
    return State().quickViews;
}

// Frees both controllers with their reports and any pending notes; the next access starts with an
// empty state.
void FreeInMemoryStatisticController()
{
    StateSlot().reset();
}

// ---------------------------------------------------------------------------

std::vector<TQuickStatus> QuickStatusList(TSTCheck &check)
{
    std::vector<TQuickStatus> block;
    const TinMemoryStatisticController &c = GetInMemoryStatisticController();
    // Band and mode come from the QSO values currently set in the check.
    const qint32 band = CheckInt(check, "L_BANDID");
    const qint32 mode = CheckInt(check, "L_MODEID");
    for (int i = 0; i < c.Count(); ++i) {
        TStatReportList *report = c.Report(i);
        if (!report)
            continue;
        // Makes the statistic current, since StatApplies judges the current one. The caller's own
        // position in the check is lost by this.
        const bool known = check.FindStatByID(report->StatID) >= 0;
        // The status stays 0 when the statistic does not apply or has no column for the band and
        // mode.
        TQuickStatus entry{report->StatID, 0};
        if (!known || check.StatApplies()) {
            report->EvaluateKey(check.FieldValue(report->KeyField));
            const int column = report->FindGroupColumn(band, mode);
            // Without a matching row the first one is used; a missing column, in contrast, leaves
            // the status at 0.
            const int row = std::max(report->FindGroupRow(band, mode), 1);
            if (column > 0)
                entry.Status = quint8(report->KeyCellStatus(row, column));
        }
        // Added whatever the status, so the list has one entry for each held report, in the
        // controller's order.
        block.push_back(entry);
    }
    return block;
}

void NoteQSOsAboutToChange(TZDQ_ADOConnection &db, const QList<qint32> &qsoNrs)
{
    TPendingChange &pending = State().pending;
    QList<qint32> fresh;
    // Only numbers not noted before go on. The first note must stand, because a later one could
    // already see the changed log.
    for (const qint32 nr : qsoNrs)
        if (nr > 0 && !pending.listed.contains(nr)) {
            pending.listed.insert(nr);
            pending.qsos << nr;
            fresh << nr;
        }
    for (TStatReportList *report : HeldReports()) {
        auto it = pending.snapshots.find(report);
        const bool known = it != pending.snapshots.end() && it->second.load == report->LoadSerial();
        try {
            if (!known) {
                // Read since the last note: it counts every noted QSO as the log holds it now.
                pending.snapshots[report] = {report->LoadSerial(), CountsOf(db, *report, pending.qsos)};
            } else if (!fresh.isEmpty()) {
                // Only the new numbers are read. If 5 and 8 were noted and 8 and 9 come now, just
                // 9 is added; a second entry for 8 would later be taken off twice.
                TStatReportList::QSOCounts more = CountsOf(db, *report, fresh);
                it->second.counts.insert(it->second.counts.end(), more.begin(), more.end());
            }
        } catch (const std::exception &e) {
            // Without its figures the report is read again once the change is written.
            qCWarning(lcStats) << "held report" << report->StatName << "before a change:" << e.what();
            // With QSOs pending and no snapshot, FollowQSOsChanged finds the report out of step
            // and reads it in full.
            pending.snapshots.erase(report);
        }
    }
}

void FollowQSOsChanged(TZDQ_ADOConnection &db, int kind, qint32 qsoNr, QWidget *parent)
{
    auto &state = State();
    TPendingChange &pending = state.pending;
    // These kinds stand for a whole set of QSOs, for which a full read replaces the adding and
    // taking off.
    const bool together = kind == QSOsChangedTogether || kind == QSOsImported;
    // A stored QSO changed without a note: what it counted before is unknown.
    const bool unannounced =
        qsoNr > 0 && !pending.listed.contains(qsoNr) && kind != QSONewSaved && kind != QSOSavedFromRound;
    // The noted QSOs plus the one named now. A newly saved QSO has no earlier counts, so it is
    // only added.
    QList<qint32> changed = pending.qsos;
    if (qsoNr > 0 && !pending.listed.contains(qsoNr))
        changed << qsoNr;
    for (TStatReportList *report : HeldReports()) {
        const auto it = pending.snapshots.find(report);
        const bool known = it != pending.snapshots.end() && it->second.load == report->LoadSerial();
        // A report read since the last change may or may not hold this one already.
        const bool inStep = known || (pending.qsos.isEmpty() && report->LoadSerial() <= state.settled);
        // With settled at 7, a report from read 6 lacks a new QSO and can have it added. One from
        // read 9 may already include it, and adding would count it twice, so it is read again.
        if (together || unannounced || !inStep) {
            Reload(db, *report, parent);
            continue;
        }
        try {
            // Read before the report is touched, so both sets of counts are at hand when it is
            // altered.
            TStatReportList::QSOCounts after = CountsOf(db, *report, changed);
            // The old counts go off and the new ones on, so a QSO moved to another band leaves one
            // column and enters the other. One no longer in the log is just taken off.
            if (known)
                report->ApplyQSOCounts(it->second.counts, -1);
            report->ApplyQSOCounts(after, 1);
        } catch (const std::exception &e) {
            qCWarning(lcStats) << "held report" << report->StatName << "after a change:" << e.what();
            // A full read also mends a report whose counts were only partly applied.
            Reload(db, *report, parent);
        }
    }
    pending.Clear();
    // Taken after the loop so that it covers the reloads above; otherwise those reports would look
    // newer than the last change and be read again at the next one.
    state.settled = TStatReportList::LastLoadSerial();
}

// The functions are copied into the handlers, which outlive this call, and are asked at each
// notification, so the connection and parent are those of that moment. The log function must be
// set; parent and afterwards may be empty. Exceptions end in the handlers and do not reach the
// code that writes the QSO.
void FollowQSOChanges(std::function<TZDQ_ADOConnection &()> log, std::function<QWidget *()> parent,
                      std::function<void()> afterwards)
{
    ConnectQSOsAboutToChange(QStringLiteral("in-memory statistics"), [log](const QList<qint32> &qsoNrs) {
        try {
            NoteQSOsAboutToChange(log(), qsoNrs);
        } catch (const std::exception &e) {
            qCWarning(lcStats) << "statistics before changed QSOs:" << e.what();
        }
    });
    ConnectQSOsChanged(QStringLiteral("in-memory statistics"),
                       [log, parent, afterwards](int kind, qint32 qsoNr) {
                           try {
                               FollowQSOsChanged(log(), kind, qsoNr, parent ? parent() : nullptr);
                               // Skipped when following the change failed with an exception.
                               if (afterwards)
                                   afterwards();
                           } catch (const std::exception &e) {
                               qCWarning(lcStats) << "statistics after changed QSOs:" << e.what();
                           }
                       });
}

// ---------------------------------------------------------------------------

bool LoadWindowStatisticReport(TZDQ_ADOConnection &db, const TTNKINI &ini, const QString &section)
{
    // The result is left in the shared current report, which is emptied first so that nothing of
    // the previous window remains.
    TStatisticReportRecord &record = GetStatisticDataModule(ini).CurrentReport;
    record.Clear();
    try {
        // An empty section or this marker skips the settings, and the record stays as Clear left
        // it.
        if (!section.isEmpty() && section != QLatin1String("$$WCancel$$")) {
            // The entry holds a name and an ID: "Zones,12" gives the name "Zones" and the ID 12.
            // Missing parts read as empty texts.
            const QStringList stat = ini.ReadString(section, QStringLiteral("Statistic")).split(u',');
            record.CurrentStatName = stat.value(0);
            TSTCheck &check = GetSTCheck(db);
            const qint32 id = StrToIntLoose(stat.value(1));
            // The ID is tried first; the name decides only when the ID is missing or no longer
            // known.
            bool found = id > 0 && check.FindStatByID(id) >= 0;
            if (!found)
                found = check.FindStatByName(stat.value(0));
            if (found) {
                // Taken from the check, which now stands on the found statistic, so a name stored
                // with an outdated ID or spelling is replaced.
                record.CurrentStatID = check.StatID();
                record.CurrentStatName = check.StatName();
            }
            // Three parts: name, ID and the mark "STD" for a standard report. Without an ID, RepID
            // keeps its cleared value.
            const QStringList rep = ini.ReadString(section, QStringLiteral("Report")).split(u',');
            record.Name = rep.value(0);
            if (!rep.value(1).isEmpty())
                record.RepID = StrToIntLoose(rep.value(1));
            record.SetStandard(rep.value(2) == QLatin1String("STD"));
            // A plain report keeps the statistic set above; a missing one clears the record.
            record.Load(db);
        }
        // Only 0 counts as no report, so a negative RepID is accepted.
        if (record.CurrentStatID > 0 && record.RepID != 0)
            return true;
        // With statistic or report still open, the user is asked to choose; without a selection
        // hook the answer is false.
        return StatsSeam().ShowStatRepSelection && StatsSeam().ShowStatRepSelection(0);
    } catch (const std::exception &e) {
        qCWarning(lcStats) << "window statistic report not loaded:" << e.what();
        // The record may be partly filled here, so callers have to go by the result.
        return false;
    }
}
