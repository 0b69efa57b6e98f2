/*
 * Connects the log views to the rest of the program. One call fills the members of LogviewSeam(),
 * the environment of the database grid and the hooks for report preview, messages, parameters and
 * definition files, so callers reach the dialogs and views through function objects and plain
 * types such as QWidget pointers and file names. Most entries only forward; the two style entries
 * and the QSO handler hold logic of their own. Nothing opens during registration: the lambdas run
 * later, and look up program values and windows at that moment.
 */
#include "logview/ui/logview_services.h"

#include "core/base/help_topics.h"
#include "core/base/process_exit.h"
#include "core/base/program_environment.h"
#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/base/short_strings.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "core/seams/logview_seam.h"
#include "core/widgets/base_forms.h"
#include "core/widgets/dialog_presenter.h"
#include "core/widgets/form_registry.h"
#include "core/widgets/help_viewer.h"
#include "logview/grid_loading.h"
#include "logview/logging.h"
#include "logview/query_model.h"
#include "logview/report_preview.h"
#include "logview/report_run.h"
#include "logview/ui/cross_table_view.h"
#include "logview/ui/data_model_dialog.h"
#include "logview/ui/grid_log_window.h"
#include "logview/ui/group_view.h"
#include "logview/ui/open_report_dialog.h"
#include "logview/ui/print_zero_dialog.h"
#include "logview/ui/qso_group_dialog.h"
#include "logview/ui/query_dialog.h"
#include "logview/ui/query_params_dialog.h"
#include "logview/ui/report_preview_view.h"
#include "logview/ui/report_window.h"
#include "logview/ui/styledef_dm.h"
#include "logview/ui/styles_handler_form.h"
#include "logview/ui/view_styles.h"
#include "platform/grid/widgets/db_grid.h"

#include <QAbstractItemView>
#include <QApplication>

