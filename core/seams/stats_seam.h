#pragma once

// What core/ (and the subsystems below it) call in award statistics: functions that subsystem
// registers at start; until then each default does nothing, answers no, or says the feature
// is not available.

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;
class TStatReportList;
struct TStatusColors;

struct TStatsSeam {
    std::function<void()> ShowStatImportDialog;
    std::function<void()> ShowStatExportDialog;
    std::function<bool()> ShowStatDefinitionEditor;
    std::function<void(const QString &windowName)> OpenStatWinForm;
    std::function<void(const QString &windowName)> OpenStatisticWinForm;
    std::function<void(const QString &layoutName)> OpenQuickInfoWindow;
    std::function<void(const QString &windowName)> ShowQuickView;
    std::function<void(const QString &windowName)> OpenStatQuickView;
    std::function<void(const QString &definitionName)> OpenPivotWindow;
    std::function<void()> ShowActiveStatisticsDialog;
    std::function<void()> ShowStatConflictsDialog;
    std::function<bool()> StatConflictsPending;
    std::function<void()> OpenAwardAdministration;
    std::function<QWidget *()> AwardAdministrationGrid; // its QSO grid; nullptr while it is closed
    std::function<bool(int mode)> ShowStatRepSelection;
    std::function<void()> ShowStatisticColorDialog;
    std::function<void()> FreeSTCheckStatList;
    std::function<void()> ReloadSTCheckStatList;
    std::function<void()> RunPivotWizard;
    std::function<void()> FreeInMemoryStatisticController;
    // Steps of the log database's upgrade; each answers whether it ran. One that cannot run changes
    // nothing, and the upgrade says what waits.
    std::function<bool()> MoveStandardStatisticTables;
    std::function<bool()> RepairStandardStatisticField;
    std::function<bool()> ResolveStatConflictsFromFile;
    // The quick views show the statistics of one logged QSO.
    std::function<void(qint32 qsoNr)> LoadQuickViewQSO;
    // The QSO selection wizard over the name=value list (BandList, ModeList, QTHList, ActionList,
    // QSLRecvd, QSLSend, FromDate, ToDate), which it reads and writes; its result, 2 when cancelled.
    std::function<int(QStringList &values, const QString &title, const QString &subTitle)>
        RunQSOSelectionWizard;
    // The QSOs behind one cell of a statistic table: key table (variable statistics), the report list
    // holding the report SQL, key pattern, mode (-1 needed, 1 confirmed, 0 other), title, mode ids,
    // band ids.
    std::function<void(const QString &keyTable, const TStatReportList &list, const QString &keyPattern,
                       int mode, const QString &title, const QString &modeIds, const QString &bandIds)>
        ShowStatCellQSOs;
    // A spotted call loaded into the quick-view check: the quick views and the quick-information window
    // show its statistics.
    std::function<void(const QString &call, qint32 modeId, qint32 bandId)> CheckSpot;
    // The statistic colour dialog over the colours (mode 2: the first row is "Not Needed"); true on OK,
    // which has copied the colours back.
    std::function<bool(TStatusColors &colors, int mode)> EditStatusColors;
    // The statistic selection dialog with the STATIDs and own-QTH ids (comma lists) checked; true on OK,
    // which has replaced both by the chosen ones.
    std::function<bool(QString &statIds, QString &qthIds)> SelectStatistics;
    // The QSOs of a ready cell query of the award statistic window.
    std::function<void(const QStringList &sqlLines, const QString &title)> ShowCellQSOList;
};

TStatsSeam &StatsSeam();
// Puts every function back to its default (tests).
void ResetStatsSeam();
