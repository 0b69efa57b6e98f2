#include "core/base/dialog_hooks.h"
#include "logview/report.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

using namespace tnk::logview;

namespace {

class ReportFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetScreenPixelsPerInch(96);
        hooks = std::make_unique<TDialogHookScope>([this](const TMessageBoxRequest &r) {
            boxes << r.text;
            return TMsgBox::Ok;
        });
    }
    void TearDown() override { ResetScreenPixelsPerInch(); }

    // A report with sections, a two-line memo, a caption with a quote and a control character, and a
    // query with joins and criteria.
    static void Fill(TsrwReport &r)
    {
        r.Page.MarginTop = 1.0;
        r.Page.MarginLeft = 0.75;
        r.Page.TitleCaption = "Confirmed";
        r.Page.PageSize = "spqPageA4";
        r.Query.Tables = {{"Qso", "QSO", 10, 20, 100, 120}, {"Bands", "BANDS", 0, 0, 0, 0}};
        TspqJoin join;
        join.LeftTableAlias = "Qso";
        join.RightTableAlias = "Bands";
        join.JoinType = "spqJoinLeft";
        join.Fields.push_back({"L_BANDID", "BANDID", "spqJoinEqual"});
        r.Query.Joins.push_back(join);
        TspqQueryValue call;
        call.ValueAlias = "Call";
        call.TableAlias = "Qso";
        call.Expression = "L_CALL";
        call.Sort = "spqSortAscending";
        call.Filters.push_back({1, "spqFilterLike", "DL*"});
        call.Filters.push_back({2, "spqFilterEqual", "'O''Brien'"});
        r.Query.Values.push_back(call);
        r.AddSection(skReport, seHeader, {}, 150);
        r.AddSection(skDetail, seHeader, {}, 40);
        r.AddSection(skGroup, seHeader, "Band", 30);
        r.Sections(2)->StartPage = true;
        r.AddLabel("Title", "It's\tDX", 200, 20, 10, 30);
        r.AddMemo("Notes", {"first line", "second line"}, 300, 40, 60, 30);
        r.AddLine("Rule", 0, 500, 2, 120);
    }

    std::unique_ptr<TDialogHookScope> hooks;
    QStringList boxes;
    tnk::test::TempHome home;
};

