#pragma once

// The GoList QSL-route database, reached through its outside library ("GOWIN32.dll", on Linux
// libgowin32.so in the program folder or the system's library folders) and its two functions:
// GoSetPath(folder) opens the database, GoFindMgr(call, result) fills the result text and returns a
// count (-1: the second line names the one manager; 1 to 299: lines 1 to count are "MANAGER-notes").

#include "qso/qsl_manager_sources.h"

#include <QStringList>

#include <memory>

class TTNKINI;

namespace tnk::library {
class TLibrary;
}

// The manager and the note of one GoList result line.
struct TGoListLine {
    QString Manager;
    QString Info;
};
TGoListLine SplitGoListLine(const QString &line);

class TQSLRoute : public TQSLMBase {
public:
    using TGoSetPath = int (*)(char *path);
    using TGoFindMgr = int (*)(char *call, char *result);

    // Loads the library; a missing one is said at Open, which reads the database's path from the
    // settings.
    // The settings and program values outlive the route; the call-book look-up of an address is made
    // with them when there is none yet.
    TQSLRoute(TTNKINI &settings, const TProgramValues &values);
    ~TQSLRoute() override;

    // The call unchanged, with the not-found entry.
    void Search(const QString &call) override;
    void LookUp(const QString &call, TQSLMGRList &result) override;
    bool IsSource(const QString &name) const override;
    bool Open() override;
    void GetAddress(const QString &call, TQSLMAddress &address) override;

    // The library's answer for a call: its count, and ResultLines its text.
    int FindManagers(const QString &call);

    QStringList ResultLines;
    bool Opened = false;

private:
    TTNKINI &m_settings;
    const TProgramValues &m_values;
    std::unique_ptr<tnk::library::TLibrary> m_library;
    TGoSetPath m_setPath = nullptr;
    TGoFindMgr m_findMgr = nullptr;
    char m_callBuffer[190] = {};
    char m_resultBuffer[3001] = {};
};
