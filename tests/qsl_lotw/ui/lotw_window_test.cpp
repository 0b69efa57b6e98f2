// The "LOTW Operations" window driven offscreen through its named controls.
#include "qsl_lotw/lotw_fixture.h"

#include "core/base/settings_file.h"
#include "core/outside/internet_status.h"
#include "platform/shell/desktop_open.h"
#include "qsl/ui/lotw_operations_window.h"
#include "support/widget_probe.h"

#include "core/base/program_values.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

class LotwWindow : public LotwTest {
protected:
    void TearDown() override
    {
        form.reset();
        tnk::shell::setUrlOpener(nullptr);
        LotwTest::TearDown();
    }
    TLOTWConvForm &Open()
    {
        form = std::make_unique<TLOTWConvForm>(Helper());
        form->resize(900, 600);
        form->show();
        QCoreApplication::processEvents();
        return *form;
    }
    template <class T> T *Child(const char *name) { return form->findChild<T *>(QString::fromLatin1(name)); }
    int Page() { return Child<QTabWidget>("PageControl")->currentIndex(); }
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
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QModelIndex index = grid->currentIndex();
        for (QWidget *child : grid->viewport()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (child->isVisible() && child->geometry().intersects(grid->visualRect(index)))
                return child;
        return nullptr;
    }
    std::unique_ptr<TLOTWConvForm> form;
};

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
    const auto logBands = [this] {
        QStringList names;
        tnk::jet::Query q = MainConnection().OpenQuery("select [band] from bands order by Low_Freq");
        while (q.next())
            names << q.value(0).toString().trimmed();
        return names;
    }();
    ASSERT_FALSE(logBands.isEmpty());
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
        box->lineEdit()->selectAll();
        tnk::test::KeyClicks(box->lineEdit(), typed);
        tnk::test::KeyClick(box, Qt::Key_Return);
        QCoreApplication::processEvents(); // the grid takes the value once the editor closes
        EXPECT_EQ(grid->item(grid->rowCount() - 1, column) ? grid->item(grid->rowCount() - 1, column)->text()
                                                           : QString("(none)"),
                  typed);
    }
    tnk::test::MouseClick(tree->viewport(), tree->visualItemRect(tree->topLevelItem(3)).center());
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
    QLineEdit *first = passwordOf("DL1ABC");
    ASSERT_NE(first, nullptr);
    first->setFocus();
    first->selectAll();
    tnk::test::KeyClick(first, Qt::Key_Delete);
    Fake().CertCount = 1;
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
    InternetStatus().State = 2;
    Child<QPushButton>("SynchronizeButton")->click();
    EXPECT_EQ(form->RunList(), (QList<int>{4, 5, 3, 8}));
    EXPECT_FALSE(Child<QPushButton>("ExecuteButton")->isVisible());
    EXPECT_TRUE(Child<QPushButton>("StartSynchButton")->isVisible());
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
    InternetStatus().State = 2;
    Child<QPushButton>("SynchronizeButton")->click();
    Child<QPushButton>("StartSynchButton")->click();
    const QString text = Child<QLabel>("DescriptionLabel")->text();
    EXPECT_TRUE(text.contains("Error encountered during auto Synchronization!")) << text.toStdString();
    EXPECT_TRUE(text.contains("Export QSOs")) << text.toStdString();
    // Stopped before "Sign QSOs".
    EXPECT_EQ(Child<QLabel>("StepTitle")->text(), "Export QSOs");
}

TEST_F(LotwWindow, OneStepAtATimeAndClosingDuringARequestAsks)
{
    Helper().SaveWebLogin("DL1ABC", "pw");
    SettingsIni().WriteString("LOTW", "Host", "localhost:1");
    Open();
    form->ShowStep(2);
    Child<QPushButton>("ExecuteButton")->click();
    ASSERT_TRUE(form->StepRunning());
    EXPECT_FALSE(form->ExecuteStep());
    EXPECT_FALSE(Child<QLabel>("StatusLabel")->text().isEmpty());

    // Closing while the request runs: No keeps the window, Yes stops the request.
    TLOTWHelper &h = Helper();
    ASSERT_TRUE(h.WebBusy);
    answers.push_back(TMsgBox::No);
    form->close();
    EXPECT_TRUE(form->isVisible());
    answers.push_back(TMsgBox::Yes);
    form->close();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(h.Abandoned);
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
    AddQso("DL1AA", "20240304", "235900");
    AddQso("DL2BB", "20240305", "000000");
    AddQso("DL3CC", "20240306", "235900");
    AddQso("DL4DD", "20240307", "000100");
    ProgramValues().ShortDateFormatCopy = "dd.MM.yyyy";
    Open();
    ProgramValues().ShortDateFormatCopy.clear();
    ASSERT_EQ(Page(), 0);
    ASSERT_EQ(form->CurrentStep(), 4);
    auto *from = Child<QDateEdit>("FromDateEdit");
    auto *to = Child<QDateEdit>("ToDateEdit");
    ASSERT_TRUE(from && to);
    EXPECT_TRUE(from->text().trimmed().isEmpty());
    tnk::test::TypeAndLeave(from, "05032024");
    tnk::test::TypeAndLeave(to, "06032024");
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
    const QByteArray second = WorkFile("HOMEQTH2_" + today + "_1");
    EXPECT_TRUE(second.contains("DL1AA")) << second.toStdString();
    EXPECT_FALSE(second.contains("DL4DD"));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(LotwWindow, TheAccountPageOpensWithoutCredentials)
{
    Helper().SaveWebLogin("DL1ABC", "secret-pw");
    QList<QUrl> opened;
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

TEST_F(LotwWindow, ScreenshotOfTheProcessingPage)
{
    Helper().SaveWebLogin("DL1ABC", "pw");
    Open();
    ASSERT_EQ(Page(), 0);
    const QString file = QStringLiteral(TNK_TEST_BINARY_DIR "/qsl_lotw/lotw_processing_page.png");
    QDir().mkpath(QFileInfo(file).path());
    ASSERT_TRUE(form->grab().save(file));
    EXPECT_GT(QFileInfo(file).size(), 1000);
}

} // namespace
