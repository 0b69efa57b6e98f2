#include "core/base/program_environment.h"
#include "core/base/program_values.h"
#include "core/fixtures/log_db_fixture.h"
#include "core/seams/not_available.h"
#include "core/widgets/messages.h"
#include "core/widgets/window_settings.h"
#include "logview/query_model.h"
#include "logview/ui/group_view.h"
#include "logview/ui/report_window.h"
#include "platform/grid/widgets/grid_view.h"
#include "platform/messages/window_messages.h"
#include "qso/qso_groups.h"

#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {

// Log QSOs 1 to 6; group 7 holds 1 to 4, group 8 holds 5 and 6.
class GroupViewTest : public tnk::test::DataModuleTest {
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        QSOGroupsModule() = []() -> TdbformP & { return DBForm(); };
        OpenFixtureLog();
        CreateQSOListTables();
        for (int nr = 1; nr <= 6; ++nr) {
            Exec(QString("INSERT INTO LOGBOOK (L_QSONR, L_CALL, L_CALLID, L_CONDID, L_BANDID, L_MODEID) "
                         "VALUES (%1, 'DL%1AA', 1, 0, 1, 1)")
                     .arg(nr));
            Exec(QString("INSERT INTO QSOGRP (GQSONR, QGRPID) VALUES (%1, %2)").arg(nr).arg(nr <= 4 ? 7 : 8));
        }
        for (int id : {7, 8})
            Exec(QString("INSERT INTO GRPNAME (GRPID, NAME, DESCRIPTION, CREATED) VALUES (%1, 'G%1', '', "
                         "#01/02/2020#)")
                     .arg(id));
        QSOGroupMessageSender() = [](QObject *listener, qint32 groupId) {
            tnk::messages::send(listener, MsgQSOGroupChanged, 0, groupId);
        };
    }
    void TearDown() override
    {
        delete view.data();
        delete other.data();
        if (TTNKReportForm *form = SharedReportForm())
            delete form;
        ResetGroupViewPending();
        ResetSeams();
        tnk::logview::ResetTNKDataModel();
        ResetQSOGroups();
        QSOGroupMessageSender() = nullptr;
        ResetProgramValues();
        DataModuleTest::TearDown();
    }

    TGroupView *Open(qint32 id)
    {
        view = CreateGroupView(id, true);
        QCoreApplication::processEvents();
        return view;
    }
    QList<int> Shown()
    {
        QList<int> out;
        view->TabQuery().FetchAll();
        for (const auto &n : view->Grid().TopNodes())
            out << view->Grid().KeyValue(n.get()).toInt();
        std::sort(out.begin(), out.end());
        return out;
    }
    QComboBox *Combo() { return view->findChild<QComboBox *>("GrpName"); }
    // The operator picks the combo's entry of that group.
    void Pick(qint32 id)
    {
        const int index = Combo()->findData(id);
        ASSERT_GE(index, 0);
        Combo()->setCurrentIndex(index);
        emit Combo()->activated(index);
    }

    QPointer<TGroupView> view;
    QPointer<TGroupView> other;
};

TEST_F(GroupViewTest, ShowsItsGroupAndRemovingTakesQSOsOutOfTheGroupOnly)
{
    Open(7);
    EXPECT_EQ(Shown(), QList<int>({1, 2, 3, 4}));
    EXPECT_EQ(view->findChild<QLabel *>("GrpID")->text(), "7");
    view->TabQuery().FetchAll();
    view->Grid().ClearSelection();
    for (int nr : {2, 3})
        view->Grid().SetSelected(view->Grid().FindNodeByKey(QVariant(qlonglong(nr))), true);
    view->PopupMenu()->findChild<QAction *>("DeleteSelectedMnu")->trigger();
    EXPECT_EQ(Shown(), QList<int>({1, 4}));
    EXPECT_EQ(Scalar("select count(*) from QSOGRP where QGRPID = 7").toInt(), 2);
    EXPECT_EQ(Scalar("select count(*) from LOGBOOK").toInt(), 6);
}

