/*
 * Shows the pages of a report run on screen one at a time and sends the same pages to a printer.
 * The page buttons and the preview's PagesChanged signal end in ShowPage, which settles the index,
 * reports it to the preview and refreshes the controls; the page widget then pulls page and zoom
 * back from the view when it paints. Screen and printer both draw through TsrwPreview::RenderPage
 * and differ in the scale they pass. Page numbers count from 0 in the view and in RenderPage, but
 * from 1 in the shown page and in print ranges.
 */
#include "logview/ui/report_preview_view.h"

#include "core/base/dialog_hooks.h"
#include "core/base/translate.h"
#include "core/widgets/dialog_presenter.h"
#include "logview/report_preview.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using tnk::logview::TsrwPreview;

namespace {

// Paints the current page on white paper.
class PageWidget : public QWidget {
public:
    PageWidget(TReportPreviewView *view, TsrwPreview *preview)
        : QWidget(view), m_view(view), m_preview(preview)
    {
        setObjectName(QStringLiteral("PreviewPage"));
    }
    QSize sizeHint() const override
    {
        // Without a preview the size falls back to 816 x 1056 pixels, which the starting zoom of
        // 0.75 turns into 612 x 792.
        const QSize page = m_preview ? m_preview->PagePixels() : QSize(816, 1056);
        return page * m_view->Zoom();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        // The QPointer turns null when the preview goes before this widget does; the page then
        // stays blank white paper.
        if (m_preview)
            m_preview->RenderPage(painter, m_view->CurrentPage(), m_view->Zoom());
    }

private:
    TReportPreviewView *m_view;
    QPointer<TsrwPreview> m_preview;
};

// Only informs: the button pressed is not handed back, so a caller gives up the print job whatever
// the answer.
void PrinterError(const QString &text)
{
    TMessageBoxRequest request;
    request.icon = TMsgBox::Critical;
    request.text = TranslateText(text);
    request.buttons = TMsgBox::Cancel | TMsgBox::Ignore;
    ShowMessageBox(nullptr, request);
}

} // namespace

TReportPreviewView::TReportPreviewView(TsrwPreview *preview, QWidget *parent)
    : QWidget(parent), m_preview(preview), m_pageWidget(new PageWidget(this, preview)),
      m_prev(new QToolButton(this)), m_next(new QToolButton(this)), m_pageLabel(new QLabel(this)),
      m_progress(new QLabel(this)), m_cancel(new QToolButton(this))
{
    setObjectName(QStringLiteral("ReportPreview"));
    m_prev->setObjectName(QStringLiteral("PrevPageBtn"));
    m_prev->setArrowType(Qt::LeftArrow);
    m_next->setObjectName(QStringLiteral("NextPageBtn"));
    m_next->setArrowType(Qt::RightArrow);
    m_pageLabel->setObjectName(QStringLiteral("PageLabel"));
    m_progress->setObjectName(QStringLiteral("ProgressLabel"));
    // Shown while a run fills the preview: the pages made so far stay.
    m_cancel->setObjectName(QStringLiteral("CancelRunBtn"));
    m_cancel->setText(TranslateText(QStringLiteral("Abbrechen")));
    // BusyChanged reports changes only, so a run already under way when the view is built has to
    // be picked up here.
    m_cancel->setVisible(preview && preview->Busy());
    auto *bar = new QHBoxLayout;
    bar->addWidget(m_prev);
    bar->addWidget(m_pageLabel);
    bar->addWidget(m_next);
    bar->addStretch();
    bar->addWidget(m_progress);
    bar->addWidget(m_cancel);
    auto *scroll = new QScrollArea(this);
    // The scroll area does not resize its widget by default, so UpdateControls has to size the
    // page itself.
    scroll->setWidget(m_pageWidget);
    scroll->setAlignment(Qt::AlignHCenter);
    scroll->setBackgroundRole(QPalette::Dark);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(bar);
    layout->addWidget(scroll, 1);
    connect(m_prev, &QToolButton::clicked, this, [this] { ShowPage(m_page - 1); });
    connect(m_next, &QToolButton::clicked, this, [this] { ShowPage(m_page + 1); });
    if (preview) {
        connect(preview, &TsrwPreview::PagesChanged, this, &TReportPreviewView::PagesChanged);
        connect(preview, &TsrwPreview::ProgressChanged, m_progress, &QLabel::setText);
        connect(preview, &TsrwPreview::BusyChanged, m_cancel, &QWidget::setVisible);
        connect(m_cancel, &QToolButton::clicked, preview, &TsrwPreview::RequestCancel);
    }
    // Brings label, buttons and page size in line with the pages that exist already.
    PagesChanged();
}

