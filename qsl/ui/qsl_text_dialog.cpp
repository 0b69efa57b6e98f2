/*
 * Edits two rows of card texts in a grid of line edits, where row 0 serves cards sent before the
 * partner's card came and row 1 those after. The constructor loads the rows into the edits, and
 * done() copies them back and stores them. Both directions rely on the same index order in
 * m_edits.
 */
#include "qsl/ui/qsl_text_dialog.h"

#include "core/base/dialog_hooks.h"
#include "core/db/data_module.h"
#include "core/widgets/dialog_presenter.h"
#include "qsl/logging.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TQSLTextForm::TQSLTextForm(QWidget *parent) : TTNKDialogForm(parent)
{
    setObjectName(QStringLiteral("QSLTextForm"));
    setWindowTitle(QStringLiteral("QSL Text for QSL Cards"));
    auto *layout = new QVBoxLayout(this);
    auto *info = new QLabel(QStringLiteral("The please and thanks marks and the text line are printed on the "
                                           "QSL cards and labels, chosen by whether the partner's card has "
                                           "already come."),
                            this);
    info->setObjectName(QStringLiteral("InfoPanel"));
    info->setWordWrap(true);
    layout->addWidget(info);
    const char *const captions[] = {"Text to use if no QSL Card was received",
                                    "Text to use if a QSL Card was received"};
    const char *const names[] = {"PseMark", "QSLText", "TnxMark"};
    const char *const labels[] = {"Please Checkmark:", "QSL Text:", "Thanks Checkmark:"};
    // Runs parallel to names and labels: index i is also the column in m_edits, so a change of
    // order must be repeated in the load below and in done().
    const int lengths[] = {10, 40, 10};
    for (int row = 0; row < 2; ++row) {
        auto *box = new QGroupBox(QString::fromUtf8(captions[row]), this);
        box->setObjectName(QStringLiteral("Panel%1").arg(row));
        auto *form = new QFormLayout(box);
        for (int i = 0; i < 3; ++i) {
            auto *edit = new QLineEdit(box);
            // The row number ends the object name: row 1, column 1 gives "QSLText1".
            edit->setObjectName(QString::fromLatin1(names[i]) + QString::number(row));
            edit->setMaxLength(lengths[i]);
            form->addRow(QString::fromUtf8(labels[i]), edit);
            m_edits[row][i] = edit;
        }
        layout->addWidget(box);
    }
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OKBtn"));
    ok->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    m_texts.Load(MainConnection());
    for (int row = 0; row < 2; ++row) {
        const TQSLTextRow &r = m_texts.Rows[row];
        // A row that does not exist keeps its three edits empty and disabled, so nothing can be
        // typed for it.
        for (QLineEdit *edit : m_edits[row])
            edit->setEnabled(r.Exists);
        if (!r.Exists)
            continue;
        m_edits[row][0]->setText(r.PseMark);
        m_edits[row][1]->setText(r.Text);
        m_edits[row][2]->setText(r.TnxMark);
    }
}

// QDialog sends accept() and reject() through here, so OK and Escape both store.
void TQSLTextForm::done(int result)
{
    if (!m_stored) {
        // Set before the attempt, so a second done() neither stores again nor repeats the message.
        // After a failed store the error is shown and the dialog still closes.
        m_stored = true;
        for (int row = 0; row < 2; ++row) {
            m_texts.Rows[row].PseMark = m_edits[row][0]->text();
            m_texts.Rows[row].Text = m_edits[row][1]->text();
            m_texts.Rows[row].TnxMark = m_edits[row][2]->text();
        }
        try {
            m_texts.Store(MainConnection());
        } catch (const std::exception &e) {
            ShowErrorMessage(QString::fromUtf8(e.what()), this);
        }
    }
    TTNKDialogForm::done(result);
}

void ShowQSLTextDialog()
{
    TQSLTextForm form;
    // The result is not needed, since storing has already happened in done().
    ExecModalDialog(form);
}