void RegisterLogviewServices()
{
    // Only registered here; the resets run when the process ends, so the query model and style
    // module stay usable until then.
    AtProcessEnd([] {
        ResetGroupViewPending();
        tnk::logview::ResetTNKDataModel();
        FreeStyledefDM();
    });
    TLogviewSeam &seam = LogviewSeam();
    seam.SetupQueryModel = [](const QString &defaultFolder, const QString &dateFormats) {
        tnk::logview::TNKDataModel().DefaultFolder = defaultFolder;
        tnk::logview::TNKDataModel().DateFormats = dateFormats;
    };
    // Without a connected log the call does nothing, so the query model simply lacks the table;
    // nothing is kept to add it later.
    seam.AddTableToQueryModel = [](const QString &table) {
        TZDQ_ADOConnection &log = MainConnection();
        if (log.Connected())
            tnk::logview::TNKDataModel().AddTableFromConnection(log, table);
    };
    seam.ShowReportForm = [](QWidget *caller, const QString &reportFile) {
        ShowReportForm(caller, reportFile);
    };
    seam.ShowPrintZeroDialog = [] { ShowPrintZeroDialog(); };
    seam.ShowDataModelDialog = [] { ShowDataModelDialog(); };
    seam.OpenGridLogWindow = [](const QString &windowName) -> QWidget * {
        return OpenGridLogWindow(windowName);
    };
    seam.OpenGroupView = [](const QString &windowName) { OpenGroupView(windowName); };
    seam.OpenCrossTableView = [](const QString &windowName) { OpenCrossTableView(windowName); };
    seam.SelectQSOGroup = [](QString &groupName, int &groupId) {
        // The seam speaks of int and the dialog of qint32, hence the local variable. What groupId
        // held on entry is not passed on: it is overwritten in any case, with -1 if SelectQSOGroup
        // leaves id alone.
        qint32 id = -1;
        SelectQSOGroup(groupName, id);
        groupId = id;
    };
    seam.CreateNumberedGroupView = [](int groupId, bool groupChoice) -> QWidget * {
        return CreateNumberedGroupView(groupId, groupChoice);
    };
    seam.RunLogViewCommand = [](QWidget *view, int command, const QString &reportFile) {
        // The seam knows views only as QWidget. The cast gives null for a widget that is no
        // TLogViewWindow, and RunLogViewCommand is then called with that null.
        RunLogViewCommand(qobject_cast<TLogViewWindow *>(view), command, reportFile);
    };
    seam.CreateStyledefDM = [] { CreateStyledefDM(); };
    seam.EditGridStyles = [](QWidget *grid) {
        // The handler form comes first and the sheet is read after it returns, so what gets saved
        // is the view's sheet as it stands then.
        ShowStylesHandler(grid);
        auto *view = qobject_cast<QAbstractItemView *>(grid);
        // The caller may pass the item view itself or a widget around it. In the second case the
        // search goes through all levels of children and takes the first item view found.
        if (!view && grid)
            view = grid->findChild<QAbstractItemView *>();
        // A view without a style sheet of its own has nothing to save, and the stored styles stay
        // as they are.
        if (const tnk::grid::TStyleSheet *sheet = tnk::grid::ViewStyleSheet(view)) {
            tnk::grid::TStyleRepository kept;
            kept.Sheets << *sheet;
            SaveViewStyles(kept);
        }
    };
    seam.LoadGridStyles = [](QWidget *grid) {
        auto *view = qobject_cast<QAbstractItemView *>(grid);
        if (!view && grid)
            view = grid->findChild<QAbstractItemView *>();
        if (!view)
            return;
        tnk::grid::TStyleRepository kept;
        const tnk::grid::TStyleSheet *own = tnk::grid::ViewStyleSheet(view);
        // The repository must hold one sheet before loading, because front() is read below. A view
        // without its own sheet gets one made from its present look, with the caption from
        // GridStyleCaption.
        if (own) {
            kept.Sheets << *own;
        } else {
            kept.Sheets << tnk::grid::StyleSheetFromView(view);
            kept.Sheets.front().Caption = GridStyleCaption(view);
        }
        // A copy from before the load, to tell whether LoadViewStyles changed the sheet. If
        // nothing changed, the view is left alone; in particular, a view without its own sheet is
        // not given the one just made from its look.
        const tnk::grid::TStyleSheet before = kept.Sheets.front();
        LoadViewStyles(kept, before.Kind);
        if (!(kept.Sheets.front() == before))
            tnk::grid::SetViewStyleSheet(view, kept.Sheets.front());
    };
    // The grid code gets these values through functions rather than as copies: language name and
    // layout folder are asked for at each call, so a change of language needs no second
    // registration.
    tnk::grid::TDBGridEnvironment &grid = tnk::grid::DBGridEnvironment();
    grid.LanguageName = [] { return ProgramValues().LanguageName; };
    grid.LayoutFolder = [] { return ProgramDir() + QStringLiteral("Reports/"); };
    grid.FontText = [](const QFont &font, const QColor &color) { return FontToString(font, color); };
    grid.ReadFontText = [](const QString &text, QFont &font, QColor &color) {
        // Font text is taken only when it counts six comma-separated words. A shorter text such as
        // "Arial,10,0" counts three and returns false, with font and color left untouched, so the
        // caller keeps what it had.
        if (text.isEmpty() || CountWords(text, QStringLiteral(",")) != 6)
            return false;
        FontFromString(text, font, &color);
        return true;
    };
    grid.ShowHelp = [](int context) {
        // HtmlHelpViewer() may give null; the help request is then dropped without a message.
        if (THtmlHelpViewer *viewer = HtmlHelpViewer())
            viewer->DisplayHelpByContext(context, QString());
    };
    grid.RunDialog = [](QDialog &dialog) { return ExecModalDialog(dialog); };
    grid.TranslateText = [](const QString &native) { return TranslateText(native); };
    tnk::logview::PreviewPrinter() = PrintPreviewPages;
    tnk::logview::ReportMessageWindow() = ShowReportMessageList;
    tnk::logview::QueryParamsPrompt() = AskQueryParams;
    // The second argument of the notification is not used. Each registered form that is a log view
    // gets the kind, and its QSOsChanged decides between requerying now and marking itself stale.
    ConnectQSOsChanged(QStringLiteral("log views"), [](int kind, qint32) {
        for (QWidget *form : FormRegistry().Forms())
            if (auto *view = qobject_cast<TLogViewWindow *>(form)) {
                // Caught inside the loop, so that a std::exception from one view does not keep the
                // forms after it from hearing of the change.
                try {
                    view->QSOsChanged(kind);
                } catch (const std::exception &e) {
                    // The view keeps its rows and is requeried at its next refresh.
                    qCWarning(lcLogview) << "log view after a QSO change:" << e.what();
                    view->SetRefreshNeeded(true);
                }
            }
    });
    tnk::logview::GridLoadingHooks().EditQuery = EditQueryDefinition;
    tnk::logview::GridLoadingHooks().ChooseDefinitionFile = [](const QString &folder) {
        TOpenReportDLG dialog(folder, QApplication::activeWindow());
        SetWindowHelpKeyword(&dialog, QString::fromUtf8(tnk::help::LogbookView));
        // The name is read while the dialog object still exists. An empty result means Cancel, or
        // Open with no file focused; the caller cannot tell the two apart.
        return ExecModalDialog(dialog) == QDialog::Accepted ? dialog.GetFileName() : QString();
    };
}
