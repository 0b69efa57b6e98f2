#pragma once

// Printing the grid of a log view: two page styles (portrait and "Landscape") kept in
// TabPrintStyles.ini of the program folder, and the grid drawn page by page, scaled to the page width.

#include <QFont>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QSizeF>
#include <QString>
#include <vector>

class QPrinter;

namespace tnk::grid {
class TGridModel;
}

struct TGridPrintStyle {
    QString Name;
    QString Caption;
    QPageSize PageSize = QPageSize(QSizeF(215.9, 279.4), QPageSize::Millimeter);
    QPageLayout::Orientation Orientation = QPageLayout::Portrait;
    double HeaderFooterMM = 6.35;
    QFont HeaderFont = QFont(QStringLiteral("Tahoma"));
};

struct TGridPrintSettings {
    std::vector<TGridPrintStyle> Styles;
    QString CurrentStyle;
    // The grid link's page.
    QPageSize PageSize = QPageSize(QSizeF(210, 297), QPageSize::Millimeter);
    QMarginsF MarginsMM = QMarginsF(12.7, 12.7, 12.7, 12.7);
    QFont TitleFont;
    QFont TextFont;
    QString Title = QStringLiteral("Testprintout");

    const TGridPrintStyle *Current() const;
};

// The built-in styles and fonts.
TGridPrintSettings DefaultGridPrintSettings();
QString GridPrintStylesFile();
// The stored settings; the defaults where the file has none.
TGridPrintSettings LoadGridPrintSettings(const QString &file);
void SaveGridPrintSettings(const TGridPrintSettings &settings, const QString &file);

// The printer set up for the settings' current style.
void SetupPrinter(QPrinter &printer, const TGridPrintSettings &settings);
// Draws every data row of the grid (column captions on each page); the number of pages.
int PrintGrid(QPrinter &printer, const tnk::grid::TGridModel &grid, const TGridPrintSettings &settings);
