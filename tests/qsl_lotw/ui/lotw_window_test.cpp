// The "LOTW Operations" window driven offscreen through its named controls.
#include "qsl_lotw/lotw_fixture.h"
#include "qsl_lotw/lotw_service_fixture.h"

#include "core/base/settings_file.h"
#include "core/outside/internet_status.h"
#include "platform/dataset/widgets/date_typing.h"
#include "platform/shell/desktop_open.h"
#include "qsl/ui/lotw_operations_window.h"
#include "qsl/ui/lotw_value_dialog.h"
#include "support/widget_probe.h"

#include "core/base/program_values.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Opens the window over the fixture's helper and works it as an operator would: controls are found
// by object name, then clicked or typed into, and the outcome is read from the window, the helper,
// the settings or the logbook. Message boxes take their replies from the base fixture's answers
// and are collected in boxes.
class LotwWindow : public LotwTest {
protected:
    void TearDown() override
    {
        // The window was built on the base fixture's helper, so it goes first. The URL opener may
        // hold references to variables of a test body that has already ended, so it is taken out
        // here too.
        form.reset();
        tnk::shell::setUrlOpener(nullptr);
        LotwTest::TearDown();
    }
    TLOTWConvForm &Open()
    {
        // The new window is constructed before the assignment destroys an old one. Tests that open
        // a second window therefore reset form first, so that the two never exist side by side.
        form = std::make_unique<TLOTWConvForm>(Helper());
        form->resize(900, 600);
        form->show();
        // Lets the show and layout events run, since many tests click at positions taken from item
        // rectangles.
        QCoreApplication::processEvents();
        return *form;
    }
    // Gives null when no child has both this name and this type.
    template <class T> T *Child(const char *name) { return form->findChild<T *>(QString::fromLatin1(name)); }
    int Page() { return Child<QTabWidget>("PageControl")->currentIndex(); }
    // Keeps the event loop going until the condition holds, for at most 20 seconds. The condition
    // is asked once more at the end, so one that came true in the last round still counts.
    bool WaitUntil(const std::function<bool()> &done)
    {
        QDeadlineTimer deadline(20000);
        while (!done() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        return done();
    }
    // The editor the grid opened on its current cell.
    static QWidget *Editor(QTableWidget *grid)
    {
        // An item view gets rid of a closed editor through deleteLater. Without this line the
        // editor of the cell edited before could still be a child of the viewport and be found
        // instead of the new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QModelIndex index = grid->currentIndex();
        for (QWidget *child : grid->viewport()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (child->isVisible() && child->geometry().intersects(grid->visualRect(index)))
                return child;
        return nullptr;
    }
    // Picks a step in the step tree with the mouse.
    void ClickStep(int id)
    {
        // The step is found by the id kept in the item's user role, so the test does not depend on
        // the order of the tree.
        QTreeWidget *tree = Child<QTreeWidget>("StepTree");
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem *item = tree->topLevelItem(i);
            if (item->data(0, Qt::UserRole).toInt() == id) {
                // visualItemRect answers in viewport coordinates, so the click has to go to the
                // viewport and not to the tree itself.
                QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
                return;
            }
        }
        ADD_FAILURE() << "no step " << id;
    }
    std::unique_ptr<TLOTWConvForm> form;
};

// OK, Enter or a double click answer with the row picked; with none picked the answer is the value
// asked about, although the list makes its first row current.
TEST(LotwValueDialog, OnlyAPickedNameIsAnAnswer)
{
    struct Case {
        const char *Name;
        const char *Pick; // row clicked first, or none
        // How the dialog is answered; with both false the OK button is clicked.
        bool Enter, DoubleClick;
        const char *Answer;
    };
    const Case cases[] = {
        {"OK, nothing picked", nullptr, false, false, "2M"},
        {"Enter, nothing picked", nullptr, true, false, "2M"},
        {"OK after a click", "20M", false, false, "20M"},
        {"Enter after a click", "20M", true, false, "20M"},
        {"double click", "20M", false, true, "20M"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // The value asked about, 2M, is not in the list. An answer of 2M can therefore not be
        // confused with 10M, the first row that the list makes current by itself.
        TLOTWBandForm dialog({4, "2M", {"10M", "20M"}, {}});
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        auto *list = dialog.findChild<QListWidget *>("NameList");
        ASSERT_TRUE(list);
        list->setFocus();
        if (c.Pick) {
            const QRect row = list->visualItemRect(list->findItems(c.Pick, Qt::MatchExactly).first());
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
            // A real double click arrives as a click followed by a double click, so the single
            // click above is sent in this case too.
            if (c.DoubleClick)
                QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row.center());
        }
        // After a double click neither Enter nor OK follows: the double click alone must have
        // accepted the dialog.
        if (c.Enter)
            QTest::keyClick(list, Qt::Key_Return);
        else if (!c.DoubleClick)
            QTest::mouseClick(dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok),
                              Qt::LeftButton);
        ASSERT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.Answer(), c.Answer);
    }
}

