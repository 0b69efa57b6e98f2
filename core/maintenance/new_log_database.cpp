#include "core/maintenance/new_log_database.h"

#include "core/base/dialog_hooks.h"
#include "core/base/exceptions.h"
#include "core/base/logging.h"
#include "core/base/program_environment.h"
#include "core/base/short_strings.h"
#include "core/base/translate.h"
#include "core/db/ado_connection.h"
#include "core/db/data_module.h"
#include "core/db/field_map.h"
#include "core/db/log_schema.h"
#include "core/db/maintenance_texts.h"
#include "core/db/sql_script.h"
#include "core/db/stored_queries.h"
#include "core/seams/country_seam.h"
#include "platform/jet/connection.h"
#include "platform/jet/jet_types.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// The schema the new file is attached under while tables are copied into it.
const QString kNewDBSchema = QStringLiteral("tnk_newdb");

void ShowError(QWidget *parent, const QString &text)
{
    ShowMessageBox(parent, {TMsgBox::Critical, QString(), text, TMsgBox::Ok, TMsgBox::Ok});
}

// Runs a seed script on the new file; a failure leaves the table empty and the creation goes on.
void Seed(TLogDBState &state, const TProgramValues &values, const QStringList &script,
          TZDQ_ADOConnection &connection)
{
    try {
        ExecuteSQLScript(state, values, script, connection);
    } catch (const std::exception &error) {
        qCWarning(lcCoreMaintenance) << "seeding the new log database:" << error.what();
    }
}

} // namespace

TDBCreateSQL::TDBCreateSQL(TZDQ_ADOConnection &log, TLogDBState &state, TProgramValues &values)
    : NewDB(std::make_unique<TZDQ_ADOConnection>()), m_log(log), m_state(state), m_values(values)
{
    NewDB->SetProvider(QString::fromLatin1(TZDQ_ADOConnection::kDefaultProvider));
    NewDB->SetLoginPrompt(false);
    NewDB->SetConnectMode(cmShareDenyNone);
}

TDBCreateSQL::~TDBCreateSQL() = default;

void TDBCreateSQL::ConnectNewDB(const QString &fileName)
{
    NewDB->Close();
    NewDB->SetLoginPrompt(false);
    NewDB->SetConnectionString(m_log.ConnectionString());
    NewDB->SetDatabase(fileName);
    NewDB->Open();
}

bool TDBCreateSQL::CreateEmptyDatabase(const QString &fileName)
{
    if (QFileInfo::exists(fileName)) {
        const QString question =
            FormatWithTexts(TranslateText(QStringLiteral("Die Ziel-Datenbank %s existiert bereits !")),
                            {fileName}) +
            u'\n' +
            TranslateText(
                QStringLiteral("Die bestehenden Daten werden überschrieben. Wollen Sie weiterfahren ?"));
        if (ShowMessageBox(nullptr, {TMsgBox::Question, QString(), question, TMsgBox::Yes | TMsgBox::No,
                                     TMsgBox::No}) != TMsgBox::Yes)
            return false;
        // A file the program holds open cannot be deleted (this system would unlink it regardless).
        const bool inUse = TZDQ_ADOConnection::FindOpenConnection(fileName) != nullptr;
        if (inUse || !QFile::remove(fileName)) {
            ShowError(nullptr, FormatWithTexts(TranslateText(QStringLiteral(
                                                   "Die Ziel-Datenbank %s konnte nicht gelöscht werden")),
                                               {fileName}));
            throw TNKException(QStringLiteral("CreateDB: DB konnt nicht gelöscht werden"));
        }
    }
    try {
        // The program folder's DB/ may not exist yet on a first creation.
        QDir().mkpath(QFileInfo(fileName).absolutePath());
        tnk::jet::createDatabaseFile(fileName);
        ConnectNewDB(fileName);
    } catch (const std::exception &error) {
        qCWarning(lcCoreMaintenance) << "creating" << fileName << "failed:" << error.what();
        ShowError(
            nullptr,
            FormatWithTexts(TranslateText(QStringLiteral("Die Datenbank %s konnte nicht errstellt werden")),
                            {fileName}));
        return false;
    }
    return true;
}

