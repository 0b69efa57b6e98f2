// Applying downloaded reports and marking uploaded work files, through the conversion subsystem's
// readers and the log's confirmation matching.
#include "lotw_fixture.h"

#include "core/db/stat_schema.h"
#include "platform/jet/jet_types.h"

#include <QDate>
#include <QFile>

#include <gtest/gtest.h>

namespace {

QByteArray Report(const QByteArray &records, int count)
{
    return "ARRL Logbook of the World Status "
           "Report\r\n<PROGRAMID:4>LoTW\r\n<APP_LoTW_LASTQSORX:19>2024-04-01 "
           "12:00:00\r\n<APP_LoTW_NUMREC:" +
           QByteArray::number(QByteArray::number(count).size()) + ">" + QByteArray::number(count) +
           "\r\n<eoh>\r\n" + records;
}

QByteArray Rec(const QString &call, const QString &time, const QString &rcvd, const QString &date = {})
{
    QByteArray r = AdifField("CALL", call) + AdifField("BAND", "20M") + AdifField("MODE", "CW") +
                   AdifField("QSO_DATE", "20240305") + AdifField("TIME_ON", time) +
                   AdifField("QSL_RCVD", rcvd);
    if (!date.isEmpty())
        r += AdifField("QSLRDATE", date);
    return r + "<eor>\r\n";
}

class LotwImport : public LotwTest {
protected:
    void Downloaded(const QString &key, const QByteArray &bytes)
    {
        QFile f(Helper().PathOf(key) + ".adi");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        Helper().SetState("ImportFiles", key, "DOWNLOADED");
    }
    QString Status(int nr)
    {
        return Text(QStringLiteral("SELECT L_LOTW_Status FROM LOGBOOK WHERE L_QSONR = %1").arg(nr));
    }
};

TEST_F(LotwImport, ReportsConfirmOrAcceptTheirQsos)
{
    const int a = AddQso("DL1AA", "20240305", "100000");
    const int b = AddQso("DL2BB", "20240305", "110000", "Confirmed");
    Exec(QStringLiteral("UPDATE LOGBOOK SET L_LOTW_RECEIVED = 1 WHERE L_QSONR = %1").arg(b));
    const int c = AddQso("DL3CC", "20240305", "120000", "Uploaded");
    const int d = AddQso("DL4DD", "20240305", "130000");
    // DL4DD's report is 59 s off, DL1AA's second one 61 s.
    Downloaded("LOTWQSOs_1", Report(Rec("DL1AA", "100000", "Y", "20080315") + Rec("DL2BB", "110000", "N") +
                                        Rec("DL3CC", "120000", "N") + Rec("DL4DD", "130059", "N") +
                                        Rec("DL1AA", "100101", "N"),
                                    5));
    TLOTWHelper &h = Helper();
    ASSERT_TRUE(h.ImportReports());
    EXPECT_EQ(Status(a), "Confirmed");
    EXPECT_EQ(Int(QStringLiteral("SELECT L_LOTW_RECEIVED FROM LOGBOOK WHERE L_QSONR = %1").arg(a)), 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT L_LOTW_RECEIVED_date FROM LOGBOOK WHERE L_QSONR = %1").arg(a))
                  .toDouble(),
              tnk::jet::toJetDate(QDate(2008, 3, 15)));
    EXPECT_EQ(Status(b), "Confirmed");
    EXPECT_EQ(Status(c), "Accepted");
    EXPECT_EQ(Status(d), "Accepted");
    EXPECT_EQ(h.StateOf("ImportFiles", "LOTWQSOs_1"), "IMPORTED");
    EXPECT_EQ(h.ReadQSORXSince(), "2024-04-01 12:00:00");
    // The record 61 s off found no QSO and says so.
    ASSERT_EQ(h.Messages.size(), 1) << h.Messages.join('\n').toStdString();
    EXPECT_TRUE(h.Messages[0].startsWith("QSO Not found"));

    // A report without records keeps its state.
    Downloaded("LOTWQSOs_2", Report({}, 0));
    ASSERT_TRUE(h.ImportReports());
    EXPECT_EQ(h.StateOf("ImportFiles", "LOTWQSOs_2"), "DOWNLOADED");
}

TEST_F(LotwImport, AnUploadedFileMarksItsQsosUploaded)
{
    CreateNewStatDatabase(statFile);
    MainConnection().Jet().createLink(statFile, QStringLiteral("INF_TNKCONST"));
    const int a = AddQso("DL1AA", "20240305", "100000");
    const int b = AddQso("DL2BB", "20240305", "110000");
    TLOTWHelper &h = Helper();
    ASSERT_TRUE(h.ExportQSOs("HOME QTH 2"));
    const QString key = "HOMEQTH2_" + QDate::currentDate().toString("yyyyMMdd");
    // Meanwhile DL2BB was confirmed.
    Exec(QStringLiteral("UPDATE LOGBOOK SET L_LOTW_Status = 'Confirmed' WHERE L_QSONR = %1").arg(b));
    h.SetState("ExportFiles", key, "UPLOADED");
    ASSERT_TRUE(h.UpdateSendStatus());
    EXPECT_EQ(h.StateOf("ExportFiles", key), "COMPLETED") << h.Messages.join('\n').toStdString();
    EXPECT_EQ(Status(a), "Uploaded");
    EXPECT_EQ(Status(b), "Confirmed");

    // Erasing deletes the completed files and their key; an imported report goes too.
    h.EraseProcessedFiles();
    EXPECT_FALSE(QFile::exists(h.PathOf(key) + ".adi"));
    EXPECT_TRUE(h.StateOf("ExportFiles", key).isEmpty());
}

} // namespace
