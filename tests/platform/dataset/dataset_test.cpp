#include "platform/dataset/dataset.h"
#include "platform/dataset/model.h"

#include <QLocale>
#include <QTableView>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <stdexcept>

using namespace tnk::dataset;
using tnk::jet::Connection;
using tnk::jet::OpenMode;

namespace {

class DataSetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.open(dir.filePath("t.mdb"), OpenMode::CreateNew);
        db.execute("CREATE TABLE STATION (ID INTEGER NOT NULL, NAME TEXT(20), POWER INTEGER, SEEN DATETIME, "
                   "CONSTRAINT STATION_PK PRIMARY KEY (ID))");
        db.execute("INSERT INTO STATION (ID, NAME, POWER) VALUES (1, \"Home\", 100)");
        db.execute("INSERT INTO STATION (ID, NAME, POWER) VALUES (2, \"Garden\", 5)");
        db.execute("INSERT INTO STATION (ID, NAME, POWER) VALUES (3, \"Hill\", 50)");
    }

    void OpenStations(TDataSet &ds)
    {
        ds.SetConnection(&db);
        ds.SetTableName("STATION");
        ds.SetIndexFieldNames("ID");
        ds.Open();
    }

    int Count(const QString &where = "1 = 1")
    {
        return db.scalar("SELECT count(*) FROM STATION WHERE " + where).toInt();
    }

    QTemporaryDir dir;
    Connection db;
};

TEST_F(DataSetTest, InsertRunsNewRecordBeforePostWriteAndAfterPostInOrder)
{
    TDataSet ds;
    OpenStations(ds);
    QStringList steps;
    ds.OnNewRecord = [&](TDataSet &d) {
        steps << "new";
        d.FieldByName("ID").SetValue(7);
        d.FieldByName("POWER").SetValue(10);
    };
    ds.BeforePost = [&](TDataSet &) { steps << QString("before:%1").arg(Count("ID = 7")); };
    ds.AfterPost = [&](TDataSet &) { steps << QString("after:%1").arg(Count("ID = 7")); };

    ds.Append();
    EXPECT_EQ(ds.State(), DataSetState::Insert);
    EXPECT_EQ(ds.FieldByName("POWER").AsInteger(), 10);
    ds.FieldByName("NAME").SetValue("Portable");
    ds.Post();

    EXPECT_EQ(steps, QStringList({"new", "before:0", "after:1"}));
    EXPECT_EQ(ds.State(), DataSetState::Browse);
    EXPECT_EQ(ds.FieldByName("NAME").AsString(), "Portable");
    EXPECT_EQ(ds.RecNo(), 3);
    EXPECT_EQ(db.scalar("SELECT NAME FROM STATION WHERE ID = 7").toString(), "Portable");
}

TEST_F(DataSetTest, ExceptionInBeforePostWritesNothingAndKeepsTheInsertState)
{
    TDataSet ds;
    OpenStations(ds);
    bool refuse = true;
    int afterPosts = 0;
    ds.BeforePost = [&](TDataSet &) {
        if (refuse)
            throw std::runtime_error("value is missing");
    };
    ds.AfterPost = [&](TDataSet &) { ++afterPosts; };
    ds.Insert();
    ds.FieldByName("ID").SetValue(9);
    ds.FieldByName("NAME").SetValue("Boat");

    EXPECT_THROW(ds.Post(), std::runtime_error);
    EXPECT_EQ(ds.State(), DataSetState::Insert);
    EXPECT_EQ(ds.FieldByName("NAME").AsString(), "Boat");
    EXPECT_EQ(Count(), 3);
    EXPECT_EQ(afterPosts, 0);

    refuse = false;
    ds.Post();
    EXPECT_EQ(Count("ID = 9"), 1);
    EXPECT_EQ(afterPosts, 1);
}

TEST_F(DataSetTest, CancelRestoresTheRowAndDropsANewOne)
{
    TDataSet ds;
    OpenStations(ds);
    ds.Next();
    ds.Edit();
    ds.FieldByName("NAME").SetValue("Changed");
    EXPECT_TRUE(ds.Modified());
    ds.Cancel();
    EXPECT_EQ(ds.FieldByName("NAME").AsString(), "Garden");
    EXPECT_EQ(db.scalar("SELECT NAME FROM STATION WHERE ID = 2").toString(), "Garden");

    ds.Insert();
    ds.FieldByName("ID").SetValue(8);
    ds.Cancel();
    EXPECT_EQ(ds.RecNo(), 1);
    EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 2);
    EXPECT_EQ(ds.FetchedCount(), 3);
    EXPECT_EQ(Count(), 3);
}

TEST_F(DataSetTest, AHeldDataSetTakesNoEditUntilReleased)
{
    TDataSet ds;
    OpenStations(ds);
    ds.Append();
    ds.FieldByName("ID").SetValue(9);
    ds.Cancel();
    // Back on a stored row: while held, what a late reaction writes goes nowhere.
    ds.HoldEdits();
    ds.Edit();
    EXPECT_EQ(ds.State(), DataSetState::Browse);
    ds.FieldByName("NAME").SetValue("Elsewhere");
    ds.Append();
    ds.Insert();
    EXPECT_EQ(ds.State(), DataSetState::Browse);
    ds.Post();
    ds.ReleaseEdits();
    EXPECT_EQ(Count(), 3);
    EXPECT_EQ(Count("NAME = \"Elsewhere\""), 0);
    // Released, the data set edits again and writes outside edit state are refused again.
    EXPECT_THROW(ds.FieldByName("NAME").SetValue("Elsewhere"), DataSetError);
    ds.Edit();
    EXPECT_EQ(ds.State(), DataSetState::Edit);
    // An edit begun before the hold keeps taking values; the owner cancels or posts it.
    ds.HoldEdits();
    ds.FieldByName("POWER").SetValue(7);
    ds.ReleaseEdits();
    ds.Post();
    EXPECT_EQ(Count("POWER = 7"), 1);
}

TEST_F(DataSetTest, EachFieldTellsWhetherItWasChangedInThisEdit)
{
    TDataSet ds;
    OpenStations(ds);
    ds.Edit();
    ds.FieldByName("NAME").SetValue("Home"); // the same value is no change
    ds.FieldByName("POWER").SetValue(99);
    EXPECT_FALSE(ds.FieldByName("NAME").Modified());
    EXPECT_TRUE(ds.FieldByName("POWER").Modified());
    ds.Post();
    EXPECT_FALSE(ds.FieldByName("POWER").Modified());
    ds.Edit();
    ds.FieldByName("NAME").SetValue("Moved");
    ds.Cancel();
    EXPECT_FALSE(ds.FieldByName("NAME").Modified());
    ds.Insert();
    EXPECT_FALSE(ds.FieldByName("ID").Modified());
}

