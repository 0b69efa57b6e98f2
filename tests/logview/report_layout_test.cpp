#include "report_fixture.h"

#include "logview/query_rewrite.h"
#include "logview/report_layout.h"

using namespace tnk::logview;

namespace {

class ReportLayoutTest : public tnk::test::ReportDbTest {
protected:
    void SetUp() override
    {
        ReportDbTest::SetUp();
        AddRows(
            {{"DL1AA", "Berlin", "20m", 10}, {"DL2AA", "Bonn", "20m", 20}, {"DL3AA", "Berlin", "40m", 5}});
        report.Page.MarginTop = 0.5; // 48 pixels
        report.ClearSections(true);
    }
    // Band tops and heights by slot, and each object's band and offset.
    QStringList Geometry(const TReportLayoutEditor &editor) const
    {
        QStringList out;
        for (const TLayoutBand &b : editor.Bands()) {
            QString line = QString("%1@%2+%3:").arg(b.Slot).arg(b.Top).arg(b.Height);
            for (int i : b.Objects)
                line += QString(" %1/%2").arg(report.Objects(i)->Caption).arg(editor.ItemOffset(i));
            out << line;
        }
        return out;
    }
};

TEST(LayoutItems, CaptionsTellWhatAnItemPrints)
{
    struct Case {
        QString caption;
        TLayoutItemKind kind;
        QString field, function;
    };
    const Case cases[] = {
        {"[CALL]", TLayoutItemKind::Field, "CALL", ""},
        {" [L_DATE] ", TLayoutItemKind::Field, "L_DATE", ""},
        {"@count([CALL])", TLayoutItemKind::Total, "CALL", "COUNT"},
        {"@SUM ( [Freq] )", TLayoutItemKind::Total, "Freq", "SUM"},
        {"Call: [CALL]", TLayoutItemKind::Label, "", ""},
        {"@PAGENO", TLayoutItemKind::Label, "", ""},
        {"[A] [B]", TLayoutItemKind::Label, "", ""},
    };
    for (const Case &c : cases) {
        TspqObject o;
        o.Caption = c.caption;
        const TLayoutItem item = DescribeItem(o);
        EXPECT_EQ(item.Kind, c.kind) << c.caption.toStdString();
        EXPECT_EQ(item.Field, c.field) << c.caption.toStdString();
        EXPECT_EQ(item.Function, c.function) << c.caption.toStdString();
    }
    TspqObject line;
    line.Type = spqObjectHorzLine;
    EXPECT_EQ(DescribeItem(line).Kind, TLayoutItemKind::Line);
    EXPECT_EQ(TotalCaption("count", "CALL"), "@COUNT([CALL])");
}

TEST_F(ReportLayoutTest, ItemsDesignedIntoBandsPrintWithTheirGroups)
{
    SetQuery(report, {"Band", "Call"}, {"Band", "Call"});
    TReportLayoutEditor editor(report);
    EXPECT_EQ(editor.FieldNames(), QStringList({"Band", "Call"}));
    const int title = editor.AddItem(1, TLayoutItemKind::Label, {}, {}, "Calls");
    editor.AddItem(12, TLayoutItemKind::Field, "Call");
    const int header = editor.AddSection(skGroup, seHeader, "Band", 30);
    ASSERT_EQ(header, 2);
    editor.AddItem(header, TLayoutItemKind::Field, "Band");
    const int footer = editor.AddSection(skGroup, seFooter, "Band", 25);
    ASSERT_EQ(footer, 26);
    editor.AddItem(footer, TLayoutItemKind::Total, "Call", "COUNT");
    editor.AddItem(footer, TLayoutItemKind::Line, {});
    // The two new bands lie where the model put them, and the old ones below moved down with them.
    EXPECT_EQ(Geometry(editor),
              QStringList({"0@48+102:", "1@150+100: Calls/2", "2@250+30: [Band]/2", "12@280+100: [Call]/2",
                           "26@380+25: @COUNT([Call])/2 /1", "27@405+100:", "28@505+100:"}));
    EXPECT_EQ(report.Objects(title)->Left, 0);
    ASSERT_TRUE(run->Execute(""));
    EXPECT_EQ(PageTexts(0), QStringList({"Calls", "20m", "DL1AA", "DL2AA", "2", "40m", "DL3AA", "1"}));
    EXPECT_EQ(PageRecords(0, TPreviewRecord::Shape).size(), 2u); // a line under each group
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
    EXPECT_TRUE(windowLines.isEmpty()) << windowLines.join('\n').toStdString();
}

TEST_F(ReportLayoutTest, ALayoutWithoutItemsGetsAColumnPerValueAndPrintsItsRows)
{
    SetQuery(report, {"Call", "Band"}, {"Call", "Band"});
    TReportLayoutEditor editor(report);
    ASSERT_EQ(report.ObjectCount(), 0);
    ASSERT_TRUE(editor.AddDefaultItems());
    EXPECT_EQ(Geometry(editor), QStringList({"0@48+102:", "1@150+100: Call/2 Band/2",
                                             "12@250+100: [Call]/2 [Band]/2", "27@350+100:", "28@450+100:"}));
    // Each heading stands over its field, the next column right of it.
    EXPECT_EQ(report.Objects(1)->Left, report.Objects(0)->Left);
    EXPECT_GT(report.Objects(2)->Left, report.Objects(0)->Left);
    ASSERT_TRUE(run->Execute(""));
    EXPECT_EQ(preview.PageCount(), 1);
    EXPECT_EQ(PageTexts(0).mid(0, 4), QStringList({"Call", "Band", "DL1AA", "20m"}));
    // A layout of the operator's own stays as it is.
    EXPECT_FALSE(editor.AddDefaultItems());
    EXPECT_EQ(report.ObjectCount(), 4);
}

TEST_F(ReportLayoutTest, ResizingAndRemovingBandsMovesWhatLiesBelow)
{
    SetQuery(report, {"Call"});
    TReportLayoutEditor editor(report);
    editor.AddItem(1, TLayoutItemKind::Label, {}, {}, "Head");
    const int call = editor.AddItem(12, TLayoutItemKind::Field, "Call");
    editor.AddItem(28, TLayoutItemKind::Label, {}, {}, "Foot");

    // Grown by 20: every band below, with its items, moves 20 down.
    EXPECT_EQ(editor.SetSectionHeight(1, 120), 120);
    EXPECT_EQ(Geometry(editor), QStringList({"0@48+102:", "1@150+120: Head/2", "12@270+100: [Call]/2",
                                             "27@370+100:", "28@470+100: Foot/2"}));
    // An item taller than its band widens the band, and the band cannot shrink below its items.
    editor.SetItemBox(call, 90, 40, 200, 30);
    EXPECT_EQ(report.Objects(call)->Width, 200);
    EXPECT_EQ(Geometry(editor)[2], "12@270+120: [Call]/90");
    EXPECT_EQ(editor.SetSectionHeight(12, 10), 120);
    // Moved into the report footer it keeps its offset there.
    ASSERT_TRUE(editor.MoveItem(call, 27));
    EXPECT_EQ(Geometry(editor)[3], "27@390+120: [Call]/90");
    EXPECT_EQ(editor.SlotOfObject(call), 27);

    // Removed: its items go, the bands below move up by its height.
    ASSERT_TRUE(editor.RemoveSection(1));
    EXPECT_FALSE(report.Sections(1)->Active);
    EXPECT_EQ(Geometry(editor),
              QStringList({"0@48+102:", "12@150+120:", "27@270+120: [Call]/90", "28@390+100: Foot/2"}));
    EXPECT_EQ(report.ObjectCount(), 2);
    EXPECT_FALSE(editor.RemoveSection(1));
    EXPECT_EQ(editor.AddItem(5, TLayoutItemKind::Field, "Call"), -1); // no such band
}

TEST_F(ReportLayoutTest, MarginsCarryTheBandsAndItemsWithThem)
{
    SetQuery(report, {"Call"});
    TReportLayoutEditor editor(report);
    const int call = editor.AddItem(12, TLayoutItemKind::Field, "Call");
    const QStringList before = Geometry(editor);
    editor.SetTopMargin(1.0); // 48 pixels more
    const QStringList after = Geometry(editor);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after[0], "0@96+102:");
    EXPECT_EQ(after[2], "12@298+100: [Call]/2");
    EXPECT_EQ(report.Sections(28)->Position, 598);
    editor.SetLeftMargin(0.25);
    EXPECT_EQ(report.Objects(call)->Left, 24);
    editor.SetLeftMargin(0.5);
    EXPECT_EQ(report.Objects(call)->Left, 48);
    ASSERT_TRUE(run->Execute(""));
    EXPECT_EQ(PageTexts(0), QStringList({"DL1AA", "DL2AA", "DL3AA"}));
    const auto lines = PageRecords(0, TPreviewRecord::TextLine);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].Box.topLeft(), QPoint(48, 298 + 2)); // where the designer shows it
}

