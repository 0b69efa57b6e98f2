/*
 * Lays out a statistic's rows or totals in device pixels and paints them page after page through a
 * QPainter. A layout first fixes the key and cell widths and the number of columns that fit, then
 * paints a header and the rows below it, with m_y as the running vertical position. Between rows
 * it asks the page's newPage callback for room and repeats the header on the new page. The two
 * print functions set up the device and that callback; the preset one may run the whole printout
 * twice to learn the page count first.
 */
#include "stats/report_print.h"

#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "stats/print_presets.h"
#include "stats/report_list.h"
#include "stats/view_properties.h"

#include <QBuffer>
#include <QPdfWriter>

#include <QFontMetrics>
#include <QLocale>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>

namespace {

// Holds the list, painter and page by reference, so it must not outlive them. m_keyW, m_cellW and
// m_edge start at 0 and belong to one layout: Detail or Totals sets them before ColX, Rule or
// Verticals give usable positions.
class TReportPainter {
public:
    TReportPainter(const TStatReportList &list, QPainter &p, const TReportPage &page)
        : m_list(list), m_p(p), m_page(page), m_font(QStringLiteral("Arial"), 9), m_fm(m_font, p.device())
    {
        // The metrics are taken again once the font is bold, so widths are those of bold text even
        // for cells later drawn in normal weight.
        m_font.setBold(true);
        m_fm = QFontMetrics(m_font, p.device());
        // Distances are tenths of an inch: at 600 dpi m_u and m_g are 60, the margins 120 and the
        // padding 30 pixels. Vertical distances follow dpiY and horizontal ones dpiX.
        m_u = page.dpiY / 10;
        m_g = page.dpiX / 10;
        m_left = 2 * m_g;
        m_top = 2 * m_u;
        m_bottom = page.size.height() - 2 * m_u;
        m_right = page.size.width() - 2 * m_g;
        m_pad = m_u / 2;
        m_h = m_fm.height();
        m_rowH = m_fm.height() + m_pad;
        m_pageNoW = m_fm.horizontalAdvance(TranslateText(QStringLiteral("PAGE")) + QStringLiteral(" 0000"));
        p.setFont(m_font);
        TextPen(page.fontColor);
    }

    int Detail();
    int Totals();

private:
    // Column 0 is the key column, cells count from 1. With m_left 20, m_keyW 100, m_g 10 and
    // m_cellW 8, column 1 starts at 130 and column 2 at 148.
    int ColX(int c) const { return c == 0 ? m_left : (c - 1) * (m_cellW + m_g) + m_left + m_keyW + m_g; }
    int Width(const QString &t) const { return m_fm.horizontalAdvance(t); }
    void Title();
    bool NextLine(int height, const std::function<void()> &header);
    void Rule(int y)
    {
        // Lines and text share the painter's pen, so the text colour has to be put back after each
        // line.
        LinePen();
        m_p.drawLine(m_left, y, m_edge, y);
        TextPen(m_text);
    }
    void Verticals(int y0, int y1, const std::vector<int> &xs)
    {
        LinePen();
        for (int x : xs)
            m_p.drawLine(x, y0, x, y1);
        m_p.drawLine(m_edge, y0, m_edge, y1);
        TextPen(m_text);
    }
    void LinePen() { m_p.setPen(QPen(m_page.lineColor.isValid() ? m_page.lineColor : m_page.fontColor, 1)); }
    void TextPen(const QColor &color)
    {
        // Remembered for Rule and Verticals, which restore this colour when their lines are drawn.
        m_text = color;
        m_p.setPen(QPen(color, 1));
    }
    // The header lines' background and text colour from here on.
    void HeaderBand(int y0, int height)
    {
        // The fill covers what is already there, so it must come before the header's texts and
        // lines.
        if (m_page.headerColor.isValid())
            m_p.fillRect(QRect(m_left, y0, m_edge - m_left, height), m_page.headerColor);
        TextPen(m_page.headerTextColor.isValid() ? m_page.headerTextColor : m_page.fontColor);
    }
    void Bold(bool on)
    {
        // Works on a copy: m_font stays bold and keeps matching m_fm.
        QFont f = m_font;
        f.setBold(on);
        m_p.setFont(f);
    }

