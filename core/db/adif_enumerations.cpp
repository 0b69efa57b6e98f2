/*
 * Holds the tables of amateur radio bands, modes and submodes, and converts between the mode name
 * in the log and a pair of mode and submode. Lookups are linear searches that ignore case and
 * surrounding blanks. The delivered bands take their edges from the band table by name, while the
 * delivered band plan and modes are tables of their own. Both conversions consult the alias table
 * before anything else. Returned spans and pointers refer to static data, so callers may keep them
 * but do not own them.
 */
#include "core/db/adif_enumerations.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace {

// The submm band ends at 7500000000 kHz, beyond a 32-bit count, so DeliveredBands cuts it to this
// limit, 2147483647.
constexpr qint32 kMaxKHz = std::numeric_limits<qint32>::max();

// The ranges rise and do not overlap, so a frequency has at most one band; 5m starts at 54001
// because 54000 still belongs to 6m. Keep the names that kDeliveredBands uses, as DeliveredBands
// looks its edges up here.
constexpr TAdifBand kBands[] = {
    {"2190m", 136, 138},
    {"630m", 472, 479},
    {"560m", 501, 504},
    {"160m", 1800, 2000},
    {"80m", 3500, 4000},
    {"60m", 5060, 5450},
    {"40m", 7000, 7300},
    {"30m", 10100, 10150},
    {"20m", 14000, 14350},
    {"17m", 18068, 18168},
    {"15m", 21000, 21450},
    {"12m", 24890, 24990},
    {"10m", 28000, 29700},
    {"8m", 40000, 45000},
    {"6m", 50000, 54000},
    {"5m", 54001, 69900},
    {"4m", 70000, 71000},
    {"2m", 144000, 148000},
    {"1.25m", 222000, 225000},
    {"70cm", 420000, 450000},
    {"33cm", 902000, 928000},
    {"23cm", 1240000, 1300000},
    {"13cm", 2300000, 2450000},
    {"9cm", 3300000, 3500000},
    {"6cm", 5650000, 5925000},
    {"3cm", 10000000, 10500000},
    {"1.25cm", 24000000, 24250000},
    {"6mm", 47000000, 47200000},
    {"4mm", 75500000, 81000000},
    {"2.5mm", 119980000, 123000000},
    {"2mm", 134000000, 149000000},
    {"1mm", 241000000, 250000000},
    {"submm", 300000000, 7500000000},
};

// The submode lists are separate arrays because kModes holds only spans over them; they must have
// static storage to outlive those spans.
constexpr const char *kChip[] = {"CHIP64", "CHIP128"};
constexpr const char *kCw[] = {"PCW"};
// These five are also log modes with ids of their own in kDeliveredModes. AdifFormOfLogMode finds
// DIGITALVOICE for them through this list.
constexpr const char *kDigitalVoice[] = {"C4FM", "DMR", "DSTAR", "FREEDV", "M17"};
constexpr const char *kDomino[] = {"DOM-M", "DOM4",  "DOM5",  "DOM8",     "DOM11",  "DOM16",
                                   "DOM22", "DOM44", "DOM88", "DOMINOEX", "DOMINOF"};
// Blanks inside a name are part of it. The lookups trim only the ends, so "VARAHF" does not match
// "VARA HF".
constexpr const char *kDynamic[] = {"VARA HF", "VARA SATELLITE", "VARA FM 1200", "VARA FM 9600"};
constexpr const char *kFsk[] = {"SCAMP_FAST", "SCAMP_SLOW", "SCAMP_VSLOW"};
constexpr const char *kHell[] = {"FMHELL", "FSKH105", "FSKH245", "FSKHELL", "HELL80",
                                 "HELLX5", "HELLX9",  "HFSK",    "PSKHELL", "SLOWHELL"};
