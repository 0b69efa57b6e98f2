// The transceiver's and the PSK program's frequency and mode taken into a new QSO, a spot taken over,
// and the probe of the CW program.

#include "qso/qso_entry_rig.h"

#include "core/base/program_values.h"
#include "core/seams/station_seam.h"
#include "country/mode_list.h"
#include "qso/entry_support.h"
#include "qso/qso_entry.h"

#include <QScopedValueRollback>

using tnk::dataset::DataSetState;

using qso_support::S;

TQSOEntryRigLink::TQSOEntryRigLink(TProgramValues &values) : m_values(values) {}

// Asks the transceiver first and the PSK program only if that gave no frequency. The mode is
// replaced together with the frequency, so both come from the same source when the PSK program
// answers.
double TQSOEntryRigLink::ReadFrequency(QString &mode)
{
    TStationSeam &station = StationSeam();
    double hz = 0;
    mode.clear();
    if (station.TransControlExists() && station.TransEnsureStarted()) {
        // Updated only once the transceiver control runs; otherwise the button keeps its last
        // state.
        TRXManagerButtonVisible = station.IsTRXManagerControl();
        hz = station.TransGetQRG();
        mode = station.TransGetLogMode().left(20);
    }
    if (hz <= 0 && m_values.PSKExchange.GetTXFromPSK) {
        QString pskMode;
        const double kHz = station.PSKGetFrequency(&pskMode);
        if (kHz > 0) {
            hz = kHz * 1000.0;
            mode = pskMode.left(20);
        }
    }
    return hz > 0 ? hz : 0;
}

qint32 TQSOEntryRigLink::LogModeIdOf(const QString &mode)
{
    // The exact name wins. Otherwise BPSK31, which contains PSK31, is logged as PSK31, and FSK or
    // FSK-R as RTTY.
    TTKMode &modes = GetModeList();
    qint32 id = modes.IDOfName(mode);
    if (id <= 0) {
        if (mode.contains(S("PSK31")))
            id = modes.IDOfName(S("PSK31"));
        else if (mode == S("FSK") || mode == S("FSK-R"))
            id = modes.IDOfName(S("RTTY"));
    }
    return id > 0 ? id : 0;
}

bool TQSOEntryRigLink::CWProbeExpired()
{
    // The seconds count only while an answer is awaited. The first two calls return false, the
    // third gives true and ends the waiting, so later calls return false again.
    if (!CWProgramAwaited || CWProgramAnswered || ++CWProbeSeconds <= 2)
        return false;
    CWProgramAwaited = false;
    return true;
}

qint32 TQSOEntry::TakeRigFrequency()
{
    // A frequency read now belongs only to a QSO being logged live, not to a stored or later
    // entered one.
    if (m_logBook->State() != DataSetState::Insert || !IsNewMode() || !Options.RealTime)
        return 0;
    QString mode;
    const double hz = m_rigLink.ReadFrequency(mode);
    if (hz <= 0)
        return 0;
    if (!Options.NoTXMode) {
        // Covers just the mode write and is restored at the end of the block.
        const QScopedValueRollback<bool> setting(m_rigLink.RigModeSetting, true);
        const qint32 id = TQSOEntryRigLink::LogModeIdOf(mode);
        if (id > 0)
            Set(*m_logBook, "L_MODEID", id);
    }
    // Hz rounded to the nearest kHz: 14074600 becomes 14075. BandOfQRG takes no argument, so L_QRG
    // is written before the band.
    Set(*m_logBook, "L_QRG", qint32((qint64(hz) + 500) / 1000));
    Set(*m_logBook, "L_BANDID", BandOfQRG());
    return qint32(hz);
}

void TQSOEntry::TakeSpot(const QString &call, const QString &frequencyText)
{
    bool isNumber = false;
    const double kHz = frequencyText.trimmed().left(20).toDouble(&isNumber);
    if (isNumber && kHz > 0) {
        Set(*m_logBook, "L_QRG", qint32(kHz + 0.5));
        Set(*m_logBook, "L_BANDID", BandOfQRG());
        TTKMode &modes = GetModeList();
        const qint32 id = modes.IDOfName(modes.LogModeOfQRG(qint32(kHz)));
        if (id > 0)
            Set(*m_logBook, "L_MODEID", id);
    }
    Set(*m_logBook, "L_CALL", call.left(20));
}