TEST_F(ReportLayoutTest, GroupLevelsChangePlacesWithTheirFootersAndItems)
{
    SetQuery(report, {"QTH", "Band", "Call"}, {"QTH", "Band", "Call"});
    TReportLayoutEditor editor(report);
    editor.AddItem(12, TLayoutItemKind::Field, "Call");
    ASSERT_EQ(editor.AddSection(skGroup, seHeader, "Band", 20), 2);
    ASSERT_EQ(editor.AddSection(skGroup, seHeader, "QTH", 40), 3);
    ASSERT_EQ(editor.AddSection(skGroup, seFooter, "Band", 20), 26);
    editor.AddItem(2, TLayoutItemKind::Field, "Band");
    editor.AddItem(3, TLayoutItemKind::Field, "QTH");
    editor.AddItem(26, TLayoutItemKind::Total, "Call", "COUNT");

    EXPECT_FALSE(editor.MoveGroup(2, -1)); // outermost already
    ASSERT_TRUE(editor.MoveGroup(2, 1));
    EXPECT_EQ(report.Sections(2)->GroupField, "QTH");
    EXPECT_EQ(report.Sections(3)->GroupField, "Band");
    // The footer went with its header to the inner level; the outer level has none now.
    EXPECT_FALSE(report.Sections(26)->Active);
    EXPECT_TRUE(report.Sections(25)->Active);
    EXPECT_EQ(report.Sections(25)->GroupField, "Band");
    const QStringList g = Geometry(editor);
    EXPECT_EQ(g.mid(2, 4), QStringList({"2@250+40: [QTH]/2", "3@290+20: [Band]/2", "12@310+100: [Call]/2",
                                        "25@410+20: @COUNT([Call])/2"}));
    ASSERT_TRUE(run->Execute(""));
    EXPECT_EQ(AllTexts(),
              QStringList({"Berlin", "20m", "DL1AA", "1", "40m", "DL3AA", "1", "Bonn", "20m", "DL2AA", "1"}));
    EXPECT_TRUE(windowLines.isEmpty()) << windowLines.join('\n').toStdString();
}

