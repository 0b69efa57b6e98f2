#include "logview/query_model.h"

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

const TModelTable *TspqTNKDataModel::FindTable(const QString &name) const
{
    for (const TModelTable &t : m_tables)
        if (t.Alias.compare(name, Qt::CaseInsensitive) == 0 ||
            t.TableName.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

void TspqTNKDataModel::AddTableFromConnection(jet::Connection &connection, const QString &table)
{
    const QString name = table.left(128);
    for (const TModelTable &t : m_tables)
        if (t.TableName.compare(name, Qt::CaseInsensitive) == 0)
            return;
    if (!connection.isOpen() || !connection.tableOrViewExists(name))
        return;
    TModelTable added{name, name, {}};
    for (const jet::ColumnInfo &c : connection.columns(name))
        added.Fields.push_back({c.name, c.name});
    if (added.Fields.empty()) {
        LastError = QStringLiteral("Error: The table %1 has no columns").arg(name);
        return;
    }
    m_tables.push_back(added);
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
