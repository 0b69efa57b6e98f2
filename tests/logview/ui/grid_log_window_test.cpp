#include "core/base/program_environment.h"
#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/fixtures/log_db_fixture.h"
#include "core/seams/stats_seam.h"
#include "core/shell/main_window.h"
#include "core/widgets/messages.h"
#include "logview/query_model.h"
#include "logview/report_run.h"
#include "logview/ui/grid_log_window.h"
#include "platform/grid/grid_inc_search.h"
#include "platform/grid/widgets/db_grid.h"
#include "platform/grid/widgets/grid_filter_dialog.h"
#include "platform/grid/widgets/grid_view.h"
#include "support/widget_probe.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QWheelEvent>
#include <QWindow>
#include <gtest/gtest.h>

#include <map>
#include <optional>

using namespace tnk::logview;
using tnk::grid::TCriteriaOperator;
using tnk::grid::TGridMode;

namespace {

// The data set's warnings while it lives.
class DataSetWarnings {
public:
    DataSetWarnings() : m_previous(qInstallMessageHandler(&Catch)) { Caught().clear(); }
    ~DataSetWarnings() { qInstallMessageHandler(m_previous); }
    QStringList Texts() const { return Caught(); }

private:
    static QStringList &Caught()
    {
        static QStringList texts;
        return texts;
    }
    static void Catch(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (type == QtWarningMsg && qstrcmp(context.category, "tnk.dataset") == 0)
            Caught() << text;
    }
    QtMessageHandler m_previous;
};

// A left click on a tab as the mouse gives it.
void ClickTab(QTabBar *bar, int index)
{
    const QPointF at = bar->tabRect(index).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, bar->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(bar, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, bar->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(bar, &release);
}

class GridLogWindowTest : public tnk::test::DataModuleTest {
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
        ResetGridLoadingHooks();
        ResetStatsSeam();
        ResetTNKDataModel();
        QueryParamsPrompt() = nullptr;
        ResetProgramValues();
        DataModuleTest::TearDown();
    }

    // A QSO on band id (1 160m, 2 80m, 3 40m ...) at the frequency, on that day and minute.
    void AddQSO(int nr, const QString &call, int band, int qrg, const QString &day, const QString &time,
                const QString &manager = {}, int mode = 1)
    {
        Exec(QString(
                 "INSERT INTO LOGBOOK (L_QSONR, L_CALL, L_CALLID, L_CONDID, L_BANDID, L_MODEID, L_QRG, "
                 "L_DATE, L_TIME, L_QSL_MGR) VALUES (%1, '%2', 1, 0, %3, %8, %4, #%5#, #12/30/1899 %6#, %7)")
                 .arg(nr)
                 .arg(call)
                 .arg(band)
                 .arg(qrg)
                 .arg(day, time, manager.isEmpty() ? "Null" : "'" + QString(manager).replace("'", "''") + "'")
                 .arg(mode));
    }
    void AddSomeQSOs()
    {
        AddQSO(1, "DL1AA", 3, 7010, "01/10/2020", "10:00");
        AddQSO(2, "K1ABC", 2, 3510, "01/12/2020", "10:00");
        AddQSO(3, "9A1X", 1, 1820, "01/11/2020", "10:00");
        AddQSO(4, "KA2Y", 3, 7020, "01/13/2020", "09:00");
    }

    TGridLogWindow *Open(const QString &name)
    {
        window = OpenGridLogWindow(name);
        QCoreApplication::processEvents(); // the deferred initialisation
        return window;
    }
    // The values of a column in the grid's row order (partial mode: the rows read).
    QStringList Column(const QString &field)
    {
        QStringList out;
        tnk::grid::TGridModel &g = window->Grid();
        const int c = g.FindColumnByField(field);
        EXPECT_GE(c, 0) << field.toStdString();
        window->TabQuery().FetchAll();
        for (const auto &n : g.TopNodes())
            out << g.NodeValue(n.get(), c).toString();
        return out;
    }
    int ColumnOf(const QString &field) { return window->Grid().FindColumnByField(field); }
    // The QSO numbers the grid holds (every row, groups or not), in ascending order.
    QList<int> Numbers()
    {
        tnk::grid::TGridModel &g = window->Grid();
        window->TabQuery().FetchAll();
        QList<int> out;
        std::function<void(const tnk::grid::TGridNode *)> walk = [&](const tnk::grid::TGridNode *n) {
            if (!n->IsGroup())
                out << int(g.KeyValue(n).toLongLong());
            for (const auto &c : n->Children)
                walk(c.get());
        };
        for (const auto &n : g.TopNodes())
            walk(n.get());
        std::sort(out.begin(), out.end());
        return out;
    }
    // The text the grid view shows in a cell of a top-level row.
    QString Shown(int row, const QString &field)
    {
        QAbstractItemModel *m = window->GridControl()->View()->model();
        return m->data(m->index(row, ColumnOf(field))).toString();
    }
    QString OrderLine() { return window->ComposedSQL().last(); }
    QString Statement() { return window->ComposedSQL().join('\n'); }

    // A query file of these values over the stored query QSO, run by the window of that name.
    void WriteView(const QString &name, const std::vector<TspqQueryValue> &values)
    {
        TsrwReport definition;
        definition.Kind = 0;
        definition.Query.Tables = {{"QSO", "QSO"}};
        definition.Query.Values = values;
        const QString file = ProgramDir() + "Queries/" + name + ".SPQ";
        ASSERT_TRUE(definition.SaveToFile(file));
        SettingsIni().WriteString(name, "File_Name", file);
    }
    static TspqQueryValue Value(const QString &alias, const QString &expression)
    {
        TspqQueryValue v;
        v.ValueAlias = alias, v.Expression = expression, v.TableAlias = "QSO";
        return v;
    }
    bool Sorted(const QString &field, Qt::SortOrder order)
    {
        const tnk::grid::TGridColumn &c = window->Grid().Column(ColumnOf(field));
        return c.SortIndex >= 0 && c.SortOrder == order;
    }

    QPointer<TGridLogWindow> window;
};

TEST_F(GridLogWindowTest, OrderFollowsHeaderClicksAndAnUnchangedRebuildRunsNothing)
{
    AddSomeQSOs();
    Open("MyView");
    EXPECT_EQ(OrderLine(), "Order by L_DATE  Desc,L_TIME  Desc");
    EXPECT_EQ(Column("L_CALL"), QStringList({"KA2Y", "K1ABC", "9A1X", "DL1AA"}));

    window->ColumnClick(ColumnOf("L_CALL"), Qt::NoModifier);
    EXPECT_EQ(OrderLine(), "Order by L_CALL ,L_DATE  Desc,L_TIME  Desc");
    EXPECT_EQ(Column("L_CALL"), QStringList({"9A1X", "DL1AA", "K1ABC", "KA2Y"}));
    window->ColumnClick(ColumnOf("L_CALL"), Qt::NoModifier);
    EXPECT_EQ(Column("L_CALL"), QStringList({"KA2Y", "K1ABC", "DL1AA", "9A1X"}));

    const int runs = window->QueryRuns();
    window->RebuildQuery();
    window->RebuildQuery();
    EXPECT_EQ(window->QueryRuns(), runs);

    // The band sorts by frequency, not by its name.
    window->ColumnClick(ColumnOf("BAND"), Qt::NoModifier);
    EXPECT_EQ(OrderLine(), "Order by Int(L_QRG / 1000) ,L_DATE  Desc,L_TIME  Desc");
    EXPECT_EQ(Column("BAND"), QStringList({"160m", "80m", "40m", "40m"}));

    // The stored order opens the next window of the class.
    window->close();
    EXPECT_EQ(SettingsIni().ReadString("TGridLogWindow_Default", "Orderby", ""), "BAND");
    // The menu's last view opens the section the window wrote.
    Open(SettingsIni().ReadString("COMMON", "Last_Log_View", ""));
    EXPECT_EQ(OrderLine(), "Order by Int(L_QRG / 1000) ,L_DATE  Desc,L_TIME  Desc");
    window->Grid().SortBy(ColumnOf("BAND"), Qt::AscendingOrder);

    // Ctrl on the only sorted column: no order of its own, and none stored.
    window->ColumnClick(ColumnOf("BAND"), Qt::ControlModifier);
    EXPECT_EQ(OrderLine(), "Order by L_DATE  Desc,L_TIME  Desc");
    EXPECT_EQ(window->Query().OrderSetting, "");
    window->close();
    EXPECT_EQ(SettingsIni().ReadString("TGridLogWindow_Default", "Orderby", ""), "");
    EXPECT_EQ(SettingsIni().ReadString("COMMON", "Last_Log_View", ""), "TGridLogWindow_Default");
}

TEST_F(GridLogWindowTest, CellsShowDatesAsDatesAndTimesAsTimes)
{
    AddSomeQSOs();
    ProgramValues().ShortDateFormatCopy = "dd.MM.yyyy";
    TNKDataModel().DisplayFormats.Time = "hh:nn";
    Open("MyView");
    EXPECT_EQ(Shown(0, "L_CALL"), "KA2Y");
    EXPECT_EQ(Shown(0, "L_DATE"), "13.01.2020");
    EXPECT_EQ(Shown(0, "L_TIME"), "09:00");
    EXPECT_EQ(Shown(0, "L_QRG"), "7020");
    // Group rows show their value the same way.
    tnk::grid::TGridModel &g = window->Grid();
    g.SetGrouping({ColumnOf("L_DATE")});
    window->LoadAllRecords();
    ASSERT_EQ(g.TopNodes().size(), 4u);
    QAbstractItemModel *m = window->GridControl()->View()->model();
    EXPECT_TRUE(m->data(m->index(0, 0)).toString().contains(": 10.01.2020"))
        << m->data(m->index(0, 0)).toString().toStdString();
}

// A column's format is kept between its texts: it must follow the column's field when columns move,
// and the view's formats when they are taken again.
TEST_F(GridLogWindowTest, ACellsFormatFollowsItsFieldAfterColumnsMoveAndFormatsChange)
{
    AddSomeQSOs();
    ProgramValues().ShortDateFormatCopy = "dd.MM.yyyy";
    TspqQueryValue qrg = Value("L_QRG", "L_QRG");
    qrg.Format = "0.00";
    WriteView("Formats", {Value("L_CALL", "L_CALL"), qrg, Value("L_DATE", "L_DATE")});
    Open("Formats");
    const auto shownRow = [&] {
        return QStringList({Shown(0, "L_CALL"), Shown(0, "L_QRG"), Shown(0, "L_DATE")});
    };
    const QStringList first = shownRow();
    EXPECT_EQ(first, QStringList({"KA2Y", "7020.00", "13.01.2020"}));
    tnk::grid::TGridModel &g = window->Grid();
    g.MoveColumn(ColumnOf("L_DATE"), ColumnOf("L_QRG"));
    ASSERT_LT(ColumnOf("L_DATE"), ColumnOf("L_QRG"));
    EXPECT_EQ(shownRow(), first);
    g.MoveColumn(ColumnOf("L_CALL"), g.ColumnCount() - 1);
    EXPECT_EQ(shownRow(), first);
    ProgramValues().ShortDateFormatCopy = "yyyy-MM-dd";
    window->Requery(true);
    EXPECT_EQ(shownRow(), QStringList({"KA2Y", "7020.00", "2020-01-13"}));
}

TEST_F(GridLogWindowTest, TheYearColumnSortsMonthDayAndTimeWithIt)
{
    AddQSO(1, "A", 3, 7010, "03/05/2020", "10:00");
    AddQSO(2, "B", 3, 7010, "12/31/2019", "23:00");
    AddQSO(3, "C", 3, 7010, "03/05/2020", "08:00");
    AddQSO(4, "D", 3, 7010, "01/20/2020", "12:00");
    WriteView("Years",
              {Value("L_CALL", "L_CALL"), Value("QYEAR", "$Year(L_DATE)"), Value("QMONTH", "$Month(L_DATE)"),
               Value("QDAY", "$Day(L_DATE)"), Value("L_TIME", "L_TIME")});
    Open("Years");
    // Partial mode: the order goes to the statement.
    window->ColumnClick(ColumnOf("QYEAR"), Qt::NoModifier);
    QCoreApplication::processEvents(); // the posted sorting of the date columns
    for (const char *field : {"QYEAR", "QMONTH", "QDAY", "L_TIME"})
        EXPECT_TRUE(Sorted(field, Qt::AscendingOrder)) << field;
    EXPECT_EQ(Column("L_CALL"), QStringList({"B", "D", "C", "A"}));
    window->ColumnClick(ColumnOf("QYEAR"), Qt::NoModifier);
    QCoreApplication::processEvents();
    for (const char *field : {"QYEAR", "QMONTH", "QDAY", "L_TIME"})
        EXPECT_TRUE(Sorted(field, Qt::DescendingOrder)) << field;
    EXPECT_EQ(Column("L_CALL"), QStringList({"A", "C", "D", "B"}));
    // Ctrl on the year column takes the sorting off all four.
    window->ColumnClick(ColumnOf("QYEAR"), Qt::ControlModifier);
    QCoreApplication::processEvents();
    for (const char *field : {"QYEAR", "QMONTH", "QDAY", "L_TIME"})
        EXPECT_EQ(window->Grid().Column(ColumnOf(field)).SortIndex, -1) << field;

    // Load-all mode: the grid sorts its rows itself.
    window->LoadAllRecords();
    window->ColumnClick(ColumnOf("QYEAR"), Qt::NoModifier);
    QCoreApplication::processEvents();
    QStringList calls;
    for (const auto &n : window->Grid().TopNodes())
        calls << window->Grid().NodeValue(n.get(), ColumnOf("L_CALL")).toString();
    EXPECT_EQ(calls, QStringList({"B", "D", "C", "A"}));
}

TEST_F(GridLogWindowTest, PopupMenuSwitchesTheAutomaticRefresh)
{
    AddSomeQSOs();
    Open("MyView");
    tnk::messages::send(window, MsgProgramCommand, 9);
    QMenu *menu = window->PopupMenu();
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->isVisible());
    QAction *refresh = menu->findChild<QAction *>("AutoRefreshMnu");
    ASSERT_TRUE(refresh);
    EXPECT_FALSE(refresh->isChecked());
    refresh->trigger();
    EXPECT_TRUE(window->AutoRefresh);
    menu->close();
    AddQSO(9, "NEW1", 3, 7010, "05/01/2020", "10:00");
    window->QSOsChanged();
    EXPECT_EQ(Column("L_CALL").first(), "NEW1");
    window->close();
    EXPECT_TRUE(SettingsIni().ReadBool("TGridLogWindow_Default", "RefreshAutomatic"));
}