TEST_F(ReportFileTest, SavedReportReadsBackEqualWithoutPlatformLines)
{
    TsrwReport report;
    Fill(report);
    const QString file = home.file("Confirmed.RPT");
    ASSERT_TRUE(report.SaveToFile(file));
    const QString text = QString::fromLatin1(home.readFile("Confirmed.RPT"));
    for (const char *dropped : {"DataModel", "DataQuery", "Preview = ", "DisplayParams = ", "Font.Charset"})
        EXPECT_FALSE(text.contains(QLatin1String(dropped))) << dropped;
    EXPECT_TRUE(report.ToObjectText().Find("DataModel")); // what the save drops was streamed
    EXPECT_TRUE(text.contains("  Page.MarginTop = 1.0\r\n"));
    EXPECT_TRUE(text.contains("  Page.MarginLeft = 0.75\r\n"));
    EXPECT_TRUE(text.contains("Caption = 'It''s'#9'DX'"));
    EXPECT_TRUE(text.startsWith("object srwReport: TsrwReport\r\n"));

    TsrwReport back;
    int fired = 0;
    back.OnAfterReportLoaded = [&](TsrwReport &) { ++fired; };
    ASSERT_TRUE(back.LoadFromFile(file));
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(back.Query, report.Query);
    EXPECT_EQ(back.Page, report.Page);
    for (int s = 0; s < report.SectionCount(); ++s)
        EXPECT_EQ(*back.Sections(s), *report.Sections(s)) << s;
    ASSERT_EQ(back.ObjectCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(*back.Objects(i), *report.Objects(i)) << i;
    EXPECT_EQ(back.Objects(1)->Memo, QStringList({"first line", "second line"}));
    EXPECT_TRUE(boxes.isEmpty());

    // No extension: ".srw" for a report.
    ASSERT_TRUE(report.SaveToFile(home.file("plain")));
    EXPECT_TRUE(QFile::exists(home.file("plain.srw")));
}

TEST_F(ReportFileTest, FirstLineDecidesTheKindAndFaultsAreReported)
{
    TsrwReport source;
    Fill(source);
    source.Kind = 0; // a query file
    ASSERT_TRUE(source.SaveToFile(home.file("q.SPQ")));
    TsrwReport fromQuery;
    ASSERT_TRUE(fromQuery.LoadFromFile(home.file("q.SPQ")));
    EXPECT_EQ(fromQuery.Query, source.Query);
    EXPECT_EQ(fromQuery.Page.MarginTop, 1.0);
    EXPECT_EQ(fromQuery.ObjectCount(), 0);
    EXPECT_FALSE(fromQuery.Sections(0)->Active);

    TsrwReport r;
    int fired = 0;
    r.OnAfterReportLoaded = [&](TsrwReport &) { ++fired; };
    home.writeFile("empty.RPT", "");
    EXPECT_FALSE(r.LoadFromFile(home.file("empty.RPT")));
    EXPECT_TRUE(boxes.isEmpty());
    home.writeFile("blank.RPT", "\r\nobject x: TsrwReport\r\nend\r\n");
    EXPECT_FALSE(r.LoadFromFile(home.file("blank.RPT")));
    EXPECT_EQ(boxes.value(0), "Error: The first line of the report is blank");
    home.writeFile("broken.RPT", "object srwReport: TsrwReport\r\n  PixelsPerInch = \r\n");
    EXPECT_FALSE(r.LoadFromFile(home.file("broken.RPT")));
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(boxes.size(), 2);
    home.writeFile("unknown.RPT", "object srwReport: TsrwReport\r\n  Bogus = 1\r\nend\r\n");
    EXPECT_FALSE(r.LoadFromFile(home.file("unknown.RPT")));
    EXPECT_TRUE(boxes.last().contains("Bogus"));
    // An older format goes to its reader, which is not there yet.
    home.writeFile("old.RPT", "[Report]\r\n");
    EXPECT_FALSE(r.LoadFromFile(home.file("old.RPT")));
    EXPECT_EQ(fired, 3);
    EXPECT_FALSE(r.LoadFromFile(home.file("missing.RPT")));
    EXPECT_TRUE(boxes.last().endsWith("missing.RPT file does not exist"));
    // A name that cannot be opened (a folder chosen in the report tree) is named with the reason.
    QDir(home.path()).mkdir("Awards.RPT");
    EXPECT_FALSE(r.LoadFromFile(home.file("Awards.RPT")));
    EXPECT_TRUE(boxes.last().startsWith(home.file("Awards.RPT") + ": ")) << boxes.last().toStdString();
    EXPECT_FALSE(r.LoadFromFile("  "));
}

TEST_F(ReportFileTest, ReadAtAnotherResolutionScalesHalvesToEven)
{
    TsrwReport report;
    report.AddLabel("a", "x", 2, 6, 10, 3);
    report.AddSection(skReport, seHeader, {}, 6);
    ASSERT_TRUE(report.SaveToFile(home.file("r.RPT")));
    SetScreenPixelsPerInch(120);
    TsrwReport back;
    ASSERT_TRUE(back.LoadFromFile(home.file("r.RPT")));
    const TspqObject &o = *back.Objects(0);
    EXPECT_EQ(o.Width, 2);         // 2.5
    EXPECT_EQ(o.Height, 8);        // 7.5
    EXPECT_EQ(o.Top, 12);          // 12.5
    EXPECT_EQ(o.Left, 4);          // 3.75
    EXPECT_EQ(o.Font.Height, -16); // -16.25
    EXPECT_EQ(back.Sections(0)->Position, 8);
    EXPECT_EQ(back.PixelsPerInch, 120);
}

TEST_F(ReportFileTest, SectionRulesTakePartnerSlotsAndRefuseExtras)
{
    TsrwReport r;
    EXPECT_EQ(r.AddSection(skGroup, seFooter, "BAND", 20), 26);
    EXPECT_EQ(r.AddSection(skGroup, seFooter, "MODE", 20), 25);
    // The header of an existing footer's field takes its partner slot.
    EXPECT_EQ(r.AddSection(skGroup, seHeader, "mode", 30), 3);
    EXPECT_EQ(r.AddSection(skGroup, seHeader, "MODE", 30), -1);
    EXPECT_EQ(boxes.last(),
              "Error: The maximum number of Group Headers for the [MODE] field already exist. \r\r"
              "This section was not added.");
    EXPECT_EQ(r.AddSection(skReport, seHeader, {}, 100), 0);
    EXPECT_EQ(r.AddSection(skReport, seHeader, {}, 100), -1);
    EXPECT_EQ(boxes.last(),
              "Error: The maximum number of Report Headers already exist. \r\rThis section was not added.");
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(r.AddSection(skDetail, seHeader, {}, 10), 12 + i);
    EXPECT_EQ(r.AddSection(skDetail, seHeader, {}, 10), -1);
    EXPECT_TRUE(boxes.last().startsWith("Error: The maximum number of Detail Sections already exist."));

    TsrwReport g;
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(g.AddSection(skGroup, seHeader, QString("F%1").arg(i), 10), 2 + i);
    EXPECT_EQ(g.AddSection(skGroup, seHeader, "F10", 10), -1);
    EXPECT_TRUE(boxes.last().contains("Group Headers for the [F10] field"));

    // Inserting in the middle moves the later sections down.
    TsrwReport m;
    m.AddSection(skReport, seHeader, {}, 100);
    m.AddSection(skDetail, seHeader, {}, 50);
    EXPECT_EQ(m.AddSection(skPage, seHeader, {}, 30), 1);
    EXPECT_EQ(m.Sections(1)->Position, 130);
    EXPECT_EQ(m.Sections(12)->Position, 180);
    EXPECT_EQ(m.Sections(5)->Position, 0);

    const int before = boxes.size();
    EXPECT_EQ(m.AddSection(skDetail, seFooter, {}, 10), -1);
    EXPECT_EQ(m.AddSection(skGroup, seHeader, "  ", 10), -1);
    EXPECT_EQ(m.AddSection(skPage, seFooter, "X", 10), -1);
    EXPECT_EQ(boxes.size(), before + 3);
}

TEST_F(ReportFileTest, AssignDropsRichMemosAndBarcodes)
{
    TsrwReport source;
    source.AddLabel("l", "x", 1, 1, 1, 1);
    for (TspqObjectType type : {spqObjectRichMemo, spqObjectBarcode}) {
        TspqObject o;
        o.Type = type;
        source.AppendObject(o);
    }
    source.AddCircle("c", 1, 2, 3, 4);
    TsrwReport copy;
    copy.Assign(source);
    ASSERT_EQ(copy.ObjectCount(), 2);
    EXPECT_EQ(copy.Objects(1)->Type, spqObjectCircle);
}

TEST_F(ReportFileTest, AddImageTakesTheBitmapsSizeOrRefusesMissingFiles)
{
    const QString folder = home.path() + "/pictures";
    QDir().mkpath(folder);
    QImage picture(7, 5, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString bmp = folder + "/logo.bmp";
    ASSERT_TRUE(picture.save(bmp, "BMP"));
    QFile broken(folder + "/broken.bmp");
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a bitmap");
    broken.close();
    const QString previous = QDir::currentPath();
    QDir::setCurrent(folder); // where a bare name is looked for

    QString chooserAnswer;
    DialogPresenter().ChooseFileName = [&](QWidget *, const QString &, const QString &filter, bool,
                                           const QString &title, const QString &, const QString &) {
        EXPECT_EQ(title, "Select Image");
        EXPECT_EQ(filter, "Bitmap Images (*.BMP)|*.BMP|All Files (*.*)|*.*");
        return chooserAnswer;
    };

    struct Case {
        const char *what;
        QString file;
        QString chosen;
        int index; // -1: refused
        QSize size;
        QString imageFile;
        QString box;
    };
    const Case cases[] = {
        {"none gives an empty image of the box", "<none>", {}, 0, {40, 30}, {}, {}},
        {"a bitmap sets the size", bmp, {}, 1, {7, 5}, bmp, {}},
        {"a moved file is found by its bare name", "/nowhere/logo.bmp", {}, 2, {7, 5}, "logo.bmp", {}},
        {"a missing file is refused",
         "/nowhere/gone.bmp",
         {},
         -1,
         {},
         {},
         "Error: Cannot find /nowhere/gone.bmp."},
        {"a broken bitmap keeps the box",
         folder + "/broken.bmp",
         {},
         3,
         {40, 30},
         {},
         "Bitmap image is not valid"},
        {"a blank name asks for the file", " ", bmp, 4, {7, 5}, bmp, {}},
        {"a cancelled choice adds nothing", "", {}, -1, {}, {}, {}},
    };
    TsrwReport r;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        chooserAnswer = c.chosen;
        const int index = r.AddImage("Logo", c.file, 40, 30, 12, 24);
        EXPECT_EQ(index, c.index);
        EXPECT_EQ(boxes.value(0), c.box);
        if (index < 0)
            continue;
        const TspqObject *o = r.Objects(index);
        EXPECT_EQ(o->Type, spqObjectImage);
        EXPECT_EQ(QSize(o->Width, o->Height), c.size);
        EXPECT_EQ(QPoint(o->Left, o->Top), QPoint(24, 12));
        EXPECT_EQ(o->ImageFile, c.imageFile);
        EXPECT_EQ(o->Image.isEmpty(), c.imageFile.isEmpty());
    }
    EXPECT_EQ(r.ObjectCount(), 5);
    DialogPresenter().ChooseFileName = nullptr;
    QDir::setCurrent(previous);

    // The bitmap travels in the file and reads back the same.
    const QString file = home.path() + "/image.RPT";
    ASSERT_TRUE(r.SaveToFile(file));
    TsrwReport back;
    ASSERT_TRUE(back.LoadFromFile(file));
    ASSERT_EQ(back.ObjectCount(), 5);
    EXPECT_EQ(*back.Objects(1), *r.Objects(1));
    QImage read;
    ASSERT_TRUE(read.loadFromData(back.Objects(1)->Image));
    EXPECT_EQ(read.pixelColor(3, 2), QColor(Qt::red));
}

} // namespace
