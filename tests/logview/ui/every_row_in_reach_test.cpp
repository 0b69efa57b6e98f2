// A table view reads its rows as it scrolls, and a header click opens the new order at the focused QSO:
// the rows around it are placed first, those before and after them later. Wherever the QSO lands (first,
// amid, last of the new order), in views of several heights, the scroll bar stands for the whole log and
// reaches every QSO of it at its place, Ctrl+Home and Ctrl+End reach the first and the last QSO and the
// page keys go from one to the other. The window is the real one, shown offscreen; the clicks and keys
// go to the header and the rows as the operator's do.

#include "core/base/program_environment.h"
#include "core/base/translate.h"
#include "core/fixtures/log_db_fixture.h"
#include "logview/ui/grid_log_window.h"
#include "platform/grid/widgets/grid_view.h"
#include "platform/jet/connection.h"
#include "qso/ui/delete_progress_form.h"
#include "support/widget_probe.h"

#include <QCoreApplication>
#include <QDir>
#include <QHeaderView>
#include <QPointer>
#include <QScrollBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

class EveryRowInReachTest : public tnk::test::DataModuleTest {
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        OpenFixtureLog();
        QDir().mkpath(ProgramDir() + "Reports");
        QDir().mkpath(ProgramDir() + "Queries");
    }
    void TearDown() override
    {
        delete window.data();
        DataModuleTest::TearDown();
    }

    // QSOs with calls, bands and times in orders of their own: each column's order differs from the
    // date order, and every QSO has its own call.
    void FillLog(int qsos)
    {
        tnk::jet::Connection &db = MainConnection().Jet();
        db.execute("DELETE FROM LOGBOOK");
        static const char *const prefixes[] = {"W", "N", "VK", "SP", "OK", "KC", "AC", "DL", "JA", "G"};
        static const int qrgs[] = {1820, 3510, 7010, 14010, 21010};
        db.beginTransaction();
        for (int i = 1; i <= qsos; ++i) {
            const int spread = i * 37 % qsos; // another order than the numbers
            db.execute("INSERT INTO LOGBOOK (L_QSONR, L_CALL, L_CALLID, L_CONDID, L_BANDID, L_MODEID, L_QRG, "
                       "L_DATE, L_TIME) VALUES (:n, :c, 1, 0, :b, 1, :q, :d, :t)",
                       {{"n", i},
                        {"c", QStringLiteral("%1%2%3")
                                  .arg(prefixes[spread % 10])
                                  .arg(spread % 7)
                                  .arg(QString::number(1000 + i, 36).toUpper())},
                        {"b", 1 + spread % 5},
                        {"q", qrgs[spread % 5]},
                        {"d", 43000 + i / 3},
                        {"t", (spread % 1440) / 1440.0}});
        }
        db.commit();
    }

    void OpenView(int height)
    {
        delete window.data();
        window = OpenGridLogWindow("MyView");
        QCoreApplication::processEvents(); // the deferred initialisation
        window->resize(1400, height);
        window->show();
        QCoreApplication::processEvents();
        view = window->GridControl()->View();
        bar = view->ResultScrollBar();
    }

    int ColumnOf(const QString &field) { return window->Grid().FindColumnByField(field); }

    // The statement's own order of a column: the QSO numbers and the calls, read straight.
    void ReadOrder(std::vector<qlonglong> &numbers, QStringList &calls)
    {
        tnk::dataset::TDataSet &ds = window->TabQuery();
        tnk::jet::Query q = ds.Connection()->query(ds.SQL());
        numbers.clear();
        calls.clear();
        while (q.next()) {
            numbers.push_back(q.value(ds.FieldByName("L_QSONR").Index()).toLongLong());
            calls << q.value(ds.FieldByName("L_CALL").Index()).toString();
        }
    }

    void ClickHeader(int column)
    {
        QHeaderView *header = view->header();
        ASSERT_GE(header->sectionViewportPosition(column), 0);
        tnk::test::MouseClick(header->viewport(), QPoint(header->sectionViewportPosition(column) +
                                                             header->sectionSize(column) / 2,
                                                         header->height() / 2));
        QCoreApplication::processEvents();
    }

    // Header clicks until the column is sorted that way.
    void SortBy(int column, Qt::SortOrder order)
    {
        for (int i = 0; i < 3; ++i) {
            const tnk::grid::TGridColumn &c = window->Grid().Column(column);
            if (c.SortIndex == 0 && c.SortOrder == order)
                return;
            ClickHeader(column);
        }
        FAIL() << "the header does not sort the column that way";
    }

    // The calls of the rows the screen shows, from the top.
    QStringList CallsOnScreen()
    {
        QStringList calls;
        const int callColumn = ColumnOf("L_CALL");
        for (QModelIndex i = view->indexAt(QPoint(1, 1));
             i.isValid() && view->visualRect(i).bottom() < view->viewport()->height();
             i = view->indexBelow(i))
            calls << view->model()->index(i.row(), callColumn).data().toString();
        return calls;
    }

    qlonglong FocusedQSO() { return window->CurrentQSONr(true); }

    bool FocusedRowOnScreen()
    {
        const QRect rect = view->visualRect(view->currentIndex());
        return view->currentIndex().isValid() && rect.top() >= 0 &&
               rect.bottom() < view->viewport()->height();
    }

    void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        tnk::test::KeyClick(view, key, QString(), modifiers);
        QCoreApplication::processEvents();
    }

    // Every QSO at its place, reached by the scroll bar alone: from its top, a page at a time, the rows
    // on screen stand at the bar's value on.
    void ScrollThrough(const QStringList &calls)
    {
        ASSERT_EQ(bar->maximum() + bar->pageStep(), std::max(int(calls.size()), bar->pageStep()))
            << "the scroll bar stands for the whole log";
        std::vector<QString> seen(size_t(calls.size()));
        bar->triggerAction(QAbstractSlider::SliderToMinimum);
        for (int step = 0; step <= calls.size(); ++step) {
            if (step % 8 == 0)
                QCoreApplication::processEvents(); // now and then what the steps left to the event loop
            const int at = bar->value();
            const QStringList shown = CallsOnScreen();
            ASSERT_FALSE(shown.isEmpty()) << at;
            for (int i = 0; i < shown.size() && at + i < calls.size(); ++i) {
                ASSERT_EQ(shown[i], calls[at + i]) << "row " << at + i;
                seen[size_t(at + i)] = shown[i];
            }
            if (at == bar->maximum())
                break;
            bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
            ASSERT_GT(bar->value(), at);
        }
        for (int r = 0; r < calls.size(); ++r)
            ASSERT_EQ(seen[size_t(r)], calls[r]) << "row " << r << " never shown";
    }

    // Ctrl+Home and Ctrl+End reach the first and the last QSO; Page Down goes from the first to the last
    // and Page Up back.
    void KeysReachBothEnds(const std::vector<qlonglong> &numbers)
    {
        view->setFocus(Qt::OtherFocusReason);
        Press(Qt::Key_End, Qt::ControlModifier);
        ASSERT_EQ(FocusedQSO(), numbers.back());
        EXPECT_TRUE(FocusedRowOnScreen());
        EXPECT_EQ(bar->value(), bar->maximum());
        Press(Qt::Key_Home, Qt::ControlModifier);
        ASSERT_EQ(FocusedQSO(), numbers.front());
        EXPECT_TRUE(FocusedRowOnScreen());
        EXPECT_EQ(bar->value(), 0);
        const int most = int(numbers.size()) / std::max(1, bar->pageStep() - 1) + 2;
        for (const Qt::Key key : {Qt::Key_PageDown, Qt::Key_PageUp}) {
            const qlonglong end = key == Qt::Key_PageDown ? numbers.back() : numbers.front();
            for (int presses = 0; FocusedQSO() != end && presses < most; ++presses)
                tnk::test::KeyClick(view, key);
            QCoreApplication::processEvents();
            ASSERT_EQ(FocusedQSO(), end) << "a page key stops short of the end";
            EXPECT_TRUE(FocusedRowOnScreen());
        }
    }

    // The column sorted one way, a QSO focused, then the header clicked to sort it the other way, for
    // each place the QSO lands at in that order (first, amid, last): it stays focused and on screen, and
    // every row is in reach.
    void EachPlaceOfTheFocusedQSO(int column)
    {
        std::vector<qlonglong> numbers[2];
        QStringList calls[2];
        for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            SortBy(column, order);
            ReadOrder(numbers[order], calls[order]);
        }
        tnk::grid::TGridModel &g = window->Grid();
        for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            SCOPED_TRACE(order == Qt::AscendingOrder ? "up" : "down");
            const int count = int(numbers[order].size());
            for (const int place : {0, count / 2, count - 1}) {
                SCOPED_TRACE("the focused QSO lands at " + std::to_string(place));
                const qlonglong nr = numbers[order][size_t(place)];
                SortBy(column, order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder);
                ASSERT_TRUE(window->TabQuery().SeekKey("L_QSONR", nr));
                g.SetFocusedNode(g.FindNodeByKey(nr));
                ASSERT_EQ(FocusedQSO(), nr);
                ClickHeader(column);
                ASSERT_EQ(FocusedQSO(), nr);
                ASSERT_TRUE(g.Column(column).SortIndex == 0 && g.Column(column).SortOrder == order);
                EXPECT_TRUE(FocusedRowOnScreen());
                EXPECT_EQ(window->RecordCount, count);
                ScrollThrough(calls[order]);
                KeysReachBothEnds(numbers[order]);
            }
        }
    }

    // The columns a header click sorts: a note or a looked-up value has no order of its own.
    std::vector<int> SortableColumns()
    {
        std::vector<int> columns;
        for (int column = 0; column < window->Grid().ColumnCount(); ++column) {
            const tnk::grid::TGridColumn &c = window->Grid().Column(column);
            const tnk::dataset::TField *f = window->TabQuery().FindField(c.FieldName);
            if (c.Visible && f && f->Kind() != tnk::dataset::FieldKind::Lookup &&
                f->DataType() != tnk::jet::JetType::Memo && f->DataType() != tnk::jet::JetType::Binary)
                columns.push_back(column);
        }
        return columns;
    }

    QPointer<TGridLogWindow> window;
    tnk::grid::TGridView *view = nullptr;
    QScrollBar *bar = nullptr;
};