    const TStatReportList &m_list;
    QPainter &m_p;
    const TReportPage &m_page;
    QFont m_font;
    QFontMetrics m_fm;
    int m_u = 0, m_g = 0, m_left = 0, m_top = 0, m_bottom = 0, m_right = 0, m_pad = 0, m_h = 0, m_rowH = 0;
    QColor m_text;
    int m_pageNoW = 0, m_keyW = 0, m_cellW = 0, m_edge = 0, m_y = 0, m_pageNo = 0;
    bool m_stopped = false;
};

void TReportPainter::Title()
{
    // Each page passes through here once, so m_pageNo is also the page count that Detail and
    // Totals return.
    ++m_pageNo;
    m_y = m_top;
    TextPen(m_page.fontColor);
    Bold(true);
    const QString pageText =
        TranslateText(QStringLiteral("Page")) + u' ' + QStringLiteral("%1").arg(m_pageNo, 4);
    m_p.drawText(QRect(m_right - m_pageNoW - 2, m_y, m_pageNoW + 2, m_h + m_pad),
                 Qt::AlignLeft | Qt::AlignVCenter, pageText);
    const QLocale locale;
    const QString title =
        TranslateText(QStringLiteral("STATISTIC")) + QStringLiteral(": ") + m_list.StatName.trimmed() +
        QStringLiteral(", ") + m_list.ReportDescription.trimmed() + QStringLiteral(",[") + m_list.ReportName +
        QStringLiteral("]") + u' ' + locale.toString(m_page.printed.date(), QLocale::ShortFormat) + u' ' +
        locale.toString(m_page.printed.time(), QLocale::ShortFormat);
    m_p.drawText(QRect(m_left, m_y, m_right - m_pageNoW - 4 - m_left, m_h + m_pad), Qt::AlignCenter, title);
    m_y += m_h + m_pad;
}

// After a line: a new page (with its header) when the next line would pass the bottom.
bool TReportPainter::NextLine(int height, const std::function<void()> &header)
{
    // With m_bottom at 1000, a next line of 30 pixels still fits at m_y 960 but needs a new page
    // at 980.
    if (m_y + height <= m_bottom)
        return true;
    // Without a callback the printout ends after one page. Once stopped it stays stopped, and no
    // header is painted for the page that was refused.
    if (m_stopped || !m_page.newPage || !m_page.newPage()) {
        m_stopped = true;
        return false;
    }
    header();
    return true;
}

int TReportPainter::Detail()
{
    const auto &outer = m_list.OuterList();
    const auto &inner = m_list.InnerList();
    // At least 1, because it is a divisor for the cell width and the step of the header loop even
    // when there are no inner groups.
    const int innerCount = std::max<int>(1, int(inner.size()));
    const int n = int(outer.size() * inner.size());
    int widestOuter = 0, widestInner = 0, widestKey = 0, widestDesc = 0;
    for (const auto &g : outer)
        widestOuter = std::max(widestOuter, Width(g.name));
    for (const auto &g : inner)
        widestInner = std::max(widestInner, Width(g.name));
    // All rows are measured before the first is painted, so that the columns keep their places on
    // every page.
    for (int r = 1; r <= m_list.RowCount(); ++r) {
        widestKey = std::max(widestKey, Width(m_list.RowKeyText(r)));
        widestDesc = std::max(widestDesc, Width(m_list.RowDescription(r)));
    }
    m_keyW = m_list.ShowDescription() ? widestKey + m_g + widestDesc + m_g : widestKey;
    // An outer name spans the cells of its inner groups. A widest name of 90 pixels over 4 inner
    // groups gives 90 / 4 + 1 = 23 per cell, and four cells hold it.
    m_cellW = std::max(Width(QStringLiteral("T")), widestOuter / innerCount + 1);
    // Inner names are turned upright, so their text width becomes the height of the header line.
    const int innerH = widestInner + 1;
    // Columns that do not fit the first page's width are not printed at all.
    int lastCol = 0;
    while (lastCol < n && ColX(lastCol + 1) + m_cellW <= m_right)
        ++lastCol;
    m_edge = std::min(m_right, ColX(lastCol) + m_cellW + m_g / 2);
    // With no column to print, the table closes right after the key column.
    if (lastCol == 0)
        m_edge = std::min(m_right, m_left + m_keyW + m_g);
    // One line at the left margin and one in the middle of the gap before each column; Verticals
    // adds the right edge itself.
    std::vector<int> xs{m_left};
    for (int c = 1; c <= lastCol; ++c)
        xs.push_back(ColX(c) - m_g / 2);

    // Runs for the first page and again from NextLine. It reads the widths by reference, so they
    // must be final before the first call.
    const auto header = [&] {
        Title();
        Rule(m_y);
        Bold(true);
        const int y0 = m_y;
        HeaderBand(y0, m_h + m_pad + innerH + m_pad);
        // Drawn a second time because the band's fill has covered the line above it.
        Rule(m_y);
        // A group cut off at the page edge keeps its name over the columns left: with 4 inner
        // groups and lastCol 5, the second name is centred over column 5 alone.
        for (int o = 0; o * innerCount < lastCol; ++o) {
            const int first = o * innerCount + 1;
            const int last = std::min(lastCol, first + innerCount - 1);
            m_p.drawText(QRect(ColX(first), m_y, ColX(last) + m_cellW - ColX(first), m_h + m_pad),
                         Qt::AlignCenter, outer[size_t(o)].name);
        }
        m_y += m_h + m_pad;
        Rule(m_y);
        for (int c = 1; c <= lastCol; ++c) {
            // Saving and restoring keeps the caller's own translation, which the preset printout
            // relies on, from being lost with the rotation.
            m_p.save();
            m_p.translate(ColX(c) + (m_cellW + m_fm.ascent()) / 2 - m_fm.descent(), m_y + innerH + m_pad / 2);
            m_p.rotate(-90);
            m_p.drawText(0, 0, m_list.InnerName(c));
            m_p.restore();
        }
        m_y += innerH + m_pad;
        Rule(m_y);
        Verticals(y0, m_y, xs);
        TextPen(m_page.fontColor);
    };
    header();
    for (int r = 1; r <= m_list.RowCount(); ++r) {
        Bold(true);
        m_p.drawText(QRect(m_left + m_u / 4, m_y, m_keyW, m_rowH), Qt::AlignLeft | Qt::AlignVCenter,
                     m_list.RowKeyText(r));
        if (m_list.ShowDescription())
            m_p.drawText(QRect(m_left + m_u / 4 + widestKey + m_g, m_y, widestDesc + m_g, m_rowH),
                         Qt::AlignLeft | Qt::AlignVCenter, m_list.RowDescription(r));
        Bold(false);
        for (int c = 1; c <= lastCol; ++c) {
            const QRect cell(ColX(c), m_y, m_cellW, m_rowH);
            if (m_page.cellColors) {
                // The background goes down before the status character. An invalid colour leaves
                // the cell unfilled or its text in the font colour.
                const auto [background, text] = m_page.cellColors(m_list.CellStatus(r, c));
                if (background.isValid())
                    m_p.fillRect(cell, background);
                TextPen(text.isValid() ? text : m_page.fontColor);
            }
            m_p.drawText(cell, Qt::AlignCenter, QString(m_list.CellChar(r, c)));
        }
        // Ends the last cell's colour; otherwise Verticals would restore it and the next key would
        // be written in it.
        TextPen(m_page.fontColor);
        Verticals(m_y, m_y + m_rowH, xs);
        m_y += m_rowH;
        Rule(m_y);
        // No page is requested after the last row, so the printout never ends on a page with only
        // a header.
        if (r < m_list.RowCount() && !NextLine(m_rowH, header))
            break;
    }
    return m_pageNo;
}

int TReportPainter::Totals()
{
    const auto &bands = m_list.BandGroups;
    const auto &modes = m_list.ModeGroups;
    const bool needed = m_list.ShowNeeded();
    const QString worked = TranslateText(QStringLiteral("worked"));
    const QString confirmed = TranslateText(QStringLiteral("confirmed"));
    const QString neededText = TranslateText(QStringLiteral("needed"));
    m_cellW = std::max(Width(confirmed), Width(worked));
    if (needed)
        m_cellW = std::max(m_cellW, Width(neededText));
    // The heading width is cut by a twentieth of an inch to fit more columns, but a cell stays
    // wide enough for four digits.
    m_cellW -= m_page.dpiX / 20;
    m_cellW = std::max(m_cellW, Width(QStringLiteral("0000")));
    const int per = needed ? 3 : 2;
    const QString total = TranslateText(QStringLiteral("Total"));
    m_keyW = Width(total);
    for (const auto &b : bands)
        m_keyW = std::max(m_keyW, Width(b.name));
    // The extra mode group, like the extra band line below, is the one the totals keep for all
    // groups together.
    const int groups = int(modes.size()) + 1;
    const int columns = groups * per;
    int lastCol = 0;
    while (lastCol < columns && ColX(lastCol + 1) + m_cellW <= m_right)
        ++lastCol;
    m_edge = std::min(m_right, ColX(std::max(lastCol, 1)) + m_cellW + m_g / 2);
    std::vector<int> xs{m_left};
    for (int c = 1; c <= lastCol; ++c)
        xs.push_back(ColX(c) - m_g / 2);

    const auto header = [&] {
        Title();
        Rule(m_y);
        const int y0 = m_y;
        HeaderBand(y0, m_h + m_pad + m_rowH);
        Rule(m_y);
        Bold(true);
        for (int m = 0; m < groups; ++m) {
            const int first = m * per + 1;
            if (first > lastCol)
                break;
            const int last = std::min(lastCol, first + per - 1);
            m_p.drawText(QRect(ColX(first), m_y, ColX(last) + m_cellW - ColX(first), m_h + m_pad),
                         Qt::AlignCenter, m < int(modes.size()) ? modes[size_t(m)].name : total);
        }
        m_y += m_h + m_pad;
        Rule(m_y);
        for (int c = 1; c <= lastCol; ++c) {
            const int k = (c - 1) % per;
            m_p.drawText(QRect(ColX(c), m_y, m_cellW, m_rowH), Qt::AlignCenter,
                         k == 0 ? worked : (k == 1 ? confirmed : neededText));
        }
        m_y += m_rowH;
        Rule(m_y);
        Verticals(y0, m_y, xs);
        TextPen(m_page.fontColor);
    };
    header();
    const int lines = int(bands.size()) + 1;
    for (int b = 1; b <= lines; ++b) {
        Bold(true);
        m_p.drawText(QRect(m_left + m_u / 4, m_y, m_keyW, m_rowH), Qt::AlignLeft | Qt::AlignVCenter,
                     b <= int(bands.size()) ? bands[size_t(b - 1)].name : total);
        Bold(false);
        const TStatTotalCol &t = m_list.Totals();
        for (int c = 1; c <= lastCol; ++c) {
            // With three figures per group, column 5 gives m = 4 / 3 + 1 = 2 and k = 1: the
            // confirmed count of the second mode group.
            const int m = (c - 1) / per + 1;
            const int k = (c - 1) % per;
            const int value = k == 0 ? t.Worked(b, m) : (k == 1 ? t.Confirmed(b, m) : t.Needed(b, m));
            m_p.drawText(QRect(ColX(c), m_y, m_cellW, m_rowH), Qt::AlignCenter, QString::number(value));
        }
        Verticals(m_y, m_y + m_rowH, xs);
        m_y += m_rowH;
        Rule(m_y);
        if (b < lines && !NextLine(m_rowH, header))
            break;
    }
    return m_pageNo;
}

} // namespace

