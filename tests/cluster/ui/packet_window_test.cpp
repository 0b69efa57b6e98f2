// The packet monitor on an AGW link that records what it is asked to send: typed lines as frames, the
// panes' line limit, the connection status, and the refusal without the engine.

#include "spot_window_fixture.h"

#include "cluster/agw_link.h"
#include "cluster/cluster_notices.h"
#include "cluster/packet_controller.h"
#include "cluster/ui/packet_window.h"
#include "core/base/settings_file.h"
#include "core/seams/cluster_seam.h"
#include "core/widgets/window_settings.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextEdit>

using namespace tnk::test;

namespace {

class TRecordingAGW : public TPKAGW {
public:
    TRecordingAGW() : TPKAGW(SettingsIni()) {}
    void SendFrame(QChar kind, const QString &text) override { sent.emplace_back(kind, text); }
    std::vector<std::pair<QChar, QString>> sent;
};

class PacketMonitor : public SpotWindowTest {
protected:
    void SetUp() override
    {
        SpotWindowTest::SetUp();
        auto link = std::make_unique<TRecordingAGW>();
        agw = link.get();
        SetCurrentPacketController(std::move(link));
    }
    TPacketWindow *open()
    {
        ClusterSeam().OpenPacketWindow();
        Settle();
        return PacketWindow();
    }
    static QString firstLine(QTextEdit *pane) { return pane->document()->firstBlock().text(); }

    TRecordingAGW *agw = nullptr;
};

TEST_F(PacketMonitor, ATypedLineGoesOutAsTheFrameItsPrefixNames)
{
    TPacketWindow *window = open();
    ASSERT_NE(window, nullptr);
    QPlainTextEdit *input = window->Input();
    for (const char *line : {":vXX1NOD VIA XX1DG", ":xabc", "SH/DX 5", ":V", ":dbye"}) {
        input->moveCursor(QTextCursor::End);
        input->insertPlainText(QString::fromLatin1(line));
        KeyClick(input, Qt::Key_Return, "\r");
    }
    const std::vector<std::pair<QChar, QString>> expected = {
        {u'v', "XX1NOD VIA XX1DG"}, {u'D', ":xabc"}, {u'D', "SH/DX 5"}, {u'V', ""}, {u'd', "bye"}};
    EXPECT_EQ(agw->sent, expected);
    // each line went out once, the line break followed it
    EXPECT_EQ(input->blockCount(), 6);
}

TEST_F(PacketMonitor, PanesKeepTheirNewestLines)
{
    TPacketWindow *window = open();
    for (int i = 0; i <= 1000; ++i)
        emit ClusterNotices().MonitorLine(u'I', QStringLiteral("monitor %1").arg(i));
    QTextEdit *monitor = window->MonitorPane();
    EXPECT_EQ(monitor->document()->blockCount(), 1000);
    EXPECT_EQ(firstLine(monitor), "monitor 1");

    AnswerDialogs({[](QDialog &d) {
        static_cast<QInputDialog &>(d).setTextValue("50");
        return int(QDialog::Accepted);
    }});
    window->SetPKLinesClick();
    emit ClusterNotices().MonitorLine(u'I', "monitor 1001");
    EXPECT_EQ(monitor->document()->blockCount(), 50);
    EXPECT_EQ(firstLine(monitor), "monitor 952");

    // a count that is no number changes nothing
    AnswerDialogs({[](QDialog &d) {
        static_cast<QInputDialog &>(d).setTextValue("many");
        return int(QDialog::Accepted);
    }});
    window->SetPKLinesClick();
    EXPECT_EQ(window->MaxLines, 50);
    delete window;
    EXPECT_EQ(SettingsIni().ReadString("PacketWindow", "PKWindowLines"), "50");
}

TEST_F(PacketMonitor, EachKindFindsItsPane)
{
    TPacketWindow *window = open();
    const struct {
        char kind;
        const char *text;
    } lines[] = {{'D', "node"},           {'I', "heard"}, {'W', "sh/dx"},
                 {'G', "2;Port1;Port2;"}, {'c', ""},      {'U', "ui"}};
    for (const auto &l : lines)
        emit ClusterNotices().MonitorLine(QChar::fromLatin1(l.kind), QString::fromLatin1(l.text));
    EXPECT_EQ(window->ConnectedPane()->toPlainText(), "node\n:>sh/dx");
    EXPECT_EQ(window->MonitorPane()->toPlainText(), "heard\nui");
    const QTextBlock sent = window->ConnectedPane()->document()->lastBlock();
    EXPECT_EQ(sent.begin().fragment().charFormat().foreground().color(), QColor(Qt::red));

    auto *status = control<QLineEdit>(window, "ConStatus");
    EXPECT_EQ(status->text(), "Disconnected");
    agw->ConnectedCall = "XX1NOD";
    emit ClusterNotices().MonitorLine(u'Z', QString());
    EXPECT_EQ(status->text(), "XX1NOD");
}

TEST_F(PacketMonitor, WithoutTheEngineTheWindowIsRefused)
{
    FreeCurrentPacketController();
    SettingsIni().WriteString("Packet", "Packet_Type", "WinPR");
    EXPECT_EQ(open(), nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.contains("PKTENG"));
}

TEST_F(PacketMonitor, OneWindowOnlyUnderTheNameItWasOpenedWith)
{
    ClusterSeam().OpenPacketWindowNamed("Monitor2");
    TPacketWindow *window = PacketWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Settings()->Section(), "Monitor2");
    ClusterSeam().OpenPacketWindow();
    EXPECT_EQ(PacketWindow(), window);
}

} // namespace
