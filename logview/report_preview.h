#pragma once

// The page store a report run draws into: per page a list of drawing records (font changes, text
// lines, shapes, pictures) in the report's screen pixels, and a summary of the document. It paints a
// page onto any QPainter (the preview on screen, a printer, a PDF) and writes the pages as PDF.

#include <QColor>
#include <QImage>
#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QPainter;

namespace tnk::logview {

struct TPreviewRecord {
    enum Kind : quint8 { FontChange, TextLine, Shape, Picture };
    Kind Type = TextLine;
    QRect Box;
    // font change
    QString FontName;
    QRgb Color = 0;
    int FontSize = 0;    // points
    int PixelHeight = 0; // character height in the report's pixels
    int Style = 0;       // 1 bold, 2 italic, 4 underline, 8 strike-out
    // text line
    int Alignment = Qt::AlignLeft;
    QRgb Background = 0xFFFFFFFF;
    bool Wrapped = false;
    QString Text;
    // shape: "R" rectangle, "C" ellipse, "H" and "V" lines, "L" label outline
    char ShapeKind = 'R';
    QRgb BrushColor = 0;
    int BrushStyle = 0; // Qt::BrushStyle
    QRgb PenColor = 0;
    int PenMode = 0;
    int PenStyle = 1; // Qt::PenStyle
    int PenWidth = 1;
    // picture
    bool Transparent = false;
    QImage Image;
};

struct TPreviewPage {
    int Number = 0; // within its pass
    std::vector<TPreviewRecord> Records;
    int RecordCount = 0; // stored when the page ends
};

struct TPreviewSummary {
    QString PageSize;
    QString Orientation;
    float PageHeightInches = 11.0f;
    float PageWidthInches = 8.5f;
    int TotalPages = 0;
    int PixelsPerInch = 96;
    bool HasTNKV3Dimensions = false;
};

class TsrwPreview : public QObject {
    Q_OBJECT
public:
    explicit TsrwPreview(QObject *parent = nullptr);

    void Clear();
    void BeginDocument();
    void BeginPage(int number);
    void Add(TPreviewRecord record);
    void EndPage();
    void EndDocument(const TPreviewSummary &summary);

    int PageCount() const { return int(m_pages.size()); }
    const TPreviewPage &Page(int index) const { return m_pages[size_t(index)]; }
    const TPreviewSummary &Summary() const { return m_summary; }
    // The page's size in the report's pixels.
    QSize PagePixels() const;

    // What the run reports while it works; the operator's cancel request.
    void SetProgress(const QString &text);
    QString ProgressText() const { return m_progress; }
    void SetBusy(bool busy);
    bool Busy() const { return m_busy; }
    void RequestCancel() { m_cancel = true; }
    bool CancelRequested() const { return m_cancel; }

    // Paints page index (0-based) scaled from the report's pixels to the painter's device pixels.
    void RenderPage(QPainter &painter, int index, double scale) const;
    // Writes pages first..last (1-based, 0 or beyond: all) as PDF at the document's page size.
    bool WritePdf(const QString &fileName, int first = 0, int last = 0) const;
    // Asks for the file name when none is given; false after a message when there are no pages.
    int Export(const QString &fileName);
    // Prints through the printer hook of the windows library.
    bool Print(bool showDialog, int first, int last);
    // The page (1-based; 0: none) the operator has in front: what "current page" prints.
    void SetShownPage(int page) { m_shownPage = page; }
    int ShownPage() const { return m_shownPage; }

signals:
    void ProgressChanged(const QString &text);
    void PagesChanged();
    void BusyChanged(bool busy);

private:
    std::vector<TPreviewPage> m_pages;
    TPreviewSummary m_summary;
    QString m_progress;
    bool m_busy = false;
    bool m_cancel = false;
    int m_shownPage = 0;
};

// Prints a preview's pages (show dialog, first page, last page); set by the windows library, where
// the printer lives. Unset: printing says it is not available.
using TPreviewPrinter = std::function<bool(TsrwPreview &, bool showDialog, int first, int last)>;
TPreviewPrinter &PreviewPrinter();

// The report classes' message window: a caption and its lines. Unset: one message box.
using TReportMessageWindow = std::function<void(const QString &caption, const QStringList &lines)>;
TReportMessageWindow &ReportMessageWindow();
void ShowReportMessages(const QString &caption, const QStringList &lines);

// A colour as the definitions write it: "clRed", "clBtnFace", or the number of a Windows colour.
QColor ColorFromText(const QString &text);

} // namespace tnk::logview