TEST_F(DataSetTest, EditWritesOnlyTheRowByItsKeyAndDeleteAsksFirst)
{
    TDataSet ds;
    OpenStations(ds);
    ASSERT_TRUE(ds.Locate("NAME", {"hill"}, true));
    ds.Edit();
    ds.FieldByName("POWER").SetValue("75");
    ds.FieldByName("SEEN").SetValue(QDateTime(QDate(2024, 5, 1), QTime(12, 30)));
    ds.Post();
    EXPECT_EQ(db.scalar("SELECT POWER FROM STATION WHERE ID = 3").toInt(), 75);
    EXPECT_EQ(Count("POWER = 75"), 1);
    EXPECT_EQ(ds.FieldByName("SEEN").AsDateTime(), QDateTime(QDate(2024, 5, 1), QTime(12, 30)));

    ds.BeforeDelete = [](TDataSet &) { throw std::runtime_error("still used"); };
    EXPECT_THROW(ds.Delete(), std::runtime_error);
    EXPECT_EQ(Count(), 3);
    ds.BeforeDelete = nullptr;
    ds.Delete();
    EXPECT_EQ(Count(), 2);
    EXPECT_EQ(ds.FetchedCount(), 2);
    EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 2); // the row before the last one deleted
}

TEST_F(DataSetTest, WritesOutsideEditStateAndNonNumbersAreRefused)
{
    TDataSet ds;
    OpenStations(ds);
    EXPECT_THROW(ds.FieldByName("NAME").SetValue("x"), DataSetError);
    ds.Edit();
    EXPECT_THROW(ds.FieldByName("POWER").SetValue("lots"), DataSetError);
    EXPECT_THROW(ds.Next(), DataSetError);
    ds.FieldByName("NAME").SetValue(QString(30, u'x'));
    EXPECT_EQ(ds.FieldByName("NAME").AsString().size(), 20);
}

TEST_F(DataSetTest, LocateAndBookmarkFindTheRowAfterAReopen)
{
    TDataSet ds;
    OpenStations(ds);
    ASSERT_TRUE(ds.Locate("NAME;POWER", {"Hill", 50}));
    const TBookmark mark = ds.GetBookmark();
    EXPECT_FALSE(ds.Locate("NAME", {"hill"}));
    EXPECT_EQ(ds.RecNo(), 2); // a failed Locate does not move

    db.execute("INSERT INTO STATION (ID, NAME) VALUES (0, \"Zero\")"); // comes first by ID now
    ds.Close();
    ds.Open();
    EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 0);
    ASSERT_TRUE(ds.BookmarkValid(mark));
    ASSERT_TRUE(ds.GotoBookmark(mark));
    EXPECT_EQ(ds.FieldByName("NAME").AsString(), "Hill");
    EXPECT_EQ(ds.RecNo(), 3);

    db.execute("DELETE FROM STATION WHERE ID = 3");
    ds.Refresh();
    EXPECT_FALSE(ds.BookmarkValid(mark));
    EXPECT_FALSE(ds.GotoBookmark(mark));
}

TEST_F(DataSetTest, DetailFollowsMasterAndLookupFieldsShowTheOtherTable)
{
    db.execute("CREATE TABLE RIG (RIGID INTEGER NOT NULL, STATIONID INTEGER, RIG TEXT(20), "
               "CONSTRAINT RIG_PK PRIMARY KEY (RIGID))");
    db.execute("INSERT INTO RIG VALUES (1, 1, \"IC-7300\")");
    db.execute("INSERT INTO RIG VALUES (2, 1, \"FT-817\")");
    db.execute("INSERT INTO RIG VALUES (3, 3, \"KX2\")");
    TDataSet stations;
    OpenStations(stations);
    TDataSet rigs;
    rigs.SetConnection(&db);
    rigs.SetTableName("RIG");
    rigs.SetIndexFieldNames("RIGID");
    rigs.SetMasterSource(&stations, "ID", "STATIONID");
    rigs.AddLookupField("StationName", "STATIONID", &stations, "ID", "NAME");
    rigs.Open();
    EXPECT_EQ(rigs.RecordCount(), 2);
    EXPECT_EQ(rigs.FieldByName("StationName").AsString(), "Home");
    EXPECT_TRUE(rigs.FieldByName("StationName").ReadOnly());

    stations.Next();
    EXPECT_EQ(rigs.RecordCount(), 0);
    stations.Next();
    EXPECT_EQ(rigs.RecordCount(), 1);
    EXPECT_EQ(rigs.FieldByName("RIG").AsString(), "KX2");
    EXPECT_EQ(rigs.FieldByName("StationName").AsString(), "Hill");
}

TEST_F(DataSetTest, QueryWritesThroughItsUpdateTableOnly)
{
    TDataSet ds;
    ds.SetConnection(&db);
    ds.SetSQL("SELECT ID, NAME, POWER * 2 AS DOUBLED FROM STATION WHERE POWER > :p ORDER BY ID", {{"p", 10}});
    ds.SetUpdateTable("STATION");
    ds.Open();
    EXPECT_EQ(ds.RecordCount(), 2);
    EXPECT_EQ(ds.FieldByName("NAME").Size(), 20);
    EXPECT_TRUE(ds.FieldByName("DOUBLED").ReadOnly());
    ds.Last();
    ds.Edit();
    ds.FieldByName("NAME").SetValue("Summit");
    ds.Post();
    EXPECT_EQ(db.scalar("SELECT NAME FROM STATION WHERE ID = 3").toString(), "Summit");
}

TEST(DataSetModel, ReadsOnlyItsFirstBatchUntilScrolled)
{
    QTemporaryDir dir;
    Connection db;
    db.open(dir.filePath("big.mdb"), OpenMode::CreateNew);
    db.execute("CREATE TABLE QSO (NR INTEGER NOT NULL, CALL TEXT(15), CONSTRAINT QSO_PK PRIMARY KEY (NR))");
    db.beginTransaction();
    for (int i = 1; i <= 10000; ++i)
        db.execute("INSERT INTO QSO VALUES (?, ?)",
                   tnk::jet::Params::positional({i, QString("DL%1").arg(i)}));
    db.commit();

    TDataSet ds;
    ds.SetConnection(&db);
    ds.SetTableName("QSO");
    ds.SetIndexFieldNames("NR");
    ds.SetBatchSize(50);
    ds.Open();
    TDataSetModel model(&ds);
    QTableView view;
    view.resize(400, 300);
    view.setModel(&model);
    view.show();

    EXPECT_EQ(ds.FetchedCount(), 50);
    EXPECT_FALSE(ds.AllFetched());
    EXPECT_EQ(model.rowCount(), 50);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "CALL");
    EXPECT_EQ(model.data(model.index(49, 1)).toString(), "DL50");

    view.scrollToBottom();
    EXPECT_GT(ds.FetchedCount(), 50);
    EXPECT_LT(ds.FetchedCount(), 10000);
    EXPECT_EQ(model.rowCount(), ds.FetchedCount());

    // Rows the data set reads for itself join the model too.
    ASSERT_TRUE(ds.Locate("NR", {9999}));
    EXPECT_EQ(model.rowCount(), ds.FetchedCount());
    EXPECT_EQ(model.data(model.index(9998, 1)).toString(), "DL9999");
}

