#pragma once

// The preview of a report run: one page of the page store at a time, with page buttons and the
// run's progress text.

#include <QPointer>
#include <QWidget>

class QLabel;
class QToolButton;

namespace tnk::logview {
class TsrwPreview;
}

class TReportPreviewView : public QWidget {
    Q_OBJECT
public:
    explicit TReportPreviewView(tnk::logview::TsrwPreview *preview, QWidget *parent = nullptr);

    int CurrentPage() const { return m_page; }
    void ShowPage(int index);
    // Pixels of the screen per pixel of the report.
    double Zoom() const { return m_zoom; }
    void SetZoom(double zoom);

private:
    void PagesChanged();
    void UpdateControls();

    QPointer<tnk::logview::TsrwPreview> m_preview;
    QWidget *m_pageWidget;
    QToolButton *m_prev;
    QToolButton *m_next;
    QLabel *m_pageLabel;
    QLabel *m_progress;
    QToolButton *m_cancel;
    int m_page = 0;
    double m_zoom = 0.75;
};

// Prints the pages of a preview on a printer the operator chooses; installed by the registration.
bool PrintPreviewPages(tnk::logview::TsrwPreview &preview, bool showDialog, int first, int last);
// The report classes' message window: the lines in a list.
void ShowReportMessageList(const QString &caption, const QStringList &lines);
