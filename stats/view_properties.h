#pragma once

// How the nine statistic status codes are drawn: text, background colour, font and image per index,
// and the view switches, kept in the settings section "StatisticProperties".

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>

#include <array>
#include <vector>

class TTNKINI;

struct TStatisticViewProperty {
    qint32 ImageIndex = -1; // choosable image, -1 none
    QString ImageFile;
    QFont Font;
    QColor FontColor;
    qint32 Color = 0; // 0x00BBGGRR; 0 the index's default
    QString Text;     // empty: the index's default
    TStatisticViewProperty();
};

class TStatisticViewPropertieList {
public:
    static constexpr int Count = 9;

    bool UseText = true;
    bool UseColor = false;
    qint32 ColWidth = 16;

    qint32 ImageIndex(int index) const;
    void SetImageIndex(int index, qint32 value);
    QString ImageFile(int index) const;
    void SetImageFile(int index, const QString &value);
    QString Text(int index) const;
    void SetText(int index, const QString &value);
    QFont Font(int index) const;
    QColor FontColor(int index) const;
    void SetFont(int index, const QFont &font, const QColor &color);
    qint32 Color(int index) const;
    void SetColor(int index, qint32 value);

    void Assign(const TStatisticViewPropertieList &source) { *this = source; }
    void ReadSettings(const TTNKINI &ini);
    void WriteSettings(TTNKINI &ini) const;
    // Puts the images in force into images: an existing image file (".bmp" read as bitmap, anything
    // else as icon), else the chosen image of selection; without either the image stays. A file that
    // does not load is skipped.
    void LoadImages(std::array<QImage, 9> &images, const std::vector<QImage> &selection) const;

    static QString DefaultText(int index);
    static qint32 DefaultColor(int index);
    static int StatusIndex(int value);
    static bool IsValidIndex(int index) { return index >= 0 && index < Count; }

private:
    std::array<TStatisticViewProperty, Count> m_items;
};