TEST(DataSetModel, ATimeFieldShowsItsTimeWithoutTheDayZeroOfTheOldDatabase)
{
    QTemporaryDir dir;
    Connection db;
    db.open(dir.filePath("times.mdb"), OpenMode::CreateNew);
    db.execute("CREATE TABLE QSO (NR INTEGER NOT NULL, T DATETIME, CONSTRAINT QSO_PK PRIMARY KEY (NR))");
    db.execute("INSERT INTO QSO VALUES (?, ?)",
               tnk::jet::Params::positional({1, QDateTime(QDate(1899, 12, 30), QTime(6, 34))}));
    db.execute("INSERT INTO QSO VALUES (?, ?)",
               tnk::jet::Params::positional({2, QDateTime(QDate(2026, 12, 15), QTime(6, 34))}));
    TDataSet ds;
    ds.SetConnection(&db);
    ds.SetTableName("QSO");
    ds.SetIndexFieldNames("NR");
    ds.Open();
    TDataSetModel model(&ds);
    // Shown in the user's short date and time separator, as every other grid shows them.
    const QLocale before;
    const struct {
        const char *locale, *time, *dateTime;
    } cases[] = {
        {"de_DE", "06:34", "15.12.26 06:34"},
        {"en_GB", "06:34", "15/12/2026 06:34"},
        {"fi_FI", "06.34", "15.12.2026 06.34"},
    };
    for (const auto &c : cases) {
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        EXPECT_EQ(model.data(model.index(0, 1)).toString(), c.time) << c.locale;
        EXPECT_EQ(model.data(model.index(1, 1)).toString(), c.dateTime) << c.locale;
    }
    QLocale::setDefault(before);
}

// A log-sized table read in an order of its own: SeekKey places the row without reading those before it.
class SeekKeyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.open(dir.filePath("seek.mdb"), OpenMode::CreateNew);
        db.execute("CREATE TABLE QSO (NR INTEGER NOT NULL, CALL TEXT(15), BAND TEXT(6), QRG DOUBLE, "
                   "CONSTRAINT QSO_PK PRIMARY KEY (NR))");
        db.execute("CREATE TABLE BANDS (BAND TEXT(6), LOW INTEGER)");
        for (const char *band : {"20m", "40m", "80m"})
            db.execute("INSERT INTO BANDS VALUES (?, 1)", tnk::jet::Params::positional({QString(band)}));
        db.beginTransaction();
        for (int i = 1; i <= kRows; ++i)
            db.execute("INSERT INTO QSO VALUES (?, ?, ?, ?)",
                       tnk::jet::Params::positional({i, QString("DL%1").arg((i * 7919) % kRows),
                                                     QString("%1m").arg(20 << (i % 3)), 14000.5 + i}));
        db.commit();
    }

    // Every row of the statement read in order, the reference for what SeekKey shows.
    std::vector<QVariantList> AllRows(const QString &sql, const tnk::jet::Params &params = {})
    {
        std::vector<QVariantList> rows;
        tnk::jet::Query q = db.query(sql, params);
        while (q.next())
            rows.push_back(q.at(q.currentRow()));
        return rows;
    }

    // The statements that gave a row while `work` ran, as SQLite was given them.
    QStringList StatementsGivingRows(const std::function<void()> &work)
    {
        QStringList gave;
        sqlite3_trace_v2(
            db.handle(), SQLITE_TRACE_ROW,
            [](unsigned, void *context, void *statement, void *) {
                *static_cast<QStringList *>(context)
                    << QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt *>(statement)));
                return 0;
            },
            &gave);
        work();
        sqlite3_trace_v2(db.handle(), 0, nullptr, nullptr);
        return gave;
    }

    void Open(TDataSet &ds, const QString &sql, const tnk::jet::Params &params = {})
    {
        ds.SetConnection(&db);
        ds.SetSQL(sql, params);
        ds.SetBatchSize(20);
        ds.Open();
    }

    static constexpr int kRows = 3000;
    QTemporaryDir dir;
    Connection db;
};

TEST_F(SeekKeyTest, PlacesTheRowByItsKeyAndReadsOthersWhenAskedFor)
{
    const QString sql = "SELECT NR, CALL, BAND, QRG FROM QSO WHERE NR > ? ORDER BY CALL DESC, NR";
    const tnk::jet::Params params = tnk::jet::Params::positional({5});
    const std::vector<QVariantList> all = AllRows(sql, params);
    const int place = 2345;
    const qlonglong wanted = all[place][0].toLongLong();

    TDataSet ds;
    Open(ds, sql, params);
    EXPECT_EQ(ds.CountAllRows(), int(all.size()));
    ASSERT_TRUE(ds.SeekKey("NR", wanted));
    EXPECT_EQ(ds.RecNo(), place);
    EXPECT_EQ(ds.FieldByName("CALL").AsString(), all[place][1].toString());
    EXPECT_EQ(ds.FetchedCount(), int(all.size())); // every row placed, the footer's count
    EXPECT_EQ(ds.CountAllRows(), int(all.size()));
    EXPECT_FALSE(ds.AllFetched());
    EXPECT_TRUE(ds.RowRead(place - 10));
    EXPECT_FALSE(ds.RowRead(1000));                // between the first batch and the place: not read
    EXPECT_EQ(ds.RowValue(1000, 0), all[1000][0]); // the key is known unread
    EXPECT_FALSE(ds.RowRead(1000));
    EXPECT_EQ(ds.RowValue(1000, 1), all[1000][1]); // read when asked for
    EXPECT_TRUE(ds.RowRead(1000));

    // Another key, a Locate by the key, a key that is not there.
    ASSERT_TRUE(ds.SeekKey("NR", all[150][0]));
    EXPECT_EQ(ds.RecNo(), 150);
    ASSERT_TRUE(ds.Locate("NR", {all[2999 - 6][0]}));
    EXPECT_EQ(ds.RecNo(), 2999 - 6);
    EXPECT_FALSE(ds.SeekKey("NR", 4));
    EXPECT_EQ(ds.RecNo(), 2999 - 6);

    // Reading the rest leaves every row as a plain read gives it.
    ds.FetchAll();
    EXPECT_TRUE(ds.AllFetched());
    ASSERT_EQ(ds.FetchedCount(), int(all.size()));
    for (int r = 0; r < ds.FetchedCount(); ++r)
        for (int c = 0; c < 4; ++c)
            ASSERT_EQ(ds.RowValue(r, c), all[size_t(r)][c]) << r << ":" << c;
}

// A joined statement counted and placed by leaner statements of the same rows; one that fails is passed
// over, and SetSQL forgets them.
TEST_F(SeekKeyTest, LeanStatementsCountAndPlaceTheSameRows)
{
    const QString sql = "SELECT QSO.NR, QSO.CALL, BANDS.LOW FROM QSO LEFT JOIN BANDS ON QSO.BAND = BANDS.BAND "
                        "WHERE QSO.NR > ? ORDER BY QSO.CALL DESC, QSO.NR";
    const tnk::jet::Params params = tnk::jet::Params::positional({5});
    const std::vector<QVariantList> all = AllRows(sql, params);
    struct Case {
        const char *what, *count, *keys;
        int counted;
    };
    const Case cases[] = {
        {"lean", "SELECT Count(*) FROM QSO WHERE NR > ?", "SELECT NR FROM QSO WHERE NR > ? ORDER BY CALL DESC, NR",
         int(all.size())},
        {"failing", "SELECT Count(*) FROM QSO WHERE NOPE > ?", "SELECT NR FROM QSO WHERE NOPE > ?", int(all.size())},
        // The caller vouches for the count: a lean count is taken as it comes.
        {"trusted", "SELECT Count(*) FROM QSO WHERE ? IS NOT NULL", "", kRows},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TDataSet ds;
        ds.SetConnection(&db);
        ds.SetSQL(sql, params);
        ds.SetLeanSQL(c.count, c.keys);
        ds.SetBatchSize(20);
        ds.Open();
        EXPECT_EQ(ds.CountAllRows(), c.counted);
        ASSERT_TRUE(ds.SeekKey("NR", all[2000][0]));
        EXPECT_EQ(ds.RecNo(), 2000);
        EXPECT_FALSE(ds.RowRead(1000));
        ds.FetchAll();
        ASSERT_EQ(ds.FetchedCount(), int(all.size()));
        for (int r = 0; r < ds.FetchedCount(); ++r)
            for (int col = 0; col < 3; ++col)
                ASSERT_EQ(ds.RowValue(r, col), all[size_t(r)][col]) << r << ":" << col;
        ds.Close();
        ds.SetSQL(sql, params);
        ds.Open();
        EXPECT_EQ(ds.CountAllRows(), int(all.size()));
    }
}

