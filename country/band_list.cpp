/*
 * Keeps the log's bands in memory as names with id and kHz edges, and finds them by linear search
 * on frequency, id or name. Look-ups go through Load, which queries the table once and then
 * returns at once until Reload lowers the Loaded flag; a failed load is logged and tried again at
 * the next look-up. The two report group listings query the database instead of the list. One
 * shared instance is handed out by GetBandList and follows the current data module.
 */
#include "country/band_list.h"
#include "country/logging.h"

#include "core/db/adif_enumerations.h"
#include "core/db/data_module.h"
#include "platform/jet/connection.h"

#include <limits>
#include <memory>

namespace {

// The base class gets its table and column names from here; the SQL texts further down spell the
// same names out and must change with them.
TReportGroupTables BandTables()
{
    TReportGroupTables t;
    t.NameTable = QStringLiteral("RepBName");
    t.MemberTable = QStringLiteral("RepBand");
    t.ItemTable = QStringLiteral("Bands");
    t.ItemIdColumn = QStringLiteral("BandID");
    t.ItemNameColumn = QStringLiteral("Band");
    t.AllGroupName = QStringLiteral("ALLBands");
    t.ConstantName = QStringLiteral("REPBAND");
    t.CrossTable = QStringLiteral("BandXREF");
    return t;
}

// The static is built at the first call, so nothing depends on initialisation order. The reference
// lets GetBandList fill the pointer and FreeBandList empty it.
std::unique_ptr<TTKBand> &BandListInstance()
{
    static std::unique_ptr<TTKBand> instance;
    return instance;
}

} // namespace

TTKBand::TTKBand(TdbformP &module) : TReportGroupSet(module, BandTables())
{
    Load();
}

TTKBand::~TTKBand() = default;

bool TTKBand::Load()
{
    if (Loaded)
        return true;
    try {
        // An empty cache makes SingleBandGroupRepIDs query again, so its ids match the tables as
        // read now.
        SingleBandGroupCache.clear();
        ++LoadCount;
        ReloadGroupNames();
        tnk::jet::Query query = Log().OpenQuery(
            QStringLiteral("SELECT  BandID, [Band],  Low_Freq, High_Freq FROM   Bands order by Low_Freq"));
        bool first = true;
        while (query.next()) {
            if (first)
                Bands.Clear(); // no row keeps what the list held
            first = false;
            const qint32 id = RowInt(query.value(0));
            if (id > 0) {
                Bands.AddObject(query.value(1).toString().trimmed(),
                                new TBandRec(id, RowInt(query.value(2)), RowInt(query.value(3))));
            }
        }
        // Set after the last row, so an exception midway leaves the list marked as not loaded.
        // Rows read until then stay until a later load finds a row and clears them.
        Loaded = true;
    } catch (const std::exception &e) {
        qCWarning(lcCountry) << "TTKBand::Load:" << e.what();
        Loaded = false;
    }
    return Loaded;
}

bool TTKBand::Reload()
{
    if (Loaded)
        Bands.Clear();
    // Load does nothing while the flag is set, so it has to fall first.
    Loaded = false;
    return Load();
}

int TTKBand::IndexOfName(const QString &name)
{
    return Load() ? Bands.IndexOf(name) : -1;
}

// Takes the first band that holds the frequency, both edges included. With bands 100 to 200 and
// 200 to 300, 200 gives index 0 because the lower band comes first, and 350 gives -1.
int TTKBand::IndexOfQRG(qint32 qrg)
{
    if (!Load())
        return -1;
    for (int i = 0; i < Bands.Count(); ++i) {
        if (Rec(i)->Low_Freq <= qrg && qrg <= Rec(i)->High_Freq)
            return i;
    }
    return -1;
}

int TTKBand::IndexOfID(qint32 bandId)
{
    if (!Load())
        return -1;
    for (int i = 0; i < Bands.Count(); ++i) {
        if (Rec(i)->BandID == bandId)
            return i;
    }
    return -1;
}

qint32 TTKBand::MaxBandID() const
{
    qint32 highest = 0;
    for (int i = 0; i < Bands.Count(); ++i)
        highest = std::max(highest, Rec(i)->BandID);
    return highest;
}

qint32 TTKBand::BandIDOfQRG(qint32 qrg)
{
    const int index = IndexOfQRG(qrg);
    return index < 0 ? 0 : Rec(index)->BandID;
}

qint32 TTKBand::BandIDOfName(const QString &name)
{
    const int index = IndexOfName(name);
    return index < 0 ? -1 : Rec(index)->BandID;
}

qint32 TTKBand::LowFreqOfName(const QString &name)
{
    const int index = IndexOfName(name);
    return index < 0 ? 0 : Rec(index)->Low_Freq;
}

