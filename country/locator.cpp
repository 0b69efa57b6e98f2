/*
 * Converts between positions in degrees and two kinds of locator text, reads typed positions, and
 * works out distance and heading. Locator text passes through NormaliseLocator, which completes
 * and checks it and whose result picks the converter; the converters index characters without
 * checking them, so unvalidated text must not reach them. ParsePosition is the widest entry and
 * sorts its input by the first character into decimal, d:m:s or locator form.
 */
#include "country/locator.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

uint8_t &CoordLocatorChoice()
{
    static uint8_t choice = 0;
    return choice;
}

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr double KmPerDegree = 111.2;

char16_t up(QChar ch)
{
    const char16_t u = ch.unicode();
    return (u >= 'a' && u <= 'z') ? char16_t(u - 'a' + 'A') : u;
}

bool inRange(char16_t u, char from, char to)
{
    return u >= char16_t(from) && u <= char16_t(to);
}

// The number at the start of the text (sign, digits, one decimal point); 0 when none.
double leadingNumber(const QString &text)
{
    int k = 0;
    if (k < text.size() && (text[k] == QLatin1Char('+') || text[k] == QLatin1Char('-')))
        ++k;
    bool point = false;
    while (k < text.size()) {
        const QChar ch = text[k];
        if (ch.isDigit() && ch.unicode() < 128) {
            ++k;
        } else if (ch == QLatin1Char('.') && !point) {
            point = true;
            ++k;
        } else {
            break;
        }
    }
    bool ok = false;
    const double value = text.left(k).toDouble(&ok);
    return ok ? value : 0.0;
}

} // namespace

// Peels off fields of 20 by 10 degrees, squares of 2 by 1 and subsquares of 1/12 by 1/24.
// Longitude 8.5, latitude 50.1 shift to 188.5 and 140.1: J and O, then 4 and 0, then the
// remainders 0.5 and 0.1 give G and C, so JO40GC.
void PositionToLocator(QString &locator, double longitude, double latitude)
{
    if (longitude > 180)
        longitude -= 360;
    double x = longitude + 180;
    double y = latitude + 90;
    const int lonField = int(x / 20);
    x -= lonField * 20;
    const int lonSquare = int(x / 2);
    x -= lonSquare * 2;
    const int latField = int(y / 10);
    y -= latField * 10;
    const int latSquare = int(y);
    y -= latSquare;
    const int lonSub = int(12 * x);
    const int latSub = int(24 * y);
    const QChar chars[6] = {QChar('A' + lonField),  QChar('A' + latField), QChar('0' + lonSquare),
                            QChar('0' + latSquare), QChar('A' + lonSub),   QChar('A' + latSub)};
    locator = QString(chars, 6);
}

void LocatorOfPosition(QString &locator, double longitude, double latitude)
{
    PositionToLocator(locator, longitude, latitude);
}

void MaidenheadToPosition(const QString &locator, double &longitude, double &latitude)
{
    const auto letter = [&](int k) { return double(up(locator.at(k)) - 'A'); };
    const auto digit = [&](int k) { return double(locator.at(k).unicode() - '0'); };
    longitude = letter(0) * 20 + digit(2) * 2 - 180 + letter(4) / 12 + 1.0 / 24;
    latitude = letter(1) * 10 + digit(3) - 90 + letter(5) / 24 + 1.0 / 48;
    if (longitude < 0)
        longitude += 360;
    else if (longitude > 360)
        longitude -= 360;
}

void QRAToPosition(const QString &locator, double &longitude, double &latitude)
{
    // Indexed by the region digit 1 to 4. The alphabet spans 52 degrees of longitude and 26 of
    // latitude, which is how far the regions lie apart.
    static const int lonBase[5] = {0, -52, 0, -52, 0};
    static const int latBase[5] = {0, 40, 40, 14, 14};
    // Offsets of the small squares A..H (1..8) and J (10).
    static const int lonOffset[11] = {0, 3, 5, 5, 5, 3, 1, 1, 1, 0, 3};
    static const int latOffset[11] = {0, -1, -1, -3, -5, -5, -5, -3, -1, 0, -3};
    const double l1 = up(locator.at(0)) - 'A';
    const double l2 = up(locator.at(1)) - 'A';
    const int n1 = locator.at(2).unicode() - '0';
    const int n2 = locator.at(3).unicode() - '0';
    int s = up(locator.at(4)) - 'A' + 1;
    if (s < 1 || s > 10)
        s = 9;
    int r = 2;
    if (locator.size() >= 7) {
        r = locator.at(6).unicode() - '0';
        if (r < 1 || r > 4)
            r = 2;
    }
    longitude = lonBase[r] + 2 * l1 + 0.2 * (n2 - 1) + lonOffset[s] / 30.0;
    latitude = latBase[r] + l2 + 1 - 0.125 * n1 + latOffset[s] / 48.0;
    // Without a region digit the letters V to Z mean west of Greenwich: V gives 42 + 308 = 350, or
    // 10 degrees west.
    if (locator.size() == 5 && up(locator.at(0)) >= 'V')
        longitude += 308;
    if (longitude < 0)
        longitude += 360;
    // Numbers ending in 0 belong to the tenth column of the row before. For 10 the formula gives
    // -0.2 and one row down; the correction makes that 1.8 in the first row.
    if (n2 == 0) {
        longitude += 2;
        latitude += 0.125;
    }
    // The correction can pass 360: AA10J goes from -0.1 to 359.9, then 361.9, and ends at 1.9.
    if (longitude > 360)
        longitude -= 360;
}

