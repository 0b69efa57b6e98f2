#pragma once

// Statistic report and award definitions (rows of STATREP, private, and STD_STATREP, standard), the
// process-wide statistic data module that holds the report a statistic window opens with, and the
// nine statistic status codes every statistic view draws.

#include "core/base/tk_lists.h"
#include "stats/view_properties.h"

#include <QString>

#include <array>
#include <functional>
#include <vector>

class QWidget;
class TTNKINI;
class TZDQ_ADOConnection;

// LAYOUT bits of a report.
namespace TStatLayout {
constexpr qint32 BandMode = 1;
constexpr qint32 ModeBand = 2;
constexpr qint32 Detail = 4;
constexpr qint32 Total = 8;
constexpr qint32 Descriptions = 16;
constexpr qint32 Deleted = 32;
constexpr qint32 NeededOnly = 64;
constexpr qint32 Needed = 128;
} // namespace TStatLayout

class TStatisticReportRecord {
public:
    qint32 RepID = 0; // -1 after Clear, 0 not yet stored
    QString Name;
    QString Description;
    QString Bands;
    QString Modes;
    QString MyQTHs;
    QString Events;
    qint32 Layout = 0;
    qint32 StatID = 0;
    QString RepType;
    bool Modified = false;
    bool IsStandard = false;
    QString TableName;
    qint32 CurrentStatID = 0;
    QString CurrentStatName;
    // Fired after a row has been read.
    std::function<void(TStatisticReportRecord &)> OnLoaded;

    void Clear();
    void Assign(const TStatisticReportRecord *source);
    void SetStandard(bool standard);
    // By id, else by name; a missing report clears the record.
    bool Load(TZDQ_ADOConnection &db);
    bool LoadReport(TZDQ_ADOConnection &db, qint32 id, const QString &name, bool standard);
    // Failures and declined saves are told to the operator in boxes over parent. Whether a standard
    // report may be changed in place is the statistic data module's right, made from ini if needed.
    void Save(TZDQ_ADOConnection &db, const TTNKINI &ini, QWidget *parent);
    void Delete(TZDQ_ADOConnection &db, const TTNKINI &ini, QWidget *parent);

    qint32 AwardID() const { return RepID > 0 && StatID > 0 ? RepID : 0; }
    QString BandGroupIDs() const;
    QString ModeGroupIDs() const;
    // (name, TtnkID group id) in the order of the text.
    void BandGroupList(TTKStringlist &list) const;
    void ModeGroupList(TTKStringlist &list) const;
    bool IsBandMode() const { return (Layout & TStatLayout::BandMode) != 0; }
    bool ShowDeleted() const { return (Layout & TStatLayout::Deleted) != 0; }

private:
    bool ReadRow(TZDQ_ADOConnection &db, const QString &where, const QVariant &value);
    bool PrepareSave(TZDQ_ADOConnection &db, const TTNKINI &ini, QWidget *parent, qint32 &foundId);
    qint32 NextID(TZDQ_ADOConnection &db) const;
};

// The status codes 0..8 of a statistic cell: default texts and colours (0x00BBGGRR), and the map from
// the status value of the statistic SQL or the award control to the index.
namespace TStatusCodes {
constexpr int Count = 9;
QString DefaultText(int index);
qint32 DefaultColor(int index);
int StatusIndex(int value);
inline bool IsValidIndex(int index)
{
    return index >= 0 && index < Count;
}
} // namespace TStatusCodes

class TStatReportList;

class TStatisticDataModule {
public:
    // Reads the edit right and the view properties from ini.
    explicit TStatisticDataModule(const TTNKINI &ini);
    ~TStatisticDataModule();
    TStatisticDataModule(const TStatisticDataModule &) = delete;
    TStatisticDataModule &operator=(const TStatisticDataModule &) = delete;

    // The report the next statistic window opens with.
    TStatisticReportRecord CurrentReport;
    // Standard reports may be changed and deleted in place (settings COMMON/AllowStandardTableUpdate).
    bool AllowStandardTableUpdate = false;
    // How the status codes are drawn; read at creation, written back when the module is freed.
    TStatisticViewPropertieList ViewProperties;
    // The image of each status index in force, and the images the operator may choose from.
    std::array<QImage, TStatusCodes::Count> StatisticImageList;
    std::vector<QImage> StatisticImageSelectionList;

    // Loads the list's keys from the log: its statistic, filtered on its own-QTH list. Errors are
    // shown in boxes over parent.
    static bool FillReportList(TZDQ_ADOConnection &db, TStatReportList *list, QWidget *parent);
};

// The module, made from ini when first asked for.
TStatisticDataModule &GetStatisticDataModule(const TTNKINI &ini);
// Writes the view properties to ini and frees the module; the next use creates it anew (settings read
// again).
void FreeStatisticDataModule(TTNKINI &ini);
