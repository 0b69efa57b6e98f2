#include "core/base/program_environment.h"
#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/fixtures/log_db_fixture.h"
#include "core/seams/stats_seam.h"
#include "core/widgets/messages.h"
#include "logview/query_model.h"
#include "logview/report_run.h"
#include "logview/ui/grid_log_window.h"
#include "platform/grid/widgets/grid_view.h"
#include "support/widget_probe.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace tnk::logview;
using tnk::grid::TCriteriaOperator;
using tnk::grid::TGridMode;

namespace {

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
                const QString &manager = {})
    {
        Exec(QString(
                 "INSERT INTO LOGBOOK (L_QSONR, L_CALL, L_CALLID, L_CONDID, L_BANDID, L_MODEID, L_QRG, "
                 "L_DATE, L_TIME, L_QSL_MGR) VALUES (%1, '%2', 1, 0, %3, 1, %4, #%5#, #12/30/1899 %6#, %7)")
                 .arg(nr)
                 .arg(call)
                 .arg(band)
                 .arg(qrg)
                 .arg(day, time,
                      manager.isEmpty() ? "Null" : "'" + QString(manager).replace("'", "''") + "'"));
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

TEST_F(GridLogWindowTest, StandardViewAsksForADefinitionOtherNamesRunTheirFile)
{
    int asked = 0;
    GridLoadingHooks().ChooseDefinitionFile = [&](const QString &) {
        ++asked;
        return QString();
    };
    Open("Standard_LogView");
    EXPECT_EQ(asked, 1);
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
        ASSERT_TRUE(ds.SeekKey("L_QSONR", middle));
        EXPECT_EQ(ds.RecNo(), 420);
        int unread = 0;
        for (int r = 0; r < ds.FetchedCount(); ++r)
            unread += ds.RowRead(r) ? 0 : 1;
        EXPECT_GT(unread, 0); // placed without reading every row
        EXPECT_EQ(keysOf(ds), statement);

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
        delete window.data();
    }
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

} // namespace
