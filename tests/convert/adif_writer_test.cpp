// The ADIF writer: the column map's value forms, the LoTW frame and satellite check, the file's
// encoding, and a whole log written and read back into an empty log.
#include "adif_counting_fixture.h"
#include "convert_fixture.h"

#include "convert/adif_subdivisions.h"
#include "convert/adif_tags.h"
#include "convert/adif_writer.h"
#include "convert/export_dataset.h"
#include "core/db/data_module.h"
#include "country/country_db.h"
#include "platform/dataset/dataset.h"
#include "platform/jet/jet_types.h"

#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace {

using Record = std::vector<std::pair<QString, QString>>;

// Reads fields "<TAG:LEN[:TYPE]>" the plain way other programs do: the file is UTF-8, a length counts
// bytes.
std::vector<Record> ParseAdif(const QByteArray &bytes, QString *header = nullptr)
{
    const auto decode = [](const QByteArray &b) {
        EXPECT_TRUE(QString::fromUtf8(b).toUtf8() == b)
            << "no UTF-8 or cut inside a character: " << b.toStdString();
        return QString::fromUtf8(b);
    };
    std::vector<Record> records;
    Record current;
    qsizetype at = bytes.toUpper().indexOf("<EOH>");
    if (header)
        *header = decode(bytes.left(at));
    at += 5;
    while (true) {
        const qsizetype open = bytes.indexOf('<', at);
        if (open < 0)
            break;
        const qsizetype close = bytes.indexOf('>', open);
        const QList<QByteArray> parts = bytes.mid(open + 1, close - open - 1).split(':');
        if (parts.size() == 1 && parts[0].toUpper() == "EOR") {
            records.push_back(current);
            current.clear();
            at = close + 1;
            continue;
        }
        qsizetype start = close + 1;
        if (parts.size() > 2 && parts[2] == "M")
            start += 2; // on the line after its tag
        const qsizetype length = parts[1].toLongLong();
        current.emplace_back(QString::fromLatin1(parts[0]), decode(bytes.mid(start, length)));
        at = start + length;
    }
    return records;
}

QString ValueOf(const Record &record, const QString &tag, int *count = nullptr)
{
    QString value;
    int n = 0;
    for (const auto &[name, v] : record)
        if (name.compare(tag, Qt::CaseInsensitive) == 0) {
            value = v;
            ++n;
        }
    if (count)
        *count = n;
    return value;
}

