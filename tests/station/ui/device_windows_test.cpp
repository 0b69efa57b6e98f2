// The transceiver and rotor windows inside the main window, opened through its menu, against a rig
// and a rotor simulated on a pseudo-terminal: what the operator types and clicks, and the commands
// the device receives.

#include "station/station_fixture.h"

#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/shell/main_window.h"
#include "station/rotor_control.h"
#include "station/trans_control.h"
#include "station/ui/rotor_window.h"
#include "station/ui/station_services.h"
#include "station/ui/transceiver_window.h"
#include "support/widget_probe.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

using namespace tnk::test;

namespace {

// The ICOM frames "FE FE 58 E0 <command> <data> FD" the radio at 58 received, as "<command> <data>".
QStringList framesToRig(const QByteArray &bytes)
{
    QStringList frames;
    const QByteArray head = Hex("FE FE 58 E0");
    for (const QByteArray &part : bytes.split(char(0xFD)))
        if (part.startsWith(head))
            frames << QString::fromLatin1(part.mid(head.size()).toHex(' ').toUpper());
    return frames;
}

// A frequency as the rig reports it (command 03, or 00 for a turn of its dial), in BCD.
QByteArray rigReport(int command, const char *bcd)
{
    return Hex("FE FE E0 58") + char(command) + Hex(bcd) + char(0xFD);
}

class DeviceWindows : public StationTest {
protected:
    DeviceWindows()
    {
        // The station's services as the program registers them: the menu's seams, and the rig's and
        // the rotor's reports carried to the windows.
        static const bool registered = (RegisterStationServices(), true);
        Q_UNUSED(registered);
        main = std::make_unique<TMainForm>();
        main->Initialized = true;
        main->show();
        activateMain();
    }
    // The operator is back in the main window (after a dialog closed, say).
    void activateMain()
    {
        main->activateWindow();
        QApplication::setActiveWindow(main.get());
    }
    ~DeviceWindows() override
    {
        main.reset();
        ProcessPending();
        FreeRotorControl();
    }
    void choose(const char *item)
    {
        QAction *action = main->MenuAction(QString::fromLatin1(item));
        ASSERT_NE(action, nullptr) << item;
        action->trigger();
        ProcessPending();
    }
    // Into the field as Tab brings the operator there, the keys typed (the field's text selected).
    static void enter(QWidget *field)
    {
        field->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(field->hasFocus());
    }
    static void leaveWithTab(QWidget *field)
    {
        KeyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_FALSE(field->hasFocus());
    }
    // As the mouse clicks: the focus moves, then the button is pressed.
    static void clickButton(QPushButton *button) { QTest::mouseClick(button, Qt::LeftButton); }

