#include "core/widgets/help_viewer.h"

#include "core/base/program_environment.h"
#include "core/widgets/base_forms.h"
#include "core/widgets/window_pos.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTextBrowser>
#include <QTextStream>
#include <QVBoxLayout>

std::function<bool(const QUrl &)> &ExternalLinkOpener()
{
    static std::function<bool(const QUrl &)> opener = [](const QUrl &url) {
        return QDesktopServices::openUrl(url);
    };
    return opener;
}

bool OpenExternalLink(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https") &&
                           scheme != QLatin1String("mailto")))
        return false;
    if (scheme != QLatin1String("mailto") && url.host().isEmpty())
        return false;
    try {
        return ExternalLinkOpener() && ExternalLinkOpener()(url);
    } catch (...) {
        return false; // a link that cannot be opened is ignored
    }
}

namespace {

class WindowDisplay : public THtmlHelpViewer::Display {
public:
    void ShowPage(const QUrl &page, const QString &helpFolder) override
    {
        if (!m_window)
            m_window = new THelpWindow();
        m_window->ShowPage(page, helpFolder);
        m_window->ShowBeside(QApplication::activeModalWidget());
    }
    void CloseAll() override
    {
        if (m_window)
            m_window->close();
    }
    ~WindowDisplay() override { delete m_window.data(); }
    QPointer<THelpWindow> m_window;
};

// F1 shows the help page of the control with the focus, in whatever window; no shortcut of the key
// takes it first.
class HelpKeyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if ((event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress) ||
            !watched->isWidgetType())
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_F1 || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        event->accept();
        if (event->type() == QEvent::KeyPress && !key->isAutoRepeat())
            ShowHelpTopic(HelpKeywordOf(static_cast<QWidget *>(watched)));
        return true;
    }
};

QPointer<HelpKeyFilter> &helpKeyFilter()
{
    static QPointer<HelpKeyFilter> filter;
    return filter;
}

std::unique_ptr<THtmlHelpViewer> &viewerInstance()
{
    static std::unique_ptr<THtmlHelpViewer> viewer;
    return viewer;
}

QString topicPath(const QString &topic)
{
    QString path = topic.trimmed();
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    return path;
}

} // namespace

THtmlHelpViewer::THtmlHelpViewer(QObject *parent)
    : QObject(parent), m_display(std::make_unique<WindowDisplay>())
{
}

THtmlHelpViewer::~THtmlHelpViewer() = default;

void THtmlHelpViewer::SetHelpFile(const QString &helpFile)
{
    m_helpFile = helpFile.left(255);
}

QString THtmlHelpViewer::GetHelpFile(const QString &fileName) const
{
    return fileName.isEmpty() ? m_helpFile : fileName;
}

QUrl THtmlHelpViewer::TopicUrl(const QString &topic, const QString &fileName) const
{
    const QString folder = GetHelpFile(fileName);
    QString path = topicPath(topic);
    QString anchor;
    if (const int hash = path.indexOf(QLatin1Char('#')); hash >= 0) {
        anchor = path.mid(hash + 1);
        path.truncate(hash);
    }
    // A topic may not climb out of the help folder.
    const QString full = QDir::cleanPath(QDir(folder).absoluteFilePath(path));
    const QString root = QDir::cleanPath(QDir(folder).absolutePath());
    if (!full.startsWith(root + QLatin1Char('/')))
        return QUrl();
    QUrl url = QUrl::fromLocalFile(full);
    if (!anchor.isEmpty())
        url.setFragment(anchor);
    return url;
}

void THtmlHelpViewer::show(const QUrl &page, const QString &fileName)
{
    if (page.isEmpty() || !m_display)
        return;
    m_displayUsed = true;
    m_display->ShowPage(page, QDir::cleanPath(QDir(GetHelpFile(fileName)).absolutePath()));
}

void THtmlHelpViewer::DisplayTopic(const QString &topic)
{
    show(TopicUrl(topic));
}

void THtmlHelpViewer::DisplayTableOfContents(const QString &fileName)
{
    if (GetHelpFile(fileName).isEmpty())
        return;
    show(TopicUrl(QStringLiteral("contents.htm"), fileName), fileName);
}

void THtmlHelpViewer::DisplayHelpByContext(int context, const QString &fileName)
{
    const QString folder = GetHelpFile(fileName);
    QFile map(QDir(folder).filePath(QStringLiteral("contexts.txt")));
    if (context >= 0 && map.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream in(&map);
        while (!in.atEnd()) {
            const QString line = in.readLine();
            const int eq = line.indexOf(QLatin1Char('='));
            bool ok = false;
            if (eq > 0 && line.left(eq).trimmed().toInt(&ok) == context && ok) {
                show(TopicUrl(line.mid(eq + 1), folder), folder);
                return;
            }
        }
    }
    DisplayTableOfContents(folder);
}

