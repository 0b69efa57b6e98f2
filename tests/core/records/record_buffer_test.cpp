/*
 * Exercises a buffer that copies the current row of a data set and later inserts it as a new
 * record. The fixture creates a database with a band table and a table Q that looks up band names
 * in it, and leaves Q closed so that a test can add rows by SQL first. InsertFromBuffer only fills
 * a record in insert mode; the test then sets the ID and posts it. A refusal arrives as a
 * TNKException with a German message.
 */
#include "core/base/exceptions.h"
#include "core/records/record_buffer.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

using tnk::dataset::DataSetState;
using tnk::dataset::TDataSet;

namespace {

// A small QSO table; a new record gets its call from OnNewRecord, and the band's name is looked up.
class RecordBufferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.open(dir.filePath("rb.mdb"), tnk::jet::OpenMode::CreateNew);
        db.execute(
            "CREATE TABLE BANDS (ID INTEGER NOT NULL, NAME TEXT(10), CONSTRAINT B_PK PRIMARY KEY (ID))");
        db.execute("INSERT INTO BANDS VALUES (5, \"20m\")");
        db.execute(
            "CREATE TABLE Q (ID INTEGER NOT NULL, CALL TEXT(15), QRG DOUBLE, QSODATE DATETIME, NOTE MEMO, "
            "BANDID INTEGER, CONSTRAINT Q_PK PRIMARY KEY (ID))");
        bands.SetConnection(&db);
        bands.SetTableName("BANDS");
        bands.Open();
        qsos = std::make_unique<TDataSet>();
        qsos->SetConnection(&db);
        qsos->SetTableName("Q");
        qsos->SetIndexFieldNames("ID");
        qsos->AddLookupField("BAND", "BANDID", &bands, "ID", "NAME");
        qsos->OnNewRecord = [](TDataSet &ds) { ds.FieldByName("CALL").SetValue(QStringLiteral("new")); };
    }
    // Tries the insert and returns the message of the refusal; an empty string means that it went
    // through.
    QString Thrown()
    {
        try {
            buffer.InsertFromBuffer();
        } catch (const TNKException &e) {
            return e.Message();
        }
        return QString();
    }
    // ID is the primary key, so the row needs a number not yet in Q before Post, whatever the copy
    // put there.
    void PostAs(int id)
    {
        qsos->FieldByName("ID").SetValue(id);
        qsos->Post();
    }

    // Members are destroyed from the bottom up, so the data sets go before the connection they
    // point to, and the directory with the database file goes last.
    QTemporaryDir dir;
    tnk::jet::Connection db;
    TDataSet bands;
    std::unique_ptr<TDataSet> qsos;
    TRecordBuffer buffer;
};

TEST_F(RecordBufferTest, CopiesValuesAndLeavesNullFieldsAtTheirDefault)
{
    const QDateTime when(QDate(2024, 3, 1), QTime(12, 30));
    // Row 1 leaves NOTE null, row 2 leaves CALL and BANDID null. The date literal has the month
    // first, so 03/01 is 1 March.
    db.execute("INSERT INTO Q (ID, CALL, QRG, QSODATE, BANDID) VALUES (1, \"DL1ABC\", 14025.5, #03/01/2024 "
               "12:30:00#, 5)");
    db.execute("INSERT INTO Q (ID, QRG, QSODATE, NOTE) VALUES (2, 7010, #03/01/2024 12:30:00#, \"memo\")");
    qsos->Open();
    buffer.SetDataSet(qsos.get());
    EXPECT_TRUE(buffer.HasData());
    // Later changes of the source do not reach the copy.
    qsos->Edit();
    qsos->FieldByName("QRG").SetValue(1.0);
    qsos->Post();

    buffer.InsertFromBuffer();
    EXPECT_EQ(qsos->State(), DataSetState::Insert);
    PostAs(3);
    const auto value = [this](const char *field) { return qsos->FieldByName(field).Value(); };
    // The copied call replaces the "new" that OnNewRecord had set.
    EXPECT_EQ(value("CALL"), QVariant(QStringLiteral("DL1ABC")));
    EXPECT_EQ(value("QRG").toDouble(), 14025.5);
    EXPECT_EQ(value("QSODATE").toDateTime(), when);
    EXPECT_TRUE(value("NOTE").isNull()); // the null memo stays empty
    EXPECT_EQ(value("BAND").toString(), "20m");
    EXPECT_EQ(db.scalar("SELECT BANDID FROM Q WHERE ID = 3").toInt(), 5);

    // A null field keeps the new record's own value.
    ASSERT_TRUE(qsos->Locate("ID", {2}));
    buffer.SetDataSet(qsos.get());
    buffer.InsertFromBuffer();
    PostAs(4);
    EXPECT_EQ(db.scalar("SELECT CALL FROM Q WHERE ID = 4").toString(), "new");
    EXPECT_EQ(db.scalar("SELECT NOTE FROM Q WHERE ID = 4").toString(), "memo");
    EXPECT_TRUE(db.scalar("SELECT BANDID FROM Q WHERE ID = 4").isNull());
}

TEST_F(RecordBufferTest, Refusals)
{
    EXPECT_EQ(Thrown(), "Keine Tabelle im Zugriff");

    qsos->Open();
    buffer.SetDataSet(qsos.get());
    EXPECT_FALSE(buffer.HasData());
    EXPECT_EQ(Thrown(), "Keine Daten im Buffer");
    EXPECT_EQ(qsos->State(), DataSetState::Browse);

    qsos->Close();
    db.execute("INSERT INTO Q (ID, CALL) VALUES (1, \"DL1ABC\")");
    qsos->Open();
    buffer.SetDataSet(qsos.get());
    // The buffer is filled before Edit, so only the mode stands in the way.
    qsos->Edit();
    EXPECT_EQ(Thrown(), QString::fromUtf8("Tabelle darf weder im Editier- noch Einfügenmodus sein"));
    qsos->Cancel();

    // The table gained a field since the copy.
    qsos->Close();
    db.execute("ALTER TABLE Q ADD COLUMN RST TEXT(3)");
    qsos->Open();
    // The copy outlives closing and reopening but has no value for RST. The refusal must not leave
    // a half-filled row behind.
    EXPECT_EQ(Thrown(), QString::fromUtf8("Buffer ist unvollständig"));
    EXPECT_EQ(qsos->State(), DataSetState::Browse);
    EXPECT_EQ(qsos->RecordCount(), 1);

    // The data set went away.
    qsos.reset();
    EXPECT_EQ(buffer.DataSet(), nullptr);
    EXPECT_EQ(Thrown(), "Keine Tabelle im Zugriff");
}

} // namespace
