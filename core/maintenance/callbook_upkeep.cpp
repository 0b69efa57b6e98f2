#include "core/maintenance/callbook_upkeep.h"

#include "core/base/program_environment.h"
#include "core/base/progress.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "core/db/db_upgrade.h"
#include "core/maintenance/new_log_database.h"
#include "core/seams/country_seam.h"
#include "platform/jet/connection.h"

#include <QFileInfo>

using tnk::dataset::TDataSet;
using tnk::dataset::TField;

namespace {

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

// The C_DXCC a row is to take: the DXCC of its worked QTH, else, when it has none, today's country of
// its call; empty when the row keeps its own.
QString DXCCToSet(TZDQ_ADOConnection &log, const QString &call, const QVariant &qthId, const QString &stored)
{
    QString dxcc;
    if (!qthId.isNull() && qthId.toLongLong() > 0) {
        dxcc = log.Scalar(QStringLiteral("select P_DXCC from PQTH where P_QTHID = :ID"),
                          {{QStringLiteral("ID"), qthId}})
                   .toString();
    }
    const QString current = stored.trimmed();
    if (dxcc.isEmpty() && current.isEmpty())
        dxcc = TodaysDXCC(call);
    return !dxcc.isEmpty() && dxcc != current ? dxcc.left(6) : QString();
}

bool MarkedAsQSLManager(const QVariant &mark)
{
    return !mark.isNull() && mark.toString().trimmed() == QLatin1String("1");
}

QVariant ValueOf(const TDataSet &rows, const QString &column)
{
    const TField *field = rows.FindField(column);
    return field ? field->Value() : QVariant();
}

void SetValueOf(TDataSet &rows, const QString &column, const QVariant &value)
{
    rows.Edit();
    rows.FieldByName(column).SetValue(value);
}

} // namespace

// ---------------------------------------------------------------------------

void OpenCallbookRows(TZDQ_ADOConnection &log, TDataSet &rows, const QString &jetSql,
                      const tnk::jet::Params &params)
{
    rows.Close();
    rows.SetConnection(&log.Jet());
    rows.SetSQL(jetSql, params);
    rows.SetUpdateTable(QStringLiteral("CallBook"));
    rows.SetKeyFields(QString());
    rows.Open();
    if (!rows.FindField(QStringLiteral("C_CALLID")) && rows.FindField(QStringLiteral("C_CALL"))) {
        rows.Close();
        rows.SetKeyFields(QStringLiteral("C_CALL"));
        rows.Open();
    }
}

// ---------------------------------------------------------------------------

void CompleteCallbookRow(TZDQ_ADOConnection &log, TDataSet &rows, bool markAsQSLManager)
{
    if (!rows.FindField(QStringLiteral("C_CALL")) || (rows.RecNo() < 0 && !rows.IsEditing()))
        return;
    const QString call = ValueOf(rows, QStringLiteral("C_CALL")).toString();
    if (rows.FindField(QStringLiteral("C_DXCC"))) {
        const QString dxcc = DXCCToSet(log, call, ValueOf(rows, QStringLiteral("C_QTHID")),
                                       ValueOf(rows, QStringLiteral("C_DXCC")).toString());
        if (!dxcc.isEmpty())
            SetValueOf(rows, QStringLiteral("C_DXCC"), dxcc);
    }
    if (rows.FindField(QStringLiteral("C_PrefixNR")) && ValueOf(rows, QStringLiteral("C_PrefixNR")).isNull())
        SetValueOf(rows, QStringLiteral("C_PrefixNR"), PrefixNumber(call));
    if (markAsQSLManager && rows.FindField(QStringLiteral("C_IsQSLMgr")) &&
        !MarkedAsQSLManager(ValueOf(rows, QStringLiteral("C_IsQSLMgr"))))
        SetValueOf(rows, QStringLiteral("C_IsQSLMgr"), QStringLiteral("1"));
    if (rows.IsEditing())
        rows.Post();
}

void AddManagerCallbookRow(TZDQ_ADOConnection &log, const QString &call)
{
    TdbformP &module = DBForm();
    log.Execute(QStringLiteral("INSERT INTO CallBook (C_CALLID, C_CALL, C_DXCC, C_PrefixNR, C_IsQSLMgr) "
                               "VALUES (:id, :call, :dxcc, :prefix, '1')"),
                {{QStringLiteral("id"), module.NextCallID()},
                 {QStringLiteral("call"), call},
                 {QStringLiteral("dxcc"), TodaysDXCC(call).left(6)},
                 {QStringLiteral("prefix"), PrefixNumber(call)}});
    ++module.CallBookRowCount;
}

void EnsureQSLManagerEntry(TZDQ_ADOConnection &log, const QString &call)
{
    // Statements the connection keeps prepared: an import meets one manager after another.
    QVariant id;
    QString dxcc;
    bool prefixMissing = false;
    bool marked = false;
    {
        tnk::jet::Query row = log.OpenQuery(
            QStringLiteral(
                "select C_CALLID, C_DXCC, C_PrefixNR, C_IsQSLMgr, C_QTHID from CallBook where C_Call = :C"),
            {{QStringLiteral("C"), call}});
        if (!row.next()) {
            AddManagerCallbookRow(log, call);
            return;
        }
        id = row.value(0);
        dxcc = DXCCToSet(log, call, row.value(4), row.value(1).toString());
        prefixMissing = row.value(2).isNull();
        marked = MarkedAsQSLManager(row.value(3));
    }
    const auto set = [&log, &id](const char *column, const QVariant &value) {
        log.Execute(
            QStringLiteral("update CallBook set %1 = :V where C_CALLID = :ID").arg(QLatin1String(column)),
            {{QStringLiteral("V"), value}, {QStringLiteral("ID"), id}});
    };
    if (!dxcc.isEmpty())
        set("C_DXCC", dxcc);
    if (prefixMissing)
        set("C_PrefixNR", PrefixNumber(call));
    if (!marked)
        set("C_IsQSLMgr", QStringLiteral("1"));
}

void AddQSLManagerEntries(TZDQ_ADOConnection &log)
{
    const QString text = TranslateText(QStringLiteral("Adding Callbook - Entries for QSL-Managers"));
    tnk::jet::Query managers = log.OpenQuery(
        QStringLiteral("select  L_QSL_MGR from Logbook where L_QSL_MGR <> \"\" order by L_QSL_MGR"));
    const int rows = managers.fetchAll();
    TProgress progress(text, rows);
    QString previous;
    for (int i = 0; i < rows; ++i) {
        const QString call = managers.value(i, 0).toString();
        if (i == 0 || call.compare(previous, Qt::CaseInsensitive) != 0)
            EnsureQSLManagerEntry(log, call);
        previous = call;
        progress.Step();
    }
}

void AddDXCCToCallbook(TZDQ_ADOConnection &log)
{
    const QString text = TranslateText(QStringLiteral("Adding DXCC to Callbook - Entries"));
    TDataSet rows;
    OpenCallbookRows(log, rows, QStringLiteral("select * from CallBook order by C_CallID"));
    const int count = rows.RecordCount();
    TProgress progress(text, count);
    for (int i = 0; i < count && rows.MoveTo(i); ++i) {
        CompleteCallbookRow(log, rows, false);
        progress.Step();
    }
}

void LinkCountryTables(TZDQ_ADOConnection &log)
{
    const QString countryFile = CountrySeam().CountryDatabaseFile();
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
