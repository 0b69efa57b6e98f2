/*
 * Operates the transceiver, rotor, CW and PSK dialogs and windows through their child widgets, and
 * checks the result in the settings, in the current controller and in what the simulated device
 * receives. Choices such as the rig or rotor type take effect as soon as they are made, so several
 * checks come before the dialog is accepted. The controllers and some program values are shared by
 * the whole process, so the settings must be written before a controller is built, and shared
 * state is put back afterwards.
 */
#include "station/station_fixture.h"

#include "core/base/program_environment.h"
#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/widgets/messages.h"
#include "platform/dde/dde.h"
#include "station/rotor_control.h"
#include "station/serial_rotors.h"
#include "station/trans_control.h"
#include "station/ui/cw_psk_dialogs.h"
#include "station/ui/rotor_dialog.h"
#include "station/ui/rotor_window.h"
#include "station/ui/transceiver_dialog.h"
#include "station/ui/transceiver_window.h"
#include "station/yaesu_driver.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>

using namespace tnk::test;
using namespace tnk::dde;

namespace {

const QString kTX = QStringLiteral("Transceiver");

template <class T> T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// Types the text as key presses.
void typeInto(QWidget *w, const QString &text)
{
    for (const QChar c : text) {
        // The key code is 0 and only the text is filled in, which is enough for a line edit to
        // insert the character. sendEvent delivers directly to the widget, wherever the focus is.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

// A rig program on DDE whose frequency item the test sets; what the logbook pokes is kept.
struct RigProgram {
    // Also stores the DDE settings and selects the DDE type, so a test must create this object
    // before the dialog or window that builds the controller.
    RigProgram()
        : server(QStringLiteral("TESTRIG")), conv(server, QStringLiteral("RIG")), qrg(conv, "FREQ"),
          mode(conv, "MODE")
    {
        // By the time PokeData arrives the item already holds the poked text, so reading it back
        // gives what the logbook sent. Both items write to one list, which therefore also shows
        // their order.
        QObject::connect(&qrg, &TDdeServerItem::PokeData, [this] { pokes << qrg.Text(); });
        QObject::connect(&mode, &TDdeServerItem::PokeData, [this] { pokes << mode.Text(); });
        TTNKINI &ini = SettingsIni();
        ini.WriteString(kTX, "TXDDEService", "TESTRIG");
        ini.WriteString(kTX, "TXDDETopic", "RIG");
        ini.WriteString(kTX, "TXDDEQRGItem", "FREQ");
        ini.WriteString(kTX, "TXDDEModeItem", "MODE");
        ini.WriteString(kTX, "Transceiver_Type", "DDE");
    }
    // The order of these members matters: the conversation is constructed with the server, and the
    // items with the conversation.
    TDdeServer server;
    TDdeServerConv conv;
    TDdeServerItem qrg, mode;
    QStringList pokes;
};

class StationDialogs : public StationTest {
protected:
    ~StationDialogs() override
    {
        // The rotor controller and the stop flag outlive a test, so both are reset here; a flag
        // left set would leave the next test with a controller that does nothing.
        FreeRotorControl();
        SetComStopped(false);
    }
};

TEST_F(StationDialogs, TransceiverTypeIsWrittenAndBuiltAtOnce)
{
    {
        TTXINIT dialog;
        auto *types = child<QComboBox>(&dialog, "TXTypeBox");
        types->setCurrentIndex(7);
        // setCurrentIndex does not emit activated, which Qt reserves for a choice by the user, so
        // the signal is emitted by hand.
        emit types->activated(7);
        EXPECT_EQ(SettingsIni().ReadString(kTX, "Transceiver_Type"), "YAESU897");
        EXPECT_NE(qobject_cast<TTXYAESU897 *>(GetTransControl(SettingsIni(), ProgramValues())), nullptr);
        EXPECT_TRUE(child<QPushButton>(&dialog, "ComPortBtn")->isVisibleTo(&dialog));

        types->setCurrentIndex(16);
        emit types->activated(16);
        // The default "x" tells an empty stored value from a missing key, which would come back as
        // "x".
        EXPECT_EQ(SettingsIni().ReadString(kTX, "Transceiver_Type", "x"), "");
        EXPECT_STREQ(GetTransControl(SettingsIni(), ProgramValues())->metaObject()->className(),
                     "TTKTransControl");
        dialog.accept();
    }
    TTXINIT again;
    // The empty type stored above comes up as DDE in a new dialog, and DDE needs no serial port
    // button.
    EXPECT_EQ(child<QComboBox>(&again, "TXTypeBox")->currentText(), "DDE");
    EXPECT_FALSE(child<QPushButton>(&again, "ComPortBtn")->isVisibleTo(&again));
}

TEST_F(StationDialogs, StopSilencesTheRigUntilStart)
{
    RigProgram program;
    // Set before Start is clicked, so that the value is there when the controller links up.
    program.qrg.SetLines({"7025000"});
    TTXINIT dialog;
    child<QPushButton>(&dialog, "StartBtn")->click();
    ASSERT_TRUE(
        ProcessUntil([] { return GetTransControl(SettingsIni(), ProgramValues())->GetQRG() == 7025000; }));
    child<QPushButton>(&dialog, "StopBtn")->click();
    // The DDE item still offers 7025000, so the 0 shows that the controller no longer reports it
    // after Stop. The second Start brings it back without the item being set again.
    EXPECT_EQ(GetTransControl(SettingsIni(), ProgramValues())->GetQRG(), 0);
    EXPECT_TRUE(GetTransControl(SettingsIni(), ProgramValues())->GetLogMode().isEmpty());
    child<QPushButton>(&dialog, "StartBtn")->click();
    EXPECT_TRUE(
        ProcessUntil([] { return GetTransControl(SettingsIni(), ProgramValues())->GetQRG() == 7025000; }));
}

TEST_F(StationDialogs, TransceiverWindowSendsATypedFrequencyOnce)
{
    RigProgram program;
    program.qrg.SetLines({"7025000"});
    program.mode.SetLines({"LSB"});
    OpenTransceiverWindow();
    QPointer<TTXForm> window = TransceiverWindow();
    ASSERT_TRUE(window);
    auto *qrg = child<QSpinBox>(window, "QRGEdit");
    // The window refreshes when it gets this message, and the DDE value arrives at some later
    // moment, so the message is repeated on each pass until the value shows.
    ProcessUntil([&] {
        tnk::messages::send(window, MsgProgramCommand, 23, 0);
        return qrg->value() == 7025000;
    });
    EXPECT_EQ(child<QLineEdit>(window, "ModeEdit")->text(), "LSB");

    window->activateWindow();
    qrg->setFocus();
    // With everything selected, the first key replaces 7025000 instead of being inserted into it.
    qrg->findChild<QLineEdit *>()->selectAll();
    typeInto(qrg->findChild<QLineEdit *>(), "14025000");
    tnk::messages::send(window, MsgProgramCommand, 23, 0); // the rig reports while the operator types
    // The separators are stripped so that only the digits count; a refresh from the rig would have
    // put 7025000 back here.
    EXPECT_EQ(qrg->findChild<QLineEdit *>()->text().remove(','), "14025000");
    child<QPushButton>(window, "SetBtn")->setFocus(); // leaving the field sends
    // Losing the focus has already sent the value, so this click must not send it again: the list
    // below holds a single entry.
    child<QPushButton>(window, "SetBtn")->click();
    EXPECT_EQ(program.pokes, QStringList{"14025000"});

    child<QPushButton>(window, "OtherBtn")->click();
    EXPECT_TRUE(window->ModeListShown());
    child<QPushButton>(window, "USBBtn")->click();
    EXPECT_FALSE(window->ModeListShown());
    // Comparing the whole list also proves that choosing a mode does not repeat the frequency.
    EXPECT_EQ(program.pokes, (QStringList{"14025000", "USB"}));
    window->close();
    // The window is deleted from the event loop rather than inside close(), so pending events must
    // run before the QPointer becomes null.
    ProcessPending();
    EXPECT_FALSE(window);
}

// The transceiver window standing on its own: Return in its frequency field presses none of its mode
// buttons (Qt would make "LSB" the default button), and Escape leaves the window open.
TEST_F(StationDialogs, ReturnAndEscapeInTheFreeTransceiverWindowPressNoButton)
{
    RigProgram program;
    OpenTransceiverWindow();
    QPointer<TTXForm> window = TransceiverWindow();
    ASSERT_TRUE(window);
    // The keys act differently inside a parent window, so the test first makes sure that this one
    // stands alone.
    ASSERT_TRUE(window->isWindow());
    QLineEdit *line = child<QSpinBox>(window, "QRGEdit")->findChild<QLineEdit *>();
    QApplication::setActiveWindow(window);
    line->setFocus();
    typeInto(line, "7");
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(line, &press);
    }
    ProcessPending();
    // Neither a mode nor the typed 7 may reach the rig.
    EXPECT_TRUE(program.pokes.isEmpty()) << program.pokes.join(", ").toStdString();
    // Escape could have closed and deleted the window, so the pointer is checked before it is
    // used.
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    window->close();
    ProcessPending();
}

TEST_F(StationDialogs, RotorDialogNoneTerminalAndSpeed)
{
    SettingsIni().WriteString("Rotor", "Rotor_Type", "YAESUGS23");
    {
        TRotorINIT dialog;
        auto *list = child<QListWidget>(&dialog, "ProgBox");
        EXPECT_EQ(list->currentRow(), 2);
        EXPECT_TRUE(child<QComboBox>(&dialog, "SpeedBox")->isVisibleTo(&dialog));
        child<QComboBox>(&dialog, "CmdBox")->setCurrentText("C");
        dialog.SendClicked();
        child<QComboBox>(&dialog, "CmdBox")->setCurrentText("S=All Stop");
        dialog.SendClicked();
        // An entry is split at "=": the part before it is the command, the rest a description
        // shown in brackets. "C" has no description, hence the empty brackets.
        EXPECT_EQ(child<QPlainTextEdit>(&dialog, "Memo1")->toPlainText(), "S -> C ()\nS -> S (All Stop)");

        list->setCurrentRow(6); // RC2800
        auto *speed = child<QComboBox>(&dialog, "DC2800Speed");
        EXPECT_TRUE(speed->isVisibleTo(&dialog));
        speed->setCurrentText("x");
        // The value is taken from the box's text, not from the index passed along: index 0 goes
        // with "x" here, which is refused and not stored.
        emit speed->activated(0);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], "Invalid Speed ! Speed must be between 1 and 9.");
        EXPECT_TRUE(SettingsIni().ReadString("RC2800Rotor", "Speed").isEmpty());
        speed->setCurrentText("5");
        emit speed->activated(4);
        EXPECT_EQ(SettingsIni().ReadString("RC2800Rotor", "Speed"), "5");

        // Changing the row is enough to store the type and replace the controller; nothing has to
        // be emitted by hand.
        list->setCurrentRow(11);
        EXPECT_EQ(SettingsIni().ReadString("Rotor", "Rotor_Type", "x"), "");
        EXPECT_STREQ(GetRotorControl(SettingsIni())->metaObject()->className(), "TTKNoRotor");
        // Rejecting does not undo the choice, as the reopened dialog shows by standing on "None".
        dialog.reject();
    }
    TRotorINIT again;
    EXPECT_EQ(child<QListWidget>(&again, "ProgBox")->currentItem()->text(), "None");
}

