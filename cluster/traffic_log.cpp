#include "cluster/traffic_log.h"

#include "cluster/logging.h"
#include "core/base/program_environment.h"

#include <QDateTime>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool OpenOwnerOnly(QFile &file, const QString &path, bool truncate, QString *error)
{
    const QByteArray name = QFile::encodeName(path);
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (truncate ? O_TRUNC : O_APPEND);
    const int fd = ::open(name.constData(), flags, 0600);
    if (fd < 0 || ::fchmod(fd, 0600) != 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    file.setFileName(path);
    if (!file.open(fd, QIODevice::WriteOnly | (truncate ? QIODevice::Truncate : QIODevice::Append),
                   QFileDevice::AutoCloseHandle)) {
        if (error)
            *error = file.errorString();
        ::close(fd);
        return false;
    }
    return true;
}

QString SafeFileNamePart(const QString &name)
{
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        const bool keep = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
                          u == u'-' || u == u'_';
        out += keep ? c : QChar(u'_');
    }
    return out.isEmpty() ? QStringLiteral("_") : out;
}

TTrafficLog::TTrafficLog(const QString &serverName)
    : m_fileName(ProgramDir() + SafeFileNamePart(serverName) + QStringLiteral("_Log.txt"))
{
}

void TTrafficLog::SetActive(bool on)
{
    if (on && !m_file.isOpen()) {
        QString error;
        if (!OpenOwnerOnly(m_file, m_fileName, false, &error)) {
            qCWarning(lcCluster) << "traffic log not opened:" << m_fileName << error;
            on = false;
        }
    }
    m_active = on;
}

void TTrafficLog::Received(const QString &text)
{
    write("Recv", text);
}

void TTrafficLog::Sent(const QString &text, bool secret)
{
    write("Sent", secret ? Masked() : text);
}

void TTrafficLog::Note(const QString &text)
{
    write("Stat", text);
}

void TTrafficLog::write(const char *what, const QString &text)
{
    if (!m_active)
        return;
    // one record per line: the line ends of the traffic are shown, not obeyed
    QString shown = text;
    shown.replace(u'\r', QStringLiteral("<CR>")).replace(u'\n', QStringLiteral("<LF>"));
    const QByteArray line =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz ")).toUtf8() + what +
        ": " + shown.toUtf8() + '\n';
    if (m_file.write(line) != line.size() || !m_file.flush())
        qCWarning(lcCluster) << "traffic log not written:" << m_fileName << m_file.errorString();
}
