#include "platform/library/library.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <algorithm>

namespace tnk::library {

QString LibraryFileName(const QString &windowsName)
{
    // the name may come with a Windows folder
    QString base = windowsName.trimmed();
    base = base.mid(std::max(base.lastIndexOf(QLatin1Char('/')), base.lastIndexOf(QLatin1Char('\\'))) + 1);
    if (base.endsWith(QLatin1String(".dll"), Qt::CaseInsensitive))
        base.chop(4);
    base = base.toLower();
    if (base == QLatin1String("tqsllib2"))
        return QStringLiteral("libtqsllib.so");
    return QStringLiteral("lib") + base + QStringLiteral(".so");
}

TLibrary::TLibrary(const QString &windowsName, const QStringList &folders, bool systemToo)
{
    const QString file = LibraryFileName(windowsName);
    if (file == QLatin1String("lib.so")) {
        m_error = QStringLiteral("not loaded: no library name");
        return;
    }
    QStringList candidates;
    for (const QString &folder : folders)
        if (!folder.isEmpty())
            candidates << QDir(folder).filePath(file);
    if (systemToo) {
        if (file == QLatin1String("libtqsllib.so"))
            candidates << QStringLiteral("/usr/lib/trustedqsl/libtqsllib.so");
        // the system's own search
        candidates << file;
    }
    for (const QString &path : candidates) {
        if (path.contains(QLatin1Char('/')) && !QFileInfo::exists(path))
            continue;
        auto lib = std::make_unique<QLibrary>(path);
        lib->setLoadHints(QLibrary::ResolveAllSymbolsHint);
        if (lib->load()) {
            m_lib = std::move(lib);
            m_error.clear();
            return;
        }
        m_error = QStringLiteral("not loaded: ") + lib->errorString();
    }
    if (m_error.isEmpty())
        m_error = QStringLiteral("not loaded: ") + file + QStringLiteral(" not found");
}

TLibrary::~TLibrary()
{
    if (m_lib)
        m_lib->unload();
}

bool TLibrary::IsLoaded() const
{
    return m_lib && m_lib->isLoaded();
}

void *TLibrary::Symbol(const char *name) const
{
    if (!IsLoaded())
        return nullptr;
    return reinterpret_cast<void *>(m_lib->resolve(name));
}

QString TLibrary::Description() const
{
    return IsLoaded() ? m_lib->fileName() : m_error;
}

} // namespace tnk::library
