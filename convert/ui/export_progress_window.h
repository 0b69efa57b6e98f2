#pragma once

// The small stay-on-top window of a running export: a bar when the number of rows is known, a
// running text when it is not. Esc only hides it; the export goes on.

#include "convert/export_component.h"

#include <QDialog>
#include <QElapsedTimer>

class QLabel;
class QProgressBar;

class TProgressForm : public QDialog, public TExportProgress {
    Q_OBJECT
public:
    // Not shown yet; total -1 when unknown.
    TProgressForm(const QString &caption, const QString &panelText, const QString &pattern, int total);

    void ShowProgress() override;
    bool StepProgress(int rows) override;
    void HideProgress() override { hide(); }

    int StepWidth() const { return m_step; }
    int Maximum() const { return m_maximum; }
    int Position() const;
    QProgressBar *ProgressBar() const { return m_bar; }
    QLabel *ExportPanel() const { return m_panel; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void reject() override { hide(); }

private:
    QProgressBar *m_bar;
    QLabel *m_panel;
    QElapsedTimer m_started;
    QString m_pattern;
    bool m_unknownTotal = false;
    int m_step = 1;
    int m_maximum = 0;
};

// The progress window as the export's writers ask for it.
std::unique_ptr<TExportProgress> CreateProgressWindow(const QString &caption, const QString &panelText,
                                                      const QString &pattern, int total);
