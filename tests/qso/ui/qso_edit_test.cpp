#include "core/base/translate.h"
#include "qso/qso_entry_fixture.h"
#include "support/shown_texts.h"
#include "support/widget_probe.h"

#include "core/base/program_environment.h"
#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/db/data_module.h"
#include "core/seams/qso_seam.h"
#include "core/seams/station_seam.h"
#include "core/shell/core_services.h"
#include "core/shell/main_window.h"
#include "core/widgets/help_viewer.h"
#include "core/widgets/messages.h"
#include "core/widgets/window_settings.h"
#include "country/mode_list.h"
#include "platform/dataset/widgets/date_typing.h"
#include "platform/grid/widgets/db_grid.h"
#include "qso/qso_entry_services.h"
#include "qso/ui/own_station_dialog.h"
#include "qso/ui/qso_edit.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimeEdit>
#include <gtest/gtest.h>

using tnk::test::KeyClick;
using tnk::test::KeyClicks;

namespace {

class QsoEditWindow : public QsoEntryTest {
protected:
    void TearDown() override
    {
        delete QSOEditWindow();
        tnk::grid::ResetDBGridEnvironment();
        QsoEntryTest::TearDown();
    }
    template <class W> W *Control(TQSOEdit *window, const char *name)
    {
        W *control = window->findChild<W *>(name);
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
};

TEST_F(QsoEditWindow, KeysDriveTheEntryThroughItsNamedControls)
{
    ASSERT_TRUE(OpenQSOEntryWindow(QString()));
    TQSOEdit *window = QSOEditWindow();
    ASSERT_NE(window, nullptr);
    window->activateWindow();
    QApplication::setActiveWindow(window);
    EXPECT_EQ(Control<QComboBox>(window, "LBandEdit")->currentText(), "160m");
    EXPECT_EQ(Control<QComboBox>(window, "LModeEdit")->currentText(), "SSB");
    EXPECT_EQ(Control<QLineEdit>(window, "LRSTREdit")->text(), "59");
    EXPECT_EQ(Control<QLineEdit>(window, "LRSTSEdit")->text(), "59");
    EXPECT_TRUE(window->windowTitle().startsWith("Add QSO's ")) << window->windowTitle().toStdString();

    auto *call = Control<QLineEdit>(window, "LCallEdit");
    call->setFocus();
    KeyClicks(call, "dl1abc");
    EXPECT_EQ(call->text(), "DL1ABC");
    KeyClick(call, Qt::Key_Return);
    EXPECT_EQ(window->Entry().LogBook().FieldByName("L_CALL").AsString(), "DL1ABC");
    EXPECT_EQ(QApplication::focusWidget(), Control<QComboBox>(window, "LBandEdit"));

    // Leaving the band box on 20m sets the band and remembers it.
    auto *band = Control<QComboBox>(window, "LBandEdit");
    band->setCurrentText("20m");
    KeyClick(band, Qt::Key_Tab);
    EXPECT_EQ(window->Entry().LogBook().FieldByName("L_BANDID").AsInteger(), 5);
    EXPECT_EQ(window->Entry().LastBandID, 5);
    EXPECT_EQ(QApplication::focusWidget(), Control<QComboBox>(window, "LModeEdit"));

    // F8 takes the clock.
    window->Entry().LogBook().FieldByName("L_TIME").SetValue(QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
    KeyClick(Control<QLineEdit>(window, "LRSTREdit"), Qt::Key_F8);
    const QTime taken = window->Entry().LogBook().FieldByName("L_TIME").AsDateTime().time();
    EXPECT_NE(taken, QTime(0, 0));

    // Esc in new mode empties the entry.
    KeyClick(call, Qt::Key_Escape);
    EXPECT_TRUE(window->Entry().IsNewMode());
    EXPECT_TRUE(window->Entry().LogBook().FieldByName("L_CALL").AsString().isEmpty());
    EXPECT_TRUE(call->text().isEmpty());
    EXPECT_EQ(band->currentText(), "20m"); // the next QSO keeps the band
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join(" | ").toStdString();
}

// One statistic, counted, over the call.
class CallStatCheck : public TEntryStatCheck {
public:
    int FirstStat() override { return m_at = 0; }
    int NextStat() override { return m_at = -1; }
    QString StatField() const override { return "L_CALL"; }
    QString StatDescTable() const override { return "CallInfo"; }
    bool StatApplies() override { return true; }

private:
    int m_at = -1;
};

TEST_F(QsoEditWindow, ShortcutsButtonsAndMenuReachTheirCommands)
{
    ASSERT_TRUE(OpenQSOEntryWindow(QString()));
    TQSOEdit *window = QSOEditWindow();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    TQSOEntry &e = window->Entry();
    auto *call = Control<QLineEdit>(window, "LCallEdit");
    auto *rstr = Control<QLineEdit>(window, "LRSTREdit");

    // Ctrl+I asks for the information of the active field, which finds its statistic's table.
    e.StatPanel().Check = std::make_unique<CallStatCheck>();
    int infos = 0;
    window->ShowInfoForActiveControl = [&] { ++infos; };
    call->setFocus();
    QKeyEvent ctrlI(QEvent::KeyPress, Qt::Key_I, Qt::ControlModifier, "\t");
    QApplication::sendEvent(call, &ctrlI);
    EXPECT_EQ(infos, 1);
    EXPECT_TRUE(call->text().isEmpty());
    EXPECT_EQ(window->InfoTableOfActiveField(), "CallInfo");
    rstr->setFocus();
    EXPECT_EQ(window->InfoTableOfActiveField(), "");

    // F10 moves on and saves once the key has been handled.
    int saves = 0;
    e.SaveQSO = [&] { ++saves; };
    call->setFocus();
    KeyClick(call, Qt::Key_F10);
    EXPECT_NE(QApplication::focusWidget(), call);
    EXPECT_EQ(saves, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(saves, 1);

    // A double click on the start time takes the clock.
    e.LogBook().FieldByName("L_TIME").SetValue(QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
    auto *start = Control<QWidget>(window, "LStartEdit");
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(start, &dbl);
    EXPECT_NE(e.LogBook().FieldByName("L_TIME").AsDateTime().time(), QTime(0, 0));

    // The antenna button turns short path, the menu item long path.
    QStringList turns;
    StationSeam().RotorTurnHeading = [&](const QString &heading, bool longPath) {
        turns << heading + (longPath ? " LP" : " SP");
    };
    SettingsIni().WriteString("Rotor", "Rotor_Type", "GS232");
    e.LogBook().FieldByName("L_AZIMUTH").SetValue(45.5);
    Control<QPushButton>(window, "SpeedButton1")->click();
    Control<QAction>(window, "TurnLPMnu")->trigger();
    EXPECT_EQ(turns, (QStringList{"45 SP", "45 LP"}));

    // The main menu's window options.
    int options = 0;
    window->ShowOptions = [&] { ++options; };
    tnk::messages::send(window, MsgActiveFormCommand, 9, 0);
    Control<QAction>(window, "OptionMnu")->trigger();
    EXPECT_EQ(options, 2);
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join(" | ").toStdString();
}

// "&Abbruch" and "&Neu" both leave the QSO being typed for a new one: asked first whether to save it,
// No drops it and Yes stores it.
TEST_F(QsoEditWindow, AbbruchAndNeuStartANewQSOAfterTheSaveQuestion)
{
    ASSERT_TRUE(OpenQSOEntryWindow(QString()));
    TQSOEdit *window = QSOEditWindow();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    EXPECT_EQ(Control<QPushButton>(window, "SaveBtn")->text(), "&Speichern");
    auto *call = Control<QLineEdit>(window, "LCallEdit");
    const auto typeCall = [&](const char *text) {
        call->setFocus();
        KeyClicks(call, text);
        KeyClick(call, Qt::Key_Return);
        QCoreApplication::processEvents();
        ASSERT_EQ(window->Entry().LogBook().FieldByName("L_CALL").AsString(), QString(text).toUpper());
    };
    const struct {
        const char *button, *text, *call;
        TMsgBox::StandardButton answer;
        int stored;
    } cases[] = {{"CancelBtn", "&Abbruch", "dl1abc", TMsgBox::No, 0},
                 {"NewBtn", "&Neu", "dl2xyz", TMsgBox::Yes, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.button);
        typeCall(c.call);
        boxes.clear();
        answers = {c.answer};
        auto *button = Control<QPushButton>(window, c.button);
        EXPECT_EQ(button->text(), c.text);
        button->click();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(boxTexts()[0].contains(QString(c.call).toUpper())) << boxTexts()[0].toStdString();
        EXPECT_TRUE(window->Entry().IsNewMode());
        EXPECT_TRUE(window->Entry().LogBook().FieldByName("L_CALL").AsString().isEmpty());
        EXPECT_TRUE(call->text().isEmpty());
        EXPECT_EQ(
            Scalar(QString("SELECT COUNT(*) FROM LOGBOOK WHERE L_CALL = '%1'").arg(QString(c.call).toUpper()))
                .toInt(),
            c.stored);
    }
}

TEST_F(QsoEditWindow, ScreenshotOfANewQSO)
{
    ASSERT_TRUE(NewQSOFromSpot("DL1ABC", "14025.7"));
    TQSOEdit *window = QSOEditWindow();
    EXPECT_EQ(Control<QLineEdit>(window, "LCallEdit")->text(), "DL1ABC");
    EXPECT_EQ(Control<QLineEdit>(window, "LQRGEdit")->text(), "14026");
    EXPECT_EQ(Control<QComboBox>(window, "LBandEdit")->currentText(), "20m");
    EXPECT_EQ(Control<QComboBox>(window, "LModeEdit")->currentText(), "CW");
    // The defaults were fitted to SSB; the spot's CW fits them again.
    EXPECT_EQ(Control<QLineEdit>(window, "LRSTREdit")->text(), "599");
    EXPECT_EQ(Control<QLineEdit>(window, "LRSTSEdit")->text(), "599");
    window->resize(420, 520);
    const QString folder = QStringLiteral(TNK_TEST_BINARY_DIR) + "/qso";
    QDir().mkpath(folder);
    const QString png = folder + "/qso_entry_new.png";
    EXPECT_TRUE(window->grab().save(png));
    EXPECT_GT(QFileInfo(png).size(), 1000);
}

TEST_F(QsoEditWindow, EditQSOFailuresRestoreTheWindows)
{
    StoreQSO(7, "DL1ABC", 3);
    TMainForm main;
    QWidget *other = new QWidget;
    other->setObjectName("OtherChild");
    main.AddMdiChild(other);
    QMdiSubWindow *otherSub = main.MdiArea()->activeSubWindow();
    ASSERT_NE(otherSub, nullptr);

    // A window made for a QSO that is gone is freed again; the other child comes back.
    EXPECT_FALSE(EditQSO(99));
    EXPECT_EQ(QSOEditWindow(), nullptr);
    EXPECT_EQ(boxTexts(), QStringList{TranslateText("EQnoQSO")});
    EXPECT_EQ(main.MdiArea()->activeSubWindow(), otherSub);
    EXPECT_EQ(main.MdiChildCount(), 1);

    // An existing window loads the QSO, and returns to an empty new QSO when the next one is gone.
    ASSERT_TRUE(EditQSO(7));
    TQSOEdit *window = QSOEditWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->Entry().IsEditMode());
    EXPECT_EQ(Control<QLineEdit>(window, "LCallEdit")->text(), "DL1ABC");
    EXPECT_TRUE(window->windowTitle().startsWith("Edit QSO's "));
    EXPECT_FALSE(EditQSO(98));
    EXPECT_EQ(QSOEditWindow(), window);
    EXPECT_TRUE(window->Entry().IsNewMode());
    EXPECT_EQ(window->Entry().LogBook().State(), tnk::dataset::DataSetState::Insert);
    EXPECT_TRUE(Control<QLineEdit>(window, "LCallEdit")->text().isEmpty());
    EXPECT_EQ(main.MdiArea()->activeSubWindow(), window->parentWidget());
    delete window->parentWidget();
    EXPECT_EQ(QSOEditWindow(), nullptr);
}

TEST_F(QsoEditWindow, TheWindowComesBackWhereItWasClosed)
{
    TMainForm main;
    ASSERT_TRUE(OpenQSOEntryWindow(QString()));
    QPointer<TQSOEdit> window = QSOEditWindow();
    auto *sub = qobject_cast<QMdiSubWindow *>(window->parentWidget());
    ASSERT_NE(sub, nullptr);
    sub->setGeometry(30, 40, 480, 560);
    const QRect placed = sub->geometry();
    sub->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());

    ASSERT_TRUE(OpenQSOEntryWindow(QString()));
    auto *again = qobject_cast<QMdiSubWindow *>(QSOEditWindow()->parentWidget());
    ASSERT_NE(again, nullptr);
    again->show();
    EXPECT_EQ(again->geometry(), placed);
}

// Entering the band or mode box drops its list; the window taken down then takes the list down with it
// without the window reading what it has already freed, and a new window works as the first did.
TEST_F(QsoEditWindow, ClosedWithItsBandOrModeListDroppedTheWindowGoes)
{
    TMainForm main;
    main.show();
    const struct {
        const char *box;
        int tabs; // from the call field
    } cases[] = {{"LBandEdit", 1}, {"LModeEdit", 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.box);
        ASSERT_TRUE(OpenQSOEntryWindow(QString()));
        QPointer<TQSOEdit> window = QSOEditWindow();
        auto *sub = qobject_cast<QMdiSubWindow *>(window->parentWidget());
        ASSERT_NE(sub, nullptr);
        main.activateWindow();
        QApplication::setActiveWindow(&main);
        QCoreApplication::processEvents();
        auto *call = Control<QLineEdit>(window, "LCallEdit");
        auto *box = Control<QComboBox>(window, c.box);
        call->setFocus();
        KeyClicks(call, "dl1abc");
        QCoreApplication::processEvents();
        for (int i = 0; i < c.tabs; ++i) {
            // a list dropped on the way is shut with Esc, as the operator does before moving on
            if (QWidget *popup = QApplication::activePopupWidget()) {
                KeyClick(QApplication::focusWidget(), Qt::Key_Escape);
                QCoreApplication::processEvents();
                ASSERT_FALSE(popup->isVisible());
            }
            KeyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCoreApplication::processEvents();
        }
        ASSERT_TRUE(box->view()->isVisible());
        ASSERT_EQ(QApplication::activePopupWidget(), box->view()->window());
        // taken down while shown, as the main window takes its children down: no hiding first
        delete sub;
        EXPECT_TRUE(window.isNull());
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    }
}

// The duplicate mark follows the band and the mode as the operator leaves their boxes, not only the call.
TEST_F(QsoEditWindow, LeavingTheBandOrModeBoxChecksForADuplicateAgain)
{
    StoreQSO(7, "DL1ABC", 3);
    Exec("UPDATE LOGBOOK SET L_DATE = 45000, L_TIME = 0.5 WHERE L_QSONR = 7");
    ASSERT_TRUE(OpenQSOEntryWindow(QString()));
    TQSOEdit *window = QSOEditWindow();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    TQSOEntry &e = window->Entry();
    e.Options.DupCheck = true;
    e.Options.ModeMakesQSODup = true;
    e.Options.DupCheckMsg = false;
    auto *call = Control<QLineEdit>(window, "LCallEdit");
    auto *band = Control<QComboBox>(window, "LBandEdit");
    auto *mode = Control<QComboBox>(window, "LModeEdit");
    call->setFocus();
    KeyClicks(call, "dl1abc");
    KeyClick(call, Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_EQ(e.CallBook().FieldByName("C_CALLID").AsInteger(), 3);
    const QString workedMode = GetModeList().NameOfID(3);
    const QString otherMode = GetModeList().NameOfID(3) == "CW" ? "SSB" : "CW";
    const struct {
        const char *band;
        QString mode;
        bool duplicate;
    } cases[] = {{"20m", otherMode, false},
                 {"20m", workedMode, true},
                 {"40m", workedMode, false},
                 {"20m", workedMode, true},
                 {"20m", otherMode, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.band) + " " + c.mode.toStdString());
        band->setFocus(Qt::TabFocusReason);
        band->setCurrentText(c.band);
        KeyClick(band, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), mode);
        QCoreApplication::processEvents();
        // Entering the mode box drops its list.
        EXPECT_TRUE(mode->view()->isVisible());
        mode->hidePopup();
        mode->setFocus();
        mode->setCurrentText(c.mode);
        KeyClick(mode, Qt::Key_Tab);
        EXPECT_EQ(e.CallFontColor, c.duplicate ? 0x0000FF : 0);
    }
}

// A contest QSO: the serial numbers typed beside the reports are stored with the QSO, and the one
// received follows the report in the entry order.
TEST_F(QsoEditWindow, SerialNumbersTypedBesideTheReportsAreStored)
{
    ASSERT_TRUE(OpenQSOEntryWindow(QString()));
    TQSOEdit *window = QSOEditWindow();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    auto *call = Control<QLineEdit>(window, "LCallEdit");
    call->setFocus();
    KeyClicks(call, "dl1abc");
    KeyClick(call, Qt::Key_Return);
    QCoreApplication::processEvents();
    auto *rstr = Control<QLineEdit>(window, "LRSTREdit");
    rstr->setFocus();
    KeyClick(rstr, Qt::Key_Tab);
    auto *received = Control<QLineEdit>(window, "RSTRNREDIT");
    EXPECT_EQ(QApplication::focusWidget(), received);
    const struct {
        const char *name, *typed, *field;
    } cases[] = {{"RSTRNREDIT", "017", "L_RSTRNR"}, {"RSTSNREDIT", "23", "L_RSTSNR"}};
    for (const auto &c : cases) {
        auto *edit = Control<QLineEdit>(window, c.name);
        edit->setFocus();
        edit->selectAll();
        KeyClicks(edit, "x");
        KeyClicks(edit, c.typed);
        KeyClick(edit, Qt::Key_Tab);
    }
    KeyClick(call, Qt::Key_F10);
    QCoreApplication::processEvents();
    ASSERT_EQ(Scalar("SELECT COUNT(*) FROM LOGBOOK WHERE L_CALL = 'DL1ABC'").toInt(), 1);
    EXPECT_EQ(Scalar("SELECT L_RSTRNR FROM LOGBOOK WHERE L_CALL = 'DL1ABC'").toInt(), 17);
    EXPECT_EQ(Scalar("SELECT L_RSTSNR FROM LOGBOOK WHERE L_CALL = 'DL1ABC'").toInt(), 23);
}

// The call typed is the program's current call: the main window's callbook button looks it up.
TEST_F(QsoEditWindow, TheCallTypedIsTheProgramsCurrentCall)
{
    TMainForm main;
    ASSERT_TRUE(OpenQSOEntryWindow(QString()));
    TQSOEdit *window = QSOEditWindow();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    auto *call = Control<QLineEdit>(window, "LCallEdit");
    call->setFocus();
    KeyClicks(call, "dl1abc/p");
    KeyClick(call, Qt::Key_Return);
    QCoreApplication::processEvents();
    QList<QUrl> opened;
    const auto opener = ExternalLinkOpener();
    ExternalLinkOpener() = [&opened](const QUrl &url) {
        opened << url;
        return true;
    };
    auto *button = main.findChild<QPushButton *>("inetCallbookButton");
    ASSERT_NE(button, nullptr);
    button->click();
    ExternalLinkOpener() = opener;
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].toString().endsWith("/DL1ABC")) << opened[0].toString().toStdString();
    delete window->parentWidget();
}