// The page shown is chosen when the window opens, so each stage changes one precondition and opens
// a new window. Without a station or a web password it is page 1, the configuration; with both it
// is page 0 at step 4.
TEST_F(LotwWindow, AMissingStationOrWebPasswordOpensTheConfiguration)
{
    Exec("UPDATE MYQTH SET MY_LOTWSTATION = '' WHERE MY_QTHID = 1");
    Open();
    EXPECT_EQ(Page(), 1);
    EXPECT_EQ(form->CurrentConfigItem(), 50);
    form.reset();

    // Stations fine, no web password.
    Exec("UPDATE MYQTH SET MY_LOTWSTATION = 'HOME QTH 2' WHERE MY_QTHID = 1");
    Open();
    EXPECT_EQ(Page(), 1);
    form.reset();

    Helper().SaveWebLogin("DL1ABC", "pw");
    Open();
    EXPECT_EQ(Page(), 0);
    EXPECT_EQ(form->CurrentStep(), 4);
}

// The name maps offer pick lists: the LoTW column LoTW's names (sorted), the log column the log's
// bands (52) or modes (53), free text for the propagation modes and satellites.
TEST_F(LotwWindow, TheNameMapsOfferPickLists)
{
    Open();
    auto *tree = Child<QTreeWidget>("ConfigTree");
    auto *grid = Child<QTableWidget>("MapGrid");
    // Opens the editor of the last row in the given column, collects what it offers and closes it
    // with Escape, so that nothing is entered. A plain line edit gives an empty list, which is how
    // the cases below write "free text"; no editor at all is a failure.
    const auto pickList = [&](int column) -> QStringList {
        grid->setCurrentCell(grid->rowCount() - 1, column);
        grid->setFocus();
        tnk::test::KeyClick(grid, Qt::Key_F2);
        QWidget *editor = Editor(grid);
        QStringList items;
        if (auto *box = qobject_cast<QComboBox *>(editor)) {
            for (int i = 0; i < box->count(); ++i)
                items << box->itemText(i);
        } else if (!qobject_cast<QLineEdit *>(editor)) {
            ADD_FAILURE() << "no editor in column " << column;
        }
        tnk::test::KeyClick(editor ? editor : grid, Qt::Key_Escape);
        QCoreApplication::processEvents();
        return items;
    };
    // Called on the spot, so logBands is the list itself. It is sorted by frequency, and the
    // comparison below checks that order as well as the names.
    const auto logBands = [this] {
        QStringList names;
        tnk::jet::Query q = MainConnection().OpenQuery("select [band] from bands order by Low_Freq");
        while (q.next())
            names << q.value(0).toString().trimmed();
        return names;
    }();
    ASSERT_FALSE(logBands.isEmpty());
    // The configuration items are numbered from 50 in tree order, so row 2 is item 52, the bands,
    // and row 5 is item 55. An empty log list means that free text is expected in that column.
    const struct {
        int row; // in the configuration tree
        QStringList log, lotw;
    } cases[] = {
        {2, logBands, {"20M", "2M", "70CM", "SUBMM"}},
        {3, {}, {"CW", "FT8", "SSB"}}, // the log's modes are checked below
        {4, {}, {"EME", "SAT"}},
        {5, {}, {"AO-7=AMSAT-OSCAR 7", "QO-100=Es'hail-2"}},
    };
    for (const auto &c : cases) {
        QTreeWidgetItem *item = tree->topLevelItem(c.row);
        tnk::test::MouseClick(tree->viewport(), tree->visualItemRect(item).center());
        ASSERT_EQ(form->CurrentConfigItem(), 50 + c.row);
        // Adds the row that pickList then edits, as it goes for the last row of the grid.
        Child<QPushButton>("MapAddButton")->click();
        const QStringList log = pickList(0);
        if (c.row == 3)
            EXPECT_TRUE(log.contains("CW") && log.contains("SSB")) << log.join(',').toStdString();
        else
            EXPECT_EQ(log, c.log) << c.row;
        EXPECT_EQ(pickList(1), c.lotw) << c.row;
    }

    // A pair picked and typed is stored when the item is left.
    tnk::test::MouseClick(tree->viewport(), tree->visualItemRect(tree->topLevelItem(2)).center());
    Child<QPushButton>("MapAddButton")->click();
    for (const auto &[column, typed] : {std::pair{0, QString("20m")}, std::pair{1, QString("20M")}}) {
        grid->setCurrentCell(grid->rowCount() - 1, column);
        grid->setFocus();
        tnk::test::KeyClick(grid, Qt::Key_F2);
        auto *box = qobject_cast<QComboBox *>(Editor(grid));
        ASSERT_NE(box, nullptr);
        // The editor opens with the cell's present text; selecting it makes the typed text replace
        // it instead of being added to it.
        box->lineEdit()->selectAll();
        tnk::test::KeyClicks(box->lineEdit(), typed);
        tnk::test::KeyClick(box, Qt::Key_Return);
        QCoreApplication::processEvents(); // the grid takes the value once the editor closes
        // The cell may have no item yet, so a missing one is shown as "(none)" instead of being
        // dereferenced.
        EXPECT_EQ(grid->item(grid->rowCount() - 1, column) ? grid->item(grid->rowCount() - 1, column)->text()
                                                           : QString("(none)"),
                  typed);
    }
    tnk::test::MouseClick(tree->viewport(), tree->visualItemRect(tree->topLevelItem(3)).center());
    // The band pair is read back by LoTW's name: the key 20M gives the log's 20m.
    EXPECT_EQ(Helper().Ini().ReadString("BandConvTNKtoADIF", "20M"), "20m");
}

