#include "core/db/db_catalogue.h"

#include "core/base/logging.h"
#include "core/base/translate.h"

#include "core/base/dialog_hooks.h"
#include "core/db/file_replace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

namespace {

const QString kEngineTypeKey = QStringLiteral("Jet OLEDB:Engine Type");

// Flushes a file to the disk; false when that failed.
bool SyncToDisk(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Parameter and action queries are kept as procedures, plain selects as views.
bool IsViewText(const QString &sql)
{
    const QString text = sql.trimmed();
    return text.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive) ||
           text.startsWith(QLatin1String("TRANSFORM"), Qt::CaseInsensitive) || text.startsWith(u'(');
}

} // namespace

TADOXCatalog::TADOXCatalog(QObject *owner)
    : QObject(owner), m_ownConnection(std::make_unique<TZDQ_ADOConnection>())
{
    SetProvider(QString::fromLatin1(TZDQ_ADOConnection::kDefaultProvider));
    SetDatabase(QString());
    SetEngineType(TEngineType::Auto);
    m_ownConnection->SetLoginPrompt(false);
}

TADOXCatalog::~TADOXCatalog()
{
    SetActive(false);
}

void TADOXCatalog::SetEngineType(TEngineType type)
{
    m_engineType = type;
    switch (type) {
    case TEngineType::Auto:
        m_pairs.RemovePair(kEngineTypeKey);
        break;
    case TEngineType::Access97:
        m_pairs.WritePair(kEngineTypeKey, QStringLiteral("4"));
        break;
    case TEngineType::Access2000:
        m_pairs.WritePair(kEngineTypeKey, QStringLiteral("5"));
        break;
    }
}

tnk::jet::Connection *TADOXCatalog::Catalog() const
{
    if (!m_active)
        return nullptr;
    if (m_outside)
        return m_borrowed && m_borrowed->Connected() ? &m_borrowed->Jet() : nullptr;
    return &m_ownConnection->Jet();
}

void TADOXCatalog::SetActive(bool value)
{
    if (value == m_active)
        return;
    if (!value) {
        m_ownConnection->Close();
        m_active = false;
        m_outside = false;
        m_borrowed = nullptr;
        return;
    }
    // Views made through a second engine connection would stay unseen by the first until it reopens.
    TZDQ_ADOConnection *open = m_connection && m_connection->Connected()
                                   ? m_connection.data()
                                   : TZDQ_ADOConnection::FindOpenConnection(Database());
    if (open) {
        m_borrowed = open;
        m_outside = true;
    } else {
        m_ownConnection->Close();
        m_ownConnection->SetConnectionString(ConnectionString());
        m_ownConnection->Open();
        m_outside = false;
    }
    m_active = true;
}

void TADOXCatalog::CreateDatabase(bool overwrite)
{
    const QString file = Database();
    if (QFileInfo::exists(file)) {
        if (!overwrite)
            throw EFCreateError(file + QStringLiteral(" already exists"));
        if (!QFile::remove(file))
            throw EFCreateError(file + QStringLiteral(" cannot be overwritten!"));
    }
    // Engine type, encryption and password have no meaning for the files of this engine.
    tnk::jet::createDatabaseFile(file);
}

QString TADOXCatalog::CompactTempFileName(const QString &fileName)
{
    const qsizetype slash = std::max(fileName.lastIndexOf(u'/'), fileName.lastIndexOf(u'\\'));
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const QString stem = dot > slash ? fileName.left(dot) : fileName;
    return stem + QStringLiteral(".$mb");
}

namespace {

// In the operator's language: the dictionary gives the native words of these two lines.
QString CompactFailedText()
{
    return TranslateText(QStringLiteral("Error in compacting database.")) + u'\n' +
           TranslateText(QStringLiteral("No changes made."));
}

} // namespace

