#include "core/widgets/memo_dialog.h"
#include "support/widget_probe.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {

TEST(MemoDialog, ShowsTheLinesAndKeepsThemAsTheyAre)
{
    TMemoDlg dialog;
    dialog.SetLines({"Line one", "", "Line three with \"quotes\" & <tags>"});
    QTextEdit *memo = tnk::test::control<QTextEdit>(&dialog, "Memo");
    ASSERT_TRUE(memo);
    // Plain text: marks that would be rich text show as they are written.
    EXPECT_EQ(memo->toPlainText(), "Line one\n\nLine three with \"quotes\" & <tags>");
    // A note is read, not edited.
    memo->setFocus();
    QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
    QCoreApplication::sendEvent(memo, &key);
    EXPECT_EQ(dialog.Lines(), QStringList({"Line one", "", "Line three with \"quotes\" & <tags>"}));
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

} // namespace
