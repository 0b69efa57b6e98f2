#pragma once

#include "core/widgets/base_forms.h"

#include <functional>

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
// Creates and shows the progress window: inside the main window, at its own size, when the main window
// is there to take it (ProgressWindowJoin), else on its own.
TGaugeForm *ShowProgressGauge(const QString &caption, const QString &counterText, int maximum);
// Frees the progress window; its frame in the main window goes with it at once.
void ReleaseProgressGauge();
// How the main window takes the progress window in as one of its windows; the main window sets it
// while it exists.
std::function<void(QWidget *form)> &ProgressWindowJoin();
