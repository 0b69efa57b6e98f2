#pragma once

// The least import path's window: the run's progress (bytes read, record number and call), a cancel
// button, then the summary, the list of records not stored or stored with a fault, the rejections by
// reason and the fields read but not stored.

#include "core/widgets/base_forms.h"

#include <memory>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class TConvADIF;

class TImportProgressWindow : public TTNKDialogForm {
    Q_OBJECT
public:
    // Takes the reader; the window frees it and drops the conversion service when it closes.
    explicit TImportProgressWindow(std::unique_ptr<TConvADIF> reader, QWidget *parent = nullptr);
    ~TImportProgressWindow() override;

    // Runs the import in the main thread; events are processed between records.
    void Run();
    bool Running() const { return m_running; }

signals:
    // A QSO is about to be stored (the record number of the run).
    void RecordShown(int record);
    void Finished();

private:
    void ShowRecord(int record, const QString &call);
    void Cancel();

    std::unique_ptr<TConvADIF> m_reader;
    QProgressBar *m_bar = nullptr;
    QLabel *m_record = nullptr;
    QLabel *m_call = nullptr;
    QLabel *m_summary = nullptr;
    QPlainTextEdit *m_errors = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_close = nullptr;
    bool m_running = false;
    int m_shown = 0;
};

// Asks for an ADIF file and imports it with the current own-station ids; the window shows the run.
// Null when no file was chosen.
TImportProgressWindow *RunAdifImport(QWidget *parent = nullptr);