// With lean keys (one per row) a seek places the rows as far as the wanted one and a little past it; what
// comes after that, however it is reached, gives the rows a plain reading gives, in the same places.
TEST_F(SeekKeyTest, LeanKeysPlaceRowsAsFarAsTheSeekNeedsAndTheRestWhenAskedFor)
{
    const QString sql =
        "SELECT QSO.NR, QSO.CALL, BANDS.LOW FROM QSO LEFT JOIN BANDS ON QSO.BAND = BANDS.BAND "
        "WHERE QSO.NR > ? ORDER BY QSO.CALL DESC, QSO.NR";
    const tnk::jet::Params params = tnk::jet::Params::positional({5});
    const std::vector<QVariantList> all = AllRows(sql, params);
    const int rows = int(all.size());
    const auto key = [&](int row) { return all[size_t(row)][0]; };
    struct Case {
        const char *what;
        std::function<void(TDataSet &)> then;
        int current; // the row current afterwards
    };
    const Case cases[] = {
        {"nothing more", [](TDataSet &) {}, 300},
        {"a row placed already", [&](TDataSet &ds) { EXPECT_TRUE(ds.SeekKey("NR", key(150))); }, 150},
        {"a row past those placed", [&](TDataSet &ds) { EXPECT_TRUE(ds.SeekKey("NR", key(2500))); }, 2500},
        {"the last row", [&](TDataSet &ds) { EXPECT_TRUE(ds.SeekKey("NR", key(rows - 1))); }, rows - 1},
        {"a key not there", [](TDataSet &ds) { EXPECT_FALSE(ds.SeekKey("NR", 3)); }, 300},
        {"a Locate by the key", [&](TDataSet &ds) { EXPECT_TRUE(ds.Locate("NR", {key(2800)})); }, 2800},
        {"a Locate by another field", [&](TDataSet &ds) { EXPECT_TRUE(ds.Locate("CALL", {all[2700][1]})); },
         2700},
        {"Last", [](TDataSet &ds) { ds.Last(); }, rows - 1},
        {"a move past those placed", [](TDataSet &ds) { EXPECT_TRUE(ds.MoveTo(1900)); }, 1900},
        {"a view scrolled to the end",
         [](TDataSet &ds) {
             while (!ds.AllFetched() && ds.FetchMore() > 0) {
             }
         },
         300},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TDataSet ds;
        ds.SetConnection(&db);
        ds.SetSQL(sql, params);
        ds.SetLeanSQL("SELECT Count(*) FROM QSO WHERE NR > ?",
                      "SELECT NR FROM QSO WHERE NR > ? ORDER BY CALL DESC, NR");
        ds.SetBatchSize(20);
        ds.Open();
        int placed = 0;
        QObject::connect(&ds, &TDataSet::RowsFetched, [&](int first, int last) {
            EXPECT_EQ(first, placed); // rows come after each other, each once
            placed = last + 1;
        });
        placed = ds.FetchedCount();
        ASSERT_TRUE(ds.SeekKey("NR", key(300)));
        EXPECT_EQ(ds.RecNo(), 300);
        EXPECT_LT(ds.FetchedCount(), rows / 2); // not every key read
        EXPECT_GT(ds.FetchedCount(), 300 + 100);
        EXPECT_FALSE(ds.RowRead(30)); // between the first batch and the rows around the place
        EXPECT_EQ(ds.CountAllRows(), rows);
        c.then(ds);
        EXPECT_EQ(ds.RecNo(), c.current);
        EXPECT_EQ(ds.FieldByName("NR").Value(), key(c.current));
        EXPECT_EQ(ds.CountAllRows(), rows);
        ds.FetchAll();
        ASSERT_EQ(ds.FetchedCount(), rows);
        EXPECT_EQ(placed, rows);
        for (int r = 0; r < rows; ++r)
            for (int col = 0; col < 3; ++col)
                ASSERT_EQ(ds.RowValue(r, col), all[size_t(r)][col]) << r << ":" << col;
    }
}

