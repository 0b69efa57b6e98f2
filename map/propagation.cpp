#include "map/propagation.h"

#include "core/base/program_environment.h"
#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/base/utc_offset.h"
#include "core/db/data_module.h"
#include "platform/jet/jet_types.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRad = kPi / 180.0;
constexpr double kEarth = 6371.2;

const QString kSection = QStringLiteral("Propagation");

// Series colours of slots 2..12 when the settings name none (TColor values: blue in the high byte).
constexpr qint32 kDefaultColors[] = {0,        0,        0x0000FF, 0x008000, 0xFF0000, 0xFF00FF, 0x808000,
                                     0x000080, 0x008080, 0x800080, 0x800000, 0x808080, 0x00FF00};
constexpr double kDefaultFrequencies[] = {1.8, 3.5, 7.0, 10.1, 14.0, 18.1, 21.0, 25.0, 28.0, 50.0, 144.0};

double roundAway(double x)
{
    return x > 0 ? std::trunc(x + 0.5) : std::trunc(x - 0.5);
}

// the decimal logarithm as the field-strength terms take it
double log10x(double x)
{
    return std::log(x) / 2.30259;
}

double elevationAngle(double height, double hop)
{
    const double theta = hop / (2 * kEarth);
    return std::atan((std::cos(theta) - kEarth / (kEarth + height)) / std::sin(theta)) / kRad;
}

int hopsFor(double height, double distance, double alpha)
{
    int n = 1;
    while (n < 100000 && elevationAngle(height, distance / n) < alpha)
        ++n;
    return n;
}

std::function<void()> &changedNotice()
{
    static std::function<void()> notice;
    return notice;
}

std::unique_ptr<TtnkProp> &engineHolder()
{
    static std::unique_ptr<TtnkProp> engine;
    return engine;
}

double clampAngleMinimum(double value, double below1)
{
    if (value < 1)
        value = below1;
    return value >= 90 ? 89 : value;
}

} // namespace

TtnkProp::TtnkProp(TTNKINI &settings, const TLogDBState &state, const TProgramValues &values, QObject *parent)
    : QObject(parent), m_ini(settings), m_state(state), m_values(values)
{
    const QDate today = QDate::currentDate();
    Year = today.year();
    Month = today.month();
    Day = today.day();
    DayOfYear = today.dayOfYear();
    UtcOffset = WindowsUtcOffset();

    NumberOfQRG = m_ini.ReadInteger(kSection, QStringLiteral("NumberofQRG"), 12);
    if (NumberOfQRG < 2 || NumberOfQRG > 12)
        NumberOfQRG = 12;
    SunSpotNumber = m_ini.ReadFloat(kSection, QStringLiteral("SunSpotNumbers"), 0);
    if (SunSpotNumber < 1)
        SunSpotNumber = 75;
    Probability = m_ini.ReadInteger(kSection, QStringLiteral("Precision%"), 0);
    if (Probability < 1)
        Probability = 50;
    double power = m_ini.ReadFloat(kSection, QStringLiteral("PowerKW"), 0);
    if (power < 0.01)
        power = 0.1;
    const double angle = clampAngleMinimum(m_ini.ReadFloat(kSection, QStringLiteral("Elevation"), 0), 8);
    const double gain = m_ini.ReadFloat(kSection, QStringLiteral("AntennaGain"), 0);

    bool anyFrequency = false;
    for (int n = 2; n <= kSlots; ++n) {
        const QString k = QString::number(n);
        TPropSlot &slot = Slots[n];
        slot.Frequency = m_ini.ReadFloat(kSection, QStringLiteral("F") + k, 0);
        anyFrequency = anyFrequency || slot.Frequency > 0;
        slot.Color = m_ini.ReadInteger(kSection, QStringLiteral("Color") + k, kDefaultColors[n]);
        slot.Power = m_ini.ReadFloat(kSection, QStringLiteral("PowerKW") + k, 0);
        if (slot.Power < 0.01)
            slot.Power = power;
        slot.Angle = clampAngleMinimum(m_ini.ReadFloat(kSection, QStringLiteral("Elevation") + k, 0), angle);
        // a slot's own gain, 0 when none is set: the general gain is not taken over
        slot.Gain = m_ini.ReadFloat(kSection, QStringLiteral("AntennaGain") + k, 0);
    }
    Q_UNUSED(gain);
    if (!anyFrequency)
        for (int n = 2; n <= kSlots; ++n)
            Slots[n].Frequency = kDefaultFrequencies[n - 2];
    Slots[1].Frequency = 0;
    ShareEqualSettings();

    const QStringList lines = PropCoefficientLines();
    ParsePropCoefficients(lines, m_t);
    ParseNoiseTables(lines, m_noise);
}

