#include "convert/ui/import_progress_window.h"

#include "convert/adif_reader.h"
#include "convert/conv_util.h"
#include "convert/logging.h"
#include "core/base/dialog_hooks.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TImportProgressWindow::TImportProgressWindow(std::unique_ptr<TConvADIF> reader, QWidget *parent)
    : TTNKDialogForm(parent), m_reader(std::move(reader))
{
    setObjectName(QStringLiteral("ConvProgressForm"));
    // The run holds the log's transaction and flushes its batches only at its end: nothing else is
    // logged meanwhile.
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(m_reader ? m_reader->GetTitle() : QString());
    auto *layout = new QVBoxLayout(this);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("ConvProgressBar"));
    m_bar->setRange(0, 1000);
    m_record = new QLabel(this);
    m_record->setObjectName(QStringLiteral("ConvRecordLabel"));
    m_call = new QLabel(this);
    m_call->setObjectName(QStringLiteral("ConvCallLabel"));
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("ConvSummaryLabel"));
    m_errors = new QPlainTextEdit(this);
    m_errors->setObjectName(QStringLiteral("ConvErrorList"));
    m_errors->setReadOnly(true);
    m_cancel = new QPushButton(TranslateText(QStringLiteral("Abbrechen")), this);
    m_cancel->setObjectName(QStringLiteral("ConvCancelBtn"));
    m_close = new QPushButton(TranslateText(QStringLiteral("Schließen")), this);
    m_close->setObjectName(QStringLiteral("ConvCloseBtn"));
    m_close->setEnabled(false);
    auto *line = new QHBoxLayout;
    line->addWidget(m_record);
    line->addWidget(m_call, 1);
    layout->addWidget(m_bar);
    layout->addLayout(line);
    layout->addWidget(m_summary);
    layout->addWidget(m_errors, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_close);
    layout->addLayout(buttons);
    resize(520, 360);
    connect(m_cancel, &QPushButton::clicked, this, &TImportProgressWindow::Cancel);
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
}

TImportProgressWindow::~TImportProgressWindow()
{
    m_reader.reset();
    if (!m_running)
        FreeConvUtil();
}

void TImportProgressWindow::Cancel()
{
    if (m_running && ConvUtilExists())
        GetConvUtil().Cancel = true;
}

void TImportProgressWindow::ShowRecord(int record, const QString &call)
{
    m_record->setText(QString::number(record));
    m_call->setText(call);
    const qint64 total = m_reader->Scanner().TotalBytes();
    if (total > 0)
        m_bar->setValue(int(m_reader->Scanner().BytesRead() * 1000 / total));
    emit RecordShown(record);
}

void TImportProgressWindow::Run()
{
    if (!m_reader || m_running)
        return;
    TTNKConvUtil &util = GetConvUtil();
    util.ErrorLines.clear();
    m_shown = 0;
    util.RecordEvent = [this](qint32, TConvData &converter) {
        ShowRecord(++m_shown, converter.Fields().Rec.Call);
    };
    util.OnErrorLine = [this](const QString &line) { m_errors->appendPlainText(line); };
    m_running = true;
    try {
        m_reader->Convert();
    } catch (const std::exception &error) {
        m_errors->appendPlainText(
            ExplainDatabaseError(error, TranslateText(QStringLiteral("Import")), false));
    }
    m_running = false;
    util.RecordEvent = nullptr;
    util.OnErrorLine = nullptr;
    m_bar->setValue(util.Cancel ? m_bar->value() : 1000);
    m_summary->setText(
        TranslateText(QStringLiteral("Gelesen: %1, gespeichert: %2, doppelt: %3, abgewiesen: %4"))
            .arg(util.ReadCount)
            .arg(util.StoredCount)
            .arg(util.DuplicateCount)
            .arg(util.RejectedCount));
    // The reasons of the rejections and every field read but not stored, below the records' lines.
    for (const QString &line : util.SummaryLines())
        m_errors->appendPlainText(line);
    m_cancel->setEnabled(false);
    m_close->setEnabled(true);
    emit Finished();
}

TImportProgressWindow *RunAdifImport(QWidget *parent)
{
    const QString file =
        ChooseFileName(parent, QString(), QStringLiteral("ADIF (*.adi *.adif *.ADI *.ADIF);;* (*)"), false,
                       TranslateText(QStringLiteral("CONVOPFILADIF")));
    if (file.isEmpty())
        return nullptr;
    auto reader = std::make_unique<TConvADIF>();
    reader->InputFile = file;
    const TLogDBState &own = LogDBState();
    reader->OwnQTHID = own.CurrentMyQTHID;
    reader->OwnCondID = own.CurrentMyWCondID;
    reader->OwnEventID = own.CurrentMyEventID;
    auto *window = new TImportProgressWindow(std::move(reader), parent);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    window->Run();
    return window;
}
