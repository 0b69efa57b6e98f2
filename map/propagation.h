#pragma once

// The HF propagation prediction between the own station and one partner for the 24 UTC hours of a
// day: MUF, FOT and LUF, and per frequency slot field strength, received power and signal-to-noise
// ratio, for the short and the long path. A control-point model over the coefficient tables.

#include "map/prop_coefficients.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

class TTNKINI;
class QThread;
struct TLogDBState;
struct TProgramValues;

// One path's results; hours 1..24 are UTC hours, index 0 a copy of hour 24; slots 1..12.
struct TPropResults {
    int FieldStrength[13][25] = {}; // dBuV/m
    int Power[13][25] = {};         // dBm
    double SNR[13][25] = {};        // dB
    double FOT[4][25] = {};         // control point 1 carries the path value
    double MUF[4][25] = {};
    double LUF[25] = {};
    int HighestFieldStrength = -40;
    int HighestPower = -140;
    double HighestSNR = -40.0;
    double HighestFrequency = 0.0; // of MUF and LUF
};

struct TPropSlot {
    double Frequency = 0; // MHz; slot 1 carries the hour's MUF
    double Angle = 8;     // minimum radiation angle, degrees
    double Gain = 0;      // dB
    double Power = 0.1;   // kW
    qint32 Color = 0;     // chart colour (a TColor value)
    int Mark = 0;         // the slot whose path calculation this slot shares
};

class TtnkProp : public QObject {
    Q_OBJECT
public:
    static constexpr int kSlots = 12;

    // Reads [Propagation] from the settings file and the coefficient tables; computes nothing. The own
    // position is the log state's; nothing is computed once the program values say it is closing.
    TtnkProp(TTNKINI &settings, const TLogDBState &state, const TProgramValues &values,
             QObject *parent = nullptr);
    ~TtnkProp() override;

    // Writes NumberofQRG, SunSpotNumbers, Precision% and the slots back (done when the engine goes).
    void WriteSettings();

    // Recalculates when the date (0: the program clock's now) or the position changed; a changed call
    // alone is only announced.
    void SetPartnerStation(const QString &call, int timeDiff, double date, double latitude, double longitude);
    void Recalculate() { Calculate(); }
    // Both paths for every slot in use; announces the change.
    void Calculate();
    void ShareEqualSettings();
    // The S-meter reading expected now (S0 at -127 dBm, 6 dB a unit) on the slot nearest to the
    // frequency; leaves position and today's date in the engine, the result sets untouched.
    double PredictSignalNow(bool longPath, double latitude, double longitude, double frequency);
    // Minutes after 0 h UTC for the prediction's day of year.
    void SunRiseSet(double longitude, double latitude, int &sunrise, int &sunset) const;
    double Bearing(double lat1, double lon1, double lat2, double lon2, double angle) const;

    const TPropTables &Tables() const { return m_t; }
    const TPropResults &Results(bool longPath) const { return longPath ? m_long : m_short; }
    TPropResults &Results(bool longPath) { return longPath ? m_long : m_short; }
    // The work set of the last path computed (PredictSignalNow leaves its result there).
    const TPropResults &WorkResults() const { return m_work; }
    int LastSignalSlot() const { return m_signalSlot; }
    double Distance() const { return m_distance; }
    double BearingToPartner() const { return m_bearing1; }
    double BearingFromPartner() const { return m_bearing2; }
    int FHops() const { return m_nF; }
    int EHops() const { return m_nE; }
    int AbsorptionHops() const { return m_absHops; }
    // How many path calculations (geometry and ionosphere) the last Calculate ran.
    int PathCalculations() const { return m_pathRuns; }
    double ReceiverNoise(double frequency, int hour) const;
    // The E-layer MUF of the last path at UTC hour 1..24 (0 over 4,000 km).
    double ELayerMUF(int hour) const { return m_EMUF[hour]; }
    // What the last path subtracts above the MUF from the field strength e of frequency f (x = f/MUF - 1).
    double AboveMufLoss(double x, double e, double eMuf, double muf, double f) const
    {
        return aboveMufLoss(x, e, eMuf, muf, f);
    }

    // inputs
    double Date = 0; // prediction date (days since 30 December 1899)
    int Year = 0, Month = 0, Day = 0, DayOfYear = 0;
    double SunSpotNumber = 75;
    int UtcOffset = 0;
    QString PartnerCall;
    double PartnerLatitude = 0, PartnerLongitude = 0;
    int PartnerTimeDiff = 99;
    int PartnerZoneHour = 0;
    double OwnLatitude = 0, OwnLongitude = 0;
    int Probability = 50;
    int NumberOfQRG = 12;
    std::array<TPropSlot, kSlots + 1> Slots{};
    bool LongPath = false;

    // sunspot-number update state (main thread)
    bool FetchRunning = false;
    bool FetchSucceeded = false;
    QDateTime LastFetch;

signals:
    void Changed();
    // A new sunspot number from the bulletin was stored (before the settings are written).
    void SunSpotNumberTaken(double ssn);

private:
    void preparePrediction();
    void computePath(int q, const std::array<int, kSlots + 1> &marks);
    void computeGeometry(int q);
    void computeIonosphere();
    void computeFieldStrength(int q, const std::array<int, kSlots + 1> &marks);
    void controlPointValues(double lat, double lon, int h, double &fo, double &foL, double &fH,
                            double &M) const;
    double deviation(double ratio) const;
    double winterAnomaly(double lat) const;
    void pointPosition(double angle, double &lat, double &lon) const;
    void computeAll(const std::array<int, kSlots + 1> &marks, int lastSlot);
    void clearWork();
    double aboveMufLoss(double x, double E, double Emuf, double muf, double f) const;

    TTNKINI &m_ini;
    const TLogDBState &m_state;
    const TProgramValues &m_values;
    TPropTables m_t;
    TNoiseTables m_noise;
    TPropResults m_short, m_long, m_work;

    // work values of one path
    double m_distance = 0, m_angle = 0, m_shortAngle = 0;
    double m_alpha = 8;
    int m_nE = 1, m_nF = 1, m_absHops = 1;
    double m_sE = 0, m_sF = 0;
    double m_bearing1 = 0, m_bearing2 = 0;
    double m_decl = 0;
    double m_cpAngle[6] = {};
    double m_cpLat[6] = {}, m_cpLon[6] = {};
    std::array<double, 40> m_absAngle{};
    std::array<double, 40> m_absLat{}, m_absLon{};
    int m_a0 = 2, m_a1 = 3;
    double m_slant = 0, m_Q = 0, m_S = 0, m_s3 = 0, m_PE = 0, m_QF = 0;
    double m_fHm = 0;
    double m_U[4][25] = {};
    double m_EMUF[25] = {};
    int m_signalSlot = 0;
    int m_lastSlot = 12;
    int m_pathRuns = 0;
    bool m_lowestOrder = false;
};

// The process-wide engine, created on first use over that settings file, log state and program values
// (later calls get the engine as made); written back and freed when the application quits.
TtnkProp &GetPropEngine(TTNKINI &settings, const TLogDBState &state, const TProgramValues &values);
bool PropEngineExists();
// Writes the settings and frees the engine (tests, and the application's end).
void FreePropEngine();
// Called after every calculation and for a changed partner call (the windows refresh on it).
void SetPropChangedNotice(std::function<void()> notice);

int FluxToSSN(double flux);
int SSNToFlux(double ssn);
