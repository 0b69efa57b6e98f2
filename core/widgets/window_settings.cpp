/*
 * Keeps a window's settings section as name=value lines in memory and moves them to and from the
 * shared settings file. The section name is worked out from the chosen section and the owner's
 * class, or from the group for the desktop variant, and the reading and writing methods go through
 * that virtual choice. The typed getters and setters work on the lines in memory alone, so a
 * changed value reaches the file only with WriteIni or WriteValues. Window places, descriptions
 * and statistic colours are written to the file directly.
 */
#include "core/widgets/window_settings.h"

#include "core/base/exceptions.h"
#include "core/base/settings_file.h"
#include "core/base/text_fields.h"
#include "core/widgets/window_pos.h"

#include <QWidget>

namespace {

const QString kFormClass = QStringLiteral("FormClass");
const QString kFormFont = QStringLiteral("FormFont");
const QString kWindowPos = QStringLiteral("WindowPos");
const QString kDefault = QStringLiteral("Default");

// Returns the first line whose name matches, ignoring case, or -1. A line without "=" counts as a
// name as a whole.
int indexOfName(const QStringList &lines, const QString &name)
{
    for (int i = 0; i < lines.size(); ++i) {
        const int eq = lines[i].indexOf(QLatin1Char('='));
        const QString key = eq < 0 ? lines[i] : lines[i].left(eq);
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString colorSection(const QString &prefix)
{
    return prefix.isEmpty() ? QStringLiteral("Statistic_Colors")
                            : prefix + QStringLiteral("_Statistic_Colors");
}

// The twelve colour keys with their places in the record, in the order they are written.
struct ColorKey {
    const char *key;
    qint32 TStatusColors::*field;
    // True where a stored 0 means "not set" and gives way to the default background.
    bool background;
};
const ColorKey kColorKeys[] = {
    {"Needed_ColorB", &TStatusColors::NeededBackground, true},
    {"Needed_ColorF", &TStatusColors::NeededFont, false},
    {"Worked_ColorB", &TStatusColors::WorkedBackground, true},
    {"Worked_ColorF", &TStatusColors::WorkedFont, false},
    {"Confirmed_ColorB", &TStatusColors::ConfirmedBackground, true},
    {"Confirmed_ColorF", &TStatusColors::ConfirmedFont, false},
    {"Selected_ColorB", &TStatusColors::SelectedBackground, true},
    {"Selected_ColorF", &TStatusColors::SelectedFont, false},
    {"New_ColorB", &TStatusColors::NewBackground, true},
    {"New_ColorF", &TStatusColors::NewFont, false},
    {"Not Needed_ColorB", &TStatusColors::NotNeededBackground, false}, // 0 is a valid choice here
    {"Not Needed_ColorF", &TStatusColors::NotNeededFont, false},
};

// Windows colour numbers hold blue, green, red from the high byte down, so 0x0000FF is red and
// 0xFF0000 is blue. Fields not named here get 0, which is black.
qint32 defaultBackground(qint32 TStatusColors::*field)
{
    if (field == &TStatusColors::NeededBackground)
        return 0x0000FF;
    if (field == &TStatusColors::WorkedBackground)
        return 0xFF0000;
    if (field == &TStatusColors::ConfirmedBackground)
        return clBtnFace;
    if (field == &TStatusColors::SelectedBackground)
        return 0x008000;
    if (field == &TStatusColors::NewBackground)
        return 0x00FFFF;
    return 0;
}

} // namespace

QString FormClassName(const QObject *form)
{
    if (!form)
        return QString();
    return form->objectName().isEmpty() ? QString::fromLatin1(form->metaObject()->className())
                                        : form->objectName();
}

TFormINI::TFormINI(QObject *owner) : QObject(owner), m_owner(owner)
{
    // The methods below use SettingsIni() without further checks, so the settings are made ready
    // here.
    EnsureSettingsIni();
}

TFormINI::~TFormINI() = default;

QString TFormINI::OwnerClassName() const
{
    return FormClassName(m_owner);
}

QString TFormINI::GetSection() const
{
    // For an owner class "TLogForm", "Default" becomes "TLogForm_Default", while any other section
    // name is used unchanged. The result is never empty here, but the desktop override can return
    // an empty name, which is what the tests in ReadIni, WriteIni and EraseIni catch.
    const QString s = m_section == kDefault ? OwnerClassName() + QLatin1Char('_') + m_section : m_section;
    return s.isEmpty() ? QStringLiteral("N0Section") : s;
}

QString TFormINI::DefaultSection() const
{
    return OwnerClassName() + QLatin1Char('_') + m_section;
}

bool TFormINI::IsStandardSection() const
{
    // "Default" may stand anywhere in the name but must match in case; "Standard_LogView" matches
    // in any case. Such sections get no description and no entry under the group.
    return m_section.contains(kDefault, Qt::CaseSensitive) ||
           m_section.compare(QStringLiteral("Standard_LogView"), Qt::CaseInsensitive) == 0;
}

void TFormINI::ReadIni()
{
    const QString section = GetSection();
    if (section.isEmpty())
        return;
    m_loadedSection = section;
    SettingsIni().ReadSectionValues(section, &m_values);
}

QString TFormINI::LoadedSection() const
{
    return m_loadedSection.isEmpty() ? QStringLiteral("NoSection") : m_loadedSection;
}

void TFormINI::WriteValues(const QString &section)
{
    const QString s = section.isEmpty() ? GetSection() : section;
    // Writes the lines as they stand, without renewing font, class and position as WriteIni does.
    SettingsIni().WriteStrings(s, m_values);
}

void TFormINI::WriteIni(const QString &section)
{
    const QString s = section.isEmpty() ? GetSection() : section;
    if (s.isEmpty())
        return;
    // An owner that is not a widget has no font or place, so those two lines are left as they are.
    auto *window = qobject_cast<QWidget *>(m_owner);
    if (window)
        SetValue(kFormFont, FontToString(window));
    SetValue(kFormClass, OwnerClassName());
    if (window)
        SetValue(kWindowPos, WindowPosString(window)); // a stale position must not survive
    SettingsIni().ReplaceSection(s, m_values);
}

void TFormINI::EraseIni()
{
    const QString section = GetSection();
    if (section.isEmpty())
        return;
    m_values.clear();
    // A layout is listed in the group's section under its own section name, so that entry goes
    // along with the section.
    if (!IsStandardSection())
        SettingsIni().DeleteKey(m_group, section);
    SettingsIni().EraseSection(section);
}

void TFormINI::Setdescription(const QString &text)
{
    // The group's section holds one entry per layout: the section name as key, the description as
    // value, cut to 255 characters.
    if (!IsStandardSection())
        SettingsIni().WriteString(m_group, LoadedSection(), text.left(255));
}

QString TFormINI::Getdescription() const
{
    return SettingsIni().ReadString(m_group, LoadedSection());
}

QString TFormINI::NewGroupSection() const
{
    // With "Log1" and "Log2" present, the group "Log" gives "Log3". The name is not reserved:
    // until something is written to that section, the next call returns it again.
    for (int n = 1; n <= 999; ++n) {
        const QString name = m_group + QString::number(n);
        if (!SettingsIni().SectionExists(name))
            return name;
    }
    throw TNKException(
        QStringLiteral("Keine freie Konfiguration in der Gruppe %1 (1 bis 999 belegt)").arg(m_group));
}

QString TFormINI::GetValue(const QString &name) const
{
    const int i = indexOfName(m_values, name);
    // The value starts after the first "=", so it may contain more of them. For a line without
    // one, indexOf gives -1 and the whole line is returned.
    return i < 0 ? QString() : m_values[i].mid(m_values[i].indexOf(QLatin1Char('=')) + 1);
}

void TFormINI::SetValue(const QString &name, const QString &value)
{
    const int i = indexOfName(m_values, name);
    // An empty value removes the line, so GetValue cannot tell an empty setting from a missing
    // one. A changed value keeps its position in the list.
    if (value.isEmpty()) {
        if (i >= 0)
            m_values.removeAt(i);
        return;
    }
    const QString line = name + QLatin1Char('=') + value;
    if (i >= 0)
        m_values[i] = line;
    else
        m_values.append(line);
}

QString TFormINI::ReadString(const QString &name, const QString &def) const
{
    const QString v = GetValue(name).left(255);
    return v.isEmpty() ? def : v;
}

void TFormINI::WriteString(const QString &name, const QString &value, const QString &fallback)
{
    // If value and fallback are both empty, the line is removed.
    SetValue(name, (value.isEmpty() ? fallback : value).left(255));
}

bool TFormINI::ReadBool(const QString &name, bool def) const
{
    const QString v = GetValue(name);
    // Only "1" is true; any other text, even "true", reads as false, and def applies only when
    // nothing is stored.
    return v.isEmpty() ? def : v == QLatin1String("1");
}

void TFormINI::WriteBool(const QString &name, bool value)
{
    SetValue(name, value ? QStringLiteral("1") : QStringLiteral("0"));
}

qint32 TFormINI::ReadInteger(const QString &name, qint32 def) const
{
    const QString v = GetValue(name);
    // def stands in for a missing value only; text that is present goes to StrToIntLoose, whatever
    // it contains.
    return v.isEmpty() ? def : StrToIntLoose(v.left(32));
}

void TFormINI::WriteInteger(const QString &name, qint32 value)
{
    SetValue(name, QString::number(value));
}

QFont &TFormINI::ReadFont(const QString &name, QFont &font) const
{
    return FontFromString(GetValue(name), font);
}

void TFormINI::WriteFont(const QString &name, const QFont &font)
{
    SetValue(name, FontToString(font));
}

void TFormINI::RestoreWindowPos(QWidget *form)
{
    // The place and the font the window was left with come back together; a window that never read
    // its section takes both from the file.
    QString font = GetValue(kFormFont);
    if (font.isEmpty())
        font = SettingsIni().ReadString(GetSection(), kFormFont);
    FontFromString(font, form);
    // The place in memory comes first, as with the font; the file is asked only when there is
    // none.
    const QString pos = GetValue(kWindowPos);
    if (!pos.isEmpty())
        ApplyWindowPos(form, pos);
    else
        LoadWindowPos(form, GetSection());
}

void TFormINI::StoreWindowPos(QWidget *form)
{
    const QString pos = WindowPosString(form);
    // Stored in memory too, so that a later WriteValues does not put an older place back into the
    // file.
    SetValue(kWindowPos, pos);
    SettingsIni().WriteString(GetSection(), kWindowPos, pos);
}

void TFormINI::ReadStatisticColors(TStatusColors &colors, const QString &prefix)
{
    const QString section = colorSection(prefix);
    for (const ColorKey &k : kColorKeys) {
        // The lines in memory supply starting values for ten of the twelve colours.
        if (k.field == &TStatusColors::NotNeededBackground || k.field == &TStatusColors::NotNeededFont)
            continue; // the caller's values stay
        colors.*k.field =
            ReadColor(QString::fromLatin1(k.key), k.background ? defaultBackground(k.field) : 0);
    }
    TTNKINI &ini = SettingsIni();
    // The first read of a missing colour section creates it from the starting values, so the loop
    // below finds entries to read.
    if (!ini.SectionExists(section))
        WriteStatisticColors(colors, prefix);
    for (const ColorKey &k : kColorKeys) {
        qint32 value = ini.ReadInteger(section, QString::fromLatin1(k.key), colors.*k.field);
        // A background of 0 is taken as not set: a stored 0 for New_ColorB comes back as 0x00FFFF.
        // Font colours keep their 0.
        if (k.background && value == 0)
            value = defaultBackground(k.field);
        colors.*k.field = value;
    }
}

void TFormINI::WriteStatisticColors(const TStatusColors &colors, const QString &prefix)
{
    const QString section = colorSection(prefix);
    TTNKINI &ini = SettingsIni();
    for (const ColorKey &k : kColorKeys)
        ini.WriteInteger(section, QString::fromLatin1(k.key), colors.*k.field);
}

QString TDeskTopINI::GetSection() const
{
    // The group takes the place of the class name: group "Desk" with "Default" gives
    // "Desk_Default". There is no substitute for an empty section name.
    return m_section == kDefault ? m_group + QLatin1Char('_') + m_section : m_section;
}

QString TDeskTopINI::DefaultSection() const
{
    return m_group + QStringLiteral("_Default");
}

void TDeskTopINI::Setdescription(const QString &text)
{
    if (!IsStandardSection())
        SettingsIni().WriteString(m_group, GetSection(), text.left(255));
}

void TDeskTopINI::WriteIni(const QString &section)
{
    const QString erased = section.isEmpty() ? GetSection() : section;
    SetValue(kFormClass, OwnerClassName());
    // Saving under its own name, in any case, replaces that section. Given another name, that
    // section is erased and the lines still go to the desktop's own section. Font and position are
    // not renewed here.
    if (erased.compare(GetSection(), Qt::CaseInsensitive) == 0) {
        SettingsIni().ReplaceSection(erased, m_values);
        return;
    }
    SettingsIni().EraseSection(erased);
    WriteValues(GetSection());
}
