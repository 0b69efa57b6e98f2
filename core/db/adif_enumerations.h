#pragma once

// The Band and Mode enumerations of the ADIF exchange format (version 3.1.6), and the bands, band-plan
// ranges and modes a log is delivered with, which follow them.
//
// Frequencies are kHz. A band's edges are the enumeration's MHz edges in kHz, rounded, as a stored
// frequency is; the 5m band starts 1 kHz above the 6m band, where the enumeration starts it just above.

#include <QString>
#include <QtGlobal>

#include <span>

struct TAdifBand {
    const char *Name;
    qint64 LowKHz;  // inclusive
    qint64 HighKHz; // inclusive
};

struct TAdifMode {
    const char *Name;
    std::span<const char *const> Submodes;
};

// Every band of the enumeration, lowest first.
std::span<const TAdifBand> AdifBands();
// The band of the enumeration named so (without regard to case); null when none.
const TAdifBand *AdifBandNamed(const QString &name);
// The band of the enumeration holding the frequency; null when none.
const TAdifBand *AdifBandOfKHz(qint64 kHz);

// Every mode of the enumeration with its submodes, in the enumeration's order.
std::span<const TAdifMode> AdifModes();
// Whether the name (any case) is a mode of the enumeration.
bool IsAdifMode(const QString &name);
// The enumeration's mode of a submode (any case), "MFSK" for "FT4"; empty when the name is no submode.
QString AdifModeOfSubmode(const QString &submode);

// A mode name of the log that stands for an enumeration mode or submode of another name.
struct TLogModeAlias {
    const char *LogName;
    const char *Mode;
    const char *Submode; // empty: the mode itself
};
std::span<const TLogModeAlias> LogModeAliases();
// The enumeration's mode and submode of a log's mode name: the alias, the submode with its mode, or the
// mode itself; both empty when the enumeration has no such name.
void AdifFormOfLogMode(const QString &logName, QString &mode, QString &submode);

// What a log is delivered with: a band, or a band-plan range of a mode, with its edges. Former edges
// are those delivered before the bands followed the enumeration: a row that still has them was never
// edited and may be widened (0 for a range that kept its edges).
struct TDeliveredRange {
    qint32 ID;
    const char *Name; // the band, or the mode of a band-plan range
    qint32 Low;
    qint32 High;
    qint32 FormerLow = 0;
    qint32 FormerHigh = 0;
};
std::span<const TDeliveredRange> DeliveredBands();
std::span<const TDeliveredRange> DeliveredBandPlan();

struct TDeliveredMode {
    qint32 ID;
    const char *Name;
};
std::span<const TDeliveredMode> DeliveredModes();

// The VERSION row that tells which enumeration the log's bands and modes were completed to.
inline constexpr const char *kBandModeVersionID = "ADIFENUM";
inline constexpr const char *kBandModeVersion = "3.1.6";

// The log's mode name of an enumeration mode with its submode (a report's MODE MFSK, SUBMODE FT4 is
// the log's FT4): the alias, else the submode, else the mode; upper-case, empty when both are.
QString LogModeOfAdif(const QString &mode, const QString &submode);
