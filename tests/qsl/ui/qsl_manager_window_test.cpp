/*
 * Drives the QSL manager windows as an operator would: the options dialog, the search window with
 * its result tree, and the list of calls of one manager. The fixture sets up sources inside a
 * temporary home folder, such as a manager list, a GoList, a RACB file or a local web server, and
 * names them in the settings before a window is opened, because the window builds its sources from
 * there. The tests then click and type through the real widgets and check the tree, the settings,
 * the message boxes and the requests the server received. Web searches end in the event loop, so
 * those tests wait for the call field to be enabled again.
 */
#include "qsl_manager_fixture.h"
#include "qso_entry_fixture.h"
#include "support/widget_probe.h"

#include "core/base/dialog_hooks.h"
#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/outside/internet_status.h"
#include "core/outside/secret_store.h"
#include "core/seams/qsl_seam.h"
#include "qsl/internet_qsl_manager.h"
#include "qsl/qsl_action.h"
#include "qsl/qsl_manager_controller.h"
#include "qsl/ui/qsl_manager_calls_view.h"
#include "qsl/ui/qsl_manager_options.h"
#include "qsl/ui/qsl_manager_window.h"
#include "qsl/ui/qsl_services.h"
#include "qso/ui/qsl_index_progress.h"
#include "qso/ui/qso_edit.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolTip>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace tnk::test;

namespace {

// Builds on the QSO entry fixture, whose windows and log the take-over and the calls view need.
// The members at the end are written to through pointers handed out in SetUp and RACBSource.
class QSLManagerWindowTest : public QsoEntryTest {
protected:
    void SetUp() override
    {
        QsoEntryTest::SetUp();
        // Passwords go into the map keyStore of this fixture instead of the system's key store.
        // The store keeps a pointer to that map, so TearDown replaces the store before the fixture
        // goes.
        ResetSecretStore(std::make_unique<TSecretStore>(std::make_unique<MemoryKeyStore>(&keyStore)));
        ResetQSLManagerState();
        ResetQslSeam();
        RegisterQslServices();
        // The probe answers yes at once, so the web source does not depend on the network of the
        // machine that runs the tests.
        SetInternetProbe([] { return true; });
        InternetStatus().State = 1;
    }
    void TearDown() override
    {
        // The windows go first, while the settings, the log and the services they work on still
        // exist. Deleting a null pointer does nothing, so a test that opened no window needs no
        // check here.
        delete QSLManagerWindow();
        delete QSLManagerCallsView();
        delete QSOEditWindow();
        ResetQSLAction(); // the registration handed it this test's settings and log
        ResetQSLManagerState();
        ResetQslSeam();
        SetInternetProbe({});
        InternetStatus().State = 0;
        ResetSecretStore();
        QsoEntryTest::TearDown();
    }
    // A manager list and the GoList stand-in that both know VP8XYZ.
    void LocalSources(const QString &types)
    {
        SettingsIni().WriteString("QSL_Manager", "MGRLS",
                                  WriteManagerList(home->path(), {{"VP8XYZ", "G0MGR", "bureau", "20230505"},
                                                                  {"VP8XYZ/MM", "G1MGR", "maritime", ""}}));
        // A failed ASSERT leaves only this helper, not the calling test, and the source types
        // below would then stay unwritten.
        ASSERT_TRUE(InstallGoList(home->path(), home->file("golist")));
        SettingsIni().WriteString("QSL_Manager", "QSLMGRType", types);
    }
    // The RACB CD's manager file that knows VP8XYZ too, and the CD library it needs; the operator lets
    // the source build its indexes.
    void RACBSource()
    {
        ASSERT_TRUE(QFile::copy(QStringLiteral(TNK_RACB_STANDIN), home->file("libraccd32a.so")));
        SettingsIni().WriteString("Callbook-CD", "CDType", "RACB");
        // VP8XYZA merely begins like the searched call. The search test expects no row for it,
        // which shows that the index is not matched by the beginning alone.
        home->writeFile("cd/qslmgr.dat", RACBManagerFile(true, "INFO",
                                                         {{"VP8XYZ", "G2RACB", "cd", "20220101"},
                                                          {"VP8XYZA", "G9NOT", "", ""}}));
        SettingsIni().WriteString("QSL_Manager", "RACB", home->file("cd/qslmgr.dat"));
        // Counts the progress windows asked for, so that a test can tell how often indexes were
        // built. The function holds a pointer to this fixture and is of use only while the test
        // runs.
        QSLManagerState().MakeIndexProgress = [this] {
            ++indexWindows;
            return std::make_unique<TQSLMCreateIXForm>();
        };
        answers = {TMsgBox::Yes}; // build the indexes
    }
    // Flattens the tree into one list, so that a single comparison checks groups, order and texts.
    // A group gives its name, and each of its rows follows with two blanks, the call and the
    // manager, as in "MGRLS", "  VP8XYZ G0MGR".
    static QStringList Tree(const QTreeWidget *tree)
    {
        QStringList rows;
        for (int g = 0; g < tree->topLevelItemCount(); ++g) {
            const QTreeWidgetItem *group = tree->topLevelItem(g);
            rows << group->text(0);
            for (int c = 0; c < group->childCount(); ++c)
                rows << "  " + group->child(c)->text(0) + " " + group->child(c)->text(1);
        }
        return rows;
    }
    static void Enter(QLineEdit *edit) { KeyClick(edit, Qt::Key_Return); }