TtnkProp::~TtnkProp() = default;

void TtnkProp::WriteSettings()
{
    m_ini.WriteInteger(kSection, QStringLiteral("NumberofQRG"), NumberOfQRG);
    m_ini.WriteFloat(kSection, QStringLiteral("SunSpotNumbers"), SunSpotNumber);
    m_ini.WriteInteger(kSection, QStringLiteral("Precision%"), Probability);
    for (int n = 2; n <= kSlots; ++n) {
        const QString k = QString::number(n);
        const TPropSlot &slot = Slots[n];
        m_ini.WriteFloat(kSection, QStringLiteral("F") + k, slot.Frequency);
        m_ini.WriteFloat(kSection, QStringLiteral("PowerKW") + k, slot.Power);
        m_ini.WriteFloat(kSection, QStringLiteral("Elevation") + k, slot.Angle);
        m_ini.WriteFloat(kSection, QStringLiteral("AntennaGain") + k, slot.Gain);
        m_ini.WriteInteger(kSection, QStringLiteral("Color") + k, slot.Color);
    }
}

void TtnkProp::SetPartnerStation(const QString &call, int timeDiff, double date, double latitude,
                                 double longitude)
{
    const double when = date == 0 ? tnk::jet::toJetDate(CurrentDateTime()) : date;
    if (when != Date || latitude != PartnerLatitude || longitude != PartnerLongitude) {
        PartnerTimeDiff = timeDiff;
        Date = when;
        PartnerLatitude = latitude;
        PartnerLongitude = longitude;
        PartnerCall = call.left(40);
        Recalculate();
    } else if (call.left(40) != PartnerCall) {
        PartnerCall = call.left(40);
        if (changedNotice())
            changedNotice()();
        emit Changed();
    }
}

void TtnkProp::ShareEqualSettings()
{
    for (TPropSlot &slot : Slots)
        slot.Mark = 0;
    for (int j = 2; j <= kSlots; ++j) {
        if (Slots[j].Frequency == 0 || Slots[j].Mark != 0)
            continue;
        Slots[j].Mark = j;
        for (int k = j + 1; k <= kSlots; ++k)
            if (Slots[k].Mark == 0 && Slots[k].Angle == Slots[j].Angle && Slots[k].Gain == Slots[j].Gain &&
                Slots[k].Power == Slots[j].Power)
                Slots[k].Mark = j;
    }
}

void TtnkProp::preparePrediction()
{
    const QDate date = tnk::jet::fromJetDate(Date).date();
    Year = date.year();
    Month = date.month();
    Day = date.day();
    DayOfYear = date.dayOfYear();
    const double lon = PartnerLongitude > 180 ? PartnerLongitude - 360 : PartnerLongitude;
    PartnerZoneHour = int(std::nearbyint(lon / 15));
    OwnLatitude = m_state.MyLatitude;
    OwnLongitude = m_state.MyLongitude;
}

void TtnkProp::clearWork()
{
    m_work = TPropResults();
}

void TtnkProp::Calculate()
{
    if (m_values.ProgramClosing)
        return;
    preparePrediction();
    std::array<int, kSlots + 1> marks{};
    for (int j = 0; j <= kSlots; ++j)
        marks[size_t(j)] = Slots[size_t(j)].Mark;
    m_pathRuns = 0;
    LongPath = true;
    computeAll(marks, NumberOfQRG);
    m_long = m_work;
    LongPath = false;
    computeAll(marks, NumberOfQRG);
    m_short = m_work;
    if (changedNotice())
        changedNotice()();
    emit Changed();
}

void TtnkProp::computeAll(const std::array<int, kSlots + 1> &marks, int lastSlot)
{
    clearWork();
    m_lastSlot = lastSlot;
    int last = 0;
    for (int q = 2; q <= kSlots; ++q)
        if (marks[size_t(q)] == q) {
            computePath(q, marks);
            last = q;
        }
    // Up to 4,000 km one F2 hop carries the path whatever the antenna launches; a slot's minimum angle
    // split it into shorter hops and the path's MUF fell by a third at the angle's one-hop range.
    // The slots keep the mode their angle allows for their field strengths.
    if (last == 0 || m_distance < 1e-3 || m_distance > 4000)
        return;
    const double highest = m_work.HighestFrequency;
    double luf[25];
    std::copy(std::begin(m_work.LUF), std::end(m_work.LUF), luf);
    for (int p = 1; p <= 3; ++p)
        for (int h = 0; h <= 24; ++h)
            m_work.MUF[p][h] = m_work.FOT[p][h] = 0;
    m_lowestOrder = true;
    computeGeometry(last);
    m_lowestOrder = false;
    computeIonosphere();
    std::copy(std::begin(luf), std::end(luf), m_work.LUF);
    m_work.HighestFrequency = highest;
    for (int h = 1; h <= 24; ++h)
        m_work.HighestFrequency = std::max(m_work.HighestFrequency, m_work.MUF[1][h]);
}

