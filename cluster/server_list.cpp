#include "cluster/server_list.h"

#include "cluster/logging.h"
#include "core/base/program_environment.h"
#include "core/outside/secret_store.h"
#include "platform/files/whole_file.h"

#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QRegularExpression>

namespace {

const QByteArray kMagic = QByteArrayLiteral("TNKSRVL");
constexpr quint16 kVersion = 1;

enum FieldType : quint8 { FtText = 1, FtMemo = 2, FtBool = 3, FtAutoInc = 4 };

struct FieldDef {
    const char *Name;
    FieldType Type;
    quint16 Size;
};

// The fields in the order of the list; RecId last, as the table's own record number.
constexpr FieldDef kFields[] = {
    {"Host", FtText, 50},     {"Name", FtText, 80}, {"Description", FtText, 50},
    {"AltHost", FtMemo, 0},   {"Port", FtText, 30}, {"Script", FtMemo, 0},
    {"Autostart", FtBool, 0}, {"Type", FtText, 5},  {"RecId", FtAutoInc, 0},
};

QString cut(const QString &text, int size)
{
    return text.left(size);
}

// A value of the field from the stream, in the type the file declares for it.
bool readValue(QDataStream &in, FieldType type, QString &text, bool &flag, qint32 &number)
{
    switch (type) {
    case FtText:
    case FtMemo: {
        quint32 length = 0;
        in >> length;
        if (in.status() != QDataStream::Ok || length > quint32(TServerList::kMaxMemo) * 2)
            return false;
        QByteArray bytes(qsizetype(length), Qt::Uninitialized);
        if (in.readRawData(bytes.data(), int(length)) != int(length))
            return false;
        text = QString::fromUtf8(bytes);
        return true;
    }
    case FtBool: {
        quint8 b = 0;
        in >> b;
        flag = b != 0;
        return in.status() == QDataStream::Ok;
    }
    case FtAutoInc:
        in >> number;
        return in.status() == QDataStream::Ok;
    }
    return false;
}

void writeText(QDataStream &out, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    out << quint32(bytes.size());
    out.writeRawData(bytes.constData(), int(bytes.size()));
}

// What a login script sends ("/S ...") may be a password: in the file each such argument is a
// reference into the key store. The own call alone ("$$$$", "$$$$-2") holds nothing secret and stays.
const QString kSecretSection = QStringLiteral("Telnetservers");

QString secretReference(int n)
{
    return QStringLiteral("{keystore:%1}").arg(n);
}

QString secretKey(qint32 recId, int n)
{
    return TSecretStore::KeyOf(kSecretSection, QStringLiteral("%1/%2").arg(recId).arg(n));
}

// The script line's command and argument when it is a send command: the text before the argument
// (kept as written) and the argument.
bool sendArgument(const QString &line, QString &head, QString &argument)
{
    const QString trimmed = line.trimmed();
    if (!trimmed.startsWith(u'/'))
        return false;
    const qsizetype blank = trimmed.indexOf(u' ');
    QString command = blank < 0 ? trimmed : trimmed.left(blank);
    command.remove(u'/');
    if (blank < 0 || !command.startsWith(u'S', Qt::CaseInsensitive))
        return false;
    argument = trimmed.mid(blank + 1).trimmed();
    head = line.left(line.indexOf(trimmed) + blank + 1);
    static const QRegularExpression callOnly(QStringLiteral("^\\$\\$\\$\\$(-\\d*)?$"));
    return !argument.isEmpty() && !callOnly.match(argument).hasMatch();
}

// The script with its send arguments moved to the key store; keys beyond the last one used go.
QString scriptForFile(const TServerRow &row)
{
    QStringList lines = row.Script.split(u'\n');
    int n = 0;
    for (QString &line : lines) {
        const bool cr = line.endsWith(u'\r');
        QString head, argument;
        if (!sendArgument(cr ? line.chopped(1) : line, head, argument) ||
            argument.startsWith(QLatin1String("{keystore:")))
            continue;
        ++n;
        if (!SecretStore().Write(secretKey(row.RecId, n), argument)) {
            qCWarning(lcCluster) << "a login script line stays in the server list: no place took it";
            --n;
            continue;
        }
        line = head + secretReference(n) + (cr ? QStringLiteral("\r") : QString());
    }
    for (int k = n + 1; !SecretStore().Read(secretKey(row.RecId, k)).isEmpty(); ++k)
        SecretStore().Remove(secretKey(row.RecId, k));
    return lines.join(u'\n');
}

// The script as the file has it, with each reference replaced by what the key store holds.
QString scriptFromFile(const QString &script, qint32 recId)
{
    static const QRegularExpression reference(QStringLiteral("\\{keystore:(\\d+)\\}"));
    if (!script.contains(QLatin1String("{keystore:")))
        return script; // also an older file with its lines in clear: they move at the next save
    QStringList lines = script.split(u'\n');
    for (QString &line : lines) {
        const QRegularExpressionMatch m = reference.match(line);
        if (!m.hasMatch())
            continue;
        const QString value = SecretStore().Read(secretKey(recId, m.captured(1).toInt()));
        if (value.isEmpty())
            qCWarning(lcCluster) << "a login script line is missing from the key store";
        else
            line.replace(m.capturedStart(), m.capturedLength(), value);
    }
    return lines.join(u'\n');
}

} // namespace

QString TServerList::FileName()
{
    return ProgramDir() + QStringLiteral("Telnetservers.Bin");
}

