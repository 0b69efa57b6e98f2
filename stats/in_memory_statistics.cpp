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

#include <QHash>

#include <exception>

namespace {

struct TStatKeys {
    QString OldKey;
    QString NewKey;
    // The band and mode the old key was counted on: an edit may move the QSO to others.
    qint32 OldBandID = 0;
    qint32 OldModeID = 0;
};

struct TInMemoryState {
    TinMemoryStatisticController inMemory;
    TStQuickViewController quickViews;
    QHash<QString, TStatKeys> keys; // by upper-case statistic NAME
};

std::unique_ptr<TInMemoryState> &StateSlot()
{
    static std::unique_ptr<TInMemoryState> state;
    return state;
}

TInMemoryState &State()
{
    auto &slot = StateSlot();
    if (!slot)
        slot = std::make_unique<TInMemoryState>();
    return *slot;
}

bool QthListHolds(const QString &list, qint32 qthID)
{
    const QStringList ids = list.split(u',', Qt::SkipEmptyParts);
    if (ids.isEmpty())
        return true;
    for (const QString &id : ids)
        if (StrToIntLoose(id) == qthID)
            return true;
    return false;
}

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

void Remember(TSTCheck &check, qint32 qthID, bool oldKey)
{
    Q_UNUSED(qthID); // every held report of the statistic shares one remembered key
    auto &state = State();
    const qint32 band = CheckInt(check, "L_BANDID");
    const qint32 mode = CheckInt(check, "L_MODEID");
    for (const TinMemoryStatisticController *c :
         {static_cast<const TinMemoryStatisticController *>(&state.inMemory),
          static_cast<const TinMemoryStatisticController *>(&state.quickViews)}) {
        for (int i = 0; i < c->Count(); ++i) {
            const TStatReportList *report = c->Report(i);
            if (!report || check.FindStatByID(report->StatID) < 0)
                continue;
            TStatKeys &keys = state.keys[check.StatName().toUpper()];
            // A QSO the statistic does not count leaves no key behind: none of an earlier QSO either.
            const QString key =
                check.StatApplies() ? check.FieldValue(check.StatField()).left(40) : QString();
            if (!oldKey) {
                keys.NewKey = key;
                continue;
            }
            keys.OldKey = key;
            keys.OldBandID = band;
            keys.OldModeID = mode;
        }
    }
}

const TStatKeys *RememberedKeys(const QString &statName)
{
    const auto &keys = State().keys;
    const auto it = keys.constFind(statName.toUpper());
    return it == keys.constEnd() ? nullptr : &*it;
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
        if (!ok || check.FindStatByID(id) < 0)
            continue;
        for (auto it = m_items.begin(); it != m_items.end(); ++it)
            if ((*it)->Report && (*it)->Report->StatID == id && (*it)->Report->MyQTHs != qthList) {
                m_items.erase(it);
                break;
            }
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
        TStatisticDataModule::FillReportList(db, report.get(), parent);
        auto item = std::make_unique<TinMemoryStatisticItem>();
        item->Report = std::move(report);
        m_items.push_back(std::move(item));
    }
}

void TinMemoryStatisticController::ReloadReports(TZDQ_ADOConnection &db, QWidget *parent)
{
    TStatusLineScope status;
    for (const auto &item : m_items)
        if (TStatReportList *report = item->Report.get()) {
            status.Show(FormatPattern(TranslateText(QStringLiteral("CALCSTAT")), {report->ReportName}));
            TStatisticDataModule::FillReportList(db, report, parent);
        }
}

void TStQuickViewController::RegisterView(TSTCheck &check, QObject *window, std::unique_ptr<TStatReportList> report)
{
    if (!report || check.FindStatByID(report->StatID) < 0)
        return;
    TStQuickViewWindowItem *item = ItemOfWindow(window);
    if (!item) {
        auto made = std::make_unique<TStQuickViewWindowItem>();
        item = made.get();
        m_items.push_back(std::move(made));
    }
    item->Window = window;
    item->StatID = report->StatID;
    item->Field = check.StatField();
    item->LastKey.clear();
    item->Report = std::move(report);
}