void TtnkProp::computePath(int q, const std::array<int, kSlots + 1> &marks)
{
    ++m_pathRuns;
    computeGeometry(q);
    // the results stay zero
    if (m_distance < 1e-3)
        return;
    computeIonosphere();
    computeFieldStrength(q, marks);
}

double TtnkProp::Bearing(double lat1, double lon1, double lat2, double lon2, double a) const
{
    const double f = lat2 * kRad;
    const double g = lat1 * kRad;
    const double hh = (kPi - f - g + a) / 2;
    const double l = std::sin(hh - a);
    double m = (lon1 - lon2) * kRad;
    if (m >= kPi)
        m -= 2 * kPi;
    else if (m <= -kPi)
        m += 2 * kPi;
    const double r = hh - kPi / 2;
    const double q = std::sin(hh) * std::sin(f + r);
    double bearing = 180;
    if (q != 0) {
        bearing = std::atan(std::sqrt(std::abs(std::sin(g + r) * l / q))) * 114.5916;
        if (m > 0)
            bearing = 360 - bearing;
        else if (m == 0 && lat2 < lat1)
            bearing = 180;
    }
    if (LongPath)
        bearing = bearing >= 180 ? bearing - 180 : bearing + 180;
    return bearing;
}

void TtnkProp::computeGeometry(int q)
{
    m_decl = m_t.Decl[std::clamp(Month, 1, 12)] * 0.1 * kRad;
    const double po = OwnLatitude * kRad, pp = PartnerLatitude * kRad;
    const double cosD = std::sin(po) * std::sin(pp) +
                        std::cos(po) * std::cos(pp) * std::cos((PartnerLongitude - OwnLongitude) * kRad);
    double t = 1 - cosD * cosD;
    if (t <= 0)
        t = 1e-17;
    m_shortAngle = kPi / 2 - std::atan(cosD / std::sqrt(t));
    m_angle = LongPath ? 2 * kPi - m_shortAngle : m_shortAngle;
    // at the own position there is no path, round the Earth neither
    m_distance = kEarth * m_shortAngle < 1e-3 ? 0 : std::min(40000.0, kEarth * m_angle);
    // the lowest-order modes: rays that leave above the horizon
    m_alpha = m_lowestOrder ? 0 : Slots[size_t(q)].Angle >= 90 ? 89 : Slots[size_t(q)].Angle;
    if (m_distance < 1e-3)
        return;
    m_nE = hopsFor(110, m_distance, m_alpha);
    m_nF = hopsFor(300, m_distance, m_alpha);
    m_sE = m_distance / m_nE;
    m_sF = m_distance / m_nF;
    m_cpAngle[1] = m_angle / 2;
    m_cpAngle[2] = m_sF / (2 * kEarth);
    m_cpAngle[3] = m_angle - m_sF / (2 * kEarth);
    m_cpAngle[4] = m_sE / (2 * kEarth);
    m_cpAngle[5] = m_angle - m_sE / (2 * kEarth);
    m_bearing1 = Bearing(OwnLatitude, OwnLongitude, PartnerLatitude, PartnerLongitude, m_shortAngle);
    m_bearing2 = Bearing(PartnerLatitude, PartnerLongitude, OwnLatitude, OwnLongitude, m_shortAngle);
}

void TtnkProp::pointPosition(double angle, double &lat, double &lon) const
{
    const double colP = (90 - PartnerLatitude) * kRad;
    const double b2 = m_bearing2 * kRad;
    const double c0 = std::cos(angle) * std::cos(colP) + std::sin(angle) * std::sin(colP) * std::cos(b2);
    const double colat = std::acos(std::clamp(c0, -1.0, 1.0));
    lat = 90 - colat / kRad;
    const double den = std::sin(colat) * std::sin(colP);
    double c = den == 0 ? 1.0 : (std::cos(angle) - std::cos(colat) * std::cos(colP)) / den;
    c = std::clamp(c, -0.99999999, 0.99999999);
    double dl = std::acos(c) / kRad;
    if ((m_bearing2 > 180 && angle < kPi) || (m_bearing2 < 180 && angle > kPi))
        dl = -dl;
    lon = PartnerLongitude + dl;
    while (lon > 180)
        lon -= 360;
    while (lon <= -180)
        lon += 360;
}