bool IsValidMaidenhead(const QString &text)
{
    if (text.size() != 6)
        return false;
    const auto u = [&](int k) { return up(text.at(k)); };
    return inRange(u(0), 'A', 'R') && inRange(u(1), 'A', 'R') && inRange(u(2), '0', '9') &&
           inRange(u(3), '0', '9') && inRange(u(4), 'A', 'X') && inRange(u(5), 'A', 'X');
}

// Stricter on case than IsValidMaidenhead: the first two letters must already be capitals, which
// CompleteLocator sees to.
bool IsValidQRA(const QString &text)
{
    if (text.size() != 5 && text.size() != 7)
        return false;
    const auto c = [&](int k) { return text.at(k).unicode(); };
    const char16_t small = up(text.at(4));
    if (!inRange(c(0), 'A', 'Z') || !inRange(c(1), 'A', 'Z') || !inRange(c(2), '0', '8') ||
        !inRange(c(3), '0', '9') || !(inRange(small, 'A', 'H') || small == 'J'))
        return false;
    if (text.size() == 7 && (c(5) != '/' || !inRange(c(6), '1', '4')))
        return false;
    const QString pair = text.mid(2, 2);
    return pair != QLatin1String("00") && pair <= QLatin1String("80");
}

void CompleteLocator(const QString &text, QString &locator)
{
    const int mark = int(text.indexOf(QLatin1Char('?')));
    const QString known = mark > 0 ? text.left(mark) : text;
    const int n = int(known.size());
    const int t = int(text.size());
    QString result = known;
    if (n == 2)
        result += t < 6 ? QLatin1String("45B") : QLatin1String("55LL");
    else if (n == 3 && n != t)
        result += t == 5 ? QLatin1String("5B") : QLatin1String("5LL");
    else if (n == 4)
        result += t == 5 ? QLatin1String("B") : QLatin1String("LL");
    locator = result.toUpper();
}

int16_t NormaliseLocator(const QString &text, QString &locator)
{
    CompleteLocator(text, locator);
    const int len = int(locator.size());
    if ((len == 5 || len == 7) && IsValidQRA(locator))
        return int16_t(len);
    if (len == 6 && IsValidMaidenhead(locator))
        return 6;
    return 0;
}

void LocatorToPosition(const QString &locator, double &longitude, double &latitude)
{
    // An 8- or 10-character locator is placed by its first six, closely enough for a distance.
    const QString text = locator.trimmed();
    const bool extended = (text.size() == 8 || text.size() == 10) && text.at(6).isDigit() &&
                          text.at(7).isDigit() && IsValidMaidenhead(text.left(6));
    QString completed;
    const int kind = NormaliseLocator(extended ? text.left(6) : locator, completed);
    longitude = 0;
    latitude = 0;
    if (kind == 6)
        MaidenheadToPosition(completed, longitude, latitude);
    else if (kind == 5 || kind == 7)
        QRAToPosition(completed, longitude, latitude);
    else
        return;
    if (longitude > 180)
        longitude -= 360;
}

double ArcCosClamped(double x)
{
    constexpr double limit = 0.9999999999;
    x = std::clamp(x, -limit, limit);
    return Pi / 2 - std::atan(x / std::sqrt(1 - x * x));
}

// Works by the spherical law of cosines: a is the arc between the points, d the cosine of the
// heading at the starting point. A cosine cannot tell east from west, so h covers 0 to 180 degrees
// and the longitudes decide whether it is mirrored to 360 - h.
void DistanceAndBearing(int &distance, double &heading, double longitudeTo, double latitudeTo,
                        double longitudeFrom, double latitudeFrom)
{
    const double rad = Pi / 180;
    double lonTo = longitudeTo * rad, latTo = latitudeTo * rad;
    double lonFrom = longitudeFrom * rad, latFrom = latitudeFrom * rad;
    if (lonTo < 0)
        lonTo += 2 * Pi;
    if (lonFrom < 0)
        lonFrom += 2 * Pi;
    const double a = ArcCosClamped(std::sin(latTo) * std::sin(latFrom) +
                                   std::cos(latTo) * std::cos(latFrom) * std::cos(lonTo - lonFrom));
    double d = std::sin(latTo) - std::sin(latFrom) * std::cos(a);
    const double divisor = std::cos(latFrom) * std::sin(a);
    if (divisor != 0)
        d /= divisor;
    const double h = ArcCosClamped(d);
    const double delta = lonTo - lonFrom;
    double result;
    // The shorter way may cross Greenwich. From 350 to 10 delta is -340, outside -180 to 0, so the
    // target lies east and h stands; from 10 to 350 delta is 340 and h is mirrored.
    if (lonFrom <= Pi)
        result = (delta >= 0 && delta <= Pi) ? h : 2 * Pi - h;
    else
        result = (delta > -Pi && delta < 0) ? 2 * Pi - h : h;
    distance = int(a / rad * KmPerDegree + 0.5);
    heading = result / rad;
}

