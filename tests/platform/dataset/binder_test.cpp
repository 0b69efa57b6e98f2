#include "platform/dataset/widgets/binder.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <gtest/gtest.h>

using namespace tnk::dataset;
using tnk::jet::Connection;

namespace {

// Types as the operator does: one key press per character into the control's selection.
void keyClicks(QWidget *target, const QString &text)
{
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &press);
    }
}

class BinderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.open(dir.filePath("b.mdb"), tnk::jet::OpenMode::CreateNew);
        db.execute("CREATE TABLE ADDR (ADDRID INTEGER NOT NULL, ADD_NAME TEXT(20), CONSTRAINT A_PK PRIMARY "
                   "KEY (ADDRID))");
        db.execute("INSERT INTO ADDR VALUES (0, \"Home_Addr\")");
        db.execute("INSERT INTO ADDR VALUES (4, \"Club\")");
        db.execute("CREATE TABLE QTH (ID INTEGER NOT NULL, STATION TEXT(20), CALL TEXT(20), ADDRID INTEGER, "
                   "LOTW YESNO, START DATETIME, CONSTRAINT Q_PK PRIMARY KEY (ID))");
        db.execute("INSERT INTO QTH VALUES (1, \"Home\", \"DL1ABC\", 0, 0, #05/01/2024 10:15:00#)");
        qths.SetConnection(&db);
        qths.SetTableName("QTH");
        qths.Open();
        addresses.SetConnection(&db);
        addresses.SetTableName("ADDR");
        addresses.SetIndexFieldNames("ADD_NAME");
        addresses.Open();
    }

    QTemporaryDir dir;
    Connection db;
    TDataSet qths;
    TDataSet addresses;
};

TEST_F(BinderTest, TypingEditsTheFieldWithinItsSize)
{
    QLineEdit station;
    QLineEdit call;
    TDataBinder binder(&qths);
    binder.BindEdit(&station, "STATION");
    binder.BindEdit(&call, "CALL", true);
    EXPECT_EQ(station.text(), "Home");
    EXPECT_EQ(station.maxLength(), 20);
    EXPECT_EQ(station.property("DataField").toString(), "STATION");
    EXPECT_EQ(station.property("DataSource").value<QObject *>(), &qths);

    station.selectAll();
    keyClicks(&station, "A very long QTH name that does not fit");
    EXPECT_EQ(qths.State(), DataSetState::Edit);
    EXPECT_EQ(station.text(), "A very long QTH name");
    call.selectAll();
    keyClicks(&call, "dl2xyz/p");
    EXPECT_EQ(call.text(), "DL2XYZ/P");
    qths.Post();
    EXPECT_EQ(db.scalar("SELECT STATION FROM QTH").toString(), "A very long QTH name");
    EXPECT_EQ(db.scalar("SELECT CALL FROM QTH").toString(), "DL2XYZ/P");
}

TEST_F(BinderTest, LookupCheckAndDateBoxesWriteTheirFields)
{
    QComboBox address;
    QCheckBox lotw;
    QDateEdit startDate;
    QTimeEdit startTime;
    TDataBinder binder(&qths);
    binder.BindLookup(&address, "ADDRID", &addresses, "ADDRID", "ADD_NAME");
    binder.BindCheck(&lotw, "LOTW");
    binder.BindDateTime(&startDate, "START");
    binder.BindDateTime(&startTime, "START");
    ASSERT_EQ(address.count(), 2);
    EXPECT_EQ(address.currentText(), "Home_Addr");
    EXPECT_EQ(startTime.time(), QTime(10, 15));

    address.setCurrentIndex(0); // "Club" comes first by name
    emit address.activated(0);
    lotw.click();
    EXPECT_EQ(qths.State(), DataSetState::Edit);
    startDate.setDate(QDate(2024, 6, 2));
    qths.Post();
    EXPECT_EQ(db.scalar("SELECT ADDRID FROM QTH").toInt(), 4);
    EXPECT_EQ(db.scalar("SELECT LOTW FROM QTH").toInt(), -1);
    EXPECT_EQ(qths.FieldByName("START").AsDateTime(), QDateTime(QDate(2024, 6, 2), QTime(10, 15)));
}