void TtnkProp::controlPointValues(double lat, double lon, int h, double &fo, double &foL, double &fH,
                                  double &M) const
{
    const double R = SunSpotNumber;
    // geomagnetic latitude of a centred dipole
    const double s = std::clamp(0.9799 * std::sin(lat * kRad) +
                                    0.1994 * std::cos(lat * kRad) * std::cos(lon * kRad + 1.204),
                                -1.0, 1.0);
    const double phiM = std::asin(s) / kRad;
    const double u = std::abs(phiM);
    const bool south = phiM < 0;
    auto byte = [south](int packed) { return double(south ? UnpackLow(packed) : UnpackHigh(packed)); };

    double LT = std::fmod(h + lon / 15, 24.0);
    if (LT < 0)
        LT += 24;
    int w = int(roundAway(LT));
    if (w == 0)
        w = 24;
    w = std::clamp(w, 1, 24);

    int m1 = Month + (south ? 6 : 0);
    if (m1 > 12)
        m1 -= 12;
    int sD = m1 / 3;
    if (sD == 0)
        sD = 4;
    int sC = m1 / 3 + 1;
    if (sC == 5)
        sC = 1;
    const double L = (m1 - 3 * (m1 / 3)) / 3.0;

    const int b10 = std::min(9, int(u / 10));
    const int G = std::min(4, int(u / 20) + 1);
    const double I = G == 4 ? (90 - u) / 30 : (20.0 * G - u) / 20;
    double X[3] = {};
    for (int i = 1; i <= 2; ++i) {
        const double aD = byte(m_t.A[w][sD][i][G]), aC = byte(m_t.A[w][sC][i][G]);
        const double M1 = aD + (aC - aD) * L;
        double M2;
        // from 60 degrees on (60 itself included) the polar table stands beyond the last band
        if (G == 4) {
            const double pD = byte(m_t.P[sD][i]), pC = byte(m_t.P[sC][i]);
            M2 = pD + (pC - pD) * L;
        } else {
            const double nD = byte(m_t.A[w][sD][i][G + 1]), nC = byte(m_t.A[w][sC][i][G + 1]);
            M2 = nD + (nC - nD) * L;
        }
        const double c1 = byte(m_t.C3[m1][b10 + 1][i]), c2 = byte(m_t.C3[m1][std::min(b10 + 2, 10)][i]);
        const double scale = c1 + (c2 - c1) * (u - 10 * b10) / 10;
        X[i] = (M2 + (M1 - M2) * I) * scale;
    }
    fo = 0.001 * (X[1] + (R / 100) * (X[2] - X[1]));

    const double La = std::abs(lat);
    const int band = std::min(10, int((La + 5) / 10) + 1);
    int m2 = Month + (lat <= 0 ? 6 : 0);
    if (m2 > 12)
        m2 -= 12;
    double Yi[3] = {};
    for (int i = 1; i <= 2; ++i)
        Yi[i] = m_t.D4[w][1][i] + (m_t.D4[w][2][i] - m_t.D4[w][1][i]) * R / 100;
    const double Y = Yi[1] + (Yi[2] - Yi[1]) * std::min(40.0, La) / 40;
    const double Z = m_t.E5[band][1] + (m_t.E5[band][2] - m_t.E5[band][1]) * std::abs(m2 - 6) / 6.0 + Y;
    M = (Z + (Y - Z) * std::abs(w - 12) / 12.0) / 100;

    int tb = int(LT / 6);
    if (tb == 0)
        tb = 4;
    int tb2 = tb + 1;
    if (tb2 == 5)
        tb2 = 1;
    const int sg = std::clamp(int(std::abs(m2 - 6.5) / 2 + 1), 1, 3);
    const double Lc = std::max(std::min(75.0, La), 15.0);
    double r[4] = {};
    for (int k = 1; k <= 3; ++k)
        r[k] =
            0.01 * (m_t.F6[tb][k][sg] + (m_t.F6[tb2][k][sg] - m_t.F6[tb][k][sg]) * (w - 6 * (w / 6)) / 6.0);
    const double V = Lc > 40 ? r[1] + (r[2] - r[1]) * (Lc - 40) / 35 : r[3] + (r[3] - r[2]) * Lc / 40;
    foL = 0.96 * fo / V;
    fH = 0.8 + La / 100;
}