// Rows placed by a count of those before them (a lean order) are the rows a plain reading gives, in the
// same places, however they are reached from the placed row: ties in the first terms, nulls at either
// end of an ascending or descending term, texts alike but for case, a condition that keeps few rows; so
// are the rows placed before the placed row's two screens by every way that places them.
TEST_F(SeekKeyTest, CountedPlacesGiveTheRowsOfAPlainReadingFromEveryPlace)
{
    db.execute("CREATE TABLE ORD (NR INTEGER NOT NULL, CALL TEXT(15), D DOUBLE, CONSTRAINT ORD_PK PRIMARY "
               "KEY (NR))");
    db.execute("CREATE INDEX ORD_CALL ON ORD (CALL)");
    db.execute("CREATE INDEX ORD_D ON ORD (D)");
    db.beginTransaction();
    const int rows = 1500;
    for (int i = 1; i <= rows; ++i) {
        // Calls repeat in both cases ("dl7" and "DL7" are alike), every 13th has none; dates tie in
        // threes, every 17th has none.
        const QVariant call =
            i % 13 == 0 ? QVariant() : QVariant(QString(i % 2 ? "dl%1" : "DL%1").arg(i % 40));
        const QVariant day = i % 17 == 0 ? QVariant() : QVariant(40000.5 + (i * 7 % 500) / 3);
        db.execute("INSERT INTO ORD VALUES (?, ?, ?)", tnk::jet::Params::positional({i, call, day}));
    }
    db.commit();

    const auto termsOf = [](const QString &order) {
        std::vector<std::pair<QString, bool>> terms;
        for (QString t : order.split(',')) {
            t = t.trimmed();
            const bool desc = t.endsWith(" DESC");
            terms.emplace_back(desc ? t.chopped(5) : t, desc);
        }
        return terms;
    };
    const char *orders[] = {"CALL, D DESC, NR", "D DESC, CALL DESC, NR DESC", "D, NR", "CALL DESC, NR"};
    const char *conditions[] = {"", "D > 40100 OR CALL = 'dl3'", "NR < 0"};
    for (const char *order : orders)
        for (const char *condition : conditions) {
            SCOPED_TRACE(std::string(order) + " | " + condition);
            const QString where = *condition ? QString(" WHERE ") + condition : QString();
            const QString sql = "SELECT NR, CALL, D FROM ORD" + where + " ORDER BY " + order;
            const std::vector<QVariantList> all = AllRows(sql);
            const int total = int(all.size());
            const auto make = [&](TDataSet &ds) {
                ds.SetConnection(&db);
                ds.SetSQL(sql);
                // Keys that do not read: only a count places a row without reading those before it.
                ds.SetLeanSQL("SELECT Count(*) FROM ORD" + where, "SELECT NR FROM NOPE");
                ds.SetLeanOrder({"FROM ORD", condition, "NR", "NR", termsOf(order)});
                ds.SetBatchSize(20);
                ds.Open();
            };
            // Row r of the data set against row r + head of the plain reading.
            const auto same = [&](TDataSet &ds, int r, int head = 0) {
                for (int c = 0; c < 3; ++c)
                    if (ds.RowValue(r, c) != all[size_t(r + head)][c])
                        return false;
                return true;
            };
            // Not in the result: nothing is placed.
            {
                TDataSet ds;
                make(ds);
                const int before = ds.FetchedCount();
                EXPECT_FALSE(ds.SeekKey("NR", 1 + rows));
                EXPECT_EQ(ds.FetchedCount(), before);
                if (total > 0 && total < rows) {
                    qlonglong dropped = 1;
                    while (std::any_of(all.begin(), all.end(),
                                       [&](const QVariantList &r) { return r[0] == dropped; }))
                        ++dropped;
                    EXPECT_FALSE(ds.SeekKey("NR", dropped));
                    EXPECT_EQ(ds.RecNo(), 0);
                }
            }
            if (total == 0)
                continue;
            // The rows before the two screens above the place are placed only when something needs the
            // result's own places; until then rows count from the first placed one. Each way of placing
            // them in turn.
            struct Way {
                const char *how;
                std::function<void(TDataSet &)> placeHead;
                std::function<int(int place, int head)> current; // the row current after it
            };
            const auto stays = [](int place, int) { return place; };
            const Way heads[] = {
                {"scrolled up past the first", [](TDataSet &ds) { ds.MoveTo(0), ds.Prior(); },
                 [](int, int head) { return head - 1; }},
                {"First", [](TDataSet &ds) { ds.First(); }, [](int, int) { return 0; }},
                {"Locate", [&](TDataSet &ds) { ds.Locate("CALL", {all.front()[1]}); },
                 [](int, int) { return 0; }},
                {"RecordCount", [](TDataSet &ds) { ds.RecordCount(); }, stays},
                {"scrolled to the end",
                 [](TDataSet &ds) {
                     while (ds.FetchMore() > 0) {
                     }
                 },
                 stays},
                {"PlaceHead", [](TDataSet &ds) { ds.PlaceHead(); }, stays},
                {"placed a few at a time before the first",
                 [](TDataSet &ds) {
                     for (int steps = 0; ds.HeadPending() && steps < 1000; ++steps)
                         ds.PlaceBefore(23);
                 },
                 stays},
            };
            int tried = 0;
            constexpr int before = TDataSet::kPlacedBefore, after = TDataSet::kPlacedAfter;
            for (const int place : {total - 1, total / 2, total * 2 / 3, total * 7 / 8, 21, total / 3 + 1, 0,
                                    before - 1, before, before + 1, total - after - 1, total - after - 2}) {
                if (place < 0 || place >= total)
                    continue;
                const Way &way = heads[size_t(tried++) % std::size(heads)];
                SCOPED_TRACE(std::to_string(place) + " " + way.how);
                TDataSet ds;
                make(ds);
                int prepended = 0;
                QObject::connect(&ds, &TDataSet::RowsPrepended, [&](int count) { prepended += count; });
                ASSERT_TRUE(ds.SeekKey("NR", all[size_t(place)][0]));
                // A screen above the place is placed; no row before it is counted.
                const int head = place - std::min(place, before);
                ASSERT_EQ(ds.HeadPending(), head > 0);
                ASSERT_EQ(ds.RecNo(), place - head);
                EXPECT_EQ(ds.RowsBefore(), head);
                EXPECT_EQ(ds.FieldByName("NR").Value(), all[size_t(place)][0]);
                EXPECT_EQ(ds.CountAllRows(), total);
                for (int r = 0; r < ds.FetchedCount(); ++r)
                    ASSERT_TRUE(same(ds, r, head)) << r;
                if (head > 0) {
                    way.placeHead(ds);
                    EXPECT_FALSE(ds.HeadPending());
                    EXPECT_EQ(prepended, head);
                    const int current = way.current(place, head);
                    ASSERT_EQ(ds.RecNo(), current);
                    EXPECT_EQ(ds.FieldByName("NR").Value(), all[size_t(current)][0]);
                    ASSERT_TRUE(ds.SeekKey("NR", all[size_t(place)][0]));
                }
                ASSERT_EQ(ds.RecNo(), place);
                if (place > 300 && !ds.AllFetched()) {
                    EXPECT_FALSE(ds.RowRead(place - 200));
                }
                EXPECT_EQ(ds.CountAllRows(), total);
                // Scrolled up to the first row, then down past the place to the last.
                for (int r = place; r >= 0; --r)
                    ASSERT_TRUE(same(ds, r, 0)) << r;
                for (int r = place; r < total; ++r) {
                    if (r >= ds.FetchedCount()) {
                        ASSERT_GT(ds.FetchMore(), 0);
                    }
                    ASSERT_TRUE(same(ds, r, 0)) << r;
                }
                EXPECT_EQ(ds.FetchMore(), 0);
                EXPECT_EQ(ds.FetchedCount(), total);
                EXPECT_TRUE(ds.AllFetched());
            }
            // A scroll bar moved far from the rows placed: the rows around the place it stands for are
            // placed, counted from the result's first, those between neither placed nor read; the
            // rows before and after them come as the view goes on.
            for (const int place : {total / 2, total - 1, 0, before, before + 1, total - after - 2}) {
                if (place < 0 || place >= total)
                    continue;
                SCOPED_TRACE("placed around " + std::to_string(place));
                TDataSet ds;
                make(ds);
                ds.Next();
                int reset = 0;
                QObject::connect(&ds, &TDataSet::DataSetReset, [&] { ++reset; });
                ASSERT_TRUE(ds.PlaceAround(place));
                EXPECT_EQ(reset, 1);
                const int head = place - std::min(place, before);
                ASSERT_EQ(ds.HeadPending(), head > 0);
                EXPECT_EQ(ds.RowsBefore(), head);
                EXPECT_EQ(ds.KnownRowCount(), total);
                ASSERT_EQ(ds.RecNo(), place - head);
                EXPECT_EQ(ds.FieldByName("NR").Value(), all[size_t(place)][0]);
                EXPECT_LE(ds.FetchedCount(), before + 1 + after);
                for (int r = 0; r < ds.FetchedCount(); ++r)
                    ASSERT_TRUE(same(ds, r, head)) << r;
                while (ds.HeadPending())
                    ASSERT_GT(ds.PlaceBefore(std::max(1, head / 3)), 0);
                ASSERT_EQ(ds.RecNo(), place);
                if (head > 300) {
                    EXPECT_FALSE(ds.RowRead(head / 2)); // placed, read when shown
                }
                for (int r = 0; r < total; ++r) {
                    if (r >= ds.FetchedCount()) {
                        ASSERT_GT(ds.FetchMore(), 0);
                    }
                    ASSERT_TRUE(same(ds, r, 0)) << r;
                }
                EXPECT_EQ(ds.KnownRowCount(), total);
            }
            // Ctrl+End from a placed row, then Ctrl+Home, another key before the place and all rows.
            TDataSet ds;
            make(ds);
            ASSERT_TRUE(ds.SeekKey("NR", all[size_t(total / 2)][0]));
            ds.Last();
            ASSERT_EQ(ds.RecNo(), total - 1);
            EXPECT_EQ(ds.FieldByName("NR").Value(), all.back()[0]);
            EXPECT_TRUE(same(ds, total - 1));
            ds.First();
            EXPECT_EQ(ds.FieldByName("NR").Value(), all.front()[0]);
            ASSERT_TRUE(ds.SeekKey("NR", all[size_t(total / 4)][0]));
            EXPECT_EQ(ds.RecNo(), total / 4);
            ASSERT_TRUE(ds.SeekKey("NR", all[size_t(total * 3 / 4)][0]));
            EXPECT_EQ(ds.RecNo(), total * 3 / 4);
            ds.FetchAll();
            ASSERT_EQ(ds.FetchedCount(), total);
            for (int r = 0; r < total; ++r)
                ASSERT_TRUE(same(ds, r)) << r;
        }
}

