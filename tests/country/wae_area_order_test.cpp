// A WAE area and its entity may both list a call; the file may name either first.

#include "platform/jet/connection.h"
#include "support/test_support.h"
#include "tools/country_db_writer.h"
#include "tools/country_schema.h"
#include "tools/cty_file.h"

#include <gtest/gtest.h>

using namespace tnk::ctygen;

namespace {

// The entity's list holds its prefix OE and, as exact calls marked with =, the two calls the area
// lists as well.
const char *austria = "Austria:                  15:  28:  EU:   47.33:   -13.33:    -1.0:  OE:\n"
                      "    OE,=4U1VIC,=4U1A;\n";
// The star before 4U1V marks the record as a WAE area; it is not part of the stored name, which is
// checked below as 4U1V.
const char *vienna = "Vienna Intl Ctr:          15:  28:  EU:   48.20:   -16.30:    -1.0:  *4U1V:\n"
                     "    =4U1VIC,=4U1A;\n";

TEST(WaeAreaOrder, TheAreaKeepsItsInformationWhicheverComesFirst)
{
    for (const bool areaFirst : {true, false}) {
        SCOPED_TRACE(areaFirst ? "area first" : "entity first");
        // One operand has to be a QByteArray, since two plain char pointers can't be joined with
        // +.
        QList<CtyEntity> entities = parseCtyDat(
            QString::fromLatin1(areaFirst ? QByteArray(vienna) + austria : QByteArray(austria) + vienna));
        // Both records get the same number, so the area falls under the entity in either order.
        for (CtyEntity &e : entities)
            e.adif = 206;
        tnk::test::TempHome home;
        tnk::jet::Connection db;
        db.open(home.file("c.mdb"), tnk::jet::OpenMode::CreateNew);
        CreateCountryTables(db);
        const WriteStats stats = WriteCountryData(entities, db);
        EXPECT_EQ(stats.entities, 1);
        // The two records list five arguments, but 4U1VIC and 4U1A appear in both, which leaves OE
        // and the two calls.
        EXPECT_EQ(stats.arguments, 3);
        for (const char *call : {"4U1VIC", "4U1A"}) {
            const QVariant wae = db.scalar("SELECT I.WAE FROM DXCC_Prefix_Tab P, Ctry_Info_Tab I "
                                           "WHERE P.CtryInfoID = I.CtryInfoID AND P.DXCC_Pref_Str = :m",
                                           {{"m", call}});
            EXPECT_EQ(wae.toString().toStdString(), "4U1V") << call;
        }
        const QVariant oe = db.scalar("SELECT CtryInfoID FROM DXCC_Prefix_Tab WHERE DXCC_Pref_Str = 'OE*'");
        EXPECT_EQ(oe.toInt(), 0); // the entity's own information
    }
}

} // namespace
