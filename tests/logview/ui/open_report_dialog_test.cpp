/*
 * Drives the dialog that picks a report or query file, first built directly on a prepared Reports
 * folder, then reached through LoadReportIntoGrid and through a log window's button. The drive box
 * decides which folders the tree lists, and the folder focused in the tree decides which files the
 * list shows. Where other code opens the dialog, a hook scope must be in place before that call,
 * because the hook plays the operator and hands back the result. What the hook saw is copied into
 * locals and checked once the call has returned.
 */
#include "core/base/delivered_files.h"
#include "core/base/program_environment.h"
#include "core/fixtures/log_db_fixture.h"
#include "core/seams/not_available.h"
#include "core/widgets/dialog_presenter.h"
#include "logview/grid_loading.h"
#include "logview/ui/grid_log_window.h"
#include "logview/ui/logview_services.h"
#include "logview/ui/open_report_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QPointer>
#include <QStorageInfo>
#include <QStyle>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace tnk::logview;

namespace {

class OpenReportDialogTest : public tnk::test::DataModuleTest {
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        // Kept with its closing slash, so that the tests can append names by plain concatenation
        // and compare with the paths the dialog builds.
        reports = ProgramDir() + "Reports/";
        // mkpath also makes missing parents, so "Contest/2024" gives both Contest and the
        // sub-folder that shows up when Contest is expanded.
        for (const char *folder : {"Awards", "bulletins", "Contest/2024"})
            QDir().mkpath(reports + folder);
        // The names mix upper and lower case and include one file of another type, so that the
        // file list's filter and its order both have something to prove.
        for (const char *file : {"b.spq", "A.RPT", "notes.txt", "Awards/Generic Award QSO List.rpt"})
            Touch(reports + file);
    }
    void TearDown() override
    {
        ResetGridLoadingHooks();
        ResetSeams();
        DataModuleTest::TearDown();
    }

