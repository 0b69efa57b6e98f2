#include "core/db/log_schema.h"

#include "core/db/ado_connection.h"
#include "core/db/db_catalogue.h"

QStringList ScriptStatements(const QStringList &lines)
{
    QStringList statements;
    QStringList current;
    for (const QString &line : lines) {
        const QString text = line.trimmed();
        if (text.isEmpty())
            continue;
        if (text.endsWith(u';')) {
            current.append(text.left(text.size() - 1));
            statements.append(current.join(u'\n'));
            current.clear();
        } else {
            current.append(text);
        }
    }
    if (!current.isEmpty())
        statements.append(current.join(u'\n'));
    return statements;
}

void RunSchemaScript(TZDQ_ADOConnection &connection, const QStringList &lines)
{
    for (const QString &statement : ScriptStatements(lines))
        connection.Execute(statement);
}

void CreateLogSchema(TZDQ_ADOConnection &connection, const LogSeeds &seeds)
{
    connection.Open();
    tnk::jet::Connection &db = connection.Jet();
    // A half-made schema is worse than none: the file is new, so all of it or nothing.
    const bool ownTransaction = !db.inTransaction();
    if (ownTransaction)
        db.beginTransaction();
    try {
        RunSchemaScript(connection, CreateLogDBScript());
        if (seeds.Bands)
            RunSchemaScript(connection, InsertBandScript());
        if (seeds.Modes)
            RunSchemaScript(connection, InsertModeScript());
        if (seeds.MyQTH)
            RunSchemaScript(connection, InsertMyQTHScript());
    } catch (...) {
        if (ownTransaction)
            db.rollback();
        throw;
    }
    if (ownTransaction)
        db.commit();
}

void CreateNewLogDatabase(const QString &fileName, bool overwrite, const LogSeeds &seeds)
{
    TADOXCatalog catalog;
    catalog.SetEncrypt(false);
    catalog.SetEngineType(TEngineType::Auto);
    catalog.SetProvider(QString::fromLatin1(TZDQ_ADOConnection::kDefaultProvider));
    catalog.SetDatabase(fileName);
    catalog.CreateDatabase(overwrite);

    TZDQ_ADOConnection connection;
    connection.SetDatabase(fileName);
    connection.Open();
    CreateLogSchema(connection, seeds);
    connection.Close();
}
