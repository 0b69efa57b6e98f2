// Upload marking and the matching of LoTW report records to logged QSOs.
#include "convert_fixture.h"

#include "convert/confirmation_match.h"
#include "core/db/data_module.h"
#include "core/db/stat_schema.h"
#include "platform/jet/jet_types.h"

#include <QDate>
#include <QTime>

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

using tnk::jet::toJetDate;

double Day(int y, int m, int d)
{
    return toJetDate(QDate(y, m, d));
}

double TimeOf(int h, int m, int s)
{
    return QTime(0, 0).secsTo(QTime(h, m, s)) / 86400.0;
}

class ConfirmationMatch : public ConvertTest {
protected:
    void SetUp() override
    {
        ConvertTest::SetUp();
        // Logged: DL1A on 5 March 2024 10:00:00, DL2B on 4 March 23:59:50 (20m CW each).
        Import("<EOH>" + AdifRecord("DL1A", "20240305", "100000") + AdifRecord("DL2B", "20240304", "235950"));
        ASSERT_EQ(Int("SELECT Count(*) FROM LOGBOOK"), 2);
        band = Int("SELECT L_BANDID FROM LOGBOOK WHERE L_CALL = 'DL1A'");
        mode = Int("SELECT L_MODEID FROM LOGBOOK WHERE L_CALL = 'DL1A'");
        Util().ErrorLines.clear();
        converter = std::make_unique<TConvData>();
    }
    void TearDown() override
    {
        converter.reset();
        ConvertTest::TearDown();
    }

    // A report record of the call at the moment; confirmed when qsl is 1.
    void Report(const QString &call, double date, double time, int qsl = 0, const QString &ownCall = {})
    {
        TConvRecord &rec = converter->Fields().Rec;
        rec.Call = call;
        rec.QSODate = date;
        rec.StartTime = time;
        rec.BandID = band;
        rec.ModeID = mode;
        rec.QSLReceived = qsl;
        rec.OwnCall = ownCall;
    }
    QString Status(const QString &call)
    {
        return Text("SELECT L_LOTW_Status FROM LOGBOOK WHERE L_CALL = '" + call + "'");
    }

    std::unique_ptr<TConvData> converter;
    int band = 0, mode = 0;
};

TEST_F(ConfirmationMatch, AReportMatchesWithinAMinuteAcrossMidnight)
{
    struct Case {
        const char *call;
        double date, time;
        int expected; // MatchQSO's answer
    } const cases[] = {
        {"DL1A", Day(2024, 3, 5), TimeOf(10, 0, 40), 1},  {"DL1A", Day(2024, 3, 5), TimeOf(9, 59, 20), 1},
        {"DL1A", Day(2024, 3, 5), TimeOf(10, 1, 10), -1}, {"DL1A", Day(2024, 3, 4), TimeOf(10, 0, 0), -1},
        {"DL2B", Day(2024, 3, 5), TimeOf(0, 0, 20), 1},   {"DL2B", Day(2024, 3, 4), TimeOf(0, 0, 20), -1},
    };
    for (const Case &c : cases) {
        TConfirmationMatcher matcher(Util(), MainConnection());
        Report(c.call, c.date, c.time, 1);
        matcher.ApplyConfirmation();
        const bool found = Status(c.call) == "Confirmed";
        EXPECT_EQ(found, c.expected == 1)
            << c.call << " " << QTime(0, 0).addSecs(int(c.time * 86400 + 0.5)).toString().toStdString();
        Exec("UPDATE LOGBOOK SET L_LOTW_Status = NULL, L_LOTW_RECEIVED = NULL, L_LOTW_RECEIVED_date = NULL, "
             "L_LOTW_Send_date = NULL");
    }
    // The record is cleared after each report, also after one not found, which is listed.
    EXPECT_TRUE(converter->Fields().Rec.Call.isEmpty());
    ASSERT_EQ(Util().ErrorLines.size(), 3);
    EXPECT_TRUE(Util().ErrorLines[0].startsWith("QSO Not found"));
}

