#include "../grid_fixture.h"
#include "platform/grid/widgets/grid_view.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace tnk::grid;

namespace {

// A left click as the operator makes it.
void Click(QWidget *widget, const QPoint &at)
{
    const QPointF local(at), global(widget->mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, {});
    QApplication::sendEvent(widget, &release);
}

class GridViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tnk::test::CreateGridLog(db, dir.filePath("g.mdb"),
                                 {"1,DL1AA,20M,CW,1", "2,G3BB,40M,SSB,0", "3,F5CC,20M,SSB,0",
                                  "4,OK1DD,20M,CW,1", "5,VERYLONGCALL/MM,40M,CW,0", "6,ON4FF,20M,,1"});
        tnk::test::OpenGridLog(ds, db);
        model.SetKeyFieldName("NR");
        model.SetDataSet(&ds);
        model.CreateDefaultColumns();
        model.Column(model.FindColumnByField("QSL")).Kind = TColumnKind::Check;
        band = model.FindColumnByField("BAND");
        call = model.FindColumnByField("CALL");
        model.SetGrouping({band});
        model.Rebuild();
        control.resize(420, 260);
        control.SetGridModel(&model);
        control.show();
        QApplication::processEvents();
    }

    template <class T> T *Child(const char *name)
    {
        T *w = control.findChild<T *>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    TGridNode *Group(const QString &value)
    {
        for (const auto &t : model.TopNodes())
            if (t->GroupValue.toString() == value)
                return t.get();
        return nullptr;
    }

    QTemporaryDir dir;
    tnk::jet::Connection db;
    tnk::dataset::TDataSet ds;
    TGridModel model;
    TGridControl control;
    int band = -1;
    int call = -1;
};