    std::map<QString, QString> keyStore;
    int indexWindows = 0;
};

TEST_F(QSLManagerWindowTest, OptionsWriteTheSourcesAndTemplatesInTheirOrder)
{
    const QString mgr = WriteManagerList(home->path(), {{"VP8XYZ", "G0MGR", "", ""}});
    SettingsIni().WriteString("QSL_Manager", "GOLISTPW", "old secret");
    {
        TQSLMOptiondialog dialog;
        // the clear password moved to the key store when read
        EXPECT_EQ(dialog.GoListPasswordEdit->text(), "old secret");
        EXPECT_TRUE(SettingsIni().ReadString("QSL_Manager", "GOLISTPW").isEmpty());
        control<QCheckBox>(&dialog, "MGRLSCheck")->setChecked(true);
        control<QCheckBox>(&dialog, "InternetCheck")->setChecked(true);
        type(control<QLineEdit>(&dialog, "MGRLSFileEdit"), mgr);
        QTreeWidget *list = control<QTreeWidget>(&dialog, "TemplateList");
        // The third template is moved up twice, from index 2 to 0, which turns the order 1, 2, 3
        // into 3, 1, 2. With the first two rows ticked, "3,1," is what has to be stored.
        list->setCurrentItem(list->topLevelItem(2));
        control<QPushButton>(&dialog, "UpButton")->click();
        control<QPushButton>(&dialog, "UpButton")->click();
        list->topLevelItem(0)->setCheckState(0, Qt::Checked);
        list->topLevelItem(1)->setCheckState(0, Qt::Checked);
        list->topLevelItem(2)->setCheckState(0, Qt::Unchecked);
        type(control<QLineEdit>(&dialog, "GoListPasswordEdit"), "n3w pass");
        dialog.show();
        dialog.OKBtn()->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_TRUE(boxTexts().isEmpty());
    }
    // A comma follows each entry, the last one too. The setting for the web source holds the
    // template numbers in the order of the rows, not in the order of their numbers.
    EXPECT_EQ(SettingsIni().ReadString("QSL_Manager", "QSLMGRType"), "MGRLS,INTERNET,");
    EXPECT_EQ(SettingsIni().ReadString("QSL_Manager", "INTERNET"), "3,1,");
    EXPECT_EQ(SettingsIni().ReadString("QSL_Manager", "MGRLS"), mgr);
    EXPECT_EQ(GoListPassword(), "n3w pass");
    // The raw bytes are searched, since reading one key would not show a password left under
    // another key or in a form the reader changes.
    QFile ini(home->file("TARNWIK5.INI"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray written = ini.readAll();
    EXPECT_FALSE(written.contains("n3w pass"));
    EXPECT_FALSE(written.contains("old secret"));

    // the ticked templates show ticked again; every template unticked keeps the list
    {
        TQSLMOptiondialog dialog;
        QTreeWidget *list = control<QTreeWidget>(&dialog, "TemplateList");
        EXPECT_EQ(list->topLevelItem(0)->checkState(0), Qt::Checked);
        // Stored was 3 before 1, yet the ticks are on the first and third rows: the list is not
        // opened in the stored order 3, 1, 2, in which the third row would be unticked.
        EXPECT_EQ(list->topLevelItem(2)->checkState(0), Qt::Checked);
        for (int i = 0; i < 3; ++i)
            list->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
        dialog.show();
        dialog.OKBtn()->click();
    }
    EXPECT_EQ(SettingsIni().ReadString("QSL_Manager", "INTERNET"), "3,1,");

    // a ticked source without its file asks; No keeps the dialog open, Yes closes it
    TQSLMOptiondialog dialog;
    control<QCheckBox>(&dialog, "GoListCheck")->setChecked(true);
    type(control<QLineEdit>(&dialog, "GoListFileEdit"), home->file("none.ovl"));
    dialog.show();
    // The answer must be set before the click, because the message box opens and is answered while
    // click() is still running.
    answers = {TMsgBox::No};
    dialog.OKBtn()->click();
    EXPECT_EQ(boxTexts(), QStringList{"GOLIST: " + TranslateText("NOMGRFILE")});
    EXPECT_TRUE(dialog.isVisible());
    // After No nothing has been written, so the list of the first dialog still stands.
    EXPECT_EQ(SettingsIni().ReadString("QSL_Manager", "QSLMGRType"), "MGRLS,INTERNET,");
    answers = {TMsgBox::Yes};
    dialog.OKBtn()->click();
    EXPECT_FALSE(dialog.isVisible());
    // Yes stores the source although its file is missing. GOLIST comes between the two older
    // entries and not at the end, so the order of the list does not follow the order of ticking.
    EXPECT_EQ(SettingsIni().ReadString("QSL_Manager", "QSLMGRType"), "MGRLS,GOLIST,INTERNET,");
}

TEST_F(QSLManagerWindowTest, BrowseTakesOnlyAnExistingFileOfItsSource)
{
    const QString dat = home->file("qslmgr.dat");
    home->writeFile("qslmgr.dat", "x");
    struct Asked {
        QString current, filter, title;
    };
    QList<Asked> asked;
    QString answer;
    // The presenter is shared by the whole program, and the replacement below refers to local
    // variables of this test. The old function is therefore put back at the end, before those
    // variables go.
    const auto saved = DialogPresenter().ChooseFileName;
    DialogPresenter().ChooseFileName = [&](QWidget *, const QString &current, const QString &filter,
                                           bool forSaving, const QString &title, const QString &,
                                           const QString &) {
        EXPECT_FALSE(forSaving);
        asked << Asked{current, filter, title};
        // A null answer plays the cancelled dialog, which hands back the name it was opened with.
        // An answer that is set plays the operator's choice, whether or not such a file exists.
        return answer.isNull() ? current : answer;
    };
    TQSLMOptiondialog dialog;
    const struct {
        const char *button, *edit, *source, *pattern;
    } sources[] = {{"RACBBrowse", "RACBFileEdit", "RACB", "*.Dat"},
                   {"GoListBrowse", "GoListFileEdit", "GOLIST", "*.OVL"},
                   {"MGRLSBrowse", "MGRLSFileEdit", "MGRLS", "*.DBF"}};
    for (const auto &s : sources) {
        SCOPED_TRACE(s.source);
        auto *edit = control<QLineEdit>(&dialog, s.edit);
        edit->setText(home->file("old.file"));
        asked.clear();
        answer = dat;
        control<QPushButton>(&dialog, s.button)->click();
        EXPECT_EQ(edit->text(), dat);
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked[0].current, home->file("old.file"));
        EXPECT_EQ(asked[0].title, QString(s.source) + ":" + TranslateText("QSLMGRFILE"));
        EXPECT_TRUE(asked[0].filter.startsWith(QString(s.source) + " (")) << asked[0].filter.toStdString();
        EXPECT_TRUE(asked[0].filter.contains(s.pattern)) << asked[0].filter.toStdString();
        // a name of no file, and a cancelled dialog, leave the field
        answer = home->file("missing.file");
        control<QPushButton>(&dialog, s.button)->click();
        answer = QString();
        control<QPushButton>(&dialog, s.button)->click();
        EXPECT_EQ(edit->text(), dat);
        // One asking for each click: the good file, the missing one and the cancelled dialog. The
        // field thus kept its text although the dialog did open.
        EXPECT_EQ(asked.size(), 3);
    }
    DialogPresenter().ChooseFileName = saved;
}

TEST_F(QSLManagerWindowTest, NoSourceShowsTheOptionsFirst)
{
    SettingsIni().WriteString("QSL_Manager", "QSLMGRType", "NONE");
    int asked = 0;
    // This function plays the operator in place of a running dialog, and what it returns counts as
    // the dialog's result. Rejecting the options leaves no source, and so no manager window is
    // made.
    onModal = [&](QDialog &d) {
        ++asked;
        EXPECT_TRUE(control<QCheckBox>(&d, "NoneCheck")->isChecked());
        // isVisibleTo asks whether the panel would show if the dialog did, so the check holds even
        // when the dialog itself is not on the screen.
        EXPECT_FALSE(control<QWidget>(&d, "SourcesPanel")->isVisibleTo(&d));
        return int(QDialog::Rejected);
    };
    QslSeam().ShowQSLManagerWindow(QString());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(QSLManagerWindow(), nullptr);

    const QString mgr = WriteManagerList(home->path(), {{"VP8XYZ", "G0MGR", "", ""}});
    onModal = [&](QDialog &d) {
        auto &options = static_cast<TQSLMOptiondialog &>(d);
        options.NoneCheck->setChecked(false);
        options.MGRLSCheck->setChecked(true);
        type(options.MGRLSFileEdit, mgr);
        options.accept();
        // The result is read from the dialog and not assumed, as accept() may keep the dialog
        // open, for instance when the file of a ticked source is missing.
        return options.result();
    };
    QslSeam().ShowQSLManagerWindow(QString());
    ASSERT_NE(QSLManagerWindow(), nullptr);
    EXPECT_EQ(QSLManagerWindow()->Controller().Sources.size(), 1u);
}

TEST_F(QSLManagerWindowTest, SearchShowsTheGroupsInSourceOrderAndTakesOverTheManager)
{
    TlsServer server;
    // Each request gets the same page, whatever call it asks for. The test counts the requests to
    // learn whether the web was asked again.
    server.handler = [](const HttpRequest &) {
        return HttpReply{"200 OK", "text/html", QRZPage({{"VP8XYZ", "W9WEB", "web", "2025"}})};
    };
    UseServer(server.base());
    SettingsIni().WriteString("QSL_Manager", "INTERNET", "1,");
    RACBSource();
    // The types are deliberately stored in another order than the groups appear in: the tree below
    // shows RACB, MGRLS, GOLIST and then the web template.
    LocalSources("INTERNET,GOLIST,MGRLS,RACB,");
    // Without an open entry window there would be no QSO for the take-over button to write the
    // manager into.
    ASSERT_TRUE(OpenQSOEntryWindow(QString()));

    QslSeam().ShowQSLManagerWindow(QString());
    TQSLManagerform *window = QSLManagerWindow();
    ASSERT_NE(window, nullptr);
    // Opening the window asks once about the missing RACB indexes. The Yes queued by RACBSource
    // answers it, and one progress window follows.
    EXPECT_EQ(boxTexts(), QStringList{TranslateText("RACBNOIX")});
    EXPECT_EQ(indexWindows, 1);
    EXPECT_EQ(window->Controller().Sources.size(), 4u);
    auto *call = control<QLineEdit>(window, "CallEdit");
    auto *tree = control<QTreeWidget>(window, "ResultTree");
    call->setFocus();
    // The added /P does not limit the search to that form: rows for VP8XYZ and VP8XYZ/MM are
    // found.
    type(call, "VP8XYZ/P");
    Enter(call);
    EXPECT_FALSE(call->isEnabled()); // until the web templates are done
    ASSERT_TRUE(WaitUntil([&] { return call->isEnabled(); }));
    // The same call entered again sends no second request, so the server's count stays at 1 and
    // the rows below appear only once.
    Enter(call);
    QCoreApplication::processEvents();
    EXPECT_EQ(server.requests.size(), 1);
    EXPECT_EQ(Tree(tree),
              (QStringList{"RACB", "  VP8XYZ G2RACB", "MGRLS", "  VP8XYZ G0MGR", "  VP8XYZ/MM G1MGR",
                           "GOLIST", "  VP8XYZ XX1XX", "  VP8XYZ G0ABC", "QRZ", "  VP8XYZ W9WEB"}));
    EXPECT_TRUE(tree->topLevelItem(3)->isExpanded());
    // The columns are as wide as what came in.
    EXPECT_GE(tree->columnWidth(0), tree->indentation() + tree->fontMetrics().horizontalAdvance("VP8XYZ/MM"));
    EXPECT_GE(tree->columnWidth(1), tree->fontMetrics().horizontalAdvance("G2RACB"));

    // the focused cell goes into the QSO being entered
    tree->setCurrentItem(tree->topLevelItem(1)->child(1), 1);
    control<QPushButton>(window, "TakeOverButton")->click();
    EXPECT_EQ(QSOEditWindow()->Entry().LogBook().FieldByName("L_QSL_MGR").Value().toString(), "G1MGR");

    // the callbook window's hand-over searches a new call
    QslSeam().SearchQSLManagerCall(" VP8ABC ");
    // The blanks around the handed-over call are cut off. As the call is new, the web is asked
    // once more, which makes two requests in all.
    EXPECT_EQ(call->text(), "VP8ABC");
    ASSERT_TRUE(WaitUntil([&] { return call->isEnabled(); }));
    EXPECT_EQ(server.requests.size(), 2);
}

TEST_F(QSLManagerWindowTest, StopKeepsTheCallFieldDisabledUntilTheSearchEnds)
{
    // This server keeps a request open without an answer, so the search is certain to be still
    // running when Stop is pressed.
    HoldingServer server;
    SettingsIni().WriteString("QSL_Manager", "URL_QRZ", server.base());
    SettingsIni().WriteString("QSL_Manager", "INTERNET", "1,");
    SettingsIni().WriteString("QSL_Manager", "QSLMGRType", "INTERNET,");
    TQSLManagerform *window = ShowQSLManagerWindow(QString());
    ASSERT_NE(window, nullptr);
    auto *call = control<QLineEdit>(window, "CallEdit");
    type(call, "VP8XYZ");
    Enter(call);
    // Stop must come after the request has reached the server; earlier there might be nothing
    // under way to stop.
    ASSERT_TRUE(WaitUntil([&] { return !server.held.isEmpty(); }));
    control<QPushButton>(window, "StopButton")->click();
    // Stop only asks the search to end. The field stays locked until the end has come through the
    // event loop, which WaitUntil below keeps running.
    EXPECT_FALSE(call->isEnabled());
    // a second search meanwhile is refused
    TQSLMGRList other;
    EXPECT_FALSE(window->Controller().Internet()->StartLookUp("K1ABC", other));
    ASSERT_TRUE(WaitUntil([&] { return call->isEnabled(); }));
    // Still one request: the refused second search sent nothing to the server.
    EXPECT_EQ(server.held.size(), 1);
}

TEST_F(QSLManagerWindowTest, CallsViewListsTheStationsOfAManager)
{
    // Two QSOs with the same station and manager must give one row, since the view lists stations
    // and not QSOs. K1ABC gets no manager here and so stays out of the view.
    StoreQSO(1, "VP8XYZ", 5);
    StoreQSO(2, "VP8XYZ", 5);
    StoreQSO(3, "K1ABC", 6);
    Exec("UPDATE CALLBOOK SET C_City = 'Stanley' WHERE C_CALLID = 5");
    Exec("UPDATE LOGBOOK SET L_QSL_MGR = 'G0MGR' WHERE L_QSONR IN (1, 2)");
    QslSeam().ShowQSLManagerCalls("G0MGR");
    TQSLMgrsCallViewForm *view = QSLManagerCallsView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->windowTitle(), TranslateText("Calls of QSL - Manager :") + " G0MGR");
    ASSERT_EQ(view->Grid().VisibleCount(), 1);
    const auto *row = view->Grid().VisibleNode(0);
    EXPECT_EQ(view->Grid().NodeValue(row, view->Grid().FindColumnByField("Call")).toString(), "VP8XYZ");
    EXPECT_EQ(view->Grid().NodeValue(row, view->Grid().FindColumnByField("City")).toString(), "Stanley");
}

// The manager window on one manager list, shown, with the calls of VP8XYZ found.
TQSLManagerform *ShownWithManagers(TempHome &home, const std::vector<ManagerRow> &rows)
{
    SettingsIni().WriteString("QSL_Manager", "MGRLS", WriteManagerList(home.path(), rows));
    SettingsIni().WriteString("QSL_Manager", "QSLMGRType", "MGRLS,");
    TQSLManagerform *window = ShowQSLManagerWindow(QString());
    // ASSERT can be used only in functions that return nothing, so a missing window goes back as
    // null and the callers check it.
    if (!window)
        return nullptr;
    window->resize(640, 320);
    window->SearchCall("VP8XYZ");
    // Lets waiting layout and paint events run, so that the positions and widths the callers ask
    // for are settled.
    QCoreApplication::processEvents();
    return window;
}

// Sends a press and a release to the middle of a section, because the header counts a click only
// when both fall on the same section. Near an edge the press would start a resize instead. The
// release names no button as held, since the left one is up by then.
void ClickHeader(QHeaderView *header, int section)
{
    const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                    header->height() / 2);
    const QPoint global = header->viewport()->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(header->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(header->viewport(), &release);
}

TEST_F(QSLManagerWindowTest, AHeaderClickSortsByTheExactTextsAndASecondOneTurnsTheOrder)
{
    // The stored order W1AAA, g0low, G9ZZZ is neither ascending nor descending, so each click has
    // to change what is shown.
    TQSLManagerform *window = ShownWithManagers(
        *home, {{"VP8XYZ", "W1AAA", "", ""}, {"VP8XYZ/MM", "g0low", "", ""}, {"VP8XYZ/P", "G9ZZZ", "", ""}});
    ASSERT_NE(window, nullptr);
    auto *tree = control<QTreeWidget>(window, "ResultTree");
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    const auto managers = [tree] {
        QStringList out;
        for (int c = 0; c < tree->topLevelItem(0)->childCount(); ++c)
            out << tree->topLevelItem(0)->child(c)->text(1);
        return out;
    };
    EXPECT_EQ(managers(), (QStringList{"W1AAA", "g0low", "G9ZZZ"}));
    // capitals before small letters, as the character codes go
    ClickHeader(tree->header(), 1);
    // The first letters decide: G is 71, W is 87 and g is 103. A comparison that ignored case
    // would give g0low, G9ZZZ, W1AAA.
    EXPECT_EQ(managers(), (QStringList{"G9ZZZ", "W1AAA", "g0low"}));
    ClickHeader(tree->header(), 1);
    EXPECT_EQ(managers(), (QStringList{"g0low", "W1AAA", "G9ZZZ"}));
    // A click on another column starts ascending again, although the manager column was last
    // sorted downwards. A call that is the beginning of another one comes before it.
    ClickHeader(tree->header(), 0);
    QStringList calls;
    for (int c = 0; c < 3; ++c)
        calls << tree->topLevelItem(0)->child(c)->text(0);
    EXPECT_EQ(calls, (QStringList{"VP8XYZ", "VP8XYZ/MM", "VP8XYZ/P"}));
}

TEST_F(QSLManagerWindowTest, AHintShowsACellTextThatDoesNotFitButNotTheInformation)
{
    const QString longInfo = "QSL via the bureau or direct with return postage, no IRCs please";
    TQSLManagerform *window = ShownWithManagers(*home, {{"VP8XYZ", "G0MANAGERCALL", longInfo, "20230505"}});
    ASSERT_NE(window, nullptr);
    auto *tree = control<QTreeWidget>(window, "ResultTree");
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem *row = tree->topLevelItem(0)->child(0);
    ASSERT_NE(row, nullptr);
    // the hint of a cell as the mouse rests on it, after any earlier hint has gone
    const auto hover = [tree, row](int column) {
        // A tooltip goes away with a short delay after the mouse leaves. Without the wait, the
        // hint of the cell before could be taken for that of this one.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(tree->viewport(), &leave);
        EXPECT_TRUE(WaitUntil([] { return !QToolTip::isVisible(); }));
        const QPoint at = tree->visualRect(tree->indexFromItem(row, column)).center();
        // The help event is sent directly, so the test need not rest the mouse until Qt sends one
        // itself. A null text means that no hint came up.
        QHelpEvent help(QEvent::ToolTip, at, tree->viewport()->mapToGlobal(at));
        QApplication::sendEvent(tree->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    const auto text = [tree](const QString &t) { return tree->fontMetrics().horizontalAdvance(t); };
    // The visible width of the cell in pixels. In column 0 it is less than the column width,
    // because the tree's indentation is taken off.
    const auto room = [tree, row](int column) {
        return tree->visualRect(tree->indexFromItem(row, column)).width();
    };
    // the manager cut short: the whole call over the cell
    tree->setColumnWidth(1, text("G0MAN"));
    EXPECT_EQ(hover(1), "G0MANAGERCALL");
    // the information is cut too, but has its own preview
    tree->setColumnWidth(2, text("QSL via"));
    EXPECT_EQ(hover(2), QString());
    // a text that fits shows none
    tree->setColumnWidth(3, text("20230505") + 40);
    EXPECT_EQ(hover(3), QString());
    // the call beside its image: the cell's width less the image is what the text has
    tree->setColumnWidth(0, tree->columnWidth(0) + text("VP8XYZ") + 10 - room(0));
    ASSERT_EQ(room(0), text("VP8XYZ") + 10);
    EXPECT_EQ(hover(0), "VP8XYZ");
    // leaving the tree takes the hint away
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(tree->viewport(), &leave);
    EXPECT_TRUE(WaitUntil([] { return !QToolTip::isVisible(); }));
}

TEST_F(QSLManagerWindowTest, ScreenshotWithTwoGroups)
{
    LocalSources("MGRLS,GOLIST,");
    TQSLManagerform *window = ShowQSLManagerWindow(QString());
    ASSERT_NE(window, nullptr);
    window->SearchCall("VP8XYZ");
    window->resize(640, 320);
    window->show();
    QCoreApplication::processEvents();
    auto *tree = control<QTreeWidget>(window, "ResultTree");
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    const QImage shot = window->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    // The picture goes into the current directory for a person to look at and is not compared with
    // another. The test fails only if it is empty or cannot be written.
    ASSERT_TRUE(shot.save(QDir::current().filePath("qsl_manager_window.png")));
    EXPECT_TRUE(tree->isVisible());
}

} // namespace
