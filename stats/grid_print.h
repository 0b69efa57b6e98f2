#pragma once

// Prints what a grid shows: the rows of its item model with the column widths of the view, the
// header in one line or, where columns carry the caption of an outer group, in two. Used for the
// printouts of the statistic windows, whose models are the grids' own.

#include "stats/print_presets.h"

#include <QDateTime>
#include <QSize>

#include <functional>
#include <vector>

class QAbstractItemModel;
class QPagedPaintDevice;
class QPaintDevice;
class QPainter;

// The caption of a column's outer group (the upper header line).
constexpr int kBandCaptionRole = Qt::UserRole + 1;
// The status value of a statistic cell (-1 none).
constexpr int kStatusValueRole = Qt::UserRole + 2;

struct TGridPrintOptions {
    // Screen widths (96 dots per inch) of the model's columns; a missing or non-positive width
    // hides the column.
    std::vector<int> ColumnWidths;
    // Cells print with the background, text colour and font the model gives them; otherwise in the
    // preset's content colours and font.
    bool CellColors = false;
    QDateTime Printed = QDateTime::currentDateTime();
};

// One page of the printout, pages counted from 1: the rows [FirstRow, EndRow) of the model.
struct TGridPage {
    int FirstRow = 0;
    int EndRow = 0;
};

// Reads the model while it lays out and paints: the model must outlive the printer.
class TGridPrinter {
public:
    TGridPrinter(const QAbstractItemModel &model, const TPrintPreset &preset, TGridPrintOptions options);

    // Lays the rows out on pages of the size (device pixels inside the margins) of the device. A
    // column is at least as wide as its widest cell; a column caption under an outer group that does
    // not fit stands upright. Columns wider than the page together are scaled down to its width.
    void Layout(QSize page, const QPaintDevice &device);
    const std::vector<TGridPage> &Pages() const { return m_pages; }
    // Paints one page with its top left corner at the painter's origin.
    void PaintPage(QPainter &painter, int page) const;

private:
    int HeaderHeight() const;
    // The run of printed columns from i under one outer caption: its end, its caption and its width.
    size_t OuterRun(size_t i, QString &outer, int &span) const;
    QFont BaseFont() const;
    const QAbstractItemModel &m_model;
    TPrintPreset m_preset;
    TGridPrintOptions m_options;
    std::vector<int> m_columns; // the printed columns
    std::vector<int> m_widths;  // their device widths before scaling
    std::vector<int> m_rowHeights;
    std::vector<bool> m_upright; // captions standing upright
    std::vector<TGridPage> m_pages;
    bool m_twoLines = false;
    int m_lineHeight = 0;
    int m_captionHeight = 0; // the line of the columns' own captions
    int m_dpi = 96;
    double m_scale = 1;
};

// The whole printout onto a printer or PDF writer with the preset's page style (paper, margins,
// header texts above the top margin on every page). The number of pages printed, 0 when the device
// did not start.
int PrintGrid(const QAbstractItemModel &model, QPagedPaintDevice &device, const TPrintPreset &preset,
              const TGridPrintOptions &options);
