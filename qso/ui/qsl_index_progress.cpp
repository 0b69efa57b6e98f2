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
    layout->addWidget(new QLabel(QStringLiteral("Call:")), 0, 0);
    layout->addWidget(m_call, 0, 1);
    layout->addWidget(new QLabel(QStringLiteral("Record:")), 1, 0);
    layout->addWidget(m_recNr, 1, 1);
    layout->addWidget(new QLabel(QStringLiteral("of")), 1, 2);
    layout->addWidget(m_totRec, 1, 3);
    layout->addWidget(m_gauge, 2, 0, 1, 4);
    layout->addWidget(cancel, 3, 3);
    connect(cancel, &QPushButton::clicked, this, &TQSLMCreateIXForm::reject);
}

void TQSLMCreateIXForm::Start(int totalRecords)
{
    m_gauge->setRange(0, std::max(totalRecords, 1));
    m_gauge->setValue(0);
    m_totRec->setText(QString::number(totalRecords));
    show();
}

void TQSLMCreateIXForm::Show(const QString &call, int recordNr)
{
    m_call->setText(call);
    m_recNr->setText(QString::number(recordNr));
    m_gauge->setValue(std::min(recordNr, m_gauge->maximum()));
}

bool TQSLMCreateIXForm::Cancelled()
{
    QCoreApplication::processEvents();
    return m_cancel;
}