// The rows before those placed around a sought row are counted from the nearer end of the result:
// before them, or after the last placed and taken from the whole, a count stopping where a count from
// the other end would have done. Orders led by a column and by an expression, rows sought near either end
// and amid; the count is the number of rows the head then places.
TEST_F(SeekKeyTest, RowsBeforeThePlacedOnesAreCountedFromTheNearerEnd)
{
    db.beginTransaction();
    for (int i = kRows + 1; i <= 12000; ++i) // more rows than a count from one end goes before it stops
        db.execute("INSERT INTO QSO VALUES (?, ?, ?, ?)",
                   tnk::jet::Params::positional({i, QString("DL%1").arg(i % 977), "20m", 14000.5 + i % 311}));
    db.commit();
    const std::pair<const char *, std::vector<std::pair<QString, bool>>> orders[] = {
        {"CALL, NR", {{"CALL", false}, {"NR", false}}},
        {"Int(QRG / 7) DESC, NR", {{"Int(QRG / 7)", true}, {"NR", false}}},
    };
    for (const auto &[order, terms] : orders) {
        const QString sql = QString("SELECT NR, CALL, QRG FROM QSO ORDER BY ") + order;
        const std::vector<QVariantList> all = AllRows(sql);
        const int total = int(all.size());
        for (const int place : {TDataSet::kPlacedBefore + 5, total / 3, total / 2, total - 200, total - 1}) {
            SCOPED_TRACE(std::string(order) + " at " + std::to_string(place));
            TDataSet ds;
            ds.SetConnection(&db);
            ds.SetSQL(sql);
            ds.SetLeanSQL("SELECT Count(*) FROM QSO", {});
            ds.SetLeanOrder({"FROM QSO", "", "NR", "NR", terms});
            ds.SetBatchSize(20);
            ds.Open();
            int prepended = 0;
            QObject::connect(&ds, &TDataSet::RowsPrepended, [&](int count) { prepended += count; });
            ASSERT_TRUE(ds.SeekKey("NR", all[size_t(place)][0]));
            ASSERT_TRUE(ds.HeadPending());
            const int head = place - TDataSet::kPlacedBefore;
            EXPECT_EQ(ds.RowsBefore(), head);
            EXPECT_EQ(ds.KnownRowCount(), total);
            ds.PlaceHead();
            EXPECT_EQ(prepended, head);
            EXPECT_EQ(ds.RecNo(), place);
            EXPECT_EQ(ds.FieldByName("NR").Value(), all[size_t(place)][0]);
        }
    }
}

// The log changed while the rows before the placed ones wait: once placed, the rows are those a plain
// reading gives now, with no warning on the way.
TEST_F(SeekKeyTest, RowsPlacedBeforeTheFirstAfterTheLogChangedAreThoseOfAPlainReading)
{
    const QString sql = "SELECT NR, CALL, BAND FROM QSO ORDER BY CALL, NR";
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
            if (type != QtDebugMsg)
                warnings << text;
        });
    const std::vector<QVariantList> before = AllRows(sql);
    const qlonglong sought = before[1500][0].toLongLong();
    const qlonglong anchor = before[size_t(1500 - TDataSet::kPlacedBefore)][0].toLongLong(); // the first placed
    const std::pair<const char *, std::function<void()>> changes[] = {
        {"rows added before the first placed",
         [&] {
             for (int i = 1; i <= 5; ++i)
                 db.execute("INSERT INTO QSO VALUES (?, 'AA1A', '20m', 14000)",
                            tnk::jet::Params::positional({5000 + i}));
         }},
        {"rows deleted before it",
         [&] {
             db.execute("DELETE FROM QSO WHERE NR IN (?, ?)",
                        tnk::jet::Params::positional({before[3][0], before[900][0]}));
         }},
        {"the first placed row deleted",
         [&] { db.execute("DELETE FROM QSO WHERE NR = ?", tnk::jet::Params::positional({anchor})); }},
    };
    for (const auto &[what, change] : changes) {
        SCOPED_TRACE(what);
        db.beginTransaction();
        TDataSet ds;
        ds.SetConnection(&db);
        ds.SetSQL(sql);
        ds.SetLeanOrder({"FROM QSO", "", "NR", "NR", {{"CALL", false}, {"NR", false}}});
        ds.SetBatchSize(20);
        ds.Open();
        ASSERT_TRUE(ds.SeekKey("NR", sought));
        ASSERT_TRUE(ds.HeadPending());
        change();
        const std::vector<QVariantList> now = AllRows(sql);
        ds.PlaceHead();
        EXPECT_FALSE(ds.HeadPending());
        EXPECT_EQ(ds.FieldByName("NR").Value(), sought);
        EXPECT_EQ(ds.RecNo(), std::find_if(now.begin(), now.end(), [&](const QVariantList &r) {
                                  return r[0] == sought;
                              }) - now.begin());
        ds.FetchAll();
        ASSERT_EQ(ds.FetchedCount(), int(now.size()));
        for (int r = 0; r < int(now.size()); ++r)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(ds.RowValue(r, c), now[size_t(r)][c]) << r << ":" << c;
        db.rollback();
    }
    qInstallMessageHandler(previous);
    EXPECT_EQ(warnings, QStringList());
}