QByteArray ReadFile(const QString &name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class AdifWriter : public ConvertTest {
protected:
    void SetUp() override
    {
        ConvertTest::SetUp();
        Exec("CREATE TABLE W (ID INTEGER PRIMARY KEY, L_QRG INTEGER, L_DATE DATE, L_QSL_RECEIVED SMALLINT, "
             "L_INCOMPLETE SMALLINT, P_DXCC VARCHAR(6), P_SUB_REGION VARCHAR(30), L_CALL VARCHAR(15), "
             "MY_OPERATOR VARCHAR(30), L_SAT_NAME VARCHAR(30), L_SAT_MODE VARCHAR(20), C_OP_NAME "
             "VARCHAR(30), P_QTH VARCHAR(30), P_REGION VARCHAR(30))");
    }
    void TearDown() override
    {
        AdifLotwHooks() = {};
        ConvertTest::TearDown();
    }

    // Exports the query's rows to a file and gives its bytes.
    QByteArray Export(const QString &sql, bool lotw = false)
    {
        tnk::dataset::TDataSet ds;
        ds.SetConnection(&MainConnection().Jet());
        ds.SetSQL(sql);
        ds.Open();
        TExportTable table(&ds);
        table.SetOptions(TExportOption::ShowColHeaders);
        table.ExportType = TExportType::xADIF;
        table.ViewOnly = false;
        table.LOTWMode = lotw;
        table.LOTWStation = QStringLiteral("Home");
        const QString file = home->file(QStringLiteral("out.adi"));
        QFile::remove(file);
        table.ExportFile = file;
        executed = table.Execute();
        recordCount = table.LOTWRecordCount;
        return ReadFile(file);
    }

    bool executed = false;
    int recordCount = 0;
};

TEST_F(AdifWriter, ValueFormsOfTheColumnMap)
{
    Exec("INSERT INTO W (ID, L_QRG, L_DATE, L_QSL_RECEIVED, L_INCOMPLETE, P_DXCC, P_SUB_REGION, L_CALL, "
         "MY_OPERATOR) VALUES (1, 14025, 45356, 1, 1, 'W', 'Dallas', 'K1*X/P', 'Hans')");
    Exec("INSERT INTO W (ID, L_QRG, L_DATE, L_QSL_RECEIVED, L_INCOMPLETE, P_DXCC, P_SUB_REGION, L_CALL) "
         "VALUES (2, 7025, 0, 0, 0, 'DL', 'Bayern', 'DL1A')");
    Exec("INSERT INTO W (ID, L_QRG, L_CALL) VALUES (3, 475, 'DL2B')");
    const QByteArray bytes = Export("SELECT L_QRG, L_DATE, L_QSL_RECEIVED, L_INCOMPLETE, P_DXCC, "
                                    "P_SUB_REGION, L_CALL, MY_OPERATOR FROM W ORDER BY ID");
    ASSERT_TRUE(executed);
    EXPECT_TRUE(bytes.contains("<FREQ:6:C>14.025  ")) << bytes.toStdString();
    EXPECT_TRUE(bytes.contains("<FREQ:5:C>7.025  "));
    EXPECT_TRUE(bytes.contains("<QSO_DATE:8:D>20240305  "));
    QString header;
    const std::vector<Record> records = ParseAdif(bytes, &header);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_TRUE(
        header.contains("Exported Fields :\r\nFREQ,QSO_DATE,QSL_RCVD,COMPLETE,DXCC,CNTY,CALL,OPERATOR"))
        << header.toStdString();

    struct Case {
        size_t record;
        const char *tag;
        const char *value; // nullptr: not written
    } const cases[] = {
        {0, "QSL_RCVD", "Y"},     {1, "QSL_RCVD", "N"},
        {2, "QSL_RCVD", nullptr}, {0, "COMPLETE", "N"},
        {1, "COMPLETE", "Y"},     {1, "QSO_DATE", nullptr},
        {0, "CNTY", "Dallas"},    {0, "P_SUB_REGION", nullptr},
        {1, "CNTY", "Bayern"},    {1, "P_SUB_REGION", nullptr},
        {0, "CALL", "K1/X/P"},    {0, "OPERATOR", "Hans"},
        {0, "DXCC", nullptr},     {1, "DXCC", "10"},
        {2, "FREQ", "0.475"},     {0, "MY_OPERATOR", nullptr},
    };
    for (const Case &c : cases) {
        int count = 0;
        const QString value = ValueOf(records[c.record], c.tag, &count);
        if (c.value)
            EXPECT_EQ(value, QString::fromUtf8(c.value)) << c.record << " " << c.tag;
        else
            EXPECT_EQ(count, 0) << c.record << " " << c.tag;
    }
}

// Dates and times are written digit by digit; they read as printf's fields of the same numbers.
TEST(AdifWriterTexts, DatesAndTimesReadAsTheirPrintfFields)
{
    const auto printed = [](const char *format, auto... values) {
        char text[32];
        std::snprintf(text, sizeof text, format, values...);
        return QString::fromLatin1(text);
    };
    const QDate dates[] = {QDate(2024, 3, 5),   QDate(1899, 12, 30), QDate(1999, 12, 31), QDate(2000, 1, 1),
                           QDate(2024, 2, 29),  QDate(100, 1, 1),    QDate(9, 9, 9),      QDate(1, 1, 1),
                           QDate(9999, 12, 31), QDate(12345, 6, 7),  QDate(-44, 3, 15),   QDate()};
    for (const QDate &date : dates)
        EXPECT_EQ(AdifDateText(date), printed("%04d%02d%02d", date.year() % 10000, date.month(), date.day()))
            << date.toString(Qt::ISODate).toStdString();
    const int milliseconds[] = {0,          499,        500,       59'499,     59'500,
                                60'000,     3'599'500,  3'600'000, 43'210'987, 86'340'000,
                                86'399'499, 86'399'500, 86'399'999};
    for (const int ms : milliseconds) {
        const QTime time = QTime::fromMSecsSinceStartOfDay(ms);
        const int s = std::clamp((ms + 500) / 1000, 0, 86399);
        const QString expected = s % 60 == 0 ? printed("%02d%02d", s / 3600, s / 60 % 60)
                                             : printed("%02d%02d%02d", s / 3600, s / 60 % 60, s % 60);
        EXPECT_EQ(AdifTimeOfDayText(time), expected) << ms;
    }
    EXPECT_EQ(AdifTimeOfDayText(QTime(23, 59, 59, 600)), "235959");
    EXPECT_EQ(AdifTimeOfDayText(QTime(7, 5)), "0705");
    EXPECT_EQ(AdifTimeOfDayText(QTime(7, 5, 1)), "070501");
}

TEST_F(AdifWriter, EveryTagTheWriterUsesIsReadBack)
{
    TConvADIF reader; // registers the reader's names
    EXPECT_EQ(AdifWriteTagCount(), 95);
    const QStringList columns = {"L_BAND",
                                 "MODE",
                                 "CALL",
                                 "L_DATE",
                                 "L_DURATION",
                                 "L_NOTE",
                                 "C_OP_NAME",
                                 "L_QRG",
                                 "L_QSL_ACTION",
                                 "L_QSL_MGR",
                                 "L_QSL_RECEIVED",
                                 "L_QSL_SEND",
                                 "L_RSTS",
                                 "L_RSTRNR",
                                 "L_RSTR",
                                 "L_RSTSNR",
                                 "L_TIME",
                                 "L_SAT_MODE",
                                 "L_SAT_NAME",
                                 "L_INCOMPLETE",
                                 "L_QSOSEQNR",
                                 "P_CONTINENT",
                                 "P_DXCC",
                                 "P_IOTA",
                                 "P_ITU",
                                 "P_QTHLOCATOR",
                                 "P_REGION",
                                 "P_WAZ",
                                 "P_WPX",
                                 "P_QTH",
                                 "L_QSL_Received_Date",
                                 "L_QSL_Send_Date",
                                 "L_LOTW_Status",
                                 "L_LOTW_RECEIVED",
                                 "L_LOTW_Send_date",
                                 "L_LOTW_RECEIVED_date",
                                 "L_eQSL_Status",
                                 "L_eQSL_RECEIVED",
                                 "L_eQSL_Send_date",
                                 "L_eQSL_RECEIVED_date",
                                 "L_LONGITUDE",
                                 "L_LATITUDE"};
    for (const QString &column : columns) {
        TAdifWriteTag entry;
        ASSERT_TRUE(AdifWriteTagOf(column, entry)) << column.toStdString();
        qint32 code = 0;
        EXPECT_TRUE(Util().Dictionary().Lookup(entry.Tag.isEmpty() ? column : entry.Tag, code))
            << column.toStdString();
        EXPECT_NE(code, ConvCode::Unknown) << column.toStdString();
    }
    for (const char *stateTag : {"CNTY", "STATE", "VE_PROV", "P_SUB_REGION"}) {
        qint32 code = 0;
        EXPECT_TRUE(Util().Dictionary().Lookup(stateTag, code)) << stateTag;
    }
}

// ADIF's regions: KO in Serbia, Kosovo and no entity; NONE in any entity; other codes only in their
// own entity, everything else is a state.
TEST(AdifRegion, RegionCodesGoOutAsRegionOnlyWhereAdifListsThem)
{
    const struct {
        int dxcc;
        const char *value, *tag, *written;
    } cases[] = {
        {296, "KO", "REGION", "KO"}, {522, "ko", "REGION", "KO"},     {0, "KO", "REGION", "KO"},
        {230, "KO", "STATE", "KO"},  {230, "NONE", "REGION", "NONE"}, {291, "none", "REGION", "NONE"},
        {206, "IV", "REGION", "IV"}, {248, "SY", "REGION", "SY"},     {230, "IV", "STATE", "IV"},
        {291, "TX", "STATE", "TX"},
    };
    for (const auto &c : cases) {
        const TAdifField field = AdifRegionField(c.dxcc, QString(), c.value);
        EXPECT_EQ(field.Tag, c.tag) << c.dxcc << ' ' << c.value;
        EXPECT_EQ(field.Value, c.written) << c.dxcc << ' ' << c.value;
    }
}

TEST_F(AdifWriter, LotwModeFramesTheFileAndAsksAboutSatellites)
{
    AdifLotwHooks().MapToLOTW = [](const QString &tag, const QString &value) -> QString {
        if (tag == "SAT_NAME" && value.isEmpty())
            return QStringLiteral("AO-7");
        return tag == "MODE" ? value + QStringLiteral("-L") : value;
    };
    Exec("INSERT INTO W (ID, L_CALL, L_SAT_MODE) VALUES (1, 'DL1A', 'SAT')");
    Exec("INSERT INTO W (ID, L_CALL) VALUES (2, 'DL2B')");
    Exec("INSERT INTO W (ID, L_CALL, L_SAT_NAME) VALUES (3, 'DL3C', 'QO-100')");
    const QString sql = "SELECT L_CALL, L_SAT_NAME, L_SAT_MODE FROM W ORDER BY ID";

    defaultAnswer = TMsgBox::Ignore;
    QByteArray bytes = Export(sql, true);
    ASSERT_TRUE(executed);
    EXPECT_TRUE(bytes.startsWith("LOTWSTATION=Home\r\n\r\nADIF Export from ")) << bytes.toStdString();
    EXPECT_TRUE(bytes.endsWith("<EOR>\r\nRecordcount=1\r\n")) << bytes.toStdString();
    ASSERT_EQ(boxTexts().size(), 2);
    EXPECT_TRUE(boxTexts()[0].startsWith("PROP_MODE = \"SAT\" but no SAT_NAME"));
    EXPECT_TRUE(boxTexts()[1].startsWith("SAT_NAME set but PROP_MODE is not \"SAT\""));
    std::vector<Record> records = ParseAdif(bytes);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(ValueOf(records[0], "CALL"), "DL2B");

    boxes.clear();
    defaultAnswer = TMsgBox::Yes;
    bytes = Export(sql, true);
    records = ParseAdif(bytes);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(ValueOf(records[0], "SAT_NAME"), "AO-7");
    EXPECT_EQ(ValueOf(records[2], "PROP_MODE"), "SAT");
    EXPECT_TRUE(bytes.endsWith("Recordcount=3\r\n"));
    EXPECT_EQ(recordCount, 3);

    // Cancel stops the run: the file is not put in place.
    defaultAnswer = TMsgBox::Cancel;
    bool told = false;
    AdifLotwHooks().Cancel = [&told] { told = true; };
    bytes = Export(sql, true);
    EXPECT_FALSE(executed);
    EXPECT_TRUE(told);
    EXPECT_TRUE(bytes.isEmpty());
}

TEST_F(AdifWriter, ReadersCountingBytesAndReadersCountingCharactersBothReadEveryValueWhole)
{
    // 2-, 3- and 4-byte characters, in the middle of a record (NAME) and as its last field (QTH, or
    // NAME where the QTH is empty).
    const struct {
        const char *call, *name, *qth;
    } rows[] = {
        {"DL1A", "Jürgen", "Αθήνα"},      {"JA1B", "東京太郎", ""},   {"DL3C", "„5 €“", "𝄞📻 Wien"},
        {"DL4D", "📻 Radio", "Zürich"},    {"SV5E", "Ωμέγα", ""},      {"DL6F", "Hans", "Köln"},
        {"DL7G", "Ünal 😀😀😀", "Montréal"}, {"DL8H", "plain", "plain"},
    };
    int id = 0;
    for (const auto &row : rows)
        Exec(QStringLiteral("INSERT INTO W (ID, L_CALL, C_OP_NAME, P_QTH) VALUES (%1, '%2', '%3', %4)")
                 .arg(++id)
                 .arg(QString::fromUtf8(row.call), QString::fromUtf8(row.name),
                      *row.qth ? QStringLiteral("'%1'").arg(QString::fromUtf8(row.qth))
                               : QStringLiteral("NULL")));
    const QByteArray bytes = Export("SELECT L_CALL, C_OP_NAME, P_QTH FROM W ORDER BY ID");
    ASSERT_TRUE(executed);
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    // The length counts bytes; the blanks after the value its bytes beyond its characters.
    EXPECT_TRUE(bytes.contains("<QTH:10:C>\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1     <EOR>"))
        << bytes.toStdString();
    EXPECT_TRUE(bytes.contains("<NAME:7:C>J\xC3\xBCrgen  <QTH")) << bytes.toStdString();

    for (const TAdifCount count : {TAdifCount::Bytes, TAdifCount::Characters}) {
        SCOPED_TRACE(count == TAdifCount::Bytes ? "bytes" : "characters");
        const std::vector<TAdifRecord> records = ReadCountingAdif(bytes, count);
        ASSERT_EQ(records.size(), std::size(rows));
        for (size_t r = 0; r < records.size(); ++r) {
            const TAdifRecord &record = records[r];
            ASSERT_EQ(record.size(), *rows[r].qth ? 3u : 2u) << r;
            EXPECT_EQ(record[0], std::make_pair(QStringLiteral("CALL"), QString::fromUtf8(rows[r].call)));
            EXPECT_EQ(record[1], std::make_pair(QStringLiteral("NAME"), QString::fromUtf8(rows[r].name)));
            if (*rows[r].qth) {
                EXPECT_EQ(record[2], std::make_pair(QStringLiteral("QTH"), QString::fromUtf8(rows[r].qth)));
            }
        }
    }
    // This program's reader reads the file back whole too.
    for (const char *table : {"LOGBOOK", "PQTH", "CALLBOOK"})
        Exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
    const QByteArray withBand = QByteArray(bytes).replace("<EOR>", "<BAND:3>20m<MODE:2>CW<QSO_DATE:8>20240305"
                                                                   "<TIME_ON:4>1200<EOR>");
    Import(withBand);
    EXPECT_TRUE(Util().ErrorLines.isEmpty()) << Util().ErrorLines.join('\n').toStdString();
    QStringList stored;
    tnk::jet::Query q = MainConnection().OpenQuery(
        "SELECT C_CALL, C_OP_NAME, P_QTH FROM LOGBOOK, CALLBOOK, PQTH WHERE L_CALLID = C_CALLID AND "
        "L_QTHID = P_QTHID ORDER BY L_QSONR");
    while (q.next())
        stored << q.value(0).toString() + "|" + q.value(1).toString() + "|" + q.value(2).toString();
    QStringList expected;
    for (const auto &row : rows)
        expected << QString::fromUtf8(row.call) + "|" + QString::fromUtf8(row.name) + "|" +
                        QString::fromUtf8(row.qth);
    EXPECT_EQ(stored, expected);
}

TEST_F(AdifWriter, RegionsAndSubRegionsGoOutAsStateAndCountyOfEveryEntity)
{
    // The country database numbers the entities as the format does.
    GetCtryDBConnection().Execute("UPDATE DXCC_Tab SET Dxcc_code = 291 WHERE DXCC_abbr = 'K'");
    const struct {
        int id;
        const char *abbr;
        int code;
    } entities[] = {{101, "JA", 339}, {102, "UA", 54}, {103, "OH0", 5}, {104, "VE", 1}, {105, "I", 248}};
    for (const auto &e : entities)
        GetCtryDBConnection().Execute(
            QStringLiteral("INSERT INTO DXCC_Tab (DXCCID, DXCC_Abbr, DXCC_Name, Country_Name, Deleted, "
                           "CtryInfoID, DXCC_Code) VALUES (%1, '%2', 11, 11, 'N', 1, %3)")
                .arg(e.id)
                .arg(QLatin1String(e.abbr))
                .arg(e.code));
    const struct Case {
        const char *what, *dxcc, *region, *subRegion;
        const char *state, *county, *waeRegion; // nullptr: not written
    } cases[] = {
        {"a Japanese prefecture by its number", "JA", "13", nullptr, "13", nullptr, nullptr},
        {"a Japanese prefecture by its name", "JA", "Hyōgo-ken", "270101", "27", "270101", nullptr},
        {"a Japanese prefecture without its leading zero", "JA", "7", nullptr, "07", nullptr, nullptr},
        {"a Russian oblast", "UA", "MO", "MO-12", "MO", "MO-12", nullptr},
        {"an Åland municipality by its code", "OH0", "007", nullptr, "007", nullptr, nullptr},
        {"an Åland municipality by its name", "OH0", "Jomala", nullptr, "007", nullptr, nullptr},
        {"an Åland municipality by its Finnish name", "OH0", "Maarianhamina", nullptr, "012", nullptr,
         nullptr},
        {"an Åland municipality without its leading zeros", "OH0", "16", nullptr, "016", nullptr, nullptr},
        {"a US state and county as the log keeps them", "K", "ma", "MA-Middlesex", "MA", "MA,Middlesex",
         nullptr},
        {"a US county with its state in the region", "K", "TX", "Dallas", "TX", "TX,Dallas", nullptr},
        {"a US county as other programs write it", "K", "NY", "NY,Albany", "NY", "NY,Albany", nullptr},
        {"a Canadian province", "VE", "ON", nullptr, "ON", nullptr, nullptr},
        {"a Canadian province by its old code", "VE", "PQ", nullptr, "QC", nullptr, nullptr},
        {"a Canadian province by its name", "VE", "Québec", nullptr, "QC", nullptr, nullptr},
        {"a German state", "DL", "NRW", "Köln", "NRW", "Köln", nullptr},
        {"a WAE region inside its entity", "I", "SY", nullptr, nullptr, nullptr, "SY"},
        {"the code of a WAE region in another entity is a state", "DL", "SI", nullptr, "SI", nullptr,
         nullptr},
        {"an entity the country database does not know", "XX", "ABC", "Town", "ABC", "Town", nullptr},
    };
    int id = 0;
    for (const Case &c : cases)
        Exec(QStringLiteral("INSERT INTO W (ID, L_CALL, P_DXCC, P_REGION, P_SUB_REGION) VALUES "
                            "(%1, 'X%1', '%2', '%3', %4)")
                 .arg(++id)
                 .arg(QLatin1String(c.dxcc), QString::fromUtf8(c.region),
                      c.subRegion ? QStringLiteral("'%1'").arg(QString::fromUtf8(c.subRegion))
                                  : QStringLiteral("NULL")));
    const QString sql = "SELECT L_CALL, P_DXCC, P_SUB_REGION, P_REGION FROM W ORDER BY ID";
    const std::vector<TAdifRecord> records = ReadCountingAdif(Export(sql), TAdifCount::Bytes);
    ASSERT_EQ(records.size(), std::size(cases));
    for (size_t r = 0; r < records.size(); ++r) {
        const Case &c = cases[r];
        SCOPED_TRACE(c.what);
        using Expected = std::pair<const char *, const char *>;
        for (const auto &[tag, value] : {Expected{"STATE", c.state}, Expected{"CNTY", c.county},
                                         Expected{"REGION", c.waeRegion}, Expected{"P_REGION", nullptr},
                                         Expected{"P_SUB_REGION", nullptr}, Expected{"VE_PROV", nullptr}}) {
            int count = 0;
            const QString got = AdifValueOf(records[r], tag, &count);
            EXPECT_EQ(count, value ? 1 : 0) << tag << " " << got.toStdString();
            if (value) {
                EXPECT_EQ(got, QString::fromUtf8(value)) << tag;
            }
        }
    }

    // In LoTW mode the fields stay as the service's upload takes them.
    const std::vector<TAdifRecord> lotw = ReadCountingAdif(Export(sql, true), TAdifCount::Bytes);
    ASSERT_EQ(lotw.size(), std::size(cases));
    EXPECT_EQ(AdifValueOf(lotw[0], "REGION"), "13");
    EXPECT_EQ(AdifValueOf(lotw[0], "STATE"), "");
    const size_t us = size_t(std::find_if(std::begin(cases), std::end(cases),
                                          [](const Case &c) { return QByteArray(c.region) == "ma"; }) -
                             std::begin(cases));
    EXPECT_EQ(AdifValueOf(lotw[us], "STATE"), "ma");
    EXPECT_EQ(AdifValueOf(lotw[us], "CNTY"), "MA-Middlesex");
    EXPECT_EQ(AdifValueOf(lotw[3], "P_SUB_REGION"), "MO-12");
}

TEST_F(AdifWriter, LotwAndEqslConfirmationsOfOtherProgramsComeInAndGoOutUnderTheFormatsNames)
{
    Exec("DELETE FROM LOGBOOK");
    // As other loggers write them: ADIF's LoTW and eQSL fields, states in any case.
    const struct Case {
        const char *what;
        QByteArray fields;
        const char *stored; // L_LOTW_Status L_LOTW_RECEIVED L_LOTW_RECEIVED_date L_LOTW_Send_date |
                            // the same of eQSL | L_QSL_RECEIVED L_QSL_SEND
        // Written back: LOTW_QSL_SENT, LOTW_QSL_RCVD, LOTW_QSLSDATE, LOTW_QSLRDATE, EQSL_QSL_SENT,
        // EQSL_QSL_RCVD, EQSL_QSLSDATE, EQSL_QSLRDATE ("-": not written).
        const char *written;
    } cases[] = {
        {"LoTW confirmed with its dates",
         AdifField("LOTW_QSL_SENT", "Y") + AdifField("LOTW_QSL_RCVD", "Y") +
             AdifField("LOTW_QSLSDATE", "20240310") + AdifField("LOTW_QSLRDATE", "20240402"),
         "Confirmed 1 20240402 20240310| 0  |0 0", "Y Y 20240310 20240402 - N - -"},
        {"LoTW received first, then sent: still confirmed",
         AdifField("LOTW_QSL_RCVD", "v") + AdifField("LOTW_QSL_SENT", "y"), "Confirmed 1  | 0  |0 0",
         "Y Y - - - N - -"},
        {"uploaded, not confirmed", AdifField("LOTW_QSL_SENT", "Y") + AdifField("LOTW_QSL_RCVD", "N"),
         "Uploaded 0  | 0  |0 0", "Y N - - - N - -"},
        {"queued for upload", AdifField("LOTW_QSL_SENT", "Q"), "Exported 0  | 0  |0 0", "Q N - - - N - -"},
        {"not to be uploaded", AdifField("LOTW_QSL_SENT", "I") + AdifField("LOTW_QSL_RCVD", "I"),
         "Rejected 0  | 0  |0 0", "I N - - - N - -"},
        {"not yet and requested", AdifField("LOTW_QSL_SENT", "N") + AdifField("LOTW_QSL_RCVD", "R"),
         " 0  | 0  |0 0", "- N - - - N - -"},
        {"eQSL confirmed",
         AdifField("EQSL_QSL_SENT", "Y") + AdifField("EQSL_QSL_RCVD", "Y") +
             AdifField("EQSL_QSLSDATE", "20240311") + AdifField("EQSL_QSLRDATE", "20240315"),
         " 0  |Confirmed 1 20240315 20240311|0 0", "- N - - Y Y 20240311 20240315"},
        {"a paper QSL received in lower case, sent in lower case",
         AdifField("QSL_RCVD", "y") + AdifField("QSL_SENT", "y"), " 0  | 0  |1 1", "- N - - - N - -"},
        {"a paper QSL verified", AdifField("QSL_RCVD", "V") + AdifField("QSL_SENT", "N"), " 0  | 0  |1 0",
         "- N - - - N - -"},
        {"a paper QSL requested and not sent", AdifField("QSL_RCVD", "R") + AdifField("QSL_SENT", "1"),
         " 0  | 0  |0 0", "- N - - - N - -"},
    };
    QByteArray file = "<EOH>";
    int minute = 0;
    for (const Case &c : cases)
        file += AdifRecord(QStringLiteral("DL%1A").arg(minute), "20240305",
                           QStringLiteral("12%1").arg(minute, 2, 10, QChar(u'0')), "20m", "CW", c.fields),
            ++minute;
    Import(file);
    ASSERT_EQ(Int("SELECT Count(*) FROM LOGBOOK"), int(std::size(cases)))
        << Util().ErrorLines.join('\n').toStdString();
    EXPECT_TRUE(Util().UnstoredFields().isEmpty())
        << QStringList(Util().UnstoredFields().keys()).join(u' ').toStdString();

    const auto day = [](const QVariant &v) {
        return v.isNull() || v.toDouble() == 0 ? QString()
                                               : tnk::jet::jetDateToDate(v.toDouble()).toString("yyyyMMdd");
    };
    tnk::jet::Query q = MainConnection().OpenQuery(
        "SELECT L_LOTW_Status, L_LOTW_RECEIVED, L_LOTW_RECEIVED_date, L_LOTW_Send_date, L_eQSL_Status, "
        "L_eQSL_RECEIVED, L_eQSL_RECEIVED_date, L_eQSL_Send_date, L_QSL_RECEIVED, L_QSL_SEND FROM LOGBOOK "
        "ORDER BY L_QSONR");
    for (const Case &c : cases) {
        ASSERT_TRUE(q.next());
        const QString stored = QStringLiteral("%1 %2 %3 %4|%5 %6 %7 %8|%9 %10")
                                   .arg(q.value(0).toString(), q.value(1).toString(), day(q.value(2)),
                                        day(q.value(3)), q.value(4).toString(), q.value(5).toString(),
                                        day(q.value(6)), day(q.value(7)), q.value(8).toString())
                                   .arg(q.value(9).toString());
        EXPECT_EQ(stored, QString::fromUtf8(c.stored)) << c.what;
    }

    const QByteArray out =
        Export("SELECT L_CALL, L_LOTW_Status, L_LOTW_RECEIVED, L_LOTW_Send_date, L_LOTW_RECEIVED_date, "
               "L_eQSL_Status, L_eQSL_RECEIVED, L_eQSL_Send_date, L_eQSL_RECEIVED_date FROM LOGBOOK ORDER BY "
               "L_QSONR");
    const std::vector<TAdifRecord> records = ReadCountingAdif(out, TAdifCount::Bytes);
    ASSERT_EQ(records.size(), std::size(cases));
    for (size_t r = 0; r < records.size(); ++r) {
        QStringList written;
        for (const char *tag : {"LOTW_QSL_SENT", "LOTW_QSL_RCVD", "LOTW_QSLSDATE", "LOTW_QSLRDATE",
                                "EQSL_QSL_SENT", "EQSL_QSL_RCVD", "EQSL_QSLSDATE", "EQSL_QSLRDATE"}) {
            int count = 0;
            const QString value = AdifValueOf(records[r], tag, &count);
            written << (count ? value : QStringLiteral("-"));
        }
        EXPECT_EQ(written.join(u' '), QString::fromUtf8(cases[r].written)) << cases[r].what;
        for (const auto &[tag, value] : records[r])
            EXPECT_FALSE(tag.startsWith("L_")) << tag.toStdString() << " under the log's own name";
    }
}

// ---- small files out to other programs and back in --------------------------------------------------

// The log's view of a QSO as the export dialog offers it.
const char *const kViewQuery =
    "SELECT L_CALL, L_DATE, L_TIME, L_DURATION, BANDS.[BAND], MODES.MODE, L_QRG, L_RSTS, L_RSTSNR, L_RSTR, "
    "L_RSTRNR, L_OPERATOR, C_OP_NAME, P_QTH, P_DXCC, P_REGION, P_SUB_REGION, P_QTHLOCATOR "
    "FROM LOGBOOK, CALLBOOK, PQTH, BANDS, MODES WHERE L_CALLID = C_CALLID AND L_QTHID = P_QTHID "
    "AND L_BANDID = BANDS.BANDID AND L_MODEID = MODES.MODEID";

const char *const kStoredQuery =
    "SELECT L_CALL, L_DATE, L_TIME, L_DURATION, L_BANDID, L_MODEID, L_QRG, L_RSTSNR, L_RSTRNR, C_OP_NAME, "
    "P_QTH, P_DXCC, P_REGION, P_SUB_REGION, P_QTHLOCATOR FROM LOGBOOK, CALLBOOK, PQTH "
    "WHERE L_CALLID = C_CALLID AND L_QTHID = P_QTHID";

QStringList StoredRow()
{
    tnk::jet::Query q = MainConnection().OpenQuery(QLatin1String(kStoredQuery));
    QStringList row;
    if (q.next()) {
        for (int c = 0; c < q.columnCount(); ++c) {
            const QVariant v = q.value(c);
            const QString name = q.columnName(c).toUpper();
            // Times to the second, as the log holds them.
            if (!v.isNull() && (name == "L_TIME" || name == "L_DURATION"))
                row << name + "=" + tnk::jet::jetDateToTime(v.toDouble()).toString("HH:mm:ss.zzz");
            else
                row << name + "=" + v.toString();
        }
    }
    EXPECT_FALSE(q.next()) << "one QSO expected";
    return row;
}

TEST_F(AdifWriter, SmallFilesGoOutAsOtherProgramsReadThemAndComeBackWhole)
{
    // The country database numbers the USA 291 and calls it K, as the delivered one does.
    GetCtryDBConnection().Execute("UPDATE DXCC_Tab SET Dxcc_code = 291 WHERE DXCC_abbr = 'K'");
    struct Case {
        const char *what;
        const char *call, *time, *band, *mode;
        QByteArray fields;
        // Tags of the written record with their values; nullptr: not written.
        std::vector<std::pair<const char *, const char *>> written;
    } const cases[] = {
        {"a submode goes out with its mode",
         "DL1A",
         "1200",
         "20m",
         "FT4",
         AdifField("FREQ", "14.080"),
         {{"MODE", "MFSK"}, {"SUBMODE", "FT4"}, {"FREQ", "14.080"}}},
        {"PSK31 is PSK", "DL1A", "1200", "20m", "PSK31", {}, {{"MODE", "PSK"}, {"SUBMODE", "PSK31"}}},
        {"the log's PACKET is PKT",
         "DL1A",
         "1200",
         "2m",
         "PACKET",
         {},
         {{"MODE", "PKT"}, {"SUBMODE", nullptr}}},
        {"the log's PACTOR is PAC",
         "DL1A",
         "1200",
         "20m",
         "PACTOR",
         {},
         {{"MODE", "PAC"}, {"SUBMODE", nullptr}}},
        {"a frequency below 10 MHz without a blank",
         "DL1A",
         "1200",
         "40m",
         "CW",
         AdifField("FREQ", "7.025"),
         {{"FREQ", "7.025"}, {"MODE", "CW"}}},
        {"seconds are kept",
         "DL1A",
         "123456",
         "20m",
         "CW",
         AdifField("TIME_OFF", "124501"),
         {{"TIME_ON", "123456"}, {"TIME_OFF", "124501"}}},
        {"a time without seconds stays short", "DL1A", "0905", "20m", "CW", {}, {{"TIME_ON", "0905"}}},
        {"no serial numbers logged, none written",
         "DL1A",
         "1200",
         "20m",
         "CW",
         {},
         {{"STX", nullptr}, {"SRX", nullptr}}},
        {"serial numbers logged",
         "DL1A",
         "1200",
         "20m",
         "CW",
         AdifField("STX", "7") + AdifField("SRX", "1234"),
         {{"STX", "7"}, {"SRX", "1234"}}},
        {"the name once", "DL1A", "1200", "20m", "CW", AdifField("NAME", "Hans"), {{"NAME", "Hans"}}},
        {"a US state and county",
         "K1ABC",
         "1200",
         "20m",
         "CW",
         AdifField("STATE", "TX") + AdifField("CNTY", "TX,Dallas"),
         {{"DXCC", "291"},
          {"STATE", "TX"},
          {"CNTY", "TX,Dallas"},
          {"REGION", nullptr},
          {"P_SUB_REGION", nullptr}}},
        {"a German state and county",
         "DL1A",
         "1200",
         "20m",
         "CW",
         AdifField("STATE", "NRW") + AdifField("CNTY", "Köln"),
         {{"STATE", "NRW"}, {"CNTY", "Köln"}, {"REGION", nullptr}, {"P_SUB_REGION", nullptr}}},
        {"accents in UTF-8",
         "DL1A",
         "1200",
         "20m",
         "CW",
         QByteArray("<NAME:11>Jos\xC3\xA9 G\xC3\xB3mez<QTH:9>C\xC3\xB4te d'Or"),
         {{"NAME", "José Gómez"}, {"QTH", "Côte d'Or"}}},
        {"an 8-character locator",
         "DL1A",
         "1200",
         "20m",
         "CW",
         AdifField("GRIDSQUARE", "JO31AB12"),
         {{"GRIDSQUARE", "JO31AB12"}}},
        {"a 10-character locator",
         "DL1A",
         "1200",
         "20m",
         "CW",
         AdifField("GRIDSQUARE", "JO31AB12CD"),
         {{"GRIDSQUARE", "JO31AB12CD"}}},
    };
    const auto emptyLog = [this] {
        for (const char *table : {"LOGBOOK", "PQTH", "CALLBOOK"})
            Exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        FreeConvUtil();
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        emptyLog();
        Import("<EOH>" + AdifRecord(c.call, "20240305", c.time, c.band, c.mode, c.fields));
        ASSERT_EQ(Int("SELECT Count(*) FROM LOGBOOK"), 1) << Util().ErrorLines.join('\n').toStdString();
        const QStringList stored = StoredRow();

        QString header;
        const QByteArray file = Export(QLatin1String(kViewQuery));
        ASSERT_TRUE(executed);
        const std::vector<Record> records = ParseAdif(file, &header);
        ASSERT_EQ(records.size(), 1u) << file.toStdString();
        EXPECT_TRUE(header.contains("ADIF Export from TARNWICK for Linux")) << header.toStdString();
        EXPECT_TRUE(header.contains("<ADIF_VER:5>3.1.6")) << header.toStdString();
        EXPECT_TRUE(header.contains("<PROGRAMID:8>TARNWICK")) << header.toStdString();
        for (const auto &[tag, value] : c.written) {
            int count = 0;
            const QString got = ValueOf(records[0], tag, &count);
            if (value) {
                EXPECT_EQ(count, 1) << tag;
                EXPECT_EQ(got, QString::fromUtf8(value)) << tag;
            } else {
                EXPECT_EQ(count, 0) << tag << " written as " << got.toStdString();
            }
        }
        for (const auto &[tag, value] : records[0]) {
            int count = 0;
            ValueOf(records[0], tag, &count);
            EXPECT_EQ(count, 1) << tag.toStdString() << " more than once";
        }

        emptyLog();
        asked.clear();
        Import(file);
        EXPECT_TRUE(asked.empty()) << "the reader asked for a field the writer wrote";
        EXPECT_EQ(StoredRow(), stored) << file.toStdString();
    }
}

// ---- a whole log out and back in ------------------------------------------------------------------

const char *const kCompared =
    "L_CALL, L_DATE, L_TIME, L_DURATION, L_RSTS, L_RSTSNR, L_RSTR, L_RSTRNR, L_BANDID, L_QRG, L_MODEID, "
    "L_QSL_RECEIVED, L_QSL_SEND, L_QSL_ACTION, L_QSL_MGR, L_SPEZ, L_NOTE, L_SAT_MODE, L_SAT_NAME, "
    "L_Incomplete, L_QSOSeqNR, L_QSL_CardNr, L_QSL_Send_date, L_QSL_RECEIVED_date, L_LOTW_Status, "
    "L_LOTW_Send_date, L_LOTW_RECEIVED, L_LOTW_RECEIVED_date, L_eQSL_Status, L_eQSL_Send_date, "
    "L_eQSL_RECEIVED, L_eQSL_RECEIVED_date, C_OP_NAME, C_NOTE, C_SP1, C_SP2, C_SP3, C_SP4, C_SP5, C_SP6, "
    "C_SP7, C_SP8, C_SP9, C_SP10, C_SP11, C_SP12, C_SP13, C_SP14, C_SP15, P_REGION, P_CONTINENT, P_DXCC, "
    "P_WPX, P_WAE, P_WAZ, P_ITU, P_LATITUDE, P_LONGITUDE, P_QTHLOCATOR, P_SUB_REGION, P_IOTA, P_QTH, "
    "P_DIPL_1, P_DIPL_2, P_DIPL_3, P_DIPL_4, P_DIPL_5, P_DIPL_6, P_DIPL_7, P_DIPL_8, P_DIPL_9, P_DIPL_10, "
    "P_DIPL_11, P_DIPL_12, P_DIPL_13, P_DIPL_14, P_DIPL_15";

QByteArray SeedRecord(int i)
{
    QRandomGenerator random(quint32(1000 + i));
    const auto pick = [&random](const QStringList &from) {
        return from.at(int(random.bounded(from.size())));
    };
    // One QSO a call: a call-book note written with every QSO of a call would be added up on import.
    const QString call = pick({"DL", "K", "KH6"}) + QString::number(i % 10) +
                         QString(QChar(u'A' + (i / 10) % 26)) + QString(QChar(u'A' + (i / 260) % 26));
    const QDate date = QDate(2020, 1, 1).addDays(random.bounded(1500));
    // Every other QSO logged to the second.
    const QString time =
        QStringLiteral("%1%2%3")
            .arg(random.bounded(24), 2, 10, QChar(u'0'))
            .arg(random.bounded(60), 2, 10, QChar(u'0'))
            .arg(i % 2 ? QStringLiteral("%1").arg(random.bounded(60), 2, 10, QChar(u'0')) : QString());
    const QString day = date.toString("yyyyMMdd");
    const QString later = date.addDays(3).toString("yyyyMMdd");
    QByteArray extra;
    const auto add = [&extra](const QString &tag, const QString &value) {
        extra += QStringLiteral("<%1:%2>%3").arg(tag).arg(value.size()).arg(value).toUtf8();
    };
    add("FREQ", QString::number(14000 + random.bounded(350)));
    add("TIME_OFF",
        QStringLiteral("%1").arg(random.bounded(2400 / 100) * 100 + random.bounded(60), 4, 10, QChar(u'0')));
    add("RST_SENT", "599");
    add("RST_RCVD", "57" + QString::number(random.bounded(10)));
    add("STX", QString::number(random.bounded(1, 999)));
    add("SRX", QString::number(random.bounded(1, 999)));
    add("QSL_RCVD", random.bounded(2) ? "Y" : "N");
    add("QSL_SENT", random.bounded(2) ? "Y" : "N");
    add("QSL_ACTION", "B");
    add("QSL_VIA", "DL9MGR");
    add("L_SPEZ", "spez" + QString::number(i));
    add("COMMENT", i % 3 ? QStringLiteral("first line\r\nsecond line ä") : QStringLiteral("one line"));
    add("PROP_MODE", i % 7 == 0 ? "SAT" : "");
    add("SAT_NAME", i % 7 == 0 ? "AO-7" : "");
    add("COMPLETE", i % 5 ? "Y" : "N");
    add("QSOSEQNR", QString::number(i + 1));
    add("L_QSL_CardNr", QString::number(i % 4 ? 100 + i : 0));
    add("QSLSDATE", day);
    add("QSLRDATE", later);
    add("L_LOTW_Status", i % 2 ? "Confirmed" : "Uploaded");
    add("L_LOTW_Send_date", day);
    add("L_LOTW_RECEIVED", QString::number(i % 2));
    add("L_LOTW_RECEIVED_date", later);
    add("L_eQSL_Status", i % 3 ? "Confirmed" : "Rejected");
    add("L_eQSL_Send_date", day);
    add("L_eQSL_RECEIVED", i % 3 ? "1" : "0");
    add("L_eQSL_RECEIVED_date", later);
    add("NAME", i % 11 == 0 ? QStringLiteral("Сергей") : QStringLiteral("Jörg %1").arg(i));
    add("C_NOTE", "note of " + call);
    for (int n = 1; n <= 15; ++n) {
        add(QStringLiteral("C_SP%1").arg(n), QStringLiteral("s%1-%2").arg(n).arg(i));
        add(QStringLiteral("P_DIPL_%1").arg(n), QStringLiteral("d%1-%2").arg(n).arg(i));
    }
    add("STATE", "ST" + QString::number(i % 9));
    add("CNTY", "County " + QString::number(i));
    add("IOTA", "EU-0" + QString::number(10 + i % 80));
    add("QTH", "Town " + QString::number(i));
    add("GRIDSQUARE", "JO3" + QString::number(i % 10) + (i % 3 ? "AB" : "AB12"));
    add("LAN", QString::number(40 + (i % 20) * 0.5));
    add("LON", QString::number(-80 + (i % 30) * 1.25));
    add("CQZ", QString::number(1 + i % 40));
    add("ITUZ", QString::number(1 + i % 75));
    add("CONT", "EU");
    add("PFX", "DL" + QString::number(i % 10));
    add("P_WAE", "W" + QString::number(i % 5));
    const QString band = pick({"20m", "40m", "80m"});
    return AdifRecord(call, day, time, band, pick({"CW", "SSB", "FT4", "PSK31", "PACKET"}), extra);
}

QList<QStringList> Snapshot()
{
    QList<QStringList> rows;
    tnk::jet::Query q = MainConnection().OpenQuery(
        QStringLiteral(
            "SELECT %1 FROM LOGBOOK, CALLBOOK, PQTH WHERE L_CALLID = C_CALLID AND L_QTHID = P_QTHID "
            "ORDER BY L_QSOSeqNR")
            .arg(QLatin1String(kCompared)));
    while (q.next()) {
        QStringList row;
        for (int c = 0; c < q.columnCount(); ++c) {
            const QVariant v = q.value(c);
            const QString name = q.columnName(c).toUpper();
            if (name == "L_TIME" || name == "L_DURATION")
                row << (v.isNull() ? QString() : tnk::jet::jetDateToTime(v.toDouble()).toString("HH:mm:ss"));
            else
                row << name + "=" + (v.isNull() ? QString() : v.toString());
        }
        rows << row;
    }
    return rows;
}

TEST_F(AdifWriter, AWholeLogComesBackFieldByField)
{
    QByteArray seed = "<EOH>\r\n";
    for (int i = 0; i < 200; ++i)
        seed += SeedRecord(i);
    Import(seed);
    ASSERT_EQ(Int("SELECT Count(*) FROM LOGBOOK"), 200) << Util().ErrorLines.join('\n').toStdString();
    const QList<QStringList> before = Snapshot();
    ASSERT_EQ(before.size(), 200);

    const QByteArray adif = Export(
        QStringLiteral(
            "SELECT L_CALL, L_DATE, L_TIME, L_DURATION, BANDS.[BAND], MODES.MODE, L_OPERATOR, %1 "
            "FROM LOGBOOK, CALLBOOK, PQTH, BANDS, MODES WHERE L_CALLID = C_CALLID AND L_QTHID = P_QTHID "
            "AND L_BANDID = BANDS.BANDID AND L_MODEID = MODES.MODEID ORDER BY L_QSOSeqNR")
            .arg(QString::fromLatin1(kCompared)
                     .remove("L_CALL, L_DATE, L_TIME, L_DURATION, ")
                     .remove("L_BANDID, ")
                     .remove("L_MODEID, ")));
    ASSERT_TRUE(executed);
    EXPECT_EQ(ParseAdif(adif).size(), 200u);
    // For reading the file with other loggers' parsers by hand.
    if (const QString copy = qEnvironmentVariable("TNK_ADIF_COPY"); !copy.isEmpty()) {
        QFile out(copy);
        if (out.open(QIODevice::WriteOnly))
            out.write(adif);
    }

    for (const char *table : {"LOGBOOK", "PQTH", "CALLBOOK"})
        Exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
    FreeConvUtil();
    asked.clear();
    Import(adif);
    EXPECT_TRUE(asked.empty()) << "the reader asked for a field the writer wrote";
    const QList<QStringList> after = Snapshot();
    ASSERT_EQ(after.size(), 200) << Util().ErrorLines.join('\n').toStdString();
    for (int r = 0; r < 200; ++r)
        for (int c = 0; c < before[r].size(); ++c)
            EXPECT_EQ(after[r][c], before[r][c]) << "QSO " << r;
}

} // namespace
