#include "logview/query_model.h"

#include "core/base/dialog_hooks.h"
#include "core/db/ado_connection.h"
#include "core/db/data_module.h"
#include "logview/logging.h"
#include "platform/jet/jet_types.h"

#include <QCoreApplication>

#include <memory>

namespace tnk::logview {

namespace {

std::unique_ptr<TspqTNKDataModel> &Instance()
{
    static std::unique_ptr<TspqTNKDataModel> model;
    return model;
}

} // namespace

TspqTNKDataModel::TspqTNKDataModel() : m_tables(BuiltInModelTables())
{
    // The report groups hold band ids in REPBAND and mode ids in REPMODE: join them so.
    m_joins = {{"Pqth", "P_QTHID", "Logbook", "L_QTHID"},
               {"Bands", "BANDID", "Logbook", "L_BANDID"},
               {"Modes", "MODEID", "Logbook", "L_MODEID"},
               {"Repbname", "REPID", "Repband", "REPID"},
               {"Qsogrp", "QGRPID", "Grpname", "GRPID"},
               {"Repmname", "REPID", "Repmode", "REPID"},
               {"Qsogrp", "GQSONR", "Logbook", "L_QSONR"},
               {"Repband", "ID", "Bands", "BANDID"},
               {"Repmode", "ID", "Modes", "MODEID"},
               {"Myqth", "MY_ADDRID", "Address", "ADDRID"},
               {"Logbook", "L_MyQTHID", "Myqth", "MY_QTHID"},
               {"Logbook", "L_MyCondID", "Wconds", "MY_WCONDID"},
               {"Logbook", "L_MyEventID", "Events", "MY_EVENTID"},
               {"Callbook", "C_QTHID", "Pqth", "P_QTHID"},
               {"Logbook", "L_CALLID", "Callbook", "C_CALLID"}};
}

TspqTNKDataModel::~TspqTNKDataModel()
{
    // The detail table follows the detail query: it goes first.
    m_detailTable.reset();
    m_detailQuery.reset();
}

const TModelTable *TspqTNKDataModel::FindTable(const QString &name) const
{
    for (const TModelTable &t : m_tables)
        if (t.Alias.compare(name, Qt::CaseInsensitive) == 0 ||
            t.TableName.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

std::vector<TModelJoin> TspqTNKDataModel::JoinsOf(const QString &tableAlias) const
{
    std::vector<TModelJoin> joins;
    for (const TModelJoin &j : m_joins)
        if (j.LeftTable.compare(tableAlias, Qt::CaseInsensitive) == 0 ||
            j.RightTable.compare(tableAlias, Qt::CaseInsensitive) == 0)
            joins.push_back(j);
    return joins;
}

void TspqTNKDataModel::ReportError(const QString &text)
{
    LastError = text;
    qCInfo(lcLogview) << text;
    if (ErrorMode == 1)
        ShowErrorMessage(text);
}

TZDQ_ADOConnection *TspqTNKDataModel::FindConnection(const QString &database)
{
    const QString name = database.left(128);
    std::vector<TZDQ_ADOConnection *> candidates = TZDQ_ADOConnection::OpenInstances();
    // The data module's connections are known by name also while they are closed.
    if (DBFormExists())
        for (TZDQ_ADOConnection *c : {DBForm().MTNKDB, DBForm().MyStatDB, DBForm().TempDB})
            if (c)
                candidates.push_back(c);
    for (TZDQ_ADOConnection *c : candidates) {
        if (c->objectName().compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (c->Connected())
            return c;
        ReportError(QStringLiteral("Error: The ") + name + QStringLiteral(" database is not connected"));
        return nullptr;
    }
    ReportError(QStringLiteral("Error: The ") + name +
                QStringLiteral(" database does not match the Name property of a TADOConnection component"));
    return nullptr;
}

void TspqTNKDataModel::ListDatabases(QStringList &list) const
{
    for (TZDQ_ADOConnection *c : TZDQ_ADOConnection::OpenInstances())
        if (c->Connected() && !c->objectName().isEmpty() && !list.contains(c->objectName()))
            list << c->objectName();
}

void TspqTNKDataModel::ListTables(const QString &database, QStringList &list, bool withSystemTables)
{
    list.clear();
    TZDQ_ADOConnection *connection = FindConnection(database);
    if (!connection)
        return;
    QStringList names;
    std::uint8_t mask = kSchemaTables | kSchemaViews | kSchemaLinkedTables;
    if (withSystemTables)
        mask |= kSchemaSystemTables;
    connection->GetSchemaNames(mask, &names);
    list << names;
    connection->GetSchemaNames(kSchemaProcedures, &names);
    list << names;
}

void TspqTNKDataModel::AddTable(TModelTable table)
{
    m_tables.push_back(std::move(table));
}

int TspqTNKDataModel::AddTableColumns(const QString &database, const QString &table)
{
    TZDQ_ADOConnection *connection = FindConnection(database);
    if (!connection)
        return -1;
    for (size_t i = 0; i < m_tables.size(); ++i)
        if (m_tables[i].TableName.compare(table.trimmed(), Qt::CaseInsensitive) == 0 &&
            m_tables[i].Database.compare(connection->objectName(), Qt::CaseInsensitive) == 0)
            return int(i);
    // Only the field definitions are wanted: the query returns no rows.
    const QString sql =
        QStringLiteral("SELECT * FROM ") + jet::quotedName(table.trimmed()) + QStringLiteral(" WHERE 1 = 0");
    std::vector<jet::ResultColumn> columns;
    bool opened = false;
    for (int attempt = 0; attempt < 11 && !opened; ++attempt) {
        try {
            jet::Query query = connection->Jet().query(sql);
            columns = query.columns();
            opened = true;
        } catch (const std::exception &e) {
            // A table busy for a moment opens on a later try; after the last one nothing is added.
            qCDebug(lcLogview) << "columns of" << table << "not read:" << e.what();
            QCoreApplication::processEvents();
        }
    }
    if (!opened)
        return -1;
    TModelTable added{table.trimmed(), table.trimmed(), {}, connection->objectName()};
    int position = 0;
    for (const jet::ResultColumn &c : columns) {
        TModelField f{c.name, c.name};
        f.Size = jet::declaredLength(c.declaredType);
        f.DataType = c.type;
        f.Position = position++;
        f.RightAligned =
            c.type != jet::JetType::Text && c.type != jet::JetType::Memo && c.type != jet::JetType::Unknown;
        added.Fields.push_back(f);
    }
    AddTable(std::move(added));
    return int(m_tables.size()) - 1;
}

void TspqTNKDataModel::AddTableFromConnection(TZDQ_ADOConnection &connection, const QString &table)
{
    ErrorMode = 0;
    const QString name = table.left(128);
    for (const TModelTable &t : m_tables)
        if (t.TableName.compare(name, Qt::CaseInsensitive) == 0)
            return;
    if (!connection.Connected() || !connection.Jet().tableOrViewExists(name))
        return;
    TModelTable added{name, name, {}, connection.objectName()};
    for (const jet::ColumnInfo &c : connection.Jet().columns(name)) {
        TModelField f{c.name, c.name};
        f.Size = c.maxLength;
        f.DataType = c.type;
        f.Position = c.position;
        f.RightAligned = true;
        added.Fields.push_back(f);
    }
    if (added.Fields.empty()) {
        AddTableColumns(connection.objectName(), name);
        return;
    }
    AddTable(std::move(added));
}

dataset::TDataSet &TspqTNKDataModel::Detail(std::unique_ptr<dataset::TDataSet> &object)
{
    if (!object)
        object = std::make_unique<dataset::TDataSet>();
    return *object;
}

dataset::TDataSet &TspqTNKDataModel::GetMasterQuery()
{
    return Detail(m_masterQuery);
}

dataset::TDataSet &TspqTNKDataModel::GetDetailQuery()
{
    return Detail(m_detailQuery);
}

dataset::TDataSet &TspqTNKDataModel::GetDetailTable()
{
    return Detail(m_detailTable);
}

int TspqTNKDataModel::PrepareDetail(const QString &database, const QString &table, const QString &detailField)
{
    TZDQ_ADOConnection *connection = FindConnection(database);
    if (!connection)
        return 0;
    dataset::TDataSet &master = GetMasterQuery();
    dataset::TDataSet &query = GetDetailQuery();
    dataset::TDataSet &detail = GetDetailTable();
    detail.Close();
    query.Close();
    master.Close();
    for (dataset::TDataSet *d : {&master, &query, &detail}) {
        d->SetConnection(&connection->Jet());
        d->SetReadOnly(true);
    }
    detail.SetTableName(table.trimmed());
    m_detailField = detailField.isEmpty() ? QStringLiteral("ITEM_ID") : detailField;
    SetDetailLink(1);
    return 1;
}

bool TspqTNKDataModel::ExecDetailSQL()
{
    dataset::TDataSet &query = GetDetailQuery();
    try {
        query.Close();
        query.Open();
        if (m_detailLinked && m_detailTable && !m_detailTable->TableName().isEmpty()) {
            m_detailTable->Close();
            m_detailTable->Open();
        }
        return true;
    } catch (const std::exception &e) {
        ShowErrorMessage(QString::fromUtf8(e.what()));
        return false;
    }
}

void TspqTNKDataModel::SetDetailLink(int mode)
{
    if (mode != 0 && mode != 1)
        return;
    dataset::TDataSet &detail = GetDetailTable();
    const bool wasOpen = detail.Active();
    detail.Close();
    m_detailLinked = mode == 1;
    if (m_detailLinked)
        detail.SetMasterSource(&GetDetailQuery(), QStringLiteral("ITEM_ID"), m_detailField);
    else
        detail.SetMasterSource(nullptr, QString(), QString());
    if (wasOpen)
        detail.Open();
}

TspqTNKDataModel &TNKDataModel()
{
    if (!Instance())
        Instance() = std::make_unique<TspqTNKDataModel>();
    return *Instance();
}

void ResetTNKDataModel()
{
    Instance().reset();
}

} // namespace tnk::logview
