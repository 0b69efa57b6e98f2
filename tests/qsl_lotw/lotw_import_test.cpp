// Applying downloaded reports and marking uploaded work files, through the conversion subsystem's
// readers and the log's confirmation matching.
#include "lotw_fixture.h"

#include "convert/lotw_readers.h"
#include "core/db/stat_schema.h"
#include "country/band_list.h"
#include "country/mode_list.h"
#include "platform/jet/jet_types.h"

#include <QDate>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Builds a report from finished records. The count is passed apart from them and written with its
// own length, so 5 becomes <APP_LoTW_NUMREC:1>5; callers have to keep it in step with the records.
QByteArray Report(const QByteArray &records, int count)
{
    return "ARRL Logbook of the World Status "
           "Report\r\n<PROGRAMID:4>LoTW\r\n<APP_LoTW_LASTQSORX:19>2024-04-01 "
           "12:00:00\r\n<APP_LoTW_NUMREC:" +
           QByteArray::number(QByteArray::number(count).size()) + ">" + QByteArray::number(count) +
           "\r\n<eoh>\r\n" + records;
}

// One report record on 20M in CW on 5 March 2024. The received date is left out when none is
// given, and the lower-case <eor> at the end is the text that other tests replace to insert more
// fields.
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
    QString Status(int nr)
    {
        return Text(QStringLiteral("SELECT L_LOTW_Status FROM LOGBOOK WHERE L_QSONR = %1").arg(nr));
    }
};

// A record with Y confirms its QSO and one with N only marks it accepted. DL2BB shows that N does
// not take back an earlier confirmation, and DL4DD that a QSO without a status is accepted too.
// Times may differ by 59 seconds but not by 61.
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
    // The database holds dates as day numbers, so the expected day is converted in the same way
    // before comparing.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT L_LOTW_RECEIVED_date FROM LOGBOOK WHERE L_QSONR = %1").arg(a))
                  .toDouble(),
              tnk::jet::toJetDate(QDate(2008, 3, 15)));
    EXPECT_EQ(Status(b), "Confirmed");
    EXPECT_EQ(Status(c), "Accepted");
    EXPECT_EQ(Status(d), "Accepted");
    EXPECT_EQ(h.StateOf("ImportFiles", "LOTWQSOs_1"), "IMPORTED");
    // The time comes from the report's header and is kept as the starting point for a later query.
    EXPECT_EQ(h.ReadQSORXSince(), "2024-04-01 12:00:00");
    // The record 61 s off found no QSO and says so.
    ASSERT_EQ(h.Messages.size(), 1) << h.Messages.join('\n').toStdString();
    EXPECT_TRUE(h.Messages[0].startsWith("QSO Not found"));

    // A report without records keeps its state.
    Downloaded("LOTWQSOs_2", Report({}, 0));
    // An empty report is no failure: the call still returns true, but the file is not marked as
    // imported.
    ASSERT_TRUE(h.ImportReports());
    EXPECT_EQ(h.StateOf("ImportFiles", "LOTWQSOs_2"), "DOWNLOADED");
}

// Each case logs a QSO in its own mode and reports it in the fields LoTW would send. The matching
// has to put MODE and SUBMODE together, in either order, before it looks for the QSO.
TEST_F(LotwImport, ReportsOfSubmodesFindTheirQsos)
{
    // LoTW reports a submode under its mode: MFSK with FT4, and the submode may come first.
    struct Case {
        const char *LogMode;
        QByteArray Fields;
    };
    const Case cases[] = {
        {"FT4", AdifField("MODE", "MFSK") + AdifField("SUBMODE", "FT4")},
        {"JS8", AdifField("SUBMODE", "JS8") + AdifField("MODE", "MFSK")},
        {"PSK31", AdifField("MODE", "PSK") + AdifField("SUBMODE", "PSK31")},
        {"FT8", AdifField("MODE", "FT8")},
    };
    std::vector<int> qsos;
    QByteArray records;
    for (const Case &c : cases) {
        const QString call = QStringLiteral("DL%1AA").arg(qsos.size() + 1);
        qsos.push_back(AddQso(call, "20240305", "100000", "Uploaded", "20m", c.LogMode));
        // Makes sure the log really holds the mode by its own name, so that a failure further down
        // can only come from reading the report.
        ASSERT_EQ(Text(QStringLiteral("SELECT M.MODE FROM LOGBOOK L INNER JOIN MODES M ON L.L_MODEID = "
                                      "M.MODEID WHERE L.L_QSONR = %1")
                           .arg(qsos.back())),
                  c.LogMode);
        // Swaps the CW field that Rec writes for the fields of this case, in which one or two
        // fields may stand.
        records += Rec(call, "100000", "N").replace(AdifField("MODE", "CW"), c.Fields);
    }
    Downloaded("LOTWQSOs_1", Report(records, int(std::size(cases))));
    TLOTWHelper &h = Helper();
    ASSERT_TRUE(h.ImportReports());
    EXPECT_TRUE(h.Messages.isEmpty()) << h.Messages.join('\n').toStdString();
    // A submode has to be resolved without asking the user, even though its MODE field differs
    // from the logged mode.
    EXPECT_TRUE(questions.isEmpty());
    for (size_t i = 0; i < qsos.size(); ++i)
        EXPECT_EQ(Status(qsos[i]), "Accepted") << cases[i].LogMode;
}