// An index out of range is pulled to the nearest page, so the buttons can pass m_page - 1 or
// m_page + 1 unchecked. With 3 pages, index 5 shows page 2, the last one.
void TReportPreviewView::ShowPage(int index)
{
    const int count = m_preview ? m_preview->PageCount() : 0;
    // The inner qMax keeps the upper bound from falling to -1 when there are no pages; the index
    // is then 0.
    m_page = qBound(0, index, qMax(0, count - 1));
    if (m_preview)
        m_preview->SetShownPage(count ? m_page + 1 : 0);
    UpdateControls();
}

void TReportPreviewView::SetZoom(double zoom)
{
    m_zoom = qBound(0.1, zoom, 4.0);
    UpdateControls();
}

void TReportPreviewView::PagesChanged()
{
    // Asking for the same page again clamps it to the new count: on page 4 of a run that now has 2
    // pages, the view moves to page 1.
    ShowPage(m_page);
}

void TReportPreviewView::UpdateControls()
{
    const int count = m_preview ? m_preview->PageCount() : 0;
    m_pageLabel->setText(count ? QStringLiteral("%1 / %2").arg(m_page + 1).arg(count) : QString());
    m_prev->setEnabled(m_page > 0);
    m_next->setEnabled(m_page + 1 < count);
    // The size hint follows zoom and paper size. The update is needed as well, because turning to
    // a page of the same size causes no repaint by itself.
    m_pageWidget->resize(m_pageWidget->sizeHint());
    m_pageWidget->update();
}

// Takes page numbers from 1; 0 or less stands for the first or the last page. False means that the
// dialog was cancelled or the printer did not open.
bool PrintPreviewPages(TsrwPreview &preview, bool showDialog, int first, int last)
{
    const int count = preview.PageCount();
    first = first <= 0 ? 1 : first;
    last = last <= 0 || last > count ? count : last;
    QPrinter printer(QPrinter::HighResolution);
    const TsrwPreview &p = preview;
    printer.setPageSize(
        QPageSize(QSizeF(p.Summary().PageWidthInches, p.Summary().PageHeightInches), QPageSize::Inch));
    // Puts the origin at the paper's corner instead of the printable area's, matching the full
    // page size RenderPage draws.
    printer.setFullPage(true);
    if (showDialog) {
        QPrintDialog dialog(&printer, QApplication::activeWindow());
        dialog.setMinMax(1, qMax(1, count));
        dialog.setFromTo(first, last);
        dialog.setOption(QAbstractPrintDialog::PrintCurrentPage);
        if (ExecModalDialog(dialog) != QDialog::Accepted) {
            PrinterError(QStringLiteral("Print canceled by User"));
            return false;
        }
        // Any choice other than a page range or the current page keeps the range the caller
        // passed.
        if (printer.printRange() == QPrinter::PageRange) {
            first = qMax(1, printer.fromPage());
            last = qMin(count, printer.toPage());
        } else if (printer.printRange() == QPrinter::CurrentPage) {
            // When no page is shown, the caller's first page is printed instead.
            if (p.ShownPage() >= 1 && p.ShownPage() <= count)
                first = p.ShownPage();
            last = first;
        }
    }
    QPainter painter;
    if (!painter.begin(&printer)) {
        PrinterError(QStringLiteral("Printer Error:") + u'\n' +
                     QStringLiteral("The printer cannot be opened."));
        return false;
    }
    // Report pixels to printer dots: 1200 dpi against 96 pixels per inch gives 12.5. The qMax
    // prevents a division by zero.
    const double scale = double(printer.resolution()) / qMax(1, p.Summary().PixelsPerInch);
    for (int page = first; page <= last; ++page) {
        // Opening the painter has already begun the first sheet, so a new one is started only
        // between pages.
        if (page > first)
            printer.newPage();
        preview.RenderPage(painter, page - 1, scale);
    }
    return painter.end();
}

// The dialog lives on the stack and owns its list and buttons; the call returns once it is closed.
void ShowReportMessageList(const QString &caption, const QStringList &lines)
{
    QDialog dialog(QApplication::activeWindow());
    dialog.setObjectName(QStringLiteral("ReportMessages"));
    dialog.setWindowTitle(caption);
    auto *list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("MessageList"));
    list->addItems(lines);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(list);
    layout->addWidget(buttons);
    dialog.resize(520, 220);
    ExecModalDialog(dialog);
}
