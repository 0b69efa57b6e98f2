#include "map/globe_style.h"

namespace {

struct TNamedColor {
    const char *name;
    TColorValue value;
};

constexpr TNamedColor kColors[] = {
    {"clBlack", 0x000000},      {"clMaroon", 0x000080},  {"clGreen", 0x008000}, {"clOlive", 0x008080},
    {"clNavy", 0x800000},       {"clPurple", 0x800080},  {"clTeal", 0x808000},  {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},     {"clRed", 0x0000FF},     {"clLime", 0x00FF00},  {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},       {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00},  {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6}, {"clCream", 0xF0FBFF}, {"clMedGray", 0xA4A0A0},
};

} // namespace

QColor ToQColor(TColorValue value)
{
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

TColorValue FromQColor(const QColor &colour)
{
    return TColorValue(colour.red()) | (TColorValue(colour.green()) << 8) |
           (TColorValue(colour.blue()) << 16);
}

QString ColorToString(TColorValue value)
{
    for (const auto &c : kColors)
        if (c.value == value)
            return QLatin1String(c.name);
    return QStringLiteral("$%1").arg(value, 8, 16, QLatin1Char('0')).toUpper();
}

bool StringToColor(const QString &text, TColorValue &value)
{
    const QString t = text.trimmed();
    for (const auto &c : kColors)
        if (t.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0) {
            value = c.value;
            return true;
        }
    bool ok = false;
    qint64 number = 0;
    if (t.startsWith(QLatin1Char('$')))
        number = t.mid(1).toLongLong(&ok, 16);
    else
        number = t.toLongLong(&ok, 10);
    if (!ok || number < -0x80000000LL || number > 0xFFFFFFFFLL)
        return false;
    value = TColorValue(quint32(number));
    return true;
}
