#pragma once

// The window of the transceiver trace: the traced lines, "Clear" and "Save to File". It comes
// with the first line traced and takes the trace with it when the operator closes it.

#include "core/widgets/base_forms.h"

class QPlainTextEdit;

class TTraceForm : public TTNKBaseForm {
    Q_OBJECT
public:
    explicit TTraceForm(QWidget *parent = nullptr);
    ~TTraceForm() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QPlainTextEdit *m_memo = nullptr;
};

// Opens the window on every opening of the trace (the first line traced after none was shown);
// once for the program's trace.
void ConnectTraceWindow();
// Creates the window when there is none.
TTraceForm *OpenTraceWindow();
// The open trace window, or nullptr.
TTraceForm *TraceWindow();
// Closes the window, which saves and drops the lines; without one the trace is closed alone.
void CloseTraceWindow();