TEST_F(ReportLayoutTest, AStatementOfTheOperatorsOwnIsSavedRunAndRestrictedToADataSource)
{
    db.execute("CREATE TABLE QSOGRP (GQSONR INTEGER, QGRPID INTEGER)");
    db.execute("INSERT INTO QSOGRP (GQSONR, QGRPID) VALUES (3, 7)");
    db.execute("INSERT INTO QSOGRP (GQSONR, QGRPID) VALUES (1, 7)");
    SetQuery(report, {"Call"});
    report.Query.SQL = {"SELECT NR AS L_QSONR, Band, Call FROM QSOS",
                        "WHERE QTH = 'Berlin' AND ':x' <> :Mark", "ORDER BY Band DESC, Call"};
    EXPECT_EQ(QueryParameterNames(report.Query), QStringList{"Mark"});
    run->ParamValues = {{"MARK", QString("y")}};
    TReportLayoutEditor editor(report);
    // A group on a column the statement gives, though no value of the builder names it.
    ASSERT_EQ(editor.AddSection(skGroup, seHeader, "Band", 20), 2);
    editor.AddItem(2, TLayoutItemKind::Field, "Band");
    editor.AddItem(12, TLayoutItemKind::Field, "Call");

    const QString file = home->file("Own.RPT");
    ASSERT_TRUE(report.SaveToFile(file));
    TsrwReport back;
    ASSERT_TRUE(back.LoadFromFile(file));
    EXPECT_EQ(back.Query.SQL, report.Query.SQL);
    EXPECT_EQ(back.SaveToLines(), report.SaveToLines());

    ASSERT_TRUE(run->Execute(file));
    EXPECT_EQ(AllTexts(), QStringList({"40m", "DL3AA", "20m", "DL1AA"}));
    EXPECT_TRUE(windowLines.isEmpty()) << windowLines.join('\n').toStdString();

    // A data source keeps the statement's rows of its QSOs; nothing else of the statement changes.
    RewriteQueryForGroup(report.Query, 7);
    run->ParamValues = {{"mark", QString("y")}};
    ASSERT_TRUE(run->Execute("")) << boxes.join('\n').toStdString();
    EXPECT_EQ(AllTexts(), QStringList({"40m", "DL3AA", "20m", "DL1AA"}));
    db.execute("DELETE FROM QSOGRP WHERE GQSONR = 1");
    ASSERT_TRUE(run->Execute(""));
    EXPECT_EQ(AllTexts(), QStringList({"40m", "DL3AA"}));
    // A statement without the QSO number fails to run rather than print QSOs of other sources.
    report.Query.SQL = {"SELECT Band, Call FROM QSOS"};
    RewriteQueryForGroup(report.Query, 7);
    EXPECT_FALSE(run->Execute(""));
    EXPECT_FALSE(boxes.isEmpty());
}

