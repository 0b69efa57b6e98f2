#include "core/seams/qsl_seam.h"

#include "core/seams/seam_defaults.h"

namespace {

TQslSeam qslSeamDefaults()
{
    TQslSeam s;
    const auto nothing = [] {};
    using S = const QString &;

    s.CreateQSLInfo = nothing;
    s.FreeQSLAction = nothing;
    s.ShowQSLManagerWindow = notAvailable<S>("QSL-Manager");
    s.ShowQSLManagerOptions = notAvailableAnswer("QSL-Manager", 0);
    s.ShowQSLReceivedWindow = notAvailable<S>("QSL-Eingang");
    s.ShowLOTWOperations = notAvailable("LOTW Operations");
    s.RunQSLPrintWizard = notAvailable("QSL-Druck");
    s.OpenSortRuleEditor = notAvailable("Sortierregeln");
    s.ShowQSLTextDialog = notAvailable("QSL-Texte");
    s.SearchQSLManagerCall = [](S) {};
    s.ShowQSLManagerCalls = notAvailable<S>("QSL-Manager");
    s.AddQSLAction = notAvailable<S>("QSL-Aktionen speichern");
    return s;
}

} // namespace

TQslSeam &QslSeam()
{
    static TQslSeam seam = qslSeamDefaults();
    return seam;
}

void ResetQslSeam()
{
    QslSeam() = qslSeamDefaults();
}
