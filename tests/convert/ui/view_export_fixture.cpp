/*
 * Runs one export without a user by putting prepared answers into shared hooks, loading the log
 * and calling the view's export click, which comes back here through those hooks. The hooks are
 * cleared afterwards so that the next test does not inherit them.
 */
#include "view_export_fixture.h"

#include "convert/ui/convert_services.h"
#include "convert/ui/export_choice_dialog.h"
#include "core/base/dialog_hooks.h"
#include "core/seams/convert_seam.h"
#include "logview/ui/grid_log_window.h"

#include <QCheckBox>
#include <QComboBox>

void ExportFromLogView(TGridLogWindow &window, TExportType type, const QString &file, bool captions,
                       std::function<int(QDialog &)> &onModal, bool lineNumbers)
{
    RegisterConvertServices();
    ExportEnvironment().ViewerExists = [](const QString &) { return false; };
    DialogPresenter().ChooseFileName = [file](QWidget *, const QString &, const QString &, bool,
                                              const QString &, const QString &,
                                              const QString &) { return file; };
    onModal = [type, captions, lineNumbers](QDialog &dialog) {
        auto *form = qobject_cast<TExportChoiceForm *>(&dialog);
        // Any other dialog that opens during the export is rejected, so the run goes on instead of
        // waiting for an answer.
        if (!form)
            return int(QDialog::Rejected);
        auto *types = form->findChild<QComboBox *>(QStringLiteral("ExportTypeComboBox"));
        types->setCurrentIndex(types->findText(ExportTypeDisplayName(type)));
        form->findChild<QCheckBox *>(QStringLiteral("SelectedCheckBox"))->setChecked(false);
        form->findChild<QCheckBox *>(QStringLiteral("HeaderCheckBox"))->setChecked(captions);
        form->findChild<QCheckBox *>(QStringLiteral("LineNrCheckBox"))->setChecked(lineNumbers);
        form->OKBtnClick();
        return form->result();
    };
    window.LoadAllRecords();
    // The answers must be in place before this call, because the file name and the choice are
    // asked for while it runs.
    window.MnuExportClick();
    onModal = nullptr;
    DialogPresenter().ChooseFileName = nullptr;
    ResetExportEnvironment();
    ResetConvertSeam();
}