TEST_F(StationDialogs, RotorWindowShowsWhatTheDriverHas)
{
    SettingsIni().WriteString("Rotor", "Rotor_Type", "hy-gain DCU");
    CreateRotorControl(SettingsIni());
    auto *window = new TRotorDisplay;
    window->show();
    EXPECT_FALSE(child<QLineEdit>(window, "ElevationEdit")->isVisible());
    EXPECT_FALSE(child<QWidget>(window, "Spinner")->isVisible());

    SettingsIni().WriteString("Rotor", "Rotor_Type", "YAESUGS23");
    SettingsIni().WriteInteger("YAESUGS23", "ComPort", 7);
    CreateRotorControl(SettingsIni());
    // The window exists from the time of the previous controller; activating it makes it show the
    // elevation fields of the new one.
    window->Activate();
    EXPECT_TRUE(child<QLineEdit>(window, "ElevationEdit")->isVisible());
    EXPECT_TRUE(child<QWidget>(window, "Spinner")->isVisible());
    EXPECT_TRUE(GetRotorControl(SettingsIni())->IsConnected()); // the window started the link
    // Drops what was sent while the link started, so that the later comparison sees only the turn
    // command.
    radio->Take();
    // The last argument carries the bearing, which the window puts into the azimuth field.
    tnk::messages::send(window, MsgProgramCommand, 21, 123);
    EXPECT_EQ(child<QLineEdit>(window, "AzimuthEdit")->text(), "123");
    child<QLineEdit>(window, "AzimuthEdit")->setText("45");
    child<QLineEdit>(window, "ElevationEdit")->setText("10");
    child<QPushButton>(window, "Button1")->click();
    // Both angles are padded to three digits: 45 becomes 045 and 10 becomes 010.
    EXPECT_EQ(radio->Take(), "W045 010\r");

    const QString folder = QStringLiteral(TNK_TEST_BINARY_DIR) + "/station";
    QDir().mkpath(folder);
    const QString png = folder + "/rotor_window.png";
    EXPECT_TRUE(window->grab().save(png));
    EXPECT_GT(QFileInfo(png).size(), 500);
    delete window;
}