// A click on a page tab leaves the tab row where it is: the hidden tabs at its end do not shift it.
TEST_F(QsoEditWindow, AClickOnAPageTabLeavesTheTabRowInPlace)
{
    TMainForm main;
    main.resize(1500, 900);
    main.show();
    ASSERT_TRUE(OpenQSOEntryWindow(QString()));
    TQSOEdit *window = QSOEditWindow();
    auto *notebook = Control<QTabWidget>(window, "NoteBook");
    QTabBar *bar = notebook->tabBar();
    QCoreApplication::processEvents();
    for (int tab : {1, 3, 7}) {
        SCOPED_TRACE(tab);
        const QPoint at = bar->tabRect(tab).center();
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent mouse(type, at, bar->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                              Qt::NoModifier);
            QApplication::sendEvent(bar, &mouse);
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(notebook->currentIndex(), tab);
        EXPECT_EQ(bar->tabRect(0).x(), 0);
        for (int i = 0; i < 8; ++i)
            EXPECT_TRUE(bar->rect().contains(bar->tabRect(i))) << i;
    }
    delete window->parentWidget();
}

} // namespace

TEST_F(QsoEditWindow, TheOperatorsEntryOrderDecidesTheFirstFieldAndTheTabChain)
{
    ASSERT_TRUE(OpenQSOEntryWindow(QString()));
    TQSOEdit *window = QSOEditWindow();
    auto *call = Control<QWidget>(window, "LCallEdit");
    auto *date = Control<QWidget>(window, "LDateEdit");
    auto *band = Control<QWidget>(window, "LBandEdit");
    auto *mode = Control<QWidget>(window, "LModeEdit");
    EXPECT_EQ(window->FirstEntryControl(), call);
    // The next field in the chain, past the parts of a compound field such as the date edit.
    const auto next = [](QWidget *field) {
        QWidget *w = field->nextInFocusChain();
        while (field->isAncestorOf(w))
            w = w->nextInFocusChain();
        return w;
    };

    // Every field of the order is there and named by its label; a serial number by its report's.
    EXPECT_EQ(window->EntryFieldControl(0), nullptr);
    EXPECT_EQ(window->EntryFieldControl(15), nullptr);
    EXPECT_EQ(window->EntryFieldControl(7), Control<QWidget>(window, "RSTRNREDIT"));
    EXPECT_EQ(window->EntryFieldControl(9), Control<QWidget>(window, "RSTSNREDIT"));
    EXPECT_EQ(window->EntryFieldCaption(6), "RST empf.");
    EXPECT_EQ(window->EntryFieldCaption(7), "RST empf.-" + TranslateText("Nr: "));
    EXPECT_EQ(window->EntryFieldCaption(9), "RST ges.-" + TranslateText("Nr: "));
    {
        const auto listed = window->ListTabOrder();
        EXPECT_EQ(listed.size(), 14);
        QStringList empty;
        for (const auto &field : listed)
            if (field.first.isEmpty())
                empty << QString::number(field.second);
        EXPECT_TRUE(empty.isEmpty()) << empty.join(",").toStdString();
    }

    // Date first, band second; an empty or missing part leaves a field where it was.
    // The order is read each time the window is shown.
    window->FormSettings()->WriteString("TABORDER", "5,,,,1,,,,,,,,, 0");
    window->hide();
    window->show();
    EXPECT_EQ(window->FirstEntryControl(), date);
    EXPECT_EQ(next(date), band);
    const auto listed = window->ListTabOrder();
    ASSERT_GE(listed.size(), 3);
    EXPECT_EQ(listed[0].second, 14);
    EXPECT_EQ(listed[1].second, 5);
    EXPECT_EQ(listed[0].first, window->EntryFieldCaption(14));

    // The order as the options dialog hands it back; missing fields are written as 14.
    window->ApplyEntryOrder({4, 1, 14, 5, 6, 7, 8, 9, 12, 11, 13, 2, 3, 10});
    window->SaveTabOrder();
    EXPECT_EQ(window->FormSettings()->ReadString("TABORDER", ""), "1,11,12,0,3,4,5,6,7,13,9,8,10,2");
    EXPECT_EQ(window->FirstEntryControl(), mode);
    EXPECT_EQ(next(mode), call);

    // An accepted save puts the cursor on the first field; a rejected one leaves it where the save put it.
    window->activateWindow();
    QApplication::setActiveWindow(window);
    TQSOEntry &e = window->Entry();
    auto *qrg = Control<QWidget>(window, "LQRGEdit");
    e.SaveQSO = [&] {
        e.InputRejected = true;
        qrg->setFocus();
    };
    Control<QPushButton>(window, "SaveBtn")->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), qrg);
    e.SaveQSO = [&] { e.InputRejected = false; };
    Control<QPushButton>(window, "SaveBtn")->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), mode);

    // Activation leaves only the window options among the main window's file commands.
    ProgramValues().ActiveFormCapabilities = 0xFF;
    window->Activated();
    EXPECT_EQ(ProgramValues().ActiveFormCapabilities, fcOptions);
}