// A cleared password and the password of a certificate no longer there leave the key store.
TEST_F(LotwWindow, ClearedAndOrphanedCertificatePasswordsAreRemoved)
{
    Helper().SaveWebLogin("DL1ABC", "pw");
    Open();
    auto *tree = Child<QTreeWidget>("ConfigTree");
    const auto click = [&](int row) {
        tnk::test::MouseClick(tree->viewport(), tree->visualItemRect(tree->topLevelItem(row)).center());
    };
    auto *grid = Child<QTableWidget>("PasswordGrid");
    // The password sits in a line edit placed in the cell, not in the item's text, so it is
    // reached through cellWidget. Null means that the call has no row.
    const auto passwordOf = [&](const QString &call) -> QLineEdit * {
        for (int row = 0; row < grid->rowCount(); ++row)
            if (grid->item(row, 0) && grid->item(row, 0)->text() == call)
                return qobject_cast<QLineEdit *>(grid->cellWidget(row, 1));
        return nullptr;
    };
    click(0);
    for (const char *call : {"DL1ABC", "DL2XYZ"}) {
        QLineEdit *edit = passwordOf(call);
        ASSERT_NE(edit, nullptr) << call;
        edit->setFocus();
        edit->selectAll();
        tnk::test::KeyClicks(edit, QString("pw-") + call);
    }
    click(1); // leaving the item stores the grid
    EXPECT_EQ(Helper().CertificatePassword("DL1ABC"), "pw-DL1ABC");
    EXPECT_EQ(Helper().CertificatePassword("DL2XYZ"), "pw-DL2XYZ");

    // DL1ABC's password is cleared; DL2XYZ's certificate is removed from the library.
    click(0);
    // Looked up again instead of kept from before, because showing the item may fill the grid with
    // new editors.
    QLineEdit *first = passwordOf("DL1ABC");
    ASSERT_NE(first, nullptr);
    first->setFocus();
    first->selectAll();
    tnk::test::KeyClick(first, Qt::Key_Delete);
    // The library now reports one certificate, which leaves DL1ABC and drops DL2XYZ.
    Fake().CertCount = 1;
    // The first leave stores the cleared password while the grid still has both rows. Coming back
    // fills the grid from the library, now without DL2XYZ, and the second leave is the last point
    // by which both passwords must be gone.
    click(1);
    click(0);
    EXPECT_EQ(passwordOf("DL2XYZ"), nullptr);
    click(1);
    EXPECT_TRUE(Helper().CertificatePassword("DL1ABC").isEmpty());
    EXPECT_TRUE(Helper().CertificatePassword("DL2XYZ").isEmpty());
}

TEST_F(LotwWindow, TheRunListHoldsNoWebStepWithoutInternet)
{
    Helper().SaveWebLogin("DL1ABC", "pw");
    Open();
    // Set after the window is open: the list is made when Synchronize is clicked, from the state
    // at that moment.
    InternetStatus().State = 2;
    Child<QPushButton>("SynchronizeButton")->click();
    // Compared with the list at the end of the test, the steps 2, 9, 6 and 10 are left out and the
    // others keep their order.
    EXPECT_EQ(form->RunList(), (QList<int>{4, 5, 3, 8}));
    EXPECT_FALSE(Child<QPushButton>("ExecuteButton")->isVisible());
    EXPECT_TRUE(Child<QPushButton>("StartSynchButton")->isVisible());
    // Leaves the synchronization, so that the next click on Synchronize builds a new list.
    Child<QPushButton>("StopButton")->click();
    InternetStatus().State = 1;
    Child<QPushButton>("SynchronizeButton")->click();
    EXPECT_EQ(form->RunList(), (QList<int>{2, 4, 5, 9, 6, 3, 10, 8}));
}

TEST_F(LotwWindow, AFailedExportStopsTheRunNamingIt)
{
    Helper().SaveWebLogin("DL1ABC", "pw");
    AddQso("DL1AA", "20240305", "100000");
    // The work file's place is taken by a folder: the export cannot write it.
    QDir().mkpath(Helper().PathOf("HOMEQTH2_" + QDate::currentDate().toString("yyyyMMdd")) + ".adi");
    Open();
    // Without internet the list starts with step 4, the export, so the failure is the first thing
    // that happens and no request goes out.
    InternetStatus().State = 2;
    Child<QPushButton>("SynchronizeButton")->click();
    Child<QPushButton>("StartSynchButton")->click();
    // Read straight after the click, with no waiting: the run has come to its stop by the time
    // click returns.
    const QString text = Child<QLabel>("DescriptionLabel")->text();
    EXPECT_TRUE(text.contains("Error encountered during auto Synchronization!")) << text.toStdString();
    EXPECT_TRUE(text.contains("Export QSOs")) << text.toStdString();
    // Stopped before "Sign QSOs".
    EXPECT_EQ(Child<QLabel>("StepTitle")->text(), "Export QSOs");
}