double TtnkProp::winterAnomaly(double lat) const
{
    static constexpr double T[13] = {0, 2.2, 1.4, 0.3, 0, 0, 0, 0, 0, 0, 0.3, 1.4, 2.2};
    int month = Month + (lat < 0 ? 6 : 0);
    if (month > 12)
        month -= 12;
    const double a = std::abs(lat);
    if (a < 35)
        return 1;
    const double wa = a <= 60 ? T[month] * (a - 35) / 25 : T[month] * (90 - a) / 30;
    return 1 + (1 - 0.005 * SunSpotNumber) * wa * std::max(1.0, 1000 / m_distance);
}

void TtnkProp::computeIonosphere()
{
    const double d = m_distance;
    const double R12 = SunSpotNumber;
    // absorption hops
    m_absHops = int(d / 3000) + 1;
    const int N = m_absHops;
    const double theta = m_angle / N;
    const double beta = std::atan(kEarth * std::sin(theta / 2) / (6671.2 - kEarth * std::cos(theta / 2)));
    m_slant = (kEarth * std::sin(theta / 2) / std::sin(beta)) * N * 2;
    const double gamma = kPi - beta - theta / 2;
    const double da = std::asin(std::clamp(kEarth * std::sin(gamma) / 6461.2, -1.0, 1.0));
    m_Q = 5.3 / std::sqrt(std::cos(da) * std::log(9.5e6 / m_slant));
    const double eps = kPi - gamma - da;
    // the points where the ray crosses the 90 km level; kept apart from the control points, so that
    // a single absorption hop does not move the F-layer points of a two-hop path
    m_a0 = N == 1 ? 2 : 6;
    m_a1 = m_a0 + 2 * N - 1;
    m_absAngle.fill(0);
    m_absAngle[size_t(m_a0)] = eps;
    for (int k = m_a0; k <= m_a1 - 1; k += 2) {
        m_absAngle[size_t(k + 1)] = m_absAngle[size_t(k)] + theta - 2 * eps;
        m_absAngle[size_t(k + 2)] = m_absAngle[size_t(k + 1)] + 2 * eps;
    }

    m_S = std::sqrt(1 + 0.008999999 * R12);
    m_s3 = std::sqrt(d / 3000);
    const double x = 0.0062137 * m_sE, y = 0.0062137 * m_sF;
    m_PE = 0.2085 +
           x * (-0.01332 +
                x * (0.03761 +
                     x * (-0.005039 + x * (2.625e-4 + x * (-5.977e-6 + x * (1.335e-7 - 4.368e-9 * x))))));
    m_QF = y * (0.004699 +
                y * (0.002265 +
                     y * (9.201999e-5 + y * (6.865e-5 + y * (-9.986e-6 + y * (4.492e-7 - 6.713e-9 * y))))));

    const int fPoints[3] = {1, 2, 3};
    const int nFPoints = m_nF == 1 ? 1 : 3;
    for (int k = 1; k <= 5; ++k)
        pointPosition(m_cpAngle[k], m_cpLat[k], m_cpLon[k]);
    for (int k = m_a0; k <= m_a1; ++k)
        pointPosition(m_absAngle[size_t(k)], m_absLat[size_t(k)], m_absLon[size_t(k)]);

    // direction weights at the midpoint: east-west paths lean on the hour's own MUF, north-south ones
    // on the day's shape
    double a = Bearing(m_cpLat[1], m_cpLon[1], OwnLatitude, OwnLongitude, m_shortAngle / 2);
    if (a > 180)
        a -= 180;
    const double H = std::abs(a - 90);
    const double w1 = 0.1 * (1 - H / 90) + 0.2 * H / 90;
    const double w2 = 1.2 * (1 - H / 90) + 0.2 * H / 90;
    const double w3 = 0.6 * (1 - H / 90) + 0.4 * H / 90;

    double fHsum = 0;
    for (int h = 1; h <= 24; ++h)
        for (int i = 0; i < nFPoints; ++i) {
            const int p = fPoints[i];
            double fo, foL, fH, M;
            controlPointValues(m_cpLat[p], m_cpLon[p], h, fo, foL, fH, M);
            if (h == 1)
                fHsum += fH;
            m_work.MUF[p][h] = (fo + fH / 2) + (1.1 * fo * M - (fo + fH / 2)) * m_QF;
            m_work.FOT[p][h] = (foL + fH / 2) + (1.1 * foL * M - (foL + fH / 2)) * m_QF;
        }
    m_fHm = fHsum / nFPoints;

    // upper MUF
    const double c = d <= 4000 ? 2 - (d / 4000) * (d / 4000) : 1;
    for (int i = 0; i < nFPoints; ++i) {
        const int p = fPoints[i];
        int n = int(roundAway(12 - m_cpLon[p] / 15));
        if (n < 1)
            n += 24;
        n = std::clamp(n, 1, 24);
        const double Mn = m_work.MUF[p][n];
        double Mmin = m_work.MUF[p][1];
        for (int h = 2; h <= 24; ++h)
            Mmin = std::min(Mmin, m_work.MUF[p][h]);
        for (int h = 1; h <= 24; ++h) {
            const double muf = m_work.MUF[p][h];
            m_U[p][h] = muf <= 0 || Mn <= 0
                            ? 0
                            : c * muf *
                                  (1.2 + (muf / Mn) * w1 + (std::pow(Mn / muf, 0.3333) - 1) * w2 +
                                   (Mmin / Mn) * (Mmin / Mn) * w3);
        }
    }

    // E-layer MUF
    const double sd = std::sin(m_decl), cd = std::cos(m_decl);
    auto cosZenith = [&](double lat, double lon, int h) {
        const double ha = (15.0 * h - 180 + lon) * kRad;
        return std::sin(lat * kRad) * sd + std::cos(lat * kRad) * cd * std::cos(ha);
    };
    const int e1 = m_nF == 1 ? 1 : 4, e2 = m_nF == 1 ? 1 : 5;
    for (int h = 1; h <= 24; ++h) {
        m_EMUF[h] = 0;
        if (d > 4000)
            continue;
        auto emuf = [&](int p) {
            const double cphi = std::cos(m_cpLat[p] * kRad);
            const double cz = cosZenith(m_cpLat[p], m_cpLon[p], h);
            // no E layer with the sun below the horizon (cos(pi/2) in doubles is not 0)
            if (cz <= 0)
                return 0.0;
            const double chi = kPi / 2 - cz;
            const double fE = std::pow(std::max(0.0, std::cos(chi)), 0.12 * cphi + 0.21 + 0.0002 * R12) *
                              (1.5 * cphi + 2.25 + (0.01 - 0.007 * cphi) * R12);
            return fE * m_PE * 5;
        };
        m_EMUF[h] = std::min(emuf(e1), emuf(e2));
    }

    // LUF from the absorption at the crossing points
    double *luf = m_work.LUF;
    for (int h = 1; h <= 24; ++h) {
        double sum = 0;
        for (int k = m_a0; k <= m_a1; ++k)
            sum += std::sqrt(std::max(0.0, cosZenith(m_absLat[size_t(k)], m_absLon[size_t(k)], h))) *
                   winterAnomaly(m_absLat[size_t(k)]);
        luf[h] = std::max(std::sqrt(sum) * m_S * m_Q - m_fHm, m_s3);
    }
    // evening decay: the absorption lingers after sunset
    const double s3 = m_s3, two = 2 * s3;
    auto smoothFrom = [&](int start) {
        for (int i = 1; i <= 3; ++i) {
            int a = start + i, b = a - 1;
            if (a == 25)
                a = 1;
            else if (a > 25) {
                a -= 24;
                b -= 24;
            }
            if (luf[a] >= s3)
                luf[a] = std::max(std::max(luf[a], 0.795 * luf[b]), s3);
        }
    };
    for (int h = 1; h <= 24; ++h) {
        const int p = h == 1 ? 24 : h - 1;
        if (!(luf[p] >= luf[h] && luf[h] <= two))
            continue;
        if (luf[h] == two) {
            smoothFrom(h);
            break;
        }
        if (luf[p] >= two) {
            if (luf[p] == two) {
                smoothFrom(p);
                break;
            }
            luf[h] = 0.795 * luf[p] * (0.795 + 0.205 * (two - luf[h]) / (luf[p] - luf[h]));
            luf[h] = std::max(luf[h], s3);
            smoothFrom(h);
        }
    }
    luf[0] = luf[24];

    // path values
    for (int h = 1; h <= 24; ++h) {
        double muf = m_work.MUF[1][h], fot = m_work.FOT[1][h], up = m_U[1][h];
        for (int i = 1; i < nFPoints; ++i) {
            muf = std::min(muf, m_work.MUF[fPoints[i]][h]);
            fot = std::min(fot, m_work.FOT[fPoints[i]][h]);
            up = std::min(up, m_U[fPoints[i]][h]);
        }
        m_work.MUF[1][h] = std::max(m_EMUF[h], muf);
        m_work.FOT[1][h] = std::max(m_EMUF[h], fot);
        m_U[1][h] = std::max(m_EMUF[h], up);
    }
    m_work.MUF[1][0] = m_work.MUF[1][24];
    m_work.FOT[1][0] = m_work.FOT[1][24];
}