TEST_F(ConfirmationMatch, ConfirmedAndAcceptedSetTheirColumns)
{
    TConfirmationMatcher matcher(Util(), MainConnection());
    Report("DL1A", Day(2024, 3, 5), TimeOf(10, 0, 0), 0);
    matcher.ApplyConfirmation();
    EXPECT_EQ(Status("DL1A"), "Accepted");
    EXPECT_EQ(Scalar("SELECT L_LOTW_Send_date FROM LOGBOOK WHERE L_CALL = 'DL1A'").toDouble(),
              toJetDate(QDate::currentDate()));

    Report("DL1A", Day(2024, 3, 5), TimeOf(10, 0, 0), 1);
    converter->Fields().Rec.LotwReceivedDate = Day(2024, 4, 1);
    matcher.ApplyConfirmation();
    EXPECT_EQ(Status("DL1A"), "Confirmed");
    EXPECT_EQ(Int("SELECT L_LOTW_RECEIVED FROM LOGBOOK WHERE L_CALL = 'DL1A'"), 1);
    EXPECT_EQ(Scalar("SELECT L_LOTW_RECEIVED_date FROM LOGBOOK WHERE L_CALL = 'DL1A'").toDouble(),
              Day(2024, 4, 1));
    // The send date of the acceptance stays.
    EXPECT_EQ(Scalar("SELECT L_LOTW_Send_date FROM LOGBOOK WHERE L_CALL = 'DL1A'").toDouble(),
              toJetDate(QDate::currentDate()));

    // An acceptance after the confirmation changes nothing.
    Report("DL1A", Day(2024, 3, 5), TimeOf(10, 0, 0), 0);
    matcher.ApplyConfirmation();
    EXPECT_EQ(Status("DL1A"), "Confirmed");
    EXPECT_TRUE(Util().ErrorLines.isEmpty());

    // Two QSOs in the window: the first is updated, nothing is listed.
    Exec(
        "INSERT INTO LOGBOOK (L_CALLID, L_CALL, L_QSONR, L_QTHID, L_CONDID, L_DATE, L_TIME, L_BANDID, "
        "L_MODEID) SELECT L_CALLID, L_CALL, 500, L_QTHID, L_CONDID, L_DATE, L_TIME + 30.0 / 86400, L_BANDID, "
        "L_MODEID FROM LOGBOOK WHERE L_CALL = 'DL1A'");
    Exec("UPDATE LOGBOOK SET L_LOTW_Status = NULL");
    const int first = Int("SELECT Min(L_QSONR) FROM LOGBOOK WHERE L_CALL = 'DL1A'");
    Report("DL1A", Day(2024, 3, 5), TimeOf(10, 0, 10), 1);
    EXPECT_EQ(Int("SELECT Count(*) FROM LOGBOOK WHERE L_CALL = 'DL1A'"), 2);
    matcher.ApplyConfirmation();
    EXPECT_EQ(Text(QStringLiteral("SELECT L_LOTW_Status FROM LOGBOOK WHERE L_QSONR = %1").arg(first)),
              "Confirmed");
    EXPECT_EQ(Int("SELECT Count(*) FROM LOGBOOK WHERE L_LOTW_Status = 'Confirmed'"), 1);
    EXPECT_TRUE(Util().ErrorLines.isEmpty());
}

// A large log must not read every QSO of a band or mode for each report record: the matching looks
// QSOs up by call or date.
TEST_F(ConfirmationMatch, TheMatchLooksUpByCallOrDate)
{
    tnk::jet::Connection &jet = MainConnection().Jet();
    const QByteArray sql = "EXPLAIN QUERY PLAN " + jet.translate(TConfirmationMatcher::MatchSQL()).toUtf8();
    sqlite3_stmt *plan = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(jet.handle(), sql.constData(), -1, &plan, nullptr), SQLITE_OK)
        << sqlite3_errmsg(jet.handle());
    QStringList steps;
    while (sqlite3_step(plan) == SQLITE_ROW)
        steps << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(plan, 3)));
    sqlite3_finalize(plan);
    ASSERT_EQ(steps.size(), 1) << steps.join('\n').toStdString();
    EXPECT_TRUE(steps[0].contains("LOGBOOK_L_CALLID") || steps[0].contains("LOGBOOK_DATETIME"))
        << steps[0].toStdString();
}

