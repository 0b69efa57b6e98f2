#include "convert/ui/export_progress_window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>

TProgressForm::TProgressForm(const QString &caption, const QString &panelText, const QString &pattern,
                             int total)
    : QDialog(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint),
      m_pattern(pattern)
{
    setObjectName(QStringLiteral("ProgressForm"));
    setWindowTitle(caption);
    setModal(false);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("ProgressBar"));
    m_bar->setGeometry(8, 8, 249, 16);
    m_bar->setTextVisible(false);
    m_panel = new QLabel(panelText, this);
    m_panel->setObjectName(QStringLiteral("ExportPanel"));
    m_panel->setGeometry(8, 4, 249, 21);
    m_panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_panel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_panel->hide();
    m_started.start();
    m_unknownTotal = total < 0;
    m_step = total / 25 + 1;
    if (m_unknownTotal) {
        m_bar->hide();
        m_panel->show();
        setFixedSize(263, 57);
    } else {
        m_maximum = total / m_step;
        // A bar from 0 to 0 would run as "busy"; an empty export shows a full one.
        m_bar->setRange(0, std::max(1, m_maximum));
        m_bar->setValue(0);
        setFixedSize(263, 32);
    }
}

int TProgressForm::Position() const
{
    return m_maximum == 0 ? 0 : m_bar->value();
}

void TProgressForm::ShowProgress()
{
    show();
    raise();
}

bool TProgressForm::StepProgress(int rows)
{
    if (rows % m_step != 0)
        return true;
    if (m_unknownTotal) {
        const QString text =
            FormatNumberPattern(m_pattern, {double(rows), m_started.elapsed() / 1000.0}, QLocale());
        m_panel->setText(text);
        QApplication::processEvents();
    } else {
        QApplication::processEvents();
        m_bar->setValue(std::min(m_bar->value() + 1, m_bar->maximum()));
    }
    return true;
}

void TProgressForm::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    QDialog::keyPressEvent(event);
}

std::unique_ptr<TExportProgress> CreateProgressWindow(const QString &caption, const QString &panelText,
                                                      const QString &pattern, int total)
{
    return std::make_unique<TProgressForm>(caption, panelText, pattern, total);
}