int PaintStatReport(const TStatReportList &list, bool totals, QPainter &painter, const TReportPage &page)
{
    // A new painter object per call starts page numbers at 1. The first page must already be open;
    // newPage is asked for later ones only.
    TReportPainter p(list, painter, page);
    return totals ? p.Totals() : p.Detail();
}

int PrintStatReport(const TStatReportList &list, bool totals, QPagedPaintDevice &device,
                    const QColor &fontColor)
{
    QPainter painter;
    if (!painter.begin(&device))
        return 0;
    TReportPage page;
    page.size = QSize(device.width(), device.height());
    page.dpiX = device.logicalDpiX();
    page.dpiY = device.logicalDpiY();
    page.fontColor = fontColor;
    // The device must stay alive while painting, which it does since the callback is used only
    // inside this call.
    page.newPage = [&device] { return device.newPage(); };
    const int pages = PaintStatReport(list, totals, painter, page);
    painter.end();
    return pages;
}

namespace {

// pages: the page count the headers name (0 while it is being counted).
int PrintWithPreset(const TStatReportList &list, bool totals, QPagedPaintDevice &device,
                    const TPrintPreset &preset, const QDateTime &printed, int pages,
                    const TStatisticViewPropertieList *view)
{
    QPainter painter;
    QRect content;
    int resolution = 0;
    if (!BeginStylePage(preset.Page, device, painter, content, resolution))
        return 0;
    TReportPage page;
    page.size = content.size();
    page.dpiX = device.logicalDpiX();
    page.dpiY = resolution;
    page.fontColor = preset.ContentTextColor;
    page.lineColor = preset.GridLineColor;
    page.headerColor = preset.HeaderColor;
    page.headerTextColor = preset.HeaderTextColor;
    page.printed = printed;
    if (view && view->UseColor)
        page.cellColors = [view](int status) -> std::pair<QColor, QColor> {
            // Returning invalid colours leaves cells below needed unfilled and in the font colour.
            if (status < TCellStatus::Needed)
                return {};
            // The view's status index of a cell: needed, worked, confirmed by card.
            const int index = status == TCellStatus::Worked ? 1 : (status == TCellStatus::Confirmed ? 2 : 0);
            return {TColorToQColor(view->Color(index)), view->FontColor(index)};
        };
    int pageNo = 1;
    const auto header = [&] {
        // The page header is placed in page coordinates, so the shift to the content area is taken
        // off while it is painted and restored afterwards.
        painter.save();
        painter.resetTransform();
        PaintPageHeader(painter, preset.Page, resolution, printed, pageNo, pages, preset.ContentTextColor);
        painter.restore();
    };
    header();
    // From here on the origin is the corner of the content area, from which the report's own
    // margins count.
    painter.translate(content.topLeft());
    page.newPage = [&] {
        if (!device.newPage())
            return false;
        // Counted up before the header is painted, so that the header names the page just begun.
        ++pageNo;
        header();
        return true;
    };
    const int painted = PaintStatReport(list, totals, painter, page);
    painter.end();
    return painted;
}

} // namespace

int PrintStatReport(const TStatReportList &list, bool totals, QPagedPaintDevice &device,
                    const TPrintPreset &preset, const QDateTime &printed,
                    const TStatisticViewPropertieList *view)
{
    int pages = 0;
    const QString fields = preset.Page.HeaderLeft + preset.Page.HeaderRight;
    // "[Pages #]" alone or within "[Page # of Pages #]".
    if (fields.contains(QStringLiteral("Pages #]"))) {
        // A dry run at the same resolution counts the pages.
        QBuffer scratch;
        scratch.open(QIODevice::WriteOnly);
        QPdfWriter counter(&scratch);
        // Gaps and text heights depend on the resolution; a different one could break the pages at
        // other rows and give a wrong count.
        counter.setResolution(device.logicalDpiY());
        pages = PrintWithPreset(list, totals, counter, preset, printed, 0, view);
    }
    return PrintWithPreset(list, totals, device, preset, printed, pages, view);
}