double TtnkProp::deviation(double ratio) const
{
    if (Probability == 50)
        return 0;
    const double r = std::clamp(ratio, 0.1, 5.0);
    int i = r <= 2 ? int(10 * r) : int(2 * (r - 2) + 20);
    i = std::clamp(i, 1, 25);
    const double span = m_t.B8[i + 1] - m_t.B8[i];
    const double frac = span == 0 ? 0 : (10 * r - m_t.B8[i]) / span;
    const int col = Probability == 10 ? 1 : 2;
    const double value = m_t.G7[i][col] + (m_t.G7[i + 1][col] - m_t.G7[i][col]) * frac;
    return col == 1 ? value : -value;
}

double TtnkProp::aboveMufLoss(double x, double E, double Emuf, double muf, double f) const
{
    if (m_distance > 4000 || x <= 0)
        return 0;
    const double L = std::min(70 * x, 20 + 32 * (m_QF + 1 - muf / f));
    return -(E - (Emuf - L)) * (1 - m_distance / 4000);
}

double TtnkProp::ReceiverNoise(double frequency, int hour) const
{
    double t = std::fmod(hour + OwnLongitude / 15, 24.0);
    if (t < 0)
        t += 24;
    const int block = t < 4 ? 1 : t < 8 ? 2 : t < 16 ? 3 : t < 20 ? 2 : 1;
    int row = 18;
    while (row > 1 && 90 - 10 * (row - 1) < OwnLatitude)
        --row;
    row = std::min(18, row + 1);
    int col = 1;
    while (col <= 24 && -180 + 15 * (col - 1) < OwnLongitude)
        ++col;
    col = std::max(1, col - 1);
    const double grade = m_noise.Grade[block][row][col];

    static constexpr double kFreq[13] = {0, 0.5, 1.5, 2, 4, 6, 8, 10, 12, 15, 20, 30, 50};
    auto pair = [](double value, int count, auto breakpoint) {
        int i = 1;
        while (i < count && breakpoint(i) < value)
            ++i;
        return i == 1 ? 2 : i;
    };
    const int g2 = pair(grade, 11, [](int i) { return 10.0 * (i - 1); }), g1 = g2 - 1;
    const int f2 = pair(frequency, 12, [](int i) { return kFreq[i]; }), f1 = f2 - 1;
    auto atGrade = [&](int f) {
        const double a = m_noise.Level[block][g1][f], b = m_noise.Level[block][g2][f];
        return a + (b - a) * (grade - 10.0 * (g1 - 1)) / 10.0;
    };
    const double v1 = atGrade(f1), v2 = atGrade(f2);
    return v1 + (v2 - v1) * (frequency - kFreq[f1]) / (kFreq[f2] - kFreq[f1]);
}

