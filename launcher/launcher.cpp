#include "launcher/launcher.h"

#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char **environ;

namespace tnk::launcher {

namespace {
// The message is formatted into a buffer of this many characters, terminator included.
constexpr int MessageBufferSize = 1024;
} // namespace

QString commandLineText(const QStringList &argumentsAfterProgram)
{
    return argumentsAfterProgram.join(QLatin1Char(' '));
}

QUrl desktopTarget(const QString &target)
{
    if (target.isEmpty())
        return {};
    if (QDir::isAbsolutePath(target))
        return QUrl::fromLocalFile(target);
    const QFileInfo local(QDir::current(), target);
    if (local.exists())
        return QUrl::fromLocalFile(local.absoluteFilePath());
    // An address names its scheme (one letter would be a drive), or is a host name as people write
    // web and file-server addresses; any other relative name is a file that is not there.
    const QUrl url(target, QUrl::StrictMode);
    if (url.isValid() && url.scheme().size() > 1)
        return url;
    if (target.startsWith(QLatin1String("www."), Qt::CaseInsensitive) ||
        target.startsWith(QLatin1String("ftp."), Qt::CaseInsensitive))
        return QUrl::fromUserInput(target);
    return {};
}

OpenerOutcome runOpener(const QString &program, const QString &argument, int boundMs)
{
    const QByteArray file = QFile::encodeName(program);
    const QByteArray arg = QFile::encodeName(argument);
    std::vector<char *> argv{const_cast<char *>(file.constData()), const_cast<char *>(arg.constData()),
                             nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, file.constData(), nullptr, nullptr, argv.data(), environ) != 0)
        return OpenerOutcome::Failed;
    // The opener ends once it has handed the target on, with its verdict as exit code; one that
    // shows the document itself keeps running, and is left to it.
    QDeadlineTimer deadline(boundMs);
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? OpenerOutcome::Opened
                                                                 : OpenerOutcome::Failed;
        if (done < 0 && errno != EINTR)
            return OpenerOutcome::Failed;
        if (deadline.hasExpired())
            return OpenerOutcome::StillRunning;
        QThread::msleep(10);
    }
}

bool openWithDesktopWithin(const QString &target, int boundMs)
{
    const QUrl url = desktopTarget(target);
    if (!url.isValid())
        return false;
    if (url.isLocalFile() && !QFileInfo::exists(url.toLocalFile()))
        return false;
    // The desktop's opener, run and waited for: started detached it could not tell that no program
    // takes the file.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return QDesktopServices::openUrl(url);
    const QString argument = url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded);
    return runOpener(opener, argument, boundMs) != OpenerOutcome::Failed;
}

bool openWithDesktop(const QString &target)
{
    return openWithDesktopWithin(target, OpenerBoundMs);
}

QString wrappedToWidth(const QString &text, const QFontMetrics &metrics, int width)
{
    QStringList lines;
    QString line;
    for (const QChar c : text) {
        if (!line.isEmpty() && metrics.horizontalAdvance(line + c) > width) {
            // After the last blank of the line where it has one, else where the width ends; no
            // character is dropped.
            const qsizetype blank = line.lastIndexOf(u' ');
            if (blank > 0 && blank < line.size() - 1) {
                lines << line.left(blank + 1);
                line = line.mid(blank + 1);
            } else {
                lines << line;
                line.clear();
            }
        }
        line += c;
    }
    lines << line;
    return lines.join(u'\n');
}

std::unique_ptr<QMessageBox> warningBox(const QString &caption, const QString &text)
{
    auto box = std::make_unique<QMessageBox>(QMessageBox::Warning, caption, QString(), QMessageBox::Ok);
    // A name as it stands: no markup, and broken into lines so that the box stays on the screen.
    box->setTextFormat(Qt::PlainText);
    const QScreen *screen = QGuiApplication::primaryScreen();
    const int width = screen ? screen->availableGeometry().width() / 2 : 400;
    box->setText(wrappedToWidth(text, QFontMetrics(box->font()), std::max(width, 200)));
    return box;
}

void showWarning(const QString &caption, const QString &text)
{
    warningBox(caption, text)->exec();
}

int run(const QString &commandLine, const Opener &open, const Warner &warn)
{
    if (!open(commandLine))
        warn(QStringLiteral("ShellExecute"),
             QStringLiteral("Error opening %1").arg(commandLine).left(MessageBufferSize - 1));
    return 0;
}

} // namespace tnk::launcher