// Logs shorter than the rows placed around a QSO, of the walk that found rows out of reach, and of many
// screens; views of a few rows, of about a screen of rows placed around a QSO and taller. Every column
// the header sorts, on the log of the walk in a middling view; the call (text), the date and the band (a
// computed order) in the others.
TEST_F(EveryRowInReachTest, WhereverTheFocusedQSOLandsEveryRowIsInReach)
{
    struct Case {
        int qsos;
        int height;
        bool everyColumn;
    } const cases[] = {{132, 700, true}, {132, 300, false}, {132, 1100, false},
                       {60, 300, false}, {60, 1100, false}, {1000, 700, false}};
    int filled = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.qsos) + " QSOs, view " + std::to_string(c.height) + " pixels high");
        if (filled != c.qsos)
            FillLog(c.qsos);
        filled = c.qsos;
        OpenView(c.height);
        std::vector<int> columns = {ColumnOf("L_CALL"), ColumnOf("L_DATE"), ColumnOf("BAND")};
        if (c.everyColumn) {
            columns = SortableColumns();
            ASSERT_GT(columns.size(), 5u);
        }
        for (const int column : columns) {
            SCOPED_TRACE(window->Grid().Column(column).FieldName.toStdString());
            ASSERT_GE(column, 0);
            EachPlaceOfTheFocusedQSO(column);
            if (HasFatalFailure())
                return;
        }
    }
}

