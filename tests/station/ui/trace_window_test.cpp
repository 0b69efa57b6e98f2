/*
 * Drives the trace window through the free trace functions and checks it against two files in the
 * test's home directory. The first traced line creates the window, and further lines reach the
 * view, the log and the running file TNKTrace.txt. The view's present content goes to
 * TNKTrace_saved.txt, by the save button or on closing. Closing takes away the window and the
 * log's lines together, so the next traced line starts afresh.
 */
#include "station/station_fixture.h"

#include "station/trace_log.h"
#include "station/ui/trace_window.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace tnk::test;

namespace {

class TraceWindowTest : public StationTest {
protected:
    TraceWindowTest() { ConnectTraceWindow(); }
    // The window is reached through a global accessor, so one that a test leaves open would carry
    // over into the next test. Deleting null does nothing.
    ~TraceWindowTest() override { delete TraceWindow(); }
    // Deferred deletes wait for an event loop, which these tests do not run. Sending them by hand
    // destroys the closed window before the next check.
    static void deleteClosed() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    template <class T> T *control(const char *name)
    {
        T *c = TraceWindow() ? TraceWindow()->findChild<T *>(name) : nullptr;
        // A fatal assertion needs a function that returns void, so a missing control is reported
        // by an expectation.
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // The shown lines without their time stamps ("hh.mm.ss.zzz: ").
    QStringList shown()
    {
        QStringList lines = control<QPlainTextEdit>("TraceMemo")->toPlainText().split('\n');
        for (QString &l : lines)
            l = l.mid(14);
        return lines;
    }
};

} // namespace

TEST_F(TraceWindowTest, ComesWithTheFirstLineClearsSavesAndGoesWithItsLines)
{
    EXPECT_EQ(TraceWindow(), nullptr);
    TraceHex("Send = ", Hex("FE FE 58 E0 03 FD"));
    ASSERT_NE(TraceWindow(), nullptr);
    EXPECT_EQ(shown(), QStringList({"Trace Started", "Send =  FEFE58E003FD"}));

    control<QPushButton>("ClearButton")->click();
    EXPECT_EQ(control<QPlainTextEdit>("TraceMemo")->toPlainText(), "");
    TraceLine("Recv. = FEFEE05803FD");
    EXPECT_EQ(shown(), QStringList({"Recv. = FEFEE05803FD"}));

    control<QPushButton>("SaveButton")->click();
    EXPECT_TRUE(home.readFile("TNKTrace_saved.txt").endsWith(": Recv. = FEFEE05803FD\n"));
    // the running file keeps every line, cleared or not
    const QByteArray running = home.readFile("TNKTrace.txt");
    EXPECT_TRUE(running.contains("Send =  FEFE58E003FD\n") && running.contains("Recv. = FEFEE05803FD\n"));

    // closing saves what is shown, then the window and its lines are gone
    TraceLine("ICOM Trace Start");
    TraceWindow()->close();
    deleteClosed();
    EXPECT_EQ(TraceWindow(), nullptr);
    EXPECT_FALSE(TraceLog().IsOpen());
    EXPECT_TRUE(TraceLog().Lines().isEmpty());
    const QList<QByteArray> saved = home.readFile("TNKTrace_saved.txt").split('\n');
    // Two lines that each end in a line feed split into three parts, the last one empty. The count
    // also shows that closing replaced what the button had saved instead of appending to it.
    ASSERT_EQ(saved.size(), 3);
    EXPECT_TRUE(saved[0].endsWith("Recv. = FEFEE05803FD") && saved[1].endsWith("ICOM Trace Start"));

    // the next line brings a new window that starts afresh
    TraceLine("Send: 0000000210");
    ASSERT_NE(TraceWindow(), nullptr);
    EXPECT_EQ(shown(), QStringList({"Trace Started", "Send: 0000000210"}));
}

TEST_F(TraceWindowTest, ProgramEndClosesTheWindowAndSaves)
{
    TraceLine("TXYaesu Trace Start");
    ASSERT_NE(TraceWindow(), nullptr);
    CloseTraceWindow();
    deleteClosed();
    EXPECT_EQ(TraceWindow(), nullptr);
    EXPECT_FALSE(TraceLog().IsOpen());
    EXPECT_TRUE(home.readFile("TNKTrace_saved.txt").contains("TXYaesu Trace Start"));
}

TEST_F(TraceWindowTest, ALongTraceKeepsTheNewestLinesShownAndEveryLineInTheFile)
{
    // With 500 lines over the limit the numbers run from 0 to 10499 and the log keeps 500 to
    // 10499. The literal 10499 below fits only a limit of 10000.
    const qsizetype total = TTraceLog::kMaxTraceLines + 500;
    for (qsizetype i = 0; i < total; ++i)
        TraceLine(QStringLiteral("line %1").arg(i));
    const TTraceLog &log = TraceLog();
    ASSERT_EQ(log.Lines().size(), TTraceLog::kMaxTraceLines);
    EXPECT_TRUE(log.Lines().last().endsWith(QStringLiteral("line %1").arg(total - 1)));
    EXPECT_TRUE(log.Lines().first().endsWith(QStringLiteral("line %1").arg(total - TTraceLog::kMaxTraceLines)));
    const QStringList lines = shown();
    ASSERT_EQ(lines.size(), TTraceLog::kMaxTraceLines);
    EXPECT_EQ(lines.last(), QStringLiteral("line %1").arg(total - 1));
    const QByteArray running = home.readFile("TNKTrace.txt");
    EXPECT_TRUE(running.contains(": line 0\n") && running.contains(": line 10499\n"));
}