void TtnkProp::computeFieldStrength(int q, const std::array<int, kSlots + 1> &marks)
{
    const double d = m_distance;
    const double theta = kPi * d / 20000;
    const double thetaP = d > 30000 ? theta - kPi : d > 20000 ? 2 * kPi - theta : theta;
    const double G1 = std::min(15.0, 10 * log10x(thetaP / std::sin(thetaP)));
    const double L0 = 139.6 - 20 * log10x(m_slant);
    const double fH = m_fHm;
    const TPropSlot &own = Slots[size_t(q)];
    const double fixedTerms = -30 + own.Gain + G1 + 10 * log10x(own.Power);
    TPropResults &r = m_work;
    for (int h = 1; h <= 24; ++h) {
        const double muf = r.MUF[1][h], luf = r.LUF[h];
        const double f1 = (m_U[1][h] + fH) * (m_U[1][h] + fH);
        const double f2 = (luf + fH) * (luf + fH);
        const double k = luf <= m_U[1][h] ? f1 / (f1 + f2) : f2 / (f1 + f2);
        auto E = [&](double f) {
            const double ff = (f + fH) * (f + fH);
            return (1 - (f2 / ff + ff / f1) * k) * L0 + fixedTerms;
        };
        Slots[1].Frequency = muf;
        const double Emuf = E(muf);
        r.HighestFrequency = std::max({r.HighestFrequency, muf, luf});
        for (int j = 1; j <= m_lastSlot; ++j) {
            const double fj = Slots[size_t(j)].Frequency;
            if (marks[size_t(j)] != q || fj <= 0)
                continue;
            const double dev = deviation(fj / muf);
            const double e0 = E(fj);
            // A slot sending no power (none, or less than none typed) receives nothing: its level
            // is the floor, not the undefined logarithm of its power.
            double e = own.Power > 0 ? e0 + aboveMufLoss(fj / muf - 1, e0, Emuf, muf, fj) + dev : -999.0;
            e = std::max(e, -999.0);
            r.FieldStrength[j][h] = int(roundAway(e));
            r.HighestFieldStrength = std::max(r.HighestFieldStrength, r.FieldStrength[j][h]);
            r.Power[j][h] = int(roundAway(e + dev - 20 * log10x(fj) - 77.15));
            r.HighestPower = std::max(r.HighestPower, r.Power[j][h]);
            r.SNR[j][h] = r.FieldStrength[j][h] - ReceiverNoise(fj, h);
            r.HighestSNR = std::max(r.HighestSNR, r.SNR[j][h]);
        }
    }
    for (int j = 1; j <= kSlots; ++j)
        if (marks[size_t(j)] == q) {
            r.FieldStrength[j][0] = r.FieldStrength[j][24];
            r.Power[j][0] = r.Power[j][24];
            r.SNR[j][0] = r.SNR[j][24];
        }
}

