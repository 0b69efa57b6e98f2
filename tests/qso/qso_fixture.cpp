/*
 * Gives each QSO test a fixture log and takes the shared group, message and log state back
 * afterwards.
 */
#include "qso_fixture.h"

#include "core/db/data_module.h"
#include "qso/qso_groups.h"

void QsoTest::SetUp()
{
    DataModuleTest::SetUp();
    ResetLogDBState();
    ResetQSOGroups();
    QSOGroupsModule() = []() -> TdbformP & { return DBForm(); };
    OpenFixtureLog();
    CreateQSOListTables();
}

void QsoTest::TearDown()
{
    ResetQSOGroups();
    // The group tests install a sender that captures their fixture object, so it must not stay
    // installed once that object is gone.
    QSOGroupMessageSender() = nullptr;
    ResetLogDBState();
    DataModuleTest::TearDown();
}

void QsoTest::AddQSO(int nr, int myQth, int myCond, int myEvent)
{
    MainConnection().Execute("INSERT INTO LOGBOOK (L_QSONR, L_CALLID, L_CALL, L_CONDID, L_BANDID, L_MODEID, "
                             "L_MyQTHID, L_MyCondID, "
                             "L_MyEventID) VALUES (:nr, 1, \"DL1AA\", 0, 1, 1, :q, :c, :e)",
                             {{"nr", nr}, {"q", myQth}, {"c", myCond}, {"e", myEvent}});
}
