/*
 * Measures an item model for a paper size and paints it page by page. Layout must run first: it
 * picks the visible columns, fixes widths, row heights and scale, and cuts the rows into pages.
 * PaintPage only reads these results, so it has to use the same fonts and padding, and a changed
 * model needs a new Layout. Both work in unscaled device pixels; the painter's scale fits them to
 * the page. PrintGrid runs the whole sequence on a device and adds the page headers.
 */
#include "stats/grid_print.h"

#include <QAbstractItemModel>
#include <QBrush>
#include <QFontMetrics>
#include <QIcon>
#include <QImage>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kLineSpacing = 1.6; // a line's height in multiples of the font's point size

// Accepts a brush or a plain colour, as models may give either. A missing value yields an invalid
// colour, which the caller takes as "keep the preset's colour".
QColor ColorOf(const QVariant &value)
{
    if (value.canConvert<QBrush>() && value.userType() == QMetaType::QBrush)
        return value.value<QBrush>().color();
    return value.value<QColor>();
}

// A null image means the cell has no picture; Layout and PaintPage both test for that.
QImage ImageOf(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::QImage:
        return value.value<QImage>();
    case QMetaType::QPixmap:
        return value.value<QPixmap>().toImage();
    case QMetaType::QIcon: {
        const QIcon icon = value.value<QIcon>();
        // An icon prints in the first size it offers; one that names no sizes is asked for 16 x
        // 16.
        const QList<QSize> sizes = icon.availableSizes();
        return icon.pixmap(sizes.isEmpty() ? QSize(16, 16) : sizes.front()).toImage();
    }
    default:
        return {};
    }
}

} // namespace

TGridPrinter::TGridPrinter(const QAbstractItemModel &model, const TPrintPreset &preset,
                           TGridPrintOptions options)
    : m_model(model), m_preset(preset), m_options(std::move(options))
{
}

QFont TGridPrinter::BaseFont() const
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(m_preset.FontSize);
    return font;
}

