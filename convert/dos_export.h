#pragma once

// Export of the log to the log format of the old DOS version 3, so that its QSOs can be taken into
// that program. The rows come from the log database (all QSOs, or those of the temporary selection
// GrpTemp), not from the exported view.

#include <QString>

#include <vector>

class TZDQ_ADOConnection;
class TExportJob;

class TExporttoDos {
public:
    explicit TExporttoDos(TZDQ_ADOConnection &log);

    // Writes the file; false when it could not be created. QSOs outside the years the format holds
    // are left out and counted, as are the fields whose characters the format's code page lacks.
    bool ExportLog(const QString &fileName, bool selectedOnly);
    int Written() const { return m_written; }
    int Skipped() const { return m_skipped; }
    int FieldsChanged() const { return m_fieldsChanged; }

private:
    TZDQ_ADOConnection &m_log;
    int m_written = 0;
    int m_skipped = 0;
    int m_fieldsChanged = 0;
};

// Makes the temporary selection GrpTemp hold exactly these QSO numbers; false after saying why not.
bool FillDosExportSelection(TZDQ_ADOConnection &log, const std::vector<qint32> &qsoNumbers);

// The component's run of the type: asks for a file name of at most 8 characters with the extension
// ".dat" (again while a longer one is chosen), then exports. With "Selected Lines only" the lines
// chosen in the source are exported; none chosen is said and nothing is written. False when
// cancelled or failed.
bool RunV3DosExport(TExportJob &component, TZDQ_ADOConnection &log);
