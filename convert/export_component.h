#pragma once

// Every tabular export of the program goes through one component: it knows the export types and the
// target (a file, or a temporary file opened in the desktop's program for it), and runs one writer per
// export over the rows a source delivers. A source is a subclass that supplies columns, rows and the
// selection (the data set adapters below, the grid adapters of the windows library).
//
// What needs the desktop (is there a program for "xls", open a file in it, the progress window, the
// choice dialog) is reached through ExportEnvironment(), which the windows library fills at start.

#include "convert/export_job.h"

#include <QString>
#include <QStringList>

class TZDQ_ADOConnection;

class TExportXComponent : public TExportJob {
public:
    TExportXComponent();
    ~TExportXComponent() override;

    TExportType ExportType = TExportType::xMicrosoft_Excel;
    TExportTypeSet AllowedTypes = TExportTypeSet::All();
    // true: write a temporary file and open it in the desktop's program for the type.
    bool ViewOnly = true;
    TExportType LastExportType = TExportType::xMicrosoft_Excel;
    // The log the DOS export reads its QSOs from; unset: that export is not available.
    TZDQ_ADOConnection *Log = nullptr;

    std::function<void()> OnBeginExport;
    std::function<void()> OnExportFinished;
    std::function<void()> OnExportFailed;

    // ---- running ------------------------------------------------------------------------------
    // One export of ExportType. True when a writer ran to its end without being stopped.
    bool Execute();
    // The choice dialog first; its choice is then run by Execute.
    bool ExecuteWithChoice();

    // The shown names of the allowed types, in ordinal order.
    void FillTypeList(QStringList &list) const;
    // True when one column caption is not blank; else warns that there is no data and answers false.
    bool HasExportableColumns();
    // Whether the desktop has a program for the type's files (the clipboard always has).
    static bool ViewerAvailable(TExportType type);
};