void TStQuickViewController::UnregisterView(QObject *window)
{
    for (auto it = m_items.begin(); it != m_items.end(); ++it)
        if (auto *item = dynamic_cast<TStQuickViewWindowItem *>(it->get()); item && item->Window == window) {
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

void FreeInMemoryStatisticController()
{
    StateSlot().reset();
}

// ---------------------------------------------------------------------------

std::vector<TQuickStatus> QuickStatusList(TSTCheck &check)
{
    std::vector<TQuickStatus> block;
    const TinMemoryStatisticController &c = GetInMemoryStatisticController();
    const qint32 band = CheckInt(check, "L_BANDID");
    const qint32 mode = CheckInt(check, "L_MODEID");
    for (int i = 0; i < c.Count(); ++i) {
        TStatReportList *report = c.Report(i);
        if (!report)
            continue;
        const bool known = check.FindStatByID(report->StatID) >= 0;
        TQuickStatus entry{report->StatID, 0};
        if (!known || check.StatApplies()) {
            report->EvaluateKey(check.FieldValue(report->KeyField));
            const int column = report->FindGroupColumn(band, mode);
            const int row = std::max(report->FindGroupRow(band, mode), 1);
            if (column > 0)
                entry.Status = quint8(report->KeyCellStatus(row, column));
        }
        block.push_back(entry);
    }
    return block;
}

bool UpdateQuickStatistics(TSTCheck &check, int kind, qint32 qslStatus, qint32 qthID)
{
    const qint32 remembered = check.StatID();
    const qint32 band = CheckInt(check, "L_BANDID");
    const qint32 mode = CheckInt(check, "L_MODEID");
    const qint32 qsoDelta = (kind == 1 || kind == 5) ? 1 : ((kind == 3 || kind == 4) ? -1 : 0);
    QString table;
    try {
        for (const TinMemoryStatisticController *c :
             {&GetInMemoryStatisticController(),
              static_cast<TinMemoryStatisticController *>(&GetStQuickViewController())}) {
            for (int i = 0; i < c->Count(); ++i) {
                TStatReportList *report = c->Report(i);
                if (!report || !QthListHolds(report->MyQTHs, qthID))
                    continue;
                if (check.FindStatByID(report->StatID) < 0)
                    continue;
                // The old key was remembered only where the stored QSO counted, whatever the edit
                // made of it; it leaves the band and mode it was counted on.
                const TStatKeys *old = kind == 4 ? RememberedKeys(check.StatName()) : nullptr;
                if (kind == 4 ? !old || old->OldKey.isEmpty() : !check.StatApplies())
                    continue;
                table = check.StatTable();
                const QString key = old ? old->OldKey : check.FieldValue(check.StatField()).left(40);
                const qint32 s = kind == 3 || kind == 4 ? -qslStatus : qslStatus;
                report->AddQSOEntry(key, old ? old->OldBandID : band, s, old ? old->OldModeID : mode,
                                    qsoDelta);
            }
        }
    } catch (const std::exception &e) {
        qCWarning(lcStats) << "in-memory statistics not updated:" << e.what();
        QString text = TranslateText(QStringLiteral("STUpdErr"));
        ShowErrorMessage(text.replace(QLatin1String("%s"), table));
        if (remembered > 0)
            check.FindStatByID(remembered);
        return false;
    }
    if (remembered > 0)
        check.FindStatByID(remembered);
    return true;
}

void RememberOldKeys(TSTCheck &check, qint32 qthID)
{
    Remember(check, qthID, true);
}

void RememberNewKeys(TSTCheck &check, qint32 qthID)
{
    Remember(check, qthID, false);
}

QString RememberedOldKey(const QString &statName)
{
    const TStatKeys *keys = RememberedKeys(statName);
    return keys ? keys->OldKey : QString();
}

// ---------------------------------------------------------------------------

bool LoadWindowStatisticReport(TZDQ_ADOConnection &db, const TTNKINI &ini, const QString &section)
{
    TStatisticReportRecord &record = GetStatisticDataModule(ini).CurrentReport;
    record.Clear();
    try {
        if (!section.isEmpty() && section != QLatin1String("$$WCancel$$")) {
            const QStringList stat =
                ini.ReadString(section, QStringLiteral("Statistic")).split(u',');
            record.CurrentStatName = stat.value(0);
            TSTCheck &check = GetSTCheck(db);
            const qint32 id = StrToIntLoose(stat.value(1));
            bool found = id > 0 && check.FindStatByID(id) >= 0;
            if (!found)
                found = check.FindStatByName(stat.value(0));
            if (found) {
                record.CurrentStatID = check.StatID();
                record.CurrentStatName = check.StatName();
            }
            const QStringList rep = ini.ReadString(section, QStringLiteral("Report")).split(u',');
            record.Name = rep.value(0);
            if (!rep.value(1).isEmpty())
                record.RepID = StrToIntLoose(rep.value(1));
            record.SetStandard(rep.value(2) == QLatin1String("STD"));
            // A plain report keeps the statistic set above; a missing one clears the record.
            record.Load(db);
        }
        if (record.CurrentStatID > 0 && record.RepID != 0)
            return true;
        return StatsSeam().ShowStatRepSelection && StatsSeam().ShowStatRepSelection(0);
    } catch (const std::exception &e) {
        qCWarning(lcStats) << "window statistic report not loaded:" << e.what();
        return false;
    }
}