// Tab goes from the QTH box to the locator and then to the QTH name, in the form's order and in an order
// the operator set.
TEST_F(QsoEditWindow, TabGoesFromTheQTHNameToTheQTHBoxItStandsAboveAndThenToTheLocator)
{
    ASSERT_TRUE(OpenQSOEntryWindow(QString()));
    TQSOEdit *window = QSOEditWindow();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    auto *qthBox = Control<QComboBox>(window, "QTHBox");
    auto *locator = Control<QLineEdit>(window, "PQTHLOKATOREdit");
    auto *qthName = Control<QLineEdit>(window, "PQTHNameEdit");
    ASSERT_TRUE(qthBox && locator && qthName);
    const auto path = [&](QWidget *from, int steps) {
        from->setFocus();
        QStringList names{QApplication::focusWidget()->objectName()};
        for (int step = 0; step < steps; ++step) {
            KeyClick(QApplication::focusWidget(), Qt::Key_Tab);
            names << QApplication::focusWidget()->objectName();
        }
        return names;
    };
    const QStringList expected{"PQTHNameBox", "QTHBox", "PQTHLOKATOREdit"};
    EXPECT_EQ(path(qthName, 2), expected) << "the form's order";
    // Locator first and the QTH box last: the QTH name still comes just before the box, the locator
    // leads on to the call.
    window->ApplyEntryOrder({10, 1, 5, 4, 12, 6, 8, 14, 11, 13, 2, 3});
    EXPECT_EQ(path(qthName, 1), (QStringList{"PQTHNameBox", "QTHBox"}));
    EXPECT_EQ(path(locator, 1), (QStringList{"PQTHLOKATOREdit", "LCallEdit"}));
    // The QTH box first: the QTH name is entered first, yet the box stays the first entry field.
    window->ApplyEntryOrder({3, 10, 1, 5, 4, 12, 6, 8, 14, 11, 13, 2});
    EXPECT_EQ(path(qthName, 2), expected) << "the operator's order";
    EXPECT_EQ(window->FirstEntryControl(), qthBox);
}