// A QSO deleted elsewhere while the view reads (its key read, its row not yet) leaves its row empty; the
// view's delete button on that row names no QSO, and never deletes the QSO the view read last.
TEST_F(EveryRowInReachTest, DeleteOnTheRowOfAQSODeletedElsewhereDeletesNoOtherQSO)
{
    FillLog(1000);
    OpenView(700);
    view->setFocus(Qt::OtherFocusReason);
    for (int i = 0; i < 4; ++i)
        Press(Qt::Key_PageDown);
    tnk::dataset::TDataSet &rows = window->TabQuery();
    ASSERT_FALSE(rows.AllFetched());
    // A table made and dropped beside the view (the sort's check before a cross table does so): the view's
    // statement lets go, reading a few rows ahead, and reads on from a new statement later.
    const tnk::jet::ReadAheadLimit limit = tnk::jet::readAheadLimit();
    tnk::jet::readAheadLimit().bytes = 4000;
    Exec("CREATE TABLE TNK_SCRATCH (A INTEGER)");
    Exec("DROP TABLE TNK_SCRATCH");
    tnk::jet::readAheadLimit() = limit;
    std::vector<qlonglong> numbers;
    QStringList calls;
    ReadOrder(numbers, calls);
    const int place = rows.FetchedCount() + 100;
    ASSERT_LT(place, int(numbers.size()));
    const qlonglong gone = numbers[size_t(place)];
    Exec(QStringLiteral("DELETE FROM LOGBOOK WHERE L_QSONR = %1").arg(gone));
    // Paged on to that row: it stands empty.
    for (int i = 0; i < 100 && view->model()->rowCount() <= place + 30; ++i)
        Press(Qt::Key_PageDown);
    tnk::grid::TGridModel &g = window->Grid();
    ASSERT_GT(g.TopNodes().size(), size_t(place));
    const QModelIndex empty = view->model()->index(place, ColumnOf("L_CALL"));
    ASSERT_TRUE(g.KeyValue(g.TopNodes()[size_t(place)].get()).toLongLong() <= 0) << "the row is not empty";
    view->scrollTo(empty);
    QCoreApplication::processEvents();
    tnk::test::MouseClick(view->viewport(), view->visualRect(empty).center());
    QCoreApplication::processEvents();
    boxes.clear();
    answers = {TMsgBox::Yes};
    onModal = [](QDialog &d) {
        if (auto *progress = dynamic_cast<TDeleteProgressForm *>(&d))
            progress->RunDeletion();
        return d.result();
    };
    auto *del = window->findChild<QToolButton *>(QStringLiteral("DeleteBtn"));
    ASSERT_NE(del, nullptr);
    tnk::test::MouseClick(del, del->rect().center());
    QCoreApplication::processEvents();
    EXPECT_EQ(Scalar("SELECT count(*) FROM LOGBOOK").toInt(), 999) << "another QSO deleted";
    EXPECT_TRUE(boxTexts().contains(TranslateText(QStringLiteral("GWnoQSONr"))))
        << boxTexts().join(u'\n').toStdString();
}

} // namespace
