#include "core/base/settings_file.h"

#include "core/base/program_environment.h"
#include "core/base/short_strings.h"
#include "core/base/text_fields.h"
#include "core/base/tk_lists.h"
#include "platform/profile/profile_file.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QPalette>
#include <cmath>
#include <limits>

namespace {

constexpr int kMaxName = 80;
constexpr int kMaxValue = 255;
constexpr int kMaxDefault = 80;

QString name80(const QString &name)
{
    return name.trimmed().left(kMaxName);
}

// Trims blanks and control characters at both ends.
QString trimControls(const QString &text)
{
    qsizetype b = 0, e = text.size();
    while (b < e && text.at(b) <= QLatin1Char(' '))
        ++b;
    while (e > b && text.at(e - 1) <= QLatin1Char(' '))
        --e;
    return text.mid(b, e - b);
}

// Decimal with optional sign, or hexadecimal after "0x"/"$" (up to 8 digits, as 32 bits).
bool parseInteger(const QString &text, qint32 &out)
{
    QStringView t(text);
    QStringView hex;
    if (t.size() > 2 && (t.startsWith(QLatin1String("0x")) || t.startsWith(QLatin1String("0X"))))
        hex = t.mid(2);
    else if (t.size() > 1 && t.startsWith(QLatin1Char('$')))
        hex = t.mid(1);
    if (!hex.isNull()) {
        while (hex.size() > 1 && hex.startsWith(QLatin1Char('0')))
            hex = hex.mid(1);
        if (hex.size() > 8)
            return false;
        bool ok = false;
        const quint32 v = hex.toUInt(&ok, 16);
        if (!ok)
            return false;
        out = static_cast<qint32>(v);
        return true;
    }
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t.at(i) == QLatin1Char('+') || t.at(i) == QLatin1Char('-')))
        negative = t.at(i++) == QLatin1Char('-');
    if (i == t.size())
        return false;
    qint64 v = 0;
    for (; i < t.size(); ++i) {
        const char16_t c = t.at(i).unicode();
        if (c < u'0' || c > u'9')
            return false;
        v = v * 10 + (c - u'0');
        if (v > qint64(std::numeric_limits<qint32>::max()) + 1)
            return false;
    }
    if (negative)
        v = -v;
    if (v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
        return false;
    out = static_cast<qint32>(v);
    return true;
}

std::unique_ptr<TTNKINI> &settingsInstance()
{
    static std::unique_ptr<TTNKINI> instance;
    return instance;
}

TTNKINI &madeSettings()
{
    auto &instance = settingsInstance();
    if (!instance)
        instance = std::make_unique<TTNKINI>();
    return *instance;
}

} // namespace

// ---------------------------------------------------------------------------

QString ProgramDirectory()
{
    return ProgramDir();
}

QString &SettingsIniOverride()
{
    static QString name;
    return name;
}

QString DefaultIniFileName()
{
    if (!SettingsIniOverride().isEmpty())
        return SettingsIniOverride();
    return ProgramDirectory() + QStringLiteral("TARNWIK5.INI");
}

TTNKINI::TTNKINI() : TTNKINI(DefaultIniFileName()) {}

TTNKINI::TTNKINI(const QString &fileName)
    : m_fileName(QFileInfo(fileName).absoluteFilePath()),
      m_file(std::make_unique<tnk::profile::ProfileFile>(m_fileName))
{
}

TTNKINI::~TTNKINI() = default;

void TTNKINI::WriteString(const QString &section, const QString &key, const QString &value)
{
    m_file->WriteString(name80(section), name80(key), value.left(kMaxValue));
}

QString TTNKINI::ReadString(const QString &section, const QString &key, const QString &def) const
{
    const auto value = m_file->Value(name80(section), name80(key));
    return value ? value->left(kMaxValue) : def.left(kMaxDefault);
}

void TTNKINI::WriteInteger(const QString &section, const QString &key, qint32 value)
{
    WriteString(section, key, QString::number(value));
}

qint32 TTNKINI::ReadInteger(const QString &section, const QString &key, qint32 def) const
{
    const auto value = m_file->Value(name80(section), name80(key));
    qint32 result = def;
    if (value && parseInteger(value->left(kMaxValue), result))
        return result;
    return def;
}

void TTNKINI::WriteFloat(const QString &section, const QString &key, double value)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    WriteString(section, key, locale.toString(value, 'g', 15));
}

double TTNKINI::ReadFloat(const QString &section, const QString &key, double def) const
{
    QString text = ReadString(section, key, QString());
    if (text.isEmpty())
        return def;
    QLocale locale;
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    const QString sep = locale.decimalPoint();
    const QString other = sep == QLatin1String(",") ? QStringLiteral(".") : QStringLiteral(",");
    if (!text.contains(sep)) {
        const qsizetype at = text.indexOf(other);
        if (at >= 0)
            text.replace(at, other.size(), sep);
    }
    bool ok = false;
    const double v = locale.toDouble(text, &ok);
    return ok && std::isfinite(v) ? v : def;
}

