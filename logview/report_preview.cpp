/*
 * Stores the drawing records of a report run page by page and replays them onto a painter. A run
 * calls BeginDocument, then BeginPage, Add and EndPage for each page, and last EndDocument, which
 * hands over the summary with the page size and resolution. RenderPage draws in the report's
 * pixels and leaves the target's resolution to a scale, so WritePdf can use the same records as a
 * screen. Printing and the message window go through replaceable function objects, and colour
 * texts are turned into QColor at the end.
 */
#include "logview/report_preview.h"

#include "core/base/dialog_hooks.h"

#include <QFont>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <map>

namespace tnk::logview {

TsrwPreview::TsrwPreview(QObject *parent) : QObject(parent) {}

// Unlike BeginDocument, this also resets the summary and tells the listeners at once.
void TsrwPreview::Clear()
{
    m_pages.clear();
    m_summary = TPreviewSummary();
    m_cancel = false;
    emit PagesChanged();
}

// Dropping the cancel flag here keeps a request made during an earlier run from stopping this one.
// The old summary stands until EndDocument replaces it.
void TsrwPreview::BeginDocument()
{
    m_pages.clear();
    m_cancel = false;
}

void TsrwPreview::BeginPage(int number)
{
    TPreviewPage page;
    page.Number = number;
    m_pages.push_back(std::move(page));
}

void TsrwPreview::Add(TPreviewRecord record)
{
    // A record added before any BeginPage opens page 1, so back() always has a page to refer to.
    if (m_pages.empty())
        BeginPage(1);
    m_pages.back().Records.push_back(std::move(record));
}

void TsrwPreview::EndPage()
{
    if (!m_pages.empty())
        m_pages.back().RecordCount = int(m_pages.back().Records.size());
    // Each finished page shows at once, so the operator can look and stop a long run.
    emit PagesChanged();
}

void TsrwPreview::EndDocument(const TPreviewSummary &summary)
{
    m_summary = summary;
    emit PagesChanged();
}

// With the default summary, 8.5 by 11 inches at 96 pixels per inch, this is 816 by 1056.
QSize TsrwPreview::PagePixels() const
{
    return QSize(qRound(m_summary.PageWidthInches * m_summary.PixelsPerInch),
                 qRound(m_summary.PageHeightInches * m_summary.PixelsPerInch));
}

void TsrwPreview::SetProgress(const QString &text)
{
    m_progress = text;
    emit ProgressChanged(text);
}

void TsrwPreview::SetBusy(bool busy)
{
    // Listeners hear only of real changes; the flag is set before the signal, so a slot asking
    // Busy gets the new value.
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit BusyChanged(busy);
}

// Font and colour carry over from one record to the next, so the order of the records matters.
// Each page starts again with a black 13 pixel font, and a page that needs another must hold its
// own font change. An index out of range draws nothing.
void TsrwPreview::RenderPage(QPainter &painter, int index, double scale) const
{
    if (index < 0 || index >= PageCount())
        return;
    painter.save();
    painter.scale(scale, scale);
    QFont font;
    font.setPixelSize(13);
    QColor color = Qt::black;
    for (const TPreviewRecord &r : m_pages[size_t(index)].Records) {
        switch (r.Type) {
        case TPreviewRecord::FontChange:
            font = QFont(r.FontName);
            // Qt accepts only pixel sizes above 0.
            font.setPixelSize(qMax(1, r.PixelHeight));
            font.setBold(r.Style & 1);
            font.setItalic(r.Style & 2);
            font.setUnderline(r.Style & 4);
            font.setStrikeOut(r.Style & 8);
            color = QColor::fromRgb(r.Color);
            break;
        case TPreviewRecord::TextLine:
            // Transparent and white backgrounds are not painted, so whatever was drawn earlier
            // under such a text stays visible.
            if (qAlpha(r.Background) != 0 && (r.Background & 0xFFFFFF) != 0xFFFFFF)
                painter.fillRect(r.Box, QColor::fromRgba(r.Background));
            painter.setFont(font);
            painter.setPen(color);
            painter.drawText(r.Box, r.Alignment | Qt::AlignTop | Qt::TextSingleLine, r.Text);
            break;
        case TPreviewRecord::Shape: {
            QPen pen(QColor::fromRgb(r.PenColor));
            pen.setWidth(r.PenWidth);
            pen.setStyle(Qt::PenStyle(r.PenStyle));
            painter.setPen(pen);
            painter.setBrush(QBrush(QColor::fromRgb(r.BrushColor), Qt::BrushStyle(r.BrushStyle)));
            // Lines run through the middle of their box, whatever its thickness; kinds without a
            // branch of their own are drawn as rectangles.
            if (r.ShapeKind == 'C')
                painter.drawEllipse(r.Box);
            else if (r.ShapeKind == 'H')
                painter.drawLine(r.Box.left(), r.Box.center().y(), r.Box.right(), r.Box.center().y());
            else if (r.ShapeKind == 'V')
                painter.drawLine(r.Box.center().x(), r.Box.top(), r.Box.center().x(), r.Box.bottom());
            else
                painter.drawRect(r.Box);
            break;
        }
        case TPreviewRecord::Picture:
            if (!r.Image.isNull())
                painter.drawImage(r.Box, r.Image);
            break;
        }
    }
    painter.restore();
}

// Page numbers outside the document are pulled in: of 5 pages, 2 and 0 write pages 2 to 5, while 9
// and 9 write page 5 alone. False means no pages or a file that couldn't be written.
bool TsrwPreview::WritePdf(const QString &fileName, int first, int last) const
{
    if (PageCount() == 0)
        return false;
    first = first <= 0 ? 1 : qMin(first, PageCount());
    last = last <= 0 || last > PageCount() ? PageCount() : last;
    QPdfWriter writer(fileName);
    const int dpi = 300;
    writer.setResolution(dpi);
    writer.setPageSize(
        QPageSize(QSizeF(m_summary.PageWidthInches, m_summary.PageHeightInches), QPageSize::Inch));
    // The record boxes count from the corner of the paper, so a writer margin would shift them.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    // At 96 pixels per inch the scale is 3.125, which takes a page 816 pixels wide to 2550, or 8.5
    // inches at 300. The lower bound of 1 prevents a division by zero.
    const double scale = double(dpi) / qMax(1, m_summary.PixelsPerInch);
    for (int page = first; page <= last; ++page) {
        // Beginning the painter has already opened the first page.
        if (page > first)
            writer.newPage();
        RenderPage(painter, page - 1, scale);
    }
    return painter.end();
}

// Returns 1 only when all pages were written; 0 covers an empty preview, no file name chosen and a
// failed write.
int TsrwPreview::Export(const QString &fileName)
{
    if (PageCount() == 0) {
        ShowErrorMessage(QStringLiteral("Error: There is no report in the preview to export"));
        return 0;
    }
    QString name = fileName;
    if (name.isEmpty())
        name = ChooseFileName(nullptr, QString(), QStringLiteral("PDF (*.pdf)|*.pdf|All Files (*.*)|*.*"),
                              true, QStringLiteral("Save Archived Report"));
    if (name.isEmpty())
        return 0;
    return WritePdf(name) ? 1 : 0;
}

bool TsrwPreview::Print(bool showDialog, int first, int last)
{
    // Calling an empty std::function would throw, so the hook is tested first.
    if (!PreviewPrinter()) {
        ShowErrorMessage(QStringLiteral("Printing is not available."));
        return false;
    }
    return PreviewPrinter()(*this, showDialog, first, last);
}

// Returned by reference so that the printer can be installed by assignment. A static inside the
// function exists from the first call, whatever the start-up order of other statics.
TPreviewPrinter &PreviewPrinter()
{
    static TPreviewPrinter printer;
    return printer;
}

TReportMessageWindow &ReportMessageWindow()
{
    static TReportMessageWindow window;
    return window;
}

void ShowReportMessages(const QString &caption, const QStringList &lines)
{
    if (ReportMessageWindow()) {
        ReportMessageWindow()(caption, lines);
        return;
    }
    TMessageBoxRequest request;
    request.icon = TMsgBox::Critical;
    request.title = caption;
    request.text = lines.join(u'\n');
    ShowMessageBox(nullptr, request);
}

// Tries the names first, then a number, hexadecimal after "$" and decimal otherwise. Text that is
// neither, and numbers outside 0 to 0xFFFFFF, give black.
QColor ColorFromText(const QString &text)
{
    // Keys must be lower case, as the lookup lowers the text. The values have red in the high
    // byte, the reverse of the numbers parsed below.
    static const std::map<QString, QRgb> names = {
        {QStringLiteral("clblack"), 0x000000},      {QStringLiteral("clmaroon"), 0x800000},
        {QStringLiteral("clgreen"), 0x008000},      {QStringLiteral("clolive"), 0x808000},
        {QStringLiteral("clnavy"), 0x000080},       {QStringLiteral("clpurple"), 0x800080},
        {QStringLiteral("clteal"), 0x008080},       {QStringLiteral("clgray"), 0x808080},
        {QStringLiteral("clsilver"), 0xC0C0C0},     {QStringLiteral("clred"), 0xFF0000},
        {QStringLiteral("cllime"), 0x00FF00},       {QStringLiteral("clyellow"), 0xFFFF00},
        {QStringLiteral("clblue"), 0x0000FF},       {QStringLiteral("clfuchsia"), 0xFF00FF},
        {QStringLiteral("claqua"), 0x00FFFF},       {QStringLiteral("clwhite"), 0xFFFFFF},
        {QStringLiteral("clbtnface"), 0xF0F0F0},    {QStringLiteral("clwindow"), 0xFFFFFF},
        {QStringLiteral("clwindowtext"), 0x000000},
    };
    const auto it = names.find(text.trimmed().toLower());
    if (it != names.end())
        return QColor::fromRgb(it->second);
    QString number = text.trimmed();
    bool ok = false;
    qint64 value = number.startsWith(u'$') ? number.mid(1).toLongLong(&ok, 16) : number.toLongLong(&ok, 10);
    // "$0000FF" passes as 255 and becomes red, since its low byte is the red part; 16711680, or
    // 0xFF0000, becomes blue.
    if (!ok || value < 0 || value > 0xFFFFFF)
        return Qt::black;
    // A Windows colour holds blue in its high byte.
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

} // namespace tnk::logview
