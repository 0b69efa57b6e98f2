/*
 * Shows a cancellable progress dialog during table reads by filling the three callbacks of
 * TableReadProgress(). Begin creates the dialog, Tick updates it and returns false once it was
 * cancelled, and End deletes it; they share it through a guarded static pointer.
 */
#include "convert/ui/table_read_progress.h"

#include "convert/table_converter.h"
#include "core/base/translate.h"

#include <QApplication>
#include <QPointer>
#include <QProgressDialog>

namespace {

QPointer<QProgressDialog> &Window()
{
    static QPointer<QProgressDialog> window;
    return window;
}

} // namespace

void InstallTableReadProgress()
{
    TTableReadProgress &progress = TableReadProgress();
    progress.Begin = [](const QString &caption) {
        // Removes a dialog left by a Begin without End; deleting null does nothing.
        delete Window().data();
        auto *window = new QProgressDialog(caption, TranslateText(QStringLiteral("Abbrechen")), 0, 0,
                                           QApplication::activeWindow());
        window->setObjectName(QStringLiteral("TableReadProgress"));
        window->setWindowTitle(TranslateText(QStringLiteral("Import")));
        window->setWindowModality(Qt::ApplicationModal);
        // A quick read shows no window at all.
        window->setMinimumDuration(400);
        // With a maximum of 0, setValue(0) already counts as finished, and auto reset would then
        // hide the dialog.
        window->setAutoReset(false);
        window->setAutoClose(false);
        window->setValue(0);
        Window() = window;
    };
    progress.Tick = [](int rows) {
        QProgressDialog *window = Window();
        if (!window)
            return true;
        // Keeps only the caption's first line, so the counts do not pile up.
        window->setLabelText(window->labelText().section(u'\n', 0, 0) + u'\n' +
                             TranslateText(QStringLiteral("Gelesene Zeilen: %1")).arg(rows));
        // The range is unknown: the gauge only shows that the work goes on.
        static int ticks = 0;
        window->setValue(++ticks % 2);
        QApplication::processEvents();
        return !window->wasCanceled();
    };
    progress.End = [] { delete Window().data(); };
}
