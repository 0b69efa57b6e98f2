#pragma once

// Opening a document, folder or web address with the desktop's default program.

#include <QString>
#include <QUrl>
#include <functional>

namespace tnk::shell {

// The URL a text stands for: an absolute path, or an existing name relative to the current folder,
// becomes a file URL; anything else is read as an address ("www.darc.de" becomes http://...).
QUrl urlForTarget(const QString &target);

// Opens the target; false when it cannot be opened: an empty text, a local file that does not
// exist, or a desktop that refuses the URL.
bool openDocument(const QString &target);

// What actually hands a URL to the desktop (QDesktopServices::openUrl by default); tests put a
// recorder in its place. An empty function restores the default.
using UrlOpener = std::function<bool(const QUrl &url)>;
void setUrlOpener(UrlOpener opener);

} // namespace tnk::shell
