#pragma once

// Named print presets for the statistic printouts: the colours and font size of a printed grid and
// the page style (paper, orientation, margins, header texts). The built-in presets come with the
// program; the operator's own are kept in INI/TNKUserPrintStylesSheets.INI of the program folder.
//
// Use: GetPrintStyleDM().Current() (or Find(name)) gives a preset; ApplyPageStyle puts its paper and
// margins on a printer or PDF writer; PaintPageHeader writes its header texts on a page.

#include <QColor>
#include <QDateTime>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QString>

#include <optional>
#include <vector>

class QPagedPaintDevice;
class QPainter;

struct TPageStyle {
    QString Name = QStringLiteral("Standard");
    QPageSize::PageSizeId PaperSize = QPageSize::A4;
    QPageLayout::Orientation Orientation = QPageLayout::Landscape;
    QMarginsF Margins{12.7, 12.7, 12.7, 12.7}; // millimetres
    double Header = 6.35;                      // millimetres from the paper's top edge
    double Footer = 6.35;                      // millimetres from the paper's bottom edge
    // Fields: [Date Printed], [Time Printed], [Page #], [Pages #], [Page # of Pages #].
    QString HeaderLeft = QStringLiteral("[Date Printed][Time Printed]");
    QString HeaderRight = QStringLiteral("[Page # of Pages #]");

    QPageLayout Layout() const;
    bool operator==(const TPageStyle &) const = default;
};

struct TPrintPreset {
    QString Name;
    bool BuiltIn = false;
    QColor HeaderColor = Qt::lightGray;
    QColor HeaderTextColor = Qt::black;
    QColor ContentColor = Qt::white;
    QColor ContentTextColor = Qt::black;
    QColor GridLineColor = Qt::black;
    int FontSize = 9; // points
    TPageStyle Page;
};

class TPrintStyleDM {
public:
    // Reads the operator's presets from the style-sheet file.
    TPrintStyleDM();

    // INI/TNKUserPrintStylesSheets.INI in the program folder.
    static QString StyleSheetFile();
    // The page styles to choose from: "Standard" (A4 landscape) and "Default Style" (letter landscape).
    static std::vector<TPageStyle> PageStyles();

    // Built-in presets first (an operator's preset of the same name takes the built-in's place).
    const std::vector<TPrintPreset> &Presets() const { return m_presets; }
    // By name, ignoring case; none when unknown.
    const TPrintPreset *Find(const QString &name) const;
    // The chosen preset, "StatisticView" until one is chosen.
    const TPrintPreset &Current() const;
    // false for an unknown name.
    bool SetCurrent(const QString &name);
    // Adds or replaces an operator's preset and writes the file.
    void SetPreset(TPrintPreset preset);
    // Removes an operator's preset (a built-in one of that name comes back); false when there is none.
    bool RemovePreset(const QString &name);
    // The operator's presets.
    std::vector<const TPrintPreset *> UserStyleSheets() const;

    // Writes the operator's presets and the chosen name; throws tnk::profile::WriteError.
    void Save() const;

private:
    void Load();
    std::vector<TPrintPreset> m_presets;
    QString m_current;
};

// One printout of a window (a grid of it) with its own storage file in the folder INI of the program
// folder: the preset chosen for it and the page set up for it.
struct TPrintLink {
    QString StorageFile;
    // Empty: the chosen preset of GetPrintStyleDM.
    QString PresetName;
    // None: the preset's page style.
    std::optional<TPageStyle> Page;

    // ProgramDir()/INI/<fileName>, read when it exists.
    static TPrintLink Open(const QString &fileName);
    // Throws tnk::profile::WriteError.
    void Save() const;
    // The preset to print with: the chosen one (the data module's when the name is unknown) on the
    // page set up for the link.
    TPrintPreset Effective() const;
};

TPrintStyleDM &GetPrintStyleDM();
// The next use reads the file again (tests, another program folder).
void FreePrintStyleDM();

// Gives the device the style's paper, orientation and margins.
void ApplyPageStyle(const TPageStyle &style, QPagedPaintDevice &device);
// Sets the style's page on the device with the whole paper paintable (the header lies inside the top
// margin) and begins painting. content: the paper less the margins, in device pixels; resolution: the
// device's pixels per inch. False when the device refuses the page or the painter.
bool BeginStylePage(const TPageStyle &style, QPagedPaintDevice &device, QPainter &painter, QRect &content,
                    int &resolution);
// A header text with its fields filled in.
QString ExpandPageFields(const QString &text, const QDateTime &printed, int page, int pages);
// Writes the style's header texts above the top margin. The painter works in the device's pixels with
// the origin at the paper's corner; resolution is the device's pixels per inch.
void PaintPageHeader(QPainter &painter, const TPageStyle &style, int resolution, const QDateTime &printed,
                     int page, int pages, const QColor &color = Qt::black);
