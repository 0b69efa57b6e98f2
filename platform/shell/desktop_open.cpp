#include "platform/shell/desktop_open.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

namespace tnk::shell {

namespace {

UrlOpener &opener()
{
    static UrlOpener o;
    return o;
}

} // namespace

QUrl urlForTarget(const QString &target)
{
    if (target.isEmpty())
        return {};
    if (QDir::isAbsolutePath(target))
        return QUrl::fromLocalFile(target);
    // An existing relative name is a file; anything else is read as an address.
    return QUrl::fromUserInput(target, QDir::currentPath());
}

bool openDocument(const QString &target)
{
    const QUrl url = urlForTarget(target);
    if (!url.isValid() || url.isEmpty())
        return false;
    // The desktop's opener starts detached and cannot report a missing file; find out here.
    if (url.isLocalFile() && !QFileInfo::exists(url.toLocalFile()))
        return false;
    return opener() ? opener()(url) : QDesktopServices::openUrl(url);
}

void setUrlOpener(UrlOpener o)
{
    opener() = std::move(o);
}

} // namespace tnk::shell
