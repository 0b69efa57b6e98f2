#include "logview/ui/grid_printing.h"

#include "core/base/program_environment.h"
#include "platform/grid/grid_model.h"

#include <QPainter>
#include <QPrinter>
#include <QSettings>
#include <algorithm>
#include <functional>

namespace {

QFont PixelFont(const QString &family, int pixels, bool bold = false)
{
    QFont font(family);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

} // namespace

const TGridPrintStyle *TGridPrintSettings::Current() const
{
    for (const TGridPrintStyle &style : Styles)
        if (style.Name == CurrentStyle)
            return &style;
    return Styles.empty() ? nullptr : &Styles.front();
}

TGridPrintSettings DefaultGridPrintSettings()
{
    TGridPrintSettings s;
    TGridPrintStyle portrait;
    portrait.Name = QStringLiteral("Style2");
    portrait.Caption = QStringLiteral("Portrait");
    portrait.HeaderFont = PixelFont(QStringLiteral("Tahoma"), 13);
    TGridPrintStyle landscape = portrait;
    landscape.Name = QStringLiteral("Style1");
    landscape.Caption = QStringLiteral("Landscape");
    landscape.Orientation = QPageLayout::Landscape;
    s.Styles = {portrait, landscape};
    s.CurrentStyle = landscape.Name;
    s.TitleFont = PixelFont(QStringLiteral("Times New Roman"), 23, true);
    s.TextFont = PixelFont(QStringLiteral("Times New Roman"), 13);
    return s;
}

QString GridPrintStylesFile()
{
    return ProgramDir() + QStringLiteral("TabPrintStyles.ini");
}

TGridPrintSettings LoadGridPrintSettings(const QString &file)
{
    TGridPrintSettings s = DefaultGridPrintSettings();
    QSettings ini(file, QSettings::IniFormat);
    s.CurrentStyle = ini.value(QStringLiteral("Manager/CurrentStyle"), s.CurrentStyle).toString();
    for (TGridPrintStyle &style : s.Styles) {
        ini.beginGroup(style.Name);
        style.Caption = ini.value(QStringLiteral("Caption"), style.Caption).toString();
        style.Orientation =
            ini.value(QStringLiteral("Landscape"), style.Orientation == QPageLayout::Landscape).toBool()
                ? QPageLayout::Landscape
                : QPageLayout::Portrait;
        const QSizeF size =
            ini.value(QStringLiteral("PageMM"), style.PageSize.size(QPageSize::Millimeter)).toSizeF();
        if (size.isValid())
            style.PageSize = QPageSize(size, QPageSize::Millimeter);
        style.HeaderFooterMM = ini.value(QStringLiteral("HeaderFooterMM"), style.HeaderFooterMM).toDouble();
        style.HeaderFont.fromString(
            ini.value(QStringLiteral("HeaderFont"), style.HeaderFont.toString()).toString());
        ini.endGroup();
    }
    return s;
}

void SaveGridPrintSettings(const TGridPrintSettings &s, const QString &file)
{
    QSettings ini(file, QSettings::IniFormat);
    ini.setValue(QStringLiteral("Manager/CurrentStyle"), s.CurrentStyle);
    for (const TGridPrintStyle &style : s.Styles) {
        ini.beginGroup(style.Name);
        ini.setValue(QStringLiteral("Caption"), style.Caption);
        ini.setValue(QStringLiteral("Landscape"), style.Orientation == QPageLayout::Landscape);
        ini.setValue(QStringLiteral("PageMM"), style.PageSize.size(QPageSize::Millimeter));
        ini.setValue(QStringLiteral("HeaderFooterMM"), style.HeaderFooterMM);
        ini.setValue(QStringLiteral("HeaderFont"), style.HeaderFont.toString());
        ini.endGroup();
    }
    ini.sync();
}

void SetupPrinter(QPrinter &printer, const TGridPrintSettings &s)
{
    const TGridPrintStyle *style = s.Current();
    printer.setPageSize(s.PageSize);
    printer.setPageOrientation(style ? style->Orientation : QPageLayout::Portrait);
    printer.setPageMargins(s.MarginsMM, QPageLayout::Millimeter);
    printer.setDocName(s.Title);
}

namespace {

// A check column prints as its box shows: ticked or empty.
QString CellText(const tnk::grid::TGridModel &grid, const tnk::grid::TGridNode *row, int column)
{
    const tnk::grid::TGridColumn &c = grid.Column(column);
    const QVariant value = grid.NodeValue(row, column);
    if (c.Kind == tnk::grid::TColumnKind::Check)
        return value.toString() == c.CheckedValue ? QStringLiteral("\u2611") : QStringLiteral("\u2610");
    return grid.DisplayText(column, value);
}

// Each column as wide as its heading and its widest value, with a gap after it; columns too wide for
// the page together give up width in proportion, their texts cut short.
struct TColumnLayout {
    std::vector<double> Widths;
    double Gap = 0;
};

TColumnLayout LayColumns(const std::vector<QStringList> &texts, const QFont &heading, const QFont &text,
                         QPaintDevice *device, double available)
{
    const QFontMetricsF headingMetrics(heading, device), textMetrics(text, device);
    TColumnLayout layout;
    layout.Gap = textMetrics.averageCharWidth() * 1.5;
    double total = 0;
    for (const QStringList &column : texts) {
        double w = column.isEmpty() ? 0 : headingMetrics.horizontalAdvance(column.front());
        for (qsizetype i = 1; i < column.size(); ++i)
            w = std::max(w, textMetrics.horizontalAdvance(column[i]));
        layout.Widths.push_back(w + layout.Gap);
        total += w + layout.Gap;
    }
    if (total > available && total > 0) {
        for (double &w : layout.Widths)
            w *= available / total;
        layout.Gap *= available / total;
    }
    return layout;
}

} // namespace

int PrintGrid(QPrinter &printer, const tnk::grid::TGridModel &grid, const TGridPrintSettings &s)
{
    std::vector<const tnk::grid::TGridNode *> rows;
    std::function<void(const tnk::grid::TGridNode *)> collect = [&](const tnk::grid::TGridNode *node) {
        if (node->IsGroup()) {
            for (const auto &child : node->Children)
                collect(child.get());
        } else {
            rows.push_back(node);
        }
    };
    for (const auto &node : grid.TopNodes())
        collect(node.get());
    std::vector<int> columns;
    for (int c = 0; c < grid.ColumnCount(); ++c)
        if (grid.Column(c).Visible)
            columns.push_back(c);
    // Per column: its heading, then the text of every row.
    std::vector<QStringList> texts;
    for (int c : columns) {
        QStringList column{grid.Column(c).Caption};
        for (const tnk::grid::TGridNode *row : rows)
            column << CellText(grid, row, c);
        texts.push_back(column);
    }

    QPainter painter;
    if (!painter.begin(&printer))
        return 0;
    const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
    const QRectF area(0, 0, page.width(), page.height());
    // Sizes in points on the page: the fonts' pixel sizes are screen pixels at 96 per inch.
    const double scale = printer.resolution() / 96.0;
    QFont title = s.TitleFont, text = s.TextFont;
    title.setPixelSize(qMax(1, int(s.TitleFont.pixelSize() * scale)));
    text.setPixelSize(qMax(1, int(s.TextFont.pixelSize() * scale)));
    QFont bold = text;
    bold.setBold(true);
    const double lineHeight = QFontMetricsF(text, &printer).height() * 1.2;
    const TColumnLayout layout = LayColumns(texts, bold, text, &printer, area.width());
    const auto drawRow = [&](double y, const QFont &font, qsizetype line) {
        painter.setFont(font);
        const QFontMetricsF metrics(font, &printer);
        double x = 0;
        for (size_t i = 0; i < columns.size(); ++i) {
            const QRectF cell(x, y, layout.Widths[i] - layout.Gap, lineHeight);
            painter.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter,
                             metrics.elidedText(texts[i][line], Qt::ElideRight, cell.width()));
            x += layout.Widths[i];
        }
    };
    int pages = 0;
    size_t next = 0;
    do {
        if (pages > 0)
            printer.newPage();
        ++pages;
        double y = 0;
        if (pages == 1) {
            painter.setFont(title);
            const double h = QFontMetricsF(title, &printer).height() * 1.3;
            painter.drawText(QRectF(0, y, area.width(), h), Qt::AlignLeft | Qt::AlignVCenter, s.Title);
            y += h;
        }
        drawRow(y, bold, 0);
        y += lineHeight;
        painter.drawLine(QPointF(0, y), QPointF(area.width(), y));
        while (next < rows.size() && y + lineHeight <= area.height()) {
            drawRow(y, text, qsizetype(next) + 1);
            y += lineHeight;
            ++next;
        }
    } while (next < rows.size());
    painter.end();
    return pages;
}