double ParseDMS(const QString &text)
{
    // The sign is taken from the text because a degree part of "-0" would not carry it over to the
    // minutes: "-0:30" gives -0.5.
    const double sign = text.startsWith(QLatin1Char('-')) ? -1.0 : 1.0;
    const QStringList parts = text.split(QLatin1Char(':'));
    double value = leadingNumber(parts.at(0));
    double scale = 1;
    for (int i = 1; i < parts.size(); ++i) {
        scale *= 60;
        value += sign * leadingNumber(parts.at(i)) / scale;
    }
    return value;
}

void ParseDMSPosition(const QString &text, double &longitude, double &latitude, bool &ok)
{
    ok = false;
    if (text.size() > 20)
        return;
    // The text is reduced to a pattern with V for a sign and one Z for each run of digits, so nine
    // patterns suffice. "8:30/-50" becomes Z:Z/VZ and, with the missing first sign supplied,
    // VZ:Z/VZ. Any other character becomes a question mark, which no pattern contains.
    QString shape;
    for (QChar ch : text) {
        if (ch == QLatin1Char('+') || ch == QLatin1Char('-'))
            shape += QLatin1Char('V');
        else if (ch == QLatin1Char('/') || ch == QLatin1Char(':'))
            shape += ch;
        else if (ch.unicode() >= '0' && ch.unicode() <= '9') {
            if (!shape.endsWith(QLatin1Char('Z')))
                shape += QLatin1Char('Z');
        } else
            shape += QLatin1Char('?');
    }
    if (shape.startsWith(QLatin1Char('Z')))
        shape.prepend(QLatin1Char('V'));
    const int slash = int(shape.indexOf(QLatin1Char('/')));
    if (slash >= 0 && slash + 1 < shape.size() && shape.at(slash + 1) == QLatin1Char('Z'))
        shape.insert(slash + 1, QLatin1Char('V'));
    static const QStringList accepted = {
        QStringLiteral("VZ:Z:Z/VZ:Z:Z"), QStringLiteral("VZ:Z:Z/VZ:Z"), QStringLiteral("VZ:Z:Z/VZ"),
        QStringLiteral("VZ:Z/VZ:Z:Z"),   QStringLiteral("VZ:Z/VZ:Z"),   QStringLiteral("VZ:Z/VZ"),
        QStringLiteral("VZ/VZ:Z:Z"),     QStringLiteral("VZ/VZ:Z"),     QStringLiteral("VZ/VZ")};
    if (!accepted.contains(shape))
        return;
    const int cut = int(text.indexOf(QLatin1Char('/')));
    double lon = ParseDMS(text.left(cut));
    const double lat = ParseDMS(text.mid(cut + 1));
    if (lat < -90 || lat > 90)
        return;
    if (lon > 180)
        lon -= 360;
    if (lon < -180 || lon > 180)
        return;
    longitude = lon;
    latitude = lat;
    ok = true;
}

void ParsePosition(const QString &text, double &longitude, double &latitude, bool &ok)
{
    ok = false;
    if (text.isEmpty())
        return;
    const QChar first = text.at(0);
    const bool numeric = first == QLatin1Char('+') || first == QLatin1Char('-') ||
                         (first.unicode() >= '0' && first.unicode() <= '9');
    // A point anywhere selects plain decimal degrees, so d:m:s text with a decimal fraction ends
    // here with ok false.
    if (numeric && text.contains(QLatin1Char('.'))) {
        const int slash = int(text.indexOf(QLatin1Char('/')));
        if (slash < 0)
            return;
        bool okLon = false, okLat = false;
        const double lon = text.left(slash).trimmed().left(15).toDouble(&okLon);
        const double lat = text.mid(slash + 1).trimmed().left(15).toDouble(&okLat);
        if (!okLon || !okLat)
            return;
        longitude = lon;
        latitude = lat;
        ok = true;
        return;
    }
    if (numeric) {
        ParseDMSPosition(text, longitude, latitude, ok);
        return;
    }
    // Valid locators of both kinds begin with a letter. Their longitude is handed out in 0 to 360,
    // unlike that of LocatorToPosition.
    QString locator;
    const int kind = NormaliseLocator(text, locator);
    if (kind == 5 || kind == 7)
        QRAToPosition(locator, longitude, latitude);
    else if (kind == 6)
        MaidenheadToPosition(locator, longitude, latitude);
    else
        return;
    ok = true;
}