// Opened at a key: with a lean order the key's row is current and a screen above it placed, the
// statement's first rows never read; without one, as Open and SeekKey. A key outside the result leaves
// the data set as Open does.
TEST_F(SeekKeyTest, OpenAtPlacesTheKeysRowWithoutReadingTheFirstRows)
{
    const QString sql = "SELECT NR, CALL, BAND FROM QSO WHERE NR > 5 ORDER BY CALL, NR";
    const std::vector<QVariantList> all = AllRows(sql);
    const int total = int(all.size());
    constexpr int before = TDataSet::kPlacedBefore;
    const auto make = [&](TDataSet &ds, bool lean) {
        ds.SetConnection(&db);
        ds.SetSQL(sql);
        if (lean)
            ds.SetLeanOrder({"FROM QSO", "NR > 5", "NR", "NR", {{"CALL", false}, {"NR", false}}});
        ds.SetBatchSize(20);
    };
    // Row r of the data set against row r + head of the plain reading.
    const auto sameAsPlain = [&](TDataSet &ds, int head) {
        for (int r = 0; r < ds.FetchedCount(); ++r)
            for (int c = 0; c < 3; ++c)
                if (ds.RowValue(r, c) != all[size_t(r + head)][c])
                    return false;
        return true;
    };
    for (const bool lean : {true, false})
        for (const int place : {total / 2, before + 1, before, before - 1, 5, 0, total - 1}) {
            SCOPED_TRACE(std::string(lean ? "lean " : "plain ") + std::to_string(place));
            TDataSet ds;
            make(ds, lean);
            bool found = false;
            const QStringList gaveRows =
                StatementsGivingRows([&] { found = ds.OpenAt("NR", all[size_t(place)][0].toLongLong()); });
            ASSERT_TRUE(found);
            EXPECT_EQ(gaveRows.contains(sql), !lean); // with a lean order the statement is not stepped
            EXPECT_EQ(ds.FieldByName("NR").Value(), all[size_t(place)][0]);
            const int head = lean ? place - std::min(place, before) : 0;
            ASSERT_EQ(ds.HeadPending(), head > 0);
            ASSERT_EQ(ds.RecNo(), place - head);
            if (head > 0) {
                EXPECT_LE(ds.FetchedCount(), before + 1 + TDataSet::kPlacedAfter);
                ASSERT_TRUE(sameAsPlain(ds, head));
                ds.PlaceHead();
                EXPECT_FALSE(ds.HeadPending());
                EXPECT_EQ(ds.RecNo(), place);
                EXPECT_FALSE(ds.RowRead(0)); // the statement's first batch was never read
            }
            EXPECT_EQ(ds.CountAllRows(), total);
            ds.FetchAll();
            ASSERT_EQ(ds.FetchedCount(), total);
            ASSERT_TRUE(sameAsPlain(ds, 0));
            EXPECT_EQ(ds.RecNo(), place);
        }
    // 3 is a key of the table the condition leaves out, 9999 of none.
    for (const bool lean : {true, false})
        for (const qint64 missing : {3, 9999}) {
            SCOPED_TRACE(std::string(lean ? "lean " : "plain ") + std::to_string(missing));
            TDataSet ds;
            make(ds, lean);
            EXPECT_FALSE(ds.OpenAt("NR", missing));
            ASSERT_TRUE(ds.Active());
            EXPECT_FALSE(ds.HeadPending());
            EXPECT_EQ(ds.RecNo(), 0);
            EXPECT_EQ(ds.FieldByName("NR").Value(), all[0][0]);
            EXPECT_EQ(ds.CountAllRows(), total);
        }
}

// Rows read by their keys come from the statement without its order, with the statement's parameters,
// and land where the ordered statement has them.
TEST_F(SeekKeyTest, RowsReadByKeyComeFromTheUnorderedStatement)
{
    const QString unordered = "SELECT NR, CALL, BAND FROM QSO WHERE NR > ?";
    const QString sql = unordered + " ORDER BY CALL DESC, NR";
    const tnk::jet::Params params = tnk::jet::Params::positional({5});
    const std::vector<QVariantList> all = AllRows(sql, params);
    const int place = int(all.size()) / 2;
    TDataSet ds;
    ds.SetConnection(&db);
    ds.SetSQL(sql, params);
    ds.SetLeanSQL({}, {}, unordered);
    ds.SetLeanOrder({"FROM QSO", "NR > ?", "NR", "NR", {{"CALL", true}, {"NR", false}}});
    ds.SetBatchSize(20);
    bool found = false;
    const QStringList gaveRows = StatementsGivingRows([&] {
        found = ds.OpenAt("NR", all[size_t(place)][0].toLongLong());
        ds.PlaceHead();
    });
    ASSERT_TRUE(found);
    EXPECT_EQ(ds.RecNo(), place);
    const auto byKey = [&](const QString &inner) {
        return std::any_of(gaveRows.begin(), gaveRows.end(), [&](const QString &s) {
            return s.startsWith("SELECT * FROM (" + inner + ") WHERE");
        });
    };
    EXPECT_TRUE(byKey(unordered)) << gaveRows.join('\n').toStdString();
    EXPECT_FALSE(byKey(sql));
    for (int r = 0; r < ds.FetchedCount(); ++r) {
        if (ds.RowRead(r)) {
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(ds.RowValue(r, c), all[size_t(r)][c]) << r << ":" << c;
        }
    }
    ds.FetchAll();
    ASSERT_EQ(ds.FetchedCount(), int(all.size()));
    for (int r = 0; r < ds.FetchedCount(); ++r)
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(ds.RowValue(r, c), all[size_t(r)][c]) << r << ":" << c;
}

// A count kept from an earlier open is never stale: the rows in another order count alike, and after
// every write, this connection's or another's, committed or rolled back, the count is the new one. A
// count that reads the clock is counted again.
TEST_F(SeekKeyTest, ACountKeptAcrossOpensIsNeverStale)
{
    Connection other;
    other.open(dir.filePath("seek.mdb"), OpenMode::OpenExisting);
    const tnk::jet::Params params = tnk::jet::Params::positional({5});
    const auto expected = [&] { return db.scalar("SELECT Count(*) FROM QSO WHERE NR > 5").toInt(); };
    const auto own = [&](const QString &sql) { return [&db = db, sql] { db.execute(sql); }; };
    const std::pair<const char *, std::function<void()>> steps[] = {
        {"another order", [] {}},
        {"a row added", own("INSERT INTO QSO VALUES (5001, 'AA1A', '20m', 14000)")},
        {"a row deleted", own("DELETE FROM QSO WHERE NR = 100")},
        {"a row added by another connection",
         [&] { other.execute("INSERT INTO QSO VALUES (5002, 'AA1B', '20m', 14000)"); }},
        {"rows deleted by another connection", [&] { other.execute("DELETE FROM QSO WHERE NR < 20"); }},
        {"a row added in a transaction",
         [&] {
             db.beginTransaction();
             db.execute("INSERT INTO QSO VALUES (5003, 'AA1C', '20m', 14000)");
         }},
        {"the transaction rolled back", [&] { db.rollback(); }},
    };
    const char *counts[] = {"SELECT Count(*) FROM QSO WHERE NR > ?",
                            "SELECT Count(*) FROM QSO WHERE NR > ? AND Year(Date()) > 2000"};
    TDataSet sets[std::size(counts)];
    int n = 0;
    for (const auto &[what, change] : steps) {
        SCOPED_TRACE(what);
        for (TDataSet &ds : sets)
            ds.Close(); // an open statement would keep the other connection from writing
        change();
        const QString order = n++ % 2 ? "CALL DESC, NR" : "BAND, NR DESC";
        for (size_t i = 0; i < std::size(counts); ++i) {
            SCOPED_TRACE(counts[i]);
            TDataSet &ds = sets[i];
            ds.SetConnection(&db);
            ds.SetBatchSize(20);
            ds.SetSQL("SELECT NR, CALL FROM QSO WHERE NR > ? ORDER BY " + order, params);
            ds.SetLeanSQL(counts[i], "SELECT NR FROM QSO WHERE NR > ? ORDER BY " + order);
            ds.Open();
            EXPECT_EQ(ds.CountAllRows(), expected());
        }
    }
}