TEST_F(LotwWindow, OneStepAtATimeAndClosingDuringARequestAsks)
{
    Helper().SaveWebLogin("DL1ABC", "pw");
    // An address on this machine, so the request never leaves for the real service.
    SettingsIni().WriteString("LOTW", "Host", "localhost:1");
    Open();
    form->ShowStep(2);
    Child<QPushButton>("ExecuteButton")->click();
    ASSERT_TRUE(form->StepRunning());
    // While one step runs, starting another is refused.
    EXPECT_FALSE(form->ExecuteStep());
    EXPECT_FALSE(Child<QLabel>("StatusLabel")->text().isEmpty());

    // Closing while the request runs: No keeps the window, Yes stops the request.
    TLOTWHelper &h = Helper();
    ASSERT_TRUE(h.WebBusy);
    // Each close that asks needs its reply queued beforehand, as the box is answered while close
    // is still running.
    answers.push_back(TMsgBox::No);
    form->close();
    EXPECT_TRUE(form->isVisible());
    answers.push_back(TMsgBox::Yes);
    form->close();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(h.Abandoned);
    // One box for each of the two attempts to close.
    EXPECT_EQ(boxes.size(), 2u);
    // The stopped request has ended; the next use makes a new helper.
    ASSERT_TRUE(WaitUntil([&] { return !h.WebBusy; }));
    EXPECT_FALSE(Helper().Abandoned);
}

// The export takes the QSOs of the days in the date boxes, both days whole; an empty box sets no
// bound.
TEST_F(LotwWindow, TheDateBoxesBoundTheExport)
{
    Helper().SaveWebLogin("DL1ABC", "pw");
    // The four QSOs lie close around the bounds of 5 and 6 March: one minute before the first day,
    // its very first second, the last minute of the second day, and one minute after it.
    AddQso("DL1AA", "20240304", "235900");
    AddQso("DL2BB", "20240305", "000000");
    AddQso("DL3CC", "20240306", "235900");
    AddQso("DL4DD", "20240307", "000100");
    // The window takes its date format over while opening, so the setting is needed only around
    // Open and is cleared at once to leave the other tests alone.
    ProgramValues().ShortDateFormatCopy = "dd.MM.yyyy";
    Open();
    ProgramValues().ShortDateFormatCopy.clear();
    ASSERT_EQ(Page(), 0);
    ASSERT_EQ(form->CurrentStep(), 4);
    auto *from = Child<QDateEdit>("FromDateEdit");
    auto *to = Child<QDateEdit>("ToDateEdit");
    ASSERT_TRUE(from && to);
    EXPECT_TRUE(from->text().trimmed().isEmpty());
    // Digits without separators are enough: 05032024 is read as 5 March 2024.
    tnk::test::TypeAndLeave(from, "05032024");
    // A two-digit year is this century's.
    tnk::test::TypeAndLeave(to, "06.03.24");
    Child<QPushButton>("ExecuteButton")->click();
    ASSERT_TRUE(WaitUntil([&] { return !form->StepRunning(); }));
    const QString today = QDate::currentDate().toString("yyyyMMdd");
    const QByteArray exported = WorkFile("HOMEQTH2_" + today);
    for (const char *call : {"DL2BB", "DL3CC"})
        EXPECT_TRUE(exported.contains(call)) << call << "\n" << exported.toStdString();
    for (const char *call : {"DL1AA", "DL4DD"})
        EXPECT_FALSE(exported.contains(call)) << call;

    // The from box emptied: the day before comes too, the day after not.
    tnk::test::TypeAndLeave(from, "\x01\x7f");
    EXPECT_TRUE(from->text().trimmed().isEmpty());
    Child<QPushButton>("ExecuteButton")->click();
    ASSERT_TRUE(WaitUntil([&] { return !form->StepRunning(); }));
    // A second export on the same day does not overwrite the first one; its key gets the suffix
    // _1.
    const QByteArray second = WorkFile("HOMEQTH2_" + today + "_1");
    EXPECT_TRUE(second.contains("DL1AA")) << second.toStdString();
    EXPECT_FALSE(second.contains("DL4DD"));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(LotwWindow, TheAccountPageOpensWithoutCredentials)
{
    Helper().SaveWebLogin("DL1ABC", "secret-pw");
    QList<QUrl> opened;
    // Records the address instead of starting a browser. Returning true reports it as opened.
    tnk::shell::setUrlOpener([&](const QUrl &url) {
        opened << url;
        return true;
    });
    Open();
    Child<QPushButton>("WebPageButton")->click();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].scheme(), "https");
    EXPECT_TRUE(opened[0].query().isEmpty());
    EXPECT_FALSE(opened[0].toString().contains("secret"));
}