TEST_F(QsoEditWindow, TheOwnQTHPageOfALogWithoutOwnStationOpensItsDialogOnce)
{
    int dialogs = 0;
    onModal = [&](QDialog &dialog) {
        if (qobject_cast<TMyCondForm *>(&dialog))
            ++dialogs;
        return int(QDialog::Rejected);
    };
    ASSERT_TRUE(OpenQSOEntryWindow(QString()));
    TQSOEdit *window = QSOEditWindow();
    window->show();
    auto *notebook = Control<QTabWidget>(window, "NoteBook");
    const auto clickTab = [&](int tab) {
        QCoreApplication::processEvents();
        tnk::test::MouseClick(notebook->tabBar(), notebook->tabBar()->tabRect(tab).center());
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    };
    // The fixture's only own QTH has no call: there is no own station yet.
    clickTab(5);
    // Closed without a station, the dialog does not come back at once; the page asked from is left.
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(boxTexts(), QStringList{TranslateText("NEEDMYCONDS")});
    EXPECT_EQ(notebook->currentIndex(), 0);
    // Another page clicked next is shown without the question; only the own-QTH page asks again.
    clickTab(3);
    EXPECT_EQ(notebook->currentIndex(), 3);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(boxTexts().size(), 1);
    clickTab(5);
    EXPECT_EQ(dialogs, 2);
    EXPECT_EQ(notebook->currentIndex(), 0);
}

