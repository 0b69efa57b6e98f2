#pragma once

// The traffic trace of the serial drivers: the lines the trace window shows, and the text file
// "TNKTrace.txt" in the program folder that gets every line as well.

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QStringList>

class TTraceLog : public QObject {
    Q_OBJECT
public:
    // The lines kept for the window (the newest); older ones are only in the text file.
    static constexpr qsizetype kMaxTraceLines = 10000;

    TTraceLog();
    ~TTraceLog() override;

    // The trace is shown (the window exists); the first opening also opens the text file.
    bool IsOpen() const { return m_open; }
    // Opens the trace with the line "Trace Started" unless it is open.
    void Open();
    // The window closed: the lines are saved and dropped; the text file stays open.
    void Close();

    bool TimeStamps = false;
    void TraceLine(const QString &text);
    // A hex dump: label and blank, then two hex digits per byte, lines of at most 80 characters.
    void TraceHex(const QString &label, const QByteArray &bytes);
    void Clear();
    // Writes the shown lines to "TNKTrace_saved.txt" in the program folder while the trace is open.
    void SaveTrace();
    const QStringList &Lines() const { return m_lines; }

signals:
    // The trace was opened: the window that shows it is wanted.
    void Opened();
    void LineAdded(const QString &line);
    void Cleared();

private:
    QStringList m_lines;
    QFile m_file;
    bool m_open = false;
};

// The program's trace, created on first use.
TTraceLog &TraceLog();
// Forgets it (tests).
void ResetTraceLog();

// The short forms the drivers call.
inline void TraceLine(const QString &text)
{
    TraceLog().TraceLine(text);
}
inline void TraceHex(const QString &label, const QByteArray &bytes)
{
    TraceLog().TraceHex(label, bytes);
}