qint32 TTKBand::HighFreqOfName(const QString &name)
{
    const int index = IndexOfName(name);
    return index < 0 ? 0 : Rec(index)->High_Freq;
}

qint32 TTKBand::BandIDOfAdifQRG(qint64 qrg)
{
    if (qrg <= 0)
        return 0;
    // The log's edges are 32-bit. A larger value would be changed by the cast, so it goes straight
    // to the enumeration.
    if (qrg <= std::numeric_limits<qint32>::max()) {
        if (const qint32 id = BandIDOfQRG(qint32(qrg)); id > 0)
            return id;
    }
    const TAdifBand *band = AdifBandOfKHz(qrg);
    // The enumeration's band counts only if the log has one of that name; otherwise the -1 of
    // BandIDOfName is raised to 0, the result for no band.
    return band ? std::max(0, BandIDOfName(QLatin1String(band->Name))) : 0;
}

bool TTKBand::QRGFitsBand(qint32 bandId, qint64 qrg)
{
    // The size check runs before the cast, so a value beyond 32 bits cannot wrap into a band.
    if (qrg <= std::numeric_limits<qint32>::max() && QRGInBand(bandId, qint32(qrg)))
        return true;
    const TAdifBand *band = AdifBandNamed(NameOfID(bandId));
    return band && band->LowKHz <= qrg && qrg <= band->HighKHz;
}

qint32 TTKBand::LowFreqOfID(qint32 bandId)
{
    const int index = IndexOfID(bandId);
    return index < 0 ? 0 : Rec(index)->Low_Freq;
}

QString TTKBand::NameOfID(qint32 bandId)
{
    const int index = IndexOfID(bandId);
    return index < 0 ? QString() : Bands[index];
}

bool TTKBand::QRGInBand(qint32 bandId, qint32 qrg)
{
    const int index = IndexOfID(bandId);
    return index >= 0 && Rec(index)->Low_Freq <= qrg && qrg <= Rec(index)->High_Freq;
}

QString TTKBand::SingleBandGroupRepIDs()
{
    // Empty also stands for "not asked yet", so a log without such groups is queried at each call.
    // A group belongs here when its name equals a band's name; ids 3 and 7 give "3,7".
    if (SingleBandGroupCache.isEmpty()) {
        tnk::jet::Query query = Log().OpenQuery(
            QStringLiteral("SELECT RepID FROM RepBName, Bands WHERE Name in (select [Band] from Bands) "
                           "and Name = [Band] and [Band] <> \"Invalid\" ORDER BY Low_Freq"));
        QStringList ids;
        while (query.next())
            ids.append(QString::number(RowInt(query.value(0))));
        SingleBandGroupCache = ids.join(u',').left(255);
    }
    return SingleBandGroupCache;
}

void TTKBand::ListUserGroups(QStringList *list)
{
    if (list == nullptr)
        return;
    list->clear();
    // The loop below needs the members of a group in adjacent rows, hence the order by RepID.
    tnk::jet::Query query =
        Log().OpenQuery(QStringLiteral("SELECT RepID,ID,OP FROM RepBand WHERE not RepID in (select "
                                       "[BandID] from Bands) ORDER BY RepID, ID"));
    QString line;
    bool any = false;
    qint32 previous = 0;
    while (query.next()) {
        const qint32 repId = RowInt(query.value(0));
        // The flag any is needed because previous starts at 0, which a first RepID could equal.
        // Rows 12/65 and 12/66 with rule "|" give "12=|AB"; the rule is taken from the group's
        // first row.
        if (!any || repId != previous) {
            if (any)
                list->append(line);
            line = QString::number(repId) + u'=' + query.value(2).toString();
            previous = repId;
            any = true;
        }
        line.append(QChar(char16_t(RowInt(query.value(1)))));
    }
    // No further row ends the last group, so its line is added here.
    if (any)
        list->append(line);
}

std::vector<std::pair<QString, qint32>> TTKBand::ItemsForGroups() const
{
    std::vector<std::pair<QString, qint32>> items;
    for (int i = 0; i < Bands.Count(); ++i)
        items.emplace_back(Bands[i], Rec(i)->BandID);
    return items;
}

// A new module does not replace the object, so references stay valid until FreeBandList.
TTKBand &GetBandList()
{
    std::unique_ptr<TTKBand> &instance = BandListInstance();
    // The list reads the log of the data module; a module made anew (tests) takes over the list.
    TdbformP &module = DBForm();
    if (!instance)
        instance = std::make_unique<TTKBand>(module);
    else if (!instance->ModuleIs(module))
        instance->SetModule(module);
    return *instance;
}

bool BandListExists()
{
    return BandListInstance() != nullptr;
}

void FreeBandList()
{
    BandListInstance().reset();
}