bool TADOXCatalog::CompactDatabase()
{
    SetActive(false);

    TConnectionStringPairs source;
    if (m_connection) {
        source.SetConnectionString(m_connection->ConnectionString());
        m_connection->Close();
    } else {
        const QString file = Database();
        if (!QFileInfo::exists(file))
            throw EFCreateError(file + QStringLiteral(" doesn't exist"));
        source.SetConnectionString(ConnectionString());
    }
    const QString file = source.ReadPair(QStringLiteral("Data Source"));
    const QString temp = CompactTempFileName(file);

    // Another open connection would go on writing to the replaced file (the engine would refuse
    // a file in use, too).
    if (TZDQ_ADOConnection::FindOpenConnection(file)) {
        ShowErrorMessage(CompactFailedText());
        return false;
    }
    // A copy left by an earlier run is stale: the database itself is only ever replaced whole.
    if (QFileInfo::exists(temp) && !QFile::remove(temp)) {
        ShowErrorMessage(CompactFailedText());
        return false;
    }
    try {
        tnk::jet::Connection engine;
        engine.open(file, tnk::jet::OpenMode::OpenExisting);
        engine.compactInto(temp);
        engine.close();
        if (!SyncToDisk(temp))
            throw tnk::jet::DbError(QStringLiteral("The compacted copy could not be written to the disk."));
    } catch (const std::exception &error) {
        QFile::remove(temp);
        ShowErrorMessage(CompactFailedText() + u'\n' + QString::fromStdString(error.what()));
        return false;
    }
    // The rename replaces the old file in one step: there is no moment without a database file.
    QString error;
    if (!MoveDatabaseOver(temp, file, &error)) {
        QFile::remove(temp);
        ShowErrorMessage(CompactFailedText() + u'\n' + error);
        return false;
    }
    return true;
}

void TADOXCatalog::RequireActive() const
{
    if (!Catalog())
        throw EDatabaseError(QStringLiteral("Need a target database"));
}

bool TADOXCatalog::CreateView(const QString &name, const QString &sql)
{
    RequireActive();
    if (!FindProcedure(name).isEmpty() || !FindView(name).isEmpty())
        throw EDatabaseError(QStringLiteral("Query already exists"));
    try {
        if (IsViewText(sql))
            Catalog()->createView(name, sql);
        else
            Catalog()->createProcedure(name, sql);
    } catch (const std::exception &e) {
        // A full disk is no fault of this view: whoever writes next fails the same way.
        if (tnk::jet::isDiskFull(e))
            throw;
        qCWarning(lcCoreDb) << "TADOXCatalog::CreateView:" << e.what();
        return false;
    }
    return true;
}

bool TADOXCatalog::ReplaceView(const QString &name, const QString &sql)
{
    RequireActive();
    tnk::jet::Connection &db = *Catalog();
    const bool asView = IsViewText(sql);
    QString found = FindView(name);
    if (!found.isEmpty()) {
        if (asView) {
            db.replaceView(found, sql);
        } else {
            db.dropView(found);
            db.createProcedure(found, sql);
        }
        return true;
    }
    found = FindProcedure(name);
    if (!found.isEmpty()) {
        if (asView) {
            db.dropProcedure(found);
            db.createView(found, sql);
        } else {
            db.replaceProcedure(found, sql);
        }
        return true;
    }
    return false;
}

void TADOXCatalog::DeleteView(const QString &name)
{
    tnk::jet::Connection *db = Catalog();
    if (!db)
        return;
    QString found = FindProcedure(name);
    if (!found.isEmpty()) {
        db->dropProcedure(found);
        return;
    }
    found = FindView(name);
    if (!found.isEmpty())
        db->dropView(found);
}

namespace {

QString FindName(const QStringList &names, const QString &name)
{
    for (const QString &candidate : names)
        if (candidate.compare(name, Qt::CaseInsensitive) == 0)
            return candidate;
    return {};
}

} // namespace

QString TADOXCatalog::FindProcedure(const QString &name) const
{
    const tnk::jet::Connection *db = Catalog();
    return db ? FindName(db->procedureNames(), name) : QString();
}

QString TADOXCatalog::FindView(const QString &name) const
{
    const tnk::jet::Connection *db = Catalog();
    return db ? FindName(db->viewNames(), name) : QString();
}

void RenameLocalTable(TZDQ_ADOConnection &connection, const QString &from, const QString &to)
{
    tnk::jet::Connection &jet = connection.Jet();
    jet.executeNative(QStringLiteral("PRAGMA legacy_alter_table = ON"));
    try {
        jet.executeNative(QStringLiteral("ALTER TABLE main.\"%1\" RENAME TO \"%2\"").arg(from, to));
    } catch (...) {
        jet.executeNative(QStringLiteral("PRAGMA legacy_alter_table = OFF"));
        throw;
    }
    jet.executeNative(QStringLiteral("PRAGMA legacy_alter_table = OFF"));
}
