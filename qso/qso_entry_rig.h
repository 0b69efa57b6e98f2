#pragma once

// The QSO entry's link to the transceiver and to the programs beside it: the frequency and mode they
// report, whether the transceiver manager's button shows, and the probe that waits for the CW program
// to answer.

#include <QString>
#include <QtGlobal>

struct TProgramValues;

class TQSOEntryRigLink {
public:
    explicit TQSOEntryRigLink(TProgramValues &values);

    // The transceiver's frequency in Hz and its log mode; without one, the PSK program's when the
    // program values ask for it. 0 when neither reports a frequency.
    double ReadFrequency(QString &mode);
    // The log mode id of a mode the transceiver or PSK program reports (its PSK31 and FSK variants
    // included); 0 when the log has no such mode.
    static qint32 LogModeIdOf(const QString &mode);
    // One second of the CW program's probe: true once, when the program stayed silent too long.
    bool CWProbeExpired();

    bool TRXManagerButtonVisible = false;
    // Set while the transceiver's or the program's own values are written, so that the field
    // reactions leave them alone.
    bool RigModeSetting = false;
    bool CallFromPSK = false;
    // The CW program link's probe: counted by the tick until the program answers.
    bool CWProgramAwaited = false;
    bool CWProgramAnswered = false;
    int CWProbeSeconds = 0;

private:
    TProgramValues &m_values;
};
