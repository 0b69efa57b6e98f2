#include "launcher/launcher.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>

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

bool openWithDesktop(const QString &target)
{
    const QUrl url = desktopTarget(target);
    if (!url.isValid())
        return false;
    // The desktop's opener starts detached and cannot tell that a file is missing.
    if (url.isLocalFile() && !QFileInfo::exists(url.toLocalFile()))
        return false;
    return QDesktopServices::openUrl(url);
}

void showWarning(const QString &caption, const QString &text)
{
    QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Ok);
    box.exec();
}

int run(const QString &commandLine, const Opener &open, const Warner &warn)
{
    if (!open(commandLine))
        warn(QStringLiteral("ShellExecute"),
             QStringLiteral("Error opening %1").arg(commandLine).left(MessageBufferSize - 1));
    return 0;
}

} // namespace tnk::launcher