// The page lists the saved own station at once: when the station was saved before the window opened
// (also in an earlier run), and when the page itself asked for it.
TEST_F(QsoEditWindow, TheOwnQTHPageListsTheSavedOwnStation)
{
    const auto saveStation = [this] {
        Exec("UPDATE MYQTH SET MY_CALL = 'DL1TNK' WHERE MY_QTHID = 1");
        Exec("INSERT INTO WCONDS (MY_WCONDID, MY_Conditions) VALUES (6, \"QRP\")");
        Exec("INSERT INTO Events (MY_EVENTID, MY_EVENT) VALUES (7, \"Fieldday\")");
        LogDBState().CurrentMyQTHID = 1;
        LogDBState().CurrentMyWCondID = 6;
        LogDBState().CurrentMyEventID = 7;
    };
    for (const bool savedBefore : {true, false}) {
        SCOPED_TRACE(savedBefore ? "saved before" : "saved when the page asked");
        if (savedBefore)
            saveStation();
        onModal = [&](QDialog &dialog) {
            if (qobject_cast<TMyCondForm *>(&dialog))
                saveStation();
            return int(QDialog::Accepted);
        };
        ASSERT_TRUE(OpenQSOEntryWindow(QString()));
        TQSOEdit *window = QSOEditWindow();
        Control<QTabWidget>(window, "NoteBook")->setCurrentIndex(5);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(Control<QComboBox>(window, "MyQTHBox")->currentText(), "Home_QTH");
        EXPECT_EQ(Control<QComboBox>(window, "MyCondBox")->currentText(), "QRP");
        EXPECT_EQ(Control<QComboBox>(window, "MyEventBox")->currentText(), "Fieldday");
        delete window;
        if (savedBefore) {
            Exec("UPDATE MYQTH SET MY_CALL = '' WHERE MY_QTHID = 1");
            Exec("DELETE FROM WCONDS WHERE MY_WCONDID = 6");
            Exec("DELETE FROM Events WHERE MY_EVENTID = 7");
        }
    }
}

