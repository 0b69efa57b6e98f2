/*
 * Keeps the log's mode names with their ids and the band plan in memory and answers lookups in
 * both directions. The constructor loads both lists; the lookups by name and id call Load first,
 * which returns at once when the modes are there and otherwise tries the database again. Lookup by
 * name halves a sorted list, lookup by frequency walks the ranges. GetModeList holds the one
 * shared instance and ties it to the current data module.
 */
#include "country/mode_list.h"
#include "country/logging.h"

#include "core/db/adif_enumerations.h"
#include "core/db/data_module.h"
#include "platform/jet/connection.h"

#include <memory>

namespace {

TReportGroupTables ModeTables()
{
    TReportGroupTables t;
    t.NameTable = QStringLiteral("RepMName");
    t.MemberTable = QStringLiteral("RepMode");
    t.ItemTable = QStringLiteral("Modes");
    t.ItemIdColumn = QStringLiteral("ModeID");
    t.ItemNameColumn = QStringLiteral("Mode");
    t.AllGroupName = QStringLiteral("ALLModes");
    t.ConstantName = QStringLiteral("REPMODE");
    t.CrossTable = QStringLiteral("ModeXREF");
    t.RenameInTransaction = true;
    t.OrphansFirst = true;
    t.ReloadWhenDone = true;
    return t;
}

std::unique_ptr<TTKMode> &ModeListInstance()
{
    static std::unique_ptr<TTKMode> instance;
    return instance;
}

// Position of the name in the sorted list by halving; -1 when absent.
int FindSorted(const TTKStringlist &list, const QString &name)
{
    int low = 0;
    int high = list.Count() - 1;
    while (low <= high) {
        const int middle = (low + high) / 2;
        // Must order names as the list itself does, without regard to case, or the halving goes
        // past them.
        const int order = QString::compare(list[middle], name, Qt::CaseInsensitive);
        if (order == 0)
            return middle;
        if (order < 0)
            low = middle + 1;
        else
            high = middle - 1;
    }
    return -1;
}

} // namespace

TTKMode::TTKMode(TdbformP &module) : TReportGroupSet(module, ModeTables())
{
    // Sorting has to be on before Load, whose duplicate check already searches by halving.
    Modes.SetSorted(true);
    Load();
    LoadBandPlan();
}

TTKMode::~TTKMode() = default;

bool TTKMode::Load()
{
    if (Loaded)
        return true;
    try {
        ReloadGroupNames();
        ++LoadCount;
        tnk::jet::Query query = Log().OpenQuery(QStringLiteral("SELECT  ModeID, Mode FROM   Modes"));
        bool first = true;
        while (query.next()) {
            // The old names go only once a row has arrived, so an empty result leaves the list as
            // it was.
            if (first)
                Modes.Clear();
            first = false;
            const QString name = query.value(1).toString();
            // Of names equal but for case the first row's id is kept.
            if (FindSorted(Modes, name) < 0)
                Modes.AddObject(name, new TtnkID(RowInt(query.value(0))));
        }
        Loaded = true;
    } catch (const std::exception &e) {
        qCWarning(lcCountry) << "TTKMode::Load:" << e.what();
        // Leaves the next lookup to try again.
        Loaded = false;
    }
    return Loaded;
}

bool TTKMode::Reload()
{
    if (Loaded)
        Modes.Clear();
    Loaded = false;
    return Load();
}

void TTKMode::LoadBandPlan()
{
    try {
        tnk::jet::Query query = Log().OpenQuery(
            QStringLiteral("SELECT  Mode,  Low_Freq, High_Freq FROM   BandPlan order by Low_Freq"));
        bool first = true;
        while (query.next()) {
            if (first)
                BandPlan.Clear();
            first = false;
            BandPlan.AddObject(query.value(0).toString().trimmed(),
                               new TBandPlanRec(RowInt(query.value(1)), RowInt(query.value(2))));
        }
    } catch (const std::exception &) {
        // the ranges loaded before stay
    }
}

int TTKMode::IndexOfID(qint32 modeId)
{
    if (!Load())
        return -1;
    for (int i = 0; i < Modes.Count(); ++i) {
        if (TtnkID::GetID(Modes.Objects(i)) == modeId)
            return i;
    }
    return -1;
}

