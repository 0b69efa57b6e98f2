// The QSO window's keys while a band or mode list is dropped, its print command, the station's
// postal region and the QSL page's dates and states.

#include "qso/qso_entry_fixture.h"
#include "support/widget_probe.h"

#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/db/data_module.h"
#include "core/seams/logview_seam.h"
#include "core/shell/core_services.h"
#include "country/band_list.h"
#include "country/mode_list.h"
#include "platform/dataset/widgets/date_typing.h"
#include "qso/ui/qso_edit.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimeEdit>
#include <gtest/gtest.h>

using tnk::test::control;
using tnk::test::KeyClick;

namespace {

class QsoPagesWindow : public QsoEntryTest {
protected:
    void TearDown() override
    {
        delete QSOEditWindow();
        tnk::dataset::DateTypingEnvironment() = {};
        ResetLogviewSeam();
        QsoEntryTest::TearDown();
    }
    TQSOEdit *Open()
    {
        EXPECT_TRUE(OpenQSOEntryWindow(QString()));
        TQSOEdit *window = QSOEditWindow();
        window->show();
        window->activateWindow();
        QApplication::setActiveWindow(window);
        QCoreApplication::processEvents();
        return window;
    }
    void ClickPage(TQSOEdit *window, int page)
    {
        QTabBar *tabs = control<QTabWidget>(window, "NoteBook")->tabBar();
        tnk::test::MouseClick(tabs, tabs->tabRect(page).center());
        QCoreApplication::processEvents();
    }
    QVariant L(TQSOEdit *window, const char *field)
    {
        return window->Entry().LogBook().FieldByName(field).Value();
    }
    // The list of a box opened by a click, as the mouse opens it.
    static QAbstractItemView *Drop(QComboBox *box)
    {
        tnk::test::MouseClick(box, box->rect().center());
        QCoreApplication::processEvents();
        EXPECT_TRUE(box->view()->isVisible()) << box->objectName().toStdString();
        return box->view();
    }
};

TEST_F(QsoPagesWindow, KeysReachTheWindowWhileTheBandOrModeListIsDropped)
{
    TQSOEdit *window = Open();
    TQSOEntry &e = window->Entry();
    int infos = 0;
    window->ShowInfoForActiveControl = [&infos] { ++infos; };
    auto *call = control<QLineEdit>(window, "LCallEdit");
    auto *band = control<QComboBox>(window, "LBandEdit");
    auto *mode = control<QComboBox>(window, "LModeEdit");

    // Return drops the band list; Tab in it takes the entry shown chosen and moves on to the mode.
    tnk::test::TypeInto(call, "dl1abc");
    KeyClick(call, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(band->view()->isVisible(), 5000);
    KeyClick(band->view(), Qt::Key_Down);
    KeyClick(band->view(), Qt::Key_Down);
    const int chosen = band->view()->currentIndex().row();
    KeyClick(band->view(), Qt::Key_Tab);
    EXPECT_FALSE(band->view()->isVisible());
    EXPECT_EQ(band->currentIndex(), chosen);
    EXPECT_EQ(L(window, "L_BANDID").toInt(), GetBandList().BandIDOfName(band->itemText(chosen)));
    EXPECT_EQ(QApplication::focusWidget(), mode);
    QTRY_VERIFY_WITH_TIMEOUT(mode->view()->isVisible(), 5000);

    // Shift+Tab in the mode list takes its entry and goes back into the band box, whose list drops;
    // Shift+Tab there goes back to the call, and no list is left to take the next keys.
    KeyClick(mode->view(), Qt::Key_Down);
    const int modeChosen = mode->view()->currentIndex().row();
    QTest::keyClick(mode->view(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_FALSE(mode->view()->isVisible());
    EXPECT_EQ(mode->currentIndex(), modeChosen);
    EXPECT_EQ(L(window, "L_MODEID").toInt(), GetModeList().IDOfName(mode->itemText(modeChosen)));
    EXPECT_EQ(QApplication::focusWidget(), band);
    QTRY_VERIFY_WITH_TIMEOUT(band->view()->isVisible(), 5000);
    QTest::keyClick(band->view(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_FALSE(band->view()->isVisible());
    EXPECT_EQ(band->currentIndex(), chosen);
    ASSERT_EQ(QApplication::focusWidget(), call);
    KeyClick(call, Qt::Key_Tab);
    QTRY_VERIFY_WITH_TIMEOUT(band->view()->isVisible(), 5000);
    KeyClick(band->view(), Qt::Key_Tab);
    QTRY_VERIFY_WITH_TIMEOUT(mode->view()->isVisible(), 5000);

    // F9 with the mode list open starts and stops the end time.
    const bool running = e.EndTimeRunning;
    KeyClick(mode->view(), Qt::Key_F9);
    EXPECT_NE(e.EndTimeRunning, running);
    KeyClick(mode->view(), Qt::Key_F9);
    EXPECT_EQ(e.EndTimeRunning, running);
    QTest::keyClick(mode->view(), Qt::Key_Escape);

    // F8 takes the clock.
    tnk::test::TypeAndLeave(control<QTimeEdit>(window, "LStartEdit"), "0101");
    ASSERT_EQ(L(window, "L_TIME").toDateTime().toString("HHmm"), "0101");
    KeyClick(Drop(mode), Qt::Key_F8);
    EXPECT_NE(L(window, "L_TIME").toDateTime().toString("HHmm"), "0101");
    // Ctrl+I asks for the information table.
    QTest::keyClick(mode->view(), Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(infos, 1);

    // F10 takes the mode shown chosen and saves.
    QAbstractItemView *modes = Drop(mode);
    KeyClick(modes, Qt::Key_Down);
    const QString modeName = mode->itemText(modes->currentIndex().row());
    const int before = Int("SELECT count(*) FROM LOGBOOK");
    KeyClick(modes, Qt::Key_F10);
    QTRY_COMPARE_WITH_TIMEOUT(Int("SELECT count(*) FROM LOGBOOK"), before + 1, 5000);
    EXPECT_EQ(Int("SELECT L_MODEID FROM LOGBOOK WHERE L_CALL = \"DL1ABC\""),
              GetModeList().IDOfName(modeName));
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join(" | ").toStdString();

    // The mode box entered last has the focus back after a page change.
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), call, 5000);
    // Tab from the call into the band list, Tab on into the mode list, Escape closes it.
    KeyClick(call, Qt::Key_Tab);
    QTRY_VERIFY_WITH_TIMEOUT(band->view()->isVisible(), 5000);
    KeyClick(band->view(), Qt::Key_Tab);
    QTRY_VERIFY_WITH_TIMEOUT(mode->view()->isVisible(), 5000);
    QTest::keyClick(mode->view(), Qt::Key_Escape);
    ASSERT_EQ(QApplication::focusWidget(), mode);
    ClickPage(window, 2);
    EXPECT_EQ(QApplication::focusWidget(), mode);
}

TEST_F(QsoPagesWindow, OnlyAStoredQSOIsPrinted)
{
    QList<QWidget *> reports;
    LogviewSeam().ShowReportForm = [&reports](QWidget *caller, const QString &) { reports << caller; };
    StoreQSO(7, "DL1ABC", 1);
    TQSOEdit *window = Open();
    auto *print = window->findChild<QAction *>("MnuQSOPrt");
    ASSERT_NE(print, nullptr);
    EXPECT_FALSE(print->isEnabled());
    QTest::keyClick(control<QLineEdit>(window, "LCallEdit"), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(reports.isEmpty());
    for (int opening = 0; opening < 2; ++opening) {
        ASSERT_TRUE(EditQSO(7));
        window = QSOEditWindow();
        print = window->findChild<QAction *>("MnuQSOPrt");
        EXPECT_TRUE(print->isEnabled()) << opening;
        print->trigger();
        EXPECT_EQ(reports.size(), opening + 1);
        // Escape leaves the stored QSO for a new one, which cannot be printed.
        KeyClick(control<QLineEdit>(window, "LCallEdit"), Qt::Key_Escape);
        EXPECT_FALSE(print->isEnabled()) << opening;
        window->close();
        QCoreApplication::processEvents();
        delete QSOEditWindow();
    }
}

TEST_F(QsoPagesWindow, TheStationsPostalRegionIsTypedOnTheStationPageAndSaved)
{
    TQSOEdit *window = Open();
    tnk::test::TypeAndLeave(control<QLineEdit>(window, "LCallEdit"), "dl1abc");
    QTRY_COMPARE_WITH_TIMEOUT(window->Entry().CurrentCall, QString("DL1ABC"), 5000);
    ClickPage(window, 1);
    tnk::test::TypeAndLeave(control<QLineEdit>(window, "CallBookRegionEdit"), "Bayern");
    KeyClick(QApplication::focusWidget(), Qt::Key_F10);
    QTRY_COMPARE_WITH_TIMEOUT(Text("SELECT C_REGION FROM CALLBOOK WHERE C_CALL = \"DL1ABC\""),
                              QString("Bayern"), 5000);
    // The next QSO with the station shows it.
    tnk::test::TypeAndLeave(control<QLineEdit>(window, "LCallEdit"), "dl1abc");
    QTRY_COMPARE_WITH_TIMEOUT(control<QLineEdit>(window, "CallBookRegionEdit")->text(), QString("Bayern"),
                              5000);
}

TEST_F(QsoPagesWindow, TheQSLPageDatesAreTypedAndRefusedAsEveryDateAndItsBoxesFollowTheQSO)
{
    InstallDateTypingMessage();
    ProgramValues().ShortDateFormatCopy = "dd.MM.yyyy";
    SettingsIni().WriteString("QSO_Edit", "RealTime", "0");
    StoreQSO(7, "DL1ABC", 1);
    Exec("UPDATE LOGBOOK SET L_LOTW_Status = \"Y\", L_LOTW_RECEIVED = 1, "
         "L_LOTW_RECEIVED_date = #03/15/2024# WHERE L_QSONR = 7");
    ASSERT_TRUE(EditQSO(7));
    TQSOEdit *window = QSOEditWindow();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    ClickPage(window, 3);
    // The stored QSO's states show.
    EXPECT_TRUE(control<QCheckBox>(window, "LOTWRecvdCheckBox")->isChecked());
    EXPECT_EQ(control<QDateEdit>(window, "LLOTWRDateEdit")->date(), QDate(2024, 3, 15));
    EXPECT_EQ(control<QComboBox>(window, "LLOTWStatusBox")->currentText(), "Y");

    // A card sent today: the box clicked, its date follows.
    auto *sent = control<QCheckBox>(window, "QSLSCheckBox");
    tnk::test::MouseClick(sent, QPoint(6, sent->height() / 2));
    EXPECT_TRUE(sent->isChecked());
    EXPECT_EQ(control<QDateEdit>(window, "LQSLSDateEdit")->date(), QDate::currentDate());
    // A date typed that the month does not have is refused where it is typed.
    auto *eqsl = control<QDateEdit>(window, "LEQSLSDateEdit");
    tnk::test::TypeInto(eqsl, "31022024");
    KeyClick(eqsl, Qt::Key_Tab);
    EXPECT_EQ(boxTexts(), QStringList{"'31.02.2024' is not a valid date"});
    EXPECT_EQ(QApplication::focusWidget(), eqsl);
    boxes.clear();
    tnk::test::TypeAndLeave(eqsl, "28022024");
    tnk::test::TypeAndLeave(control<QDateEdit>(window, "LLOTWSDateEdit"), "01032024");
    KeyClick(QApplication::focusWidget(), Qt::Key_F10);
    QTRY_VERIFY_WITH_TIMEOUT(window->Entry().IsNewMode(), 5000);
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join(" | ").toStdString();
    const auto date = [this](const char *field) {
        return MainConnection()
            .Scalar(QString("SELECT %1 FROM LOGBOOK WHERE L_QSONR = 7").arg(field))
            .toDateTime()
            .date();
    };
    EXPECT_EQ(date("L_QSL_Send_date"), QDate::currentDate());
    EXPECT_EQ(Int("SELECT L_QSL_SEND FROM LOGBOOK WHERE L_QSONR = 7"), 1);
    EXPECT_EQ(date("L_eQSL_Send_date"), QDate(2024, 2, 28));
    EXPECT_EQ(date("L_LOTW_Send_date"), QDate(2024, 3, 1));
    EXPECT_EQ(date("L_LOTW_RECEIVED_date"), QDate(2024, 3, 15));
    // The new QSO's boxes are empty again.
    EXPECT_FALSE(control<QCheckBox>(window, "LOTWRecvdCheckBox")->isChecked());
    EXPECT_TRUE(tnk::dataset::TDateTimeTyping::Of(control<QDateEdit>(window, "LLOTWRDateEdit"))->IsEmpty());
}

} // namespace
