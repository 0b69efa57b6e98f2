#include "core/widgets/long_statement_window.h"

#include "core/base/translate.h"
#include "platform/jet/bounded_statements.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QProgressDialog>

namespace {

struct TWindow {
    QPointer<QProgressDialog> dialog;
    QString caption;
    QElapsedTimer running;
};

TWindow &Window()
{
    static TWindow window;
    return window;
}

void ShowRunning()
{
    TWindow &w = Window();
    if (!w.dialog)
        return;
    // The window opens a second after the statement began.
    const qint64 seconds = (w.running.elapsed() + 1000) / 1000;
    w.dialog->setLabelText(w.caption + u'\n' +
                           TranslateText(QStringLiteral("Die Abfrage läuft seit %1 s")).arg(seconds));
}

} // namespace

void InstallLongStatementWindow()
{
    tnk::jet::LongStatementHooks &hooks = tnk::jet::LongStatementProgress();
    hooks.Begin = [](const QString &caption) {
        TWindow &w = Window();
        delete w.dialog.data();
        w.caption = caption;
        w.running.start();
        auto *dialog = new QProgressDialog(QString(), TranslateText(QStringLiteral("Abbrechen")), 0, 0,
                                           QApplication::activeWindow());
        dialog->setObjectName(QStringLiteral("LongStatementProgress"));
        dialog->setWindowTitle(QStringLiteral("TARNWICK"));
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->setAutoReset(false);
        dialog->setAutoClose(false);
        dialog->setMinimumDuration(0);
        w.dialog = dialog;
        ShowRunning();
        dialog->show();
    };
    hooks.Tick = [] {
        TWindow &w = Window();
        if (!w.dialog)
            return true;
        ShowRunning();
        QApplication::processEvents();
        return !(w.dialog && w.dialog->wasCanceled());
    };
    hooks.End = [] { delete Window().dialog.data(); };
    hooks.CancelledText = [] { return TranslateText(QStringLiteral("Die Abfrage wurde abgebrochen.")); };
    hooks.TooLargeText = [](qint64 megabytes) {
        return TranslateText(
                   QStringLiteral(
                       "Die Abfrage braucht mehr als %1 MB temporären Speicher; sie wurde beendet."))
            .arg(megabytes);
    };
}
