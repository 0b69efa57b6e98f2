/*
 * Prepares a log database for a test and fills it with contacts and call-book rows by plain SQL.
 * The QSL actions, QSL information and band and mode lists are state shared across tests, so they
 * are reset both before and after a test. A test adds its rows once SetUp has opened the log.
 */
#include "qsl_fixture.h"

#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "country/band_list.h"
#include "country/mode_list.h"
#include "qsl/qsl_action.h"
#include "qsl/qsl_info.h"

namespace tnk::test {

void QslTest::SetUp()
{
    DataModuleTest::SetUp();
    OpenFixtureLog();
    // The program links these from its temporary database.
    CreateQSOListTables();
    ResetQSLAction();
    // The state is put together when the source is asked, not here, so it refers to the settings
    // and connection in use at that moment.
    SetQSLActionSource([] { return TQSLActionState{SettingsIni(), MainConnection(), ProgramValues()}; });
    ResetQSLInfo();
    FreeBandList();
    FreeModeList();
}

void QslTest::TearDown()
{
    // The shared state goes first, while the base fixture is still up.
    ResetQSLAction();
    ResetQSLInfo();
    FreeBandList();
    FreeModeList();
    DataModuleTest::TearDown();
}

void QslTest::AddQso(const QslQso &q)
{
    const int qth = q.qthId > 0 ? q.qthId : q.nr;
    // An existing row is left alone: a second QSO with the same qthId does not change its P_CALLID
    // or P_DXCC.
    if (Scalar(QStringLiteral("SELECT count(*) FROM PQTH WHERE P_QTHID = %1").arg(qth)).toInt() == 0)
        MainConnection().Execute("INSERT INTO PQTH (P_QTHID, P_CALLID, P_DXCC) VALUES (:q, :c, :d)",
                                 {{"q", qth}, {"c", q.callId}, {"d", q.dxcc}});
    MainConnection().Execute(
        "INSERT INTO LOGBOOK (L_QSONR, L_CALL, L_CALLID, L_QTHID, L_CONDID, L_BANDID, L_MODEID, L_MyQTHID, "
        "L_Incomplete, L_QSL_SEND, L_QSL_RECEIVED, L_LOTW_RECEIVED, L_eQSL_RECEIVED, L_QSL_ACTION, L_DATE, "
        "L_TIME) VALUES (:nr, 'X', :call, :qth, 0, :band, :mode, :my, 0, :sent, :card, :lotw, 0, :act, "
        "#05/01/2024#, #12:00:00#)",
        {{"nr", q.nr},
         {"call", q.callId},
         {"qth", qth},
         {"band", q.band},
         {"mode", q.mode},
         {"my", q.myQth},
         {"sent", q.sent},
         {"card", q.card},
         {"lotw", q.lotw},
         {"act", q.action}});
}

void QslTest::AddCall(int callId, const QString &call, const QString &dxcc, int prefixNr,
                      const QString &manager)
{
    MainConnection().Execute(
        "INSERT INTO CALLBOOK (C_CALLID, C_CALL, C_DXCC, C_PrefixNr, C_QSL_MGR) "
        "VALUES (:id, :call, :dxcc, :nr, :mgr)",
        {{"id", callId}, {"call", call}, {"dxcc", dxcc}, {"nr", prefixNr}, {"mgr", manager}});
}

} // namespace tnk::test
