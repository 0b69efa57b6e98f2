#include "core/widgets/progress_window.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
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
    ReleaseProgressGauge(); // one at a time
    g_gauge = this;
}

TGaugeForm::~TGaugeForm()
{
    if (g_gauge == this)
        g_gauge = nullptr;
}

std::function<void(QWidget *form)> &ProgressWindowJoin()
{
    static std::function<void(QWidget *)> join;
    return join;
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
    form->Gauge()->setVisible(true);
    form->Translate();
    form->setWindowTitle(caption); // the caller's caption is already in the current language
    if (ProgressWindowJoin()) {
        ProgressWindowJoin()(form);
        // No border icons: the caller ends the window, not the operator.
        if (auto *frame = qobject_cast<QMdiSubWindow *>(form->parentWidget())) {
            frame->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
            frame->show();
        }
    } else {
        form->show();
    }
    // The work that follows keeps the event loop busy: the window is drawn now.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return form;
}

void ReleaseProgressGauge()
{
    TGaugeForm *form = g_gauge;
    if (!form)
        return;
    g_gauge = nullptr;
    // The frame goes with the window at once: a message that follows must not stand beside an empty one.
    if (auto *frame = qobject_cast<QMdiSubWindow *>(form->parentWidget()))
        delete frame;
    else
        delete form;
}
