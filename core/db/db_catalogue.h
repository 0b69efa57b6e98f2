#pragma once

// The catalogue of a database file: creating and compacting the file, and the stored queries
// ("views" and parameter queries) in it. Keeps a connection string of its own with the same pair
// rules as the connection wrapper.

#include "core/db/ado_connection.h"
#include "core/db/ado_connection_string.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <stdexcept>

// A file could not be created, overwritten or found.
class EFCreateError : public std::runtime_error {
public:
    explicit EFCreateError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    QString Message() const { return m_message; }

private:
    QString m_message;
};

// A database error of the program itself (not of the engine); callers treat it as any DbError.
class EDatabaseError : public tnk::jet::DbError {
public:
    explicit EDatabaseError(const QString &message) : tnk::jet::DbError(message) {}
};

enum class TEngineType { Auto, Access97, Access2000 };

class TADOXCatalog : public QObject {
    Q_OBJECT
public:
    explicit TADOXCatalog(QObject *owner = nullptr);
    ~TADOXCatalog() override;

    QString ConnectionString() const { return m_pairs.ConnectionString(); }
    void SetConnectionString(const QString &text) { m_pairs.SetConnectionString(text); }

    // An outside connection (not owned); cleared when that connection is destroyed.
    TZDQ_ADOConnection *Connection() const { return m_connection.data(); }
    void SetConnection(TZDQ_ADOConnection *connection) { m_connection = connection; }

    QString Database() { return m_pairs.ReadPair(QStringLiteral("Data Source")); }
    void SetDatabase(const QString &fileName) { m_pairs.WritePair(QStringLiteral("Data Source"), fileName); }
    bool Encrypt() { return m_pairs.ReadBoolPair(QStringLiteral("Jet OLEDB:Encrypt Database")); }
    void SetEncrypt(bool value)
    {
        m_pairs.WriteBoolPair(QStringLiteral("Jet OLEDB:Encrypt Database"), value);
    }
    TEngineType EngineType() const { return m_engineType; }
    void SetEngineType(TEngineType type);
    QString Mode() { return m_pairs.ReadPair(QStringLiteral("Mode")); }
    void SetMode(const QString &value) { m_pairs.WritePair(QStringLiteral("Mode"), value); }
    QString Password() { return m_pairs.ReadPair(QStringLiteral("Password")); }
    void SetPassword(const QString &value) { m_pairs.WritePair(QStringLiteral("Password"), value); }
    QString Provider() { return m_pairs.ReadPair(QStringLiteral("Provider")); }
    void SetProvider(const QString &value) { m_pairs.WritePair(QStringLiteral("Provider"), value); }
    QString UserID() { return m_pairs.ReadPair(QStringLiteral("User ID")); }
    void SetUserID(const QString &value) { m_pairs.WritePair(QStringLiteral("User ID"), value); }

    bool Active() const { return m_active; }
    // Works on the open outside connection, else on an open connection of the program to the file
    // named by Database, else on the own connection opened with this connection string.
    void SetActive(bool value);

    // Creates the empty database file named by Database. Throws EFCreateError when it exists and may
    // not be overwritten or cannot be removed; engine errors pass on.
    void CreateDatabase(bool overwrite);
    // Compacts the file in place; false (after the error box) when that failed. The file is replaced
    // in one step, so it is never lost; a compacted copy that could not take its place is kept.
    bool CompactDatabase();

    bool CreateView(const QString &name, const QString &sql);
    bool ReplaceView(const QString &name, const QString &sql);
    void DeleteView(const QString &name);
    // The stored name of the procedure or view that matches without regard to case; empty for none
    // or when not active.
    QString FindProcedure(const QString &name) const;
    QString FindView(const QString &name) const;

    // The intermediate file of a compaction: the file name with the extension ".$mb".
    static QString CompactTempFileName(const QString &fileName);

private:
    void RequireActive() const;
    // The engine connection of the active catalogue; null when not active.
    tnk::jet::Connection *Catalog() const;

    TConnectionStringPairs m_pairs;
    QPointer<TZDQ_ADOConnection> m_connection;
    std::unique_ptr<TZDQ_ADOConnection> m_ownConnection;
    bool m_active = false;
    bool m_outside = false;                  // active on a connection not our own
    QPointer<TZDQ_ADOConnection> m_borrowed; // that connection
    TEngineType m_engineType = TEngineType::Auto;
};

// The catalogue's rename of a local table; the stored queries are left as they are. Throws DbError.
void RenameLocalTable(TZDQ_ADOConnection &connection, const QString &from, const QString &to);
