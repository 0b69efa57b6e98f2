/*
 * Feeds ADIF text through the import and checks what arrives in LOGBOOK, CALLBOOK and PQTH, in the
 * run's counters and in its listed lines. The ConvertTest cases hand bytes to Import or drive a
 * TConvADIF reader themselves, then read the log back with Int, Text, Rows or an opened query.
 * Counters, lines and field assignments sit in one shared converter object that FreeConvUtil
 * drops, so the table-driven tests empty the tables and drop that object before each case. The
 * AdifScanner tests run the tag scanner alone on bytes, and the ConvertNames tests check the name
 * dictionary and the IOTA formatter without a log.
 */
#include "convert_fixture.h"

#include "convert/adif_reader.h"
#include "core/base/dialog_hooks.h"
#include "core/base/settings_file.h"
#include "core/db/adif_enumerations.h"
#include "core/db/data_module.h"
#include "core/db/db_upgrade.h"
#include "country/band_list.h"
#include "country/callsign_analyser.h"
#include "platform/jet/connection.h"
#include "platform/jet/jet_types.h"
#include "qsl/qsl_action.h"
#include "qsl/qsl_info.h"
#include "support/test_support.h"

#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

#include <gtest/gtest.h>

namespace {

// A record without any header, with lower-case tags. The parameterised test puts different headers
// before it, and the duplicate test imports it twice, so its call, date, minute, band and mode
// must stay as the expectations below spell them.
const QByteArray kFirst = "<call:4>DL1A<qso_date:8>20240305<time_on:4>1407<band:3>20m<mode:2>CW<eor>";

// TEST_P needs the log fixture and the parameter interface in one class. The parameter is the
// content of a whole file, not a single record.
class FirstQSO : public ConvertTest, public ::testing::WithParamInterface<QByteArray> {};

// Whatever stands before the record, the same rows must come out. The log starts empty, which is
// why the QSO, call-book and QTH keys can all be expected to be 1.
TEST_P(FirstQSO, StoresLogbookCallbookAndQTHRowsWithTheFirstKeys)
{
    Import(GetParam());
    // An assertion rather than an expectation, since the reads below need a row. The run's listed
    // lines are printed because they hold the reason when a record was not stored.
    ASSERT_EQ(Int("SELECT Count(*) FROM LOGBOOK"), 1) << Util().ErrorLines.join('\n').toStdString();
    tnk::jet::Query q = MainConnection().OpenQuery(
        "SELECT L_QSONR, L_CALLID, L_QTHID, L_CALL, L_TIME, L_QRG, L_BANDID, L_MODEID, L_CONDID, L_MyQTHID, "
        "L_MyCondID, L_MyEventID, L_DATE, L_QSOSeqNR FROM LOGBOOK");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    EXPECT_EQ(q.value(1).toInt(), 1);
    EXPECT_EQ(q.value(2).toInt(), 1);
    EXPECT_EQ(q.value(3).toString(), "DL1A");
    // The time column holds a fraction of a day: 14:07 is minute 847 of 1440, about 0.588. It is
    // turned back into a QTime so that the comparison does not hang on the last digits.
    EXPECT_EQ(tnk::jet::jetDateToTime(q.value(4).toDouble()), QTime(14, 7));
    // The record has no FREQ, so the QSO gets the lower edge of its band in kHz, 14000 for 20m.
    EXPECT_EQ(q.value(5).toInt(), 14000);
    EXPECT_EQ(q.value(6).toInt(), 5);
    EXPECT_EQ(q.value(7).toInt(), 3);
    // No field of the record gives this key or the three after it. The import has to fill them in
    // itself, and the different values 1, 1, 2 and 3 show that the columns are not mixed up.
    EXPECT_EQ(q.value(8).toInt(), 1);
    EXPECT_EQ(q.value(9).toInt(), 1);
    EXPECT_EQ(q.value(10).toInt(), 2);
    EXPECT_EQ(q.value(11).toInt(), 3);
    EXPECT_EQ(tnk::jet::jetDateToDate(q.value(12).toDouble()), QDate(2024, 3, 5));
    // Just a positive number is asked for here, so the test does not pin how the sequence number
    // is formed.
    EXPECT_GT(q.value(13).toInt(), 0);
    EXPECT_EQ(Text("SELECT C_CALL FROM CALLBOOK WHERE C_CALLID = 1"), "DL1A");
    // The record carries nothing but the call for this. DL, EU and zone 14 below are all derived
    // from DL1A, and the country goes into the call-book row as well as into the QTH row.
    EXPECT_EQ(Text("SELECT C_DXCC FROM CALLBOOK WHERE C_CALLID = 1"), "DL");
    EXPECT_EQ(Int("SELECT C_QTHID FROM CALLBOOK WHERE C_CALLID = 1"), 1);
    // A call's first QTH is named HomeQTH. Further places of the same call get HomeQTH1, HomeQTH2
    // and so on, which later tests rely on.
    EXPECT_EQ(Text("SELECT P_QTHNAME FROM PQTH WHERE P_QTHID = 1 AND P_CALLID = 1"), "HomeQTH");
    EXPECT_EQ(Text("SELECT P_DXCC FROM PQTH WHERE P_QTHID = 1"), "DL");
    EXPECT_EQ(Text("SELECT P_CONTINENT FROM PQTH WHERE P_QTHID = 1"), "EU");
    EXPECT_EQ(Int("SELECT P_WAZ FROM PQTH WHERE P_QTHID = 1"), 14);
    EXPECT_EQ(Util().ReadCount, 1);
    EXPECT_EQ(Util().StoredCount, 1);
    EXPECT_TRUE(Util().ErrorLines.isEmpty());
}

// A file that starts straight with a tag is read without <EOH>, while free text in front needs the
// tag to end it. Plain text before a record without <EOH> is the "Missing <EOH>" case of the
// header test.
INSTANTIATE_TEST_SUITE_P(WithAndWithoutHeaderTag, FirstQSO,
                         ::testing::Values(QByteArray("<eoh>") + kFirst, kFirst,
                                           QByteArray("Log of DL0XX\r\n<EOH>\r\n") + kFirst));

// Checks each value twice: in the record as the reader made it, and in the row as it was stored.
// The two differ on purpose, for example a refused frequency is 0 in the record but the band's
// lower edge in LOGBOOK.
TEST_F(ConvertTest, FieldValuesAreConverted)
{
    std::vector<TConvRecord> seen;
    // The callback sees a record before the band's lower edge is filled in. The vector holds
    // copies, so the values can be compared after the run has gone on to other records.
    Util().RecordEvent = [&](qint32, TConvData &c) { seen.push_back(c.Fields().Rec); };
    // The times run from 1000 to 1007 so that the eight QSOs with the same call, band and mode are
    // not taken for duplicates of one another. The position in the file is the index into seen.
    const QByteArray file = "<EOH>" + AdifRecord("DL1A", "20240305", "1000", "20m", "CW", "<FREQ:6>14.025") +
                            AdifRecord("DL1A", "20240305", "1001", "20m", "CW", "<FREQ:5>14025") +
                            AdifRecord("DL1A", "20240305", "1002", "20m", "CW", "<FREQ:3>999") +
                            AdifRecord("DL1A", "20240305", "1003", "20m", "CW", "<FREQ:3>0.5") +
                            AdifRecord("DL1A", "20240305", "1004", "14.2", "CW", "<FREQ:6>14.025") +
                            AdifRecord("DL1A", "20240305", "1005", "20m", "CW",
                                       "<QSL_SENT:1>1<QSL_RCVD:1>1<COMPLETE:1>y<IOTA:5>eu005<SRX:5>40000") +
                            AdifRecord("DL1A", "20240305", "1006", "20m", "CW", "<IOTA:4>af-1<COMPLETE:1>Y") +
                            AdifRecord("DL1A", "20240305", "1007", "20m", "CW", "<IOTA:6>OC-12A");
    Import(file);
    ASSERT_EQ(seen.size(), 8u) << Util().ErrorLines.join('\n').toStdString();
    // FREQ is MHz at every size: 14025, 999 and 0.5 MHz are no frequencies of 20m and are not kept.
    EXPECT_EQ(seen[0].QRG, 14025);
    EXPECT_EQ(seen[1].QRG, 0);
    EXPECT_EQ(seen[2].QRG, 0);
    EXPECT_EQ(seen[3].QRG, 0);
    // BAND holds 14.2 here, a frequency instead of a band name. The record still ends up on the
    // key of 20m, which is 5.
    EXPECT_EQ(seen[4].BandID, 5);
    EXPECT_EQ(seen[4].QRG, 14025);
    // The digit 1 is judged differently by the two QSL fields: it does not count as sent, but it
    // counts as received on the next line.
    EXPECT_EQ(seen[5].QSLSent, 0);
    EXPECT_EQ(seen[5].QSLReceived, 1);
    // The value is compared with its case: the lower-case y of this record leaves the QSO
    // incomplete, while the capital Y of the next record does not.
    EXPECT_EQ(seen[5].Incomplete, 1);
    // The dash is inserted and the letters are raised, but digits are not padded: eu005 becomes
    // EU-005, while af-1 below stays at one digit as AF-1.
    EXPECT_EQ(seen[5].IOTA, "EU-005");
    // 40000 lies above 32767, the largest 16-bit value, so it would be lost if the serial passed
    // through a small integer on its way.
    EXPECT_EQ(seen[5].RcvdNr, 40000);
    EXPECT_EQ(seen[6].IOTA, "AF-1");
    EXPECT_EQ(seen[6].Incomplete, 0);
    // The number part holds a letter, so it is dropped as a whole instead of being cut to 12. The
    // continent and its dash remain.
    EXPECT_EQ(seen[7].IOTA, "OC-");
    // A frequency outside the record's band gives the band's lower edge and is named in the summary; the
    // serial is kept whole.
    EXPECT_EQ(Int("SELECT L_QRG FROM LOGBOOK WHERE L_TIME = (SELECT Min(L_TIME) FROM LOGBOOK)"), 14025);
    // Of the eight records two keep 14025, the first and the one with BAND 14.2. The three with a
    // refused FREQ and the three without any FREQ make the six.
    EXPECT_EQ(Int("SELECT Count(*) FROM LOGBOOK WHERE L_QRG = 14000"), 6);
    // Counts the FREQ values of 14025, 999 and 0.5 MHz. A record without a FREQ field adds
    // nothing.
    EXPECT_EQ(Util().UnstoredFields().value("FREQ"), 3);
    // The lower-case y made exactly one record incomplete, so this condition picks the row with
    // the long serial.
    EXPECT_EQ(Int("SELECT L_RSTRNR FROM LOGBOOK WHERE L_Incomplete = 1"), 40000);
}

// The rows of a query, columns joined by " ", rows by "|".
QString Rows(const QString &sql)
{
    // An empty or null column still gets its blank in the joined text. An expected "DL1B " with a
    // trailing blank therefore means a row whose second column is empty.
    tnk::jet::Query q = MainConnection().OpenQuery(sql);
    QStringList rows;
    while (q.next()) {
        QStringList columns;
        for (int c = 0; c < q.columnCount(); ++c)
            columns << q.value(c).toString();
        rows << columns.join(' ');
    }
    return rows.join('|');
}

// The fields the run read but did not store, as "NAME count" joined by ", ".
QString UnstoredSummary()
{
    QStringList unstored;
    // Held in a local so that both iterators belong to the same map. A QMap runs in key order,
    // which makes the summary alphabetical whatever the order of the fields in the file.
    const QMap<QString, qint32> fields = GetConvUtil().UnstoredFields();
    for (auto f = fields.cbegin(); f != fields.cend(); ++f)
        unstored << f.key() + ' ' + QString::number(f.value());
    return unstored.join(", ");
}

// Each case starts from an empty log, optionally changes it, imports one file, and compares the
// counters, the listed lines, the stored rows and the summary of unstored fields.
TEST_F(ConvertTest, FilesOfTodaysLoggersAreStoredWholeAndWhatIsLeftOutIsNamed)
{
    // The join on BANDS and MODES shows names instead of keys. A QSO whose band or mode key had no
    // row there would vanish from the result, so a missing band or mode fails the comparison too.
    const QString qsos =
        "SELECT L_CALL, BAND, MODE, L_QRG FROM LOGBOOK, BANDS, MODES WHERE L_BANDID = BANDID AND "
        "L_MODEID = MODEID ORDER BY L_QSONR";
    struct TCase {
        const char *What;
        QStringList Before; // the log as the operator left it
        QByteArray File;
        // The records that must end up in the log. What is missing from the file's total must be
        // accounted for by the duplicate and rejected counters, which the loop adds up.
        int Stored;
        QStringList Lines; // the beginnings of the listed lines
        // Pairs of a query and its expected result in the notation of Rows, blanks between columns
        // and bars between rows.
        std::vector<std::pair<QString, QString>> Rows;
        // The expected text of UnstoredSummary, so names in alphabetical order with their counts.
        QString Unstored;
    };
    // The first case narrows 40m to end at 7100 kHz, yet 7150 and 7200 must be kept. Frequencies
    // are rounded to whole kHz, so 0.1365 MHz is 137. DL1E and DL1G have no BAND and take it from
    // FREQ. FT4 and JS8 given as SUBMODE become the mode, while LSB is stored as SSB, and that is
    // the one SUBMODE the summary names.
    const TCase cases[] = {
        {"today's bands and modes, each with its frequency",
         {"UPDATE BANDS SET HIGH_FREQ = 7100 WHERE [BAND] = '40m'"},
         "<EOH>" + AdifRecord("DL1A", "20240301", "1000", "20m", "FT8", AdifField("FREQ", "14.074")) +
             AdifRecord("DL1B", "20240301", "1001", "20m", "MFSK",
                        AdifField("SUBMODE", "FT4") + AdifField("FREQ", "14.080")) +
             AdifRecord("DL1C", "20240301", "1002", "60m", "USB", AdifField("FREQ", "5.357")) +
             AdifRecord("DL1D", "20240301", "1003", "2190m", "CW", AdifField("FREQ", "0.1365")) +
             AdifField("CALL", "DL1E") + AdifField("QSO_DATE", "20240301") + AdifField("TIME_ON", "1004") +
             AdifField("MODE", "CW") + AdifField("FREQ", "10368.1") + "<EOR>" +
             AdifRecord("DL1F", "20240301", "1005", "40m", "MFSK",
                        AdifField("SUBMODE", "JS8") + AdifField("FREQ", "7.150")) +
             AdifField("CALL", "DL1G") + AdifField("QSO_DATE", "20240301") + AdifField("TIME_ON", "1006") +
             AdifField("MODE", "SSB") + AdifField("SUBMODE", "LSB") + AdifField("FREQ", "7.2") + "<EOR>",
         7,
         {},
         {{qsos, "DL1A 20m FT8 14074|DL1B 20m FT4 14080|DL1C 60m SSB 5357|DL1D 2190m CW 137|DL1E 3cm CW "
                 "10368100|DL1F 40m JS8 7150|DL1G 40m SSB 7200"}},
         "SUBMODE 1"},
        {"a length past <EOR> or a negative one: the next record is read on its own",
         {},
         "<EOH>" + AdifRecord("DL1A", "20240301", "1000", "20m", "CW", "<COMMENT:40>tnx") +
             AdifRecord("DL1B", "20240301", "1001", "20m", "CW", "<NAME:-3>Bob") +
             AdifRecord("DL1C", "20240301", "1002"),
         3,
         {"Die Länge des Feldes COMMENT reicht über das nächste Feld: DL1A",
          "Ungültige Länge des Feldes NAME: DL1B"},
         {{"SELECT L_CALL, L_NOTE FROM LOGBOOK ORDER BY L_QSONR", "DL1A tnx|DL1B |DL1C "},
          {"SELECT C_CALL, C_OP_NAME FROM CALLBOOK ORDER BY C_CALLID", "DL1A |DL1B Bob|DL1C "}},
         ""},
        {"one stray byte in a UTF-8 file: that field alone is Windows-1252, and its record is named",
         {},
         "<EOH>" +
             AdifRecord("DL1A", "20240301", "1000", "20m", "CW",
                        AdifField("NAME", QString::fromUtf8("Jürgen"))) +
             AdifRecord("DL1B", "20240301", "1001", "20m", "CW", "<QTH:7>M\xFCnchen") +
             AdifRecord("DL1C", "20240301", "1002", "20m", "CW",
                        AdifField("NAME", QString::fromUtf8("José"))),
         3,
         {"Feld QTH nicht in UTF-8, als Windows-1252 gelesen: DL1B"},
         {{"SELECT C_CALL, C_OP_NAME FROM CALLBOOK ORDER BY C_CALLID",
           QString::fromUtf8("DL1A Jürgen|DL1B |DL1C José")},
          {"SELECT P_QTH FROM PQTH WHERE P_QTH <> ''", QString::fromUtf8("München")}},
         ""},
        {"fields the log has no place for are named with their counts; LAT and LON are kept, a square as "
         "given",
         {},
         "<EOH>" +
             AdifRecord("DL1A", "20240301", "1000", "20m", "CW",
                        AdifField("COUNTRY", "Germany") + AdifField("MY_GRIDSQUARE", "JO31") +
                            AdifField("LAT", "N050 56.000") + AdifField("LON", "E006 57.000") +
                            AdifField("LOTW_QSL_RCVD", "Y") + AdifField("APP_X_FOO", "1")) +
             AdifRecord("DL1B", "20240301", "1001", "20m", "PSK",
                        AdifField("SUBMODE", "PSK250") + AdifField("COUNTRY", "Germany") +
                            AdifField("MY_GRIDSQUARE", "JO31") + AdifField("GRIDSQUARE", "JO30") +
                            AdifField("APP_X_FOO", "2")),
         2,
         {},
         {{"SELECT Round(P_LATITUDE, 4), P_LONGITUDE FROM PQTH, CALLBOOK WHERE P_CALLID = C_CALLID AND "
           "C_CALL = "
           "'DL1A'",
           "50.9333 6.95"},
          {"SELECT P_QTHLOCATOR FROM PQTH, CALLBOOK WHERE P_CALLID = C_CALLID AND C_CALL = 'DL1B'", "JO30"},
          {qsos, "DL1A 20m CW 14000|DL1B 20m PSK 14000"},
          {"SELECT L_LOTW_RECEIVED, L_LOTW_Status FROM LOGBOOK ORDER BY L_QSONR", "1 Confirmed|0 "}},
         "APP_X_FOO 2, COUNTRY 2, MY_GRIDSQUARE 2, SUBMODE 1"},
        {"a QSL_VIA that is no call goes to the QSO's note and makes no call-book row",
         {},
         "<EOH>" +
             AdifRecord("DL1A", "20240301", "1000", "20m", "CW",
                        AdifField("QSL_VIA", "PO Box 7, Springfield")) +
             AdifRecord("DL1B", "20240301", "1001", "20m", "CW", AdifField("QSL_VIA", "bureau")) +
             AdifRecord("DL1C", "20240301", "1002", "20m", "CW", AdifField("QSL_VIA", "w3hnk")),
         3,
         {},
         {{"SELECT C_CALL FROM CALLBOOK ORDER BY C_CALLID", "DL1A|DL1B|DL1C|W3HNK"},
          {"SELECT L_QSL_MGR, L_NOTE FROM LOGBOOK ORDER BY L_QSONR",
           " QSL via = PO Box 7, Springfield| QSL via = bureau|W3HNK "}},
         ""},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        // Without this the calls and QTHs of the previous case would still be in the log, and the
        // full-table queries of the next case would list them.
        for (const char *table : {"LOGBOOK", "CALLBOOK", "PQTH"})
            Exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        // A change made here is not undone afterwards, so it also holds for the cases that follow.
        // The narrowed 40m stays narrowed for the rest of this test.
        for (const QString &sql : c.Before)
            Exec(sql);
        // Has to come after the statements above. A band list built earlier would not know the
        // changed limits of 40m, and the first case would no longer test them.
        FreeBandList();
        // Gives the case its own counters, lines and field assignments. Otherwise the answer to an
        // unknown field such as APP_X_FOO could carry over from an earlier case.
        FreeConvUtil();
        Import(c.File);
        EXPECT_EQ(Util().StoredCount, c.Stored) << Util().ErrorLines.join('\n').toStdString();
        // The books must balance: a record that was read ends as stored, duplicate or rejected,
        // and as one of them only.
        EXPECT_EQ(Util().ReadCount, Util().StoredCount + Util().DuplicateCount + Util().RejectedCount);
        // Must hold before the loop below, which indexes the listed lines by the number of
        // expected ones. Only the beginnings are compared there, so the rest of a line may change
        // without touching the test.
        ASSERT_EQ(Util().ErrorLines.size(), c.Lines.size()) << Util().ErrorLines.join('\n').toStdString();
        for (int i = 0; i < c.Lines.size(); ++i)
            EXPECT_TRUE(Util().ErrorLines[i].startsWith(c.Lines[i])) << Util().ErrorLines[i].toStdString();
        for (const auto &[sql, expected] : c.Rows)
            EXPECT_EQ(Rows(sql), expected) << sql.toStdString();
        EXPECT_EQ(UnstoredSummary(), c.Unstored);
    }
}

// Runs sample files from the data folder instead of text built here, so layout, line ends and
// headers are part of what is tested. The files are matched by name with the expectations in the
// table.
TEST_F(ConvertTest, ExportsInTheStylesOfOtherLoggersAreReadWhole)
{
    const QString qsos =
        "SELECT L_CALL, BAND, MODE, L_QRG FROM LOGBOOK, BANDS, MODES WHERE L_BANDID = BANDID AND "
        "L_MODEID = MODEID ORDER BY L_QSONR";
    struct TCase {
        const char *File;
        // These three must add up to the number of records in the file, since the loop compares
        // their sum with ReadCount. Adding a record to a sample file means changing one of them.
        int Stored, Duplicates, Rejected;
        std::vector<std::pair<QString, QString>> Rows;
        QString Unstored;
    };
    // The rows are given in the order of storage. In online_log.adi the call book has W2XX between
    // K2XYZ and DB0ABC without a QSO of its own, and the dated LoTW confirmation of VK2ABC stands
    // beside a mere upload for K2XYZ. Rejected is 1 there, so six records are read and five
    // stored.
    const TCase cases[] = {
        {"contest_logger.adi", // byte-order mark, comment lines in the header, contest fields, APP_ fields
         5,
         1,
         0,
         {{qsos,
           "K1ABC 40m CW 7012|JA1XYZ 20m CW 14025|DL2ABC 80m CW 3520|OH2XX 160m CW 1830|K1ABC 15m CW 21030"},
          {"SELECT L_RSTSNR, L_RSTRNR FROM LOGBOOK ORDER BY L_QSONR", "1 123|2 456|3 789|4 12|5 124"}},
         "APP_CONTESTLOGGER_CLAIMED 5, CONTEST_ID 5, OPERATOR 5, STATION_CALLSIGN 5"},
        {"lower_case_lines.adi", // indented header, lower-case tags, a field a line, type indicators
         4,
         0,
         0,
         {{qsos, "JA1XYZ 20m FT8 14074|W1AW 30m FT8 10136|VK3ABC 40m FT8 7074|ZL1AA 17m FT8 18100"},
          {"SELECT P_QTHLOCATOR FROM PQTH ORDER BY P_QTHID", "PM95|FN31|QF22|RF72"}},
         ""},
        {"user_fields.adi", // USERDEF fields, text after a value's length
         3,
         0,
         0,
         {{qsos, "G3XYZ 80m SSB 3750|F5ABC 60m SSB 5357|EA3XYZ 6m FM 51510"},
          {"SELECT C_OP_NAME FROM CALLBOOK WHERE C_CALL = 'G3XYZ'", "Peter"},
          {"SELECT P_QTH FROM PQTH WHERE P_QTH <> ''", "Lyon"}},
         "EPC_MILE 2, SUBMODE 1, SWEATERSIZE 2"},
        {"digital_modes.adi", // a record a line, MODE with SUBMODE, station fields
         6,
         0,
         0,
         {{qsos,
           "EA5XX 20m FT4 14081|LA9ABC 4m FT8 70154|OK1XYZ 40m JS8 7078|SM5ABC 2m Q65 144170|PA3ABC 630m FT8 "
           "474|G4ABC 2190m WSPR 138"}},
         "MY_GRIDSQUARE 6, QSO_DATE_OFF 6, STATION_CALLSIGN 6, TX_PWR 6"},
        {"online_log.adi", // country and state fields, LAT and LON, QSL and LoTW states, a bad date
         5,
         0,
         1,
         {{qsos, "VK2ABC 15m SSB 21250|K2XYZ 2m FM 145500|DB0ABC 70cm DSTAR 439563|DL7XYZ 23cm FM "
                 "1298375|SP9ABC 13cm CW 2320050"},
          {"SELECT C_CALL FROM CALLBOOK ORDER BY C_CALLID", "VK2ABC|K2XYZ|W2XX|DB0ABC|DL7XYZ|SP9ABC"},
          {"SELECT P_REGION, Round(P_LATITUDE, 3), P_QTHLOCATOR FROM PQTH, CALLBOOK WHERE P_CALLID = "
           "C_CALLID AND "
           "C_CALL = 'VK2ABC'",
           "NSW -33.867 QF56od"},
          {"SELECT L_CALL, L_LOTW_Status, L_LOTW_RECEIVED, Format(L_LOTW_RECEIVED_date, 'yyyymmdd'), "
           "L_eQSL_RECEIVED FROM LOGBOOK ORDER BY L_QSONR",
           "VK2ABC Confirmed 1 20230901 0|K2XYZ Uploaded 0  0|DB0ABC  0  0|DL7XYZ  0  0|SP9ABC  0  0"}},
         "COUNTRY 3, DXCC 1, MY_GRIDSQUARE 1, SUBMODE 1"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.File);
        for (const char *table : {"LOGBOOK", "CALLBOOK", "PQTH"})
            Exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        // The counters, and the fields asked about in the previous file, must not reach the next
        // one. The summary of unstored fields is compared exactly.
        FreeConvUtil();
        Util().ErrorLines.clear();
        // The reader is made here rather than through Import because its scanner is questioned
        // after the run, and because the input is a file in the source tree.
        TConvADIF reader;
        reader.InputFile = tnk::test::sourceDir() + "/convert/data/" + c.File;
        reader.Convert();
        EXPECT_EQ(Util().StoredCount, c.Stored) << Util().ErrorLines.join('\n').toStdString();
        EXPECT_EQ(Util().DuplicateCount, c.Duplicates);
        EXPECT_EQ(Util().RejectedCount, c.Rejected);
        EXPECT_EQ(Util().ReadCount, c.Stored + c.Duplicates + c.Rejected);
        // Every record not stored is listed with its reason; no band or mode of the enumeration is one.
        EXPECT_EQ(Util().ErrorLines.size(), c.Duplicates + c.Rejected)
            << Util().ErrorLines.join('\n').toStdString();
        // as_const keeps the range-for from detaching the shared string list, which a loop over a
        // non-const Qt container may do.
        for (const QString &line : std::as_const(Util().ErrorLines)) {
            EXPECT_TRUE(line.startsWith("DUPCALL: ") || line.startsWith("Invalid Date: "))
                << line.toStdString();
        }
        // The scanner must have consumed the file to its last byte. A run that stopped early,
        // behind the last good record, could otherwise still show the right rows.
        EXPECT_EQ(reader.Scanner().BytesRead(), QFileInfo(reader.InputFile).size());
        for (const auto &[sql, expected] : c.Rows)
            EXPECT_EQ(Rows(sql), expected) << sql.toStdString();
        EXPECT_EQ(UnstoredSummary(), c.Unstored);
    }
}

// The actions come from rules in the settings, two values a rule: the first for an ordinary QSO,
// the second for one with a QSL manager. With "NA,NM" the plain repeat gets NA and the QSO via
// DL9MGR gets NM.
TEST_F(ConvertTest, TheQSLRulesGiveTheActionOfCompleteQSOsWhenTheAssignmentAsksForThem)
{
    // Drops rules that may have been read before. The ones written below have to be what the run
    // works with, and ResetQSLInfo follows once they are complete.
    FreeQSLAction();
    SettingsIni().WriteString("QSLRules", "First", "FA,FM");
    SettingsIni().WriteString("QSLRules", "Band", "BA,BM");
    SettingsIni().WriteString("QSLRules", "Mode", "MA,MM");
    SettingsIni().WriteString("QSLRules", "normal", "NA,NM");
    ResetQSLInfo();
    const QString file = home->file("rules.fld");
    // The switch travels through the assignment file: it is saved, the list is emptied, and it is
    // loaded again. ApplyQSLRules is therefore proved to come from the file and not from the list
    // set here.
    Util().QSL = QStringList{"$QSLRule=1"};
    Util().SaveAssignment(file);
    Util().QSL.clear();
    Util().LoadAssignment(file);
    ASSERT_TRUE(Util().ApplyQSLRules);

    // The records build on one another, so their order matters. The 1020 record is the first on
    // 40m, the 1030 one the first in SSB, and the 1040 one brings nothing new but a manager. The
    // last would be a new band, yet gets no action because it is not complete.
    Import("<EOH>" + AdifRecord("DL1A", "20240305", "1000", "20m", "CW") +
           AdifRecord("DL1A", "20240305", "1010", "20m", "CW") +
           AdifRecord("DL1A", "20240305", "1020", "40m", "CW") +
           AdifRecord("DL1A", "20240305", "1030", "40m", "SSB") +
           AdifRecord("DL1A", "20240305", "1040", "40m", "SSB", AdifField("QSL_VIA", "DL9MGR")) +
           AdifRecord("DL1A", "20240305", "1050", "15m", "SSB", AdifField("COMPLETE", "N")));
    ASSERT_TRUE(Util().ErrorLines.isEmpty()) << Util().ErrorLines.join('\n').toStdString();
    // Ordering by time gives the order of the file, as the times rise from record to record. The
    // call-book row of DL9MGR has no QSO and does not show up here.
    tnk::jet::Query rows =
        MainConnection().OpenQuery("SELECT L_QSL_ACTION FROM LOGBOOK WHERE L_CALL = 'DL1A' ORDER BY L_TIME");
    QStringList actions;
    while (rows.next())
        actions << rows.value(0).toString();
    // first QSO, same band and mode, new band, new mode, a managed QSO, an incomplete one left alone
    EXPECT_EQ(actions, QStringList({"FA", "NA", "BA", "MA", "NM", ""}));

    // The same way back with the rule switched off. DL2B's QSO is a first one and would have
    // received FA, so its empty action shows that the rules were not applied.
    Util().QSL = QStringList{"$QSLRule=0"};
    Util().SaveAssignment(file);
    Util().LoadAssignment(file);
    EXPECT_FALSE(Util().ApplyQSLRules);
    Import("<EOH>" + AdifRecord("DL2B", "20240305", "1100", "20m", "CW"));
    EXPECT_EQ(Text("SELECT L_QSL_ACTION FROM LOGBOOK WHERE L_CALL = 'DL2B'"), "");
}

// Two separate things on one log: when a QSO counts as a duplicate, and how the places of one call
// are named.
TEST_F(ConvertTest, DuplicatesAreListedAndNewQTHsGetFreeNames)
{
    Import("<EOH>" + kFirst);
    // The second file brings 14:07 again, then 14:06:59 and 14:07:01. Two of the three are
    // duplicates, which fits a comparison by whole minutes: 14:07:01 falls into the minute already
    // logged, 14:06:59 into the one before.
    Import("<EOH>" + kFirst + AdifRecord("DL1A", "20240305", "140659") +
           AdifRecord("DL1A", "20240305", "140701"));
    EXPECT_EQ(Int("SELECT Count(*) FROM LOGBOOK"), 2);
    ASSERT_EQ(Util().ErrorLines.size(), 2) << Util().ErrorLines.join('\n').toStdString();
    for (const QString &line : Util().ErrorLines) {
        // The call comes first, band and mode come last. What stands between them is left open by
        // the two checks.
        EXPECT_TRUE(line.startsWith("DUPCALL: DL1A, ")) << line.toStdString();
        EXPECT_TRUE(line.endsWith(", 20m, CW")) << line.toStdString();
    }
    EXPECT_EQ(Util().DuplicateCount, 2);

    // JO31, JO40 and JN58 exclude one another, so each makes a QTH row. The fourth record must not
    // add a fourth row.
    Import("<EOH>" + AdifRecord("DL1B", "20240305", "1000", "20m", "CW", AdifField("GRIDSQUARE", "JO31")) +
           AdifRecord("DL1B", "20240305", "1001", "20m", "CW", AdifField("GRIDSQUARE", "JO40")) +
           AdifRecord("DL1B", "20240305", "1002", "20m", "CW", AdifField("GRIDSQUARE", "JN58")) +
           AdifRecord("DL1B", "20240305", "1003", "20m", "CW", AdifField("GRIDSQUARE", "JO40LL")));
    tnk::jet::Query names = MainConnection().OpenQuery("SELECT P_QTHNAME FROM PQTH, CALLBOOK WHERE P_CALLID "
                                                       "= C_CALLID AND C_CALL = 'DL1B' ORDER BY P_QTHID");
    QStringList list;
    while (names.next())
        list << names.value(0).toString();
    EXPECT_EQ(list, QStringList({"HomeQTH", "HomeQTH1", "HomeQTH2"}));
    // The fourth QSO's JO40LL lies in HomeQTH1's JO40, which takes the finer square.
    EXPECT_EQ(Text("SELECT P_QTHLOCATOR FROM PQTH WHERE P_QTHNAME = 'HomeQTH1'"), "JO40LL");
}

TEST_F(ConvertTest, APlaceGivenInFourOrSixCharactersKeepsItsQTHRowAndItsLocatorAsGiven)
{
    // JO31 stays JO31 (its centre serves the distance only); the same square again in any case, and a
    // finer square inside it, fit that row, which takes the finer square. Another subsquare is another
    // place. A row a user wrote with a four-character locator keeps it.
    Exec("INSERT INTO CALLBOOK (C_CALLID, C_CALL) VALUES (50, 'DL2X')");
    // Keys 70 and 50 are written by hand, so this row stands for one that was in the log before
    // any import. It must come out with its JN58 unchanged and with the QSO attached to it.
    Exec("INSERT INTO PQTH (P_QTHID, P_CALLID, P_QTHNAME, P_QTHLOCATOR) VALUES (70, 50, 'HomeQTH', 'JN58')");
    // A distance needs the operator's own position. The centre of JO31 is 51.5 N, 7 E, so from
    // 50.9 N, 7 E the result is about 67 km. Zero would mean that the four-character square gave
    // no position.
    LogDBState().MyLatitude = 50.9;
    LogDBState().MyLongitude = 7.0;
    Import("<EOH>" + AdifRecord("DL1C", "20240305", "1000", "20m", "CW", AdifField("GRIDSQUARE", "JO31")));
    EXPECT_EQ(Text("SELECT P_QTHLOCATOR FROM PQTH, CALLBOOK WHERE P_CALLID = C_CALLID AND C_CALL = 'DL1C'"),
              "JO31");
    EXPECT_GT(Int("SELECT L_DISTANZ FROM LOGBOOK WHERE L_CALL = 'DL1C'"), 0);
    // Traced against the JO31 row: "jo31 " fits, JO31LL fits and refines the row, JO31 fits again
    // without coarsening it, and JO31AA contradicts JO31LL and makes HomeQTH1. With the QSO of the
    // first import that is four on the first row and one on the second.
    Import("<EOH>" + AdifRecord("DL1C", "20240305", "1001", "20m", "CW", AdifField("GRIDSQUARE", "jo31 ")) +
           AdifRecord("DL1C", "20240305", "1002", "20m", "CW", AdifField("GRIDSQUARE", "JO31LL")) +
           AdifRecord("DL1C", "20240305", "1003", "20m", "CW", AdifField("GRIDSQUARE", "JO31")) +
           AdifRecord("DL1C", "20240305", "1004", "20m", "CW", AdifField("GRIDSQUARE", "JO31AA")) +
           AdifRecord("DL2X", "20240305", "1000", "20m", "CW", AdifField("GRIDSQUARE", "JN58")));
    ASSERT_EQ(Util().StoredCount, 5) << Util().ErrorLines.join('\n').toStdString();
    // The subquery counts the QSOs that point to each place. The locators alone would not tell
    // whether a QSO was attached to the wrong row.
    tnk::jet::Query q = MainConnection().OpenQuery(
        "SELECT C_CALL, P_QTHNAME, P_QTHLOCATOR, (SELECT Count(*) FROM LOGBOOK WHERE L_QTHID = P_QTHID) "
        "FROM PQTH, CALLBOOK WHERE P_CALLID = C_CALLID ORDER BY P_QTHID");
    QStringList rows;
    while (q.next())
        rows << QStringList({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                             q.value(3).toString()})
                    .join('|');
    EXPECT_EQ(rows, QStringList({"DL2X|HomeQTH|JN58|1", "DL1C|HomeQTH|JO31LL|4", "DL1C|HomeQTH1|JO31AA|1"}));
}

// When several QTHs fit a QSO, the choice must not depend on the order in which the rows were
// written or read.
TEST_F(ConvertTest, AQSOTakesTheFirstFittingQTHInNameOrder)
{
    // Eleven QTHs: HomeQTH2 and HomeQTH10 without an IOTA, the others on EU-001.
    QByteArray file = "<EOH>";
    const char *const locators[] = {"JO30", "JO31", "JO32", "JO33", "JO34", "JO35",
                                    "JO36", "JO37", "JO38", "JO39", "JO40"};
    // The locators all differ, so record i creates one QTH: the first is HomeQTH and the others
    // are HomeQTH1 to HomeQTH10. The times become 1000 to 1010 by padding i to two digits.
    for (int i = 0; i < 11; ++i) {
        // Indexes 2 and 10 become HomeQTH2 and HomeQTH10. Without an IOTA of their own they can
        // take AF-001, which the nine places on EU-001 cannot.
        const QByteArray iota = i == 2 || i == 10 ? QByteArray() : AdifField("IOTA", "EU-001");
        file += AdifRecord("DL1A", "20240301", QStringLiteral("10%1").arg(i, 2, 10, QLatin1Char('0')), "20m",
                           "CW", AdifField("GRIDSQUARE", locators[i]) + iota);
    }
    // Fits HomeQTH2 and HomeQTH10; the names sort HomeQTH10 first.
    file += AdifRecord("DL1A", "20240301", "1100", "20m", "CW", AdifField("IOTA", "AF-001"));
    Import(file);
    ASSERT_EQ(Util().StoredCount, 12) << Util().ErrorLines.join('\n').toStdString();
    // Still eleven, so the last QSO joined an existing place instead of making a twelfth.
    EXPECT_EQ(Int("SELECT Count(*) FROM PQTH"), 11);
    // 11:00 is 0.4583 of a day and the latest of the others, 10:10, is 0.4236. The limit of 0.458
    // therefore picks the last QSO alone.
    EXPECT_EQ(Text("SELECT P_QTHNAME FROM PQTH, LOGBOOK WHERE P_QTHID = L_QTHID AND L_TIME > 0.458"),
              "HomeQTH10");
    // The empty IOTA of the chosen place was filled from the QSO, so the same island would fit
    // this row again.
    EXPECT_EQ(Text("SELECT P_IOTA FROM PQTH WHERE P_QTHNAME = 'HomeQTH10'"), "AF-001");
}

TEST_F(ConvertTest, TheCountryOfACallFollowsTheQSODate)
{
    // "OLD*" is Oldland up to 2000-12-31, then "O*" makes it another entity.
    Import("<EOH>" + AdifRecord("OLD1A", "20001231", "1000") + AdifRecord("OLD1A", "20010101", "1000") +
           AdifRecord("OLD1A", "20001230", "1000") + AdifRecord("OLD1A", "20010102", "1000"));
    // The dates alternate between the two periods in the file. A country remembered for the call
    // alone, without the date, would give a wrong row for at least one of the later records.
    ASSERT_EQ(Util().StoredCount, 4) << Util().ErrorLines.join('\n').toStdString();
    tnk::jet::Query q = MainConnection().OpenQuery(
        "SELECT P_DXCC, P_ITU FROM LOGBOOK, PQTH WHERE L_QTHID = P_QTHID ORDER BY L_QSONR");
    QStringList rows;
    while (q.next())
        rows << q.value(0).toString() + "/" + q.value(1).toString();
    EXPECT_EQ(rows, QStringList({"OLDLAN/1", "OTHER/2", "OLDLAN/1", "OTHER/2"})); // DXCC cut to 6
}

TEST_F(ConvertTest, ARowChangedByOthersDuringTheRunIsReadAgain)
{
    // The question about an unknown field comes between two records; the answer changes DL1A's QTH.
    FieldAssignmentHook() = [this](TConvData &, int) {
        // By now DL1A's first QSO is stored and its QTH row has an empty P_QTH. The update goes
        // straight to the database, past whatever the run remembers about that call.
        Exec("UPDATE PQTH SET P_QTH = 'Bonn' WHERE P_CALLID = (SELECT C_CALLID FROM CALLBOOK WHERE "
             "C_CALL = 'DL1A')");
        return true;
    };
    // With the row read again, Koeln contradicts Bonn and opens HomeQTH1. From a remembered row
    // with an empty QTH, Koeln would seem to fit, and Bonn would be overwritten.
    Import("<EOH>" + AdifRecord("DL1A", "20240301", "1000") +
           AdifRecord("DL1C", "20240301", "1000", "20m", "CW", AdifField("APP_X_ID", "x")) +
           AdifRecord("DL1A", "20240301", "1100", "20m", "CW", AdifField("QTH", "Koeln")));
    ASSERT_EQ(Util().StoredCount, 3) << Util().ErrorLines.join('\n').toStdString();
    tnk::jet::Query q =
        MainConnection().OpenQuery("SELECT P_QTHNAME, P_QTH FROM PQTH, CALLBOOK WHERE "
                                   "P_CALLID = C_CALLID AND C_CALL = 'DL1A' ORDER BY P_QTHID");
    QStringList rows;
    while (q.next())
        rows << q.value(0).toString() + "=" + q.value(1).toString();
    EXPECT_EQ(rows, QStringList({"HomeQTH=Bonn", "HomeQTH1=Koeln"}));
}

// Storing asks nothing about doubtful calls and leaves the operator's warning switches as they were, so
// a run outside the import window does not silence the QSO entry.
TEST_F(ConvertTest, StoringLeavesTheCallWarningsAsTheyWereAndAsksNothing)
{
    // Counts message boxes of any kind. The hook answers Yes, so a question would not stop the run
    // but would still be noticed at the end.
    int boxes = 0;
    TDialogHookScope hooks([&](const TMessageBoxRequest &) {
        ++boxes;
        return TMsgBox::Yes;
    });
    TTKLogKey &key = LogKey();
    // The switches belong to a shared object and outlive this test, so they are put back at the
    // end.
    const bool savedSet = key.WarnOnSet, savedCheck = key.WarnOnCheck;
    // Runs through the four combinations of the two switches. The plausible call follows onSet and
    // the hour follows onCheck, so each pass brings a new QSO with DL1A or DL2A, while 1A2 repeats
    // itself in the second and fourth pass.
    for (const auto &[onSet, onCheck] :
         {std::pair{true, true}, {false, true}, {true, false}, {false, false}}) {
        key.WarnOnSet = onSet;
        key.WarnOnCheck = onCheck;
        // DL1A is plausible, 1A2 is not: neither may ask.
        Import("<EOH>" + AdifRecord(onSet ? "DL1A" : "DL2A", "20240305", onCheck ? "1000" : "1100") +
               AdifRecord("1A2", "20240305", onCheck ? "1001" : "1101"));
        // Checked after each run and not just at the end, because the next pass sets both switches
        // again and would hide a change.
        EXPECT_EQ(key.WarnOnSet, onSet);
        EXPECT_EQ(key.WarnOnCheck, onCheck);
    }
    EXPECT_EQ(boxes, 0);
    // The four passes bring four different QSOs with plausible calls. The bound is a minimum, so
    // the test does not decide whether 1A2 is stored.
    EXPECT_GE(Int("SELECT Count(*) FROM LOGBOOK"), 4) << Util().ErrorLines.join('\n').toStdString();
    key.WarnOnSet = savedSet;
    key.WarnOnCheck = savedCheck;
}

TEST_F(ConvertTest, BadRecordsAreListedAndTheNextOneIsStored)
{
    // Faulty records stand first and last, with good ones between. The value a<b holds an opening
    // bracket inside its declared length of 3 and must not be taken for the start of a tag, or the
    // rest of the record would be misread.
    const QByteArray file = "<EOH>" + AdifRecord("DL1A", "20240230", "1000") +
                            AdifRecord("DL1C", "20240301", "1000") +
                            AdifRecord("DL1D", "20240301", "1000", "20m", "CW", "<APP_X_ID:3>a<b") +
                            AdifRecord("DL1E", "20240301", "1000", "20m", "CW", "<APP_X_ID:3>a<b") +
                            AdifRecord("DL1F", "20240301", "1000", "20m", "QQQ");
    Import(file);
    ASSERT_EQ(Util().ErrorLines.size(), 2) << Util().ErrorLines.join('\n').toStdString();
    EXPECT_TRUE(Util().ErrorLines[0].startsWith("Invalid Date: DL1A")) << Util().ErrorLines[0].toStdString();
    EXPECT_TRUE(Util().ErrorLines[1].startsWith("Invalid Mode: DL1F")) << Util().ErrorLines[1].toStdString();
    // A record rejected for its date or mode must leave nothing behind, not even a call-book row
    // for a call that was new.
    EXPECT_EQ(Int("SELECT Count(*) FROM CALLBOOK WHERE C_CALL IN ('DL1A', 'DL1F')"), 0);
    EXPECT_EQ(Int("SELECT Count(*) FROM LOGBOOK"), 3);
    // The open question is kept as an entry with a blank and @ behind the name. DL1E's record
    // brings the same tag again and finds it, so nothing is asked a second time.
    EXPECT_TRUE(Util().Fields.contains("APP_X_ID= @")) << Util().Fields.join('|').toStdString();
    // Field page once for the unknown tag, mode page once for the unknown mode.
    EXPECT_EQ(asked, std::vector<int>({0, 3}));
}

TEST_F(ConvertTest, DatesAndTimesInTheirPlainAndOtherForms)
{
    TConvADIF reader;
    // A date that does not exist, a wrong number of digits, a letter and the year 0099 all count
    // as invalid, while blanks around the digits do no harm. A refused date is reported as 0.0, so
    // that value cannot stand for a real date here.
    const std::pair<QString, QDate> dates[] = {
        {"20240305", QDate(2024, 3, 5)}, {" 20240305 ", QDate(2024, 3, 5)},
        {"20240230", QDate()},           {"2024030", QDate()},
        {"2024x305", QDate()},           {"00991231", QDate()},
    };
    for (const auto &[text, date] : dates) {
        const double parsed = reader.ParseDate(text, false);
        EXPECT_EQ(parsed, date.isValid() ? tnk::jet::toJetDate(date) : 0.0) << text.toStdString();
    }
    // Four digits are hours and minutes, six add the seconds, and with five the last digit is the
    // seconds: 14075 is 14:07:05. The hour 24, the minute 60 and a colon are refused.
    const std::pair<QString, QTime> times[] = {
        {"1407", QTime(14, 7)},     {"140659", QTime(14, 6, 59)},
        {"14075", QTime(14, 7, 5)}, {"2400", QTime()},
        {"1460", QTime()},          {"14:07", QTime()},
        {"0000", QTime(0, 0, 0)},   {"235959", QTime(23, 59, 59)},
    };
    for (const auto &[text, time] : times) {
        // Success is told by the return value and not by the number, because midnight is a valid
        // time whose fraction is 0.
        double parsed = -1;
        EXPECT_EQ(TConvADIF::ParseTime(text, parsed), time.isValid()) << text.toStdString();
        if (time.isValid()) {
            // Compared exactly, so ParseTime has to reach the same double as this division. For
            // 1407 that is 50820000 ms out of 86400000, about 0.5882.
            EXPECT_EQ(parsed, time.msecsSinceStartOfDay() / 86400000.0) << text.toStdString();
        }
    }
}

// Follows two assignments through a save and a load: one that was answered and one that was left
// open. The answered one must work without a question, the open one must be asked again.
TEST_F(ConvertTest, AssignmentsComeBackFromTheFileAndAreAskedAgainWhenOpen)
{
    int hookCalls = 0;
    // Stands in for the operator. On page 0, the field page, it assigns APP_X_QTH to QTH and
    // nothing else, which is why APP_X_ID remains open even after the hook has been asked.
    FieldAssignmentHook() = [&](TConvData &, int page) {
        ++hookCalls;
        if (page == 0)
            TTNKConvUtil::SetEntry(GetConvUtil().Fields, "APP_X_QTH", "QTH");
        return true;
    };
    Import("<EOH>" + AdifRecord("DL1A", "20240301", "1000", "20m", "CW", AdifField("APP_X_QTH", "Bonn")));
    EXPECT_EQ(Text("SELECT P_QTH FROM PQTH"), "Bonn");
    // Written in the same form that an unanswered question leaves behind, so the file holds an
    // open entry beside the answered one.
    Util().SetEntry(Util().Fields, "APP_X_ID", " @");
    const QString file = home->file("import.fld");
    Util().SaveAssignment(file);
    // The assignments in memory are gone after this. What the checks below find can have come from
    // the file alone.
    FreeConvUtil();
    hookCalls = 0;
    Util().LoadAssignment(file);
    // The key is looked up in lower case although it was entered in capitals, so names of fields
    // are matched in any case.
    EXPECT_EQ(TTNKConvUtil::EntryOf(Util().Fields, "app_x_qth"), "QTH");
    // The loaded assignment leads to a field code at once. The counter checked next proves that no
    // question was needed for it.
    EXPECT_EQ(Util().FieldCodeOf("APP_X_QTH"), 33);
    EXPECT_EQ(hookCalls, 0);
    TConvADIF reader; // the unassigned field is asked about again after loading
    EXPECT_EQ(Util().FieldCodeOf("APP_X_ID"), ConvCode::NotAssigned);
    EXPECT_EQ(hookCalls, 1);
}

TEST_F(ConvertTest, HeaderEndsOnlyAtItsTagAndTruncatedEndsAreListed)
{
    struct Case {
        QByteArray file;
        int stored;
        QString error;
    };
    // The word eoh without brackets does not end a header, and a header length that runs over
    // <EOH> does not hide it. Without the tag nothing is read at all. A value or a record broken
    // off at the end of the file costs that record only, and <123>, a tag without a length, is
    // passed over together with its text.
    const std::vector<Case> cases = {
        {"Don't edit: eoh\r\n<PROGRAMID:4>Test<EOH>" + AdifRecord("DL1A", "20240301", "1000"), 1, {}},
        // The header field's length runs over the <EOH>, which still ends the header.
        {"Don't edit\r\n<PROGRAMID:5><EOH>" + AdifRecord("DL1A", "20240301", "1000"), 1, {}},
        {"no header tag " + AdifRecord("DL1A", "20240301", "1000"), 0, "Missing <EOH>"},
        {"<EOH>" + AdifRecord("DL1A", "20240301", "1000") + "<NAME:10>Jo", 1, "Truncated record"},
        {"<EOH>" + AdifRecord("DL1A", "20240301", "1000") + AdifField("CALL", "DL1B") + "\r\n", 1,
         "Truncated record"},
        {"<EOH><123>text" + AdifRecord("DL1A", "20240301", "1000"), 1, {}},
        // an <EOR> after no field ends no record
        {"<EOH><EOR>" + AdifRecord("DL1A", "20240301", "1000") + "<EOR>\r\n<eor>", 1, {}},
    };
    for (const Case &c : cases) {
        // The cases use the same DL1A QSO over and over. If the log were not emptied, it would be
        // a duplicate from the second case on, adding a line and breaking the comparison.
        Exec("DELETE FROM LOGBOOK");
        FreeConvUtil();
        Import(c.file);
        SCOPED_TRACE(c.file.toStdString());
        EXPECT_EQ(Int("SELECT Count(*) FROM LOGBOOK"), c.stored);
        if (c.error.isEmpty()) {
            EXPECT_TRUE(Util().ErrorLines.isEmpty()) << Util().ErrorLines.join('\n').toStdString();
        } else {
            ASSERT_EQ(Util().ErrorLines.size(), 1) << Util().ErrorLines.join('\n').toStdString();
            EXPECT_TRUE(Util().ErrorLines[0].startsWith(c.error)) << Util().ErrorLines[0].toStdString();
        }
    }
}

TEST_F(ConvertTest, TextIsDecodedAndLengthsCountCharactersOrBytes)
{
    // Köln is four characters but five bytes in UTF-8. The file gives the length once as 4 and
    // once as 5, and both must yield the whole name without touching the tag that follows.
    const QString koeln = QString::fromUtf8("Köln");
    // 31 characters take 62 bytes in UTF-8, and the file says 31. Read as bytes, the value would
    // stop in the middle of the sixteenth character.
    const QString cyrillic = QString(31, QChar(0x0416));
    Import("<EOH><QTH:4>" + koeln.toUtf8() +
           "<CALL:4>DL1A<QSO_DATE:8>20240301<TIME_ON:4>1000<BAND:3>20m<MODE:2>CW<EOR>" + "<QTH:5>" +
           koeln.toUtf8() + "<CALL:4>DL1C<QSO_DATE:8>20240301<TIME_ON:4>1000<BAND:3>20m<MODE:2>CW<EOR>" +
           "<NAME:31>" + cyrillic.toUtf8() + AdifRecord("DL1D", "20240301", "1000"));
    // Cutting the name to the width of its field is no fault of the record, so it adds no line
    // here. Such cuts appear in SummaryLines instead.
    EXPECT_EQ(Util().ErrorLines.join('\n'), QString());
    tnk::jet::Query q =
        MainConnection().OpenQuery("SELECT C_CALL, P_QTH FROM CALLBOOK, PQTH WHERE P_CALLID = "
                                   "C_CALLID ORDER BY C_CALL");
    QStringList rows;
    while (q.next())
        rows << q.value(0).toString() + "=" + q.value(1).toString();
    EXPECT_EQ(rows, QStringList({"DL1A=" + koeln, "DL1C=" + koeln, "DL1D="}));
    // The column takes 30 characters, so one of the 31 is dropped. The limit counts characters and
    // not their two bytes each.
    EXPECT_EQ(Text("SELECT C_OP_NAME FROM CALLBOOK WHERE C_CALL = 'DL1D'"), cyrillic.left(30));

    // The byte E9 is followed by a tag and not by the continuation bytes UTF-8 would need, so the
    // value is read as Windows-1252, where E9 is é.
    QByteArray ansi =
        "<EOH><QTH:4>Orl\xE9<CALL:4>DL1E<QSO_DATE:8>20240301<TIME_ON:4>1000<BAND:3>20m<MODE:2>CW<EOR>";
    Import(ansi);
    EXPECT_EQ(Text("SELECT P_QTH FROM PQTH, CALLBOOK WHERE P_CALLID = C_CALLID AND C_CALL = 'DL1E'"),
              QString::fromUtf8("Orlé"));
}

// One file with every outcome in it: 6 stored, 1 duplicate and 3 rejected make 10 read, and the 4
// that were not stored give one line each. The record without <EOR> counts as read and rejected.
TEST_F(ConvertTest, CountsAddUp)
{
    QByteArray file = "<EOH>";
    for (int i = 0; i < 6; ++i)
        file += AdifRecord(QStringLiteral("DL%1AA").arg(i + 1), "20240301", "1000");
    file += AdifRecord("DL1AA", "20240301", "1000");               // duplicate
    file += AdifRecord("DL7AA", "20241301", "1000");               // bad date
    file += AdifRecord("DL8AA", "20240301", "1000", "20m", "XX");  // unassigned mode
    file += AdifField("CALL", "DL9AA") + AdifField("BAND", "20m"); // no <EOR>
    Import(file);
    EXPECT_EQ(Util().ReadCount, 10);
    EXPECT_EQ(Util().StoredCount, 6);
    EXPECT_EQ(Util().DuplicateCount, 1);
    EXPECT_EQ(Util().RejectedCount, 3);
    EXPECT_EQ(Util().ErrorLines.size(), 4);
    EXPECT_EQ(Int("SELECT Count(*) FROM LOGBOOK"), 6);
}

// The resident memory of the process in kB (VmRSS), or its peak since the last ResetPeakMemory (VmHWM).
qint64 MemoryKB(const char *line)
{
    // This file exists on Linux. Where it cannot be opened, or has no such entry, the result is
    // -1, which the caller catches with its check that the first reading is above 0.
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &text : status.readAll().split('\n')) {
        // An entry looks like "VmRSS:", blanks, a number and "kB". The label is cut off by its own
        // length, so the caller must pass it with the colon, and the first word after it is the
        // number.
        if (text.startsWith(line))
            return text.mid(qsizetype(qstrlen(line))).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

bool ResetPeakMemory()
{
    // On Linux, writing 5 to this file sets the peak back to the present resident size. Without
    // that, the peak could stem from an earlier test in the same process.
    QFile clear("/proc/self/clear_refs");
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

TEST_F(ConvertTest, AHugeFieldIsCutAndTheFileIsReadInBoundedMemory)
{
    // 100 MB of one comment: read piece by piece, kept to its first MB, the next record read on its own.
    const QString file = home->file("huge.adi");
    {
        // The inner block closes the file, so its content is fully written before the reader opens
        // it.
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("<EOH>\n" + AdifField("CALL", "DL1A") + AdifField("QSO_DATE", "20240301") +
                  AdifField("TIME_ON", "1000") + AdifField("BAND", "20m") + AdifField("MODE", "CW") +
                  "<COMMENT:104857600>");
        // One MB written a hundred times gives the declared 104857600 bytes. The test never holds
        // the whole value, which would raise its own memory before the measurement starts.
        const QByteArray piece(1 << 20, 'x');
        for (int i = 0; i < 100; ++i)
            out.write(piece);
        out.write("<EOR>\n" + AdifRecord("DL1B", "20240301", "1001"));
    }
    ASSERT_TRUE(ResetPeakMemory());
    // Taken right after the reset and before the reader exists, so the difference to the peak is
    // what the run itself needed.
    const qint64 before = MemoryKB("VmRSS:");
    {
        TConvADIF reader;
        reader.InputFile = file;
        reader.Convert();
    }
    const qint64 peak = MemoryKB("VmHWM:");
    ASSERT_GT(before, 0);
    // 48 MB is less than half of the field. A reader that collected the 100 MB before cutting them
    // would go past it.
    EXPECT_LT(peak - before, 48 * 1024) << "peak " << peak << " kB, before " << before << " kB";
    EXPECT_EQ(Util().StoredCount, 2);
    ASSERT_EQ(Util().ErrorLines.size(), 1);
    EXPECT_TRUE(Util().ErrorLines[0].startsWith(QString::fromUtf8("Feld COMMENT zu lang, gekürzt: DL1A")))
        << Util().ErrorLines[0].toStdString();
    // The note holds exactly as much as the scanner keeps of a value, so nothing further was cut
    // on the way into the database.
    EXPECT_EQ(Int("SELECT Length(L_NOTE) FROM LOGBOOK WHERE L_CALL = 'DL1A'"), TTagScanner::kValueLimit);
}

// Calls run from DL1A to DL<count>A, all in the same minute. They differ in the call alone, so
// none is a duplicate, and each brings a new call-book row and a new QTH row.
QByteArray NumberedRecords(int count)
{
    QByteArray file = "<EOH>";
    for (int i = 1; i <= count; ++i)
        file += AdifRecord(QStringLiteral("DL%1A").arg(i), "20240301", "1000");
    return file;
}

TEST_F(ConvertTest, ARecordTheDatabaseRefusesIsRejectedAloneAndTheRunGoesOn)
{
    // In SQLite, ABORT undoes the failing statement but leaves the transaction open. The rows the
    // record wrote before it have to be taken back by the import itself, which is what the counts
    // below check.
    Exec("CREATE TRIGGER fail120 BEFORE INSERT ON LOGBOOK WHEN NEW.L_CALL = 'DL120A' "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    Import(NumberedRecords(300));
    EXPECT_EQ(Int("SELECT Count(*) FROM LOGBOOK"), 299);
    // The refused record's CALLBOOK and PQTH rows went with it.
    EXPECT_EQ(Int("SELECT Count(*) FROM CALLBOOK WHERE C_CALL = 'DL120A'"), 0);
    EXPECT_EQ(Int("SELECT Count(*) FROM CALLBOOK"), 299);
    EXPECT_EQ(Int("SELECT Count(*) FROM PQTH"), 299);
    EXPECT_EQ(Util().ReadCount, 300);
    EXPECT_EQ(Util().StoredCount, 299);
    EXPECT_EQ(Util().RejectedCount, 1);
    ASSERT_EQ(Util().ErrorLines.size(), 1);
    EXPECT_TRUE(Util().ErrorLines[0].startsWith("refused: DL120A")) << Util().ErrorLines[0].toStdString();
    // The refusal must not leave a transaction hanging, or later work on the log would become part
    // of it.
    EXPECT_FALSE(MainConnection().Jet().inTransaction());
    EXPECT_EQ(Text("PRAGMA integrity_check"), "ok");
}

TEST_F(ConvertTest, ARefusedCallBookRowOfANewCallTakesBackItsQTHRow)
{
    // A new call's row is written after its QTH row, once the QTH is known.
    Exec("CREATE TRIGGER fail120 BEFORE INSERT ON CALLBOOK WHEN NEW.C_CALL = 'DL120A' "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    Import(NumberedRecords(300));
    EXPECT_EQ(Util().StoredCount, 299);
    EXPECT_EQ(Util().RejectedCount, 1);
    ASSERT_EQ(Util().ErrorLines.size(), 1);
    EXPECT_TRUE(Util().ErrorLines[0].startsWith("refused: DL120A")) << Util().ErrorLines[0].toStdString();
    // All three tables agree on 299. If the QTH row of DL120A had been left behind, PQTH would
    // show 300.
    EXPECT_EQ(Int("SELECT Count(*) FROM LOGBOOK"), 299);
    EXPECT_EQ(Int("SELECT Count(*) FROM CALLBOOK"), 299);
    EXPECT_EQ(Int("SELECT Count(*) FROM PQTH"), 299);
    // Looks from both sides: no place without its call, and, on the next line, no call pointing to
    // a place that is gone.
    EXPECT_EQ(Int("SELECT Count(*) FROM PQTH WHERE P_CALLID NOT IN (SELECT C_CALLID FROM CALLBOOK)"), 0);
    EXPECT_EQ(Int("SELECT Count(*) FROM CALLBOOK WHERE C_QTHID NOT IN (SELECT P_QTHID FROM PQTH)"), 0);
    EXPECT_EQ(Text("PRAGMA integrity_check"), "ok");
}

TEST_F(ConvertTest, ARefusedQSOOfAKnownCallTakesBackTheQTHRowsItWrote)
{
    // The trigger goes by the sent report, so a record chooses its own refusal by carrying 111.
    // This lets one call have accepted and refused QSOs in any order.
    Exec("CREATE TRIGGER refuse111 BEFORE INSERT ON LOGBOOK WHEN NEW.L_RSTS = '111' "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const QByteArray refused = AdifField("RST_SENT", "111");
    Import("<EOH>" + AdifRecord("DL1A", "20240301", "1000", "20m", "CW", AdifField("GRIDSQUARE", "JO31")) +
           // updates the QTH, then refused
           AdifRecord("DL1A", "20240301", "1100", "20m", "CW", AdifField("QTH", "Bonn") + refused) +
           // a new QTH, then refused
           AdifRecord("DL1A", "20240301", "1200", "20m", "CW", AdifField("GRIDSQUARE", "JO40") + refused) +
           // the QSO row alone, refused
           AdifRecord("DL1A", "20240301", "1300", "20m", "CW", refused) +
           // completes the call-book row, then refused
           AdifRecord("DL1A", "20240301", "1330", "20m", "CW", AdifField("NAME", "Bob") + refused) +
           AdifRecord("DL1A", "20240301", "1400", "20m", "CW", AdifField("GRIDSQUARE", "JO40")));
    // The QSOs of 1000 and 1400 are stored and the four between them are refused. They differ in
    // how much they had written before the refusal.
    EXPECT_EQ(Util().StoredCount, 2);
    EXPECT_EQ(Util().RejectedCount, 4);
    ASSERT_EQ(Util().ErrorLines.size(), 4) << Util().ErrorLines.join('\n').toStdString();
    for (const QString &line : std::as_const(Util().ErrorLines))
        EXPECT_TRUE(line.startsWith("refused: DL1A")) << line.toStdString();
    EXPECT_EQ(Int("SELECT Count(*) FROM LOGBOOK"), 2);
    EXPECT_EQ(Int("SELECT Count(*) FROM CALLBOOK"), 1);
    // The name Bob came with a refused QSO, so the update of the existing call-book row must have
    // been undone as well, not just inserted rows.
    EXPECT_EQ(Text("SELECT C_OP_NAME FROM CALLBOOK"), "");
    tnk::jet::Query q =
        MainConnection().OpenQuery("SELECT P_QTHNAME, P_QTHLOCATOR, P_QTH FROM PQTH ORDER BY P_QTHID");
    QStringList rows;
    while (q.next())
        rows << q.value(0).toString() + "|" + q.value(1).toString() + "|" + q.value(2).toString();
    // Bonn is gone from the first row, and JO40 comes from the 1400 QSO. Its name HomeQTH1 shows
    // that the place of the refused 1200 QSO neither stayed in the table nor kept its name
    // occupied.
    EXPECT_EQ(rows, QStringList({"HomeQTH|JO31|", "HomeQTH1|JO40|"}));
    // A run that still remembered the withdrawn JO40 place would attach the 1400 QSO to a key
    // without a row. This catches that.
    EXPECT_EQ(Int("SELECT Count(*) FROM LOGBOOK WHERE L_QTHID NOT IN (SELECT P_QTHID FROM PQTH)"), 0);
    EXPECT_EQ(Text("PRAGMA integrity_check"), "ok");
}

TEST_F(ConvertTest, AFailureAfterTheQSORowTakesBackTheWholeRecord)
{
    // The manager's call-book row is written after the QSO's row.
    Exec("CREATE TRIGGER refuseManager BEFORE INSERT ON CALLBOOK WHEN NEW.C_CALL = 'DL9MGR' "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // DL1X has already written its call, its place and its QSO when the manager's row is refused.
    // All of it must go, and DL1Y behind it must still be stored.
    Import("<EOH>" + AdifRecord("DL1X", "20240301", "1000", "20m", "CW", AdifField("QSL_VIA", "DL9MGR")) +
           AdifRecord("DL1Y", "20240301", "1000"));
    EXPECT_EQ(Util().StoredCount, 1);
    EXPECT_EQ(Util().RejectedCount, 1);
    ASSERT_EQ(Util().ErrorLines.size(), 1);
    EXPECT_TRUE(Util().ErrorLines[0].startsWith("refused: DL1X")) << Util().ErrorLines[0].toStdString();
    EXPECT_EQ(Text("SELECT L_CALL FROM LOGBOOK"), "DL1Y");
    EXPECT_EQ(Text("SELECT C_CALL FROM CALLBOOK"), "DL1Y");
    EXPECT_EQ(Int("SELECT Count(*) FROM PQTH"), 1);
}

TEST_F(ConvertTest, OlderLogsKeepSerialsAboveSmallIntegersOnceConnected)
{
    // A log from before the serial columns were long integers.
    Exec("ALTER TABLE LOGBOOK ALTER COLUMN L_RSTRNR SMALLINT");
    // Both serial columns now hold 16 bits, so -32768 to 32767. 40000 and -40000 are outside on
    // either side, while 599 fits.
    Exec("ALTER TABLE LOGBOOK ALTER COLUMN L_RSTSNR SMALLINT");
    const QByteArray file = "<EOH>" + AdifRecord("DL1A", "20240301", "1000", "20m", "CW", "<SRX:5>40000") +
                            AdifRecord("DL1B", "20240301", "1000", "20m", "CW", "<STX:6>-40000") +
                            AdifRecord("DL1C", "20240301", "1000", "20m", "CW", "<SRX:3>599");
    Import(file);
    // The column refuses what it cannot hold: that record gets its line, the others are stored.
    EXPECT_EQ(Util().StoredCount, 1);
    EXPECT_EQ(Util().RejectedCount, 2);
    // One line for each refused record. The message for the first names the overflow and the call,
    // so the operator can find the QSO in the file.
    ASSERT_EQ(Util().ErrorLines.size(), 2);
    EXPECT_TRUE(Util().ErrorLines[0].startsWith("Overflow")) << Util().ErrorLines[0].toStdString();
    EXPECT_TRUE(Util().ErrorLines[0].contains("DL1A")) << Util().ErrorLines[0].toStdString();

    // The log has to be closed and connected again because the upgrade hook set on the next line
    // takes effect with the connection. Afterwards the columns hold the large serials.
    MainConnection().Close();
    LogDBUpgradeHook() = RunLogDBUpgrade;
    DBForm().Connect(SettingsIni());
    // Emptied by hand so that the size checked below counts the lines of the second run alone.
    Util().ErrorLines.clear();
    Import(file); // the same file again adds what was refused
    // The two serials refused before now fit. DL1C was stored the first time and comes back as the
    // one duplicate, so importing a file again completes it without doubling anything.
    EXPECT_EQ(Util().StoredCount, 2);
    ASSERT_EQ(Util().ErrorLines.size(), 1);
    EXPECT_TRUE(Util().ErrorLines[0].startsWith("DUPCALL: DL1C")) << Util().ErrorLines[0].toStdString();
    EXPECT_EQ(Int("SELECT L_RSTRNR FROM LOGBOOK WHERE L_CALL = 'DL1A'"), 40000);
    EXPECT_EQ(Int("SELECT L_RSTSNR FROM LOGBOOK WHERE L_CALL = 'DL1B'"), -40000);
    EXPECT_EQ(Int("SELECT Count(*) FROM LOGBOOK"), 3);
    // The upgrade changes columns of LOGBOOK, and the table must still have its indexes
    // afterwards.
    for (const char *index : {"LOGBOOK_CALL", "LOGBOOK_DATETIME", "LOGBOOK_L_CALLID"})
        EXPECT_TRUE(MainConnection().Jet().indexNames("LOGBOOK").contains(index)) << index;
}

TEST_F(ConvertTest, AFullDiskEndsTheRunAndKeepsWhatWasCommitted)
{
    const int pages = Int("PRAGMA main.page_count");
    // SQLite refuses to grow the file beyond this number of pages. Twelve spare pages let the run
    // begin but are far too few for 3000 QSOs, which imitates a disk filling up in the middle.
    Exec(QStringLiteral("PRAGMA main.max_page_count = %1").arg(pages + 12));
    // Unlike a refused record, a full database is no matter of one QSO. The error leaves the
    // import instead of becoming a line in the list.
    EXPECT_ANY_THROW(Import(NumberedRecords(3000)));
    const int stored = Int("SELECT Count(*) FROM LOGBOOK");
    // More than none, so the run must have committed part of its work before the end. What was
    // committed has to be consistent, which the query below checks for calls and places.
    EXPECT_GT(stored, 0);
    EXPECT_LT(Util().ReadCount, 3000);
    EXPECT_EQ(Int("SELECT Count(*) FROM LOGBOOK WHERE L_CALLID NOT IN (SELECT C_CALLID FROM CALLBOOK) "
                  "OR L_QTHID NOT IN (SELECT P_QTHID FROM PQTH)"),
              0);
    // Even after the exception the transaction must be closed, in the connection as well as in the
    // program's own note of it on the next line.
    EXPECT_FALSE(MainConnection().Jet().inTransaction());
    EXPECT_FALSE(LogDBState().InTransaction);
    EXPECT_EQ(Text("PRAGMA integrity_check"), "ok");
    // The journal mode must be the ordinary one again on the way out through the exception too,
    // not only after a run that ends well.
    EXPECT_EQ(Text("PRAGMA main.journal_mode"), "delete");
}

TEST_F(ConvertTest, AfterARunTheDatabaseFileAloneHoldsTheLog)
{
    Import(NumberedRecords(3));
    ASSERT_EQ(Util().StoredCount, 3);
    const QString log = MainConnection().Jet().fileName();
    // A write-ahead file left beside the log would hold QSOs that a copy of the log alone does not
    // contain.
    EXPECT_FALSE(QFile::exists(log + "-wal"));
    // What a backup copies while the log is open.
    const QString copy = home->file("COPY.MDB");
    ASSERT_TRUE(QFile::copy(log, copy));
    // Opened as a connection of its own on the copy, so the counts can come from that one file
    // only.
    tnk::jet::Connection c;
    c.open(copy, tnk::jet::OpenMode::ReadOnly);
    EXPECT_EQ(c.scalar("SELECT Count(*) FROM LOGBOOK").toInt(), 3);
    EXPECT_EQ(c.scalar("SELECT Count(*) FROM PQTH").toInt(), 3);
}

// A log view reading its rows bit by bit keeps a statement open on the log: an import meanwhile stores
// its QSOs and says nothing on the error output, and the log is one file again afterwards.
TEST_F(ConvertTest, AnImportBesideAViewStillReadingItsRowsSaysNothing)
{
    Import(NumberedRecords(3));
    // Fetching one row keeps the statement active. The check of atEnd makes sure that it really is
    // unfinished, since a result read to its end would no longer be in the import's way.
    tnk::jet::Query view = MainConnection().Jet().query(QStringLiteral("SELECT L_QSONR FROM LOGBOOK"));
    ASSERT_TRUE(view.next());
    ASSERT_FALSE(view.atEnd());
    // Qt takes a plain function pointer as its message handler, so the lambda cannot capture
    // anything. It reaches the local list through this static pointer instead.
    static QStringList *said = nullptr;
    QStringList seen;
    said = &seen;
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &context, const QString &text) {
            said->append(QString::fromUtf8(context.category) + u' ' + text);
        });
    Import(NumberedRecords(6)); // the first three are there already
    // The previous handler is put back before anything is checked, and the pointer is cleared
    // after it. From then on no message can reach the local list.
    qInstallMessageHandler(previous);
    said = nullptr;
    EXPECT_TRUE(seen.isEmpty()) << seen.join(u'\n').toStdString();
    EXPECT_EQ(Util().StoredCount, 3);
    // Done after the import, so the open statement must have survived the run. Finishing it before
    // the next checks also ends its hold on the database.
    view.fetchAll(); // the view reads on
    EXPECT_EQ(Int("SELECT Count(*) FROM LOGBOOK"), 6);
    EXPECT_EQ(Text("PRAGMA main.journal_mode"), "delete");
    EXPECT_FALSE(QFile::exists(MainConnection().Jet().fileName() + "-wal"));
}

TEST_F(ConvertTest, AfterARunTheStoredQueriesReadAndTheStatusLineIsTold)
{
    int hints = 0;
    // Serves as the context of the connection. It is declared after the counter and so destroyed
    // before it, which ends the connection while the counter still exists.
    QObject listener;
    QObject::connect(&DatabaseNotifier(), &TDatabaseNotifier::HintChanged, &listener, [&] { ++hints; });
    Import(NumberedRecords(3));
    // One signal for the whole run of three QSOs, not one per record.
    EXPECT_EQ(hints, 1);
    EXPECT_EQ(DBForm().QSORowCount, 3);
    // Log views and the QSO window read the stored query of the QSOs.
    EXPECT_EQ(Int("SELECT Count(*) FROM QSO"), 3);
}

// Reads the first field of the bytes, then the rest of them.
TTagScanner::Tag FirstField(const QByteArray &bytes, TTagScanner &scanner)
{
    // Answers Unknown for any name, so the scanner works here without the converter and its
    // assignments.
    scanner.CodeOf = [](const QString &) { return ConvCode::Unknown; };
    scanner.SetBytes(bytes);
    // Expectations are used throughout, because GoogleTest's ASSERT macros return without a value
    // and this function has to return its tag.
    EXPECT_TRUE(scanner.SkipHeader());
    TTagScanner::Tag tag;
    EXPECT_EQ(scanner.Next(tag), TTagScanner::Field) << bytes.toHex().toStdString();
    TTagScanner::Tag rest;
    // Reads to the end so that the byte count below covers the whole input. What the first field
    // left over must be consumed as well.
    while (scanner.Next(rest) != TTagScanner::EndOfFile) {
    }
    EXPECT_EQ(scanner.BytesRead(), scanner.TotalBytes()) << bytes.toHex().toStdString();
    return tag;
}

TEST(AdifScanner, EachValueIsDecodedByItself)
{
    // Valid UTF-8 is UTF-8, anything else Windows-1252, value by value, with or without a byte-order
    // mark; a length counts characters or bytes.
    struct TCase {
        QByteArray Bytes;
        QString Value;
        bool Windows1252;
    };
    // Köln is given as 5 bytes and as 4 characters. E2 82 is the start of a three-byte character
    // without its last byte, so both bytes are read as Windows-1252. The literals with B9 are
    // split because a b right after it would be taken as another hex digit.
    const TCase cases[] = {
        {"\xEF\xBB\xBF<QTH:5>K\xC3\xB6ln<EOR>", QString::fromUtf8("K\u00F6ln"), false},
        {"\xEF\xBB\xBF<QTH:4>K\xC3\xB6ln<EOR>", QString::fromUtf8("K\u00F6ln"), false},
        {"\xEF\xBB\xBF<QTH:3>a\xB9"
         "b<EOR>",
         QString::fromUtf8("a\u00B9"
                           "b"),
         true},
        {"\xEF\xBB\xBF<QTH:2>\xE2\x82<EOR>", QString::fromUtf8("\u00E2\u201A"), true},
        {"<QTH:4>\xF0\x9F\x93\xBB<EOR>", QString::fromUtf8("\U0001F4FB"), false},
        {"<QTH:3>a\xB9"
         "b<EOR>",
         QString::fromUtf8("a\u00B9"
                           "b"),
         true},
        // Lines end at CR LF, CR or LF; a break at the end adds no line.
        {"<NOTE:9>a\r\nb\rc\n\nd<EOR>", "a\nb\nc\n\nd", false},
        {"<NOTE:4>ab\r\n<EOR>", "ab", false},
    };
    for (const TCase &c : cases) {
        TTagScanner scanner;
        const TTagScanner::Tag tag = FirstField(c.Bytes, scanner);
        EXPECT_EQ(tag.Lines.join('\n'), c.Value) << c.Bytes.toHex().toStdString();
        EXPECT_EQ(tag.Windows1252, c.Windows1252) << c.Bytes.toHex().toStdString();
        // Reading a value as Windows-1252 is reported by its own flag and does not count as a
        // fault.
        EXPECT_EQ(tag.Faults, TTagScanner::NoFault) << c.Bytes.toHex().toStdString();
    }
}

TEST(AdifScanner, TagsReadTheSameInTheirUsualAndTheirSpacedForms)
{
    struct TCase {
        QByteArray Text;
        QString Name;
        qint32 Length;
        QString Type;
        QString Value;
    };
    // One character more than a name may have: the expected name is the first 100 of the 101.
    const QString longName(101, u'N');
    // Blanks around the parts of a tag and leading zeros of the length are ignored, and a type is
    // cut to five characters, DateOf to DateO. The name keeps its case. In "a <b> c" the length of
    // 7 covers the brackets, so they belong to the value.
    const TCase cases[] = {
        {"<CALL:4>DL1A", "CALL", 4, "", "DL1A"},
        {"< CALL : 4 >DL1A", "CALL", 4, "", "DL1A"},
        {"<call:0004>DL1A", "call", 4, "", "DL1A"},
        {"<QSO_DATE:8:D>20240305", "QSO_DATE", 8, "D", "20240305"},
        {"<QSO_DATE:8:Dates>20240305", "QSO_DATE", 8, "Dates", "20240305"},
        {"<QSO_DATE:8:DateOf>20240305", "QSO_DATE", 8, "DateO", "20240305"},
        {"<QSO_DATE:8: D >20240305", "QSO_DATE", 8, "D", "20240305"},
        {"<APP_X_ID:3>a<b", "APP_X_ID", 3, "", "a<b"},
        {"<COMMENT:7>a <b> c", "COMMENT", 7, "", "a <b> c"},
        {"<" + longName.toLatin1() + ":2>ab", longName.left(100), 2, "", "ab"},
        {"<QTH:5>K\xC3\xB6ln", "QTH", 5, "", QString::fromUtf8("K\u00F6ln")},
        // text after a value is no part of it
        {"<CALL:4>DL1A  (portable)", "CALL", 4, "", "DL1A"},
        {"<CALL:4:>DL1A", "CALL", 4, "", "DL1A"},
        {"<CALL :4>DL1A", "CALL", 4, "", "DL1A"},
        {"<CALL:4 >DL1A", "CALL", 4, "", "DL1A"},
        {"<CALL:000000000000004>DL1A", "CALL", 4, "", "DL1A"},
        {"<CALL:0000000000000000004>DL1A", "CALL", 4, "", "DL1A"},
        // an empty value, a blank or a line break before the next tag, a value at the end of a line
        {"<NAME:0>", "NAME", 0, "", ""},
        {"<NAME:0> ", "NAME", 0, "", ""},
        {"<CALL:4>DL1A \r\n", "CALL", 4, "", "DL1A"},
        {"<CALL:4>DL1A\r\n", "CALL", 4, "", "DL1A"},
        {"<CALL:6>DL1A/P", "CALL", 6, "", "DL1A/P"},
    };
    for (const TCase &c : cases) {
        // Every text is tried with both endings, so a record end that carries a length must work
        // like the plain one.
        for (const QByteArray &end : {QByteArray("<EOR>"), QByteArray("<eor:0>")}) {
            TTagScanner scanner;
            const TTagScanner::Tag tag = FirstField(c.Text + end, scanner);
            EXPECT_EQ(tag.Name, c.Name) << c.Text.toStdString();
            EXPECT_EQ(tag.Length, c.Length) << c.Text.toStdString();
            EXPECT_EQ(tag.Type, c.Type) << c.Text.toStdString();
            EXPECT_EQ(tag.Lines.join('\n'), c.Value) << c.Text.toStdString();
            EXPECT_EQ(tag.Faults, TTagScanner::NoFault) << c.Text.toStdString();
        }
    }
}

TEST(AdifScanner, ALengthThatRunsOverATagIsCutThere)
{
    struct TCase {
        QByteArray Text;
        QString Value;
        quint8 Faults;
    };
    // The value ends at the first tag the length would run over: 30 after "Joe" would reach past
    // <EOR>. In the third case the 9 characters end exactly before <CALL, and the <EOR> inside
    // them still counts. Twelve nines are read as a length and cut at the tag, whereas 23 nines
    // exceed 64 bits and are a bad length, as is -5. Without a following tag the value is
    // truncated.
    const TCase cases[] = {
        {"<NAME:30>Joe<EOR><CALL:4>DL1B<EOR>", "Joe", TTagScanner::CutAtTag},
        {"<NAME:30>Joe<QTH:4>Bonn<EOR>", "Joe", TTagScanner::CutAtTag},
        // ending just before a tag is no excuse to swallow it
        {"<NAME:9>Joe<EOR> <CALL:4>DL1B<EOR>", "Joe", TTagScanner::CutAtTag},
        {"<NAME:999999999999>Joe<EOR>", "Joe", TTagScanner::CutAtTag},
        {"<NAME:99999999999999999999999>Joe<EOR>", "Joe", TTagScanner::BadLength},
        {"<NAME:-5>Joe<EOR>", "Joe", TTagScanner::BadLength},
        {"<NAME:20>Joe", "Joe", TTagScanner::Truncated},
    };
    for (const TCase &c : cases) {
        TTagScanner scanner;
        const TTagScanner::Tag tag = FirstField(c.Text, scanner);
        EXPECT_EQ(tag.Lines.join('\n'), c.Value) << c.Text.toStdString();
        EXPECT_EQ(tag.Faults, c.Faults) << c.Text.toStdString();
    }
}

TEST(ConvertNames, DictionaryKeepsTheFirstRegistrationInAnyCase)
{
    TDictionary dict(15, 1, false);
    // The second registration differs in case alone. It must neither replace the code 50 nor cause
    // a failure.
    dict.Add("Name", 50);
    dict.Add("NAME", 21);
    qint32 code = 0;
    ASSERT_TRUE(dict.Lookup("name", code));
    EXPECT_EQ(code, 50);
    // A longer and a shorter name are both refused, so the lookup compares whole names and not
    // beginnings.
    EXPECT_FALSE(dict.Lookup("NAMES", code));
    EXPECT_FALSE(dict.Lookup("NAM", code));
    // Found under GRÖSSE, which has one letter more. The match works only if ß and SS count as the
    // same, so comparing letter by letter would not be enough.
    dict.Add(QString::fromUtf8("Größe"), 7);
    ASSERT_TRUE(dict.Lookup(QString::fromUtf8("GRÖSSE"), code));
    EXPECT_EQ(code, 7);
    EXPECT_EQ(TDictionary(16381, 1, false).Status(), 1);
    EXPECT_EQ(TDictionary(15, 3, false).Status(), 3);
}

TEST(ConvertNames, IOTAReferencesAreNormalised)
{
    // The first two characters are taken as the continent and a dash follows in any case, so an
    // empty text gives "-" and 12 gives "12-". A number part that is not all digits is dropped.
    const std::pair<QString, QString> cases[] = {{"eu005", "EU-005"}, {"EU-005", "EU-005"},
                                                 {"af-1", "AF-1"},    {"OC-12A", "OC-"},
                                                 {"", "-"},           {"12", "12-"}};
    for (const auto &[in, out] : cases)
        EXPECT_EQ(FormatIOTARef(in), out) << in.toStdString();
}

// What the reader makes of values counted in bytes, and what it says of values it could not keep as
// they came.
TEST_F(ConvertTest, ValuesAreCutOnTheirBytesAndWhatWasChangedIsSaid)
{
    // Builds a file of one otherwise fixed QSO, so that a case differs in the added fields or, for
    // the QSO in the future, in the date.
    const auto record = [](const QByteArray &fields, const QString &date = "20240305") {
        return "<EOH>" + AdifRecord("DL1A", date, "1200", "20m", "CW", fields);
    };
    const QString name31 = QString(31, u'n');
    // Müller has 6 characters and 7 bytes, and both lengths must give the same name. The frequency
    // limit follows from 32-bit kHz: 2147483 MHz is 2147483000, still below 2147483647, while
    // 2147484 MHz is above it. A locator keeps ten characters, and the twelve-character one is cut
    // and named. A date in the future is mentioned, but the QSO is stored.
    struct Case {
        const char *what;
        QByteArray file;
        const char *query; // one value of the stored QSO; nullptr: no QSO stored
        QString stored;
        // The complete list of summary lines. An empty one claims that nothing was changed or left
        // out, as with the blanks after a name of exactly 30 characters.
        QStringList summary;
    } const cases[] = {
        {"a two-byte character and a blank after the value",
         record("<NAME:7>M\xC3\xBCller <QTH:4>Bonn"),
         "SELECT C_OP_NAME || '|' || P_QTH FROM CALLBOOK, PQTH",
         QString::fromUtf8("Müller|Bonn"),
         {}},
        {"a length counted in characters by another writer",
         record("<NAME:6>M\xC3\xBCller <QTH:4>Bonn"),
         "SELECT C_OP_NAME || '|' || P_QTH FROM CALLBOOK, PQTH",
         QString::fromUtf8("Müller|Bonn"),
         {}},
        {"a frequency beyond what the log holds",
         record(AdifField("FREQ", "2147484")),
         nullptr,
         {},
         {QString::fromUtf8("Abgewiesen (FREQ über 2147483 MHz): 1")}},
        {"a frequency far beyond it",
         record(AdifField("FREQ", "99999999999")),
         nullptr,
         {},
         {QString::fromUtf8("Abgewiesen (FREQ über 2147483 MHz): 1")}},
        {"a name longer than its field",
         record(AdifField("NAME", name31)),
         "SELECT C_OP_NAME FROM CALLBOOK",
         QString(30, u'n'),
         {QString::fromUtf8("Auf die Feldbreite gekürzt: NAME (1)")}},
        {"blanks after a long name are no loss",
         record(AdifField("NAME", QString(30, u'n') + "  ")),
         "SELECT C_OP_NAME FROM CALLBOOK",
         QString(30, u'n'),
         {}},
        {"a 10-character locator kept whole",
         record(AdifField("GRIDSQUARE", "JO31AB12CD")),
         "SELECT P_QTHLOCATOR FROM PQTH",
         "JO31AB12CD",
         {}},
        {"a 12-character locator",
         record(AdifField("GRIDSQUARE", "JO31AB12CD34")),
         "SELECT P_QTHLOCATOR FROM PQTH",
         "JO31AB12CD",
         {QString::fromUtf8("Auf die Feldbreite gekürzt: GRIDSQUARE (1)")}},
        {"a QSO in the future",
         record({}, QDate::currentDate().addYears(1).toString("yyyyMMdd")),
         "SELECT L_CALL FROM LOGBOOK",
         "DL1A",
         {QString::fromUtf8("QSO-Datum in der Zukunft (1)")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (const char *table : {"LOGBOOK", "PQTH", "CALLBOOK"})
            Exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        FreeConvUtil();
        Import(c.file);
        if (c.query)
            EXPECT_EQ(Text(QLatin1String(c.query)), c.stored) << Util().ErrorLines.join('\n').toStdString();
        else
            EXPECT_EQ(Int("SELECT Count(*) FROM LOGBOOK"), 0);
        EXPECT_EQ(Util().SummaryLines(), c.summary);
    }
}

// An 8-character locator places the QSO by its first six: the distance is that of the six.
TEST_F(ConvertTest, LongLocatorsGiveTheDistanceOfTheirFirstSix)
{
    // JO31AB lies just above 51 N and 6 E, nearly a degree west of this position, so the distance
    // is clearly above zero. The same distance of zero for both QSOs would prove nothing.
    LogDBState().MyLongitude = 7.0;
    LogDBState().MyLatitude = 51.0;
    Import("<EOH>" + AdifRecord("DL1A", "20240305", "1200", "20m", "CW", AdifField("GRIDSQUARE", "JO31AB")) +
           AdifRecord("DL2B", "20240305", "1201", "20m", "CW", AdifField("GRIDSQUARE", "JO31AB12")));
    ASSERT_EQ(Int("SELECT Count(*) FROM LOGBOOK"), 2) << Util().ErrorLines.join('\n').toStdString();
    const int six = Int("SELECT L_DISTANZ FROM LOGBOOK WHERE L_CALL = 'DL1A'");
    EXPECT_GT(six, 0);
    EXPECT_EQ(Int("SELECT L_DISTANZ FROM LOGBOOK WHERE L_CALL = 'DL2B'"), six);
}

// Statistics and awards join the log on its call; without planner statistics of the grown tables the
// engine walks the mode index instead, until the program is closed.
TEST_F(ConvertTest, AnImportLeavesThePlannerStatisticsOfTheGrownLog)
{
    // The statistics are read through the raw SQLite handle, as sqlite_stat1 is a table of the
    // engine and not of the log.
    sqlite3 *db = MainConnection().Jet().handle();
    // The first number of an index's statistics is its table's row count.
    const auto rowsCounted = [db](const char *table) {
        sqlite3_stmt *stmt = nullptr;
        // Stays at -1 when the statement cannot be prepared, for instance because no statistics
        // table exists yet. If the table exists without a matching row, max yields null and the
        // result is 0.
        int rows = -1;
        if (sqlite3_prepare_v2(db,
                               "SELECT max(CAST(stat AS INTEGER)) FROM sqlite_stat1 WHERE tbl = ? AND idx IS NOT NULL",
                               -1, &stmt, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(stmt, 1, table, -1, SQLITE_STATIC);
            if (sqlite3_step(stmt) == SQLITE_ROW)
                rows = sqlite3_column_int(stmt, 0);
        }
        // Also reached after a failed prepare, when the pointer is null. SQLite defines that call
        // as doing nothing.
        sqlite3_finalize(stmt);
        return rows;
    };
    ASSERT_EQ(Int("SELECT Count(*) FROM LOGBOOK"), 0);
    QByteArray adif = "<EOH>";
    // 1000 + i runs to 1039, so the numbers are valid times. More than 60 records would need
    // another way to form them.
    for (int i = 0; i < 40; ++i)
        adif += AdifRecord(QStringLiteral("DL%1AB").arg(i), "20240301", QStringLiteral("%1").arg(1000 + i));
    Import(adif);
    ASSERT_EQ(Util().StoredCount, 40) << Util().ErrorLines.join('\n').toStdString();
    EXPECT_EQ(rowsCounted("LOGBOOK"), 40);
    // Counted in the table and not assumed to be 40, so the test makes no claim about how many
    // call-book rows an import writes.
    const int calls = Int("SELECT Count(*) FROM CALLBOOK");
    EXPECT_EQ(rowsCounted("CALLBOOK"), calls);
    EXPECT_GT(calls, 0);

    // A few QSOs more leave statistics within a tenth standing; the import that passes the tenth
    // makes them again.
    const auto importNew = [this](int from, int count) {
        // The caller passes the next free number as from, which keeps the calls new. The ASSERT
        // below leaves this lambda only, not the test.
        QByteArray more = "<EOH>";
        for (int i = from; i < from + count; ++i)
            more += AdifRecord(QStringLiteral("DK%1XY").arg(i), "20240302", QStringLiteral("%1").arg(1000 + i));
        Import(more);
        ASSERT_EQ(Util().StoredCount, count) << Util().ErrorLines.join('\n').toStdString();
    };
    // A tenth of 40 is 4. Three more QSOs stay within it and the old count of 40 remains, although
    // the table already has 43 rows.
    importNew(0, 3);
    EXPECT_EQ(rowsCounted("LOGBOOK"), 40);
    EXPECT_EQ(rowsCounted("CALLBOOK"), calls);
    // Now the table has 45 rows, 5 more than the 40 of the statistics. That passes the tenth, and
    // the count is taken anew.
    importNew(3, 2);
    EXPECT_EQ(rowsCounted("LOGBOOK"), 45);
    EXPECT_EQ(rowsCounted("CALLBOOK"), Int("SELECT Count(*) FROM CALLBOOK"));
}

// Every row of the tables an import writes, column by column, in key order.
QStringList TableRows(const char *table, const char *key)
{
    QStringList rows;
    tnk::jet::Query q =
        MainConnection().OpenQuery(QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(table, key));
    while (q.next()) {
        QStringList cells;
        // Null is written out as <null>, so that a column left null in one run and set to an empty
        // text in the other makes a difference. Rows above does not tell the two apart.
        for (int c = 0; c < q.columnCount(); ++c)
            cells << (q.value(c).isNull() ? QStringLiteral("<null>") : q.value(c).toString());
        rows << cells.join('|');
    }
    return rows;
}

TEST_F(ConvertTest, ARunStoresTheSameRowsWhetherItKeepsEveryCallOrReadsThemAgain)
{
    // Duplicates before and after other calls, a QTH met again, a call-book row completed by a later
    // record and one changed by a manager's mark, a call of no known country, frequencies outside
    // their bands.
    const QByteArray file =
        "<EOH>" +
        AdifRecord("DL1A", "20240305", "1000", "20m", "CW",
                   AdifField("GRIDSQUARE", "JO31") + AdifField("FREQ", "14.025")) +
        AdifRecord("K1ABC", "20240305", "1001", "40m", "SSB", AdifField("FREQ", "7.9")) +
        AdifRecord("DL1A", "20240305", "1000", "20m", "CW") +
        AdifRecord("QQ9QQ", "20240305", "1002", "20m", "CW") +
        AdifRecord("DL1A", "20240306", "0900", "20m", "CW",
                   AdifField("GRIDSQUARE", "JO40") + AdifField("QTH", "Bonn")) +
        AdifRecord("DL1A", "20240306", "0901", "20m", "CW", AdifField("GRIDSQUARE", "JO31LK")) +
        AdifRecord("K1ABC", "20240306", "1200", "40m", "SSB", AdifField("NAME", "Bob")) +
        AdifRecord("K1ABC", "20240305", "1001", "40m", "SSB") +
        AdifRecord("DL1A/P", "20240307", "1000", "20m", "CW", AdifField("FREQ", "14.35")) +
        AdifRecord("DL2B", "20240307", "1001", "20m", "CW", AdifField("QSL_VIA", "DL1A")) +
        AdifRecord("DL1A", "20240307", "1100", "20m", "CW",
                   AdifField("NAME", "Hans") + AdifField("FREQ", "14.351")) +
        AdifRecord("DL2B", "20240307", "1001", "20m", "CW") +
        AdifRecord("QQ9QQ", "20240305", "1002", "20m", "CW") +
        // Specials and awards, which most rows leave empty: filled by a later record, kept when a
        // later one differs, and an award that differs makes a new QTH.
        AdifRecord("DL3C", "20240308", "1000", "20m", "CW",
                   AdifField("SP1", "abc") + AdifField("DIPL_2", "WAB1")) +
        AdifRecord("DL3C", "20240308", "1100", "20m", "CW",
                   AdifField("SP1", "zzz") + AdifField("SP2", "xy") + AdifField("DIPL_2", "WAB1") +
                       AdifField("QTH", "Ulm")) +
        AdifRecord("DL3C", "20240308", "1200", "20m", "CW",
                   AdifField("DIPL_2", "WAB2") + AdifField("NAME", "Eva")) +
        AdifRecord("DL3C", "20240308", "1100", "20m", "CW");
    // All that a run leaves behind, so the two runs can be compared part by part and a failure
    // names the table or counter concerned.
    struct TOutcome {
        QStringList Logbook, Callbook, QTHs, Lines;
        qint32 Stored = 0, Duplicates = 0, Rejected = 0;
    };
    const auto run = [&](qsizetype kept) {
        for (const char *table : {"LOGBOOK", "CALLBOOK", "PQTH"})
            MainConnection().Jet().execute(QStringLiteral("DELETE FROM %1").arg(table));
        // The keys are among the compared columns, so both runs have to number their rows alike
        // from the same starting point.
        DBForm().ResetCounters();
        // Limits how many calls the run remembers. The setting must not change the result, merely
        // how often rows are read again.
        Util().RunCallsKept = kept;
        Util().ErrorLines.clear();
        Import(file);
        return TOutcome{TableRows("LOGBOOK", "L_QSONR"),
                        TableRows("CALLBOOK", "C_CALLID"),
                        TableRows("PQTH", "P_QTHID"),
                        Util().ErrorLines,
                        Util().StoredCount,
                        Util().DuplicateCount,
                        Util().RejectedCount};
    };
    // 1000 is more than the calls in the file, so none has to be forgotten. With 1, the change
    // from call to call forces the rows to be read again.
    const TOutcome whole = run(1000);
    const TOutcome again = run(1);
    // The file has 17 records, 12 of them new and 5 repeated. Pinning the numbers for one run
    // keeps two equally wrong runs from passing as equal.
    ASSERT_EQ(whole.Stored, 12) << whole.Lines.join('\n').toStdString();
    EXPECT_EQ(whole.Duplicates, 5);
    EXPECT_EQ(again.Logbook, whole.Logbook);
    EXPECT_EQ(again.Callbook, whole.Callbook);
    EXPECT_EQ(again.QTHs, whole.QTHs);
    EXPECT_EQ(again.Lines, whole.Lines);
    EXPECT_EQ(again.Stored, whole.Stored);
    EXPECT_EQ(again.Duplicates, whole.Duplicates);
    EXPECT_EQ(again.Rejected, whole.Rejected);
    // The frequencies outside their bands took the band's lowest.
    EXPECT_EQ(Int("SELECT L_QRG FROM LOGBOOK WHERE L_CALL = 'K1ABC'"), 7000);
    // DL1A's places are the JO31 one, which JO31LK fits, and the JO40 one with Bonn. The later QSO
    // without a locator adds no third.
    EXPECT_EQ(Int("SELECT Count(*) FROM PQTH P, CALLBOOK C WHERE P_CALLID = C_CALLID AND C_CALL = 'DL1A'"),
              2);
    EXPECT_EQ(Text("SELECT C_OP_NAME FROM CALLBOOK WHERE C_CALL = 'K1ABC'"), "Bob");
    // SP1 keeps abc although a later record says zzz, while the empty SP2 and the empty name are
    // filled by later records.
    EXPECT_EQ(Text("SELECT C_SP1 & '|' & C_SP2 & '|' & C_OP_NAME FROM CALLBOOK WHERE C_CALL = 'DL3C'"),
              "abc|xy|Eva");
    // The earlier of DL3C's two places. Its empty QTH was completed with Ulm by the second record,
    // whose award agrees with WAB1.
    EXPECT_EQ(Text("SELECT P_DIPL_2 & '|' & P_QTH FROM PQTH P, CALLBOOK C WHERE P_CALLID = C_CALLID AND "
                   "C_CALL = 'DL3C' ORDER BY P_QTHID"),
              "WAB1|Ulm");
    EXPECT_EQ(Int("SELECT Count(*) FROM PQTH P, CALLBOOK C WHERE P_CALLID = C_CALLID AND C_CALL = 'DL3C' AND "
                  "P_DIPL_2 = 'WAB2'"),
              1);
}

// The converter has its own answer to the question whether a frequency fits a band. It must agree
// with the band list for every pair tried, so a change to one side has to be made on the other.
TEST_F(ConvertTest, ARunTellsWhetherAFrequencyFitsItsBandAsTheBandListDoes)
{
    TTKBand &bands = GetBandList();
    // Starts with values beyond any band: zero, a negative one, and one above the 32-bit range
    // that would turn negative if it were narrowed.
    std::vector<qint64> frequencies{0, -5, 3000000000LL};
    std::vector<qint32> ids{0, 999};
    for (int i = 0; i < bands.Bands.Count(); ++i) {
        const QString name = bands.Bands[i];
        const qint32 id = bands.BandIDOfName(name);
        ids.push_back(id);
        // Differences show at the limits, so each edge is tried together with the kHz below and
        // above it.
        for (qint64 edge : {qint64(bands.LowFreqOfID(id)), qint64(bands.HighFreqOfName(name))})
            frequencies.insert(frequencies.end(), {edge - 1, edge, edge + 1});
        // The ADIF enumeration may set other limits than the log's own table, so its edges are
        // added too. The pointer is null for a band the enumeration does not name.
        if (const TAdifBand *band = AdifBandNamed(name)) {
            for (qint64 edge : {band->LowKHz, band->HighKHz})
                frequencies.insert(frequencies.end(), {edge - 1, edge, edge + 1});
        }
    }
    // Two keys are there from the start. More than five in all proves that the band list was not
    // empty.
    ASSERT_GT(ids.size(), 5u);
    int fitting = 0;
    // Every band is tried with the edges of all bands, not just with its own, which also covers
    // frequencies that belong to another band.
    for (qint32 id : ids) {
        for (qint64 kHz : frequencies) {
            const bool fits = bands.QRGFitsBand(id, kHz);
            EXPECT_EQ(Util().QRGFitsBand(id, kHz), fits) << "band " << id << ", " << kHz << " kHz";
            fitting += fits ? 1 : 0;
        }
    }
    // Two sides that both answer false throughout would agree as well, so at least one pair must
    // fit.
    EXPECT_GT(fitting, 0);
}

} // namespace