// A confirmation's QTH values go into the QSO's QTH when they fit it, when the call has one QTH or
// when the QSO is alone at its QTH; values that fit another QTH change nothing; values that fit none
// while other QSOs share the QSO's QTH become a QTH of their own, and the QSO keeps its QTH.
TEST_F(ConfirmationMatch, TheConfirmedQTHCompletesOrAddsAWorkedQTH)
{
    struct Case {
        const char *name;
        QByteArray log;       // the QSOs of DL5Q besides the one at 10:00 with JO30
        const char *locator;  // the report's
        int qths;             // DL5Q's QTHs afterwards
        const char *ofTheQSO; // the locator of the QSO's QTH afterwards
    } const cases[] = {
        {"one QTH", {}, "JO30AB", 1, "JO30AB"},
        {"another QTH fits",
         AdifRecord("DL5Q", "20240306", "110000", "20m", "CW", AdifField("GRIDSQUARE", "JN48")), "JN48AB", 2,
         "JO30"},
        {"alone at its QTH",
         AdifRecord("DL5Q", "20240306", "110000", "20m", "CW", AdifField("GRIDSQUARE", "JN48")), "FN42AB", 2,
         "FN42AB"},
        {"shares its QTH",
         AdifRecord("DL5Q", "20240306", "110000", "20m", "CW", AdifField("GRIDSQUARE", "JN48")) +
             AdifRecord("DL5Q", "20240306", "120000", "20m", "CW", AdifField("GRIDSQUARE", "JO30")),
         "FN42AB", 3, "JO30"},
    };
    const QString qthsOfDL5Q =
        "SELECT Count(*) FROM PQTH, CALLBOOK WHERE P_CALLID = C_CALLID AND C_CALL = 'DL5Q'";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Exec("DELETE FROM LOGBOOK WHERE L_CALL = 'DL5Q'");
        Exec("DELETE FROM PQTH WHERE P_CALLID IN (SELECT C_CALLID FROM CALLBOOK WHERE C_CALL = 'DL5Q')");
        Import("<EOH>" +
               AdifRecord("DL5Q", "20240305", "100000", "20m", "CW", AdifField("GRIDSQUARE", "JO30")) +
               c.log);
        const int qsoQTH = Int("SELECT L_QTHID FROM LOGBOOK WHERE L_CALL = 'DL5Q' AND L_TIME < 0.42");
        ASSERT_EQ(Int(qthsOfDL5Q), c.qths == 3 ? 2 : c.qths);
        // The import's converter has left the service: the report's takes its place.
        Util().AttachConverter(converter.get());
        Util().ErrorLines.clear();
        TConfirmationMatcher matcher(Util(), MainConnection());
        Report("DL5Q", Day(2024, 3, 5), TimeOf(10, 0, 0), 1);
        converter->Fields().Rec.Locator = c.locator;
        matcher.ApplyConfirmation();
        EXPECT_TRUE(Util().ErrorLines.isEmpty()) << Util().ErrorLines.join('\n').toStdString();
        EXPECT_EQ(Text("SELECT L_LOTW_Status FROM LOGBOOK WHERE L_CALL = 'DL5Q' AND L_TIME < 0.42"),
                  "Confirmed");
        EXPECT_EQ(Int(qthsOfDL5Q), c.qths);
        EXPECT_EQ(Int("SELECT L_QTHID FROM LOGBOOK WHERE L_CALL = 'DL5Q' AND L_TIME < 0.42"), qsoQTH);
        EXPECT_EQ(Text(QStringLiteral("SELECT P_QTHLOCATOR FROM PQTH WHERE P_QTHID = %1").arg(qsoQTH)),
                  c.ofTheQSO);
        if (c.qths == 3) {
            // The new QTH is the call's, under a name of its own.
            EXPECT_EQ(Int("SELECT Count(*) FROM PQTH, CALLBOOK WHERE P_CALLID = C_CALLID AND C_CALL = 'DL5Q' "
                          "AND P_QTHLOCATOR = 'FN42AB'"),
                      1);
            EXPECT_EQ(Int("SELECT Count(DISTINCT UCase(P_QTHNAME)) FROM PQTH, CALLBOOK WHERE P_CALLID = "
                          "C_CALLID AND C_CALL = 'DL5Q'"),
                      3);
        }
    }
}