TEST_F(StationDialogs, CWGetFolderGetsTheExchangeKeysBeforeTheMemoLoads)
{
    const QString folder = home.path() + "/CWGet";
    QDir().mkpath(folder);
    // The program file has to exist, since a folder without the expected program is refused, as
    // the last part of this test shows.
    home.writeFile("CWGet/cwget.exe", "x");
    home.writeFile("CWGet/CWGET.INI", "[Main]\r\nSpeed=20\r\n");
    {
        TCWINIT dialog(1);
        EXPECT_TRUE(dialog.CurrentDir().isEmpty()); // not under the program folder: nothing yet
        dialog.SetFolder(folder);
        EXPECT_EQ(dialog.CurrentDir(), folder + "/");
        const QString memo = child<QPlainTextEdit>(&dialog, "Memo")->toPlainText();
        EXPECT_TRUE(memo.contains("Speed=20"));
        // These keys were not in the file written above. The dialog adds them before it fills the
        // memo, so they do not count as a change by the operator and Modified() stays false.
        EXPECT_TRUE(memo.contains("ExternIniFile=" + ProgramDir() + "TNK_CWTYPE.INI"));
        EXPECT_TRUE(memo.contains("ExportIniSection=QSO"));
        EXPECT_TRUE(memo.contains("ExternIniSection=TNKQSO"));
        EXPECT_FALSE(dialog.Modified());

        child<QPlainTextEdit>(&dialog, "Memo")->appendPlainText("Extra=1");
        boxes.clear();
        // The operator cancels the question: the dialog still closes and nothing is saved.
        TDialogHookScope cancel([this](const TMessageBoxRequest &r) {
            boxes.push_back(r.text);
            return TMsgBox::Cancel;
        });
        dialog.accept();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(boxes[0].contains("CWGET.INI was modified !"));
        EXPECT_FALSE(dialog.isVisible());
    }
    EXPECT_FALSE(home.readFile("CWGet/CWGET.INI").contains("Extra=1"));
    // Cancelling drops only the edited text; the chosen folder is stored all the same.
    EXPECT_EQ(SettingsIni().ReadString("CWGET", "CWDIR"), folder + "/");

    TCWINIT wrong(3);
    wrong.SetFolder(folder);
    EXPECT_TRUE(wrong.CurrentDir().isEmpty());
    // The folder holds only cwget.exe, so this dialog refuses it with a message, leaves CurrentDir
    // empty and starts browsing from the program folder.
    EXPECT_TRUE(boxes.back().contains("does not contain CWTYPE.EXE!"));
    EXPECT_EQ(wrong.StartFolder(), ProgramDir());
}

