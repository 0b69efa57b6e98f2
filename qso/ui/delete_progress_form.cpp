/*
 * Deletes a list of QSOs one after another inside a dialog and shows how far it has got. Showing
 * the window posts a program command to itself, and handling that command runs the whole deletion
 * in one loop on the same thread. The Cancel button and the window's close box only set a shared
 * flag, which the loop reads after each QSO. The caller has to set the list before the window is
 * shown.
 */
#include "qso/ui/delete_progress_form.h"

#include "core/base/text_patterns.h"
#include "core/base/translate.h"
#include "core/widgets/messages.h"
#include "qso/ui/qso_edit.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QVBoxLayout>

namespace {

// The dictionary's patterns write the number as "%D" or "%d".
QString Filled(const char *key, int value)
{
    // The placeholder is brought to one spelling, so a pattern "Deleting %D QSOs" with 12 reads
    // "Deleting 12 QSOs".
    QString pattern = TranslateText(QString::fromUtf8(key));
    pattern.replace(QLatin1String("%D"), QLatin1String("%d"));
    return FormatPattern(pattern, {QString::number(value)});
}

} // namespace

TDeleteProgressForm::TDeleteProgressForm(QWidget *parent) : TTNKDialogForm(parent)
{
    setObjectName(QStringLiteral("DeleteProgressForm"));
    setWindowTitle(QStringLiteral("Deleting QSO's"));
    auto *layout = new QVBoxLayout(this);
    InfoLabel = new QLabel(this);
    InfoLabel->setObjectName(QStringLiteral("InfoLabel"));
    ProgLab = new QLabel(QStringLiteral("Progress:"), this);
    ProgLab->setObjectName(QStringLiteral("ProgLab"));
    RecLab = new QLabel(this);
    RecLab->setObjectName(QStringLiteral("RecLab"));
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar->setMaximum(100);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    for (QWidget *w :
         {static_cast<QWidget *>(InfoLabel), static_cast<QWidget *>(ProgLab), static_cast<QWidget *>(RecLab),
          static_cast<QWidget *>(ProgressBar), static_cast<QWidget *>(CancelBtn)})
        layout->addWidget(w);
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelRequested = true; });
    SetEscapeButton(CancelBtn);
}

void TDeleteProgressForm::showEvent(QShowEvent *event)
{
    TTNKDialogForm::showEvent(event);
    // Once the window is on the screen.
    tnk::messages::post(this, MsgProgramCommand, 2, 0);
}

void TDeleteProgressForm::HandleProgramCommand(tnk::messages::WParam code, tnk::messages::LParam lParam)
{
    Q_UNUSED(lParam);
    // Code 2 is the one showEvent posts; other codes are ignored.
    if (code == 2)
        RunDeletion();
}

void TDeleteProgressForm::closeEvent(QCloseEvent *event)
{
    // Closed while it deletes, the window stops as Cancel stops it, once the QSO in hand is gone.
    if (m_running) {
        // RunDeletion is still on the stack, so the close is refused and only the flag set; the
        // loop then ends and closes the window through done.
        CancelRequested = true;
        event->ignore();
        return;
    }
    TTNKDialogForm::closeEvent(event);
}

void TDeleteProgressForm::RunDeletion()
{
    // Put back on leaving the method, also when a deletion throws, so that closeEvent does not
    // keep refusing.
    const QScopedValueRollback<bool> running(m_running, true);
    // A guarded pointer: it turns null if the entry window is destroyed during a deletion, and the
    // loop condition then ends the run.
    const QPointer<TQSOEdit> window = QSOEditWindow();
    if (QSOList && window) {
        const int count = int(QSOList->size());
        InfoLabel->setText(Filled("Deleting %D QSOs", count));
        ProgressBar->setMaximum(count);
        for (int i = 0; i < count && window; ++i) {
            // The value is the number of QSOs already handled: with 4 in the list the bar runs
            // through 0, 1, 2 and 3.
            ProgressBar->setValue(i);
            RecLab->setText(Filled("Deleting QSO %d", i));
            ProgressBar->repaint();
            // Lets window messages run, so that a click on Cancel is seen here.
            window->Entry().DeleteOneQSO(QSOList->at(i).trimmed().toInt());
            // Tested after the deletion, so the QSO in hand is always finished and a cancelled run
            // has deleted at least one entry.
            if (CancelRequested)
                break;
        }
    }
    // Reached after a cancelled or empty run too; CancelRequested, not the dialog result, tells
    // whether the user stopped it.
    done(QDialog::Accepted);
}
