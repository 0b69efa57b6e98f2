#include "core/seams/convert_seam.h"

#include "core/seams/seam_defaults.h"

namespace {

TConvertSeam defaults()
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
    static TConvertSeam seam = defaults();
    return seam;
}

void ResetConvertSeam()
{
    ConvertSeam() = defaults();
}
