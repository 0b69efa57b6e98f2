// The export of a log view writes what the view shows: a log of some thousand QSOs whose calls, dates
// and times repeat while every QSO number is new, exported through the view's menu as CSV; each cell of
// the file equals the grid's own text of that cell, row by row. As a worksheet, its numbers, dates and
// times are number cells, and LibreOffice shows each cell as the grid does.

#include "convert/export_reading_fixture.h"
#include "view_export_fixture.h"

#include "convert/ui/convert_services.h"
#include "core/db/data_module.h"
#include "core/fixtures/log_db_fixture.h"
#include "core/seams/convert_seam.h"
#include "logview/ui/grid_log_window.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class ExportViewText : public tnk::test::DataModuleTest {
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        OpenFixtureLog();
        tnk::jet::Connection &db = MainConnection().Jet();
        db.beginTransaction();
        for (int c = 1; c <= 40; ++c) {
            db.execute(
                "INSERT INTO CALLBOOK (C_CALLID, C_CALL, C_OP_NAME, C_QTHID, C_DXCC) VALUES (:id, :call, "
                ":name, :id, 'DL')",
                {{"id", c}, {"call", QStringLiteral("DL%1AB").arg(c)}, {"name", c % 3 ? "Hans" : "Jürgen"}});
            db.execute("INSERT INTO PQTH (P_QTHID, P_CALLID, P_DXCC, P_QTH) VALUES (:id, :id, 'DL', :qth)",
                       {{"id", c}, {"qth", c % 2 ? "Köln" : "Bonn"}});
        }
        // More rows than the export remembers texts for before it finds that QSO numbers do not repeat;
        // several QSOs on a day and at a time of day, some with seconds.
        for (int i = 1; i <= kQSOs; ++i)
            db.execute(
                "INSERT INTO LOGBOOK (L_QSONR, L_CALL, L_CALLID, L_QTHID, L_CONDID, L_BANDID, L_MODEID, "
                "L_QRG, L_DATE, L_TIME, L_RSTS, L_RSTR, L_MyQTHID) VALUES (:n, :call, :c, :c, 1, :b, :m, "
                ":q, :d, :t, '599', '579', 1)",
                {{"n", i},
                 {"call", QStringLiteral("DL%1AB").arg(1 + i % 40)},
                 {"c", 1 + i % 40},
                 {"b", 1 + i % 7},
                 {"m", 1 + i % 3},
                 {"q", 7000 + i % 11},
                 {"d", 40000 + i / 7},
                 {"t", (i % 97) * 60.0 / 86400.0 + (i % 5 == 0 ? 7.0 / 86400.0 : 0.0)}});
        db.commit();
        DBForm().QSORowCount = kQSOs;
    }
    void TearDown() override
    {
        DialogPresenter().ChooseFileName = nullptr;
        ResetExportEnvironment();
        ResetConvertSeam();
        DataModuleTest::TearDown();
    }
    static constexpr int kQSOs = 6000;

    // Exports the whole view through its menu as the type, without captions, and keeps the window.
    void ExportView(TExportType type, const QString &file, bool lineNumbers = false)
    {
        window.reset(OpenGridLogWindow(QStringLiteral("ViewText")));
        window->show();
        QCoreApplication::processEvents();
        ExportFromLogView(*window, type, file, false, onModal, lineNumbers);
    }
    // The grid's text of a cell of a visible column.
    QStringList ShownRow(int row) const
    {
        tnk::grid::TGridModel &grid = window->Grid();
        const tnk::grid::TGridNode *node = grid.TopNodes()[size_t(row)].get();
        QStringList shown;
        for (int c = 0; c < grid.ColumnCount(); ++c)
            if (grid.Column(c).Visible)
                shown << grid.data(grid.IndexOf(node, c), Qt::DisplayRole).toString();
        return shown;
    }

    // Exports the view as CSV: each line is the grid's texts of that row, quoted.
    void ExpectCsvAsShown(bool lineNumbers)
    {
        const QString file = home->file(QStringLiteral("view.csv"));
        ExportView(TExportType::xText_Comma_Delimited, file, lineNumbers);

        QFile in(file);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << boxTexts().join(u'|').toStdString();
        const QStringList lines =
            QString::fromUtf8(in.readAll()).remove(QChar(0xFEFF)).split(QStringLiteral("\r\n"));
        tnk::grid::TGridModel &grid = window->Grid();
        ASSERT_EQ(grid.DataRowCount(), kQSOs);
        ASSERT_EQ(lines.size(), kQSOs + 1); // the last line ends the file
        const QString separator(QChar(lines.front().at(lines.front().indexOf(u'"', 1) + 1)));
        int differing = 0;
        for (int r = 0; r < kQSOs; ++r) {
            QStringList shown;
            if (lineNumbers)
                shown << u'"' + QString::number(r + 1) + u'"';
            for (const QString &text : ShownRow(r))
                shown << u'"' + text + u'"';
            if (lines[r] != shown.join(separator) && ++differing <= 3)
                ADD_FAILURE() << "row " << r << ": " << lines[r].toStdString() << " | "
                              << shown.join(separator).toStdString();
        }
        EXPECT_EQ(differing, 0);
    }

    std::unique_ptr<TGridLogWindow> window;
};