bool TDBCreateSQL::CreateLogDatabase(const QString &fileName)
{
    const QString name = fileName.left(100);
    if (!CreateEmptyDatabase(name))
        return false;
    if (!ExecuteSQLScript(m_state, m_values, CreateLogDBScript(), *NewDB) ||
        !CreateLogStoredQueries(m_state, m_values, *NewDB)) {
        ShowError(
            nullptr,
            FormatWithTexts(TranslateText(QStringLiteral("Die Datenbank %s konnte nicht errstellt werden")),
                            {name}));
        return false;
    }
    CountrySeam().RebuildModeGroups(true);
    CountrySeam().RebuildBandGroups(true);
    return true;
}

namespace {

// The statements here are native SQLite text, whose quoting of names is the double quote.
QString NativeName(const QString &name)
{
    return u'"' + QString(name).replace(u'"', QLatin1String("\"\"")) + u'"';
}

} // namespace

// The new file is, attached to the log connection under its own schema:
// the file's path reaches the engine as a bound value only.
void TDBCreateSQL::CopyTables(const QString &fileName, const QStringList &tables, QWidget *parent)
{
    QStringList existing;
    GetConnectionTableNames(NewDB.get(), existing);
    tnk::jet::Connection &log = m_log.Jet();
    log.attach(fileName, kNewDBSchema);
    // The new file leaves the log connection on every way out, so that the next creation can attach
    // its own.
    struct Detach {
        tnk::jet::Connection &log;
        ~Detach()
        {
            try {
                log.detach(kNewDBSchema);
            } catch (const std::exception &error) {
                qCWarning(lcCoreMaintenance) << "the new log database stays attached:" << error.what();
            }
        }
    } detach{log};
    static const QRegularExpression createHead(
        QStringLiteral("^\\s*CREATE\\s+TABLE\\s+(\"(?:[^\"]|\"\")+\"|\\[[^\\]]+\\]|`[^`]+`|[^\\s(]+)\\s*\\("),
        QRegularExpression::CaseInsensitiveOption);
    for (const QString &entry : tables) {
        const QString name = entry.left(80);
        const QString source = QStringLiteral("main.") + NativeName(name);
        const QString target = kNewDBSchema + u'.' + NativeName(name);
        try {
            tnk::jet::Query definition =
                log.query(QStringLiteral("SELECT type, sql FROM sqlite_master WHERE name = :N COLLATE NOCASE "
                                         "AND type IN ('table', 'view')"),
                          {{QStringLiteral("N"), name}});
            if (!definition.next()) {
                // A stored query the new file has already reads the rows of its own tables.
                if (existing.contains(name, Qt::CaseInsensitive))
                    continue;
                throw tnk::jet::DbError(QStringLiteral("The table '%1' does not exist.").arg(name));
            }
            QString create = definition.value(1).toString();
            const bool isTable = definition.value(0).toString() == QLatin1String("table");
            definition.fetchAll();
            if (!existing.contains(name, Qt::CaseInsensitive)) {
                if (isTable && createHead.match(create).hasMatch()) {
                    create.replace(createHead,
                                   QStringLiteral("CREATE TABLE ") + target + QStringLiteral(" ("));
                    log.executeNative(create);
                    log.executeNative(QStringLiteral("INSERT INTO ") + target +
                                      QStringLiteral(" SELECT * FROM ") + source);
                } else {
                    log.executeNative(QStringLiteral("CREATE TABLE ") + target +
                                      QStringLiteral(" AS SELECT * FROM ") + source);
                }
            } else if (isTable) {
                // The new file's rows of a table it has are only its delivered ones, which the
                // copy replaces; kept, they would collide with the copied rows.
                log.executeNative(QStringLiteral("DELETE FROM ") + target);
                log.executeNative(QStringLiteral("INSERT INTO ") + target +
                                  QStringLiteral(" SELECT * FROM ") + source);
            }
        } catch (const std::exception &error) {
            ShowError(parent,
                      FormatWithTexts(TranslateText(QStringLiteral(
                                          "Beim erstellen der Tabelle %s ist ein Fehler aufgetreten !")),
                                      {entry}) +
                          u'\n' + TranslateText(QStringLiteral("Fehlermeldung: ")) +
                          TranslateText(QString::fromUtf8(error.what()).remove(kNewDBSchema + u'.')));
            break;
        }
    }
}

bool TDBCreateSQL::CreateWithTables(const QString &fileName, const QStringList &tables, QWidget *parent)
{
    if (!CreateLogDatabase(fileName))
        return false;
    // Every table gets its delivered rows; a copied table's are replaced by the copy.
    for (const QStringList *script : {&InsertBandScript(), &InsertModeScript(), &InsertMyQTHScript()})
        Seed(m_state, m_values, *script, *NewDB);
    CopyTables(fileName, tables, parent);
    return true;
}
