#include "station/ui/trace_window.h"

#include "core/shell/main_window.h"
#include "station/trace_log.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QPointer<TTraceForm> &traceFormCell()
{
    static QPointer<TTraceForm> cell;
    return cell;
}

} // namespace

TTraceForm::TTraceForm(QWidget *parent) : TTNKBaseForm(parent)
{
    setObjectName(QStringLiteral("TraceForm"));
    setWindowTitle(QStringLiteral("Transceiver Trace"));
    setAttribute(Qt::WA_DeleteOnClose);

    auto *layout = new QVBoxLayout(this);
    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(QStringLiteral("TraceMemo"));
    m_memo->setReadOnly(true);
    m_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_memo->setFont(QFont(QStringLiteral("Monospace")));
    layout->addWidget(m_memo);
    auto *buttons = new QHBoxLayout;
    auto *clear = new QPushButton(QStringLiteral("Clear"), this);
    clear->setObjectName(QStringLiteral("ClearButton"));
    auto *save = new QPushButton(QStringLiteral("Save to File"), this);
    save->setObjectName(QStringLiteral("SaveButton"));
    buttons->addStretch();
    buttons->addWidget(clear);
    buttons->addWidget(save);
    layout->addLayout(buttons);
    resize(520, 300);

    TTraceLog &log = TraceLog();
    m_memo->setMaximumBlockCount(int(TTraceLog::kMaxTraceLines));
    for (const QString &line : log.Lines())
        m_memo->appendPlainText(line);
    connect(&log, &TTraceLog::LineAdded, m_memo, &QPlainTextEdit::appendPlainText);
    connect(&log, &TTraceLog::Cleared, m_memo, &QPlainTextEdit::clear);
    connect(clear, &QPushButton::clicked, this, [] { TraceLog().Clear(); });
    connect(save, &QPushButton::clicked, this, [] { TraceLog().SaveTrace(); });
}

TTraceForm::~TTraceForm()
{
    if (traceFormCell() == this)
        traceFormCell() = nullptr;
}

void TTraceForm::closeEvent(QCloseEvent *event)
{
    TraceLog().Close();
    TTNKBaseForm::closeEvent(event);
}

void ConnectTraceWindow()
{
    TTraceLog &log = TraceLog();
    QObject::connect(&log, &TTraceLog::Opened, &log, [] { OpenTraceWindow(); });
}

TTraceForm *OpenTraceWindow()
{
    if (traceFormCell())
        return traceFormCell();
    auto *window = new TTraceForm;
    traceFormCell() = window;
    ShowAsMdiChild(window);
    return window;
}

TTraceForm *TraceWindow()
{
    return traceFormCell();
}

void CloseTraceWindow()
{
    if (TTraceForm *window = traceFormCell())
        window->close();
    TraceLog().Close();
}