double TtnkProp::PredictSignalNow(bool longPath, double latitude, double longitude, double frequency)
{
    std::array<int, kSlots + 1> marks{};
    int chosen = 2;
    double best = 99999999;
    for (int j = 2; j <= kSlots; ++j) {
        const double diff = std::abs(Slots[size_t(j)].Frequency - frequency);
        if (diff < best) {
            best = diff;
            chosen = j;
        }
    }
    marks[size_t(chosen)] = chosen;
    m_signalSlot = chosen;
    PartnerLatitude = latitude;
    PartnerLongitude = longitude;
    Date = tnk::jet::toJetDate(QDateTime(QDate::currentDate(), QTime(0, 0)));
    preparePrediction();
    LongPath = longPath;
    clearWork();
    // an empty slot has nothing to predict
    if (Slots[size_t(chosen)].Frequency <= 0)
        return 0;
    m_lastSlot = kSlots;
    computePath(chosen, marks);
    if (m_distance < 1e-3)
        return 0;
    const int hour = QDateTime::currentDateTimeUtc().time().hour();
    return (m_work.Power[chosen][hour] + 127) / 6.0;
}

void TtnkProp::SunRiseSet(double longitude, double latitude, int &sunrise, int &sunset) const
{
    const double dl = -longitude * kRad;
    const double phi = latitude * kRad;
    const double e = (2 * kPi * DayOfYear + dl) / 365.24219 - 0.052708;
    const double t = 1 - 0.03343 * std::cos(e);
    const double u = (std::cos(e) - 0.03343) / t;
    const double v = 0.99944 * std::sin(e) / t;
    const double w = -0.97599592 * u + 0.21778881 * v;
    const double s = 0.39777961 * w;
    const double B = -std::sin(phi) * s - 0.014834754;
    const double C = std::cos(phi) * std::cos(phi) * (1 - s * s) - B * B;
    if (C <= 0) {
        sunrise = 0;
        sunset = B > 0 ? 0 : 1440;
        return;
    }
    const double z = e - 1.351248;
    const double I = 0.21778881 * u + 0.97599592 * v;
    const double Eq = std::atan((0.9174811 * w * std::cos(z) - I * std::sin(z)) /
                                (0.9174811 * w * std::sin(z) + I * std::cos(z)));
    const double H0 = std::atan(B / std::sqrt(C)) - kPi / 2;
    auto minutes = [](double angle) {
        if (angle < 0)
            angle += 2 * kPi;
        int m = int(angle * 720 / kPi + 0.5);
        if (m > 1439)
            m -= 1440;
        return m;
    };
    sunrise = minutes(dl + Eq + H0 + kPi);
    sunset = minutes(dl + Eq - H0 + kPi);
}

TtnkProp &GetPropEngine(TTNKINI &settings, const TLogDBState &state, const TProgramValues &values)
{
    auto &engine = engineHolder();
    if (!engine) {
        engine = std::make_unique<TtnkProp>(settings, state, values);
        if (auto *app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { FreePropEngine(); });
    }
    return *engine;
}

bool PropEngineExists()
{
    return engineHolder() != nullptr;
}

void FreePropEngine()
{
    auto &engine = engineHolder();
    if (!engine)
        return;
    engine->WriteSettings();
    engine.reset();
}

void SetPropChangedNotice(std::function<void()> notice)
{
    changedNotice() = std::move(notice);
}

int FluxToSSN(double flux)
{
    const double radicand = std::max(0.0, 0.5625 - (66 - flux) * 0.0028);
    return int(std::nearbyint((std::sqrt(radicand) - 0.75) / 0.0014));
}

int SSNToFlux(double ssn)
{
    return int(std::nearbyint(0.0007 * ssn * ssn + 0.75 * ssn + 66));
}
