#include "convert/ui/convert_services.h"

#include "convert/lotw_readers.h"
#include "convert/ui/export_grid_adapters.h"
#include "convert/ui/import_wizards.h"
#include "convert/ui/merge_db_window.h"
#include "core/seams/convert_seam.h"
#include "core/seams/not_available.h"

void RegisterConvertServices()
{
    ConvertSeam().RunImportWizard = [](TConvertSeam::ImportKind kind) {
        if (kind == TConvertSeam::ImportKind::Adif)
            RunAdifImportWizard();
        else
            ReportNotAvailable(QStringLiteral("Import"));
    };
    ConvertSeam().OpenMergeDBWindow = [] { OpenMergeDBWindow(); };
    InstallExportEnvironment();
    ConvertSeam().ExportGrid = [](QWidget *grid) { ExportGrid(grid); };
    RegisterLotwConversion();
}