// Marking works from the records in the uploaded file, yet a QSO that has moved on since the
// export keeps its higher status: DL1AA becomes Uploaded and DL2BB stays Confirmed.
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
    // Sets by hand the state that a finished upload leaves, since UpdateSendStatus is to deal with
    // files in that state. Afterwards the file counts as completed.
    h.SetState("ExportFiles", key, "UPLOADED");
    ASSERT_TRUE(h.UpdateSendStatus());
    EXPECT_EQ(h.StateOf("ExportFiles", key), "COMPLETED") << h.Messages.join('\n').toStdString();
    EXPECT_EQ(Status(a), "Uploaded");
    EXPECT_EQ(Status(b), "Confirmed");

    // Erasing deletes the completed files and their key; an imported report goes too.
    h.EraseProcessedFiles();
    EXPECT_FALSE(QFile::exists(h.PathOf(key) + ".adi"));
    // An empty state means that the key is gone from the settings, so the name no longer has an
    // entry.
    EXPECT_TRUE(h.StateOf("ExportFiles", key).isEmpty());
}

// A report reader that keeps each record as it stood before the matching ended it.
class KeepingReader : public TLOTWImport {
public:
    using TLOTWImport::TLOTWImport;
    // One copy for each record in file order, including records that find no QSO.
    std::vector<TConvFields> Records;

protected:
    void EndRecord() override
    {
        // The copy has to be taken first, because the base class finishes the record in its own
        // call.
        Records.push_back(Fields());
        TLOTWImport::EndRecord();
    }
};

// The report's station details are taken as the log keeps them: an entity number as its prefix, a
// continent and an IOTA reference only when known, a QSL message as a note line. They complete the
// QTH of the QSO they confirm.
TEST_F(LotwImport, ReportDetailsAreTakenAsTheLogKeepsThem)
{
    // The reference table holds EU-005 alone, which makes EU-999 an unknown reference in this
    // test.
    Exec("CREATE TABLE Inf_IOTA (IOTA VARCHAR(10), Name VARCHAR(60))");
    Exec("INSERT INTO Inf_IOTA (IOTA, Name) VALUES ('EU-005', 'Great Britain')");
    const int a = AddQso("DL1AA", "20240305", "100000");
    // The values differ on purpose from what the log keeps: eu005 has to become EU-005, and the
    // number 10 a prefix. Field names with and without P_ are mixed here and in the second record,
    // as both forms are read.
    const QByteArray known = AdifField("DXCC", "10") + AdifField("CONT", "EU") + AdifField("IOTA", "eu005") +
                             AdifField("QSLMSG", "tnx fer QSO") + AdifField("P_WAE", "IT9") +
                             AdifField("STATE", "NI") + AdifField("CQZ", "14") +
                             AdifField("GRIDSQUARE", "JO40ab");
    // None of these values is known, so the fields have to stay empty instead of taking over the
    // raw text.
    const QByteArray unknown =
        AdifField("P_DXCC", "9999") + AdifField("CONTINENT", "XX") + AdifField("P_IOTA", "EU-999");
    QFile f(home->file("report.adi"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Replacing <eor> puts the extra fields inside the record, just before its end. DL7XX is not
    // in the log, so the second record is read but matches nothing.
    f.write(Report(Rec("DL1AA", "100000", "Y", "20080315").replace("<eor>", known + "<eor>") +
                       Rec("DL7XX", "100000", "N").replace("<eor>", unknown + "<eor>"),
                   2));
    f.close();
    TConvertSeam::TLotwReaderHooks hooks;
    hooks.BandID = [](const QString &name) { return GetBandList().BandIDOfName(name); };
    hooks.ModeID = [](const QString &name) { return GetModeList().IDOfName(name); };
    // The reader is run directly and not through the helper, so that its records can be looked at
    // afterwards.
    KeepingReader reader(MainConnection(), hooks);
    reader.InputFile = f.fileName();
    ASSERT_TRUE(reader.Convert());
    ASSERT_EQ(reader.Records.size(), 2u);

    const TConvFields &first = reader.Records[0];
    // The test country database numbers Germany 10.
    EXPECT_EQ(first.Rec.DXCC, "DL");
    EXPECT_EQ(first.Rec.Continent, "EU");
    EXPECT_EQ(first.Rec.IOTA, "EU-005");
    EXPECT_EQ(first.Rec.WAE, "IT9");
    EXPECT_EQ(first.Rec.Region, "NI");
    EXPECT_EQ(first.Rec.WAZ, 14);
    // The message has no field of its own in the record and goes into the note with a label in
    // front.
    EXPECT_EQ(first.QSONote, QStringList{"QSL-Message = tnx fer QSO"});
    const TConvRecord &second = reader.Records[1].Rec;
    EXPECT_TRUE(second.DXCC.isEmpty());
    EXPECT_TRUE(second.Continent.isEmpty());
    EXPECT_TRUE(second.IOTA.isEmpty());

    EXPECT_EQ(Status(a), "Confirmed");
    // Completes the queries below: the row of the other station's QTH is found through the QSO
    // that refers to it.
    const QString qth =
        QStringLiteral(" FROM PQTH WHERE P_QTHID = (SELECT L_QTHID FROM LOGBOOK WHERE L_QSONR = %1)").arg(a);
    EXPECT_EQ(Text("SELECT P_IOTA" + qth), "EU-005");
    EXPECT_EQ(Text("SELECT P_QTHLOCATOR" + qth), "JO40ab");
    EXPECT_EQ(Int("SELECT P_WAZ" + qth), 14);
}

} // namespace
