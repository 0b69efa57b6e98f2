/*
 * Collects trace lines for a window and writes them to a text file at the same time. A line sent
 * while the trace is closed opens it first, which announces the window and writes a starting line.
 * Closing saves and drops the lines in memory but leaves the file open, so a later opening
 * continues it.
 */
#include "station/trace_log.h"

#include "core/base/program_environment.h"
#include "core/base/short_strings.h"
#include "platform/files/whole_file.h"
#include "station/logging.h"

#include <QDateTime>
#include <memory>

TTraceLog::TTraceLog() = default;
TTraceLog::~TTraceLog() = default;

void TTraceLog::Open()
{
    if (m_open)
        return;
    // Set before the first line is traced; otherwise TraceLine would call Open again without end.
    m_open = true;
    if (!m_file.isOpen()) {
        m_file.setFileName(ProgramDir() + QStringLiteral("TNKTrace.txt"));
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
            qCWarning(lcStation) << "trace file not opened:" << m_file.errorString();
        TimeStamps = true;
    }
    emit Opened();
    TraceLine(QStringLiteral("Trace Started"));
}

void TTraceLog::Close()
{
    if (!m_open)
        return;
    // Must come first, as SaveTrace does nothing once m_open is false and needs the lines still in
    // place.
    SaveTrace();
    m_open = false;
    m_lines.clear();
    emit Cleared();
}

void TTraceLog::TraceLine(const QString &text)
{
    if (!m_open)
        Open();
    QString line = text;
    if (TimeStamps)
        line.prepend(QDateTime::currentDateTime().toString(QStringLiteral("hh.mm.ss.zzz")) +
                     QStringLiteral(": "));
    m_lines << line;
    // A trace left running for hours would otherwise keep every line; the text file keeps them all.
    if (m_lines.size() > kMaxTraceLines)
        m_lines.remove(0, m_lines.size() - kMaxTraceLines);
    if (m_file.isOpen()) {
        m_file.write(line.toUtf8() + '\n');
        // Flushed line by line so that the file is current even if the program ends abruptly.
        m_file.flush();
    }
    emit LineAdded(line);
}

void TTraceLog::TraceHex(const QString &label, const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    const QString start = label + QLatin1Char(' ');
    // Continuation lines start with blanks as wide as the label, which keeps the bytes aligned.
    const QString indent(start.size(), QLatin1Char(' '));
    QString line = start;
    for (char b : bytes) {
        line += ByteToHex(quint8(b));
        if (line.size() >= 80) {
            TraceLine(line);
            line = indent;
        }
    }
    // Skips a rest that is only the indent, left when the last byte just filled a line.
    if (line.size() > indent.size())
        TraceLine(line);
}

void TTraceLog::Clear()
{
    m_lines.clear();
    emit Cleared();
}

void TTraceLog::SaveTrace()
{
    if (!m_open)
        return;
    QByteArray text;
    for (const QString &line : m_lines)
        text += line.toUtf8() + '\n';
    QString error;
    if (!tnk::files::WriteFileWhole(ProgramDir() + QStringLiteral("TNKTrace_saved.txt"), text, &error))
        qCWarning(lcStation) << "trace not saved:" << error;
}

namespace {

std::unique_ptr<TTraceLog> &traceCell()
{
    static std::unique_ptr<TTraceLog> cell;
    return cell;
}

} // namespace

TTraceLog &TraceLog()
{
    auto &cell = traceCell();
    if (!cell)
        cell = std::make_unique<TTraceLog>();
    return *cell;
}

void ResetTraceLog()
{
    traceCell().reset();
}