TEST_F(SeekKeyTest, KeysThatNameMoreThanOneRowAndOtherFieldsAreFoundByReading)
{
    // A join repeats every QSO: its number does not name one row.
    const QString sql =
        "SELECT QSO.NR, QSO.CALL, BANDS.BAND FROM QSO, BANDS ORDER BY QSO.NR DESC, BANDS.BAND";
    const std::vector<QVariantList> all = AllRows(sql);
    TDataSet ds;
    Open(ds, sql);
    ASSERT_TRUE(ds.SeekKey("NR", 1500));
    EXPECT_EQ(ds.RecNo(), (kRows - 1500) * 3);
    EXPECT_EQ(ds.FetchedCount(), ds.RecNo() + ds.BatchSize() - ds.RecNo() % ds.BatchSize());

    TDataSet other;
    Open(other, "SELECT NR, CALL FROM QSO ORDER BY NR");
    ASSERT_TRUE(other.SeekKey("NR", 2500));
    ASSERT_TRUE(other.Locate("CALL", {all[0][1]})); // a search through the rows reads them
    EXPECT_EQ(other.FieldByName("NR").AsInteger(), all[0][0].toLongLong());
    EXPECT_TRUE(other.AllFetched());
    EXPECT_FALSE(other.SeekKey("CALL", "nobody"));
}

} // namespace

// Every Jet type read each way a data set reads rows: straight from the first row, placed by a key and
// read around it in any order, and loaded whole after a seek. Each value comes back as the Jet layer's
// own reading gives it (a date field as its date and time), whatever the rows are kept as: texts that
// repeat and texts that never do, empty and null texts, a memo longer than the short texts' blocks,
// integers that outgrow four bytes after negative ones, a column that is null in its first rows.
TEST(DataSetValues, EveryJetTypeComesBackAlikeReadStraightPlacedOrLoadedWhole)
{
    QTemporaryDir dir;
    Connection db;
    db.open(dir.filePath("types.mdb"), OpenMode::CreateNew);
    db.execute("CREATE TABLE V (NR INTEGER NOT NULL, T TEXT(20), U TEXT(30), M MEMO, B BYTE, S SMALLINT, "
               "I INTEGER, F SINGLE, D DOUBLE, C CURRENCY, DT DATETIME, Y YESNO, LATE TEXT(10), "
               "CONSTRAINT V_PK PRIMARY KEY (NR))");
    constexpr int kRows = 3000;
    const QString memo = QString("Grüße aus Köln, 73! ").repeated(1200);
    db.beginTransaction();
    for (int i = 1; i <= kRows; ++i) {
        const QVariant t = i % 7 == 0    ? QVariant()
                           : i % 11 == 0 ? QVariant(QString(""))
                                         : QVariant(QString("Band%1").arg(i % 20));
        const QVariant u = QString("DL%1Ä").arg(i % 500 == 0 ? 1 : i);
        const QVariant m = i % 1000 == 1 ? QVariant(memo + QString::number(i))
                           : i == 2      ? QVariant(QString(""))
                                         : QVariant();
        const qint64 integer = i == 3 ? qint64(INT32_MIN) : i - 1250;
        db.execute("INSERT INTO V VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                   tnk::jet::Params::positional(
                       {i, t, u, m, i % 256, -i, qlonglong(integer), i / 8.0, i * 0.25, i * 1.25,
                        QDateTime(QDate(2020, 1, 1).addDays(i), QTime(i % 24, i % 60)), i % 2 == 0,
                        i >= 2000 ? QVariant(QString("late")) : QVariant()}));
    }
    db.commit();
    // Beyond the type's range as a sum or a count of a query gives it.
    db.executeNative("UPDATE V SET I = 1099511627776 - NR WHERE NR >= 2500");
    // The ends of eight bytes, after numbers of one byte; reals past whole ones and far from them.
    db.executeNative("UPDATE V SET I = 9223372036854775807, D = 1e300 WHERE NR = 2700");
    db.executeNative("UPDATE V SET I = -9223372036854775808, D = -0.1 WHERE NR = 2701");
    db.executeNative("UPDATE V SET B = 0, D = 9007199254740993.0 WHERE NR = 2702");

    const QString sql = "SELECT NR, T, U, M, B, S, I, F, D, C, DT, Y, LATE FROM V ORDER BY NR";
    std::vector<QVariantList> plain;
    for (tnk::jet::Query q = db.query(sql); q.next();) {
        QVariantList row = q.at(q.currentRow());
        if (IsNumericValue(row[10]))
            row[10] = tnk::jet::fromJetDate(row[10].toDouble());
        plain.push_back(row);
    }
    ASSERT_EQ(int(plain.size()), kRows);
    // A few rows as written, so that the plain reading is not the only word.
    const auto rowOf = [](int nr) { return nr - 1; };
    EXPECT_EQ(plain[size_t(rowOf(4))][1], QVariant(QString("Band4")));
    EXPECT_EQ(plain[size_t(rowOf(2))][3], QVariant(QString("")));
    EXPECT_TRUE(plain[size_t(rowOf(3))][3].isNull());
    EXPECT_EQ(plain[size_t(rowOf(3))][6], QVariant(qlonglong(INT32_MIN)));
    EXPECT_EQ(plain[size_t(rowOf(2600))][6], QVariant(qlonglong((qint64(1) << 40) - 2600)));
    EXPECT_EQ(plain[size_t(rowOf(8))][8], QVariant(2.0));
    EXPECT_EQ(plain[size_t(rowOf(8))][10], QVariant(QDateTime(QDate(2020, 1, 9), QTime(8, 8))));
    EXPECT_EQ(plain[size_t(rowOf(2700))][6], QVariant(qlonglong(INT64_MAX)));
    EXPECT_EQ(plain[size_t(rowOf(2701))][6], QVariant(qlonglong(INT64_MIN)));
    EXPECT_EQ(plain[size_t(rowOf(2701))][8], QVariant(-0.1));

    const auto expectPlain = [&](const TDataSet &ds, int row, const char *how) {
        for (int f = 0; f < ds.FieldCount(); ++f) {
            const QVariant v = ds.RowValue(row, f);
            const QVariant &want = plain[size_t(row)][f];
            ASSERT_EQ(v.typeId(), want.typeId()) << how << " row " << row << " field " << f;
            ASSERT_EQ(v, want) << how << " row " << row << " field " << f;
            ASSERT_EQ(v.isNull(), want.isNull()) << how << " row " << row << " field " << f;
        }
    };
    const auto open = [&](TDataSet &ds) {
        ds.SetConnection(&db);
        ds.SetSQL(sql);
        ds.SetBatchSize(50);
        ds.Open();
    };

    TDataSet straight;
    open(straight);
    straight.FetchAll();
    ASSERT_EQ(straight.FetchedCount(), kRows);
    for (int r = 0; r < kRows; ++r)
        expectPlain(straight, r, "straight");

    // Rows read around the place, then the others as they are asked for, far ones first.
    TDataSet placed;
    open(placed);
    ASSERT_TRUE(placed.SeekKey("NR", qlonglong(1234)));
    ASSERT_EQ(placed.RecNo(), rowOf(1234));
    ASSERT_EQ(placed.FetchedCount(), kRows);
    for (int i = 0; i < kRows; ++i)
        expectPlain(placed, (i * 1237) % kRows, "placed");

    TDataSet whole;
    open(whole);
    ASSERT_TRUE(whole.SeekKey("NR", qlonglong(77)));
    whole.FetchAll();
    ASSERT_TRUE(whole.AllFetched());
    for (int r = 0; r < kRows; ++r)
        expectPlain(whole, r, "loaded whole");
}
