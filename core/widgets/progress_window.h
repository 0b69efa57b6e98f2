#pragma once

#include "core/widgets/base_forms.h"

class QLabel;
class QProgressBar;

// The non-modal progress window of long database work. The caller moves the gauge and the counter
// label itself and frees the window when done.
class TGaugeForm : public TTNKDialogForm {
    Q_OBJECT
public:
    explicit TGaugeForm(QWidget *parent = nullptr);
    ~TGaugeForm() override;

    QProgressBar *Gauge() const { return m_gauge; }
    QLabel *RecLab() const { return m_recLab; }
    QLabel *RecCntLab() const { return m_recCntLab; }

private:
    QProgressBar *m_gauge;
    QLabel *m_recLab;
    QLabel *m_recCntLab;
};

// The progress window while it exists.
TGaugeForm *GaugeForm();
// Creates and shows the progress window (as a child of the main window's MDI area when there is one).
TGaugeForm *ShowProgressGauge(const QString &caption, const QString &counterText, int maximum);
// Frees the progress window.
void ReleaseProgressGauge();