    static void Touch(const QString &file)
    {
        QFile f(file);
        // A failed assertion here leaves Touch only; SetUp goes on with the next file. The file is
        // closed when f goes out of scope.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Reads one column of a single level, without descending: the children of parent, or the
    // top-level items when parent is null, which is also how the flat report list is read.
    static QStringList Texts(const QTreeWidget *tree, const QTreeWidgetItem *parent, int column)
    {
        QStringList texts;
        const int count = parent ? parent->childCount() : tree->topLevelItemCount();
        for (int i = 0; i < count; ++i)
            texts << (parent ? parent->child(i) : tree->topLevelItem(i))->text(column);
        return texts;
    }

    QString reports;
};

TEST_F(OpenReportDialogTest, ListsTheBaseFoldersTreeAndItsReportsAndQueries)
{
    TOpenReportDLG dialog(reports);
    EXPECT_EQ(dialog.windowTitle(), "Open TARNWICK Report or Query");
    auto *drives = dialog.findChild<QComboBox *>("DriveBox");
    auto *folders = dialog.findChild<QTreeWidget *>("DirectoryTree");
    auto *files = dialog.findChild<QTreeWidget *>("ReportList");
    ASSERT_TRUE(drives && folders && files);
    // The order of the first three entries matters beyond this check: a later step picks "/" by
    // its index 2.
    EXPECT_EQ(drives->itemText(0), reports);
    EXPECT_EQ(drives->itemText(1), ProgramDir());
    EXPECT_EQ(drives->itemText(2), "/");

    ASSERT_EQ(folders->topLevelItemCount(), 1);
    QTreeWidgetItem *root = folders->topLevelItem(0);
    EXPECT_EQ(root->text(0), "Reports");
    EXPECT_EQ(root->text(1), "IniFolder");
    // "bulletins" stands between the two capitalised names, which shows an order that ignores
    // case; by character code it would come last.
    EXPECT_EQ(Texts(folders, root, 0), QStringList({"Awards", "bulletins", "Contest"}));
    // notes.txt is missing from the list, and so is the report in Awards: only the focused
    // folder's own reports and queries appear.
    EXPECT_EQ(Texts(files, nullptr, 0), QStringList({"A.RPT", "b.spq"}));
    EXPECT_EQ(Texts(files, nullptr, 1), QStringList({"RPT", "SPQ"}));
    EXPECT_EQ(dialog.GetFileName(), ""); // no file focused yet

    // Sub-folders are read when opened; a folder's path leaves the root's name out.
    QTreeWidgetItem *contest = root->child(2);
    // Nothing is listed below Contest until it is expanded, although 2024 is already on disk.
    EXPECT_EQ(contest->childCount(), 0);
    contest->setExpanded(true);
    EXPECT_EQ(Texts(folders, contest, 0), QStringList{"2024"});
    EXPECT_EQ(dialog.FolderPath(contest->child(0)), reports + "Contest/2024/");

    // Images: report and query files apart, the focused folder open, the others closed.
    const auto image = [](const QIcon &icon) { return icon.pixmap(16).toImage(); };
    // QIcon has no comparison of its own, so both sides are drawn at 16 pixels and compared as
    // images.
    const auto standard = [&](QStyle::StandardPixmap which) {
        return image(QApplication::style()->standardIcon(which));
    };
    EXPECT_EQ(image(files->topLevelItem(0)->icon(0)), standard(QStyle::SP_FileIcon));
    EXPECT_EQ(image(files->topLevelItem(1)->icon(0)), standard(QStyle::SP_FileDialogContentsView));
    // A guard for the checks that follow: if the style drew open and closed folders alike, they
    // could not tell the two states apart.
    EXPECT_NE(standard(QStyle::SP_DirOpenIcon), standard(QStyle::SP_DirClosedIcon));
    EXPECT_EQ(image(root->icon(0)), standard(QStyle::SP_DirOpenIcon));
    EXPECT_EQ(image(root->child(0)->icon(0)), standard(QStyle::SP_DirClosedIcon));

    // Moving the focus has to change two icons, the folder left and the folder entered, and fill
    // the file list anew.
    folders->setCurrentItem(root->child(0));
    EXPECT_EQ(image(root->icon(0)), standard(QStyle::SP_DirClosedIcon));
    EXPECT_EQ(image(root->child(0)->icon(0)), standard(QStyle::SP_DirOpenIcon));
    // Asserted, not just expected, because the next step takes the first item of this list.
    ASSERT_EQ(Texts(files, nullptr, 0), QStringList{"Generic Award QSO List.rpt"});
    files->setCurrentItem(files->topLevelItem(0));
    EXPECT_EQ(dialog.GetFileName(), reports + "Awards/Generic Award QSO List.rpt");

    // Another drive entry lists its folders at the top.
    drives->setCurrentIndex(2);
    EXPECT_GT(folders->topLevelItemCount(), 1);
    // The second column marked the base folder's root with "IniFolder"; folders listed from
    // another drive entry must not carry that mark.
    EXPECT_NE(folders->topLevelItem(0)->text(1), "IniFolder");
}

// The drive box offers what the report window's offers: after the base folder the program folder, "/",
// the home folder and every mounted volume. The home folder chosen in the box with the arrow keys lists its
// folders.
TEST_F(OpenReportDialogTest, TheDriveBoxOffersTheHomeFolderAndTheMountedVolumes)
{
    TOpenReportDLG dialog(reports);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto *drives = dialog.findChild<QComboBox *>("DriveBox");
    auto *folders = dialog.findChild<QTreeWidget *>("DirectoryTree");
    ASSERT_TRUE(drives && folders);
    QStringList offered;
    for (int i = 0; i < drives->count(); ++i)
        offered << drives->itemText(i);
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes())
        if (volume.isValid() && volume.isReady()) {
            // The box's entries end in a slash. The root volume "/" already does, while a mount
            // point such as "/mnt" has to become "/mnt/" before it is looked up.
            QString root = volume.rootPath();
            EXPECT_TRUE(offered.contains(root.endsWith('/') ? root : root + '/'))
                << root.toStdString() << " not in " << offered.join(' ').toStdString();
        }
    QString home = QDir::homePath();
    if (!home.endsWith('/'))
        home += '/';
    const int at = int(offered.indexOf(home));
    // indexOf gives -1 for a missing entry, and 0 is the base folder the dialog starts on, so only
    // a position above 0 leaves arrow presses to make.
    ASSERT_GT(at, 0) << offered.join(' ').toStdString();

    drives->setFocus(Qt::MouseFocusReason);
    // One press moves one entry on from index 0, so with the home folder at index 3 three presses
    // reach it.
    for (int i = 0; i < at; ++i)
        QTest::keyClick(drives, Qt::Key_Down);
    ASSERT_EQ(drives->currentText(), home);
    // The expected list is read with hidden folders included and case ignored, as the tree has to
    // show them; for a home folder without sub-folders both sides are empty.
    const QStringList below =
        QDir(home).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
    EXPECT_EQ(Texts(folders, nullptr, 0), below);
}

