/*
 * Brings the process-wide state back to its defaults before and after a QSO entry test and builds
 * the entry on it. Tests write their settings and hooks after the set-up and then open the entry,
 * since its first row is filled at that moment. Stored QSOs go straight into the database, past
 * the entry.
 */
#include "qso_entry_fixture.h"

#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/db/data_module.h"
#include "core/seams/station_seam.h"
#include "country/band_list.h"
#include "country/mode_list.h"
#include "qso/callbook.h"
#include "qso/qso_entry_services.h"

void QsoEntryTest::SetUp()
{
    QsoTest::SetUp();
    SettingsIni().WriteString("Callbook-CD", "CDType", "None");
    ResetQsoEntryServices();
    ResetStationSeam();
    ResetProgramValues();
    FreeBandList();
    FreeModeList();
}

void QsoEntryTest::TearDown()
{
    // The entry goes first, while the lists, seams and settings it works on are still in place.
    entry.reset();
    FreeBandList();
    FreeModeList();
    ResetStationSeam();
    ResetQsoEntryServices();
    ResetCallBookState();
    ResetProgramValues();
    QsoTest::TearDown();
}

TQSOEntry &QsoEntryTest::OpenEntry()
{
    entry = std::make_unique<TQSOEntry>(MainConnection(), SettingsIni(), LogDBState(), ProgramValues());
    // The settings come before new mode because the new row takes its band, mode and reports from
    // them.
    entry->LoadSettingsSection(QString());
    entry->ReadSettings();
    entry->EnterNewMode(true);
    return *entry;
}

QVariant QsoEntryTest::L(const char *field) const
{
    return entry->LogBook().FieldByName(QString::fromLatin1(field)).Value();
}

void QsoEntryTest::StoreQSO(int nr, const QString &call, int callId, int qthId)
{
    MainConnection().Execute(
        "INSERT INTO LOGBOOK (L_QSONR, L_CALLID, L_CALL, L_QTHID, L_CONDID, L_BANDID, L_MODEID, "
        "L_QRG) VALUES (:nr, :cid, :call, :q, 0, 5, 3, 14025)",
        {{"nr", nr}, {"cid", callId}, {"call", call}, {"q", qthId}});
    // A second QSO of a call finds its call-book row there.
    if (callId > 0)
        MainConnection().Execute(
            "INSERT INTO CALLBOOK (C_CALLID, C_CALL, C_OP_NAME) SELECT :cid, :call, 'Hans' WHERE NOT EXISTS "
            "(SELECT 1 FROM CALLBOOK WHERE C_CALLID = :cid2)",
            {{"cid", callId}, {"call", call}, {"cid2", callId}});
}