constexpr const char *kIscat[] = {"ISCAT-A", "ISCAT-B"};
constexpr const char *kJt4[] = {"JT4A", "JT4B", "JT4C", "JT4D", "JT4E", "JT4F", "JT4G"};
constexpr const char *kJt9[] = {"JT9-1",     "JT9-2", "JT9-5",     "JT9-10", "JT9-30",    "JT9A",
                                "JT9B",      "JT9C",  "JT9D",      "JT9E",   "JT9E FAST", "JT9F",
                                "JT9F FAST", "JT9G",  "JT9G FAST", "JT9H",   "JT9H FAST"};
constexpr const char *kJt65[] = {"JT65A", "JT65B", "JT65B2", "JT65C", "JT65C2"};
// FT4, JS8, FST4, FST4W, Q65 and MFSK16 are logged as modes of their own. Without their entries
// here, AdifFormOfLogMode would return nothing for them.
constexpr const char *kMfsk[] = {"FSQCALL", "FST4",   "FST4W",   "FT4",     "JS8",      "JTMS",
                                 "MFSK4",   "MFSK8",  "MFSK11",  "MFSK16",  "MFSK22",   "MFSK31",
                                 "MFSK32",  "MFSK64", "MFSK64L", "MFSK128", "MFSK128L", "Q65"};
constexpr const char *kMtone[] = {"SCAMP_OO", "SCAMP_OO_SLW"};
constexpr const char *kOlivia[] = {"OLIVIA 4/125",  "OLIVIA 4/250",   "OLIVIA 8/250",  "OLIVIA 8/500",
                                   "OLIVIA 16/500", "OLIVIA 16/1000", "OLIVIA 32/1000"};
constexpr const char *kOpera[] = {"OPERA-BEACON", "OPERA-QSO"};
constexpr const char *kPac[] = {"PAC2", "PAC3", "PAC4"};
constexpr const char *kPax[] = {"PAX2"};
// PSK31, PSK63 and PSK125 are log modes too, and reach their main mode PSK through this list.
constexpr const char *kPsk[] = {
    "8PSK125",    "8PSK125F",   "8PSK125FL",  "8PSK250",   "8PSK250F",  "8PSK250FL", "8PSK500",   "8PSK500F",
    "8PSK1000",   "8PSK1000F",  "8PSK1200F",  "FSK31",     "PSK10",     "PSK31",     "PSK63",     "PSK63F",
    "PSK63RC4",   "PSK63RC5",   "PSK63RC10",  "PSK63RC20", "PSK63RC32", "PSK125",    "PSK125C12", "PSK125R",
    "PSK125RC10", "PSK125RC12", "PSK125RC16", "PSK125RC4", "PSK125RC5", "PSK250",    "PSK250C6",  "PSK250R",
    "PSK250RC2",  "PSK250RC3",  "PSK250RC5",  "PSK250RC6", "PSK250RC7", "PSK500",    "PSK500C2",  "PSK500C4",
    "PSK500R",    "PSK500RC2",  "PSK500RC3",  "PSK500RC4", "PSK800C2",  "PSK800RC2", "PSK1000",   "PSK1000C2",
    "PSK1000R",   "PSK1000RC2", "PSKAM10",    "PSKAM31",   "PSKAM50",   "PSKFEC31",  "QPSK31",    "QPSK63",
    "QPSK125",    "QPSK250",    "QPSK500",    "SIM31"};
constexpr const char *kQra64[] = {"QRA64A", "QRA64B", "QRA64C", "QRA64D", "QRA64E"};
constexpr const char *kRos[] = {"ROS-EME", "ROS-HF", "ROS-MF"};
constexpr const char *kRtty[] = {"ASCI"};
constexpr const char *kSsb[] = {"LSB", "USB"};
constexpr const char *kThor[] = {"THOR-M", "THOR4",    "THOR5",    "THOR8",    "THOR11", "THOR16",
                                 "THOR22", "THOR25X4", "THOR50X1", "THOR50X2", "THOR100"};
constexpr const char *kThrb[] = {"THRBX", "THRBX1", "THRBX2", "THRBX4", "THROB1", "THROB2", "THROB4"};
constexpr const char *kTor[] = {"AMTORFEC", "GTOR", "NAVTEX", "SITORB"};

