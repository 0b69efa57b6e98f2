// A worksheet keeps a list's dates and times as number cells in the format that shows the list's text.
// A long list repeats its texts; each cell of a run over many rows must come out as the same row
// written on its own: the same kind of cell, value and format.

#include "convert_fixture.h"
#include "export_reading_fixture.h"

#include "convert/export_component.h"
#include "core/base/dialog_hooks.h"
#include "platform/dataset/dataset.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// One date-time column of shown texts over their moments, as a list hands them to the export.
class ShownMoments : public TExportXComponent {
public:
    const tnk::dataset::TField *field = nullptr;
    std::vector<std::pair<QDateTime, QString>> rows;

    QString GetColumnTitle(int) override { return QStringLiteral("When"); }
    void FillColumns(TExportColumns &list) override
    {
        list = {TExportColumn{ColumnCaption(0), ExportColumnKind::Text}};
    }
    void WriteRowCells(TExportRow &row) override
    {
        const auto &[moment, shown] = rows.at(size_t(RowCursor));
        TExportCell cell;
        cell.Text = shown;
        cell.HasInfo = true;
        cell.Info.HasDisplayText = true;
        cell.Info.DisplayText = shown;
        cell.Info.Field = field;
        cell.Info.Value = moment;
        row.push_back(cell);
    }
    bool CanExport() override { return true; }
    int GetRowCount() override { return int(rows.size()); }
};

class WorksheetShownCells : public ConvertTest {
protected:
    void SetUp() override
    {
        ConvertTest::SetUp();
        Exec("CREATE TABLE W (ID INTEGER PRIMARY KEY, L_DATE DATE)");
        dataSet.SetConnection(&MainConnection().Jet());
        dataSet.SetSQL(QStringLiteral("SELECT L_DATE FROM W"));
        dataSet.Open();
    }

    // The sheet's data cells (captions left out) of the rows written in one run.
    std::vector<SheetCell> Cells(const std::vector<std::pair<QDateTime, QString>> &rows)
    {
        TDialogHookScope hooks([](const TMessageBoxRequest &) { return TMsgBox::Ok; });
        ShownMoments source;
        source.field = &dataSet.Field(0);
        source.rows = rows;
        source.SetOptions(TExportOption::ShowColHeaders);
        source.ExportType = TExportType::xMicrosoft_Excel;
        source.ViewOnly = false;
        const QString file = home->file(QStringLiteral("shown.xls"));
        QFile::remove(file);
        source.ExportFile = file;
        EXPECT_TRUE(source.Execute());
        QFile in(file);
        EXPECT_TRUE(in.open(QIODevice::ReadOnly));
        const Sheet sheet = ReadSheet(in.readAll());
        std::vector<SheetCell> cells;
        for (int r = 1; r <= int(rows.size()); ++r) {
            const auto it = sheet.cells.find({r, 0});
            cells.push_back(it == sheet.cells.end() ? SheetCell() : it->second);
        }
        return cells;
    }

    tnk::dataset::TDataSet dataSet;
};

TEST_F(WorksheetShownCells, EachCellOfALongRunIsTheCellOfItsRowAlone)
{
    const QDateTime day(QDate(2024, 3, 1), QTime(0, 0));
    const QDateTime evening(QDate(2024, 3, 1), QTime(18, 5));
    const QDateTime withSeconds(QDate(2024, 3, 1), QTime(18, 5, 7));
    const QDateTime other(QDate(2023, 12, 24), QTime(0, 0));
    // The same moment under the same text again, under another pattern (a day remembered as shown
    // in the first must be checked again), under a text no pattern shows, and back; a pattern that
    // changes between days and times.
    const std::vector<std::pair<QDateTime, QString>> rows = {
        {day, "01.03.2024"},           {day, "01.03.2024"},       {other, "24.12.2023"},
        {day, "01.03.2024"},           {day, "2024-03-01"},       {day, "2024-03-01"},
        {day, "01.03.2024"},           {day, "2.1.2024"},         {day, "01.03.2024"},
        {evening, "01.03.2024 18:05"}, {withSeconds, "18:05:07"}, {evening, "18:05"},
        {withSeconds, "18:05:07"},     {evening, "18:05"},        {evening, "01.03.2024 18:05"},
        {day, "01.03.2024"},           {other, "24.12.2023"},     {other, "12/24/2023"},
        {other, "24.12.2023"},
    };
    const std::vector<SheetCell> together = Cells(rows);
    ASSERT_EQ(together.size(), rows.size());
    for (size_t r = 0; r < rows.size(); ++r) {
        const std::vector<SheetCell> alone = Cells({rows[r]});
        ASSERT_EQ(alone.size(), 1u);
        const SheetCell &a = alone.front(), &t = together[r];
        EXPECT_EQ(t.type, a.type) << "row " << r << ": " << rows[r].second.toStdString();
        EXPECT_EQ(t.text, a.text) << "row " << r;
        EXPECT_EQ(t.number, a.number) << "row " << r;
        EXPECT_EQ(t.format, a.format) << "row " << r << ": " << rows[r].second.toStdString();
    }
    // The cases are what they claim: numbers in a date and a time pattern, and text kept as text.
    EXPECT_EQ(together[0].type, 0x0203);
    EXPECT_TRUE(together[4].format.contains(u'y')) << together[4].format.toStdString();
    EXPECT_TRUE(together[10].format.contains(QLatin1String("ss"))) << together[10].format.toStdString();
    EXPECT_EQ(together[7].type, 0x0204);
}

} // namespace
