#include "core/seams/convert_seam.h"

#include "core/seams/seam_defaults.h"

namespace {

TConvertSeam convertSeamDefaults()
{
    TConvertSeam s;

    s.RunImportWizard = notAvailable<TConvertSeam::ImportKind>("Import");
    s.OpenMergeDBWindow = notAvailable("Datenbanken zusammenführen");
    s.ExportGrid = notAvailable<QWidget *>("Export");
    return s;
}

} // namespace

TConvertSeam &ConvertSeam()
{
    static TConvertSeam seam = convertSeamDefaults();
    return seam;
}

void ResetConvertSeam()
{
    ConvertSeam() = convertSeamDefaults();
}
