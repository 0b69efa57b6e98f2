#include "core/outside/secret_store.h"

#include "core/base/logging.h"
#include "core/base/settings_file.h"
#include "platform/files/whole_file.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <qt6keychain/keychain.h>

#include <map>
#include <sys/stat.h>

namespace {

const QString kService = QStringLiteral("Tarnwick");
const QString kProbeKey = QStringLiteral("tarnwick-probe");

class KeychainBackend : public TSecretBackend {
public:
    bool Available() override
    {
        // a missing probe key still proves that a key store answers
        QKeychain::ReadPasswordJob job(kService);
        job.setAutoDelete(false);
        job.setKey(kProbeKey);
        run(job);
        return job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound;
    }

    std::optional<QString> Read(const QString &key) override
    {
        QKeychain::ReadPasswordJob job(kService);
        job.setAutoDelete(false);
        job.setKey(key);
        run(job);
        if (job.error() != QKeychain::NoError) {
            if (job.error() != QKeychain::EntryNotFound)
                qCWarning(lcCoreOutside) << "key store read failed:" << job.errorString();
            return std::nullopt;
        }
        return job.textData();
    }

    bool Write(const QString &key, const QString &value) override
    {
        QKeychain::WritePasswordJob job(kService);
        job.setAutoDelete(false);
        job.setKey(key);
        job.setTextData(value);
        run(job);
        if (job.error() != QKeychain::NoError)
            qCWarning(lcCoreOutside) << "key store write failed:" << job.errorString();
        return job.error() == QKeychain::NoError;
    }

    bool Remove(const QString &key) override
    {
        QKeychain::DeletePasswordJob job(kService);
        job.setAutoDelete(false);
        job.setKey(key);
        run(job);
        return job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound;
    }

private:
    static void run(QKeychain::Job &job)
    {
        QEventLoop loop;
        QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
        job.start();
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
};

// One "key=base64(value)" line per secret.
class FileBackend : public TSecretBackend {
public:
    explicit FileBackend(QString fileName) : m_fileName(std::move(fileName)) {}

    bool Available() override { return true; }

    std::optional<QString> Read(const QString &key) override
    {
        const auto all = load();
        const auto it = all.find(key);
        if (it == all.end())
            return std::nullopt;
        return it->second;
    }

    bool Write(const QString &key, const QString &value) override
    {
        auto all = load();
        all[key] = value;
        return save(all);
    }

    bool Remove(const QString &key) override
    {
        auto all = load();
        if (all.erase(key) == 0)
            return true;
        return save(all);
    }

private:
    std::map<QString, QString> load() const
    {
        std::map<QString, QString> all;
        QFile f(m_fileName);
        if (!f.open(QIODevice::ReadOnly))
            return all;
        for (const QByteArray &line : f.readAll().split('\n')) {
            const qsizetype eq = line.indexOf('=');
            if (eq <= 0)
                continue;
            all[QString::fromUtf8(line.left(eq))] =
                QString::fromUtf8(QByteArray::fromBase64(line.mid(eq + 1).trimmed()));
        }
        return all;
    }

    bool save(const std::map<QString, QString> &all) const
    {
        const QString dir = QFileInfo(m_fileName).absolutePath();
        if (!QDir().mkpath(dir))
            return false;
        ::chmod(QFile::encodeName(dir).constData(), 0700);
        QByteArray text;
        for (const auto &[key, value] : all)
            text += key.toUtf8() + '=' + value.toUtf8().toBase64() + '\n';
        // mode 0600 from the new file's creation on
        QString error;
        if (tnk::files::WriteFileWhole(m_fileName, text, &error, 0600))
            return true;
        qCWarning(lcCoreOutside) << "secret file not written:" << m_fileName << error;
        return false;
    }

    QString m_fileName;
};

std::unique_ptr<TSecretStore> &storeInstance()
{
    static std::unique_ptr<TSecretStore> store;
    return store;
}

} // namespace

std::unique_ptr<TSecretBackend> MakeKeychainBackend()
{
    return std::make_unique<KeychainBackend>();
}

std::unique_ptr<TSecretBackend> MakeSecretFileBackend(const QString &fileName)
{
    return std::make_unique<FileBackend>(fileName.isEmpty() ? SecretFileName() : fileName);
}

QString SecretFileName()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/tarnwick/secrets");
}

TSecretStore::TSecretStore() : TSecretStore(MakeKeychainBackend()) {}

TSecretStore::TSecretStore(std::unique_ptr<TSecretBackend> primary)
    : TSecretStore(std::move(primary), MakeSecretFileBackend())
{
}

TSecretStore::TSecretStore(std::unique_ptr<TSecretBackend> primary, std::unique_ptr<TSecretBackend> file)
    : m_primary(std::move(primary)), m_file(std::move(file))
{
}

TSecretStore::~TSecretStore() = default;

TSecretBackend *TSecretStore::primary()
{
    if (!m_probed) {
        m_probed = true;
        m_primaryOk = m_primary && m_primary->Available();
        if (!m_primaryOk)
            qCInfo(lcCoreOutside) << "no key store answers; secrets go to" << SecretFileName();
    }
    return m_primaryOk ? m_primary.get() : nullptr;
}

QString TSecretStore::KeyOf(const QString &section, const QString &key)
{
    return section + QLatin1Char('/') + key;
}

QString TSecretStore::Read(const QString &key, Fallback fallback)
{
    if (TSecretBackend *p = primary())
        if (const auto v = p->Read(key))
            return *v;
    if (fallback == FallbackMemory) {
        if (const auto it = m_memory.find(key); it != m_memory.end())
            return it->second;
        const auto older = m_file->Read(key);
        if (!older)
            return {};
        // a value an older version wrote to the file is kept for this run only
        m_memory[key] = *older;
        m_file->Remove(key);
        return *older;
    }
    // also where the key store refused an earlier write
    return m_file->Read(key).value_or(QString());
}

bool TSecretStore::Write(const QString &key, const QString &value, Fallback fallback)
{
    if (value.isEmpty()) {
        Remove(key);
        return true;
    }
    if (TSecretBackend *p = primary(); p && p->Write(key, value)) {
        m_file->Remove(key);
        m_memory.erase(key);
        m_usedFallback = false;
        return true;
    }
    m_usedFallback = true;
    if (fallback == FallbackMemory) {
        m_memory[key] = value;
        m_file->Remove(key);
        return true;
    }
    return m_file->Write(key, value);
}

void TSecretStore::Remove(const QString &key)
{
    if (TSecretBackend *p = primary())
        p->Remove(key);
    m_memory.erase(key);
    m_file->Remove(key);
}

QString TSecretStore::ReadMigrated(TTNKINI &ini, const QString &section, const QString &key)
{
    const QString clear = ini.ReadString(section, key);
    if (clear.isEmpty())
        return Read(KeyOf(section, key));
    if (Write(KeyOf(section, key), clear))
        ini.DeleteKey(section, key);
    else
        qCWarning(lcCoreOutside) << "a login stays in the settings file: no place took it:" << section << key;
    return clear;
}

TSecretStore &SecretStore()
{
    auto &s = storeInstance();
    if (!s)
        s = std::make_unique<TSecretStore>();
    return *s;
}

void ResetSecretStore(std::unique_ptr<TSecretStore> replacement)
{
    storeInstance() = std::move(replacement);
}