TEST_F(GridLogWindowTest, ParameterValuesHoldForEveryRerun)
{
    AddSomeQSOs();
    TspqQueryValue call = Value("L_CALL", "L_CALL");
    call.Filters = {{1, "spqFilterEqual", ":Call"}};
    WriteView("ByCall", {call, Value("L_DATE", "L_DATE"), Value("L_TIME", "L_TIME")});
    int asked = 0;
    QueryParamsPrompt() = [&](const QStringList &names, QVariantMap &values) {
        ++asked;
        EXPECT_EQ(names, QStringList({"Call"}));
        values["Call"] = "K1ABC";
        return true;
    };
    Open("ByCall");
    EXPECT_EQ(Column("L_CALL"), QStringList({"K1ABC"}));
    window->ColumnClick(ColumnOf("L_CALL"), Qt::NoModifier);
    window->Requery(true);
    EXPECT_EQ(Column("L_CALL"), QStringList({"K1ABC"}));
    EXPECT_TRUE(boxes.empty()) << boxTexts().join("\n").toStdString();
    EXPECT_EQ(asked, 1);

    // A new load asks again, offering the value last given; cancelling runs nothing.
    const int runs = window->QueryRuns();
    QueryParamsPrompt() = [&](const QStringList &, QVariantMap &values) {
        EXPECT_EQ(values.value("Call").toString(), "K1ABC");
        return false;
    };
    window->LoadView(lmRunStored);
    EXPECT_EQ(window->QueryRuns(), runs);
}

TEST_F(GridLogWindowTest, NoteButtonShowsTheFocusedNoteInTheNoteDialog)
{
    AddSomeQSOs();
    Exec("UPDATE LOGBOOK SET L_NOTE = 'QSL via bureau\nsecond line' WHERE L_QSONR = 4");
    Open("MyView");
    QToolButton *note = tnk::test::control<QToolButton>(window, "NoteBtn");
    QToolBar *bar = tnk::test::control<QToolBar>(window, "ToolBar");
    ASSERT_TRUE(note && bar);
    // The button's place in the tool bar (a narrow window moves it into the bar's overflow).
    QAction *noteItem = nullptr;
    for (QAction *a : bar->actions())
        if (bar->widgetForAction(a) == note)
            noteItem = a;
    ASSERT_TRUE(noteItem);
    tnk::grid::TGridModel &g = window->Grid();
    g.SetFocusedColumn(ColumnOf("L_CALL"));
    EXPECT_FALSE(noteItem->isVisible());
    g.SetFocusedColumn(ColumnOf("L_NOTE"));
    ASSERT_EQ(window->CurrentQSONr(), 4);
    EXPECT_TRUE(noteItem->isVisible());

    QString caption, text;
    onModal = [&](QDialog &dialog) {
        caption = dialog.windowTitle();
        if (QTextEdit *memo = tnk::test::control<QTextEdit>(&dialog, "Memo"))
            text = memo->toPlainText();
        return int(QDialog::Accepted);
    };
    note->click();
    EXPECT_EQ(caption, "L_NOTE: L_NOTE");
    EXPECT_EQ(text, "QSL via bureau\nsecond line");

    // A row whose note is empty has no button.
    window->MoveFocus(2);
    EXPECT_EQ(window->CurrentQSONr(), 2);
    EXPECT_FALSE(noteItem->isVisible());
}

TEST_F(GridLogWindowTest, ALoadNamesItsFileInTheCaptionAndTranslatesTheColumnTitles)
{
    AddSomeQSOs();
    const QString words = ProgramDir() + "WORDS.MLD";
    QFile file(words);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Deutsch\tEnglish\nL_CALL\tCall sign\n");
    file.close();
    LoadDictionary(0, words);
    WriteView("Calls", {Value("L_CALL", "L_CALL"), Value("L_DATE", "L_DATE")});
    Open("MyView");
    GridLoadingHooks().ChooseDefinitionFile = [&](const QString &) {
        return ProgramDir() + "Queries/Calls.SPQ";
    };
    window->LoadView(lmChooseFile);
    EXPECT_TRUE(window->windowTitle().contains("[Calls.SPQ]")) << window->windowTitle().toStdString();
    QAbstractItemModel *m = window->GridControl()->View()->model();
    EXPECT_EQ(m->headerData(ColumnOf("L_CALL"), Qt::Horizontal).toString(), "Call sign");
    EXPECT_EQ(m->headerData(ColumnOf("L_DATE"), Qt::Horizontal).toString(), "L_DATE");
    // Back to the native language: the titles and the caption follow.
    Dictionary()->SetLanguage(-1);
    EXPECT_EQ(m->headerData(ColumnOf("L_CALL"), Qt::Horizontal).toString(), "L_CALL");
    EXPECT_TRUE(window->windowTitle().contains("[Calls.SPQ]")) << window->windowTitle().toStdString();
    delete window.data();
    UnloadDictionary();
}

TEST_F(GridLogWindowTest, FilterRunsAsSQLWithQuotesAndLongOrLists)
{
    AddSomeQSOs();
    AddQSO(5, "W1AW", 3, 7030, "01/14/2020", "10:00", R"(A"B)");
    QStringList many;
    for (int i = 0; i < 40; ++i) {
        AddQSO(100 + i, QString("OH%1LONG").arg(i), 3, 7000, "02/01/2020", "10:00");
        many << QString("OH%1LONG").arg(i);
    }
    Open("MyView");
    tnk::grid::TGridModel &g = window->Grid();
    g.Filter().AddCriterion(ColumnOf("L_QSL_MGR"), "L_QSL_MGR", TCriteriaOperator::Equal, R"(A"B)");
    window->FilterChanged();
    EXPECT_EQ(Column("L_CALL"), QStringList({"W1AW"}));

    g.Filter().Clear();
    auto &either = g.Filter().AddList(tnk::grid::TBoolOperator::Or);
    for (const QString &call : many)
        either.AddCriterion(ColumnOf("L_CALL"), "L_CALL", TCriteriaOperator::Equal, call);
    window->FilterChanged();
    EXPECT_GT(window->Query().AppliedFilterCond.size(), 255);
    EXPECT_EQ(Column("L_CALL").size(), 40);
    EXPECT_TRUE(boxes.empty());

    // The drop-down offers what the conditions leave.
    const QVariantList values = window->FilterValues(ColumnOf("L_CALL"));
    EXPECT_EQ(values.size(), 40);
    EXPECT_EQ(values.first().toString(), "OH0LONG");
    // An expression naming a table the log does not have: no list.
    window->Query().FieldExprs[window->Grid().Column(ColumnOf("L_CALL")).Tag - 1] = "NOSUCH.L_CALL";
    EXPECT_TRUE(window->FilterValues(ColumnOf("L_CALL")).isEmpty());
    window->Query().FieldExprs[window->Grid().Column(ColumnOf("L_CALL")).Tag - 1] = "LOGBOOK.NOSUCH";
    EXPECT_TRUE(window->FilterValues(ColumnOf("L_CALL")).isEmpty());
}

TEST_F(GridLogWindowTest, FirstOfGroupGivesTheEarliestQSOEvenWhenStoredOutOfOrder)
{
    // Stored newest first on 40m.
    AddQSO(1, "LATE", 3, 7010, "03/01/2021", "10:00");
    AddQSO(2, "EARLY", 3, 7010, "01/01/2019", "10:00");
    AddQSO(3, "MIDDLE", 3, 7010, "06/01/2020", "10:00");
    AddQSO(4, "ONLY80", 2, 3510, "06/01/2020", "10:00");
    Open("MyView");
    const int bandTag = window->Grid().Column(ColumnOf("BAND")).Tag;
    window->SetFirstOfGroup({bandTag}, true);
    EXPECT_TRUE(Statement().contains("group by QSO.BAND")) << Statement().toStdString();
    QStringList calls = Column("L_CALL");
    calls.sort();
    EXPECT_EQ(calls, QStringList({"EARLY", "ONLY80"}));
    window->SetFirstOfGroup({bandTag}, false);
    calls = Column("L_CALL");
    calls.sort();
    EXPECT_EQ(calls, QStringList({"LATE", "ONLY80"}));
    window->SetFirstOfGroup({}, true);
    EXPECT_EQ(Column("L_CALL").size(), 4);
}

