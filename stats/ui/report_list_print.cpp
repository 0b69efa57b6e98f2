#include "stats/ui/report_list_print.h"

#include "core/base/settings_file.h"
#include "core/widgets/dialog_presenter.h"
#include "stats/logging.h"
#include "stats/print_presets.h"
#include "stats/report_print.h"
#include "stats/report_record.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QWidget>

bool PrintStatReportList(const TStatReportList &list, bool totals, QWidget *window,
                         const TPrintPreset *preset)
{
    TPrintPreset chosen = preset ? *preset : GetPrintStyleDM().Current();
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(chosen.Page.Layout());
    QPrintDialog dialog(&printer, window);
    dialog.setObjectName(QStringLiteral("PrintDialog"));
    if (ExecModalDialog(dialog) != QDialog::Accepted)
        return false;
    const QPageLayout taken = printer.pageLayout();
    if (taken.pageSize().id() != QPageSize::Custom)
        chosen.Page.PaperSize = taken.pageSize().id();
    chosen.Page.Orientation = taken.orientation();
    if (window)
        chosen.ContentTextColor = window->palette().color(QPalette::WindowText);
    if (PrintStatReport(list, totals, printer, chosen, QDateTime::currentDateTime(),
                        &GetStatisticDataModule(SettingsIni()).ViewProperties) > 0)
        return true;
    qCWarning(lcStats) << "the statistic report was not printed on" << printer.printerName();
    return false;
}
