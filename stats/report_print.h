#pragma once

// Paints a statistic report as a detail table (a row of status characters per key) or a total table
// (worked, confirmed and needed per band and mode group), page after page, on any paint device.

#include <QColor>
#include <QDateTime>
#include <QSize>

#include <functional>
#include <utility>

class QPainter;
class QPagedPaintDevice;
class TStatReportList;
struct TPrintPreset;
class TStatisticViewPropertieList;

struct TReportPage {
    QSize size;    // page size in device pixels
    int dpiX = 96; // device pixels per inch
    int dpiY = 96;
    QColor fontColor = Qt::black;
    // Invalid: lines in the font colour, header lines unfilled, header text in the font colour.
    QColor lineColor;
    QColor headerColor;
    QColor headerTextColor;
    // The background and text colour of a detail cell of the status; none: unfilled, font colour.
    std::function<std::pair<QColor, QColor>(int status)> cellColors;
    QDateTime printed = QDateTime::currentDateTime();
    // Starts the next page; false stops the printout.
    std::function<bool()> newPage;
};

// The number of pages painted.
int PaintStatReport(const TStatReportList &list, bool totals, QPainter &painter, const TReportPage &page);
// Both forms onto a paged device (PDF writer, printer); pages numbered from 1.
int PrintStatReport(const TStatReportList &list, bool totals, QPagedPaintDevice &device,
                    const QColor &fontColor = Qt::black);
// One form with a print preset: the preset's paper, orientation and margins on the device, its colours,
// and its page header (date, time, page of pages) above the top margin of every page. With view
// properties whose UseColor is on, the detail cells are filled with the colours of their status
// ("-" needed, "W" worked, "C" confirmed).
int PrintStatReport(const TStatReportList &list, bool totals, QPagedPaintDevice &device,
                    const TPrintPreset &preset, const QDateTime &printed = QDateTime::currentDateTime(),
                    const TStatisticViewPropertieList *view = nullptr);
