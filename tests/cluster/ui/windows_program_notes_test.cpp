// The packet dialog's word on the Windows programs it offers: which entries Linux cannot reach.

#include "spot_window_fixture.h"

#include "cluster/ui/packet_settings_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QTabWidget>

using namespace tnk::test;

namespace {

QString shown(QWidget *dialog, const char *name)
{
    auto *label = dialog->findChild<QLabel *>(QString::fromLatin1(name));
    EXPECT_NE(label, nullptr) << name;
    if (!label || !label->isVisible())
        return QString();
    QApplication::processEvents(); // the layout makes room on its posted request
    EXPECT_GE(label->height(), label->heightForWidth(label->width())) << "the note is cut";
    EXPECT_GT(label->height(), 0);
    return label->text();
}

TEST_F(SpotWindowTest, PacketProgramsLinuxCannotReach)
{
    struct Case {
        int row;
        const char *program; // null: reached here (the generic DDE link, the engine over TCP/IP)
    };
    const Case cases[] = {{0, "WinPR"}, {1, "WinPack"}, {2, nullptr}, {3, nullptr}, {4, "DX-Telnet"}, {5, nullptr}};
    TWINPRInit dialog(false);
    dialog.show();
    auto *list = dialog.findChild<QListWidget *>(QStringLiteral("progBox"));
    ASSERT_NE(list, nullptr);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.row);
        list->setCurrentRow(c.row);
        const QString expected =
            c.program ? QString::fromLatin1(c.program) +
                            QStringLiteral(" ist ein Windows-Programm: unter Linux kann TARNWICK keine "
                                           "Verbindung zu ihm herstellen.")
                      : QString();
        EXPECT_EQ(shown(&dialog, "WindowsProgramNote"), expected);
    }

    // the engine's own library is the one way to it that is missing
    auto *tabs = dialog.findChild<QTabWidget *>(QStringLiteral("Notebook"));
    ASSERT_NE(tabs, nullptr);
    tabs->setCurrentWidget(dialog.findChild<QWidget *>(QStringLiteral("EnginePage")));
    auto *tcp = dialog.findChild<QCheckBox *>(QStringLiteral("TCPIPCheckBox"));
    ASSERT_NE(tcp, nullptr);
    tcp->setChecked(true);
    EXPECT_EQ(shown(&dialog, "EngineLibraryNote"), QString());
    tcp->setChecked(false);
    EXPECT_EQ(shown(&dialog, "EngineLibraryNote"),
              "Die Windows-Bibliothek der Packet-Engine gibt es unter Linux nicht: TARNWICK erreicht die Engine "
              "nur über TCP/IP.");
    tcp->setChecked(true);
    dialog.reject();
}

} // namespace
