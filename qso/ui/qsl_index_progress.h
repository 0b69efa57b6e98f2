#pragma once

// "QSL-Manager Index-Dateien erstellen": the progress of a manager index build, with a Cancel button
// (Escape too) that asks the build to stop after the current record.

#include "core/widgets/base_forms.h"
#include "qso/qsl_manager_sources.h"

class QLabel;
class QProgressBar;

class TQSLMCreateIXForm : public TTNKDialogForm, public TQSLMIndexProgress {
    Q_OBJECT
public:
    explicit TQSLMCreateIXForm(QWidget *parent = nullptr);

    void Start(int totalRecords) override;
    void Show(const QString &call, int recordNr) override;
    bool Cancelled() override;

    // Escape and Cancel stop the build; the window closes when the build ends.
    void reject() override { m_cancel = true; }

private:
    QLabel *m_call;
    QLabel *m_recNr;
    QLabel *m_totRec;
    QProgressBar *m_gauge;
    bool m_cancel = false;
};
