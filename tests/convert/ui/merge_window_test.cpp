/*
 * Drives the merge window over database files in the test's home folder and compares its grids,
 * captions and count label with the rows put in. A source log is built first, by SourceLog or by
 * hand where the ids must differ; then its path goes into srcEdit and SelectBtn reads it. The
 * source grid shows what the chosen filters leave of the other file, the target grid the matching
 * QSOs of the program's own log. Dictionary and date format outlive a window, so the test that
 * sets one resets it at its end.
 */
#include "convert/convert_fixture.h"
#include "convert/ui/merge_db_window.h"
#include "core/base/translate.h"
#include "platform/jet/connection.h"
#include "platform/jet/jet_types.h"
#include "support/widget_probe.h"

#include "core/base/program_values.h"

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace {

using MergeWindow = ConvertTest;

// Another log of the station HOME (DL9X), with a QSO with DL1A on 20 m CW at noon on each day of March
// 2024 given, numbered by its day.
QString SourceLog(const QString &file, std::initializer_list<int> days)
{
    tnk::test::CreateLogFile(file);
    tnk::jet::Connection db;
    db.open(file);
    // The ids 5, 1 and 1 of these three rows are fixed because the LOGBOOK insert below cites them
    // as literals.
    db.execute(
        "INSERT INTO MYQTH (MY_QTHID, MY_Station, MY_CALL, MY_QTH) VALUES (5, 'HOME', 'DL9X', 'Here')");
    db.execute("INSERT INTO CALLBOOK (C_CALLID, C_CALL) VALUES (1, 'DL1A')");
    db.execute("INSERT INTO PQTH (P_QTHID, P_CALLID, P_QTH) VALUES (1, 1, 'Town')");
    // Band and mode ids are looked up by name, so nothing here depends on their numbering; without
    // a matching band and mode the SELECT yields no row and no QSO is added. L_TIME is a fraction
    // of a day, 0.5 being noon.
    for (int day : days)
        db.execute(
            "INSERT INTO LOGBOOK (L_CALLID, L_CALL, L_QSONR, L_QTHID, L_CONDID, L_DATE, L_TIME, "
            "L_BANDID, L_MODEID, L_MyQTHID) SELECT 1, 'DL1A', :nr, 1, 0, :date, 0.5, BandID, ModeID, 5 "
            "FROM Bands, Modes WHERE [Band] = '20m' AND Mode = 'CW'",
            {{"nr", day}, {"date", tnk::jet::toJetDate(QDate(2024, 3, day))}});
    return file;
}

TEST_F(MergeWindow, ReadingShowsTheSelectionUnderCaptionsAndSaysHowManyFit)
{
    // One QSO at noon on the 1st of March.
    const QString source = SourceLog(home->file("other.mdb"), {1});
    // Loaded before the window is built, and unloaded at the end because the next test expects the
    // German count text.
    LoadDictionary(0, QStringLiteral(TNK_DATA_SOURCE_DIR "/TARNWIK5.MLD"));
    auto *window = new TMergeDBForm;
    window->srcEdit->setText(source);
    window->SelectBtn->click();

    QStringList heads;
    for (int c = 0; c < window->SourceGrid->columnCount(); ++c)
        heads << window->SourceGrid->horizontalHeaderItem(c)->text();
    EXPECT_EQ(heads, (QStringList{"Call", "Date", "Time", "Band", "Mode", "My station", "My QTH"}));
    // Asserted rather than expected, since item(0, 0) is null in an empty grid.
    ASSERT_EQ(window->SourceGrid->rowCount(), 1);
    EXPECT_EQ(window->SourceGrid->item(0, 0)->text(), "DL1A");
    EXPECT_EQ(window->ReadCountLabel->text(), "1 QSOs in the source, 0 matching in the log");
    EXPECT_EQ(window->Notebook->currentWidget(), window->SourceGrid->parentWidget());
    delete window;
    UnloadDictionary();
}

// The check page reads the log by the names of the chosen bands, modes and own QTHs, whose ids differ
// between the two databases: after the import it shows the imported QSO.
TEST_F(MergeWindow, TheCheckPageShowsWhatWasImported)
{
    const QString source = home->file("portable.mdb");
    tnk::test::CreateLogFile(source);
    {
        tnk::jet::Connection db;
        db.open(source);
        // Source ids 99 and 77 are given to 20m and CW, and the QSO below uses them. Copying or
        // comparing ids instead of names would miss the band and mode.
        db.execute("UPDATE Bands SET BandID = 99 WHERE [Band] = '20m'");
        db.execute("UPDATE Modes SET ModeID = 77 WHERE Mode = 'CW'");
        db.execute("INSERT INTO MYQTH (MY_QTHID, MY_Station, MY_CALL, MY_QTH) VALUES (5, 'PORTABLE', 'DL9X', "
                   "'Hill')");
        db.execute("INSERT INTO CALLBOOK (C_CALLID, C_CALL) VALUES (1, 'DL1A')");
        db.execute("INSERT INTO PQTH (P_QTHID, P_CALLID, P_QTH) VALUES (1, 1, 'Town')");
        db.execute("INSERT INTO LOGBOOK (L_CALLID, L_CALL, L_QSONR, L_QTHID, L_CONDID, L_DATE, L_TIME, "
                   "L_BANDID, L_MODEID, L_MyQTHID) VALUES (1, 'DL1A', 1, 1, 0, :date, 0.5, 99, 77, 5)",
                   {{"date", tnk::jet::toJetDate(QDate(2024, 3, 1))}});
    }
    ASSERT_EQ(Int("SELECT Count(*) FROM MYQTH WHERE MY_Station = 'PORTABLE'"), 0);
    const auto click = [](QPushButton *button) { tnk::test::MouseClick(button, button->rect().center()); };
    auto *window = new TMergeDBForm;
    window->show();
    tnk::test::TypeAndLeave(window->srcEdit, source);
    click(window->SelectBtn);
    ASSERT_EQ(window->SourceGrid->rowCount(), 1);
    EXPECT_EQ(window->TargetGrid->rowCount(), 0);

    click(window->ImportBtn);
    ASSERT_EQ(Int("SELECT Count(*) FROM LOGBOOK"), 1);
    click(window->SelectBtn);
    ASSERT_EQ(window->TargetGrid->rowCount(), 1);
    QStringList shown;
    // The row is gathered as text so that band and station are found in whatever column they
    // stand; only the call's place is fixed.
    for (int c = 0; c < window->TargetGrid->columnCount(); ++c)
        shown << window->TargetGrid->item(0, c)->text();
    EXPECT_EQ(shown.value(0), "DL1A");
    EXPECT_TRUE(shown.contains("20m")) << shown.join('|').toStdString();
    EXPECT_TRUE(shown.contains("PORTABLE")) << shown.join('|').toStdString();
    EXPECT_EQ(window->ReadCountLabel->text(), "1 QSOs in der Quelle, 1 passende im Log");

    // An own QTH unchecked leaves its QSOs out on both pages.
    auto *own = window->MyQTHBox;
    for (int row = 0; row < own->count(); ++row) {
        QListWidgetItem *item = own->item(row);
        if (!item->text().startsWith("PORTABLE"))
            continue;
        // visualItemRect gives viewport coordinates, so the item has to be scrolled into view
        // before its rectangle is taken and clicked.
        own->scrollToItem(item);
        // Half the row height serves as the x offset: a row 20 pixels high is clicked 10 pixels
        // from its left edge.
        const QRect box = own->visualItemRect(item);
        // On the check mark at the item's left.
        tnk::test::MouseClick(own->viewport(), QPoint(box.left() + box.height() / 2, box.center().y()));
        ASSERT_EQ(item->checkState(), Qt::Unchecked);
    }
    click(window->SelectBtn);
    EXPECT_EQ(window->SourceGrid->rowCount(), 0);
    EXPECT_EQ(window->TargetGrid->rowCount(), 0);
    delete window;
}

TEST_F(MergeWindow, DatesAndTimesTypedFromEmptyChooseTheQSOsRead)
{
    // Decides how typed digits are read: 02032024 becomes 2 March 2024.
    ProgramValues().ShortDateFormatCopy = "dd.MM.yyyy";
    // One QSO at noon on the 1st, 5th and 10th of March.
    const QString source = SourceLog(home->file("dated.mdb"), {1, 5, 10});
    // With dates 2 to 6 March only the QSO of the 5th remains. From the 2nd at 12:30 none does, as
    // the noon QSOs of the 5th and 10th are both too early; at 00:00 both count. An end at 13:00
    // on the 10th keeps all three.
    const struct {
        const char *what;
        const char *from, *fromTime, *to, *toTime;
        int rows;
    } cases[] = {
        {"nothing typed", "", "", "", "", 3},
        {"from and to dates", "02032024", "", "06032024", "", 1},
        // A time counts on every day of the range, and only with its date.
        {"a start time after noon", "02032024", "1230", "", "", 0},
        {"midnight as the start time", "02032024", "0000", "", "", 2},
        {"an end time after noon", "", "", "10032024", "1300", 3},
        {"a time without its date", "", "1230", "", "", 3},
        {"a date emptied again", "02032024\x01\x7f", "", "", "", 3},
        {"today", "", "", ".", "", 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh window for each case, so no date or time is carried over from the case before.
        auto *window = new TMergeDBForm;
        window->srcEdit->setText(source);
        const std::pair<QWidget *, const char *> fields[] = {{window->QSOFROM, c.from},
                                                             {window->QSOFromTime, c.fromTime},
                                                             {window->QSOto, c.to},
                                                             {window->QSOtoTime, c.toTime}};
        // Fields with no keys are not touched at all, which leaves them in the state the window
        // gave them.
        for (const auto &[field, keys] : fields)
            if (*keys)
                tnk::test::TypeAndLeave(field, QString::fromLatin1(keys));
        window->SelectBtn->click();
        EXPECT_EQ(window->SourceGrid->rowCount(), c.rows);
        delete window;
    }
    ProgramValues().ShortDateFormatCopy.clear();
}

} // namespace
