/*
 * Fills the callbacks of ConvertSeam(), so that code knowing only the seam can open the import
 * wizards, the merge window and the grid exports. The same function installs the field assignment
 * dialog, the table progress and the LotW conversion, and must run before any of them is used.
 */
#include "convert/ui/convert_services.h"

#include "convert/conv_util.h"
#include "convert/lotw_readers.h"
#include "convert/ui/export_grid_adapters.h"
#include "convert/ui/field_assignment_dialog.h"
#include "convert/ui/import_wizards.h"
#include "convert/ui/merge_db_window.h"
#include "convert/ui/table_read_progress.h"
#include "convert/ui/text_table_v3_wizards.h"
#include "core/base/process_exit.h"
#include "core/seams/convert_seam.h"

void RegisterConvertServices()
{
    // The conversion util is shared by all converters, so it is released at process end and not by
    // one of them.
    AtProcessEnd([] { FreeConvUtil(); });
    ConvertSeam().RunImportWizard = [](TConvertSeam::ImportKind kind) {
        switch (kind) {
        case TConvertSeam::ImportKind::Adif:
            RunAdifImportWizard();
            break;
        case TConvertSeam::ImportKind::Text:
            RunTextImportWizard();
            break;
        case TConvertSeam::ImportKind::Database:
            RunDBImportWizard();
            break;
        case TConvertSeam::ImportKind::OldVersion:
            RunV3ImportWizard();
            break;
        }
    };
    InstallFieldAssignmentDialog();
    InstallTableReadProgress();
    ConvertSeam().OpenMergeDBWindow = [] { OpenMergeDBWindow(); };
    InstallExportEnvironment();
    ConvertSeam().ExportGrid = [](QWidget *grid) { ExportGrid(grid); };
    ConvertSeam().ExportcxGrid = [](QWidget *grid) {
        return ExportcxGrid(qobject_cast<QAbstractItemView *>(grid));
    };
    RegisterLotwConversion();
}
