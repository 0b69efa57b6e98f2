#pragma once

// Run-time loading of an outside library given by its DLL name, as settings and callers name it:
// "TQSLLIB2.DLL" is the TrustedQSL library libtqsllib.so; any other "<name>.dll" is lib<name in lower case>.so, looked for in
// the given folders (the program folder first) and then where the system loads libraries from.

#include <QString>
#include <QStringList>

#include <memory>

class QLibrary;

namespace tnk::library {

// The Linux file name of a library given by its DLL name.
QString LibraryFileName(const QString &windowsName);

class TLibrary {
public:
    // Loads at once; IsLoaded tells whether it worked.
    // `systemToo`: after the folders, the system's own places (Debian's folder of the library, the
    // loader's search); off, only the folders count.
    explicit TLibrary(const QString &windowsName, const QStringList &folders = {}, bool systemToo = true);
    ~TLibrary();
    TLibrary(const TLibrary &) = delete;
    TLibrary &operator=(const TLibrary &) = delete;

    bool IsLoaded() const;
    // The address of an exported function; nullptr when it is absent or nothing is loaded.
    void *Symbol(const char *name) const;
    template <typename F> F Function(const char *name) const { return reinterpret_cast<F>(Symbol(name)); }
    // The file that was loaded, or "not loaded: <reason>".
    QString Description() const;

private:
    std::unique_ptr<QLibrary> m_lib;
    QString m_error;
};

} // namespace tnk::library