// The length comes from the array type, so it follows when a name is added to a list.
template <size_t N> constexpr std::span<const char *const> List(const char *const (&names)[N])
{
    return std::span<const char *const>(names, N);
}

// A mode with empty braces has no submodes, and the loop in AdifModeOfSubmode passes over it. If a
// submode stood under two modes, the earlier row here would win.
const TAdifMode kModes[] = {
    {"AM", {}},
    {"ARDOP", {}},
    {"ATV", {}},
    {"CHIP", List(kChip)},
    {"CLO", {}},
    {"CONTESTI", {}},
    {"CW", List(kCw)},
    {"DIGITALVOICE", List(kDigitalVoice)},
    {"DOMINO", List(kDomino)},
    {"DYNAMIC", List(kDynamic)},
    {"FAX", {}},
    {"FM", {}},
    {"FSK", List(kFsk)},
    {"FSK441", {}},
    {"FT8", {}},
    {"HELL", List(kHell)},
    {"ISCAT", List(kIscat)},
    {"JT4", List(kJt4)},
    {"JT6M", {}},
    {"JT9", List(kJt9)},
    {"JT44", {}},
    {"JT65", List(kJt65)},
    {"MFSK", List(kMfsk)},
    {"MSK144", {}},
    {"MTONE", List(kMtone)},
    {"MT63", {}},
    {"OLIVIA", List(kOlivia)},
    {"OPERA", List(kOpera)},
    {"PAC", List(kPac)},
    {"PAX", List(kPax)},
    {"PKT", {}},
    {"PSK", List(kPsk)},
    {"PSK2K", {}},
    {"Q15", {}},
    {"QRA64", List(kQra64)},
    {"ROS", List(kRos)},
    {"RTTY", List(kRtty)},
    {"RTTYM", {}},
    {"SSB", List(kSsb)},
    {"SSTV", {}},
    {"T10", {}},
    {"THOR", List(kThor)},
    {"THRB", List(kThrb)},
    {"TOR", List(kTor)},
    {"V4", {}},
    {"VOI", {}},
    {"WINMOR", {}},
    {"WSPR", {}},
};

// The names the log was delivered with before it followed the enumeration.
constexpr TLogModeAlias kAliases[] = {
    {"PACKET", "PKT", ""},
    {"PACTOR", "PAC", ""},
    {"AMTOR", "TOR", "AMTORFEC"},
};

// The bands in the order of their ids: the first 18 keep the ids they always had, the bands the
// enumeration added follow them. Former edges are given where they differed.
struct TDeliveredBandName {
    const char *Name;
    // Both former edges stay 0 for a band whose edges did not change, such as 30m.
    qint32 FormerLow = 0;
    qint32 FormerHigh = 0;
};
// The position gives the id, counted from 1: 160m is 1, 1.25cm is 18 and 2190m is 19. Add new
// bands at the end, since inserting, removing or moving a row would renumber those behind it.
constexpr TDeliveredBandName kDeliveredBands[] = {
    {"160m", 1810, 2000},
    {"80m", 3500, 3800},
    {"40m", 7000, 7100},
    {"30m"},
    {"20m"},
    {"17m"},
    {"15m"},
    {"12m"},
    {"10m"},
    {"6m"},
    {"2m", 144000, 146000},
    {"70cm", 430000, 440700},
    {"23cm"},
    {"13cm"},
    {"9cm"},
    {"6cm", 5650000, 5850000},
    {"3cm"},
    {"1.25cm"},
    {"2190m"},
    {"630m"},
    {"560m"},
    {"60m"},
    {"8m"},
    {"5m"},
    {"4m"},
    {"1.25m"},
    {"33cm"},
    {"6mm"},
    {"4mm"},
    {"2.5mm"},
    {"2mm"},
    {"1mm"},
    {"submm"},
};

