#include "core/maintenance/callbook_upkeep.h"

#include "core/base/program_environment.h"
#include "core/base/progress.h"
#include "core/db/data_module.h"
#include "core/db/db_upgrade.h"
#include "core/seams/country_seam.h"
#include "core/maintenance/new_log_database.h"
#include "core/base/translate.h"
#include "platform/jet/connection.h"

#include <QFileInfo>

namespace {

const QString kCallbookByCall = QStringLiteral("select * from CallBook where C_Call = :C");

qint32 PrefixNumber(const QString &call)
{
    bool ok = false;
    const int digits = CountrySeam().PrefixDigitsOfCall(call).toInt(&ok);
    return ok ? digits : 0;
}

QString TodaysDXCC(const QString &call)
{
    return CountrySeam().DXCCAbbrOfCall(call, CurrentDateTime().date());
}

void CompleteByCall(const QString &call)
{
    tnk::jet::Query query = MainConnection().OpenQuery(kCallbookByCall, {{QStringLiteral("C"), call}});
    if (!query.next()) {
        AddManagerCallbookRow(call);
        return;
    }
    TCallbookRow row(query);
    query.fetchAll();
    CompleteCallbookRow(row, true);
}

} // namespace

// ---------------------------------------------------------------------------

TCallbookRow::TCallbookRow(const tnk::jet::Query &query, int row)
{
    for (int i = 0; i < query.columnCount(); ++i) {
        m_columns.append(query.columnName(i));
        m_values.append(row < 0 ? query.value(i) : query.value(row, i));
    }
}

int TCallbookRow::IndexOf(const QString &column) const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].compare(column, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QVariant TCallbookRow::Value(const QString &column) const
{
    const int index = IndexOf(column);
    return index < 0 ? QVariant() : m_values[index];
}

void TCallbookRow::Set(const QString &column, const QVariant &value)
{
    const int index = IndexOf(column);
    if (index < 0)
        return;
    m_values[index] = value;
    if (!m_changed.contains(m_columns[index]))
        m_changed.append(m_columns[index]);
}

void TCallbookRow::Post()
{
    if (m_changed.isEmpty())
        return;
    const bool byId = Has(QStringLiteral("C_CALLID"));
    QStringList assignments;
    tnk::jet::Params params;
    for (int i = 0; i < m_changed.size(); ++i) {
        const QString parameter = QStringLiteral("v%1").arg(i);
        assignments.append(m_changed[i] + QStringLiteral(" = :") + parameter);
        params.bind(parameter, Value(m_changed[i]));
    }
    params.bind(QStringLiteral("key"), Value(byId ? QStringLiteral("C_CALLID") : QStringLiteral("C_CALL")));
    MainConnection().Execute(
        QStringLiteral("UPDATE CallBook SET ") + assignments.join(QStringLiteral(", ")) +
            (byId ? QStringLiteral(" WHERE C_CALLID = :key") : QStringLiteral(" WHERE C_CALL = :key")),
        params);
    m_changed.clear();
}

// ---------------------------------------------------------------------------

void CompleteCallbookRow(TCallbookRow &row, bool markAsQSLManager)
{
    if (!row.Has(QStringLiteral("C_CALL")))
        return;
    const QString call = row.Value(QStringLiteral("C_CALL")).toString();
    QString dxcc;
    const QVariant qthId = row.Value(QStringLiteral("C_QTHID"));
    if (!qthId.isNull() && qthId.toLongLong() > 0) {
        dxcc = MainConnection()
                   .Scalar(QStringLiteral("select P_DXCC from PQTH where P_QTHID = :ID"),
                           {{QStringLiteral("ID"), qthId}})
                   .toString();
    }
    if (row.Has(QStringLiteral("C_DXCC"))) {
        const QString current = row.Value(QStringLiteral("C_DXCC")).toString().trimmed();
        if (dxcc.isEmpty() && current.isEmpty())
            dxcc = TodaysDXCC(call);
        if (!dxcc.isEmpty() && dxcc != current)
            row.Set(QStringLiteral("C_DXCC"), dxcc.left(6));
    }
    if (row.Has(QStringLiteral("C_PrefixNR")) && row.Value(QStringLiteral("C_PrefixNR")).isNull())
        row.Set(QStringLiteral("C_PrefixNR"), PrefixNumber(call));
    if (markAsQSLManager && row.Has(QStringLiteral("C_IsQSLMgr"))) {
        const QVariant mark = row.Value(QStringLiteral("C_IsQSLMgr"));
        if (mark.isNull() || mark.toString().trimmed() != QLatin1String("1"))
            row.Set(QStringLiteral("C_IsQSLMgr"), QStringLiteral("1"));
    }
    row.Post();
}

void AddManagerCallbookRow(const QString &call)
{
    TdbformP &module = DBForm();
    MainConnection().Execute(
        QStringLiteral("INSERT INTO CallBook (C_CALLID, C_CALL, C_DXCC, C_PrefixNR, C_IsQSLMgr) "
                       "VALUES (:id, :call, :dxcc, :prefix, '1')"),
        {{QStringLiteral("id"), module.NextCallID()},
         {QStringLiteral("call"), call},
         {QStringLiteral("dxcc"), TodaysDXCC(call).left(6)},
         {QStringLiteral("prefix"), PrefixNumber(call)}});
    ++module.CallBookRowCount;
}

void EnsureQSLManagerEntry(const QString &call)
{
    CompleteByCall(call);
}

void AddQSLManagerEntries()
{
    const QString text = TranslateText(QStringLiteral("Adding Callbook - Entries for QSL-Managers"));
    tnk::jet::Query managers = MainConnection().OpenQuery(
        QStringLiteral("select  L_QSL_MGR from Logbook where L_QSL_MGR <> \"\" order by L_QSL_MGR"));
    const int rows = managers.fetchAll();
    TProgress progress(text, rows);
    QString previous;
    for (int i = 0; i < rows; ++i) {
        const QString call = managers.value(i, 0).toString();
        if (i == 0 || call.compare(previous, Qt::CaseInsensitive) != 0)
            CompleteByCall(call);
        previous = call;
        progress.Step();
    }
}

void AddDXCCToCallbook()
{
    const QString text = TranslateText(QStringLiteral("Adding DXCC to Callbook - Entries"));
    tnk::jet::Query rows =
        MainConnection().OpenQuery(QStringLiteral("select * from CallBook order by C_CallID"));
    const int count = rows.fetchAll();
    TProgress progress(text, count);
    for (int i = 0; i < count; ++i) {
        TCallbookRow row(rows, i);
        CompleteCallbookRow(row, false);
        progress.Step();
    }
}

void LinkCountryTables()
{
    const QString countryFile = CountrySeam().CountryDatabaseFile();
    TZDQ_ADOConnection &log = MainConnection();
    if (countryFile.isEmpty() || !log.Connected())
        return;
    tnk::jet::Connection &jet = log.Jet();
    const QString wanted = QFileInfo(countryFile).absoluteFilePath();
    for (const QString &table :
         {QStringLiteral("DXCC_Tab"), QStringLiteral("ctry_str_tab"), QStringLiteral("Language_tab")}) {
        const QString source = jet.linkSource(table);
        if (!source.isEmpty()) {
            // Paths are told apart by case on this system.
            if (QFileInfo(source).absoluteFilePath() != wanted) {
                jet.dropLink(table);
                log.CreateLinkedTable(countryFile, table);
            }
        } else {
            if (jet.tableOrViewExists(table))
                log.DeleteCatalogObject(table);
            log.CreateLinkedTable(countryFile, table);
        }
    }
}