TEST_F(BinderTest, AnEmptyDateShowsNothing)
{
    db.execute("INSERT INTO QTH (ID, STATION) VALUES (2, \"Portable\")");
    qths.Refresh();
    qths.Last();
    ASSERT_TRUE(qths.FieldByName("START").IsNull());
    QDateEdit startDate;
    TDataBinder binder(&qths);
    binder.BindDateTime(&startDate, "START");
    EXPECT_EQ(startDate.text().trimmed(), "");
    qths.First();
    EXPECT_EQ(startDate.date(), QDate(2024, 5, 1));
    EXPECT_NE(startDate.text().trimmed(), "");
}

TEST_F(BinderTest, TextThatIsNoNumberAbandonsThePost)
{
    db.execute("CREATE TABLE P (ID INTEGER NOT NULL, WATTS INTEGER, CONSTRAINT P_PK PRIMARY KEY (ID))");
    db.execute("INSERT INTO P VALUES (1, 100)");
    TDataSet power;
    power.SetConnection(&db);
    power.SetTableName("P");
    power.Open();
    QLineEdit watts;
    TDataBinder binder(&power);
    binder.BindEdit(&watts, "WATTS");
    watts.selectAll();
    keyClicks(&watts, "lots");
    EXPECT_THROW(power.Post(), DataSetError);
    EXPECT_EQ(power.State(), DataSetState::Edit);
    watts.selectAll();
    keyClicks(&watts, "5");
    power.Post();
    EXPECT_EQ(db.scalar("SELECT WATTS FROM P").toInt(), 5);
}

TEST_F(BinderTest, ANumberPictureLimitsWhatCanBeTyped)
{
    db.execute("CREATE TABLE POS (ID INTEGER NOT NULL, LON DOUBLE, LAT DOUBLE, CONSTRAINT POS_PK PRIMARY KEY "
               "(ID))");
    db.execute("INSERT INTO POS VALUES (1, 8.5, 12345.678)");
    TDataSet pos;
    pos.SetConnection(&db);
    pos.SetTableName("POS");
    pos.Open();
    QLineEdit lon;
    QLineEdit lat;
    TDataBinder binder(&pos);
    binder.BindEdit(&lon, "LON");
    binder.BindEdit(&lat, "LAT");
    binder.SetEditPicture(&lon, "####.##");
    binder.SetEditPicture(&lat, "###.##");
    EXPECT_EQ(lon.maxLength(), 7);
    EXPECT_EQ(lon.text(), "8.50");
    EXPECT_EQ(lat.text(), "12345.68"); // wider than its picture: shown whole

    struct Case {
        QLineEdit *edit;
        const char *typed;
        const char *shown;
    };
    // The last of each edit is what is posted.
    const Case cases[] = {
        {&lon, "-180.005", "-180.00"}, {&lon, "12345", "1234"},   {&lon, "-1234", "-123"},
        {&lon, "1a2b.c3", "12.3"},     {&lon, "+7,25", "+7,25"},  {&lat, "-90.5", "-90.5"},
        {&lat, "1234.5", "123.5"},     {&lat, "47.555", "47.55"},
    };
    for (const Case &c : cases) {
        c.edit->selectAll();
        keyClicks(c.edit, c.typed);
        EXPECT_EQ(c.edit->text(), c.shown) << c.typed;
    }
    binder.UpdateRecord();
    pos.Post();
    EXPECT_EQ(db.scalar("SELECT LON FROM POS").toDouble(), 7.25);
    EXPECT_EQ(db.scalar("SELECT LAT FROM POS").toDouble(), 47.55);
    EXPECT_EQ(lon.text(), "7.25");
    EXPECT_EQ(lat.maxLength(), 6);
}

} // namespace
