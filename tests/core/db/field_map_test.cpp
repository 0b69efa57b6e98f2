/*
 * Checks the helpers that translate between query text, column names, aliases, tables and
 * captions, and the one that turns key=value lines into a WHERE clause. The first tests need only
 * strings: they pass SQL or a name in and compare the returned text. The selection tests also
 * depend on the global short date format, which their fixture sets and clears around each test.
 * The last group opens a fixture log and runs the lookups against real tables, a data set and a
 * grid.
 */
#include "core/db/field_map.h"

#include "core/base/exceptions.h"
#include "core/base/program_values.h"
#include "core/db/data_module.h"
#include "core/fixtures/log_db_fixture.h"
#include "platform/dataset/dataset.h"
#include "platform/grid/grid_model.h"

using namespace tnk::test;

namespace {

TEST(BuildQueryFieldMap, SelectListsInTheThreeModes)
{
    // The first query runs in all three modes: 0 gives name=alias, 1 gives alias=name, and 2 gives
    // the expression as written, with its table prefix and function but no alias. In mode 0 the
    // function decides the name: SUM(L_QRG) gives L_QRG, UCASE(L_CALL) gives UCASE, and DATEVALUE
    // leaves the name empty.
    struct Case {
        const char *sql;
        int mode;
        QStringList entries;
    };
    const Case cases[] = {
        {"SELECT LOGBOOK.L_CALL AS CALL, SUM(L_QRG) AS Q FROM LOGBOOK", 0, {"L_CALL=CALL", "L_QRG=Q"}},
        {"SELECT LOGBOOK.L_CALL AS CALL, SUM(L_QRG) AS Q FROM LOGBOOK", 1, {"CALL=L_CALL", "Q=L_QRG"}},
        {"SELECT LOGBOOK.L_CALL AS CALL, SUM(L_QRG) AS Q FROM LOGBOOK", 2, {"LOGBOOK.L_CALL", "SUM(L_QRG)"}},
        {"select UCASE(L_CALL) AS C from Logbook", 0, {"UCASE=C"}},
        {"select DATEVALUE(L_DATE) AS D from Logbook", 0, {"=D"}},
        {"select [Band],\r\n Mode, l_qrg\r\nfrom Qso", 0, {"BAND=BAND", "MODE=MODE", "L_QRG=L_QRG"}},
        {"select IIF(L_QRG > 1, 2, 3) AS X from Qso",
         0,
         {"IIF=X"}}, // no comma inside parentheses ends an item
        {"SELECT L_CALL FROM LOGBOOK", 0, {"L_CALL=L_CALL"}},
    };
    for (const Case &c : cases) {
        // The list starts with a stale entry, so the exact comparison also proves that old content
        // is replaced and not appended to.
        QStringList list{QStringLiteral("old entry")};
        BuildQueryFieldMap(QString::fromLatin1(c.sql), c.mode, list);
        EXPECT_EQ(list, c.entries) << c.sql << " mode " << c.mode;
    }
}

TEST(BuildQueryFieldMap, MapQueryFieldNameGivesTheExpressionOfAnAlias)
{
    const QString sql = QStringLiteral("SELECT LOGBOOK.L_CALL AS CALL, SUM(L_QRG) AS Q FROM LOGBOOK");
    // The alias matches in lower case, and the result is the bare column, without SUM. An unknown
    // alias gives an empty string.
    EXPECT_EQ(MapQueryFieldName(sql, QStringLiteral("q")), QStringLiteral("L_QRG"));
    EXPECT_EQ(MapQueryFieldName(sql, QStringLiteral("none")), QString());
}

TEST(FieldNames, LookupFixedKeysAndTables)
{
    struct Lookup {
        const char *name, *column, *alias;
        int result;
    };
    // The result is 1 for a name matched as an alias, 2 for one matched as a column and 0 for no
    // match, when the name itself fills both outputs. BAND is the same on both sides and gives 1,
    // so the alias match takes precedence.
    for (const Lookup &l : {Lookup{"qsodate", "L_DATE", "QSODATE", 1},
                            Lookup{"L_Date", "L_DATE", "QSODATE", 2}, Lookup{"XYZ", "XYZ", "XYZ", 0},
                            Lookup{"band", "BAND", "BAND", 1}, Lookup{"c_op_name", "C_OP_NAME", "NAME", 2}}) {
        QString column, alias;
        EXPECT_EQ(LookupFieldMapping(QString::fromLatin1(l.name), column, alias), l.result) << l.name;
        EXPECT_EQ(column, QString::fromLatin1(l.column)) << l.name;
        EXPECT_EQ(alias, QString::fromLatin1(l.alias)) << l.name;
    }
    // Pins the size of the fixed table, so adding or removing a mapping means changing this number
    // too.
    EXPECT_EQ(FieldMapStrings().size(), 65);

    EXPECT_TRUE(IsFixedKeyField(QStringLiteral("homecall")));
    EXPECT_TRUE(IsFixedKeyField(QStringLiteral("L_QSONR")));
    EXPECT_FALSE(IsFixedKeyField(QStringLiteral("L_QRG")));

    // The MY_ names lead to three different tables, so the prefix alone does not decide. Blanks
    // around a name are ignored, and BANDID finds nothing although it begins with BAND.
    for (const auto &[name, table] :
         {std::pair{"my_end", "EVENTS"}, std::pair{"MY_RIG", "WCONDS"}, std::pair{"MY_CALL", "MYQTH"},
          std::pair{"BAND", "BANDS"}, std::pair{" mode ", "MODES"}, std::pair{"l_call", "LOGBOOK"},
          std::pair{"C_SP1", "CALLBOOK"}, std::pair{"P_DXCC", "PQTH"}, std::pair{"BANDID", ""}})
        EXPECT_EQ(TableOfField(QString::fromLatin1(name)), QString::fromLatin1(table)) << name;
}

class QSOSelectionTest : public ::testing::Test {
protected:
    // A fixed format keeps the expected dates independent of the machine's settings. The value is
    // global, so TearDown clears it even after a test has changed it.
    void SetUp() override { ProgramValues().ShortDateFormatCopy = QStringLiteral("dd.MM.yyyy"); }
    void TearDown() override { ProgramValues().ShortDateFormatCopy.clear(); }
    QStringList lines;
    QStringList rejected;
};

TEST_F(QSOSelectionTest, ConditionsWithConnectorLines)
{
    EXPECT_TRUE(BuildQSOSelectionWhere(ProgramValues(), {QStringLiteral("ModeList=3,5")}, lines));
    EXPECT_EQ(lines, (QStringList{" Where ", "L_ModeID in (3,5) "}));

    lines.clear();
    // Conditions are joined by separate " and " entries, with none before the first. FromDate and
    // ToDate merge into one between condition, with day and month swapped into month/day/year
    // order. QSLSend=0 is a condition in its own right, not a missing one.
    EXPECT_TRUE(BuildQSOSelectionWhere(ProgramValues(),
                                       {"BandList=1, 2", "QTHList=4", "ActionList=\"B\",\"D\"", "QSLRecvd=1",
                                        "QSLSend=0", "FromDate=1.1.2003", "ToDate=31.12.2003"},
                                       lines));
    EXPECT_EQ(lines,
              (QStringList{" Where ", "L_BandID in (1,2) ", " and ", "My_QTHID in (4) ", " and ",
                           "L_QSL_ACTION in (\"B\",\"D\") ", " and ", " L_QSL_RECEIVED = 1", " and ",
                           " L_QSL_SEND = 0", " and ", "L_DATE between #01/01/2003# and #12/31/2003# "}));

    lines.clear();
    // An empty list and an unknown key add no condition, so the call returns false and not even "
    // Where " is written.
    EXPECT_FALSE(BuildQSOSelectionWhere(ProgramValues(), {"BandList=", "Other=1"}, lines));
    EXPECT_TRUE(lines.isEmpty());
}

TEST_F(QSOSelectionTest, DateRanges)
{
    // A reversed range yields false and no output, whereas a date that cannot be read throws, as
    // the last two checks of this block show.
    EXPECT_FALSE(BuildQSOSelectionWhere(ProgramValues(), {"FromDate=31.12.2003", "ToDate=1.1.2003"}, lines));
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_TRUE(BuildQSOSelectionWhere(ProgramValues(), {"FromDate=05.03.2004"}, lines));
    EXPECT_EQ(lines.last(), QStringLiteral("L_DATE >= #03/05/2004# "));
    EXPECT_TRUE(BuildQSOSelectionWhere(ProgramValues(), {"ToDate=05.03.2004"}, lines));
    EXPECT_EQ(lines.last(), QStringLiteral("L_DATE <= #03/05/2004# "));
    EXPECT_THROW(BuildQSOSelectionWhere(ProgramValues(), {"FromDate=31.02.2003"}, lines), TNKInputError);
    EXPECT_THROW(BuildQSOSelectionWhere(ProgramValues(), {"ToDate=soon"}, lines), TNKInputError);
    // A short format with a month name: what the program writes reads back.
    ProgramValues().ShortDateFormatCopy = QStringLiteral("d MMM yyyy");
    const QString written = QLocale().toString(QDate(2004, 3, 5), ProgramValues().ShortDateFormatCopy);
    // The first open range above produced the same condition text, so without this clear the
    // contains check could pass on old output.
    lines.clear();
    EXPECT_TRUE(BuildQSOSelectionWhere(ProgramValues(), {"FromDate=" + written}, lines))
        << written.toStdString();
    EXPECT_TRUE(lines.join(QString()).contains("L_DATE >= #03/05/2004#")) << lines.join(QString()).toStdString();
}

TEST_F(QSOSelectionTest, ValuesThatAreNotListsAreDropped)
{
    // A value has to fit its key's form as a whole: the four that do not are left out and reported
    // in rejected as key=value text. The remaining condition directly follows " Where ", with no
    // stray connector.
    EXPECT_TRUE(BuildQSOSelectionWhere(ProgramValues(),
                                       {"BandList=1) or (1=1", "ModeList=3;DELETE FROM LOGBOOK",
                                        "QSLRecvd=1 or 1=1", "ActionList=\"B\") or (\"1\"=\"1", "QTHList=2"},
                                       lines, &rejected));
    EXPECT_EQ(lines, (QStringList{" Where ", "My_QTHID in (2) "}));
    EXPECT_EQ(rejected.size(), 4);
    EXPECT_TRUE(rejected.first().startsWith(QStringLiteral("BandList=")));

    // A quote inside an action name stays inside the quoted literal.
    lines.clear();
    // The doubled quote is kept doubled, and the bare C gains quotes on output.
    EXPECT_TRUE(BuildQSOSelectionWhere(ProgramValues(), {"ActionList=\"a\"\"b\", C"}, lines));
    EXPECT_EQ(lines.last(), QStringLiteral("L_QSL_ACTION in (\"a\"\"b\",\"C\") "));
}

class FieldMapDbTest : public DataModuleTest {};

TEST_F(FieldMapDbTest, TypesAndTableNamesOfTheLog)
{
    OpenFixtureLog(true);
    EXPECT_EQ(GetFieldDataType(MainConnection(), QStringLiteral("L_DATE")), ftDateTime);
    EXPECT_EQ(GetFieldDataType(MainConnection(), QStringLiteral("l_qsoseqnr")), ftInteger);
    EXPECT_EQ(GetFieldDataType(MainConnection(), QStringLiteral("C_NOTHING")), ftUnknown);
    // TableOfField maps MY_CALL to MYQTH, yet no type is found here, so a mapped name does not
    // guarantee a known type.
    EXPECT_EQ(GetFieldDataType(MainConnection(), QStringLiteral("MY_CALL")), ftUnknown);

    MainConnection().Jet().createLink(statFile, QStringLiteral("STD_STAT"));
    MainConnection().Jet().createLink(statFile, QStringLiteral("INF_TNKCONST"));
    QStringList names;
    // With false the linked STD_STAT is left out; the same call with true, further down, includes
    // it.
    GetTableNames(MainConnection(), names, false);
    EXPECT_TRUE(names.contains(QStringLiteral("LOGBOOK")));
    EXPECT_TRUE(names.contains(QStringLiteral("QSO"))); // views too
    EXPECT_FALSE(names.contains(QStringLiteral("STD_STAT")));
    GetTableNames(MainConnection(), names, true);
    EXPECT_TRUE(names.contains(QStringLiteral("STD_STAT")));

    GetTableAndProcedureNames(&MainConnection(), names);
    EXPECT_TRUE(names.contains(QStringLiteral("NewQSOs"), Qt::CaseInsensitive));
    // Without a list argument the result goes to the shared DBForm().FieldMapList.
    BuildQueryFieldMap(QStringLiteral("SELECT L_CALL AS C FROM LOGBOOK"), 0);
    EXPECT_EQ(DBForm().FieldMapList, QStringList{"L_CALL=C"});
}

TEST_F(FieldMapDbTest, FieldsFoundByCaption)
{
    OpenFixtureLog();
    tnk::dataset::TDataSet list;
    list.SetConnection(&MainConnection().Jet());
    list.SetSQL(QStringLiteral("SELECT LOGBOOK.L_CALL AS Rufzeichen, LOGBOOK.L_NOTE AS Bemerkung, L_QSONR, "
                               "UCASE(L_OPERATOR) AS Op FROM LOGBOOK"));
    list.Open();
    // Declared after the data set, so the grid is destroyed first, while the data set it was given
    // still exists.
    tnk::grid::TGridModel grid;
    grid.SetDataSet(&list);
    grid.CreateDefaultColumns();
    // Notiz becomes the label of Bemerkung here and the caption over L_QSONR below, so the same
    // text finds L_QSONR through the grid but Bemerkung through the data set.
    list.FieldByName(QStringLiteral("Bemerkung")).SetDisplayLabel(QStringLiteral("Notiz"));
    grid.Column(0).Caption = QStringLiteral("Station");
    grid.Column(2).Caption = QStringLiteral("Notiz"); // a caption over another field wins on a grid

    const struct {
        bool withList, withGrid;
        const char *caption, *field; // "" for none
    } cases[] = {
        {false, true, "station", "Rufzeichen"}, // a grid column's caption
        {false, true, "NOTIZ", "L_QSONR"},      // the first column of that caption
        {true, false, "notiz", "Bemerkung"},    // a field's display name
        {true, false, "l_qsonr", "L_QSONR"},    // a field's name
        {true, false, "L_Call", "Rufzeichen"},  // an expression of the select list, by its alias
        {false, true, "L_NOTE", "Bemerkung"},   // the grid's data set when none is given
        {true, false, "L_OPERATOR", ""},        // a function's argument names no field
        {true, true, "XYZ", ""},
        {true, true, "", ""},
        {false, false, "Rufzeichen", ""},
    };
    for (const auto &c : cases) {
        // Either source may be null, and with both null nothing is found. A null result is turned
        // into an empty name so that one comparison covers hits and misses.
        const tnk::dataset::TField *f = FindFieldByCaption(c.withList ? &list : nullptr,
                                                           c.withGrid ? &grid : nullptr, QString(c.caption));
        EXPECT_EQ(f ? f->FieldName() : QString(), QString(c.field)) << c.caption;
    }
    // Compares pointers, so the lookup must return the data set's own field object. Case is
    // ignored, but a longer word such as Bemerkungen does not match.
    EXPECT_EQ(FindFieldByDisplayName(list, QStringLiteral("NOTIZ")),
              list.FindField(QStringLiteral("Bemerkung")));
    EXPECT_EQ(FindFieldByDisplayName(list, QStringLiteral("Bemerkungen")), nullptr);
}

} // namespace
