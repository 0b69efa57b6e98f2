#include "core/widgets/splash_screen.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QVBoxLayout>
#include <QWindow>

namespace {

Tsplashscreen *g_splash = nullptr;

} // namespace

QPixmap ProgramPicture()
{
    QPixmap pm(120, 90);
    QPainter p(&pm);
    QLinearGradient sky(0, 0, 0, 90);
    sky.setColorAt(0, QColor(20, 40, 110));
    sky.setColorAt(1, QColor(120, 170, 230));
    p.fillRect(pm.rect(), sky);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 2));
    p.drawLine(60, 85, 60, 30);
    p.drawLine(20, 30, 100, 30);
    for (int r = 10; r <= 30; r += 10)
        p.drawArc(QRect(60 - r, 30 - r, 2 * r, 2 * r), 30 * 16, 120 * 16);
    return pm;
}

Tsplashscreen::Tsplashscreen(QWidget *parent)
    : TTNKDialogForm(parent), m_label3(new QLabel(QStringLiteral("TARNWICK wird geladen"), this)),
      m_gauge(new QProgressBar(this))
{
    setObjectName(QStringLiteral("Tsplashscreen"));
    setWindowTitle(QStringLiteral("TARNWICK"));
    // No frame and no buttons: the splash screen goes away by itself.
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setStyleSheet(QStringLiteral("Tsplashscreen { border: 1px solid palette(dark); }"));
    auto *title = new QLabel(QStringLiteral("TARNWICK"), this);
    title->setObjectName(QStringLiteral("Label1"));
    QFont big(QStringLiteral("Arial"), 16, QFont::Bold);
    title->setFont(big);
    auto *picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setPixmap(ProgramPicture());

    auto *status = new QFrame(this);
    status->setObjectName(QStringLiteral("StatusPanel"));
    status->setFrameShape(QFrame::StyledPanel);
    m_label3->setObjectName(QStringLiteral("Label3"));
    m_label3->setAlignment(Qt::AlignCenter);
    m_label3->setWordWrap(true);
    m_gauge->setObjectName(QStringLiteral("Gauge"));
    m_gauge->hide();
    auto *recLab = new QLabel(QStringLiteral("Nr: "), status);
    recLab->setObjectName(QStringLiteral("RecLab"));
    recLab->hide();
    auto *recCnt = new QLabel(status);
    recCnt->setObjectName(QStringLiteral("RecCntLab"));
    recCnt->hide();
    auto *sl = new QVBoxLayout(status);
    sl->addWidget(m_label3);
    sl->addWidget(m_gauge);
    auto *counter = new QHBoxLayout();
    counter->addWidget(recLab);
    counter->addWidget(recCnt, 1);
    sl->addLayout(counter);

    auto *top = new QHBoxLayout();
    top->addWidget(picture);
    top->addWidget(title, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(status);
    setFixedSize(420, 200);
    g_splash = this;
}

Tsplashscreen::~Tsplashscreen()
{
    if (g_splash == this)
        g_splash = nullptr;
}

void Tsplashscreen::ShowProgressText(const QString &a, const QString &b, const QString &c)
{
    const QString text = (a + QLatin1Char(' ') + b + QLatin1Char(' ') + c).left(255);
    if (text.trimmed().isEmpty())
        return;
    m_label3->setText(text);
    m_label3->repaint();
    QApplication::processEvents();
}

Tsplashscreen *SplashScreen()
{
    return g_splash;
}

Tsplashscreen *ShowSplashScreen()
{
    if (!g_splash)
        new Tsplashscreen();
    g_splash->setAttribute(Qt::WA_DeleteOnClose, false);
    g_splash->show();
    // The start-up keeps the event loop busy: the picture is drawn now, once the display shows the
    // window, not a black square until the first pause.
    QDeadlineTimer deadline(2000);
    while (g_splash->windowHandle() && !g_splash->windowHandle()->isExposed() && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
    g_splash->repaint();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return g_splash;
}

void ReleaseSplashScreen()
{
    if (Tsplashscreen *s = g_splash) {
        g_splash = nullptr;
        s->hide();
        delete s;
    }
}

void SplashProgressText(const QString &a, const QString &b, const QString &c)
{
    if (g_splash)
        g_splash->ShowProgressText(a, b, c);
}

TSplashAside::TSplashAside()
{
    if (g_splash && g_splash->isVisible()) {
        g_splash->hide();
        m_hidden = true;
    }
}

TSplashAside::~TSplashAside()
{
    if (m_hidden && g_splash)
        g_splash->show();
}
