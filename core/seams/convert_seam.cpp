#include "core/seams/convert_seam.h"

#include "core/seams/seam_defaults.h"

namespace {

TConvertSeam convertSeamDefaults()
{
    TConvertSeam s;

    s.RunImportWizard = notAvailable<TConvertSeam::ImportKind>("Import");
    s.OpenMergeDBWindow = notAvailable("Datenbanken zusammenführen");
    s.ExportGrid = notAvailable<QWidget *>("Export");
    s.ExportcxGrid = notAvailableAnswer<bool, QWidget *>("Export", false);
    s.ExportLotwFile = [](TZDQ_ADOConnection &, const QString &, const QVariantMap &, const QString &,
                          const QString &, int &written) {
        written = 0;
        ReportNotAvailable(QStringLiteral("LoTW-Export"));
        return false;
    };
    s.ImportLotwReport =
        notAvailableAnswer<bool, TZDQ_ADOConnection &, const QString &,
                           const TConvertSeam::TLotwReaderHooks &, QStringList &>("LoTW-Import", false);
    s.UpdateLotwSendStatus =
        notAvailableAnswer<bool, TZDQ_ADOConnection &, const QString &,
                           const TConvertSeam::TLotwReaderHooks &, QStringList &>("LoTW-Status", false);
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
