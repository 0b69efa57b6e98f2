#include "core/widgets/progress_window.h"

#include "core/base/program_values.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QVBoxLayout>

namespace {
TGaugeForm *g_gauge = nullptr;
}

TGaugeForm::TGaugeForm(QWidget *parent)
    : TTNKDialogForm(parent), m_gauge(new QProgressBar(this)),
      m_recLab(new QLabel(QStringLiteral("Nr: "), this)), m_recCntLab(new QLabel(this))
{
    setObjectName(QStringLiteral("TGaugeForm"));
    setWindowTitle(QStringLiteral("Dauer wird zu Endzeit geändert"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    m_gauge->setObjectName(QStringLiteral("Gauge"));
    m_gauge->hide();
    m_recLab->setObjectName(QStringLiteral("RecLab"));
    m_recCntLab->setObjectName(QStringLiteral("RecCntLab"));
    auto *counter = new QHBoxLayout();
    counter->addWidget(m_recLab);
    counter->addWidget(m_recCntLab, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_gauge);
    layout->addLayout(counter);
    resize(360, 90);
    if (g_gauge)
        delete g_gauge; // one at a time
    g_gauge = this;
}

TGaugeForm::~TGaugeForm()
{
    if (g_gauge == this)
        g_gauge = nullptr;
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->deleteLater();
}

TGaugeForm *GaugeForm()
{
    return g_gauge;
}

TGaugeForm *ShowProgressGauge(const QString &caption, const QString &counterText, int maximum)
{
    QApplication::processEvents();
    auto *form = new TGaugeForm();
    form->RecCntLab()->setText(counterText);
    form->Gauge()->setRange(0, maximum);
    form->Gauge()->setValue(0);
    form->setWindowTitle(caption);
    form->Gauge()->setVisible(true);
    QMdiArea *area = nullptr;
    if (auto *main = qobject_cast<QMainWindow *>(ProgramValues().MainWindowHandle))
        area = qobject_cast<QMdiArea *>(main->centralWidget());
    if (area) {
        QMdiSubWindow *sub =
            area->addSubWindow(form, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        sub->show();
    }
    form->Translate();
    form->setWindowTitle(caption); // the caller's caption is already in the current language
    form->show();
    return form;
}

void ReleaseProgressGauge()
{
    delete g_gauge;
}