// Ids are written out here, so the step from 5 to 7 is kept and rows do not depend on their
// position. The last two numbers are former edges: row 4 now ends at 4000 and formerly ended at
// 3800. Neighbouring segments share their edge, as 1840 ends row 1 and starts row 2.
constexpr TDeliveredRange kDeliveredBandPlan[] = {
    {1, "CW", 1800, 1840, 1810, 1840},
    {2, "LSB", 1840, 2000},
    {3, "CW", 3500, 3600},
    {4, "LSB", 3600, 4000, 3600, 3800},
    {5, "CW", 7000, 7040},
    {7, "LSB", 7040, 7300, 7040, 7100},
    {8, "CW", 10100, 10150},
    {9, "CW", 14000, 14100},
    {10, "USB", 14100, 14350},
    {11, "CW", 18068, 18100},
    {12, "USB", 18100, 18168},
    {13, "CW", 21000, 21150},
    {14, "USB", 21150, 21450},
    {15, "CW", 24890, 24930},
    {16, "USB", 24930, 24990},
    {17, "CW", 28000, 28200},
    {18, "USB", 28200, 29700},
    {19, "CW", 50000, 50100},
    {20, "USB", 50100, 52000},
};

// The first 12 modes keep their ids; then every other mode of the enumeration (PKT and PAC are
// there as PACKET and PACTOR), then the submodes logged as modes of their own.
constexpr TDeliveredMode kDeliveredModes[] = {
    {1, "AM"},       {2, "ATV"},     {3, "CW"},      {4, "FM"},        {5, "FAX"},           {6, "PACKET"},
    {7, "PACTOR"},   {8, "RTTY"},    {9, "SSB"},     {10, "SSTV"},     {11, "AMTOR"},        {12, "PSK31"},
    {13, "ARDOP"},   {14, "CHIP"},   {15, "CLO"},    {16, "CONTESTI"}, {17, "DIGITALVOICE"}, {18, "DOMINO"},
    {19, "DYNAMIC"}, {20, "FSK"},    {21, "FSK441"}, {22, "FT8"},      {23, "HELL"},         {24, "ISCAT"},
    {25, "JT4"},     {26, "JT6M"},   {27, "JT9"},    {28, "JT44"},     {29, "JT65"},         {30, "MFSK"},
    {31, "MSK144"},  {32, "MTONE"},  {33, "MT63"},   {34, "OLIVIA"},   {35, "OPERA"},        {36, "PAX"},
    {37, "PSK"},     {38, "PSK2K"},  {39, "Q15"},    {40, "QRA64"},    {41, "ROS"},          {42, "RTTYM"},
    {43, "T10"},     {44, "THOR"},   {45, "THRB"},   {46, "TOR"},      {47, "V4"},           {48, "VOI"},
    {49, "WINMOR"},  {50, "WSPR"},   {51, "FT4"},    {52, "JS8"},      {53, "FST4"},         {54, "FST4W"},
    {55, "Q65"},     {56, "PSK63"},  {57, "PSK125"}, {58, "MFSK16"},   {59, "DMR"},          {60, "DSTAR"},
    {61, "C4FM"},    {62, "FREEDV"}, {63, "M17"},
};

// The text is compared as it comes; the callers trim it first.
bool SameName(const char *name, const QString &text)
{
    return text.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

} // namespace

std::span<const TAdifBand> AdifBands()
{
    return kBands;
}

const TAdifBand *AdifBandNamed(const QString &name)
{
    // " 20M " finds 20m. An unknown or empty name gives null, which callers must check before
    // using the result.
    const QString wanted = name.trimmed();
    for (const TAdifBand &band : kBands) {
        if (SameName(band.Name, wanted))
            return &band;
    }
    return nullptr;
}

const TAdifBand *AdifBandOfKHz(qint64 kHz)
{
    for (const TAdifBand &band : kBands) {
        // Both edges belong to the band: 14350 is still 20m, while 14351 lies in no band and gives
        // null.
        if (band.LowKHz <= kHz && kHz <= band.HighKHz)
            return &band;
    }
    return nullptr;
}