TEST_F(QsoEditWindow, TheOwnQTHPageShowsItsFieldsWholeInAWindowOfTheMainWindow)
{
    onModal = [](QDialog &) { return int(QDialog::Rejected); };
    Exec("UPDATE MYQTH SET MY_CALL = 'DL1TNK' WHERE MY_QTHID = 1");
    LogDBState().CurrentMyQTHID = 1;
    TMainForm main;
    main.show();
    ASSERT_TRUE(OpenQSOEntryWindow(QString()));
    TQSOEdit *window = QSOEditWindow();
    // The page's panel is made when it is first shown, after the window took its size.
    Control<QTabWidget>(window, "NoteBook")->setCurrentIndex(5);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    const QList<QLineEdit *> edits = Control<QWidget>(window, "mycondspanel")->findChildren<QLineEdit *>();
    ASSERT_FALSE(edits.isEmpty());
    for (QLineEdit *edit : edits) {
        if (edit->objectName().startsWith("qt_")) // the date fields' own line
            continue;
        EXPECT_GE(edit->height(), edit->minimumSizeHint().height()) << edit->objectName().toStdString();
    }
    delete window->parentWidget();
}

// Escape in a field of the own-conditions page does what Escape does in the QSO window (a new QSO); the
// form on the page is not hidden by it, so the page shows its fields when it is chosen again.
TEST_F(QsoEditWindow, EscapeOnTheOwnConditionsPageStartsANewQSOAndLeavesThePageShown)
{
    Exec("UPDATE MYQTH SET MY_CALL = 'DL1TNK' WHERE MY_QTHID = 1");
    LogDBState().CurrentMyQTHID = 1;
    ASSERT_TRUE(OpenQSOEntryWindow(QString()));
    TQSOEdit *window = QSOEditWindow();
    ASSERT_NE(window, nullptr);
    QApplication::setActiveWindow(window);
    auto *call = Control<QLineEdit>(window, "LCallEdit");
    call->setFocus();
    KeyClicks(call, "dl1abc");
    auto *notebook = Control<QTabWidget>(window, "NoteBook");
    QTabBar *tabs = notebook->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(5).center());
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    ASSERT_EQ(notebook->currentIndex(), 5);
    auto *box = Control<QComboBox>(window, "MyQTHBox");
    QWidget *selector = box->parentWidget();
    while (selector && !qobject_cast<TChildForm *>(selector))
        selector = selector->parentWidget();
    ASSERT_NE(selector, nullptr);
    box->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(box, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->Entry().LogBook().FieldByName("L_CALL").AsString().isEmpty());
    EXPECT_TRUE(call->text().isEmpty());
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(selector->isHidden());
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(5).center());
    QCoreApplication::processEvents();
    EXPECT_TRUE(box->isVisible());
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join(" | ").toStdString();
}

