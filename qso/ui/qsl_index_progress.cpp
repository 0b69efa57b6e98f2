/*
 * Shows how far a QSL manager index build has come and lets the operator stop it. Start sets the
 * total and opens the window, Show moves the labels and the gauge, and Cancelled reports a wish to
 * stop. That flag is never cleared, so a cancelled form cannot serve another build.
 */
#include "qso/ui/qsl_index_progress.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

TQSLMCreateIXForm::TQSLMCreateIXForm(QWidget *parent)
    : TTNKDialogForm(parent), m_call(new QLabel(this)), m_recNr(new QLabel(this)), m_totRec(new QLabel(this)),
      m_gauge(new QProgressBar(this))
{
    setObjectName(QStringLiteral("TQSLMCreateIXForm"));
    setWindowTitle(QStringLiteral("QSL-Manager Index-Dateien erstellen"));
    m_call->setObjectName(QStringLiteral("Call"));
    m_recNr->setObjectName(QStringLiteral("RecNr"));
    m_totRec->setObjectName(QStringLiteral("TotRec"));
    m_gauge->setObjectName(QStringLiteral("Gauge"));
    auto *cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    auto *layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("QSL-Manager Index-Dateien werden erstellt"), this), 0, 0, 1,
                      2);
    layout->addWidget(new QLabel(QStringLiteral("Anzahl Datensätze :"), this), 1, 0);
    layout->addWidget(m_totRec, 1, 1);
    layout->addWidget(new QLabel(QStringLiteral("Rufzeichen : "), this), 2, 0);
    layout->addWidget(m_call, 2, 1);
    layout->addWidget(new QLabel(QStringLiteral("Datensatz-Nr: "), this), 3, 0);
    layout->addWidget(m_recNr, 3, 1);
    layout->addWidget(m_gauge, 4, 0, 1, 2);
    layout->addWidget(cancel, 5, 1, Qt::AlignRight);
    connect(cancel, &QPushButton::clicked, this, &TQSLMCreateIXForm::reject);
    SetEscapeButton(cancel);
}

void TQSLMCreateIXForm::Start(int totalRecords)
{
    // QProgressBar takes a range of 0 to 0 as a busy indicator; a total of 0 therefore gets the
    // maximum 1 and an empty bar.
    m_gauge->setRange(0, std::max(totalRecords, 1));
    m_gauge->setValue(0);
    m_totRec->setText(QString::number(totalRecords));
    show();
}

void TQSLMCreateIXForm::Show(const QString &call, int recordNr)
{
    m_call->setText(call);
    m_recNr->setText(QString::number(recordNr));
    // QProgressBar ignores values beyond its range, so with a total of 100 record 103 is capped at
    // 100.
    m_gauge->setValue(std::min(recordNr, m_gauge->maximum()));
}

bool TQSLMCreateIXForm::Cancelled()
{
    // Waiting clicks are handled before the flag is read, so a Cancel just pressed counts in this
    // call. Slots of other windows may run here too.
    QCoreApplication::processEvents();
    return m_cancel;
}