std::span<const TAdifMode> AdifModes()
{
    return kModes;
}

// Submodes and log aliases do not count: "RTTY" is a mode here, "PSK31" and "PACKET" are not.
bool IsAdifMode(const QString &name)
{
    const QString wanted = name.trimmed();
    for (const TAdifMode &mode : kModes) {
        if (SameName(mode.Name, wanted))
            return true;
    }
    return false;
}

// "usb" gives "SSB". A main mode's own name, such as "SSB", is not a submode and gives an empty
// string, as does an unknown name.
QString AdifModeOfSubmode(const QString &submode)
{
    const QString wanted = submode.trimmed();
    if (wanted.isEmpty())
        return {};
    for (const TAdifMode &mode : kModes) {
        for (const char *name : mode.Submodes) {
            if (SameName(name, wanted))
                return QLatin1String(mode.Name);
        }
    }
    return {};
}

std::span<const TLogModeAlias> LogModeAliases()
{
    return kAliases;
}

void AdifFormOfLogMode(const QString &logName, QString &mode, QString &submode)
{
    // Clearing first leaves both results empty for an unknown name. It also means logName must not
    // be the same variable as mode or submode, since it is read only afterwards.
    mode.clear();
    submode.clear();
    const QString name = logName.trimmed();
    for (const TLogModeAlias &alias : kAliases) {
        if (SameName(alias.LogName, name)) {
            // "AMTOR" becomes TOR with AMTORFEC; "PACKET" becomes PKT with an empty submode.
            mode = QLatin1String(alias.Mode);
            submode = QLatin1String(alias.Submode);
            return;
        }
    }
    if (IsAdifMode(name)) {
        mode = name.toUpper();
        return;
    }
    // "ft4" is no main mode, so it ends as MFSK with the submode FT4. If no mode lists the name,
    // the submode stays empty as well.
    mode = AdifModeOfSubmode(name);
    if (!mode.isEmpty())
        submode = name.toUpper();
}

std::span<const TDeliveredRange> DeliveredBands()
{
    // Built once on the first call and not changed later, so the returned span stays valid.
    static const std::vector<TDeliveredRange> bands = [] {
        std::vector<TDeliveredRange> all;
        qint32 id = 0;
        for (const TDeliveredBandName &band : kDeliveredBands) {
            // The result is dereferenced unchecked, so each name in kDeliveredBands must also
            // stand in kBands.
            const TAdifBand &edges = *AdifBandNamed(QLatin1String(band.Name));
            // A stored frequency is a 32-bit kHz count: the highest band ends where that count does.
            const qint32 high = qint32(std::min<qint64>(edges.HighKHz, kMaxKHz));
            all.push_back({++id, band.Name, qint32(edges.LowKHz), high, band.FormerLow, band.FormerHigh});
        }
        return all;
    }();
    return bands;
}

std::span<const TDeliveredRange> DeliveredBandPlan()
{
    return kDeliveredBandPlan;
}

// The names are those of the log, not always of the enumeration: PACKET, PACTOR and AMTOR need
// AdifFormOfLogMode to become a mode and submode.
std::span<const TDeliveredMode> DeliveredModes()
{
    return kDeliveredModes;
}

QString LogModeOfAdif(const QString &mode, const QString &submode)
{
    const QString m = mode.trimmed();
    const QString sub = submode.trimmed();
    for (const TLogModeAlias &alias : kAliases) {
        // Both parts must match. PKT without a submode gives PACKET, and TOR with AMTORFEC gives
        // AMTOR, but TOR alone stays TOR.
        if (SameName(alias.Mode, m) && SameName(alias.Submode, sub))
            return QLatin1String(alias.LogName);
    }
    // The submode is the more exact name and wins: MFSK with FT4 is logged as FT4. The names are
    // not checked against the tables, so unknown ones come back in capitals.
    return (sub.isEmpty() ? m : sub).toUpper();
}
