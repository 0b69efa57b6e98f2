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

bool openWithDesktop(const QString &target)
{
    if (target.isEmpty())
        return false;
    const QUrl url = QDir::isAbsolutePath(target) ? QUrl::fromLocalFile(target)
                                                  : QUrl::fromUserInput(target, QDir::currentPath());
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