TEST_F(ExportViewText, EveryCellAsTheViewShowsIt)
{
    // Also with the line number before each row, which the cells of the row after are written beside.
    for (const bool lineNumbers : {false, true}) {
        SCOPED_TRACE(lineNumbers ? "with line numbers" : "without line numbers");
        ExpectCsvAsShown(lineNumbers);
    }
}

// Cells the export meets in more forms than one: a date column of whole days and of days with a time,
// names empty and null, frequencies whole and with a fraction, notes that repeat and notes that do not.
TEST_F(ExportViewText, CellsOfMixedFormsAsTheViewShowsThem)
{
    tnk::jet::Connection &db = MainConnection().Jet();
    db.beginTransaction();
    for (int i = 1; i <= kQSOs; ++i) {
        const QVariant note = i % 3 == 0   ? QVariant(QStringLiteral("QSL via bureau"))
                              : i % 3 == 1 ? QVariant(QStringLiteral("note %1").arg(i))
                                           : QVariant(QString(""));
        db.execute("UPDATE LOGBOOK SET L_DATE = :d, L_QRG = :q, L_NOTE = :note WHERE L_QSONR = :n",
                   {{"d", i % 13 == 0 ? QVariant(40000 + i / 7 + 0.75) : QVariant(40000 + i / 7)},
                    {"q", 7000 + i % 11 + (i % 4 == 0 ? 0.125 : 0.0)},
                    {"note", note},
                    {"n", i}});
    }
    for (int c = 1; c <= 40; ++c)
        if (c % 5 < 2)
            db.execute("UPDATE CALLBOOK SET C_OP_NAME = :name WHERE C_CALLID = :id",
                       {{"name", c % 5 == 0 ? QVariant(QString("")) : QVariant()}, {"id", c}});
    db.commit();
    ExpectCsvAsShown(false);
    QStringList shown;
    for (int c = 0; c < window->Grid().ColumnCount(); ++c)
        if (window->Grid().Column(c).Visible)
            shown << window->Grid().Column(c).FieldName.toUpper();
    for (const char *name : {"L_DATE", "L_QRG", "L_NOTE", "C_OP_NAME"})
        EXPECT_TRUE(shown.contains(QLatin1String(name))) << name << " is not shown";
}

TEST_F(ExportViewText, TheWorksheetHoldsNumbersDatesAndTimesAsNumberCellsShownAsTheViewShowsThem)
{
    const QString file = home->file(QStringLiteral("view.xls"));
    ExportView(TExportType::xMicrosoft_Excel, file);
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << boxTexts().join(u'|').toStdString();
    const Sheet sheet = ReadSheet(in.readAll());

    // Which cells are numbers, by the column's field.
    tnk::grid::TGridModel &grid = window->Grid();
    QStringList fields;
    for (int c = 0; c < grid.ColumnCount(); ++c)
        if (grid.Column(c).Visible)
            fields << grid.Column(c).FieldName.toUpper();
    const auto column = [&fields](const char *name) {
        const int at = int(fields.indexOf(QLatin1String(name)));
        EXPECT_GE(at, 0) << name << " not shown: " << fields.join(u',').toStdString();
        return at;
    };
    const struct {
        int column;
        const char *formatHolds; // a letter of the number format; nullptr: "General"
    } typed[] = {{column("L_QSONR"), nullptr},
                 {column("L_QRG"), nullptr},
                 {column("L_DATE"), "y"},
                 {column("L_TIME"), "h"}};
    for (int r : {0, 1, 5, kQSOs - 1}) {
        for (const auto &t : typed) {
            const SheetCell &cell = sheet.cells.at({r, t.column});
            EXPECT_EQ(cell.type, 0x0203) << "row " << r << " " << fields[t.column].toStdString();
            if (t.formatHolds) {
                EXPECT_TRUE(cell.format.contains(QLatin1String(t.formatHolds))) << cell.format.toStdString();
            } else {
                EXPECT_EQ(cell.format, "General");
            }
        }
        EXPECT_EQ(sheet.cells.at({r, column("L_CALL")}).type, 0x0204);
    }
    for (const char *name : {"L_QSONR", "L_QRG"})
        EXPECT_EQ(sheet.cells.at({0, column(name)}).number, ShownRow(0)[column(name)].toDouble()) << name;

    // What a spreadsheet shows of every cell is what the view shows.
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        GTEST_SKIP() << "soffice is not installed (scripts/setup installs libreoffice-calc-nogui)";
    QTemporaryDir dir;
    ASSERT_TRUE(
        Soffice(soffice, dir.filePath(QStringLiteral("profile")),
                {QStringLiteral("--convert-to"), QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76")},
                dir.path(), {file}));
    QFile converted(dir.filePath(QStringLiteral("view.csv")));
    ASSERT_TRUE(converted.open(QIODevice::ReadOnly));
    QString text = WithoutBom(converted.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    const std::vector<QStringList> records = ParseCsv(text, u',');
    ASSERT_EQ(records.size(), size_t(kQSOs));
    int differing = 0;
    for (int r = 0; r < kQSOs; ++r) {
        QStringList shown = ShownRow(r);
        // The spreadsheet leaves the empty cells at a row's end out.
        while (shown.size() > records[size_t(r)].size() && shown.back().isEmpty())
            shown.removeLast();
        if (records[size_t(r)] != shown && ++differing <= 3)
            ADD_FAILURE() << "row " << r << ": " << records[size_t(r)].join(u'|').toStdString() << " <> "
                          << shown.join(u'|').toStdString();
    }
    EXPECT_EQ(differing, 0);
}

} // namespace
