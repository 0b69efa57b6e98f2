#pragma once

// What core/ (and the subsystems below it) call in import, export and conversion: functions that subsystem
// registers at start; until then each default does nothing, answers no, or says the feature
// is not available.

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

class QWidget;
class TZDQ_ADOConnection;

struct TConvertSeam {
    enum class ImportKind { OldVersion, Adif, Database, Text };
    std::function<void(ImportKind)> RunImportWizard;
    std::function<void()> OpenMergeDBWindow;
    std::function<void(QWidget *grid)> ExportGrid;
    // The whole list as text into "Exporttest.txt", without the choice dialog; false when nothing was
    // written.
    std::function<bool(QWidget *grid)> ExportcxGrid;

    // What the LoTW readers borrow from the synchronisation.
    struct TLotwReaderHooks {
        std::function<qint32(const QString &lotwBand)> BandID; // the log's band id; -1 none
        std::function<qint32(const QString &lotwMode)> ModeID;
        // The records done; false when the operator asked to stop.
        std::function<bool(int count)> SetRecordCount;
    };
    // Writes the rows of the query (Jet SQL with its parameters) as a LoTW work file for the station;
    // `written` gets the rows written. False when the export failed or was stopped.
    std::function<bool(TZDQ_ADOConnection &log, const QString &sql, const QVariantMap &params,
                       const QString &station, const QString &file, int &written)>
        ExportLotwFile;
    // Applies a LoTW report to the log; messages of records that found no QSO are appended.
    std::function<bool(TZDQ_ADOConnection &log, const QString &file, const TLotwReaderHooks &hooks,
                       QStringList &messages)>
        ImportLotwReport;
    // Marks the QSOs of an uploaded work file as uploaded.
    std::function<bool(TZDQ_ADOConnection &log, const QString &file, const TLotwReaderHooks &hooks,
                       QStringList &messages)>
        UpdateLotwSendStatus;
};

TConvertSeam &ConvertSeam();
// Puts every function back to its default (tests).
void ResetConvertSeam();