TEST_F(GridLogWindowTest, QSOsSavedElsewhereMarkTheListStaleOrRequeryIt)
{
    AddSomeQSOs();
    Open("MyView");
    AddQSO(9, "NEW1", 3, 7010, "05/01/2020", "10:00");
    window->QSOsChanged();
    EXPECT_EQ(Column("L_CALL").size(), 4);
    EXPECT_EQ(window->StatusText(), "TQRefresh");

    window->AutoRefresh = true;
    window->Requery(true);
    window->MoveFocus(3);
    EXPECT_EQ(window->CurrentQSONr(), 1);
    AddQSO(10, "NEW2", 3, 7010, "06/01/2020", "10:00");
    window->QSOsChanged();
    EXPECT_EQ(Column("L_CALL").first(), "NEW2");
    EXPECT_EQ(window->CurrentQSONr(), 1);
    // The count fills the dictionary's pattern.
    LoadDictionary(-1, QStringLiteral(TNK_DATA_SOURCE_DIR "/TARNWIK5.MLD"));
    window->UpdateStatusText();
    UnloadDictionary();
    ASSERT_GT(window->RecordCount, 0);
    EXPECT_EQ(window->StatusText(), QString::number(window->RecordCount) + " QSOs");
}

TEST_F(GridLogWindowTest, StatusLineAndQuickInfoFollowTheChildTheOperatorSwitchesTo)
{
    AddSomeQSOs();
    TMainForm main;
    main.Initialized = true;
    main.show();
    QList<qint32> quickInfo;
    StatsSeam().LoadQuickViewQSO = [&](qint32 nr) { quickInfo << nr; };
    QPointer<TGridLogWindow> first = Open("MyView");
    first->AutoQuickInfo = true;
    first->MoveFocus(0);
    const qint32 firstQso = first->CurrentQSONr();
    AddQSO(5, "NEW1", 3, 7010, "05/01/2020", "10:00");
    AddQSO(6, "NEW2", 3, 7010, "05/02/2020", "10:00");
    QPointer<TGridLogWindow> second = OpenGridLogWindow("Other");
    QCoreApplication::processEvents();
    ASSERT_TRUE(first && second);
    auto *firstFrame = qobject_cast<QMdiSubWindow *>(first->parentWidget());
    auto *secondFrame = qobject_cast<QMdiSubWindow *>(second->parentWidget());
    ASSERT_TRUE(firstFrame && secondFrame);
    ASSERT_EQ(first->RecordCount, 4);
    ASSERT_EQ(second->RecordCount, 6);
    QLabel *line = ShellState().SecondStatusPanel;
    ASSERT_TRUE(line);

    for (int round = 0; round < 2; ++round) {
        main.MdiArea()->setActiveSubWindow(firstFrame);
        EXPECT_EQ(line->text(), first->StatusText()) << round;
        EXPECT_TRUE(line->text().contains('4')) << line->text().toStdString();
        ASSERT_FALSE(quickInfo.isEmpty());
        EXPECT_EQ(quickInfo.last(), firstQso);
        main.MdiArea()->setActiveSubWindow(secondFrame);
        EXPECT_EQ(line->text(), second->StatusText()) << round;
        EXPECT_TRUE(line->text().contains('6')) << line->text().toStdString();
    }
    // A window of another kind takes over: the line is no view's any more.
    auto *other = new QWidget;
    main.AddMdiChild(other);
    EXPECT_EQ(line->text(), "");

    main.MdiArea()->closeAllSubWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(GridLogWindowTest, FooterStatusAndProgressTellTheWholeCountAndAnImportIsShownAtOnce)
{
    for (int nr = 1; nr <= 250; ++nr)
        AddQSO(nr, QString("DL%1A").arg(nr), 3, 7010, "01/10/2020", "10:00");
    Open("MyView");
    EXPECT_EQ(window->RecordCount, 250);
    EXPECT_TRUE(window->Grid().FooterText(nullptr).contains("250"))
        << window->Grid().FooterText(nullptr).toStdString();
    auto *progress = window->findChild<QProgressBar *>("LoadProgress");
    ASSERT_TRUE(progress);
    EXPECT_EQ(progress->maximum(), 250);
    EXPECT_EQ(progress->value(), window->TabQuery().FetchedCount());
    LoadDictionary(-1, QStringLiteral(TNK_DATA_SOURCE_DIR "/TARNWIK5.MLD"));
    window->UpdateStatusText();
    UnloadDictionary();
    EXPECT_EQ(window->StatusText(), "250 QSOs");

    // The view does not refresh by itself, yet an import's QSOs come in at once.
    ASSERT_FALSE(window->AutoRefresh);
    AddQSO(251, "NEW1", 3, 7010, "05/01/2020", "10:00");
    window->QSOsChanged(QSOsImported);
    EXPECT_EQ(window->RecordCount, 251);
    EXPECT_EQ(Column("L_CALL").first(), "NEW1");
    EXPECT_NE(window->StatusText(), "TQRefresh");

    // A filter cleared: the QSO focused in it stays focused, the footer under the grid counts them all.
    tnk::grid::TGridModel &g = window->Grid();
    g.Filter().AddCriterion(g.FindColumnByField("L_CALL"), "L_CALL", tnk::grid::TCriteriaOperator::Equal,
                            "DL200A");
    window->FilterChanged();
    ASSERT_EQ(g.TopNodes().size(), 1u);
    g.SetFocusedNode(g.TopNodes().front().get());
    g.Filter().Clear();
    window->FilterChanged();
    EXPECT_EQ(window->CurrentQSONr(true), 200);
    auto *footer = window->findChild<QLabel *>("GridFooter");
    ASSERT_TRUE(footer);
    EXPECT_TRUE(footer->text().contains("251")) << footer->text().toStdString();
}

TEST_F(GridLogWindowTest, ColumnsOfDatabaseFieldsAreHeadedByTheirCaptionsInTheUsersLanguage)
{
    AddSomeQSOs();
    WriteView("Fields", {Value("L_QSONR", "L_QSONR"), Value("C_OP_NAME", "C_OP_NAME"),
                         Value("L_QSL_CardNr", "L_QSL_CardNr"), Value("MyTitle", "L_CALL")});
    LoadDictionary(0, QStringLiteral(TNK_DATA_SOURCE_DIR "/TARNWIK5.MLD"));
    Open("MyView");
    GridLoadingHooks().ChooseDefinitionFile = [&](const QString &) {
        return ProgramDir() + "Queries/Fields.SPQ";
    };
    window->LoadView(lmChooseFile);
    QAbstractItemModel *m = window->GridControl()->View()->model();
    const auto head = [&](const char *field) {
        return m->headerData(ColumnOf(field), Qt::Horizontal).toString();
    };
    EXPECT_EQ(head("L_QSONR"), "QSO no.");
    EXPECT_EQ(head("C_OP_NAME"), "Name");
    EXPECT_EQ(head("L_QSL_CardNr"), "QSL card no."); // spelt otherwise than the dictionary's key
    EXPECT_EQ(head("MyTitle"), "MyTitle");           // a title of the definition's own stays
    Dictionary()->SetLanguage(-1);
    EXPECT_EQ(head("L_QSONR"), "QSO-Nr.");
    delete window.data();
    UnloadDictionary();
}

// The layout file a view saved in German keeps its headings; a view opened after a change to English is
// still headed in English, and the field tabs name the columns by the same captions. A change of
// language re-heads both, and a tab still narrows by its column.
TEST_F(GridLogWindowTest, HeadingsAndFieldTabsFollowTheLanguageAlsoOverASavedLayout)
{
    AddSomeQSOs();
    LoadDictionary(-1, QStringLiteral(TNK_DATA_SOURCE_DIR "/TARNWIK5.MLD"));
    Open("MyView");
    const auto heads = [this] {
        QStringList shown;
        QAbstractItemModel *m = window->GridControl()->View()->model();
        for (int c = 0; c < m->columnCount(); ++c)
            shown << m->headerData(c, Qt::Horizontal).toString();
        return shown;
    };
    const auto tabs = [this] {
        QStringList shown;
        QTabBar *fields = tnk::test::control<QTabBar>(window, "FieldTabs");
        for (int i = 0; i < fields->count(); ++i)
            shown << fields->tabText(i);
        return shown;
    };
    EXPECT_TRUE(heads().contains("Zeit") && heads().contains("Betriebsart"))
        << heads().join(", ").toStdString();
    delete window.data();

    Dictionary()->SetLanguage(0);
    Open("MyView");
    const QStringList english = heads();
    for (const char *head : {"Time", "Mode", "RST sent", "Note", "QSO no."})
        EXPECT_TRUE(english.contains(head)) << head << ": " << english.join(", ").toStdString();
    for (const char *german : {"Zeit", "Betriebsart", "RST gesendet", "Notiz"})
        EXPECT_FALSE(english.contains(german)) << german;
    EXPECT_TRUE(tabs().contains("Call") && tabs().contains("Mode")) << tabs().join(", ").toStdString();
    for (const QString &tab : tabs())
        EXPECT_FALSE(tab.startsWith("L_")) << tab.toStdString();

    Dictionary()->SetLanguage(-1);
    EXPECT_TRUE(heads().contains("Zeit") && !heads().contains("Time"));
    const QStringList german = tabs();
    ASSERT_TRUE(german.contains("Rufzeichen")) << german.join(", ").toStdString();
    EXPECT_EQ(german.first(), TranslateText("Manual"));
    QTabBar *fields = tnk::test::control<QTabBar>(window, "FieldTabs");
    QTabBar *values = tnk::test::control<QTabBar>(window, "SelectTab1");
    fields->setCurrentIndex(int(german.indexOf("Rufzeichen")));
    values->setCurrentIndex(values->count() - 1 - 25 + 10); // "K"
    QCoreApplication::processEvents();
    EXPECT_TRUE(Statement().contains(R"(L_CALL LIKE "K%")")) << Statement().toStdString();
    EXPECT_EQ(Column("L_CALL"), QStringList({"K1ABC", "KA2Y"}));
    delete window.data();
    UnloadDictionary();
}

TEST_F(GridLogWindowTest, StandardViewAsksForADefinitionOtherNamesRunTheirFile)
{
    int asked = 0;
    GridLoadingHooks().ChooseDefinitionFile = [&](const QString &) {
        ++asked;
        return QString();
    };
    Open("Standard_LogView");
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(window.isNull()) << "a view without a chosen definition";
    delete window.data();

    TsrwReport calls;
    calls.Kind = 0;
    calls.Query.Tables = {{"QSO", "QSO"}};
    TspqQueryValue call;
    call.ValueAlias = call.Expression = "L_CALL", call.TableAlias = "QSO";
    calls.Query.Values = {call};
    const QString file = ProgramDir() + "Queries/Calls.SPQ";
    ASSERT_TRUE(calls.SaveToFile(file));
    SettingsIni().WriteString("MyView", "File_Name", file);
    Open("MyView");
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(window->GetFileName(), file);
    EXPECT_GE(ColumnOf("L_CALL"), 0);
    EXPECT_LT(ColumnOf("BAND"), 0);
}

TEST_F(GridLogWindowTest, TabsNarrowTheListByOneColumn)
{
    AddSomeQSOs();
    Open("MyView");
    QTabBar *fields = tnk::test::control<QTabBar>(window, "FieldTabs");
    QTabBar *values = tnk::test::control<QTabBar>(window, "SelectTab1");
    ASSERT_TRUE(fields && values);
    EXPECT_TRUE(tnk::test::control<QToolButton>(window, "TabsBtn")->isChecked());
    EXPECT_EQ(fields->tabText(0), "Manual");
    int callTab = -1, qrgTab = -1;
    for (int i = 0; i < fields->count(); ++i) {
        EXPECT_NE(fields->tabText(i), "L_DATE");
        EXPECT_NE(fields->tabText(i), "L_NOTE");
        if (fields->tabText(i) == "L_CALL")
            callTab = i;
        if (fields->tabText(i) == "L_QRG")
            qrgTab = i;
    }
    ASSERT_GT(callTab, 0);
    fields->setCurrentIndex(callTab);
    values->setCurrentIndex(values->count() - 1 - 25 + 10); // "K"
    ASSERT_EQ(values->tabText(values->currentIndex()), "K");
    QCoreApplication::processEvents();
    EXPECT_TRUE(Statement().contains(R"(L_CALL LIKE "K%")")) << Statement().toStdString();
    // The call is a key column: the view orders by it while no order is stored.
    EXPECT_EQ(Column("L_CALL"), QStringList({"K1ABC", "KA2Y"}));
    EXPECT_TRUE(window->FilterBarText().contains(R"(L_CALL LIKE "K%")"));
    values->setCurrentIndex(1); // "0-9"
    QCoreApplication::processEvents();
    EXPECT_EQ(Column("L_CALL"), QStringList({"9A1X"}));
    values->setCurrentIndex(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(Column("L_CALL").size(), 4);

    ASSERT_GT(qrgTab, 0);
    fields->setCurrentIndex(qrgTab);
    QTabBar *magnitude = tnk::test::control<QTabBar>(window, "YearTab");
    QTabBar *digit = tnk::test::control<QTabBar>(window, "MonthTab");
    EXPECT_TRUE(magnitude->isVisible());
    EXPECT_FALSE(values->isVisible());
    magnitude->setCurrentIndex(magnitude->count() - 5); // "1000"
    digit->setCurrentIndex(8);                          // "7..."
    QCoreApplication::processEvents();
    EXPECT_TRUE(Statement().contains("L_QRG BETWEEN 7000 and 7999"));
    EXPECT_EQ(Column("L_CALL"), QStringList({"DL1AA", "KA2Y"}));

    // The manual tab: the wizard's bands become the condition; each click on the chosen tab runs it.
    int wizards = 0;
    StatsSeam().RunQSOSelectionWizard = [&](QStringList &v, const QString &, const QString &) {
        ++wizards;
        v << "BandList=3,5";
        return 1;
    };
    fields->setCurrentIndex(0);
    EXPECT_EQ(wizards, 1);
    EXPECT_TRUE(Statement().contains("L_BandID in (3,5)")) << Statement().toStdString();
    EXPECT_EQ(Column("L_CALL"), QStringList({"DL1AA", "KA2Y"}));
    ClickTab(fields, 0);
    EXPECT_EQ(wizards, 2);

    // Hiding the rows keeps the condition.
    tnk::test::control<QToolButton>(window, "TabsBtn")->click();
    EXPECT_FALSE(fields->isVisible());
    EXPECT_EQ(Column("L_CALL").size(), 2);
}

TEST_F(GridLogWindowTest, ViewWithoutSelectableColumnsHasOnlyTheManualTab)
{
    // Neither a QSO nor a LOGBOOK view: no QSO number column is added.
    Exec("CREATE VIEW DATESONLY AS SELECT L_DATE, L_TIME, L_NOTE FROM LOGBOOK");
    TsrwReport dates;
    dates.Kind = 0;
    dates.Query.Tables = {{"D", "DATESONLY"}};
    TspqQueryValue d, t, n;
    d.ValueAlias = d.Expression = "L_DATE", d.TableAlias = "D";
    t.ValueAlias = t.Expression = "L_TIME", t.TableAlias = "D";
    n.ValueAlias = n.Expression = "L_NOTE", n.TableAlias = "D";
    dates.Query.Values = {d, t, n};
    const QString file = ProgramDir() + "Queries/Dates.SPQ";
    ASSERT_TRUE(dates.SaveToFile(file));
    SettingsIni().WriteString("Dates", "File_Name", file);
    AddSomeQSOs();
    Open("Dates");
    QTabBar *fields = tnk::test::control<QTabBar>(window, "FieldTabs");
    ASSERT_TRUE(fields);
    EXPECT_EQ(fields->count(), 1);
    EXPECT_EQ(fields->tabText(0), "Manual");
}

TEST_F(GridLogWindowTest, LoadAllSortsBandsByNumberAndCancelGoesBackToPartial)
{
    // Enough rows that the view's own scrolling has not read them all.
    for (int i = 0; i < 900; ++i)
        AddQSO(i + 1, QString("DL%1X").arg(i), 1 + i % 3, 1820, "01/10/2020", "10:00");
    Open("MyView");
    tnk::grid::TGridModel &g = window->Grid();
    g.SetGrouping({ColumnOf("BAND")});
    ASSERT_TRUE(window->TabQuery().SeekKey("L_QSONR", qlonglong(5))); // not among the rows read yet
    g.SetFocusedNode(g.FindNodeByKey(qlonglong(5)));
    ASSERT_EQ(window->CurrentQSONr(true), 5);
    window->LoadAllRecords();
    ASSERT_EQ(g.Mode(), TGridMode::LoadAll);
    EXPECT_EQ(window->CurrentQSONr(true), 5); // the operator's QSO stays the current one
    const QModelIndex current = window->GridControl()->View()->currentIndex();
    EXPECT_EQ(current.sibling(current.row(), ColumnOf("L_CALL")).data().toString(), "DL4X");
    ASSERT_EQ(g.TopNodes().size(), 3u);
    EXPECT_EQ(g.TopNodes()[0]->GroupValue.toString(), "40m");
    EXPECT_EQ(g.TopNodes()[1]->GroupValue.toString(), "80m");
    EXPECT_EQ(g.TopNodes()[2]->GroupValue.toString(), "160m");
    EXPECT_EQ(window->RecordCount, 900);

    delete window.data();
    Open("MyView");
    tnk::grid::TGridModel &h = window->Grid();
    h.SetGrouping({ColumnOf("BAND")});
    QPushButton *cancel = tnk::test::control<QPushButton>(window, "CancelLoadbtn");
    int batches = 0;
    QObject::connect(window, &TLogViewWindow::LoadProgress, cancel, [&] {
        if (++batches == 1)
            cancel->click();
    });
    const int runs = window->QueryRuns();
    window->LoadAllRecords();
    EXPECT_EQ(batches, 1);
    QCoreApplication::processEvents(); // the posted re-run
    EXPECT_EQ(h.Mode(), TGridMode::Partial);
    EXPECT_TRUE(h.Grouping().isEmpty());
    EXPECT_GT(window->QueryRuns(), runs);
}

// Escape pressed in the view while "Load all Records" reads is the window's "Cancel Load": the load stops
// and the view stays open inside the main window. With nothing loading Escape leaves the view alone.
TEST_F(GridLogWindowTest, EscapeWhileLoadingAllIsCancelLoadAndTheViewStays)
{
    for (int i = 0; i < 900; ++i)
        AddQSO(i + 1, QString("DL%1X").arg(i), 1 + i % 3, 1820, "01/10/2020", "10:00");
    TMainForm main;
    main.Initialized = true;
    main.show();
    QPointer<TGridLogWindow> view = Open("MyView");
    ASSERT_TRUE(view);
    ASSERT_TRUE(qobject_cast<QMdiSubWindow *>(view->parentWidget()));
    QWidget *grid = view->GridControl()->View();
    QApplication::setActiveWindow(&main);
    grid->setFocus(Qt::MouseFocusReason);
    QPushButton *loadAll = tnk::test::control<QPushButton>(view, "LoadAllBtn");
    ASSERT_TRUE(loadAll->isVisible());
    // The key comes in with the rows, as the load lets events through.
    int batches = 0;
    QObject::connect(view, &TLogViewWindow::LoadProgress, grid, [&] {
        if (++batches == 1)
            QCoreApplication::postEvent(grid,
                                        new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    });
    bool cancelLoad = false;
    QObject::connect(tnk::test::control<QPushButton>(view, "CancelLoadbtn"), &QPushButton::clicked, view,
                     [&] { cancelLoad = view->CancelLoad; });
    const int runs = view->QueryRuns();
    QTest::mouseClick(loadAll, Qt::LeftButton);
    QCoreApplication::processEvents(); // the posted re-run
    EXPECT_TRUE(cancelLoad);
    EXPECT_EQ(view->Grid().Mode(), TGridMode::Partial);
    EXPECT_FALSE(view->TabQuery().AllFetched());
    EXPECT_GT(view->QueryRuns(), runs);
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->isVisible());
    EXPECT_TRUE(view->parentWidget()->isVisible());

    grid->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(grid, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_TRUE(view->isVisible());
    EXPECT_TRUE(view->parentWidget()->isVisible());
    main.MdiArea()->closeAllSubWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Whether the keys and count come from LOGBOOK alone or from the view, and whether a QSO is placed by its
// key or every row is read, the view shows one list: QSOs alike in date and time (and call) included.
TEST_F(GridLogWindowTest, RowsAreTheSameReadStraightPlacedByKeyAndLoadedAll)
{
    for (int i = 0; i < 700; ++i)
        AddQSO(i + 1, QString("DL%1X").arg(i % 40), 1 + i % 3, 1820, QString("01/1%1/2020").arg(i % 3),
               i % 2 ? "10:00" : "11:30");
    const auto keysOf = [](tnk::dataset::TDataSet &ds) {
        std::vector<qlonglong> keys;
        const int key = ds.FieldByName("L_QSONR").Index();
        for (int r = 0; r < ds.FetchedCount(); ++r)
            keys.push_back(ds.RowValue(r, key).toLongLong());
        return keys;
    };
    for (const bool byCall : {false, true}) {
        SCOPED_TRACE(byCall ? "sorted by call" : "in date order");
        Open("MyView");
        if (byCall)
            window->ColumnClick(ColumnOf("L_CALL"), Qt::NoModifier);
        tnk::dataset::TDataSet &ds = window->TabQuery();
        // The statement the view runs, read through in its order.
        std::vector<qlonglong> statement;
        tnk::jet::Query q = ds.Connection()->query(ds.SQL());
        while (q.next())
            statement.push_back(q.value(ds.FieldByName("L_QSONR").Index()).toLongLong());
        ASSERT_EQ(statement.size(), 700u);
        EXPECT_EQ(window->RecordCount, 700);

        const qlonglong middle = statement[420];
        // Rows placed from a seek's two screens above the QSO on: the true place of a grid row is its
        // index after as many rows as the statement has before the first row placed.
        const auto truePlace = [&](tnk::grid::TGridModel &g, const tnk::grid::TGridNode *node) {
            const qlonglong first = g.KeyValue(g.VisibleNode(0)).toLongLong();
            return int(std::find(statement.begin(), statement.end(), first) - statement.begin()) +
                   g.AbsoluteVisibleIndex(node);
        };
        if (byCall) {
            // A QSO focused in the date order a few rows below the top stays so in the call order, and
            // its rows stay on screen when the rows before them are placed.
            tnk::grid::TGridModel &g = window->Grid();
            window->ColumnClick(ColumnOf("L_DATE"), Qt::NoModifier);
            const qlonglong nr = statement[300];
            ASSERT_TRUE(window->TabQuery().SeekKey("L_QSONR", nr));
            g.SetFocusedNode(g.FindNodeByKey(nr));
            const int above = std::min(g.AbsoluteVisibleIndex(g.FocusedNode()), 5);
            g.SetTopRow(g.AbsoluteVisibleIndex(g.FocusedNode()) - above);
            window->ColumnClick(ColumnOf("L_CALL"), Qt::NoModifier);
            QCoreApplication::processEvents(); // what the window does after the click places nothing
            ASSERT_EQ(window->CurrentQSONr(true), nr);
            EXPECT_TRUE(g.HeadPending());
            EXPECT_EQ(truePlace(g, g.FocusedNode()), 300);
            EXPECT_EQ(g.TopRow(), g.AbsoluteVisibleIndex(g.FocusedNode()) - above);
            g.PlaceHead();
            EXPECT_FALSE(g.HeadPending());
            ASSERT_EQ(window->CurrentQSONr(true), nr);
            EXPECT_EQ(g.AbsoluteVisibleIndex(g.FocusedNode()), 300);
            EXPECT_EQ(g.TopRow(), 300 - above);
        }
        ASSERT_TRUE(ds.SeekKey("L_QSONR", middle));
        if (ds.HeadPending())
            ds.PlaceHead();
        EXPECT_EQ(ds.RecNo(), 420);
        int unread = 0;
        for (int r = 0; r < ds.FetchedCount(); ++r)
            unread += ds.RowRead(r) ? 0 : 1;
        EXPECT_GT(unread, 0);        // placed without reading every row
        while (ds.FetchMore() > 0) { // the rows after the placed ones, as the view scrolls on
        }
        EXPECT_EQ(keysOf(ds), statement);

        // A QSO near the top: rows are placed a little past it, the rest as the view scrolls on.
        delete window.data();
        Open("MyView");
        if (byCall)
            window->ColumnClick(ColumnOf("L_CALL"), Qt::NoModifier);
        tnk::dataset::TDataSet &near = window->TabQuery();
        ASSERT_TRUE(near.SeekKey("L_QSONR", statement[60]));
        EXPECT_EQ(near.RecNo(), 60);
        EXPECT_LT(near.FetchedCount(), 700);
        EXPECT_EQ(window->RecordCount, 700);
        tnk::grid::TGridModel &grid = window->Grid();
        while (grid.canFetchMore({}))
            grid.fetchMore({});
        EXPECT_EQ(keysOf(near), statement);
        std::vector<qlonglong> shown;
        for (const auto &node : grid.TopNodes())
            shown.push_back(grid.KeyValue(node.get()).toLongLong());
        EXPECT_EQ(shown, statement);

        // A QSO focused under a filter, then the filter cleared: the window places the QSO by a count of
        // the rows before it. Scrolled from there to the first row and on to the last, the grid shows the
        // statement's rows; Ctrl+End and Ctrl+Home reach its last and first QSO.
        delete window.data();
        Open("MyView");
        if (byCall)
            window->ColumnClick(ColumnOf("L_CALL"), Qt::NoModifier);
        tnk::grid::TGridModel &g = window->Grid();
        const int keyColumn = ColumnOf("L_QSONR");
        const auto filterBy = [&](const QString &call) {
            g.Filter().Clear();
            if (!call.isEmpty())
                g.Filter().AddCriterion(ColumnOf("L_CALL"), "L_CALL", tnk::grid::TCriteriaOperator::Equal,
                                        call);
            window->FilterChanged();
        };
        const auto focusThroughFilter = [&](int place) {
            const qlonglong nr = statement[size_t(place)];
            filterBy(QString("DL%1X").arg((nr - 1) % 40));
            ASSERT_TRUE(g.FindNodeByKey(nr));
            g.SetFocusedNode(g.FindNodeByKey(nr));
            filterBy({});
            ASSERT_EQ(window->CurrentQSONr(true), nr);
            EXPECT_EQ(truePlace(g, g.FocusedNode()), place);
            EXPECT_EQ(g.HeadPending(), place > 100); // two screens above it are placed
            EXPECT_EQ(window->RecordCount, 700);
        };
        tnk::grid::TGridView *view = window->GridControl()->View();
        const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) {
            QKeyEvent down(QEvent::KeyPress, key, modifiers);
            QCoreApplication::sendEvent(window->GridControl()->View(), &down);
        };
        // The rows before those placed come by every way that needs them: scrolled up (the scroll bar,
        // the wheel, a key up from the first rows) or a move to the first QSO. Then the grid holds the
        // statement's rows with the QSO at its place.
        // A step up with the view at the top of the rows placed goes on up as far as the step goes,
        // without a jump; the same steps go on to the first QSO.
        const auto scrolledUp = [&](auto atTop, auto step, int least, int most, auto onUp) {
            return [&, atTop, step, least, most, onUp] {
                atTop();
                QCoreApplication::processEvents();
                ASSERT_EQ(view->indexAt(QPoint(1, 1)).row(), 0);
                const int top = truePlace(g, g.VisibleNode(0));
                step();
                QCoreApplication::processEvents();
                const int shown = truePlace(g, g.NodeOf(view->indexAt(QPoint(1, 1))));
                EXPECT_EQ(view->indexAt(QPoint(1, 1)).row(), g.TopRow());
                EXPECT_LE(std::max(0, top - most), shown);
                EXPECT_LE(shown, std::max(0, top - least));
                for (int steps = 0; g.HeadPending() && steps < 700; ++steps)
                    onUp();
                QCoreApplication::processEvents();
            };
        };
        const auto toFirstRow = [&] {
            view->setCurrentIndex(g.IndexOf(g.VisibleNode(0)));
            view->scrollToTop();
        };
        QScrollBar *bar = view->ResultScrollBar();
        const auto barAction = [&](QAbstractSlider::SliderAction action) {
            return [&, action] { bar->triggerAction(action); };
        };
        const auto wheelUp = [&] {
            QWheelEvent wheel(QPointF(5, 5), view->viewport()->mapToGlobal(QPointF(5, 5)), QPoint(),
                              QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(view->viewport(), &wheel);
        };
        const auto key = [&](Qt::Key k) { return [&, k] { press(k, Qt::NoModifier); }; };
        const int page = view->viewport()->height() / view->sizeHintForRow(0);
        const int lines = QApplication::wheelScrollLines();
        const std::pair<const char *, std::function<void()>> ways[] = {
            {"scroll bar a row up at the top",
             scrolledUp([&] { view->scrollToTop(); }, barAction(QAbstractSlider::SliderSingleStepSub), 1, 1,
                        barAction(QAbstractSlider::SliderPageStepSub))},
            {"wheel up at the top", scrolledUp([&] { view->scrollToTop(); }, wheelUp, lines, lines, wheelUp)},
            {"Up from the first row", scrolledUp(toFirstRow, key(Qt::Key_Up), 1, 1, key(Qt::Key_PageUp))},
            {"PgUp from the first row",
             scrolledUp(toFirstRow, key(Qt::Key_PageUp), 1, page + 1, key(Qt::Key_PageUp))},
            {"scroll bar dragged to its top",
             scrolledUp([&] { view->scrollToTop(); }, barAction(QAbstractSlider::SliderToMinimum), 1, 700,
                        barAction(QAbstractSlider::SliderToMinimum))},
            {"Ctrl+Home",
             [&] {
                 press(Qt::Key_Home, Qt::ControlModifier);
                 EXPECT_EQ(window->CurrentQSONr(true), statement.front());
             }},
            {"the first QSO's button",
             [&] {
                 tnk::test::control<QToolButton>(window, "NavFirst")->click();
                 EXPECT_EQ(window->CurrentQSONr(true), statement.front());
             }},
            {"Locate", [&] { window->TabQuery().Locate("L_CALL", {"DL3X"}); }},
            {"RecordCount", [&] { window->TabQuery().RecordCount(); }},
            {"load all",
             [&] {
                 const qlonglong nr = window->CurrentQSONr(true);
                 window->LoadAllRecords();
                 EXPECT_EQ(window->CurrentQSONr(true), nr);
             }},
        };
        int way = 0;
        for (const int place : {500, 699, 102, 350, 480, 600, 650, 101, 250, 420}) {
            const auto &[how, placeHead] = ways[size_t(way++)];
            SCOPED_TRACE(std::to_string(place) + " " + how);
            focusThroughFilter(place);
            const qlonglong nr = statement[size_t(place)];
            ASSERT_TRUE(g.HeadPending());
            placeHead();
            EXPECT_FALSE(g.HeadPending());
            if (window->CurrentQSONr(true) != nr) { // moved away on purpose: back to the QSO
                ASSERT_TRUE(window->TabQuery().SeekKey("L_QSONR", nr));
                g.SetFocusedNode(g.FindNodeByKey(nr));
            }
            ASSERT_EQ(g.AbsoluteVisibleIndex(g.FocusedNode()), place);
            if (window->TabQuery().FieldByName("L_QSONR").Value() == nr) {
                EXPECT_EQ(window->TabQuery().RecNo(), place);
            }
            for (int r = 0; r < 700; ++r) {
                while (r >= g.VisibleCount() && g.canFetchMore({}))
                    g.fetchMore({});
                ASSERT_EQ(g.NodeValue(g.VisibleNode(r), keyColumn).toLongLong(), statement[size_t(r)]) << r;
            }
            if (g.Mode() == TGridMode::LoadAll)
                window->Requery(true);
        }
        focusThroughFilter(500);
        EXPECT_FALSE(window->TabQuery().RowRead(300)); // not read on the way to the QSO
        g.PlaceHead();
        for (int r = 500; r >= 0; --r)
            ASSERT_EQ(g.NodeValue(g.VisibleNode(r), keyColumn).toLongLong(), statement[size_t(r)]) << r;
        for (int r = 500; r < 700; ++r) {
            while (r >= g.VisibleCount() && g.canFetchMore({}))
                g.fetchMore({});
            ASSERT_EQ(g.NodeValue(g.VisibleNode(r), keyColumn).toLongLong(), statement[size_t(r)]) << r;
        }
        focusThroughFilter(350);
        tnk::test::control<QToolButton>(window, "NavLast")->click();
        EXPECT_EQ(window->CurrentQSONr(true), statement.back());
        tnk::test::control<QToolButton>(window, "NavFirst")->click();
        EXPECT_EQ(window->CurrentQSONr(true), statement.front());
        // The keys inside the grid go as far as the buttons, from a placed QSO and from a view read
        // straight from its top.
        for (const Qt::KeyboardModifiers modifiers :
             {Qt::KeyboardModifiers(Qt::ControlModifier), Qt::KeyboardModifiers(Qt::NoModifier)}) {
            focusThroughFilter(350);
            press(Qt::Key_End, modifiers);
            EXPECT_EQ(window->CurrentQSONr(true), statement.back());
            EXPECT_EQ(truePlace(g, g.FocusedNode()), 699);
            press(Qt::Key_Home, modifiers);
            EXPECT_EQ(window->CurrentQSONr(true), statement.front());
        }

        // A filter that keeps no row; one that drops the focused QSO shows its own rows.
        filterBy("NOBODY");
        EXPECT_EQ(window->RecordCount, 0);
        EXPECT_EQ(g.VisibleCount(), 0);
        focusThroughFilter(200);
        const qlonglong focused = statement[200];
        filterBy(QString("DL%1X").arg(focused % 40));
        std::vector<qlonglong> kept;
        for (const qlonglong k : statement)
            if ((k - 1) % 40 == focused % 40)
                kept.push_back(k);
        EXPECT_EQ(window->RecordCount, int(kept.size()));
        EXPECT_EQ(keysOf(window->TabQuery()), kept);

        // The band is a column of the view that LOGBOOK has not: the view counts and places its rows
        // without a statement failing on the way.
        {
            const DataSetWarnings warnings;
            const qlonglong deep = statement[550];
            focusThroughFilter(550);
            g.Filter().Clear();
            g.Filter().AddCriterion(
                ColumnOf("BAND"), "BAND", tnk::grid::TCriteriaOperator::Equal,
                Scalar(QString("SELECT BAND FROM BANDS WHERE BANDID = %1").arg(1 + (deep - 1) % 3)));
            window->FilterChanged();
            std::vector<qlonglong> onBand;
            for (const qlonglong k : statement)
                if ((k - 1) % 3 == (deep - 1) % 3)
                    onBand.push_back(k);
            EXPECT_EQ(window->RecordCount, int(onBand.size()));
            EXPECT_EQ(window->CurrentQSONr(true), deep);
            window->TabQuery().FetchAll();
            EXPECT_EQ(keysOf(window->TabQuery()), onBand);
            EXPECT_EQ(warnings.Texts(), QStringList());
        }

        delete window.data();
        Open("MyView");
        if (byCall)
            window->ColumnClick(ColumnOf("L_CALL"), Qt::NoModifier);
        ASSERT_TRUE(window->Grid().canFetchMore({}));
        press(Qt::Key_End, Qt::ControlModifier);
        EXPECT_EQ(window->CurrentQSONr(true), statement.back());
        // The rows before those placed around the focused QSO, if any, are counted, not placed.
        EXPECT_EQ(window->Grid().RowsBefore() +
                      window->Grid().AbsoluteVisibleIndex(window->Grid().FocusedNode()),
                  699);
        delete window.data();
        Open("MyView");
        if (byCall)
            window->ColumnClick(ColumnOf("L_CALL"), Qt::NoModifier);
        window->LoadAllRecords();
        ASSERT_EQ(window->Grid().Mode(), TGridMode::LoadAll);
        EXPECT_EQ(keysOf(window->TabQuery()), statement);
        QStringList calls;
        for (const qlonglong k : statement)
            calls << QString("DL%1X").arg((k - 1) % 40);
        EXPECT_EQ(Column("L_CALL"), calls); // the grid's own order in load-all mode

        // Loaded with a QSO focused deep in the list: it stays focused at its place. Selection, an
        // incremental search, grouping and its removal then answer from the statement's rows.
        delete window.data();
        Open("MyView");
        if (byCall)
            window->ColumnClick(ColumnOf("L_CALL"), Qt::NoModifier);
        tnk::grid::TGridModel &all = window->Grid();
        ASSERT_TRUE(window->TabQuery().SeekKey("L_QSONR", statement[450]));
        all.SetFocusedNode(all.FindNodeByKey(statement[450]));
        window->LoadAllRecords();
        ASSERT_EQ(all.Mode(), TGridMode::LoadAll);
        EXPECT_EQ(window->CurrentQSONr(true), statement[450]);
        EXPECT_EQ(all.AbsoluteVisibleIndex(all.FocusedNode()), 450);
        ASSERT_EQ(all.VisibleCount(), 700);
        for (const int place : {0, 17, 449, 451, 699}) {
            ASSERT_EQ(all.AbsoluteVisibleIndex(all.FindNodeByKey(statement[size_t(place)])), place);
            ASSERT_EQ(all.NodeValue(all.VisibleNode(place), keyColumn).toLongLong(),
                      statement[size_t(place)]);
        }
        all.SetSelected(all.VisibleNode(600), true);
        ASSERT_EQ(all.SelectedNodes().size(), 1u);
        EXPECT_EQ(all.KeyValue(all.SelectedNodes()[0]).toLongLong(), statement[600]);

        tnk::grid::TGridIncSearch search(&all);
        search.SetColumn(ColumnOf("L_CALL"));
        const QString sought = calls[451];
        ASSERT_TRUE(search.Type(sought));
        std::vector<int> places; // where the call is, from the focused QSO on and round to the top
        for (int i = 0; i < 700; ++i)
            if (calls[(450 + i) % 700].startsWith(sought, Qt::CaseInsensitive))
                places.push_back((450 + i) % 700);
        EXPECT_EQ(all.AbsoluteVisibleIndex(all.FocusedNode()), places[0]);
        ASSERT_TRUE(search.FindNext());
        EXPECT_EQ(all.AbsoluteVisibleIndex(all.FocusedNode()), places[1]);
        search.Clear();

        const int band = ColumnOf("BAND");
        window->GroupingChanged({band});
        ASSERT_TRUE(all.HasGroups());
        std::map<QString, std::vector<qlonglong>> byBand, grouped;
        for (size_t i = 0; i < statement.size(); ++i)
            byBand[all.DisplayText(band, all.NodeValue(all.FindNodeByKey(statement[i]), band))].push_back(
                statement[i]);
        for (const auto &group : all.TopNodes())
            for (const auto &leaf : group->Children)
                grouped[all.DisplayText(band, group->GroupValue)].push_back(
                    all.KeyValue(leaf.get()).toLongLong());
        EXPECT_EQ(grouped, byBand); // each band's QSOs in the statement's order
        window->GroupingChanged({});
        ASSERT_FALSE(all.HasGroups());
        for (int place = 0; place < 700; ++place)
            ASSERT_EQ(all.NodeValue(all.VisibleNode(place), keyColumn).toLongLong(),
                      statement[size_t(place)]);
        delete window.data();
    }
}

// A focused QSO scrolled off the screen, above or below it, is after a header click still the current
// QSO and stands at the top of the screen; one on the screen of a view the operator has not scrolled
// keeps its place on screen.
TEST_F(GridLogWindowTest, AFocusedQSOOffTheScreenComesBackAtTheTopAfterAHeaderClick)
{
    // The calls in another order than the dates: the QSOs at the top stand amid the call order.
    for (int i = 0; i < 300; ++i)
        AddQSO(i + 1, QString("DL%1X").arg(i * 7 % 300, 3, 10, QChar(u'0')), 3, 7010, "01/10/2020",
               QTime(0, 0).addSecs(60 * i).toString("hh:mm"));
    struct Case {
        const char *name;
        int row;    // the focused row in the date order (newest first)
        int away;   // the top row set that far from it; 0: not scrolled
        int offset; // where it stands on screen after the click
    } cases[] = {{"screen above the QSO", 150, -40, 0},
                 {"screen below the QSO", 150, 40, 0},
                 {"not scrolled, QSO on screen", 8, 0, 8}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Open("MyView");
        window->show();
        QCoreApplication::processEvents();
        tnk::grid::TGridModel &g = window->Grid();
        tnk::grid::TGridView *view = window->GridControl()->View();
        const qlonglong nr = 300 - c.row;
        ASSERT_TRUE(window->TabQuery().SeekKey("L_QSONR", nr));
        g.SetFocusedNode(g.FindNodeByKey(nr));
        const int at = g.AbsoluteVisibleIndex(g.FocusedNode());
        if (c.away != 0)
            g.SetTopRow(at + c.away);
        QCoreApplication::processEvents();
        ASSERT_GT(view->RowsOnScreen(), c.offset + 1);
        ASSERT_EQ(g.AbsoluteVisibleIndex(g.NodeOf(view->indexAt(QPoint(1, 1)))), c.away ? at + c.away : 0);

        window->ColumnClick(ColumnOf("L_CALL"), Qt::NoModifier);
        QCoreApplication::processEvents();
        ASSERT_EQ(window->CurrentQSONr(true), nr);
        const int top = g.AbsoluteVisibleIndex(g.FocusedNode()) - c.offset;
        EXPECT_EQ(g.TopRow(), top);
        EXPECT_EQ(g.AbsoluteVisibleIndex(g.NodeOf(view->indexAt(QPoint(1, 1)))), top);
        delete window.data();
    }
}

// The last statement composed is in "Tabedsql.sql" once the window is gone, even after quick clicks.
TEST_F(GridLogWindowTest, TheLastComposedStatementIsInItsFileOnceTheWindowIsGone)
{
    AddSomeQSOs();
    Open("MyView");
    window->ColumnClick(ColumnOf("L_CALL"), Qt::NoModifier);
    window->ColumnClick(ColumnOf("BAND"), Qt::NoModifier);
    const QStringList composed = window->ComposedSQL();
    ASSERT_EQ(composed.last(), "Order by Int(L_QRG / 1000) ,L_DATE  Desc,L_TIME  Desc");
    ASSERT_GT(composed.size(), 1);
    delete window.data();
    QFile file(ProgramDir() + "Tabedsql.sql");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), composed.join("\r\n").toUtf8());
}

TEST_F(GridLogWindowTest, NavigationButtonsMoveTheFocus)
{
    AddSomeQSOs();
    Open("MyView");
    tnk::test::control<QToolButton>(window, "NavLast")->click();
    EXPECT_EQ(window->CurrentQSONr(), 1);
    tnk::test::control<QToolButton>(window, "NavFirst")->click();
    EXPECT_EQ(window->CurrentQSONr(), 4);
}

TEST_F(GridLogWindowTest, ScreenshotGroupedByBandWithTabs)
{
    const char *calls[] = {"DL1AA", "K1ABC", "9A1X", "KA2Y", "OH2BH", "G3XYZ", "JA1NUT", "VK2DX"};
    for (int i = 0; i < 8; ++i)
        AddQSO(i + 1, calls[i], 1 + i % 3, i % 3 == 0 ? 1820 : (i % 3 == 1 ? 3510 : 7010),
               QString("01/%1/2020").arg(10 + i, 2, 10, QChar('0')), "10:00");
    Open("MyView");
    QTabBar *fields = tnk::test::control<QTabBar>(window, "FieldTabs");
    ASSERT_TRUE(fields);
    for (int i = 0; i < fields->count(); ++i)
        if (fields->tabText(i) == "L_CALL")
            fields->setCurrentIndex(i);
    tnk::grid::TGridModel &g = window->Grid();
    g.SetGrouping({ColumnOf("BAND")});
    window->LoadAllRecords();
    g.ExpandAll();
    window->resize(820, 420);
    window->GridControl()->View()->SyncFromModel();
    QCoreApplication::processEvents();
    EXPECT_TRUE(fields->isVisible());
    EXPECT_TRUE(tnk::test::control<QTabBar>(window, "SelectTab1")->isVisible());
    ASSERT_EQ(g.TopNodes().size(), 3u);
    EXPECT_EQ(g.TopNodes()[0]->GroupValue.toString(), "40m");

    const QString folder = QStringLiteral(TNK_TEST_BINARY_DIR) + "/logview";
    QDir().mkpath(folder);
    const QString png = folder + "/table_view_grouped.png";
    const QImage shot = window->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    ASSERT_TRUE(shot.save(png));
    EXPECT_EQ(QImage(png).size(), shot.size());
}

// The filters an operator makes give the same rows whether the grid reads in batches (the statement
// carries the filter) or holds every row (the grid filters them itself).
TEST_F(GridLogWindowTest, FiltersGiveTheSameRowsReadInBatchesAndReadWhole)
{
    AddQSO(1, "DL1AA", 3, 7010, "01/10/2019", "10:00", {}, 1);
    AddQSO(2, "K1ABC", 2, 3510, "12/31/2019", "23:59", "DL1MGR", 2);
    AddQSO(3, "9A1X", 3, 7020, "01/01/2020", "00:00", {}, 2);
    AddQSO(4, "KA2Y", 5, 14010, "01/02/2020", "10:00:30", {}, 1);
    AddQSO(5, "W1AW", 5, 14020, "03/15/2021", "14:30", "W1MGR", 2);
    AddQSO(6, "OH2BH", 5, 14030, "06/01/2020", "10:01", {}, 1);
    AddQSO(7, "G3XYZ", 1, 1820, "01/01/2020", "12:00", {}, 1);
    AddQSO(8, "JA1NUT", 5, 14010, "07/07/2022", "09:59", {}, 3);
    Exec("UPDATE LOGBOOK SET L_QSL_MGR = '' WHERE L_QSONR = 6"); // empty, not blank
    std::vector<TspqQueryValue> values;
    for (const char *field : {"L_QSONR", "L_CALL", "L_DATE", "L_TIME", "BAND", "MODE", "L_QRG", "L_QSL_MGR"})
        values.push_back(Value(field, field));
    WriteView("Filters", values);
    Open("Filters");
    tnk::grid::TGridModel &g = window->Grid();
    tnk::grid::TGridControl *control = window->GridControl();
    const int band = ColumnOf("BAND"), mode = ColumnOf("MODE"), qrg = ColumnOf("L_QRG"),
              call = ColumnOf("L_CALL"), date = ColumnOf("L_DATE"), time = ColumnOf("L_TIME"),
              manager = ColumnOf("L_QSL_MGR");
    ASSERT_GE(std::min({band, mode, qrg, call, date, time, manager}), 0);
    const QVariant m20 = "20m", m40 = "40m";
    ASSERT_TRUE(window->FilterValues(band).contains(m20));
    // The lists of the drop-downs and the custom dialog: bands in band order, dates as dates.
    QStringList bandOrder;
    for (const QVariant &v : window->FilterValues(band))
        bandOrder << v.toString();
    EXPECT_EQ(bandOrder, (QStringList{"160m", "80m", "40m", "20m"}));
    const QVariantList days = window->FilterValues(date);
    ASSERT_FALSE(days.isEmpty());
    EXPECT_EQ(days[0].typeId(), QMetaType::QDateTime) << days[0].toString().toStdString();
    const QVariant cw = Scalar("SELECT MODE FROM MODES WHERE MODEID = 1"),
                   ssb = Scalar("SELECT MODE FROM MODES WHERE MODEID = 2");
    // A value as the operator types it: in the format the column shows it.
    const auto typed = [&](int column, const QVariant &value) {
        const QVariant v = g.ParseText(column, window->ShownText(column, value));
        EXPECT_TRUE(v.isValid()) << window->ShownText(column, value).toStdString();
        return v;
    };
    const auto day = [](int y, int m, int d) { return QVariant(QDateTime(QDate(y, m, d), QTime(0, 0))); };
    const auto at = [](int h, int m) { return QVariant(QDateTime(QDate(1899, 12, 30), QTime(h, m))); };
    using tnk::grid::TFilterCondition;
    const auto custom = [&](int column, TFilterCondition c1, const QVariant &v1,
                            std::optional<std::pair<TFilterCondition, QVariant>> second = {},
                            bool orJoin = false, bool negate = false) {
        tnk::grid::TCriteriaItem item;
        const QString field = g.Column(column).FieldName;
        if (!second) {
            item.Criterion = tnk::grid::CriterionOf(c1, column, field, v1);
        } else {
            item.IsList = true;
            item.List.BoolOperator = orJoin ? tnk::grid::TBoolOperator::Or : tnk::grid::TBoolOperator::And;
            item.List.Not = negate;
            item.List.Items.resize(2);
            item.List.Items[0].Criterion = tnk::grid::CriterionOf(c1, column, field, v1);
            item.List.Items[1].Criterion =
                tnk::grid::CriterionOf(second->first, column, field, second->second);
        }
        control->FilterColumn(column, &item);
    };
    // The custom dialog, as the operator fills it.
    const auto dialog = [&](int column, TFilterCondition c, const QString &text) {
        tnk::grid::DBGridEnvironment().RunDialog = [&](QDialog &d) {
            auto *f = qobject_cast<tnk::grid::TGridCustomFilterDlg *>(&d);
            f->Condition1->setCurrentIndex(int(c));
            f->Value1->setEditText(text);
            f->findChild<QPushButton *>("OKBtn")->click();
            return d.result();
        };
        EXPECT_TRUE(control->CustomFilter(column));
        tnk::grid::DBGridEnvironment().RunDialog = nullptr;
    };
    struct Case {
        const char *name;
        std::function<void()> apply;
        QList<int> rows;
    };
    const std::vector<Case> cases = {
        {"20m and CW from two drop-downs",
         [&] {
             control->FilterColumnByValue(band, m20);
             control->FilterColumnByValue(mode, cw);
         },
         {4, 6}},
        {"(All) on the band keeps the mode",
         [&] {
             control->FilterColumnByValue(band, m20);
             control->FilterColumnByValue(mode, cw);
             control->FilterColumn(band, nullptr);
         },
         {1, 4, 6, 7}},
        {"equals", [&] { custom(qrg, TFilterCondition::Equal, typed(qrg, 7010.0)); }, {1}},
        {"does not equal",
         [&] { custom(qrg, TFilterCondition::NotEqual, typed(qrg, 7010.0)); },
         {2, 3, 4, 5, 6, 7, 8}},
        {"is less than", [&] { custom(qrg, TFilterCondition::Less, typed(qrg, 7010.0)); }, {2, 7}},
        {"is less than or equal to",
         [&] { custom(qrg, TFilterCondition::LessEqual, typed(qrg, 7010.0)); },
         {1, 2, 7}},
        {"is greater than", [&] { custom(qrg, TFilterCondition::Greater, typed(qrg, 14010.0)); }, {5, 6}},
        {"is greater than or equal to",
         [&] { custom(qrg, TFilterCondition::GreaterEqual, typed(qrg, 14010.0)); },
         {4, 5, 6, 8}},
        {"is blank", [&] { control->FilterColumnBlanks(manager, false); }, {1, 3, 4, 7, 8}},
        {"is not blank", [&] { control->FilterColumnBlanks(manager, true); }, {2, 5, 6}},
        {"two conditions with AND",
         [&] {
             custom(qrg, TFilterCondition::Greater, typed(qrg, 3000.0),
                    std::pair{TFilterCondition::Less, typed(qrg, 14000.0)});
         },
         {1, 2, 3}},
        {"two conditions with OR",
         [&] {
             custom(call, TFilterCondition::Equal, "dl1aa",
                    std::pair{TFilterCondition::Equal, QVariant("W1AW")}, true);
         },
         {1, 5}},
        {"a negated pair",
         [&] {
             custom(band, TFilterCondition::Equal, m40, std::pair{TFilterCondition::Equal, QVariant("160m")},
                    true, true);
         },
         {2, 4, 5, 6, 8}},
        {"a mode that is not SSB", [&] { custom(mode, TFilterCondition::NotEqual, ssb); }, {1, 4, 6, 7, 8}},
        {"a manager that is not DL1MGR leaves out the blank ones",
         [&] { custom(manager, TFilterCondition::NotEqual, "DL1MGR"); },
         {5, 6}},
        {"date after 1 Jan 2020 typed in the dialog",
         [&] { dialog(date, TFilterCondition::Greater, window->ShownText(date, day(2020, 1, 1))); },
         {4, 5, 6, 8}},
        {"date on 1 Jan 2020",
         [&] { custom(date, TFilterCondition::Equal, typed(date, day(2020, 1, 1))); },
         {3, 7}},
        {"time 10:00 by hour and minute",
         [&] { custom(time, TFilterCondition::Equal, typed(time, at(10, 0))); },
         {1, 4}},
        {"time after 12:00",
         [&] { custom(time, TFilterCondition::Greater, typed(time, at(12, 0))); },
         {2, 5}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every row held: the grid filters them without a statement.
        g.ClearFilter();
        window->Requery(true);
        window->LoadAllRecords();
        ASSERT_EQ(g.Mode(), TGridMode::LoadAll);
        const int runs = window->QueryRuns();
        c.apply();
        EXPECT_EQ(window->QueryRuns(), runs);
        EXPECT_EQ(Numbers(), c.rows);
        // Back to reading in batches: the statement takes the same filter.
        window->Requery(true);
        ASSERT_EQ(g.Mode(), TGridMode::Partial);
        EXPECT_FALSE(window->Query().AppliedFilterCond.isEmpty());
        EXPECT_EQ(Numbers(), c.rows);
        // And made while reading in batches.
        g.ClearFilter();
        control->FilterColumn(band, nullptr);
        ASSERT_TRUE(window->Query().AppliedFilterCond.isEmpty());
        c.apply();
        EXPECT_EQ(Numbers(), c.rows);
        EXPECT_EQ(window->RecordCount, c.rows.size());
    }

    // Switched off from the bar the filter lets every row through, and switched on it holds again.
    QCheckBox *active = control->FilterBar()->ActiveBox();
    active->click();
    EXPECT_TRUE(window->Query().AppliedFilterCond.isEmpty());
    EXPECT_EQ(Numbers().size(), 8);
    EXPECT_FALSE(control->FilterBar()->isHidden());
    active->click();
    EXPECT_EQ(Numbers(), QList<int>({2, 5}));
    EXPECT_TRUE(control->FilterBar()->Text().contains("L_TIME"))
        << control->FilterBar()->Text().toStdString();
}

// Grouping by one column and by two: every row is read first, the group rows tell caption, value and
// count, expand and collapse by the toolbar and the keys, stay open across a re-run, come back with
// the layout file, and code 1001 (or Cancel while reading) ends them.
TEST_F(GridLogWindowTest, GroupingReadsEveryRowAndKeepsItsGroupsAcrossRerunsAndLayouts)
{
    for (int i = 0; i < 900; ++i)
        AddQSO(i + 1, QString("DL%1X").arg(i), 1 + i % 3, 1820, "01/10/2020", "10:00", {}, 1 + i % 2);
    Open("MyView");
    tnk::grid::TGridModel &g = window->Grid();
    tnk::grid::TGridGroupPanel *panel = window->GridControl()->GroupPanel();
    ASSERT_FALSE(panel->isHidden());
    EXPECT_EQ(panel->Prompt(), "Drag a column header here to group by that column");
    ASSERT_FALSE(window->TabQuery().AllFetched());
    const int band = ColumnOf("BAND"), mode = ColumnOf("MODE");
    const auto drop = [&](int column, int x) {
        std::unique_ptr<QMimeData> mime(tnk::grid::GridColumnMimeData(column));
        const QPoint at(x, panel->height() / 2);
        QDragEnterEvent enter(at, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(panel, &enter);
        QDropEvent dropped(QPointF(at), Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(panel, &dropped);
        QCoreApplication::processEvents();
    };
    QAbstractItemModel *shown = window->GridControl()->View()->model();

    drop(band, 5);
    ASSERT_EQ(g.Mode(), TGridMode::LoadAll);
    EXPECT_TRUE(window->TabQuery().AllFetched());
    ASSERT_EQ(g.TopNodes().size(), 3u);
    // The new groups are closed, the first one focused.
    for (const auto &group : g.TopNodes())
        EXPECT_FALSE(group->Expanded);
    EXPECT_EQ(g.FocusedNode(), g.TopNodes()[0].get());
    EXPECT_EQ(window->CurrentQSONr(true), g.KeyValue(g.TopNodes()[0]->Children[0].get()).toInt());
    // The best fit measured QSOs, not just the closed groups: no date is cut.
    const int dateColumn = ColumnOf("L_DATE");
    ASSERT_GE(dateColumn, 0);
    tnk::grid::TGridView *fitted = window->GridControl()->View();
    EXPECT_GE(fitted->columnWidth(dateColumn), fitted->BestFitWidth(dateColumn));
    const QString caption = g.Column(band).Caption;
    EXPECT_EQ(shown->data(shown->index(0, 0)).toString(), caption + " : 40m (Nr. of QSO's = 300)");

    drop(mode, panel->width() - 5);
    ASSERT_EQ(g.Grouping(), QList<int>({band, mode}));
    const tnk::grid::TGridNode *forty = g.TopNodes()[0].get();
    ASSERT_EQ(forty->Children.size(), 2u);
    EXPECT_EQ(forty->Children[0]->RecordCount + forty->Children[1]->RecordCount, 300);
    const QModelIndex fortyIndex = shown->index(0, 0);
    EXPECT_TRUE(
        shown->data(shown->index(0, 0, fortyIndex)).toString().startsWith(g.Column(mode).Caption + " : "));
    EXPECT_EQ(Numbers().size(), 900);

    // The toolbar opens and closes every group; the keys one.
    tnk::grid::TGridView *view = window->GridControl()->View();
    tnk::test::control<QToolButton>(window, "ExpandBtn")->click();
    EXPECT_TRUE(view->isExpanded(fortyIndex));
    EXPECT_TRUE(view->isExpanded(shown->index(1, 0, fortyIndex)));
    tnk::test::control<QToolButton>(window, "CollapseBtn")->click();
    EXPECT_FALSE(view->isExpanded(fortyIndex));
    EXPECT_FALSE(g.TopNodes()[0]->Expanded);
    const QModelIndex eighty = shown->index(1, 0);
    view->setCurrentIndex(eighty);
    tnk::test::KeyClick(view, Qt::Key_Right);
    EXPECT_TRUE(g.TopNodes()[1]->Expanded);

    // A re-run reads every row again and opens the same group.
    const int runs = window->QueryRuns();
    window->Requery(true);
    EXPECT_GT(window->QueryRuns(), runs);
    ASSERT_EQ(g.Mode(), TGridMode::LoadAll);
    ASSERT_EQ(g.TopNodes().size(), 3u);
    EXPECT_TRUE(g.TopNodes()[1]->Expanded);
    EXPECT_FALSE(g.TopNodes()[0]->Expanded);
    view->setCurrentIndex(shown->index(1, 0));
    tnk::test::KeyClick(view, Qt::Key_Left);
    EXPECT_FALSE(g.TopNodes()[1]->Expanded);

    // A filter of a grouped grid is the grid's: no statement runs.
    const int before = window->QueryRuns();
    window->GridControl()->FilterColumnByValue(band, "80m");
    EXPECT_EQ(window->QueryRuns(), before);
    ASSERT_EQ(g.TopNodes().size(), 1u);
    EXPECT_EQ(g.TopNodes()[0]->RecordCount, 300);
    window->GridControl()->FilterColumn(band, nullptr);

    // The layout file keeps the grouping for the next window.
    window->close();
    delete window.data();
    Open("MyView");
    tnk::grid::TGridModel &h = window->Grid();
    ASSERT_EQ(h.Grouping().size(), 2);
    EXPECT_EQ(h.Column(h.Grouping()[0]).FieldName, "BAND");
    EXPECT_EQ(h.Column(h.Grouping()[1]).FieldName, "MODE");
    EXPECT_EQ(h.Mode(), TGridMode::LoadAll);
    EXPECT_EQ(h.TopNodes().size(), 3u);

    // Code 1001 ends the grouping and reads in batches again.
    const int runs1001 = window->QueryRuns();
    tnk::messages::post(window, MsgProgramCommand, 1001);
    QCoreApplication::processEvents();
    EXPECT_TRUE(h.Grouping().isEmpty());
    EXPECT_EQ(h.Mode(), TGridMode::Partial);
    EXPECT_GT(window->QueryRuns(), runs1001);
    panel = window->GridControl()->GroupPanel();
    EXPECT_FALSE(panel->findChild<QLabel *>("GroupPanelPrompt")->isHidden());

    // Cancel while the rows are read for a grouping: the grouping goes, the grid reads in batches.
    QPushButton *cancel = tnk::test::control<QPushButton>(window, "CancelLoadbtn");
    QObject::connect(window, &TLogViewWindow::LoadProgress, cancel, [cancel] { cancel->click(); });
    drop(ColumnOf("BAND"), 5);
    QCoreApplication::processEvents(); // the posted re-run
    EXPECT_TRUE(h.Grouping().isEmpty());
    EXPECT_EQ(h.Mode(), TGridMode::Partial);
    EXPECT_FALSE(window->TabQuery().AllFetched());
}

// Many QSOs alike in date and time, calls alike but for their case, and the planner statistics the
// program gathers: in the order the view opens in and after each click on the date, call and band
// headers, the view shows, row by row as it scrolls, the rows of its statement read whole in order.
TEST_F(GridLogWindowTest, EveryOrderShowsTheRowsOfTheWholeSortOnALogOfEqualDatesAndTimes)
{
    const char *calls[] = {"DL1AA", "dl1aa", "K1ABC", "9A1X", "KA2Y", "k1abc", "OH2BH"};
    const int qrgs[] = {1820, 3510, 7010};
    MainConnection().Jet().beginTransaction();
    for (int nr = 1; nr <= 260; ++nr)
        AddQSO(nr, calls[nr % 7], 1 + nr % 3, qrgs[nr % 3], QString("01/1%1/2020").arg(nr % 3),
               nr / 3 % 2 ? "10:00" : "11:30");
    MainConnection().Jet().commit();
    MainConnection().Jet().optimize();
    tnk::grid::TGridView *view = nullptr;
    // Opened as Ctrl+L opens the last view: in the order stored when the last one closed.
    const auto open = [&](const QString &name) {
        if (window)
            window->close();
        QCoreApplication::processEvents();
        Open(name);
        window->resize(1600, 600);
        window->show();
        QCoreApplication::processEvents();
        view = window->GridControl()->View();
    };
    open("MyView");
    const int keyColumn = ColumnOf("L_QSONR");
    // The first QSO's button, then every row as the view scrolls down to the last.
    const auto shown = [&] {
        tnk::test::control<QToolButton>(window, "NavFirst")->click();
        QCoreApplication::processEvents();
        QAbstractItemModel *m = view->model();
        while (m->canFetchMore({}))
            m->fetchMore({});
        QList<int> keys;
        for (int r = 0; r < m->rowCount(); ++r)
            keys << m->data(m->index(r, keyColumn)).toInt();
        return keys;
    };
    const auto whole = [&] {
        tnk::dataset::TDataSet &ds = window->TabQuery();
        tnk::jet::Query q = ds.Connection()->query(ds.SQL());
        QList<int> keys;
        while (q.next())
            keys << q.value(ds.FieldByName("L_QSONR").Index()).toInt();
        return keys;
    };
    const auto clickHeader = [&](const QString &field) {
        QHeaderView *header = view->header();
        const int section = ColumnOf(field);
        ASSERT_GE(header->sectionViewportPosition(section), 0);
        tnk::test::MouseClick(header->viewport(), QPoint(header->sectionViewportPosition(section) +
                                                             header->sectionSize(section) / 2,
                                                         header->height() / 2));
        QCoreApplication::processEvents();
    };
    ASSERT_EQ(whole().size(), 260);
    EXPECT_TRUE(OrderLine().contains("L_DATE  Desc,L_TIME  Desc"));
    EXPECT_EQ(shown(), whole());
    // "Load all" (also the first step of an export) reads the rest in one pass of the statement: the
    // rows read by key so far and those read after them stand in the statement's order.
    tnk::test::control<QPushButton>(window, "LoadAllBtn")->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->TabQuery().AllFetched());
    EXPECT_EQ(shown(), whole());
    open("MyView");
    // Each click, then the view opened again as the last one, in the order it keeps.
    const std::pair<const char *, const char *> columns[] = {
        {"L_DATE", "L_DATE"}, {"L_CALL", "L_CALL"}, {"BAND", "Int(L_QRG / 1000)"}};
    for (const auto &[field, ordered] : columns)
        for (const char *turn : {"first click", "second click"}) {
            SCOPED_TRACE(std::string(field) + ", " + turn);
            clickHeader(field);
            EXPECT_TRUE(OrderLine().startsWith(QString("Order by ") + ordered)) << OrderLine().toStdString();
            EXPECT_EQ(shown(), whole());
            open(SettingsIni().ReadString("COMMON", "Last_Log_View", ""));
            EXPECT_EQ(shown(), whole()) << OrderLine().toStdString();
        }
}

} // namespace

namespace {

// The view closed while "Load all Records" reads its rows, by its close box: the reading stops and the
// view closes once it has; the same view opens again.
TEST_F(GridLogWindowTest, ClosedWhileLoadingAllItStopsAndClosesOnceTheLoadHasStopped)
{
    MainConnection().Jet().executeNative(
        "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 30000) "
        "INSERT INTO LOGBOOK (L_QSONR, L_CALL, L_CALLID, L_CONDID, L_BANDID, L_MODEID, L_DATE, L_TIME) "
        "SELECT x, 'DL' || x || 'X', 1, 0, 1 + x % 3, 1, 43000 + x / 50, 0.5 FROM n");
    Open("MyView");
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    int batches = 0;
    QObject::connect(window, &TLogViewWindow::LoadProgress, window, [&] {
        if (++batches == 1)
            QCoreApplication::postEvent(window->windowHandle(), new QCloseEvent);
    });
    QTest::mouseClick(tnk::test::control<QPushButton>(window, "LoadAllBtn"), Qt::LeftButton);
    QTRY_VERIFY(!window);
    EXPECT_EQ(batches, 1); // stopped at the close, not read to the end
    Open("MyView");
    ASSERT_TRUE(window);
    EXPECT_EQ(window->RecordCount, 30000);
}

} // namespace