void TGridPrinter::Layout(QSize page, const QPaintDevice &device)
{
    // Kept at 1 or more so that no measure derived from it collapses to zero.
    m_dpi = std::max(1, device.logicalDpiY());
    // Converts screen pixels at 96 dpi to device pixels: 64 pixels at 300 dpi become 200.
    const auto scaled = [this](double screen) { return int(std::lround(screen * m_dpi / 96.0)); };
    // Converts points to a line height, rounded up: 10 points at 600 dpi are 83.3 pixels, times
    // 1.6 gives 134.
    const auto lineOf = [this](double points) {
        return int(std::ceil(points * m_dpi / 72.0 * kLineSpacing));
    };
    // The space left and right of a text, 1/48 inch. PaintPage works it out the same way; if the
    // two differed, texts would no longer fit the measured widths.
    const int pad = std::max(1, m_dpi / 48);
    // Measured for the target device, since text widths at screen resolution would not match the
    // printout.
    const QFontMetrics text(BaseFont(), &device);
    QFont bold = BaseFont();
    bold.setBold(true);
    const QFontMetrics caption(bold, &device);
    m_lineHeight = lineOf(m_preset.FontSize);
    // Starts again at one line on each Layout and grows below with the longest upright caption.
    m_captionHeight = m_lineHeight;
    m_columns.clear();
    m_widths.clear();
    m_upright.clear();
    m_twoLines = false;
    // Settled before the columns are measured, because only a header of two lines may stand
    // captions upright. Hidden columns have no say in it.
    for (int c = 0; c < m_model.columnCount(); ++c)
        if (c < int(m_options.ColumnWidths.size()) && m_options.ColumnWidths[size_t(c)] > 0)
            m_twoLines =
                m_twoLines || !m_model.headerData(c, Qt::Horizontal, kBandCaptionRole).toString().isEmpty();
    int total = 0;
    for (int c = 0; c < m_model.columnCount(); ++c) {
        const int viewWidth = c < int(m_options.ColumnWidths.size()) ? m_options.ColumnWidths[size_t(c)] : 0;
        if (viewWidth <= 0)
            continue;
        int width = scaled(viewWidth);
        for (int r = 0; r < m_model.rowCount(); ++r) {
            const QModelIndex index = m_model.index(r, c);
            const QString value = index.data(Qt::DisplayRole).toString();
            if (!value.isEmpty()) {
                // Measured in the font PaintPage will use: the cell's own only when CellColors is
                // set.
                const QVariant font = m_options.CellColors ? index.data(Qt::FontRole) : QVariant();
                const int advance = font.isValid()
                                        ? QFontMetrics(font.value<QFont>(), &device).horizontalAdvance(value)
                                        : text.horizontalAdvance(value);
                width = std::max(width, advance + 2 * pad);
            }
            const QImage image = ImageOf(index.data(Qt::DecorationRole));
            if (!image.isNull())
                width = std::max(width, scaled(image.width()) + 2 * pad);
        }
        const QString own = m_model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        const int ownWidth = caption.horizontalAdvance(own) + 2 * pad;
        const bool grouped =
            m_twoLines && !m_model.headerData(c, Qt::Horizontal, kBandCaptionRole).toString().isEmpty();
        // Only narrow columns (a status each) stand their captions upright; others grow.
        const bool upright = grouped && ownWidth > 2 * width;
        // At this point width covers the view's width and the widest cell. With a width of 40, a
        // caption of 100 stands upright and makes the caption line at least 100 high, while one of
        // 70 widens the column to 70.
        if (upright)
            m_captionHeight = std::max(m_captionHeight, ownWidth);
        else
            width = std::max(width, ownWidth);
        // The three lists run in parallel and are indexed by position among the printed columns,
        // not by model column.
        m_columns.push_back(c);
        m_widths.push_back(width);
        m_upright.push_back(upright);
        total += width;
    }
    // An outer caption wider than its columns widens the last of them.
    for (size_t i = 0; i < m_columns.size();) {
        QString outer;
        int span = 0;
        const size_t next = OuterRun(i, outer, span);
        // For three columns of 30 under a caption that needs 110, 20 are missing and the last
        // column becomes 50 wide.
        const int missing = outer.isEmpty() ? 0 : caption.horizontalAdvance(outer) + 2 * pad - span;
        if (missing > 0) {
            m_widths[next - 1] += missing;
            total += missing;
        }
        i = next;
    }
    // Only ever shrinks. Columns of 4000 on a page 2000 wide give a scale of 0.5.
    m_scale = total > page.width() && total > 0 ? double(page.width()) / total : 1.0;
    // Rows are stacked in unscaled pixels, so the page height is stretched to match: 3000 at a
    // scale of 0.5 holds 6000.
    const int height = int(page.height() / m_scale);

    m_rowHeights.assign(size_t(m_model.rowCount()), m_lineHeight);
    for (int r = 0; r < m_model.rowCount(); ++r) {
        int &h = m_rowHeights[size_t(r)];
        for (int c : m_columns) {
            const QModelIndex index = m_model.index(r, c);
            const QImage image = ImageOf(index.data(Qt::DecorationRole));
            // The picture's height plus 4 device pixels, so that it does not touch the grid lines.
            if (!image.isNull())
                h = std::max(h, scaled(image.height()) + 4);
            if (m_options.CellColors)
                if (const QVariant font = index.data(Qt::FontRole); font.isValid())
                    h = std::max(h, lineOf(font.value<QFont>().pointSizeF()));
        }
    }

    m_pages.clear();
    TGridPage current;
    // The header is painted on every page, so rows start below it each time.
    int y = HeaderHeight();
    for (int r = 0; r < m_model.rowCount(); ++r) {
        const int h = m_rowHeights[size_t(r)];
        // The second condition gives every page at least one row, so a row taller than the page
        // does not leave an empty page before it. With a height of 1000, a header of 100 and rows
        // of 300, three rows fill the page exactly and the fourth starts the next.
        if (y + h > height && current.EndRow > current.FirstRow) {
            m_pages.push_back(current);
            current = {r, r};
            y = HeaderHeight();
        }
        y += h;
        current.EndRow = r + 1;
    }
    // Also reached for a model without rows, which gives one page holding just the header.
    m_pages.push_back(current);
}

// Index i must lie within m_columns. A column without an outer caption forms a run of its own, and
// the returned end is always beyond i, which keeps the callers' loops moving. Hidden columns do
// not split a run, as only printed neighbours are compared.
size_t TGridPrinter::OuterRun(size_t i, QString &outer, int &span) const
{
    outer = m_model.headerData(m_columns[i], Qt::Horizontal, kBandCaptionRole).toString();
    size_t next = i + 1;
    span = m_widths[i];
    while (!outer.isEmpty() && next < m_columns.size() &&
           m_model.headerData(m_columns[next], Qt::Horizontal, kBandCaptionRole).toString() == outer)
        span += m_widths[next++];
    return next;
}

int TGridPrinter::HeaderHeight() const
{
    return m_twoLines ? m_lineHeight + m_captionHeight : m_captionHeight;
}

