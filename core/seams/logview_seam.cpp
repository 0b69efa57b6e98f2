#include "core/seams/logview_seam.h"

#include "core/seams/seam_defaults.h"

namespace {

TLogviewSeam logviewSeamDefaults()
{
    TLogviewSeam s;
    const auto nothing = [] {};
    using S = const QString &;

    s.CreateStyledefDM = nothing;
    s.OpenGridLogWindow = notAvailableAnswer<QWidget *, S>("Logbuch-Ansicht", nullptr);
    s.ShowReportForm = notAvailable<QWidget *, S>("Berichte");
    s.OpenGroupView = notAvailable<S>("Gruppen-Ansicht");
    s.SelectQSOGroup = [](QString &name, int &id) {
        ReportNotAvailable(QStringLiteral("QSO-Gruppen"));
        name.clear();
        id = -1;
    };
    s.ShowPrintZeroDialog = notAvailable("Null-Druck");
    s.OpenCrossTableView = notAvailable<S>("Kreuztabelle");
    s.AddTableToQueryModel = [](S) {};
    s.ShowDataModelDialog = notAvailable("Datenmodell");
    s.SetupQueryModel = [](S, S) {};
    s.EditGridStyles = notAvailable<QWidget *>("Stil");
    s.LoadGridStyles = [](QWidget *) {};
    s.CreateNumberedGroupView = notAvailableAnswer<QWidget *, int, bool>("Gruppen-Ansicht", nullptr);
    s.RunLogViewCommand = notAvailable<QWidget *, int, S>("Gruppen-Ansicht");
    return s;
}

} // namespace

TLogviewSeam &LogviewSeam()
{
    static TLogviewSeam seam = logviewSeamDefaults();
    return seam;
}

void ResetLogviewSeam()
{
    LogviewSeam() = logviewSeamDefaults();
}