void TTNKINI::WriteBool(const QString &section, const QString &key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TTNKINI::ReadBool(const QString &section, const QString &key) const
{
    return ReadString(section, key, QString()) == QLatin1String("1");
}

bool TTNKINI::ReadBoolDef(const QString &section, const QString &key, bool def) const
{
    const QString value = ReadString(section, key, QString());
    if (value.isEmpty())
        return def;
    return value == QLatin1String("1");
}

namespace {

// The entries of a list of lines as WriteStrings writes them.
QList<QPair<QString, QString>> entriesOfLines(const QStringList &lines)
{
    QList<QPair<QString, QString>> entries;
    entries.reserve(lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            entries.append({QString::number(i), line.left(kMaxValue)});
        else
            entries.append({name80(trimControls(line.left(eq))), line.mid(eq + 1).left(kMaxValue).trimmed()});
    }
    return entries;
}

} // namespace

void TTNKINI::WriteStrings(const QString &section, const QStringList &lines)
{
    // One write for the whole list: a kill or a full disk leaves the section as it was or as it is meant.
    if (!lines.isEmpty())
        m_file->WriteEntries(name80(section), entriesOfLines(lines));
}

void TTNKINI::ReplaceSection(const QString &section, const QStringList &lines)
{
    m_file->ReplaceSection(name80(section), entriesOfLines(lines));
}

void TTNKINI::ReadSectionValues(const QString &section, QStringList *list) const
{
    if (!list)
        return;
    list->clear();
    for (const auto &entry : m_file->Entries(name80(section)))
        list->append(entry.first + QLatin1Char('=') + entry.second);
}

void TTNKINI::ReadValueList(const QString &section, TTKStringlist *list) const
{
    if (!list)
        return;
    for (const auto &entry : m_file->Entries(name80(section)))
        list->Add(entry.second.left(kMaxValue));
}

QStringList TTNKINI::ReadSection(const QString &section) const
{
    return m_file->Keys(name80(section));
}

QStringList TTNKINI::ReadSections() const
{
    return m_file->Sections();
}

bool TTNKINI::ValueExists(const QString &section, const QString &key) const
{
    return m_file->Value(name80(section), name80(key)).has_value();
}

void TTNKINI::DeleteKey(const QString &section, const QString &key)
{
    m_file->DeleteKey(name80(section), name80(key));
}

void TTNKINI::EraseSection(const QString &section)
{
    m_file->EraseSection(name80(section));
}

bool TTNKINI::SectionExists(const QString &section) const
{
    return m_file->SectionExists(name80(section));
}

TPrivateINI::TPrivateINI(const QString &fileName) : TTNKINI(ProgramDirectory() + fileName) {}

TSpecialINI::TSpecialINI(const QString &path) : TTNKINI(path) {}

TTNKINI &SettingsIni()
{
    return madeSettings();
}

bool EnsureSettingsIni()
{
    madeSettings();
    return settingsInstance() != nullptr;
}

void ResetSettingsIni()
{
    settingsInstance().reset();
}

// ---------------------------------------------------------------------------
// Fonts and colours

namespace {

// Font heights are stored at 96 dots per inch.
constexpr double kDpi = 96.0;

QPalette::ColorRole systemColorRole(int index)
{
    switch (index) {
    case 0:  // scroll bar
    case 15: // button face
    case 22: // 3D light
        return QPalette::Button;
    case 5: // window
        return QPalette::Base;
    case 4: // menu
    case 1: // desktop
    case 2: // active caption
    case 3: // inactive caption
        return QPalette::Window;
    case 6:  // window frame
    case 16: // button shadow
        return QPalette::Dark;
    case 8: // window text
    case 7: // menu text
        return QPalette::Text;
    case 9: // caption text
        return QPalette::WindowText;
    case 13: // highlight
        return QPalette::Highlight;
    case 14: // highlight text
        return QPalette::HighlightedText;
    case 17: // grey text
        return QPalette::PlaceholderText;
    case 18: // button text
        return QPalette::ButtonText;
    case 20: // button highlight
        return QPalette::Light;
    case 21: // 3D dark shadow
        return QPalette::Shadow;
    case 23: // info text
        return QPalette::ToolTipText;
    case 24: // info background
        return QPalette::ToolTipBase;
    default:
        return QPalette::Window;
    }
}

} // namespace

QColor TColorToQColor(qint32 color)
{
    if (color < 0)
        return QGuiApplication::palette().color(systemColorRole(color & 0xFF));
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

qint32 QColorToTColor(const QColor &color)
{
    const QColor c = color.toRgb();
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

QString FontToString(const QFont &font, const QColor &color)
{
    const int style = (font.bold() ? 1 : 0) | (font.italic() ? 2 : 0) | (font.underline() ? 4 : 0) |
                      (font.strikeOut() ? 8 : 0);
    const int pitch = font.fixedPitch() ? 2 : 0;
    int size, height;
    if (font.pixelSize() > 0) {
        height = -font.pixelSize();
        size = int(std::lround(font.pixelSize() * 72.0 / kDpi));
    } else {
        size = int(std::lround(font.pointSizeF()));
        height = -int(std::lround(font.pointSizeF() * kDpi / 72.0));
    }
    return QStringLiteral("%1,%2,%3,%4,%5,%6")
        .arg(style)
        .arg(pitch)
        .arg(size)
        .arg(height)
        .arg(QColorToTColor(color))
        .arg(font.family());
}

QFont &FontFromString(const QString &text, QFont &font, QColor *color)
{
    if (text.isEmpty() || CountWords(text, QStringLiteral(",")) != 6)
        return font;
    int field[6] = {};
    for (int n = 1; n <= 5; ++n)
        field[n] = StrToIntLoose(NthWord(n, text, QStringLiteral(",")));
    QFont f = font;
    f.setFixedPitch(field[2] == 2);
    if (field[3] > 0)
        f.setPointSize(field[3]);
    if (field[4] != 0)
        f.setPixelSize(std::abs(field[4]));
    f.setFamily(NthWord(6, text, QStringLiteral(",")).trimmed());
    const int style = field[1] > 0 ? field[1] : 0;
    f.setBold(style & 1);
    f.setItalic(style & 2);
    f.setUnderline(style & 4);
    f.setStrikeOut(style & 8);
    font = f;
    if (color)
        *color = TColorToQColor(field[5]);
    return font;
}
