#pragma once

// Logins and keys kept out of the settings file: in the desktop's key store (QtKeychain), or, where no
// key store answers, in a file of the user's config folder that only the user can read (mode 0600).
// A value typed into an older settings file moves to the store the first time it is read. Values are
// never logged.

#include <QString>

#include <map>
#include <memory>
#include <optional>

class TTNKINI;

// Where the secrets go. Read gives nullopt when the key is not there; Write and Remove say whether
// the place took the change.
class TSecretBackend {
public:
    virtual ~TSecretBackend() = default;
    virtual bool Available() = 0;
    virtual std::optional<QString> Read(const QString &key) = 0;
    virtual bool Write(const QString &key, const QString &value) = 0;
    virtual bool Remove(const QString &key) = 0;
};

// The desktop's key store; each call waits for its answer with a local event loop.
std::unique_ptr<TSecretBackend> MakeKeychainBackend();
// The file fallback: "<config folder>/tarnwick/secrets", written with mode 0600 in a 0700 folder.
std::unique_ptr<TSecretBackend> MakeSecretFileBackend(const QString &fileName = QString());
// $XDG_CONFIG_HOME/tarnwick/secrets (by default ~/.config/tarnwick/secrets).
QString SecretFileName();

class TSecretStore {
public:
    // Where a value may go when no key store answers: the owner-only file, or (for what must never
    // reach the disk) only the memory of this run.
    enum Fallback { FallbackFile, FallbackMemory };

    // The key store when one answers, else the file.
    TSecretStore();
    // A given place (tests); the file stays the fallback when it refuses.
    explicit TSecretStore(std::unique_ptr<TSecretBackend> primary);
    // A given place and a given fallback file (tests).
    TSecretStore(std::unique_ptr<TSecretBackend> primary, std::unique_ptr<TSecretBackend> file);
    ~TSecretStore();

    // Empty when nothing is stored. With FallbackMemory and no key store, a value an older version
    // left in the file is taken into memory and leaves the file.
    QString Read(const QString &key, Fallback fallback = FallbackFile);
    // An empty value removes the key. False when no place took it.
    bool Write(const QString &key, const QString &value, Fallback fallback = FallbackFile);
    void Remove(const QString &key);
    // Whether the desktop's key store answers.
    bool HasKeyStore() { return primary() != nullptr; }

    // The value of a login that older versions kept in the settings file: a non-empty value found
    // there is written to the store and, once the store holds it, deleted from the settings file.
    QString ReadMigrated(TTNKINI &ini, const QString &section, const QString &key);
    // Where the value of [section] key lives in the store.
    static QString KeyOf(const QString &section, const QString &key);

    // Whether the last successful write went to the fallback file (tests, diagnostics).
    bool UsedFallback() const { return m_usedFallback; }

private:
    TSecretBackend *primary();

    std::unique_ptr<TSecretBackend> m_primary;
    std::unique_ptr<TSecretBackend> m_file;
    std::map<QString, QString> m_memory;
    bool m_probed = false;
    bool m_primaryOk = false;
    bool m_usedFallback = false;
};

// The process-wide store, made on first use.
TSecretStore &SecretStore();
// Forgets it; the next use makes it anew (tests may put their own in).
void ResetSecretStore(std::unique_ptr<TSecretStore> replacement = nullptr);