TEST_F(QsoEditWindow, TheFirstWindowStandsInitialisedBeforeTheCallbookIsAskedFor)
{
    // No callbook chosen yet: the window asks for one.
    SettingsIni().WriteString("Callbook-CD", "CDType", "");
    const auto seam = QsoSeam().ShowCallBookOptions;
    QString title;
    QDate date;
    QsoSeam().ShowCallBookOptions = [&] {
        title = QSOEditWindow()->windowTitle();
        date = Control<QDateEdit>(QSOEditWindow(), "LDateEdit")->date();
        return 2;
    };
    ASSERT_TRUE(OpenQSOEntryWindow(QString()));
    for (int i = 0; i < 5 && title.isNull(); ++i)
        QCoreApplication::processEvents();
    QsoSeam().ShowCallBookOptions = seam;
    EXPECT_TRUE(title.startsWith("Add QSO's ")) << title.toStdString();
    EXPECT_GE(date.year(), 2020);
}

TEST_F(QsoEditWindow, TabLeavesTheDateAndTimeFieldsAtOnceAndTheTextsReadAsWritten)
{
    ASSERT_TRUE(OpenQSOEntryWindow(QString()));
    TQSOEdit *window = QSOEditWindow();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    // Day, month and year are one field to the operator.
    const std::pair<const char *, const char *> steps[] = {{"LDateEdit", "LStartEdit"},
                                                           {"LStartEdit", "LEndEdit"}};
    for (const auto &[from, to] : steps) {
        auto *field = Control<QWidget>(window, from);
        field->setFocus();
        KeyClick(field, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), Control<QWidget>(window, to)) << from;
    }

    // Texts with umlauts and signs come out as they were written.
    Control<QPushButton>(window, "SaveBtn")->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(boxTexts(), QStringList{"Rufzeichen Für dieses Feld wird ein Wert verlangt"});
    window->Entry().FieldReactions().LongPathDistance = 39000;
    window->Entry().FieldReactions().LongPathHeading = 90;
    emit window->Entry().LongPathChanged();
    EXPECT_EQ(Control<QLabel>(window, "LongPathLabel")->text(), "39000 km / 90.00°");
    // Emptied boxes show no long path.
    window->Entry().ClearInfoBoxes();
    EXPECT_EQ(Control<QLabel>(window, "LongPathLabel")->text(), "");
}

// A day the month does not have is refused where it is typed, whichever way the field is left, and the
// QSO keeps its date; the message comes from the dictionary.
TEST_F(QsoEditWindow, ADateTheMonthDoesNotHaveIsRefusedAndTheFocusStaysInTheDate)
{
    InstallDateTypingMessage();
    ProgramValues().ShortDateFormatCopy = "dd.MM.yyyy";
    StoreQSO(7, "DL1ABC", 3);
    Exec("UPDATE LOGBOOK SET L_DATE = #03/15/2024# WHERE L_QSONR = 7");
    ASSERT_TRUE(EditQSO(7));
    TQSOEdit *window = QSOEditWindow();
    auto *date = Control<QDateEdit>(window, "LDateEdit");
    const auto stored = [window] {
        return window->Entry().LogBook().FieldByName("L_DATE").AsDateTime().date();
    };
    const struct {
        const char *keys;
        Qt::Key leaving;
        const char *message;
    } cases[] = {
        {"31022024", Qt::Key_Tab, "'31.02.2024' is not a valid date"},
        {"29022023", Qt::Key_Return, "'29.02.2023' is not a valid date"},
        {"31042024", Qt::Key_Tab, "'31.04.2024' is not a valid date"},
    };
    for (const auto &c : cases) {
        boxes.clear();
        tnk::test::TypeInto(date, c.keys);
        KeyClick(date, c.leaving);
        EXPECT_EQ(boxTexts(), QStringList{c.message});
        EXPECT_EQ(QApplication::focusWidget(), date) << c.keys;
        EXPECT_EQ(stored(), QDate(2024, 3, 15)) << c.keys;
        EXPECT_EQ(date->date(), QDate(2024, 3, 15)) << c.keys;
    }
    // The German text is the dictionary's.
    LoadDictionary(-1, QStringLiteral(TNK_DATA_SOURCE_DIR "/TARNWIK5.MLD"));
    boxes.clear();
    tnk::test::TypeInto(date, "31062024");
    KeyClick(date, Qt::Key_Tab);
    EXPECT_EQ(boxTexts(), QStringList{"'31.06.2024' ist kein gültiges Datum"});
    UnloadDictionary();
    // A date that is one is taken, and Tab moves on.
    boxes.clear();
    tnk::test::TypeAndLeave(date, "30062024");
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join(" | ").toStdString();
    EXPECT_EQ(stored(), QDate(2024, 6, 30));
    tnk::dataset::DateTypingEnvironment() = {};
}

