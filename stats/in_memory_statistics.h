#pragma once

// Reports held in memory so that spots and the quick views tell at once whether a key is new, needed,
// worked or confirmed on a band: each is read from the log once and then kept current by reading only
// the QSOs that change.

#include "stats/report_list.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QWidget;
class TSTCheck;
class TTNKINI;
class TZDQ_ADOConnection;

class TinMemoryStatisticItem {
public:
    virtual ~TinMemoryStatisticItem() = default;
    std::unique_ptr<TStatReportList> Report;
};

class TinMemoryStatisticController {
public:
    virtual ~TinMemoryStatisticController() = default;

    // Holds a report for every listed statistic that exists, built for the own-QTH list; reports built
    // for another list are read again. A report that cannot be read is told in a box over parent.
    void Prepare(TZDQ_ADOConnection &db, const QString &statIDs, const QString &qthList, QWidget *parent);
    // Reads every held report from the log again (after changes the held reports did not follow).
    void ReloadReports(TZDQ_ADOConnection &db, QWidget *parent);

    int Count() const { return int(m_items.size()); }
    TinMemoryStatisticItem &Item(int index) const { return *m_items.at(size_t(index)); }
    TStatReportList *Report(int index) const { return Item(index).Report.get(); }
    TinMemoryStatisticItem *ItemByStatID(qint32 statID) const;
    // The report of the STATID at position + 1 of the comma list (position is advanced); none past the
    // end, at an entry that is no number or for a statistic without report.
    TStatReportList *NextReportInList(int &position, const QString &statIDs) const;
    TinMemoryStatisticItem *NextItemInList(int &position, const QString &statIDs) const;

protected:
    std::vector<std::unique_ptr<TinMemoryStatisticItem>> m_items;
};

// One open quick-view window with its report.
class TStQuickViewWindowItem : public TinMemoryStatisticItem {
public:
    QPointer<QObject> Window;
    qint32 StatID = 0;
    QString Field;
    QString LastKey;
    qint32 LastBandID = 0;
    qint32 LastModeID = 0;
};

class TStQuickViewController : public TinMemoryStatisticController {
public:
    // The window's report now belongs to its item; the checker tells the statistic's field.
    void RegisterView(TSTCheck &check, QObject *window, std::unique_ptr<TStatReportList> report);
    void UnregisterView(QObject *window);
    TStQuickViewWindowItem *ItemOfWindow(QObject *window) const;
};

TinMemoryStatisticController &GetInMemoryStatisticController();
TStQuickViewController &GetStQuickViewController();
// Both controllers and the remembered keys go (program end, another log, tests).
void FreeInMemoryStatisticController();

// One entry of a spot's quick status: the statistic and the cell status of its key on the spot's band
// (0 when the statistic does not apply or the band lies outside the report).
struct TQuickStatus {
    qint32 StatID = 0;
    quint8 Status = 0;
};
std::vector<TQuickStatus> QuickStatusList(TSTCheck &check);

// The held reports of both controllers follow the stored QSOs. Before stored QSOs change, each
// report reads what they count (NoteQSOsAboutToChange); after the write it reads them again and takes
// the difference (FollowQSOsChanged with the notice's kind and number; a new QSO is read by its number).
// So the held figures stay what a count from the log gives, whatever the change touched: the QSO's own
// row, its worked QTH shared with other QSOs, its call-book row, its card or its completeness. QSOs
// changed together or imported, a stored QSO changed without a note, and a report read while a change
// was under way make the report read the log again.
void NoteQSOsAboutToChange(TZDQ_ADOConnection &db, const QList<qint32> &qsoNrs);
void FollowQSOsChanged(TZDQ_ADOConnection &db, int kind, qint32 qsoNr, QWidget *parent);
// Connects both to the data module's notices (again: replaces the connection). log gives the log the
// notices speak of, parent the window a report that cannot be read is told over; afterwards runs after
// each change that reached the held reports.
void FollowQSOChanges(std::function<TZDQ_ADOConnection &()> log, std::function<QWidget *()> parent = {},
                      std::function<void()> afterwards = {});

// Fills the data module's current report from a window's settings section ("Statistic" and "Report");
// without a usable statistic and report the report selection decides.
bool LoadWindowStatisticReport(TZDQ_ADOConnection &db, const TTNKINI &ini, const QString &section);