void TGridPrinter::PaintPage(QPainter &painter, int page) const
{
    // A page number outside 1 to the page count paints nothing.
    if (page < 1 || page > int(m_pages.size()))
        return;
    const TGridPage &rows = m_pages[size_t(page - 1)];
    painter.save();
    painter.scale(m_scale, m_scale);
    const QFont base = BaseFont();
    // A pen of width 0 stays one device pixel wide whatever the painter's scale.
    const QPen lines(m_preset.GridLineColor, 0);
    const int pad = std::max(1, m_dpi / 48);

    // Header: the outer group over its neighbouring columns of the same caption, each column's own
    // caption below (over both lines for a column without an outer group).
    const int line = m_lineHeight;
    QFont bold = base;
    bold.setBold(true);
    painter.setFont(bold);
    int x = 0;
    for (size_t i = 0; i < m_columns.size();) {
        QString outer;
        int span = 0;
        const size_t next = OuterRun(i, outer, span);
        if (m_twoLines && !outer.isEmpty()) {
            const QRect band(x, 0, span, line);
            painter.fillRect(band, m_preset.HeaderColor);
            painter.setPen(m_preset.HeaderTextColor);
            painter.drawText(band.adjusted(pad, 0, -pad, 0), Qt::AlignCenter, outer);
            painter.setPen(lines);
            painter.drawRect(band);
        }
        int cx = x;
        for (size_t k = i; k < next; ++k) {
            // A column without an outer caption fills the whole header height instead of leaving
            // an empty box above it.
            const bool single = !m_twoLines || outer.isEmpty();
            const QRect cell(cx, single ? 0 : line, m_widths[k], single ? HeaderHeight() : m_captionHeight);
            painter.fillRect(cell, m_preset.HeaderColor);
            painter.setPen(m_preset.HeaderTextColor);
            const QString own = m_model.headerData(m_columns[k], Qt::Horizontal, Qt::DisplayRole).toString();
            if (m_upright[k]) {
                // Read from the bottom up, as the column's header is taller than wide.
                painter.save();
                // With the origin at the cell's lower left corner and a quarter turn, x runs up
                // the cell and y runs to the right. That is why the text rectangle below swaps the
                // cell's height and width.
                painter.translate(cell.left(), cell.bottom());
                painter.rotate(-90);
                painter.drawText(QRect(pad, 0, cell.height() - 2 * pad, cell.width()), Qt::AlignCenter, own);
                painter.restore();
            } else {
                painter.drawText(cell.adjusted(pad, 0, -pad, 0), Qt::AlignCenter, own);
            }
            // The outline comes after the fill, which would otherwise cover it.
            painter.setPen(lines);
            painter.drawRect(cell);
            cx += m_widths[k];
        }
        x += span;
        i = next;
    }

    int y = HeaderHeight();
    for (int r = rows.FirstRow; r < rows.EndRow; ++r) {
        const int h = m_rowHeights[size_t(r)];
        x = 0;
        for (size_t i = 0; i < m_columns.size(); ++i) {
            const QModelIndex index = m_model.index(r, m_columns[i]);
            const QRect cell(x, y, m_widths[i], h);
            QColor background = m_preset.ContentColor;
            QColor text = m_preset.ContentTextColor;
            QFont font = base;
            if (m_options.CellColors) {
                // A cell for which the model gives no valid colour keeps the preset's.
                if (const QColor c = ColorOf(index.data(Qt::BackgroundRole)); c.isValid())
                    background = c;
                if (const QColor c = ColorOf(index.data(Qt::ForegroundRole)); c.isValid())
                    text = c;
                if (const QVariant f = index.data(Qt::FontRole); f.isValid())
                    font = f.value<QFont>();
            }
            painter.fillRect(cell, background);
            const QImage image = ImageOf(index.data(Qt::DecorationRole));
            if (!image.isNull()) {
                // The same conversion Layout used to reserve the space: 16 screen pixels become 50
                // at 300 dpi.
                QRect target(0, 0, int(std::lround(image.width() * m_dpi / 96.0)),
                             int(std::lround(image.height() * m_dpi / 96.0)));
                target.moveCenter(cell.center());
                painter.drawImage(target, image);
            }
            const QString value = index.data(Qt::DisplayRole).toString();
            if (!value.isEmpty()) {
                // Without an alignment from the model the text stands left and centred in height.
                const QVariant alignment = index.data(Qt::TextAlignmentRole);
                painter.setFont(font);
                painter.setPen(text);
                painter.drawText(
                    cell.adjusted(pad, 0, -pad, 0),
                    alignment.isValid() ? alignment.toInt() : int(Qt::AlignLeft | Qt::AlignVCenter), value);
            }
            painter.setPen(lines);
            painter.drawRect(cell);
            x += m_widths[i];
        }
        y += h;
    }
    painter.restore();
}

int PrintGrid(const QAbstractItemModel &model, QPagedPaintDevice &device, const TPrintPreset &preset,
              const TGridPrintOptions &options)
{
    QPainter painter;
    QRect content;
    int resolution = 0;
    // Also fills content and resolution, which the layout and the page headers need, so it has to
    // come first.
    if (!BeginStylePage(preset.Page, device, painter, content, resolution))
        return 0;
    TGridPrinter printer(model, preset, options);
    printer.Layout(content.size(), device);
    const int pages = int(printer.Pages().size());
    int printed = 0;
    for (int page = 1; page <= pages; ++page) {
        // The first page is already open once the painter has started. If the device refuses a
        // further page, the pages finished so far are counted.
        if (page > 1 && !device.newPage())
            break;
        PaintPageHeader(painter, preset.Page, resolution, options.Printed, page, pages,
                        preset.ContentTextColor);
        painter.save();
        // PaintPage draws from the origin, so the painter is moved inside the margins for it and
        // set back before the next page header.
        painter.translate(content.topLeft());
        printer.PaintPage(painter, page);
        painter.restore();
        ++printed;
    }
    painter.end();
    return printed;
}