    std::unique_ptr<TMainForm> main;
};

TEST_F(DeviceWindows, ATypedFrequencyIsSentOnceAndTheRigsReportsShowAgain)
{
    TTNKINI &ini = SettingsIni();
    ini.WriteString("Transceiver", "Transceiver_Type", "ICOM");
    ini.WriteBool("Transceiver", "ScanforTXAddr", false);
    ini.WriteInteger("TX-ICOM", "ComPort", 7);
    ini.WriteInteger("TX-ICOM", "ICOM-Addr", 0x58);

    choose("TransceiverInterface1");
    QPointer<TTXForm> window = TransceiverWindow();
    ASSERT_TRUE(window);
    auto *qrg = control<QSpinBox>(window, "QRGEdit");
    const auto shown = [qrg] { return qrg->text().remove(u','); };
    EXPECT_EQ(framesToRig(radio->Take()), QStringList{"03"}); // the window started the link
    radio->Write(rigReport(0x03, "00 30 06 07 00"));
    ASSERT_TRUE(ProcessUntil([&] { return shown() == "7063000"; })) << shown().toStdString();

    // typed and left with Tab: sent once; the rig's report while typing does not overwrite it
    enter(qrg);
    KeyClicks(QApplication::focusWidget(), "705");
    radio->Write(rigReport(0x00, "00 60 06 07 00"));
    ProcessUntil([] { return false; }, 100);
    KeyClicks(QApplication::focusWidget(), "0000");
    EXPECT_EQ(shown(), "7050000");
    radio->Take();
    leaveWithTab(qrg);
    ProcessUntil([] { return false; }, 100);
    QStringList sent = framesToRig(radio->Take());
    EXPECT_EQ(sent.count("00 00 00 05 07 00"), 1) << sent.join('|').toStdString();
    EXPECT_EQ(sent.filter(QRegularExpression("^00 ")).size(), 1) << sent.join('|').toStdString();

    // the dial turned afterwards: the window follows, and "Set" retunes nothing to an old value
    radio->Write(rigReport(0x00, "00 60 06 07 00"));
    ASSERT_TRUE(ProcessUntil([&] { return shown() == "7066000"; })) << shown().toStdString();
    clickButton(control<QPushButton>(window, "SetBtn"));
    ProcessUntil([] { return false; }, 100);
    sent = framesToRig(radio->Take());
    EXPECT_TRUE(sent.filter(QRegularExpression("^00 ")).isEmpty()) << sent.join('|').toStdString();

    // typed, then "Set" clicked: the shown value, once
    enter(qrg);
    KeyClicks(QApplication::focusWidget(), "14025000");
    clickButton(control<QPushButton>(window, "SetBtn"));
    ProcessUntil([] { return false; }, 100);
    sent = framesToRig(radio->Take());
    EXPECT_EQ(sent.filter(QRegularExpression("^00 ")), QStringList{"00 00 50 02 14 00"})
        << sent.join('|').toStdString();
    EXPECT_FALSE(window->Editing());

    const QString folder = QStringLiteral(TNK_TEST_BINARY_DIR) + "/station";
    QDir().mkpath(folder);
    EXPECT_TRUE(main->grab().save(folder + "/transceiver_window.png"));
}

TEST_F(DeviceWindows, TheRotorWindowShowsAndSendsTheWholeElevationAndTakesANewController)
{
    TTNKINI &ini = SettingsIni();
    ini.WriteString("Rotor", "Rotor_Type", "YAESUGS23");
    ini.WriteInteger("YAESUGS23", "ComPort", 7);
    ini.WriteInteger("HyGainDCU", "ComPort", 7);

    choose("RotorInterfaceviewmnu");
    QPointer<TRotorDisplay> window = RotorDisplay();
    ASSERT_TRUE(window);
    auto *azimuth = control<QLineEdit>(window, "AzimuthEdit");
    auto *elevation = control<QLineEdit>(window, "ElevationEdit");
    auto *turn = control<QPushButton>(window, "Button1");
    EXPECT_TRUE(radio->Take().endsWith("C2\r")); // the window started the link and asks the position

    radio->Write("+0123+0045\r");
    ASSERT_TRUE(ProcessUntil([&] { return azimuth->text() == "123" && !elevation->text().isEmpty(); }));
    EXPECT_EQ(elevation->text(), "0045");
    clickButton(turn);
    EXPECT_EQ(radio->Take(), "W123 045\r");

    // In the settings dialog the operator clicks another interface and leaves with Escape; then
    // the same once more back to the GS-232.
    QString picked;
    const auto pickAndEscape = [&](const char *item) {
        picked = QString::fromLatin1(item);
        dialogs = 0;
        choose("RotorInterfacemnu");
        EXPECT_EQ(dialogs, 1);
        activateMain();
    };
    hooks.reset();
    hooks = std::make_unique<TDialogHookScope>(
        [this](const TMessageBoxRequest &r) {
            boxes.push_back(r.text);
            return TMsgBox::Ok;
        },
        [this, &picked](QDialog &dialog) {
            ++dialogs;
            dialog.show();
            dialog.activateWindow();
            QApplication::setActiveWindow(&dialog);
            auto *list = control<QListWidget>(&dialog, "ProgBox");
            const auto items = list->findItems(picked, Qt::MatchExactly);
            EXPECT_EQ(items.size(), 1);
            if (items.size() == 1) {
                list->scrollToItem(items[0]);
                MouseClick(list->viewport(), list->visualItemRect(items[0]).center());
            }
            list->setFocus();
            KeyClick(QApplication::focusWidget(), Qt::Key_Escape);
            ProcessPending();
            EXPECT_FALSE(dialog.isVisible());
            return dialog.result();
        });

    pickAndEscape("hy-gain DCU-1 Pathfinder");
    EXPECT_EQ(SettingsIni().ReadString("Rotor", "Rotor_Type"), "hy-gain DCU");
    EXPECT_FALSE(elevation->isVisibleTo(window));
    EXPECT_FALSE(control<QWidget>(window, "Spinner")->isVisibleTo(window));
    EXPECT_TRUE(GetRotorControl(SettingsIni())->IsConnected());
    radio->Take();
    TypeAndLeave(azimuth, "\b\b\b\b200");
    clickButton(turn);
    EXPECT_TRUE(radio->Take().contains("AP1200;")) << "the new controller turns the antenna";

    pickAndEscape("YAESU GS23 oder baugleich");
    EXPECT_TRUE(elevation->isVisibleTo(window));
    EXPECT_TRUE(GetRotorControl(SettingsIni())->IsConnected());
    EXPECT_TRUE(radio->Take().endsWith("C2\r"));
    radio->Write("+0200+0090\r");
    ASSERT_TRUE(ProcessUntil([&] { return elevation->text() == "0090"; })) << elevation->text().toStdString();
    clickButton(turn);
    EXPECT_EQ(radio->Take(), "W200 090\r");

    // The link dropped while another window was in front: clicking into the rotor window again
    // restarts it, as its activation does.
    choose("TransceiverInterface1");
    GetRotorControl(SettingsIni())->Disconnect();
    QTest::mouseClick(elevation, Qt::LeftButton);
    EXPECT_TRUE(GetRotorControl(SettingsIni())->IsConnected());
    EXPECT_TRUE(radio->Take().endsWith("C2\r"));

    const QString folder = QStringLiteral(TNK_TEST_BINARY_DIR) + "/station";
    QDir().mkpath(folder);
    EXPECT_TRUE(main->grab().save(folder + "/rotor_window_in_main.png"));
}

} // namespace