TEST_F(StationDialogs, PSKDialogFromTheMixWItemShowsOnlyMixWOptions)
{
    // The mode is a shared value that the dialog reads and sets back to 0, so it must be set
    // before the dialog is created and serves for one opening only.
    PSKDialogMode() = 2;
    TPSKSelectDialog dialog;
    dialog.show();
    EXPECT_EQ(dialog.Program(), "MixW");
    EXPECT_FALSE(child<QWidget>(&dialog, "ProgramButtons")->isVisible());
    EXPECT_TRUE(child<QWidget>(&dialog, "OptionsPanel")->isVisible());
    EXPECT_FALSE(child<QCheckBox>(&dialog, "SetCallBox")->isVisible());
    EXPECT_FALSE(child<QCheckBox>(&dialog, "SetNameBox")->isVisible());
    EXPECT_TRUE(child<QCheckBox>(&dialog, "GetTXBox")->isVisible());
    EXPECT_EQ(PSKDialogMode(), 0);

    child<QCheckBox>(&dialog, "WarnBox")->setChecked(false);
    // The check box writes through to the program values and the settings at once, while the
    // program choice and path are checked only after accept().
    EXPECT_FALSE(ProgramValues().PSKExchange.WarnforCall);
    EXPECT_EQ(SettingsIni().ReadString("MixW", "WarnforCall"), "0");
    child<QLineEdit>(&dialog, "PathEdit")->setText("/opt/mixw/MixW2.exe");
    dialog.accept();
    EXPECT_EQ(SettingsIni().ReadString("COMMON", "PSK"), "MixW");
    EXPECT_EQ(SettingsIni().ReadString("MixW", "PogramPath"), "/opt/mixw/MixW2.exe");
    EXPECT_EQ(PSKProgramName(), "MixW");
    // These values belong to the whole process and would otherwise carry over into later tests.
    ProgramValues().PSKExchange = TPSKExchange();
    PSKProgramName().clear();
}

} // namespace