void THtmlHelpViewer::CloseAll()
{
    if (m_displayUsed && m_display)
        m_display->CloseAll();
}

void THtmlHelpViewer::ShutDown()
{
    CloseAll();
}

void THtmlHelpViewer::SetDisplay(std::unique_ptr<Display> display)
{
    m_display = std::move(display);
}

QWidget *THtmlHelpViewer::HelpWindow() const
{
    auto *d = dynamic_cast<WindowDisplay *>(m_display.get());
    return d ? d->m_window.data() : nullptr;
}

QString LanguageHelpFolder(const QString &helpRoot, const QString &translatedHelpFile)
{
    const QString name = QFileInfo(translatedHelpFile).completeBaseName();
    if (name.isEmpty() || name == QLatin1String("TnkHLPFile"))
        return helpRoot;
    return helpRoot + QLatin1Char('/') + name;
}

THtmlHelpViewer *HtmlHelpViewer()
{
    return viewerInstance().get();
}

THtmlHelpViewer *InstallHtmlHelpViewer()
{
    if (!viewerInstance()) {
        viewerInstance() = std::make_unique<THtmlHelpViewer>();
        SetHelpViewerHook([](const QString &topic) {
            if (HtmlHelpViewer())
                HtmlHelpViewer()->DisplayTopic(topic);
        });
    }
    if (!helpKeyFilter() && qApp) {
        helpKeyFilter() = new HelpKeyFilter(qApp);
        qApp->installEventFilter(helpKeyFilter());
    }
    return viewerInstance().get();
}

void RemoveHtmlHelpViewer()
{
    if (viewerInstance()) {
        viewerInstance()->ShutDown();
        viewerInstance().reset();
    }
    delete helpKeyFilter().data();
    SetHelpViewerHook({});
}

THelpWindow::THelpWindow(QWidget *parent) : QWidget(parent, Qt::Window), m_browser(new QTextBrowser(this))
{
    setObjectName(QStringLiteral("THelpWindow"));
    setWindowTitle(QStringLiteral("TARNWICK Hilfe"));
    m_browser->setObjectName(QStringLiteral("HelpBrowser"));
    m_browser->setOpenLinks(false);
    m_browser->setOpenExternalLinks(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);
    // On the screen, in its middle: the window manager may not move it into sight by itself.
    resize(760, 560);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect room = screen->availableGeometry();
        resize(size().boundedTo(room.size() * 9 / 10));
        move(room.center() - rect().center());
    }
    connect(m_browser, &QTextBrowser::anchorClicked, this, &THelpWindow::FollowLink);
    TranslateWindow(this);
}

void THelpWindow::ShowPage(const QUrl &page, const QString &helpFolder)
{
    m_root = helpFolder;
    m_browser->setSource(page);
}

void THelpWindow::ShowBeside(QWidget *modal)
{
    if (modal == this)
        modal = nullptr;
    // A window outside the running modal window gets no input: while one runs, the help belongs to it.
    if (modal != parentWidget())
        setOwner(modal);
    // In front of the window it was asked from, also of one that stays on top of the others.
    const QWidget *asking = modal ? modal : QApplication::activeWindow();
    const bool onTop = asking && asking != this && asking->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    if (onTop != windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
        const QRect placed = geometry();
        setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
        setGeometry(placed);
    }
    TranslateWindow(this); // the language may have changed while it was closed
    BringWindowToFront(this);
}

void THelpWindow::setOwner(QWidget *owner)
{
    if (QWidget *old = parentWidget())
        old->removeEventFilter(this);
    const QRect placed = geometry();
    setParent(owner, Qt::Window);
    setGeometry(placed);
    if (owner)
        owner->installEventFilter(this);
}

bool THelpWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The modal window closes: the help stays open as a window of its own instead of closing with it.
    if (watched == parentWidget() && event->type() == QEvent::Hide) {
        const bool shown = isVisible();
        setOwner(nullptr);
        if (shown)
            show();
    }
    return QWidget::eventFilter(watched, event);
}

void THelpWindow::FollowLink(const QUrl &link)
{
    const QUrl target = m_browser->source().resolved(link);
    if (target.isLocalFile()) {
        const QString path = QDir::cleanPath(target.toLocalFile());
        if (path.startsWith(m_root + QLatin1Char('/')) && QFileInfo::exists(path))
            m_browser->setSource(target);
        return;
    }
    OpenExternalLink(target);
}