// A view over the temporary selection shows it, though a named group holds the same QSOs; removing
// chosen QSOs takes them out of the temporary selection and leaves the named group alone.
TEST_F(GroupViewTest, TheTemporarySelectionStaysShownAndRemovingLeavesTheNamedGroupAlone)
{
    for (int nr = 1; nr <= 4; ++nr)
        Exec(QString("INSERT INTO GRPTemp (GQSONR) VALUES (%1)").arg(nr));
    Open(GroupIdTempSelection);
    view->resize(700, 400);
    view->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(Shown(), QList<int>({1, 2, 3, 4}));
    EXPECT_EQ(view->SourceGroupID, GroupIdTempSelection);
    EXPECT_EQ(Combo()->currentData().toInt(), GroupIdTempSelection);
    EXPECT_EQ(view->findChild<QLabel *>("GrpID")->text(), "-2");

    // The operator clicks QSO 2 and adds QSO 3 with Ctrl, then removes the chosen ones.
    tnk::grid::TGridView *grid = view->GridControl()->View();
    const auto click = [&](int nr, Qt::KeyboardModifiers modifiers) {
        const QModelIndex index = view->Grid().IndexOf(view->Grid().FindNodeByKey(QVariant(qlonglong(nr))));
        ASSERT_TRUE(index.isValid()) << nr;
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, modifiers, grid->visualRect(index).center());
    };
    click(2, {});
    click(3, Qt::ControlModifier);
    view->PopupMenu()->findChild<QAction *>("DeleteSelectedMnu")->trigger();
    EXPECT_EQ(Shown(), QList<int>({1, 4}));
    EXPECT_EQ(Scalar("select count(*) from GRPTemp").toInt(), 2);
    EXPECT_EQ(Scalar("select sum(GQSONR) from GRPTemp").toInt(), 5);
    EXPECT_EQ(Scalar("select count(*) from QSOGRP where QGRPID = 7").toInt(), 4);
    EXPECT_EQ(Scalar("select count(*) from LOGBOOK").toInt(), 6);
}