QString TServerList::DeliveredFileName()
{
    return ProgramDir() + QStringLiteral("Telnetservers_Orig.Bin");
}

bool TServerList::Load()
{
    Rows.clear();
    Current = -1;
    m_nextRecId = 1;
    if (QFile::exists(FileName()))
        return LoadFromFile(FileName());
    if (QFile::exists(DeliveredFileName()))
        return LoadFromFile(DeliveredFileName());
    return false;
}

bool TServerList::LoadFromFile(const QString &fileName)
{
    Rows.clear();
    Current = -1;
    m_nextRecId = 1;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcCluster) << "server list not read:" << fileName << file.errorString();
        return false;
    }
    QDataStream in(&file);
    in.setVersion(QDataStream::Qt_6_0);
    QByteArray magic(kMagic.size(), Qt::Uninitialized);
    quint16 version = 0;
    quint16 fieldCount = 0;
    if (in.readRawData(magic.data(), int(magic.size())) != magic.size() || magic != kMagic) {
        qCWarning(lcCluster) << "not a server list:" << fileName;
        return false;
    }
    in >> version >> fieldCount;
    if (in.status() != QDataStream::Ok || version < 1 || fieldCount > 64)
        return false;
    // the file's own field definitions: fields are found by name, unknown ones are read and dropped
    struct Stored {
        QString Name;
        FieldType Type;
    };
    std::vector<Stored> stored;
    for (quint16 i = 0; i < fieldCount; ++i) {
        QString name;
        quint8 type = 0;
        quint16 size = 0;
        bool unusedFlag = false;
        qint32 unusedNumber = 0;
        if (!readValue(in, FtText, name, unusedFlag, unusedNumber))
            return false;
        in >> type >> size;
        if (in.status() != QDataStream::Ok || type < FtText || type > FtAutoInc)
            return false;
        stored.push_back({name, FieldType(type)});
    }
    quint32 rowCount = 0;
    in >> rowCount;
    if (in.status() != QDataStream::Ok)
        return false;
    for (quint32 r = 0; r < rowCount && r < quint32(kMaxRows); ++r) {
        TServerRow row;
        for (const Stored &f : stored) {
            QString text;
            bool flag = false;
            qint32 number = 0;
            if (!readValue(in, f.Type, text, flag, number)) {
                qCWarning(lcCluster) << "server list damaged after row" << Rows.size() << fileName;
                return !Rows.empty();
            }
            const QString &n = f.Name;
            if (n == QLatin1String("Host"))
                row.Host = text;
            else if (n == QLatin1String("Name"))
                row.Name = text;
            else if (n == QLatin1String("Description"))
                row.Description = text;
            else if (n == QLatin1String("AltHost"))
                row.AltHost = text;
            else if (n == QLatin1String("Port"))
                row.Port = text;
            else if (n == QLatin1String("Script"))
                row.Script = text;
            else if (n == QLatin1String("Autostart"))
                row.Autostart = flag;
            else if (n == QLatin1String("Type"))
                row.Type = text;
            else if (n == QLatin1String("RecId"))
                row.RecId = number;
        }
        if (row.RecId <= 0)
            row.RecId = m_nextRecId;
        row.Script = scriptFromFile(row.Script, row.RecId);
        Fit(row);
        m_nextRecId = std::max(m_nextRecId, row.RecId + 1);
        Rows.push_back(std::move(row));
    }
    if (!Rows.empty())
        Current = 0;
    return true;
}

bool TServerList::SaveToFile(const QString &fileName, QString *error) const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QDataStream out(&buffer);
    out.setVersion(QDataStream::Qt_6_0);
    out.writeRawData(kMagic.constData(), int(kMagic.size()));
    out << kVersion << quint16(std::size(kFields));
    for (const FieldDef &f : kFields) {
        writeText(out, QString::fromLatin1(f.Name));
        out << quint8(f.Type) << f.Size;
    }
    out << quint32(Rows.size());
    for (const TServerRow &source : Rows) {
        TServerRow row = source;
        Fit(row);
        writeText(out, row.Host);
        writeText(out, row.Name);
        writeText(out, row.Description);
        writeText(out, row.AltHost);
        writeText(out, row.Port);
        writeText(out, scriptForFile(row));
        out << quint8(row.Autostart ? 1 : 0);
        writeText(out, row.Type);
        out << row.RecId;
    }
    // the list may hold logins: owner-only from the new file's creation on
    return tnk::files::WriteFileWhole(fileName, bytes, error, 0600);
}

TServerRow &TServerList::Append()
{
    TServerRow row;
    row.RecId = m_nextRecId++;
    Rows.push_back(row);
    Current = int(Rows.size()) - 1;
    return Rows.back();
}

const TServerRow *TServerList::CurrentRow() const
{
    return Current >= 0 && Current < int(Rows.size()) ? &Rows[size_t(Current)] : nullptr;
}

int TServerList::IndexOfName(const QString &name) const
{
    for (size_t i = 0; i < Rows.size(); ++i)
        if (Rows[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

void TServerList::Fit(TServerRow &row)
{
    row.Host = cut(row.Host, 50);
    row.Name = cut(row.Name, 80);
    row.Description = cut(row.Description, 50);
    row.AltHost = cut(row.AltHost, kMaxMemo);
    row.Port = cut(row.Port, 30);
    row.Script = cut(row.Script, kMaxMemo);
    row.Type = cut(row.Type, 5);
}