qint32 TTKMode::IDOfName(const QString &name)
{
    if (!Load())
        return -1;
    const int index = FindSorted(Modes, name.left(255));
    return index < 0 ? -1 : TtnkID::GetID(Modes.Objects(index));
}

// Tries the submode as a name of the log, then its alias, then the mode and its alias; an id below
// 1 counts as not found. USB given alone and unknown to the log becomes mode SSB with submode USB,
// and if neither that submode nor an alias is known, the id of SSB is returned with submodeKept
// false.
qint32 TTKMode::IDOfAdifMode(const QString &modeText, const QString &submodeText, bool *submodeKept)
{
    if (submodeKept)
        *submodeKept = false;
    QString mode = modeText.trimmed();
    QString submode = submodeText.trimmed();
    if (submode.isEmpty()) {
        // A name the log knows itself wins before any reading as a submode, and submodeKept stays
        // false.
        if (const qint32 id = IDOfName(mode); id > 0)
            return id;
        if (!IsAdifMode(mode)) {
            const QString parent = AdifModeOfSubmode(mode);
            if (!parent.isEmpty()) {
                submode = mode;
                mode = parent;
            }
        }
    } else if (mode.isEmpty()) {
        // The mode is still needed for the alias and as the fallback.
        mode = AdifModeOfSubmode(submode);
    }
    // The name of the log that stands for the enumeration's mode and submode.
    const auto alias = [this](const QString &adifMode, const QString &adifSubmode) {
        for (const TLogModeAlias &a : LogModeAliases()) {
            if (adifMode.compare(QLatin1String(a.Mode), Qt::CaseInsensitive) == 0 &&
                adifSubmode.compare(QLatin1String(a.Submode), Qt::CaseInsensitive) == 0) {
                // An alias counts only if the log has the mode it names.
                if (const qint32 id = IDOfName(QLatin1String(a.LogName)); id > 0)
                    return id;
            }
        }
        return qint32(-1);
    };
    if (!submode.isEmpty()) {
        qint32 id = IDOfName(submode);
        if (id < 1)
            id = alias(mode, submode);
        if (id > 0) {
            if (submodeKept)
                *submodeKept = true;
            return id;
        }
    }
    qint32 id = IDOfName(mode);
    // The empty submode confines this to aliases of the mode alone.
    if (id < 1)
        id = alias(mode, QString());
    return id > 0 ? id : -1;
}

QString TTKMode::NameOfID(qint32 modeId)
{
    const int index = IndexOfID(modeId);
    return index < 0 ? QString() : Modes[index].left(255);
}

QString TTKMode::ModeOfQRG(qint32 qrg) const
{
    for (int i = 0; i < BandPlan.Count(); ++i) {
        const TBandPlanRec *range = BandPlan.ObjectAs<TBandPlanRec>(i);
        // Where ranges overlap, the one that starts lowest wins, as BandPlan is in that order.
        if (range->Low_Freq <= qrg && qrg <= range->High_Freq)
            return BandPlan[i];
    }
    return QStringLiteral("USB");
}

QString TTKMode::LogModeOfQRG(qint32 qrg) const
{
    const QString mode = ModeOfQRG(qrg);
    return mode.mid(1, 2) == QLatin1String("SB") ? QStringLiteral("SSB") : mode;
}

std::vector<std::pair<QString, qint32>> TTKMode::ItemsForGroups() const
{
    std::vector<std::pair<QString, qint32>> items;
    // Reads the list as it stands, without loading it.
    for (int i = 0; i < Modes.Count(); ++i)
        items.emplace_back(Modes[i], TtnkID::GetID(Modes.Objects(i)));
    return items;
}

TTKMode &GetModeList()
{
    std::unique_ptr<TTKMode> &instance = ModeListInstance();
    // The list reads the log of the data module; a module made anew (tests) takes over the list.
    TdbformP &module = DBForm();
    if (!instance)
        instance = std::make_unique<TTKMode>(module);
    else if (!instance->ModuleIs(module))
        instance->SetModule(module);
    return *instance;
}

void FreeModeList()
{
    // References handed out by GetModeList are invalid from here on; its next call builds and
    // loads a new list.
    ModeListInstance().reset();
}