TEST_F(ReportLayoutTest, PlainStatementLinesAreTheFormChecksAreReadIn)
{
    struct Case {
        std::vector<TspqQueryTable> tables;
        QString alias, column, show, filter, op;
        QStringList lines;
    };
    db.execute("CREATE TABLE [Odd Name] (Band VARCHAR(10), Call VARCHAR(10))");
    const Case cases[] = {
        {{{"QSOS", "QSOS"}},
         "Call",
         "Call",
         "spqShow",
         "DL*",
         "spqFilterLike",
         {"SELECT QSOS.Call", "FROM QSOS", "WHERE QSOS.Call Like 'DL*'"}},
        {{{"Q", "QSOS"}},
         "Number",
         "Freq",
         "spqShow",
         "it's",
         "spqFilterEqual",
         {"SELECT Q.Freq AS Number", "FROM QSOS AS Q", "WHERE Q.Freq = 'it''s'"}},
        {{{"Odd Name", "Odd Name"}},
         "Band",
         "Band",
         "spqShowCount",
         "",
         "",
         {"SELECT Count([Odd Name].[Band]) AS [Band]", "FROM [Odd Name]"}},
    };
    for (const Case &c : cases) {
        TspqQuery q;
        q.Tables = c.tables;
        TspqQueryValue v;
        v.ValueAlias = c.alias, v.TableAlias = c.tables[0].TableAlias, v.Expression = c.column,
        v.Show = c.show;
        if (!c.op.isEmpty())
            v.Filters = {{1, c.op, c.filter}};
        q.Values = {v};
        const QStringList lines = BuildPlainQueryLines(q, db);
        EXPECT_EQ(lines, c.lines) << lines.join(" | ").toStdString();
        EXPECT_TRUE(IsReadOnlyStatement(db, lines.join("\r\n"))) << lines.join(" | ").toStdString();
    }
}

} // namespace