TEST_F(QsoEditWindow, TheRunningEndTimeStaysReadOnlyAsTheClockTicks)
{
    ASSERT_TRUE(OpenQSOEntryWindow(QString()));
    TQSOEdit *window = QSOEditWindow();
    tnk::test::TypeAndLeave(Control<QLineEdit>(window, "LCallEdit"), "DL1ABC");
    auto *end = Control<QTimeEdit>(window, "LEndEdit");
    ASSERT_TRUE(window->Entry().LogBook().IsEditing());
    EXPECT_TRUE(end->isReadOnly());
    for (int tick = 0; tick < 3; ++tick) {
        window->Entry().Tick();
        EXPECT_TRUE(end->isReadOnly()) << "after tick " << tick;
    }
    EXPECT_FALSE(window->Entry().LogBook().FieldByName("L_DURATION").IsNull());
}

TEST_F(QsoEditWindow, AQSLActionTypedAndLeftWithTabIsStored)
{
    // The action list as the QSL rules keep it.
    QStringList actions{"NONE"};
    QsoEntryServices().QSLActionNames = [&actions] { return actions; };
    QsoEntryServices().AddQSLAction = [&actions](const QString &a) { actions << a; };
    ASSERT_TRUE(OpenQSOEntryWindow(QString()));
    TQSOEdit *window = QSOEditWindow();
    tnk::test::TypeAndLeave(Control<QLineEdit>(window, "LCallEdit"), "DL1ABC");
    Control<QTabWidget>(window, "NoteBook")->setCurrentIndex(3);
    auto *action = Control<QComboBox>(window, "LQSLActionEdit");
    tnk::test::TypeAndLeave(action, "\x01"
                                    "BURO");
    EXPECT_EQ(window->Entry().LogBook().FieldByName("L_QSL_ACTION").AsString(), "BURO");
    EXPECT_EQ(action->currentText(), "BURO");
    // The list offers the new action at once, not only once the page is entered again.
    EXPECT_EQ(actions, QStringList({"NONE", "BURO"}));
    EXPECT_GE(action->findText("BURO"), 0);
}

TEST_F(QsoEditWindow, InEnglishTheWindowShowsNoGermanText)
{
    // The lists' layouts are kept in the test's own folder.
    tnk::grid::DBGridEnvironment().LayoutFolder = [] { return ProgramDir(); };
    LoadDictionary(0, QStringLiteral(TNK_DATA_SOURCE_DIR "/TARNWIK5.MLD"));
    ASSERT_TRUE(OpenQSOEntryWindow(QString()));
    TQSOEdit *window = QSOEditWindow();
    window->show();
    QStringList german;
    for (const QString &text : tnk::test::ShownTexts(window))
        if (tnk::test::LooksGerman(text))
            german << text;
    EXPECT_TRUE(german.isEmpty()) << german.join(" | ").toStdString();
    // "Ende" of a QSO is its time off, not the program's exit.
    QString endLabel;
    for (QFormLayout *form : window->findChildren<QFormLayout *>())
        if (auto *label = qobject_cast<QLabel *>(form->labelForField(Control<QWidget>(window, "LEndEdit"))))
            endLabel = label->text();
    EXPECT_EQ(endLabel, "Time off");
    // The lists head their columns in the user's language, also after a switch; the keys stay hidden.
    auto *list = Control<QTableView>(window, "PrevQSOGrid");
    const auto heads = [list] {
        QStringList shown;
        for (int c = 0; c < list->model()->columnCount(); ++c)
            if (!list->isColumnHidden(c))
                shown << list->model()->headerData(c, Qt::Horizontal).toString();
        return shown;
    };
    EXPECT_EQ(heads().mid(0, 8),
              QStringList({"Call", "Date", "Time", "Band", "QRG", "Mode", "QSL rcvd", "LoTW rcvd"}));
    EXPECT_TRUE(heads().contains("Note") && heads().contains("QTH locator") && heads().contains("End"));
    Dictionary()->SetLanguage(-1);
    // In German too the columns read as their fields' captions, not as the names the list gives them.
    EXPECT_EQ(heads().mid(0, 3), QStringList({"Rufzeichen", "Datum", "Zeit"}));
    EXPECT_TRUE(heads().contains("Notiz") && heads().contains("Entfernung") &&
                heads().contains("QSL erhalten"))
        << heads().join(", ").toStdString();
    for (const QString &head : heads())
        EXPECT_FALSE(head.contains(u'_') || head == "Qslr" || head == "Qth") << head.toStdString();
    UnloadDictionary();
}