TEST_F(ConfirmationMatch, OwnCallTimeDifferencesAreTriedInTurn)
{
    // The QSO was logged two hours before the report's UTC moment.
    Exec("UPDATE MYQTH SET MY_CALL = 'DL9OWN', MY_TIMEDIFF = 2 WHERE MY_QTHID = 1");
    Exec("INSERT INTO MYQTH (MY_QTHID, MY_Station, MY_CALL, MY_TIMEDIFF) VALUES (90, 'Zero', 'DL0ZER', 0)");
    Exec("INSERT INTO MYQTH (MY_QTHID, MY_Station, MY_CALL, MY_TIMEDIFF) VALUES (91, 'Zero2', 'DL0ZER', 2)");
    TConfirmationMatcher matcher(Util(), MainConnection());

    Report("DL1A", Day(2024, 3, 5), TimeOf(12, 0, 0), 1, "DL9OWN");
    matcher.ApplyConfirmation();
    EXPECT_EQ(Status("DL1A"), "Confirmed");
    EXPECT_TRUE(Util().ErrorLines.isEmpty());

    // A first difference of 0 ends the tries.
    Exec("UPDATE LOGBOOK SET L_LOTW_Status = NULL");
    Report("DL1A", Day(2024, 3, 5), TimeOf(12, 0, 0), 1, "DL0ZER");
    matcher.ApplyConfirmation();
    EXPECT_TRUE(Status("DL1A").isEmpty());
    ASSERT_EQ(Util().ErrorLines.size(), 1);
    // Not found: the error line names the report's own date and time.
    EXPECT_TRUE(Util().ErrorLines[0].contains("12:00")) << Util().ErrorLines[0].toStdString();
}

TEST_F(ConfirmationMatch, UnknownCallsAreListed)
{
    TConfirmationMatcher matcher(Util(), MainConnection());
    Report("DL7ZZ", Day(2024, 3, 5), TimeOf(10, 0, 0), 1);
    matcher.ApplyConfirmation();
    Report("", Day(2024, 3, 5), TimeOf(10, 0, 0), 1);
    matcher.ApplyConfirmation();
    Util().RecordValid = false;
    Util().RecordError = "Invalid Band";
    Report("DL1A", Day(2024, 3, 5), TimeOf(10, 0, 0), 1);
    matcher.ApplyConfirmation();
    ASSERT_EQ(Util().ErrorLines.size(), 3);
    EXPECT_TRUE(Util().ErrorLines[0].startsWith("Call not found"));
    EXPECT_TRUE(Util().ErrorLines[1].startsWith("invCall"));
    EXPECT_TRUE(Util().ErrorLines[2].startsWith("Invalid Band"));
    EXPECT_TRUE(Util().RecordValid);
    EXPECT_TRUE(Status("DL1A").isEmpty());
}

TEST_F(ConfirmationMatch, MarkUploadedKeepsALaterStatus)
{
    CreateNewStatDatabase(statFile);
    MainConnection().Jet().createLink(statFile, QStringLiteral("INF_TNKCONST"));
    const int dl1a = Int("SELECT L_QSONR FROM LOGBOOK WHERE L_CALL = 'DL1A'");
    const int dl2b = Int("SELECT L_QSONR FROM LOGBOOK WHERE L_CALL = 'DL2B'");
    Exec(QStringLiteral("UPDATE LOGBOOK SET L_LOTW_Status = 'Confirmed' WHERE L_QSONR = %1").arg(dl2b));
    TConfirmationMatcher matcher(Util(), MainConnection());
    for (int nr : {dl1a, dl2b, 9999}) {
        converter->Fields().Rec.QSONr = nr;
        matcher.MarkUploaded();
    }
    EXPECT_EQ(Status("DL1A"), "Uploaded");
    EXPECT_EQ(Scalar("SELECT L_LOTW_Send_date FROM LOGBOOK WHERE L_CALL = 'DL1A'").toDouble(),
              toJetDate(QDate::currentDate()));
    EXPECT_EQ(Status("DL2B"), "Confirmed");
    EXPECT_EQ(Int("SELECT Count(*) FROM LOGBOOK WHERE L_LOTW_Send_date IS NOT NULL"), 1);
}

} // namespace