TEST_F(OpenReportDialogTest, LoadingWithTheChooserOpensTheDialogInTheKindsFolder)
{
    OpenFixtureLog();
    RegisterLogviewServices();
    TsrwReport saved;
    saved.Kind = 0;
    saved.Query.Tables = {{"Qso", "QSO"}};
    TspqQueryValue nr;
    nr.ValueAlias = "L_QSONR", nr.TableAlias = "Qso", nr.Expression = "L_QSONR";
    saved.Query.Values = {nr};
    const QString queries = ProgramDir() + "Queries/";
    QDir().mkpath(queries);
    ASSERT_TRUE(saved.SaveToFile(queries + "Numbers.SPQ"));
    // A single QSO, so that the one row expected in the grid at the end can only come from the
    // chosen query having been run.
    Exec("INSERT INTO LOGBOOK (L_QSONR, L_CALL, L_CALLID, L_CONDID, L_BANDID, L_MODEID) "
         "VALUES (1, 'DL1AA', 1, 0, 1, 1)");

    QString listed;
    TDialogHookScope scope({}, [&](QDialog &d) {
        // With no list or an empty one the hook rejects the dialog, so the test fails on the load
        // below instead of reaching for an item that is not there.
        auto *files = d.findChild<QTreeWidget *>("ReportList");
        if (!files || files->topLevelItemCount() == 0)
            return int(QDialog::Rejected);
        listed = files->topLevelItem(0)->text(0);
        // The operator double clicks the file.
        files->setCurrentItem(files->topLevelItem(0));
        emit files->itemDoubleClicked(files->topLevelItem(0), 0);
        return d.result();
    });
    TGridDefinition definition(MainConnection().Jet());
    // The same kind as the saved query; the test expects the dialog to list the Queries folder for
    // it without being told the path.
    definition.Report.Kind = 0;
    tnk::grid::TGridModel grid;
    ASSERT_TRUE(LoadReportIntoGrid(grid, definition, lmChooseFile));
    EXPECT_EQ(listed, "Numbers.SPQ");
    EXPECT_EQ(definition.Report.FileName, queries + "Numbers.SPQ");
    EXPECT_EQ(grid.DataRowCount(), 1);
}

// "Neu" in a log view, on the program folder as the start prepares it: the open dialog starts in the
// Queries folder, which is there, and the delivered reports are one step of the drive box away; the
// report double clicked there is the one the view shows.
TEST_F(OpenReportDialogTest, NewInALogViewReachesTheDeliveredReportsFromTheQueriesFolder)
{
    ASSERT_TRUE(PrepareProgramFolder());
    OpenFixtureLog();
    RegisterLogviewServices();
    // The QPointer turns null if the window is destroyed during the test, so the checks and the
    // delete at the end never see a dangling pointer.
    QPointer<TGridLogWindow> window = OpenGridLogWindow("NewView");
    ASSERT_FALSE(window.isNull());
    window->show();
    QCoreApplication::processEvents(); // the deferred initialisation
    QString started;
    QStringList listed;
    TDialogHookScope scope({}, [&](QDialog &d) {
        auto *drives = d.findChild<QComboBox *>("DriveBox");
        auto *folders = d.findChild<QTreeWidget *>("DirectoryTree");
        auto *files = d.findChild<QTreeWidget *>("ReportList");
        if (!drives || !folders || !files)
            return int(QDialog::Rejected);
        // The suffix makes the comparison at the end fail when the box names a folder that does
        // not exist, so one string proves both the path and its presence.
        started = drives->currentText() + (QFileInfo(drives->currentText()).isDir() ? "" : " (missing)");
        // Shown before the first key or click, because the item rectangles used below need a view
        // that has been laid out.
        d.show();
        drives->setFocus(Qt::MouseFocusReason);
        // One step down leads from the starting folder to the program folder, whose Reports folder
        // is then looked for among the tree's top-level items.
        QTest::keyClick(drives, Qt::Key_Down);
        const QList<QTreeWidgetItem *> reports = folders->findItems("Reports", Qt::MatchExactly);
        if (reports.isEmpty())
            return int(QDialog::Rejected);
        // Item views take mouse events on their viewport, and visualItemRect gives its rectangle
        // in the viewport's coordinates, so the two belong together.
        QTest::mouseClick(folders->viewport(), Qt::LeftButton, {},
                          folders->visualItemRect(reports[0]).center());
        listed = Texts(files, nullptr, 0);
        const QList<QTreeWidgetItem *> logbook = files->findItems("Logbuch.RPT", Qt::MatchExactly);
        if (logbook.isEmpty())
            return int(QDialog::Rejected);
        // The point is worked out once, before the clicks, so both the single and the double click
        // land on the same row.
        const QPoint at = files->visualItemRect(logbook[0]).center();
        QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(files->viewport(), Qt::LeftButton, {}, at);
        return d.result();
    });
    auto *newButton = window->findChild<QToolButton *>("NewDefBtn");
    ASSERT_NE(newButton, nullptr);
    // The dialog opens and closes inside this click, so started and listed are filled by the time
    // it returns.
    QTest::mouseClick(newButton, Qt::LeftButton);
    EXPECT_EQ(started, ProgramDir() + "Queries/");
    EXPECT_TRUE(listed.contains("Logbuch.RPT")) << listed.join(' ').toStdString();
    EXPECT_TRUE(window->windowTitle().contains("Logbuch.RPT")) << window->windowTitle().toStdString();
    // Deleted here, before the fixture takes the data module down; deleting a null pointer would
    // do nothing.
    delete window.data();
}

} // namespace
