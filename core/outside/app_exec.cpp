/*
 * Starts an outside program, either detached or with a wait for its end. Execute first changes the
 * folder, then splits the parameter lines, finds the executable and starts it, and a failing step
 * ends the run with an exception. Start failures carry a number that is kept in m_errNo and turned
 * into text by AppExecErrorText; a failed folder change carries the system's text and leaves
 * m_errNo alone. A program that outlasts the wait is handed to a list that keeps its process
 * object alive.
 */
#include "core/outside/app_exec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <cerrno>
#include <climits>
#include <cstring>
#include <unistd.h>

namespace {

// Error numbers as the callers know them from the old platform's program start.
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kAccessDenied = 5;
constexpr int kOutOfMemory = 8;
constexpr int kInvalidExecutable = 11;

// The program to start, or an error number.
int locate(const QString &exeName, QString &program)
{
    if (exeName.isEmpty())
        return kFileNotFound;
    // Missing files are told apart by their folder: "/opt/x/run" gives 2 when /opt/x exists and 3
    // when it does not. program is written on success alone.
    auto usable = [&](const QFileInfo &fi) {
        if (!fi.exists())
            return QFileInfo(fi.absolutePath()).isDir() ? kFileNotFound : kPathNotFound;
        if (fi.isDir() || !fi.isExecutable())
            return kAccessDenied;
        program = fi.absoluteFilePath();
        return 0;
    };
    if (exeName.contains(QLatin1Char('/')))
        return usable(QFileInfo(exeName));
    // like the old platform: the current folder first, then the search path
    const QFileInfo local(QDir::current(), exeName);
    // An unusable file in the current folder does not end the search; its error is dropped and the
    // search path is tried. Error 5 therefore arises just for names with a slash.
    if (local.exists() && usable(local) == 0)
        return 0;
    program = QStandardPaths::findExecutable(exeName);
    return program.isEmpty() ? kFileNotFound : 0;
}

// Never destroyed: what it holds stays reachable to the program's very end.
QList<QProcess *> &OutlivingProcesses()
{
    static auto *processes = new QList<QProcess *>;
    return *processes;
}

} // namespace

QString AppExecErrorText(int errNo)
{
    switch (errNo) {
    case -1:
        return QStringLiteral("No execution");
    case 0:
        return QStringLiteral(
            "System was out of memory, executable file was corrupt, or relocations were invalid");
    case 2:
        return QStringLiteral("File was not found");
    case 3:
        return QStringLiteral("Path was not found");
    case 5:
        return QStringLiteral("Attempt was made to dynamically link to a task, or there was a sharing or "
                              "network-protection error");
    case 6:
        return QStringLiteral("Library required separate data segments for each task");
    case 8:
        return QStringLiteral("There was insufficient memory to start the application");
    case 10:
        return QStringLiteral("Windows version was incorrect");
    case 11:
        return QStringLiteral(
            "Executable file was invalid. Either it was not a Windows application or there was "
            "an error in the .EXE image");
    case 12:
        return QStringLiteral("Application was designed for a different operating system");
    case 13:
        return QStringLiteral("Application was designed for MS-DOS 4.0");
    case 14:
        return QStringLiteral("Type of executable file was unknown");
    case 15:
        return QStringLiteral("Attempt was made to load a real-mode application (developed for an earlier "
                              "version of Windows)");
    case 16:
        return QStringLiteral("Attempt to load second instance of an executable containing multiple data "
                              "segments not marked read-only");
    case 19:
        return QStringLiteral("Attempt was made to load a compressed executable file. The file must be "
                              "decompressed before it can be loaded");
    case 20:
        return QStringLiteral(
            "Dynamic-link library (DLL) file was invalid. One of the DLLs required to run this "
            "application was corrupt");
    case 21:
        return QStringLiteral("Application requires 32-bit extensions");
    default:
        // Numbers below 32 without a case, such as 7, give an empty text; 32 and above count as
        // success.
        return errNo >= 32 ? QStringLiteral("No error") : QString();
    }
}

TAppExec::TAppExec(QObject *owner) : QObject(owner) {}

void TAppExec::SetExePath(const QString &path)
{
    if (path == m_exePath)
        return;
    m_exePath = path;
    // A root must keep its separator: "/" would become empty, which Execute takes as no folder
    // given. "/home/x/" is stored as "/home/x", while "C:\" stays as it is.
    const bool root = path == QLatin1String("\\") || path == QLatin1String("/") ||
                      (path.size() == 3 && path[1] == QLatin1Char(':') &&
                       (path[2] == QLatin1Char('\\') || path[2] == QLatin1Char('/')));
    if (!root && (path.endsWith(QLatin1Char('\\')) || path.endsWith(QLatin1Char('/'))))
        m_exePath.chop(1);
}

void TAppExec::Execute()
{
    // Must come before locate(), which looks in the current folder first. The change affects the
    // whole process and remains after Execute, even when the start fails.
    if (ChangeDir && !m_exePath.isEmpty()) {
        if (::chdir(QFile::encodeName(m_exePath).constData()) != 0)
            throw EAppExecChDir(QString::fromLocal8Bit(std::strerror(errno)));
    }
    QStringList args;
    // A line such as -f "a b" yields two arguments, -f and a b; a blank line adds none.
    for (const QString &line : m_exeParams)
        args += QProcess::splitCommand(line);

    // Throws in each case, so the code after a call to it runs on success alone.
    auto fail = [this](int errNo) {
        m_errNo = errNo;
        throw EAppExecWinExec(AppExecErrorText(errNo));
    };
    QString program;
    if (const int err = locate(ExeName, program))
        fail(err);

    if (!Wait) {
        QProcess process;
        process.setProgram(program);
        process.setArguments(args);
        process.setStandardInputFile(QProcess::nullDevice());
        // A detached program is not tied to the QProcess object, which may go out of scope here.
        if (!process.startDetached())
            fail(kInvalidExecutable);
        return;
    }

    auto *process = new QProcess;
    // Like a detached program: its output goes where ours goes, and it gets no input from us (an
    // input pipe that is never written would hold a reading program until the wait ends).
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    process->start(program, args);
    if (!process->waitForStarted(-1)) {
        // QProcess has no error code of its own for lack of memory, so its text is searched. This
        // has to happen before the object is deleted.
        const bool noMemory = process->error() == QProcess::FailedToStart &&
                              process->errorString().contains(QLatin1String("memory"), Qt::CaseInsensitive);
        delete process;
        fail(noMemory ? kOutOfMemory : kInvalidExecutable);
    }
    // QProcess takes a signed limit, with -1 for no limit. InfiniteWait and other values above
    // INT_MAX become -1; 5000 stays 5000.
    const int ms = WaitTime > uint32_t(INT_MAX) ? -1 : int(WaitTime);
    // waitForFinished also returns false for a program that has already ended, hence the second
    // test. The wait blocks the calling thread.
    if (process->waitForFinished(ms) || process->state() == QProcess::NotRunning) {
        delete process;
    } else {
        // The program outlives the wait; the process object must not end it, so it is kept until the
        // program ends, and one still running when ours ends is left undeleted on purpose.
        OutlivingProcesses().append(process);
        QObject::connect(process, &QProcess::finished, process, [process] {
            OutlivingProcesses().removeOne(process);
            // Deleted later because the object is still emitting its own signal at this point.
            process->deleteLater();
        });
    }
    // Also reached when the wait ran out; the program's exit code is not examined.
    m_errNo = 0;
}