TEST_F(GridViewTest, ViewShowsTheModelsStateAndWritesTheOperatorsBack)
{
    auto *view = Child<TGridView>("GridView");
    TGridNode *twenty = Group("20M");
    ASSERT_NE(twenty, nullptr);
    const QModelIndex twentyIndex = model.IndexOf(twenty);
    EXPECT_TRUE(view->isFirstColumnSpanned(twentyIndex.row(), QModelIndex()));

    // Model to view: what a keeper restores shows.
    TGridNode *row = twenty->Children[2].get();
    model.BeginUpdate();
    model.SetExpanded(twenty, true);
    model.SetFocusedNode(row);
    model.SetFocusedColumn(call);
    model.SetSelected(row, true);
    model.EndUpdate();
    EXPECT_TRUE(view->isExpanded(twentyIndex));
    EXPECT_EQ(view->currentIndex(), model.IndexOf(row, call));
    EXPECT_TRUE(view->selectionModel()->isRowSelected(row->IndexInParent, twentyIndex));

    // View to model: what the operator does is kept by the model.
    view->collapse(twentyIndex);
    EXPECT_FALSE(twenty->Expanded);
    view->expand(twentyIndex);
    TGridNode *other = twenty->Children[0].get();
    view->selectionModel()->setCurrentIndex(model.IndexOf(other, band),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(model.FocusedNode(), other);
    EXPECT_EQ(model.FocusedColumn(), band);
    ASSERT_EQ(model.SelectedNodes().size(), 1u);
    EXPECT_EQ(model.SelectedNodes().front(), other);

    view->setColumnWidth(call, 133);
    EXPECT_EQ(model.Column(call).Width, 133);

    // A dragged column moves in the model; the header shows the model's order again.
    view->GridHeader()->moveSection(0, 2);
    EXPECT_EQ(model.Column(2).FieldName, "NR");
    EXPECT_EQ(model.Column(0).FieldName, "CALL");
    EXPECT_EQ(model.data(model.IndexOf(Group("20M"))).toString().left(10), "BAND : 20M");
    EXPECT_EQ(view->GridHeader()->logicalIndexAt(view->GridHeader()->sectionViewportPosition(2) + 1), 2);
    view->GridHeader()->moveSection(2, 0);
    ASSERT_EQ(model.Column(call).FieldName, "CALL");

    // Clicking a header with the mouse sorts by it; a second click turns the order.
    auto *header = view->GridHeader();
    view->show();
    {
        const QPoint at(header->sectionViewportPosition(call) + 5, header->height() / 2);
        QMouseEvent press(QEvent::MouseButtonPress, at, header->viewport()->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(header->viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, header->viewport()->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(header->viewport(), &release);
    }
    EXPECT_EQ(model.Column(call).SortIndex, 0);
    emit header->sectionClicked(call);
    EXPECT_EQ(model.Column(call).SortOrder, Qt::DescendingOrder);
    EXPECT_EQ(header->sortIndicatorSection(), call);
    EXPECT_EQ(model.NodeValue(Group("20M")->Children[0].get(), call).toString(), "ON4FF");

    // A loader switches the drawing off while it rebuilds.
    ASSERT_TRUE(model.RedrawHook);
    model.RedrawHook(false);
    EXPECT_FALSE(view->updatesEnabled());
    model.RedrawHook(true);
    EXPECT_TRUE(view->updatesEnabled());
}

TEST_F(GridViewTest, TopRowFollowsScrollingBothWays)
{
    model.ExpandAll();
    auto *view = Child<TGridView>("GridView");
    control.resize(420, 90);
    QApplication::processEvents();
    model.SetTopRow(2);
    EXPECT_EQ(model.AbsoluteVisibleIndex(model.NodeOf(view->indexAt(QPoint(0, 0)))), 2);
    view->scrollToTop();
    EXPECT_EQ(model.TopRow(), 0);
}

TEST_F(GridViewTest, FilterBarShowsTheCriteriaAndClearsThem)
{
    auto *bar = Child<TGridFilterBar>("FilterBar");
    EXPECT_TRUE(bar->isHidden());
    TCriteriaList &either = model.Filter().AddList(TBoolOperator::Or);
    either.AddCriterion(call, "CALL", TCriteriaOperator::Equal, "DL1AA");
    either.AddCriterion(call, "CALL", TCriteriaOperator::Equal, "G3BB");
    model.Rebuild();
    EXPECT_FALSE(bar->isHidden());
    EXPECT_EQ(Child<QLabel>("FilterText")->text(), "(CALL ist gleich 'DL1AA' oder CALL ist gleich 'G3BB')");
    EXPECT_EQ(model.DataRowCount(), 2);

    auto *clear = Child<QToolButton>("ClearFilter");
    Click(clear, clear->rect().center());
    EXPECT_TRUE(model.Filter().IsEmpty());
    EXPECT_EQ(model.DataRowCount(), 6);
    EXPECT_TRUE(bar->isHidden());
}

TEST_F(GridViewTest, BestFitMeasuresEveryRowAndTheCaption)
{
    auto *view = Child<TGridView>("GridView");
    // The long call sits in a collapsed group: best fit still counts it.
    ASSERT_FALSE(Group("40M")->Expanded);
    const QFontMetrics metrics(view->font());
    view->BestFit(call);
    const int fitted = view->columnWidth(call);
    const int text = metrics.horizontalAdvance("VERYLONGCALL/MM");
    EXPECT_GE(fitted, text);
    EXPECT_LT(fitted, text + 40);
    EXPECT_EQ(model.Column(call).Width, fitted);
    // Sized to the rows on screen (after a requery of a long log), the hidden row does not count.
    view->BestFit(call, true);
    EXPECT_LT(view->columnWidth(call), text);
    EXPECT_GT(view->columnWidth(call), 0);

    // Fitted again in a larger font, the widths measured before do not stand in for the new ones.
    const QFont original = view->font();
    QFont larger = original;
    ASSERT_GT(larger.pointSizeF(), 0);
    larger.setPointSizeF(larger.pointSizeF() * 2);
    view->setFont(larger);
    view->BestFit(call);
    EXPECT_GE(view->columnWidth(call), QFontMetrics(larger).horizontalAdvance("VERYLONGCALL/MM"));
    view->setFont(original);
    view->BestFit(call);
    EXPECT_EQ(view->columnWidth(call), fitted);

    // A column of short values is as wide as its caption.
    model.Column(band).Caption = "Band of the QSO";
    view->BestFit(band);
    EXPECT_GE(view->columnWidth(band), metrics.horizontalAdvance("Band of the QSO"));
}

// The room of a caption as a header that has measured nothing before gives it.
QSize FreshSectionSize(const TGridHeader &header, int section)
{
    TGridHeader fresh;
    fresh.setModel(header.model());
    fresh.setFont(header.font());
    fresh.setStyleSheet(header.styleSheet());
    if (header.style() != fresh.style() && header.styleSheet().isEmpty())
        fresh.setStyle(header.style());
    fresh.SetTextRotation(header.TextRotation());
    fresh.setSortIndicatorShown(header.isSortIndicatorShown());
    fresh.setSortIndicator(header.sortIndicatorSection(), header.sortIndicatorOrder());
    return fresh.sectionSizeFromContents(section);
}

TEST_F(GridViewTest, CaptionSizesFollowTheCaptionTheFontTheStyleAndTheSortIndicator)
{
    auto *view = Child<TGridView>("GridView");
    auto *header = view->GridHeader();
    model.Column(band).Caption = "Band";
    std::unique_ptr<QStyle> windows(QStyleFactory::create("Windows"));
    ASSERT_NE(windows, nullptr);
    QFont larger = header->font();
    larger.setPointSizeF(larger.pointSizeF() * 2);
    // Some changes leave the room as it was in this style, but the room is still asked again.
    const struct {
        const char *change;
        std::function<void()> make;
        bool resizes;
    } changes[] = {
        {"caption renamed", [&] { model.Column(band).Caption = "Band of the QSO"; }, true},
        {"caption renamed back", [&] { model.Column(band).Caption = "Band"; }, true},
        {"font", [&] { header->setFont(larger); }, true},
        {"sort indicator shown", [&] { header->setSortIndicatorShown(true); }, true},
        {"sort indicator on the column", [&] { header->setSortIndicator(band, Qt::AscendingOrder); }, false},
        {"sort order", [&] { header->setSortIndicator(band, Qt::DescendingOrder); }, false},
        {"sort indicator moved", [&] { header->setSortIndicator(call, Qt::DescendingOrder); }, false},
        {"turned", [&] { header->SetTextRotation(90); }, true},
        {"level again", [&] { header->SetTextRotation(0); }, true},
        {"style sheet", [&] { header->setStyleSheet("QHeaderView::section { padding: 0px 20px; }"); }, true},
        {"another style sheet", [&] { header->setStyleSheet("QHeaderView::section { padding: 0px 40px; }"); },
         true},
        {"style sheet removed", [&] { header->setStyleSheet({}); }, true},
        {"style", [&] { header->setStyle(windows.get()); }, true},
    };
    QSize before = header->sectionSizeFromContents(band);
    EXPECT_EQ(before, FreshSectionSize(*header, band));
    for (const auto &c : changes) {
        c.make();
        const QSize now = header->sectionSizeFromContents(band);
        EXPECT_EQ(now, FreshSectionSize(*header, band)) << c.change;
        if (c.resizes) {
            EXPECT_NE(now, before) << c.change;
        }
        // The fit of a column of short values is its caption's room (a turned caption is narrow).
        if (header->TextRotation() == 0) {
            EXPECT_EQ(view->BestFitWidth(band), now.width()) << c.change;
        }
        before = now;
    }
    header->setStyleSheet({});
    header->setStyle(nullptr); // the style goes first
}

TEST(GridHeaderTest, CaptionsAModelStylesItselfAreMeasuredEachTime)
{
    QStandardItemModel source(1, 2);
    source.setHorizontalHeaderLabels({"Call", "Band"});
    TGridHeader header;
    header.setModel(&source);
    const QSize plain = header.sectionSizeFromContents(0);
    QFont larger = header.font();
    larger.setPointSizeF(larger.pointSizeF() * 2);
    source.setHeaderData(0, Qt::Horizontal, larger, Qt::FontRole);
    EXPECT_GT(header.sectionSizeFromContents(0).width(), plain.width());
    source.setHeaderData(0, Qt::Horizontal, QSize(7, 9), Qt::SizeHintRole);
    EXPECT_EQ(header.sectionSizeFromContents(0), QSize(7, 9));
}

TEST_F(GridViewTest, CellSizesFollowTheTextTheFontAndTheStyle)
{
    auto *view = Child<TGridView>("GridView");
    model.ClearGrouping();
    model.Rebuild();
    const QModelIndex cell = model.index(0, call);
    ASSERT_TRUE(cell.isValid());
    QString shown = "DL1AA";
    model.DisplayTextHook = [&](int, const QVariant &) { return shown; };
    // What a delegate that keeps nothing answers.
    const auto asked = [&] {
        QStyleOptionViewItem option;
        option.initFrom(view);
        option.widget = view;
        option.font = view->font();
        const QSize kept = view->itemDelegate()->sizeHint(option, cell);
        EXPECT_EQ(kept, QStyledItemDelegate().sizeHint(option, cell));
        return kept;
    };
    QFont larger = view->font();
    larger.setPointSizeF(larger.pointSizeF() * 2);
    const struct {
        const char *change;
        std::function<void()> make;
    } changes[] = {
        {"longer text", [&] { shown = "VERYLONGCALL/MM"; }},
        {"two lines", [&] { shown = "VERYLONGCALL/MM\nDL1AA"; }},
        {"font", [&] { view->setFont(larger); }},
        {"style sheet", [&] { view->setStyleSheet("QTreeView::item { padding: 4px 20px; }"); }},
        {"another style sheet", [&] { view->setStyleSheet("QTreeView::item { padding: 8px 40px; }"); }},
    };
    QSize before = asked();
    for (const auto &c : changes) {
        SCOPED_TRACE(c.change);
        c.make();
        const QSize now = asked();
        EXPECT_NE(now, before);
        before = now;
    }
    view->setStyleSheet({});
    model.DisplayTextHook = nullptr;
}

// The bounding box of the caption's dark pixels in a header section.
QRect Ink(const QImage &image, const QRect &section)
{
    QRect box;
    for (int y = section.top(); y <= section.bottom(); ++y)
        for (int x = section.left() + 1; x < section.right() - 1; ++x)
            if (qGray(image.pixel(x, y)) < 100)
                box |= QRect(x, y, 1, 1);
    return box;
}

TEST_F(GridViewTest, HeaderTurnsItsCaptionsUpright)
{
    auto *view = Child<TGridView>("GridView");
    auto *header = view->GridHeader();
    model.Column(call).Caption = "Callsign of station";
    view->setColumnWidth(call, 160);
    QApplication::processEvents();
    auto section = [&] {
        return QRect(header->sectionViewportPosition(call), 0, header->sectionSize(call), header->height());
    };
    const QRect level = Ink(header->grab().toImage(), section());
    ASSERT_TRUE(level.isValid());
    EXPECT_GT(level.width(), level.height());

    header->SetTextRotation(90);
    QApplication::processEvents();
    EXPECT_GE(header->height(), QFontMetrics(header->font()).horizontalAdvance("Callsign of station"));
    const QRect upright = Ink(header->grab().toImage(), section());
    ASSERT_TRUE(upright.isValid());
    EXPECT_GT(upright.height(), upright.width());
    EXPECT_GT(upright.height(), level.width() / 2);
}

TEST_F(GridViewTest, Screenshot)
{
    TCriteriaList &either = model.Filter().AddList(TBoolOperator::Or);
    either.AddCriterion(band, "BAND", TCriteriaOperator::Equal, "20M");
    either.AddCriterion(band, "BAND", TCriteriaOperator::Equal, "40M");
    model.Footer().push_back({0, TSummaryKind::Count, " (Nr. of QSO's = ", ")", 7});
    model.Rebuild();
    model.SetExpanded(Group("20M"), true);
    control.View()->GridHeader()->SetTextRotation(90);
    control.View()->BestFitAll();
    control.resize(460, 320);
    QApplication::processEvents();
    EXPECT_EQ(Child<QLabel>("GridFooter")->text(), "(Nr. of QSO's = 6)");

    const QString folder = QStringLiteral(TNK_TEST_BINARY_DIR "/platform/grid/widgets");
    QDir().mkpath(folder);
    const QImage shot = control.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    ASSERT_TRUE(shot.save(folder + "/grid_control.png"));
    EXPECT_EQ(QImage(folder + "/grid_control.png").size(), shot.size());
}

} // namespace

// ---- rows read as the view lays out, and best fit over the rows on screen ----------------------------

// A partial grid over the rows given, read in batches, in a control of the given height.
class GridViewRowsTest : public ::testing::Test {
protected:
    void Make(const QStringList &rows, int height, bool show = true, int batch = 5)
    {
        tnk::test::CreateGridLog(db, dir.filePath("r.mdb"), rows);
        tnk::test::OpenGridLog(ds, db, batch);
        model.SetMode(TGridMode::Partial);
        model.SetKeyFieldName("NR");
        model.SetDataSet(&ds);
        model.CreateDefaultColumns();
        model.Rebuild();
        control.resize(420, height);
        control.SetGridModel(&model);
        if (show) {
            control.show();
            QApplication::processEvents();
        }
    }
    static QStringList Rows(int count, int longAt = -1, const QString &longCall = {})
    {
        QStringList rows;
        for (int i = 0; i < count; ++i)
            rows << QString("%1,%2,20M,CW,0").arg(i + 1).arg(i == longAt ? longCall : QString("K%1").arg(i));
        return rows;
    }
    TGridView *View() { return control.View(); }
    int RowHeight() { return View()->visualRect(model.index(0, 0)).height(); }

    QTemporaryDir dir;
    tnk::jet::Connection db;
    tnk::dataset::TDataSet ds;
    TGridModel model;
    TGridControl control;
};

TEST_F(GridViewRowsTest, LayoutsReadOnlyWhatFillsTheScreenAndScrollingToTheEndReadsOn)
{
    Make(Rows(400), 320);
    TGridView *view = View();
    const int height = view->viewport()->height();
    const int rowHeight = RowHeight();
    ASSERT_GT(rowHeight, 0);
    ASSERT_GT(height, 2 * 5 * rowHeight); // taller than the first batch
    // Filled without the operator scrolling, and not much further.
    const int read = model.rowCount();
    EXPECT_GE(read * rowHeight, height);
    EXPECT_LE(read, height / rowHeight + 1 + 2 * ds.BatchSize());
    EXPECT_EQ(ds.FetchedCount(), read);

    // Laid out again and again (a resize, a column change, a sort shown), nothing more is read.
    for (const int h : {300, 320, 250, 320}) {
        control.resize(420, h);
        view->doItemsLayout();
        QApplication::processEvents();
        view->doItemsLayout();
    }
    EXPECT_EQ(model.rowCount(), read);
    EXPECT_EQ(ds.FetchedCount(), read);

    // Grown taller, the view reads on at once till its screen is full again.
    control.resize(420, 640);
    view->doItemsLayout();
    EXPECT_GE(model.rowCount() * rowHeight, view->viewport()->height());
    const int grown = model.rowCount();
    EXPECT_GT(grown, read);

    // The operator scrolling to the end (of the range laid out) reads the next rows.
    QApplication::processEvents();
    view->doItemsLayout();
    const int before = model.rowCount();
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    QApplication::processEvents();
    EXPECT_GT(model.rowCount(), before);
    EXPECT_EQ(ds.FetchedCount(), model.rowCount());
}

TEST_F(GridViewRowsTest, BestFitOverShownRowsMeasuresTheRowsStartingOnScreen)
{
    const QString longCall = "VERYLONGCALL/MM";
    Make(Rows(60, 5, longCall), 300, true, 100);
    TGridView *view = View();
    const int call = model.FindColumnByField("CALL");
    const int rowHeight = RowHeight();
    const int text = QFontMetrics(view->font()).horizontalAdvance(longCall);
    // The control's height for a viewport of `rows` whole rows and `extra` pixels.
    const int frame = control.height() - view->viewport()->height();
    const auto showRows = [&](int rows, int extra) {
        control.resize(420, frame + rows * rowHeight + extra);
        QApplication::processEvents();
        ASSERT_EQ(view->viewport()->height(), rows * rowHeight + extra);
        ASSERT_EQ(view->indexAt(QPoint(1, 1)).row(), 0);
    };
    // Five whole rows: the long call in the sixth, just below the screen, does not count.
    showRows(5, 0);
    EXPECT_EQ(view->RowsOnScreen(), 5);
    EXPECT_LT(view->BestFitWidth(call, true), text);
    // A pixel more shows the sixth row's top: it counts.
    showRows(5, 1);
    EXPECT_EQ(view->RowsOnScreen(), 5);
    EXPECT_GE(view->BestFitWidth(call, true), text);
    view->BestFitAll(true);
    EXPECT_GE(view->columnWidth(call), text);
    // Scrolled past it, it no longer counts; every row still does.
    showRows(5, 1);
    model.SetTopRow(6);
    QApplication::processEvents();
    EXPECT_LT(view->BestFitWidth(call, true), text);
    EXPECT_GE(view->BestFitWidth(call, false), text);
}

TEST_F(GridViewRowsTest, BestFitOfAViewNotLaidOutMeasuresAScreenfulFromTheFirstRow)
{
    QStringList rows = Rows(80);
    rows[30] = "31,VERYLONGCALL/MM,20M,CW,0"; // inside the first screenful
    rows[60] = "61,K61,20M,LONGMODE10,0";    // past it
    Make(rows, 200, false, 100);
    TGridView *view = View();
    const QFontMetrics metrics(view->font());
    EXPECT_GE(view->BestFitWidth(model.FindColumnByField("CALL"), true),
              metrics.horizontalAdvance("VERYLONGCALL/MM"));
    EXPECT_LT(view->BestFitWidth(model.FindColumnByField("MODE"), true), metrics.horizontalAdvance("LONGMODE10"));
    EXPECT_GE(view->BestFitWidth(model.FindColumnByField("MODE"), false), metrics.horizontalAdvance("LONGMODE10"));
}
