#pragma once

// Sorts the lines a telnet node or an IRC channel sends: DX spots (stored in the spot list and the
// cluster log), announcements, WWV and WCY bulletins (their solar flux becomes the sunspot number of
// the propagation prediction) and talk to the own call. Lines come from strangers: every test is a
// plain search, and nothing kept grows with the input.

#include <QString>

#include <functional>

class TTNKINI;

class TTelnetLineClassifier {
public:
    // The settings take the sunspot number of a bulletin's solar flux.
    explicit TTelnetLineClassifier(TTNKINI &ini) : m_ini(ini) {}

    // The line of an announcement header that ended with ">:" is followed by its text.
    bool ToAllContinued = false;
    // The previous line spoke of a forecast.
    bool ForecastSeen = false;
    // Receives each DX and WWV line for the cluster log; none: not logged.
    std::function<void(const QString &line)> ClusterLog;

    // The code of the line (16 for a telnet line not classified yet, or the code an IRC message
    // already has). A spot line is replaced by the stored spot's display text.
    int ClassifyLine(QString &line, int code);

    // A node's answer to a spot query ("14025.0 XX9XX 13-Dec-2026 1311Z cq <N0CALL>") in the layout
    // of a cluster spot line; false when the line is none.
    static bool ConvertSpotListReply(const QString &line, QString &converted);
    // The solar flux of a bulletin (upper case): the digits after the "=" of "I=" or else "SF"; 0 when none.
    static qint64 SolarFluxOf(const QString &upper);

private:
    TTNKINI &m_ini;

    void storeSpot(QString &line, bool fromDXDe);
    void takeSolarFlux(const QString &upper);
};
