/*
 * Holds the drawing properties of nine status indexes and moves them to and from the settings, one
 * key per property and index. Empty text and colour 0 stand for "not set", and the getters replace
 * them with the defaults from TStatusCodes. Setters ignore an index out of range, and getters
 * answer it with a neutral value or pass it on to the default. LoadImages then resolves the image
 * file or the chosen image for each index.
 */
#include "stats/view_properties.h"

#include "core/base/settings_file.h"
#include "stats/report_record.h"

#include <QFileInfo>

namespace {

const QString kSection = QStringLiteral("StatisticProperties");

// The index follows the name without padding, so "Color_" and 3 give "Color_3". Reading and
// writing both build their keys here and thus agree.
QString Key(const char *name, int index)
{
    return QString::fromLatin1(name) + QString::number(index);
}

} // namespace

// The remaining members start from their initialisers: no image, colour 0 and empty text, the last
// two being what Color and Text turn into defaults.
TStatisticViewProperty::TStatisticViewProperty()
    : Font(QStringLiteral("MS Sans Serif"), 8), FontColor(Qt::black)
{
}

QString TStatisticViewPropertieList::DefaultText(int index)
{
    return TStatusCodes::DefaultText(index);
}

qint32 TStatisticViewPropertieList::DefaultColor(int index)
{
    return TStatusCodes::DefaultColor(index);
}

int TStatisticViewPropertieList::StatusIndex(int value)
{
    return TStatusCodes::StatusIndex(value);
}

// An index out of range gives -1, the same answer as an entry without a chosen image.
qint32 TStatisticViewPropertieList::ImageIndex(int index) const
{
    return IsValidIndex(index) ? m_items[size_t(index)].ImageIndex : -1;
}

void TStatisticViewPropertieList::SetImageIndex(int index, qint32 value)
{
    if (IsValidIndex(index))
        m_items[size_t(index)].ImageIndex = value;
}

QString TStatisticViewPropertieList::ImageFile(int index) const
{
    return IsValidIndex(index) ? m_items[size_t(index)].ImageFile : QString();
}

void TStatisticViewPropertieList::SetImageFile(int index, const QString &value)
{
    if (IsValidIndex(index))
        m_items[size_t(index)].ImageFile = value;
}

// Setting an empty text therefore brings the default back. An index out of range gives an empty
// string and not a default.
QString TStatisticViewPropertieList::Text(int index) const
{
    if (!IsValidIndex(index))
        return QString();
    const QString &t = m_items[size_t(index)].Text;
    return t.isEmpty() ? DefaultText(index) : t;
}

void TStatisticViewPropertieList::SetText(int index, const QString &value)
{
    if (IsValidIndex(index))
        m_items[size_t(index)].Text = value;
}

QFont TStatisticViewPropertieList::Font(int index) const
{
    return IsValidIndex(index) ? m_items[size_t(index)].Font : QFont();
}

QColor TStatisticViewPropertieList::FontColor(int index) const
{
    return IsValidIndex(index) ? m_items[size_t(index)].FontColor : QColor(Qt::black);
}

// Font and colour are set together, as they also share one settings value.
void TStatisticViewPropertieList::SetFont(int index, const QFont &font, const QColor &color)
{
    if (IsValidIndex(index)) {
        m_items[size_t(index)].Font = font;
        m_items[size_t(index)].FontColor = color;
    }
}

// Since 0 means "not set", storing 0 restores the default instead of giving black. An index out of
// range is handed to DefaultColor unchecked.
qint32 TStatisticViewPropertieList::Color(int index) const
{
    if (!IsValidIndex(index))
        return DefaultColor(index);
    const qint32 c = m_items[size_t(index)].Color;
    return c == 0 ? DefaultColor(index) : c;
}

void TStatisticViewPropertieList::SetColor(int index, qint32 value)
{
    if (IsValidIndex(index))
        m_items[size_t(index)].Color = value;
}

void TStatisticViewPropertieList::ReadSettings(const TTNKINI &ini)
{
    UseText = ini.ReadBoolDef(kSection, QStringLiteral("UseText"), true);
    UseColor = ini.ReadBoolDef(kSection, QStringLiteral("UseColor"), false);
    ColWidth = ini.ReadInteger(kSection, QStringLiteral("ColWidth"), 16);
    for (int i = 0; i < Count; ++i) {
        TStatisticViewProperty &p = m_items[size_t(i)];
        p.ImageIndex = ini.ReadInteger(kSection, Key("ImageIX_", i), -1);
        p.ImageFile = ini.ReadString(kSection, Key("ImageFile_", i));
        // One string carries both the font and its colour, matching what FontToString joins in
        // WriteSettings.
        FontFromString(ini.ReadString(kSection, Key("Font_", i)), p.Font, &p.FontColor);
        p.Text = ini.ReadString(kSection, Key("Text_", i), DefaultText(i));
        p.Color = ini.ReadInteger(kSection, Key("Color_", i), DefaultColor(i));
    }
}

void TStatisticViewPropertieList::WriteSettings(TTNKINI &ini) const
{
    ini.WriteBool(kSection, QStringLiteral("UseText"), UseText);
    ini.WriteBool(kSection, QStringLiteral("UseColor"), UseColor);
    ini.WriteInteger(kSection, QStringLiteral("ColWidth"), ColWidth);
    for (int i = 0; i < Count; ++i) {
        const TStatisticViewProperty &p = m_items[size_t(i)];
        ini.WriteInteger(kSection, Key("ImageIX_", i), p.ImageIndex);
        ini.WriteString(kSection, Key("ImageFile_", i), p.ImageFile);
        ini.WriteString(kSection, Key("Font_", i), FontToString(p.Font, p.FontColor));
        // Text and colour are written through the getters, so an unset colour 0 at index 2 is
        // saved as the value of DefaultColor(2). Read back, it is an explicit colour and no longer
        // follows the default.
        ini.WriteString(kSection, Key("Text_", i), Text(i));
        ini.WriteInteger(kSection, Key("Color_", i), Color(i));
    }
}

void TStatisticViewPropertieList::LoadImages(std::array<QImage, 9> &images,
                                             const std::vector<QImage> &selection) const
{
    for (int i = 0; i < Count; ++i) {
        const TStatisticViewProperty &p = m_items[size_t(i)];
        const QFileInfo file(p.ImageFile);
        // Both the empty name and a path that is no existing file lead to the chosen image.
        if (p.ImageFile.isEmpty() || !file.isFile()) {
            // The saved index may lie beyond the images handed in, for instance 12 with only 10 in
            // selection; the slot then keeps its image.
            if (p.ImageIndex >= 0 && size_t(p.ImageIndex) < selection.size())
                images[size_t(i)] = selection[size_t(p.ImageIndex)];
            continue;
        }
        // Only the part after the last dot counts, in any case: "a.b.BMP" is taken as a bitmap.
        const bool bitmap = file.suffix().compare(QStringLiteral("bmp"), Qt::CaseInsensitive) == 0;
        QImage loaded;
        // Loaded into a local image first, so a failed load cannot wipe the image already in the
        // slot.
        if (loaded.load(p.ImageFile, bitmap ? "BMP" : "ICO"))
            images[size_t(i)] = loaded;
    }
}
