#pragma once

// The files the telnet and IRC side writes about its traffic. They can hold what the operator's login
// scripts send, so they are readable by the owner alone.

#include <QFile>
#include <QString>

// Opens (creates) the file for writing with mode 0600, also when it existed with a wider mode; with
// truncate its old content goes, else new lines are appended. False with the cause in error.
bool OpenOwnerOnly(QFile &file, const QString &path, bool truncate, QString *error = nullptr);

// A server's name as part of a file name: letters, digits, "-" and "_" kept, anything else "_".
QString SafeFileNamePart(const QString &name);

// One connection's raw traffic, "<server>_Log.txt" in the program folder; written only while active.
class TTrafficLog {
public:
    explicit TTrafficLog(const QString &serverName);

    QString FileName() const { return m_fileName; }
    bool Active() const { return m_active; }
    // Opens the file on the first activation; a file that cannot be opened leaves the log inactive.
    void SetActive(bool on);

    void Received(const QString &text);
    // A secret line (what a login script sends) is written as asterisks.
    void Sent(const QString &text, bool secret = false);
    void Note(const QString &text);

    static QString Masked() { return QStringLiteral("********"); }

private:
    void write(const char *what, const QString &text);

    QString m_fileName;
    QFile m_file;
    bool m_active = false;
};