TEST_F(GroupViewTest, ClosingKeepsTheLayoutInAFileOfItsOwn)
{
    Open(7);
    ASSERT_TRUE(view->close());
    QStringList layouts;
    QDirIterator it(ProgramDir(), {"*.RPL"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        layouts << QFileInfo(it.next()).fileName();
    ASSERT_EQ(layouts.size(), 1) << layouts.join(' ').toStdString();
    EXPECT_TRUE(layouts[0].endsWith("_TGroupView.RPL")) << layouts[0].toStdString();
}

TEST_F(GroupViewTest, ClearingTheGroupEmptiesTheViewThroughTheNotification)
{
    Open(7);
    ASSERT_EQ(Shown().size(), 4);
    answers = {TMsgBox::Yes};
    view->PopupMenu()->findChild<QAction *>("DeleteGroupAllMnu")->trigger();
    EXPECT_EQ(Scalar("select count(*) from QSOGRP where QGRPID = 7").toInt(), 0);
    EXPECT_EQ(Scalar("select count(*) from QSOGRP where QGRPID = 8").toInt(), 2);
    EXPECT_TRUE(Shown().isEmpty());
    // Another group's change leaves the view as it is.
    const int runs = view->QueryRuns();
    QSOGroups().AddQSO(1, 8);
    EXPECT_EQ(view->QueryRuns(), runs);
    EXPECT_FALSE(view->RefreshNeeded);
}

TEST_F(GroupViewTest, TheComboChoosesTheGroupAndTheSameOneDoesNotReload)
{
    Open(7);
    const int runs = view->QueryRuns();
    Pick(7);
    EXPECT_EQ(view->QueryRuns(), runs);
    Pick(8);
    EXPECT_EQ(view->SourceGroupID, 8);
    EXPECT_EQ(Shown(), QList<int>({5, 6}));
    EXPECT_EQ(view->findChild<QLabel *>("GrpID")->text(), "8");
    EXPECT_TRUE(view->windowTitle().contains("G8"));
}

TEST_F(GroupViewTest, NumberedViewsKeepTheirOwnSectionAndNoGroupSetting)
{
    other = CreateNumberedGroupView(-3, false);
    QCoreApplication::processEvents();
    EXPECT_EQ(other->SectionName, "Groupview-3");
    EXPECT_FALSE(other->findChild<QComboBox *>("GrpName")->isEnabled());
    Open(5);
    EXPECT_EQ(view->SectionName, "Groupview5");
    EXPECT_TRUE(view->OwnSection);
    EXPECT_TRUE(Combo()->isEnabled());
    view->close();
    EXPECT_EQ(view->Settings()->ReadInteger("QSOGroup_ID", 99), 99);
}

TEST_F(GroupViewTest, UnnumberedViewStoresItsGroup)
{
    Open(8);
    EXPECT_EQ(view->SectionName, "Default");
    view->close();
    EXPECT_EQ(view->Settings()->ReadInteger("QSOGroup_ID", 0), 8);
}

TEST_F(GroupViewTest, PrintCommandHandsItsTextToTheReportWindow)
{
    Open(7);
    RunLogViewCommand(view, 3, "Karten.rpt");
    EXPECT_EQ(view->WizardReportName, "Karten.rpt");
    ASSERT_NE(SharedReportForm(), nullptr);
    EXPECT_EQ(SharedReportForm()->ReportLabelText(), "Karten.rpt");
    // The report runs over the view's QSOs in the temporary selection.
    EXPECT_EQ(Scalar("select count(*) from GRPTemp").toInt(), 4);
}

// The window's menu "&Funktionen" leaves out the refresh from the country table, which the pop-up
// keeps; the pop-up leaves out the automatic quick information, which the window's menu keeps.
TEST_F(GroupViewTest, EachMenuLeavesOutItsOwnItems)
{
    Open(7);
    view->resize(800, 400);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    // The items a shown menu offers, by name.
    const auto offered = [](QMenu *menu) {
        QStringList names;
        EXPECT_TRUE(menu->isVisible());
        for (QAction *a : menu->actions())
            if (!menu->actionGeometry(a).isEmpty())
                names << a->objectName();
        menu->close();
        return names;
    };
    auto *bar = view->findChild<QMenuBar *>("MainMenu");
    auto *functions = view->findChild<QMenu *>("FunctionsMenu");
    ASSERT_TRUE(bar && functions);
    auto *grid = view->findChild<tnk::grid::TGridView *>();
    ASSERT_TRUE(grid);
    for (int twice = 0; twice < 2; ++twice) {
        SCOPED_TRACE(twice);
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(functions->menuAction()).center());
        const QStringList inMenu = offered(functions);
        EXPECT_TRUE(inMenu.contains("QuickInfoMnu")) << inMenu.join(' ').toStdString();
        EXPECT_FALSE(inMenu.contains("RefreshCountryMnu"));
        EXPECT_TRUE(inMenu.contains("RefreshMnu"));

        const QPoint at = grid->viewport()->rect().center();
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, grid->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(grid->viewport(), &click);
        const QStringList inPopup = offered(view->PopupMenu());
        EXPECT_TRUE(inPopup.contains("RefreshCountryMnu")) << inPopup.join(' ').toStdString();
        EXPECT_FALSE(inPopup.contains("QuickInfoMnu"));
        for (const char *gone : {"SourceMnu", "ChangeDestGrpMnu"}) {
            EXPECT_FALSE(inMenu.contains(gone)) << gone;
            EXPECT_FALSE(inPopup.contains(gone)) << gone;
        }
    }
}

TEST_F(GroupViewTest, ScreenshotShowsTheGroupBar)
{
    Open(7);
    view->resize(700, 300);
    view->show();
    QCoreApplication::processEvents();
    QWidget *bar = view->findChild<QWidget *>("GroupBar");
    ASSERT_TRUE(bar && bar->isVisible());
    for (const char *hidden : {"AddGrpBtn", "AddAllGrpBtn", "ShowGroupButton"})
        EXPECT_FALSE(bar->findChild<QPushButton *>(hidden)->isVisible()) << hidden;
    const QImage shot = view->grab().toImage();
    const QImage barShot = bar->grab().toImage();
    EXPECT_GT(barShot.height(), 5);
    EXPECT_EQ(Combo()->currentText(), "G7");
    shot.save(ProgramDir() + "groupview.png");
    // The bar is drawn: its picture is not one flat colour.
    bool varies = false;
    for (int x = 0; x < barShot.width() && !varies; ++x)
        for (int y = 0; y < barShot.height() && !varies; ++y)
            varies = barShot.pixel(x, y) != barShot.pixel(0, 0);
    EXPECT_TRUE(varies);
}

} // namespace
