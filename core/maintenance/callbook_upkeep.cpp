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

void CompleteByCall(TDataSet &callbook, const QString &call)
{
    OpenCallbookRows(callbook, kCallbookByCall, {{QStringLiteral("C"), call}});
    if (callbook.IsEmpty())
        AddManagerCallbookRow(call);
    else
        CompleteCallbookRow(callbook, true);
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

void OpenCallbookRows(TDataSet &rows, const QString &jetSql, const tnk::jet::Params &params)
{
    rows.Close();
    rows.SetConnection(&MainConnection().Jet());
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

void CompleteCallbookRow(TDataSet &rows, bool markAsQSLManager)
{
    if (!rows.FindField(QStringLiteral("C_CALL")) || (rows.RecNo() < 0 && !rows.IsEditing()))
        return;
    const QString call = ValueOf(rows, QStringLiteral("C_CALL")).toString();
    QString dxcc;
    const QVariant qthId = ValueOf(rows, QStringLiteral("C_QTHID"));
    if (!qthId.isNull() && qthId.toLongLong() > 0) {
        dxcc = MainConnection()
                   .Scalar(QStringLiteral("select P_DXCC from PQTH where P_QTHID = :ID"),
                           {{QStringLiteral("ID"), qthId}})
                   .toString();
    }
    if (rows.FindField(QStringLiteral("C_DXCC"))) {
        const QString current = ValueOf(rows, QStringLiteral("C_DXCC")).toString().trimmed();
        if (dxcc.isEmpty() && current.isEmpty())
            dxcc = TodaysDXCC(call);
        if (!dxcc.isEmpty() && dxcc != current)
            SetValueOf(rows, QStringLiteral("C_DXCC"), dxcc.left(6));
    }
    if (rows.FindField(QStringLiteral("C_PrefixNR")) && ValueOf(rows, QStringLiteral("C_PrefixNR")).isNull())
        SetValueOf(rows, QStringLiteral("C_PrefixNR"), PrefixNumber(call));
    if (markAsQSLManager && rows.FindField(QStringLiteral("C_IsQSLMgr"))) {
        const QVariant mark = ValueOf(rows, QStringLiteral("C_IsQSLMgr"));
        if (mark.isNull() || mark.toString().trimmed() != QLatin1String("1"))
            SetValueOf(rows, QStringLiteral("C_IsQSLMgr"), QStringLiteral("1"));
    }
    if (rows.IsEditing())
        rows.Post();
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
    TDataSet callbook;
    CompleteByCall(callbook, call);
}

void AddQSLManagerEntries()
{
    const QString text = TranslateText(QStringLiteral("Adding Callbook - Entries for QSL-Managers"));
    tnk::jet::Query managers = MainConnection().OpenQuery(
        QStringLiteral("select  L_QSL_MGR from Logbook where L_QSL_MGR <> \"\" order by L_QSL_MGR"));
    const int rows = managers.fetchAll();
    TProgress progress(text, rows);
    TDataSet callbook;
    QString previous;
    for (int i = 0; i < rows; ++i) {
        const QString call = managers.value(i, 0).toString();
        if (i == 0 || call.compare(previous, Qt::CaseInsensitive) != 0)
            CompleteByCall(callbook, call);
        previous = call;
        progress.Step();
    }
}

void AddDXCCToCallbook()
{
    const QString text = TranslateText(QStringLiteral("Adding DXCC to Callbook - Entries"));
    TDataSet rows;
    OpenCallbookRows(rows, QStringLiteral("select * from CallBook order by C_CallID"));
    const int count = rows.RecordCount();
    TProgress progress(text, count);
    for (int i = 0; i < count && rows.MoveTo(i); ++i) {
        CompleteCallbookRow(rows, false);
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