// A report chosen from a folder of its own is listed by its whole path: the import reads it there,
// and Delete removes it there, not the work file of the same name.
TEST_F(LotwWindow, AFileAddedFromAnotherFolderIsProcessedAndDeletedThere)
{
    Helper().SaveWebLogin("DL1ABC", "pw");
    const int nr = AddQso("DL1AA", "20240305", "100000");
    // A small LoTW report: the text before <eoh> is its header, then comes one record that matches
    // the QSO just added. QSL_RCVD with Y is what makes that QSO Confirmed further down.
    const QByteArray report =
        "ARRL Logbook of the World Status Report\r\n<PROGRAMID:4>LoTW\r\n<APP_LoTW_NUMREC:1>1\r\n<eoh>\r\n" +
        AdifField("CALL", "DL1AA") + AdifField("BAND", "20M") + AdifField("MODE", "CW") +
        AdifField("QSO_DATE", "20240305") + AdifField("TIME_ON", "100000") + AdifField("QSL_RCVD", "Y") +
        "<eor>\r\n";
    // The dot in the folder's name is on purpose: the key drops only the .adi at the end and has
    // to keep lotw.reports whole.
    QDir().mkpath(home->file("lotw.reports"));
    const QString chosen = home->file("lotw.reports/lotwreport.adi");
    home->writeFile("lotw.reports/lotwreport.adi", report);
    // A work file with the same base name. If the import or Delete went by the name alone it would
    // hit this file, whose content is no report.
    const QString workFile = Helper().PathOf("lotwreport") + ".adi";
    {
        QFile f(workFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not this one");
    }
    Open();
    auto *tabs = Child<QTabWidget>("PageControl")->tabBar();
    const auto showPage = [&](int page) { tnk::test::MouseClick(tabs, tabs->tabRect(page).center()); };
    auto *files = Child<QTreeWidget>("FileTree");
    const auto click = [&](QTreeWidgetItem *item) {
        // An item outside the visible part has no place that could be clicked, so it is scrolled
        // into view first.
        files->scrollToItem(item);
        tnk::test::MouseClick(files->viewport(), files->visualItemRect(item).center());
    };
    showPage(2);
    QTreeWidgetItem *downloads = files->topLevelItem(1);
    ASSERT_NE(downloads, nullptr);
    click(downloads);
    // Set before the button is clicked, because the dialog runs and ends inside that click.
    onModal = [&](QDialog &dialog) {
        auto *name = dialog.findChild<QLineEdit *>("FileNameEdit");
        name->setFocus();
        tnk::test::KeyClicks(name, chosen);
        EXPECT_EQ(dialog.findChild<QComboBox *>("StatusCombo")->currentText(), "DOWNLOADED");
        dialog.accept();
        return int(QDialog::Accepted);
    };
    Child<QPushButton>("AddFilesButton")->click();
    const QString key = home->file("lotw.reports/lotwreport");
    // Fetched again after the list has changed, as a pointer to an item of the earlier list may no
    // longer be valid.
    downloads = files->topLevelItem(1);
    ASSERT_EQ(downloads->childCount(), 1);
    EXPECT_EQ(downloads->child(0)->text(0), key);
    EXPECT_EQ(downloads->child(0)->text(1), "DOWNLOADED");

    showPage(0);
    auto *steps = Child<QTreeWidget>("StepTree");
    const auto import = steps->findItems("Import LOTW QSOs", Qt::MatchExactly);
    ASSERT_EQ(import.size(), 1);
    tnk::test::MouseClick(steps->viewport(), steps->visualItemRect(import.first()).center());
    ASSERT_EQ(form->CurrentStep(), 3);
    EXPECT_TRUE(Child<QPlainTextEdit>("FilesMemo")->toPlainText().contains(key));
    Child<QPushButton>("ExecuteButton")->click();
    ASSERT_TRUE(WaitUntil([&] { return !form->StepRunning(); }));
    // The import worked on the chosen file: only that one holds the record that confirms the QSO.
    EXPECT_EQ(Text(QStringLiteral("SELECT L_LOTW_Status FROM LOGBOOK WHERE L_QSONR = %1").arg(nr)),
              "Confirmed");
    EXPECT_EQ(Helper().StateOf("ImportFiles", key), "IMPORTED");

    showPage(2);
    downloads = files->topLevelItem(1);
    ASSERT_EQ(downloads->childCount(), 1);
    click(downloads->child(0));
    Child<QPushButton>("DeleteFileButton")->click();
    EXPECT_FALSE(QFileInfo::exists(chosen));
    EXPECT_TRUE(QFileInfo::exists(workFile));
    EXPECT_EQ(files->topLevelItem(1)->childCount(), 0);
    // Deleting also takes the entry out of the settings, so the file does not come back in the
    // list.
    EXPECT_TRUE(Helper().Ini().ReadSection("ImportFiles").isEmpty());
}

// The frame's close box keeps what was typed into the item shown, as the Close button does.
TEST_F(LotwWindow, ClosingKeepsTheItemShown)
{
    // The two ways of closing use different users, so the second round cannot pass on what the
    // first one stored.
    const struct {
        const char *how, *user;
        std::function<void(TLOTWConvForm &)> close;
    } closers[] = {
        {"close box", "DL1ABC", [](TLOTWConvForm &window) { window.close(); }},
        {"Close button", "DL2XYZ",
         [](TLOTWConvForm &window) { window.findChild<QPushButton *>("CloseButton")->click(); }},
    };
    for (const auto &closer : closers) {
        SCOPED_TRACE(closer.how);
        const QString user = QString::fromLatin1(closer.user);
        Open();
        ASSERT_EQ(form->CurrentConfigItem(), 50);
        for (const auto &[name, typed] :
             {std::pair{"WebUserEdit", user}, std::pair{"WebPasswordEdit", QString("pw")}}) {
            auto *edit = Child<QLineEdit>(name);
            edit->setFocus();
            edit->selectAll();
            tnk::test::KeyClicks(edit, typed);
        }
        closer.close(*form);
        EXPECT_FALSE(form->isVisible());
        form.reset();
        // The login is read anew from where it is stored, so the check does not rest on values the
        // helper still had in memory.
        Helper().LoadWebLogin();
        EXPECT_EQ(Helper().WebUser, user);
        EXPECT_TRUE(Helper().HasWebPassword());
    }

    // A row typed into a name map.
    Open();
    auto *tree = Child<QTreeWidget>("ConfigTree");
    auto *tabs = Child<QTabWidget>("PageControl")->tabBar();
    // With a login stored the window need not open on the configuration, so its tab is picked
    // first.
    tnk::test::MouseClick(tabs, tabs->tabRect(1).center());
    tnk::test::MouseClick(tree->viewport(), tree->visualItemRect(tree->topLevelItem(4)).center());
    ASSERT_EQ(form->CurrentConfigItem(), 54);
    Child<QPushButton>("MapAddButton")->click();
    auto *grid = Child<QTableWidget>("MapGrid");
    for (const auto &[column, typed] : {std::pair{0, QString("TR")}, std::pair{1, QString("EME")}}) {
        grid->setCurrentCell(grid->rowCount() - 1, column);
        grid->setFocus();
        tnk::test::KeyClick(grid, Qt::Key_F2);
        QWidget *editor = Editor(grid);
        auto *box = qobject_cast<QComboBox *>(editor);
        // Depending on the column the editor is a plain line edit or a combo box. An editable
        // combo box takes its typing in the line edit inside it, so the keys go there.
        QWidget *field = box && box->isEditable() ? box->lineEdit() : editor;
        ASSERT_NE(field, nullptr) << column;
        if (auto *line = qobject_cast<QLineEdit *>(field))
            line->selectAll();
        tnk::test::KeyClicks(field, typed);
        tnk::test::KeyClick(field, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    // The row is stored by closing alone; no other item is clicked before.
    form->close();
    // Here the first column is the key, TR, and the second the value, EME, the other way round
    // than the band pair, which is read by its second column.
    EXPECT_EQ(Helper().Ini().ReadString("PropConvTNKtoADIF", "TR"), "EME");
}

// A file of a step that fails is on the Error List, once, and the step does not end "without errors",
// whatever the files after it did.
TEST_F(LotwWindow, AFailedFileOfAStepReachesTheErrorList)
{
    Helper().SaveWebLogin("DL1ABC", "pw");
    const int qso = AddQso("DL1AA", "20240305", "100000");
    // A report whose records cannot be read, then a good one.
    Downloaded("LOTWQSOs_1", "Status Report\r\n<APP_LoTW_NUMREC:1>1\r\n<CALL:5>DL1AA");
    // The same QSO with QSL_RCVD set to N: LoTW has it but the partner has not confirmed it, so it
    // becomes Accepted and not Confirmed.
    Downloaded("LOTWQSOs_2", "<APP_LoTW_NUMREC:1>1\r\n<eoh>\r\n" + AdifField("CALL", "DL1AA") +
                                 AdifField("BAND", "20M") + AdifField("MODE", "CW") +
                                 AdifField("QSO_DATE", "20240305") + AdifField("TIME_ON", "100000") +
                                 AdifField("QSL_RCVD", "N") + "<eor>\r\n");
    Open();
    ASSERT_EQ(Page(), 0);
    auto *errors = Child<QPlainTextEdit>("ErrorMemo");
    auto *status = Child<QLabel>("StatusLabel");

    ClickStep(3);
    Child<QPushButton>("ExecuteButton")->click();
    // The failed file keeps its state and stays to be imported, while the good one moves on.
    EXPECT_EQ(Helper().StateOf("ImportFiles", "LOTWQSOs_1"), "DOWNLOADED");
    EXPECT_EQ(Helper().StateOf("ImportFiles", "LOTWQSOs_2"), "IMPORTED");
    EXPECT_EQ(Text(QStringLiteral("SELECT L_LOTW_Status FROM LOGBOOK WHERE L_QSONR = %1").arg(qso)),
              "Accepted");
    // Counted, not just searched for, since a message written twice would be wrong too.
    EXPECT_EQ(errors->toPlainText().count("Import of LOTW-QSOs from File LOTWQSOs_1 failed"), 1)
        << errors->toPlainText().toStdString();
    EXPECT_TRUE(status->text().contains("with errors!")) << status->text().toStdString();

    // Every station: the first one's work file cannot be written, the others have no QSOs.
    Child<QPushButton>("ClearErrorsButton")->click();
    // A new QSO gives the first station something to export; a station without any writes no file
    // and could not fail.
    AddQso("DL2BB", "20240305", "110000");
    const QString key = "HOMEQTH2_" + QDate::currentDate().toString("yyyyMMdd");
    QDir().mkpath(Helper().PathOf(key) + ".adi");
    ClickStep(4);
    Child<QPushButton>("ExecuteButton")->click();
    EXPECT_EQ(errors->toPlainText().count("LOTW-Export to File " + key + " failed"), 1)
        << errors->toPlainText().toStdString();
    EXPECT_TRUE(status->text().contains("with errors!")) << status->text().toStdString();
}

// Stop during the status update ends it after the record at hand: the QSOs after it stay as they
// were and the file stays to be updated.
TEST_F(LotwWindow, StopEndsTheStatusUpdate)
{
    Helper().SaveWebLogin("DL1ABC", "pw");
    std::vector<int> qsos;
    for (const char *call : {"DL1AA", "DL2BB", "DL3CC", "DL4DD"})
        qsos.push_back(AddQso(call, "20240305", "100000"));
    TLOTWHelper &h = Helper();
    ASSERT_TRUE(h.ExportQSOs("HOME QTH 2"));
    const QString key = "HOMEQTH2_" + QDate::currentDate().toString("yyyyMMdd");
    // The state is set by hand in place of an upload, as the status update works on files that are
    // UPLOADED.
    h.SetState("ExportFiles", key, "UPLOADED");
    Open();
    ClickStep(7);
    // The operator presses Stop as the first record is done.
    bool fileStarted = false, pressed = false;
    // Code 2 is taken as the start of the file and code 1 as progress, so a code 1 sent before the
    // file has started does not press Stop.
    QObject::connect(&h, &TLOTWHelper::Notify, form.get(), [&](int code) {
        fileStarted = fileStarted || code == 2;
        if (code == 1 && fileStarted && !pressed) {
            pressed = true;
            // The click is put off to the event loop instead of being made inside the signal, as a
            // real one would come. It can only arrive if the update lets events through between
            // its records.
            QTimer::singleShot(0, form.get(), [this] {
                QTest::mouseClick(Child<QPushButton>("StopButton"), Qt::LeftButton);
            });
        }
    });
    Child<QPushButton>("ExecuteButton")->click();
    // The update runs inside the click on Execute, so it is over here; this makes sure that Stop
    // was pressed during it.
    ASSERT_TRUE(pressed);
    EXPECT_EQ(h.StateOf("ExportFiles", key), "UPLOADED");
    const auto status = [&](int nr) {
        return Text(QStringLiteral("SELECT L_LOTW_Status FROM LOGBOOK WHERE L_QSONR = %1").arg(nr));
    };
    // Only the first and the last QSO are checked, as the exact record after which Stop takes hold
    // is left open.
    EXPECT_EQ(status(qsos.front()), "Uploaded");
    EXPECT_NE(status(qsos.back()), "Uploaded");
}

// Stop ends a step; the next "Get LOTW QSOs" starts afresh and asks for the QSOs and then for the
// confirmations.
TEST_F(LotwWindow, AfterStopGetLotwQSOsAsksForBothReports)
{
    const TrustedTestServer trusted;
    LoopbackService service("server");
    service.answer = [](const HttpRequest &) { return ReportPage(0); };
    SettingsIni().WriteString("LOTW", "Host", QStringLiteral("localhost:%1").arg(service.Port()));
    Helper().SaveWebLogin("DL1ABC", "pw");
    InternetStatus().State = 1;
    Open();
    // Stop is pressed with no step running. What it leaves behind must not cut the next step
    // short.
    QTest::mouseClick(Child<QPushButton>("StopButton"), Qt::LeftButton);
    ClickStep(2);
    QTest::mouseClick(Child<QPushButton>("ExecuteButton"), Qt::LeftButton);
    // Waits for the finished state and for the request to end, so that both reports have been
    // asked for when the requests are counted.
    ASSERT_TRUE(
        WaitUntil([&] { return Helper().WebStateNow == TLOTWHelper::WebFinished && !Helper().WebBusy; }));
    ASSERT_EQ(service.requests.size(), 2);
    // In a LoTW query qso_qsl=no asks for the uploaded QSOs and qso_qsl=yes for the confirmed
    // ones; the order of the two counts as well.
    EXPECT_TRUE(service.requests[0].Target.contains("qso_qsl=no"));
    EXPECT_TRUE(service.requests[1].Target.contains("qso_qsl=yes"));
    EXPECT_FALSE(form->StepRunning());
}

// The dates the reports are asked from, typed with two-digit years into "QSOs since" and "QSLs since",
// are this century's and the last one's as the hundred years around today have them.
TEST_F(LotwWindow, TheReportsAreAskedFromTheSinceDatesTypedWithTwoDigitYears)
{
    // The two-digit year 99 must still mean 1999. In 2048 that is 49 years back; from 2049 on it
    // would be 50 or more, and the test says so instead of failing at the last check.
    ASSERT_LT(QDate::currentDate().year(), 2049) << "1999 is no longer in the hundred years around today";
    const TrustedTestServer trusted;
    LoopbackService service("server");
    service.answer = [](const HttpRequest &) { return ReportPage(0); };
    SettingsIni().WriteString("LOTW", "Host", QStringLiteral("localhost:%1").arg(service.Port()));
    Helper().SaveWebLogin("DL1ABC", "pw");
    InternetStatus().State = 1;
    ProgramValues().ShortDateFormatCopy = "dd.MM.yy";
    Open();
    ProgramValues().ShortDateFormatCopy.clear();
    ClickStep(2);
    // The box takes bare digits as well as the full form with separators used for the other one.
    // This is 5 March 2024, 12:30.
    tnk::test::TypeAndLeave(Child<QDateTimeEdit>("QsosSinceEdit"), "050324 1230");
    tnk::test::TypeAndLeave(Child<QDateTimeEdit>("QslsSinceEdit"), "01.01.99 00:00");
    QTest::mouseClick(Child<QPushButton>("ExecuteButton"), Qt::LeftButton);
    ASSERT_TRUE(
        WaitUntil([&] { return Helper().WebStateNow == TLOTWHelper::WebFinished && !Helper().WebBusy; }));
    ASSERT_EQ(service.requests.size(), 2);
    const auto asked = [&](int i) {
        // Two rounds of decoding turn %253A first into %3A and then into a colon, so 12:30:00 can
        // be looked for as plain text however often it was escaped.
        return QUrl::fromPercentEncoding(QUrl::fromPercentEncoding(service.requests[i].Target).toUtf8());
    };
    EXPECT_TRUE(asked(0).contains("qso_qsorxsince=2024-03-05")) << asked(0).toStdString();
    EXPECT_TRUE(asked(0).contains("12:30:00")) << asked(0).toStdString();
    EXPECT_TRUE(asked(1).contains("qso_qslsince=1999-01-01")) << asked(1).toStdString();
}

// A date the month does not have typed and "Execute Step" clicked at once: the step does not run (no
// export of every QSO, no request to LoTW for everything), the operator is told, and the box keeps the
// focus and what was typed. Typed again right, one click runs the step with that date.
TEST_F(LotwWindow, AnImpossibleDateKeepsTheStepFromRunningAndALegalOneRunsItAtOnce)
{
    const TrustedTestServer trusted;
    LoopbackService service("server");
    service.answer = [](const HttpRequest &) { return ReportPage(0); };
    SettingsIni().WriteString("LOTW", "Host", QStringLiteral("localhost:%1").arg(service.Port()));
    Helper().SaveWebLogin("DL1ABC", "pw");
    AddQso("DL1AA", "20240304", "120000");
    AddQso("DL2BB", "20240306", "120000");
    InternetStatus().State = 1;
    QStringList told;
    // Takes the place of the message to the operator and notes the text that was refused.
    tnk::dataset::DateTypingEnvironment().ShowInvalidDate = [&](QWidget *, const QString &typed) {
        told << typed;
    };
    ProgramValues().ShortDateFormatCopy = "dd.MM.yyyy";
    Open();
    ProgramValues().ShortDateFormatCopy.clear();
    const QString exportKey = "HOMEQTH2_" + QDate::currentDate().toString("yyyyMMdd");
    auto *execute = Child<QPushButton>("ExecuteButton");

    auto *from = Child<QDateEdit>("FromDateEdit");
    // TypeInto leaves the focus in the box. The click on Execute is then what takes it away, so
    // the date is checked at the very moment the step is asked to run.
    tnk::test::TypeInto(from, "31022024");
    QTest::mouseClick(execute, Qt::LeftButton);
    // The notice may come through the event loop after the click, so it is waited for.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !told.isEmpty(); }));
    EXPECT_EQ(told, QStringList{"31.02.2024"});
    EXPECT_TRUE(from->hasFocus());
    EXPECT_EQ(from->text(), "31.02.2024");
    EXPECT_FALSE(form->StepRunning());
    EXPECT_TRUE(WorkFile(exportKey).isEmpty()) << WorkFile(exportKey).toStdString();
    told.clear();
    tnk::test::TypeInto(from, "05.03.24");
    QTest::mouseClick(execute, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return !form->StepRunning(); }));
    const QByteArray exported = WorkFile(exportKey);
    // The accepted date is 5 March: the QSO of the 6th is exported and that of the 4th is not. The
    // other box is empty and sets no bound.
    EXPECT_TRUE(exported.contains("DL2BB")) << exported.toStdString();
    EXPECT_FALSE(exported.contains("DL1AA")) << exported.toStdString();
    EXPECT_TRUE(told.isEmpty()) << told.join(" | ").toStdString();

    ClickStep(2);
    auto *since = Child<QDateTimeEdit>("QsosSinceEdit");
    // The text is split in two because a hexadecimal escape takes in every hex digit that follows;
    // in one piece the digits of the date would become part of \x01, which selects what is in the
    // box.
    tnk::test::TypeInto(since, "\x01"
                               "310220241200");
    QTest::mouseClick(execute, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !told.isEmpty(); }));
    // The digits typed end with the minutes; the seconds are shown as 00.
    EXPECT_EQ(told, QStringList{"31.02.2024 12:00:00"});
    EXPECT_TRUE(since->hasFocus());
    EXPECT_EQ(since->text(), "31.02.2024 12:00:00");
    EXPECT_FALSE(Helper().WebBusy);
    // No request reached the service, so the refused date did not turn into a query without one.
    EXPECT_TRUE(service.requests.empty());
    told.clear();
    // Typed over what was refused, which stands selected.
    tnk::test::TypeInto(since, "050324 1230");
    QTest::mouseClick(execute, Qt::LeftButton);
    ASSERT_TRUE(
        WaitUntil([&] { return Helper().WebStateNow == TLOTWHelper::WebFinished && !Helper().WebBusy; }));
    // Asserted because the first request is read right below.
    ASSERT_FALSE(service.requests.empty());
    const QString asked =
        QUrl::fromPercentEncoding(QUrl::fromPercentEncoding(service.requests[0].Target).toUtf8());
    EXPECT_TRUE(asked.contains("qso_qsorxsince=2024-03-05")) << asked.toStdString();
    EXPECT_TRUE(told.isEmpty()) << told.join(" | ").toStdString();
    // The hook refers to told, which ends with this test, so the environment is put back to its
    // defaults.
    tnk::dataset::DateTypingEnvironment() = {};
}

TEST_F(LotwWindow, ScreenshotOfTheProcessingPage)
{
    Helper().SaveWebLogin("DL1ABC", "pw");
    Open();
    ASSERT_EQ(Page(), 0);
    const QString file = QStringLiteral(TNK_TEST_BINARY_DIR "/qsl_lotw/lotw_processing_page.png");
    // Saving a picture does not create folders, so the path is made first.
    QDir().mkpath(QFileInfo(file).path());
    ASSERT_TRUE(form->grab().save(file));
    // A rough check that a picture was written; its content is compared with nothing.
    EXPECT_GT(QFileInfo(file).size(), 1000);
}

} // namespace
