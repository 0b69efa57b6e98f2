#include "core/fixtures/shell_fixture.h"

#include "core/base/program_environment.h"
#include "core/shell/main_window.h"
#include "core/widgets/help_viewer.h"

#include <QApplication>
#include <QDialog>
#include <QMouseEvent>
#include <QtCore/qtestsupport_core.h>
#include <QtGui/qtestsupport_gui.h>
#include <QTextBrowser>
#include <QTextCursor>
#include <QWindow>

namespace {
struct ViewerRecorder : THtmlHelpViewer::Display {
    QList<QUrl> *pages;
    int *closes;
    ViewerRecorder(QList<QUrl> *p, int *c) : pages(p), closes(c) {}
    void ShowPage(const QUrl &page, const QString &) override { *pages << page; }
    void CloseAll() override { ++*closes; }
};
} // namespace

class HelpViewer : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        home->writeFile(QStringLiteral("help/contents.htm"), "<a href='Overview/Introduction.htm'>x</a>");
        home->writeFile(QStringLiteral("help/Overview/Introduction.htm"),
                        "<a href='../contents.htm'>c</a> <a href='https://example.org/'>w</a>"
                        " <a href='file:///etc/passwd'>f</a>");
        home->writeFile(QStringLiteral("help/contexts.txt"), "120=Overview/Introduction.htm\n");
        viewer.SetHelpFile(home->file(QStringLiteral("help")));
        viewer.SetDisplay(std::make_unique<ViewerRecorder>(&pages, &closes));
    }
    THtmlHelpViewer viewer;
    QList<QUrl> pages;
    int closes = 0;
};

TEST_F(HelpViewer, TopicsContextsAndContents)
{
    viewer.DisplayTopic(QStringLiteral("Overview/Introduction.htm"));
    viewer.DisplayHelpByContext(120, QString()); // an empty file name uses the viewer's help
    viewer.DisplayHelpByContext(7, QString());   // not listed: the contents
    viewer.DisplayTopic(QStringLiteral("../../etc/passwd"));
    const QUrl intro = QUrl::fromLocalFile(home->file(QStringLiteral("help/Overview/Introduction.htm")));
    EXPECT_EQ(pages, (QList<QUrl>{intro, intro,
                                  QUrl::fromLocalFile(home->file(QStringLiteral("help/contents.htm")))}));
    EXPECT_EQ(viewer.TopicUrl(QStringLiteral("Overview/Introduction.htm#top")).fragment(),
              QStringLiteral("top"));
}

TEST_F(HelpViewer, CloseAllOnlyAfterAWindowWasOpened)
{
    viewer.ShutDown();
    EXPECT_EQ(closes, 0);
    viewer.DisplayTopic(QStringLiteral("Overview/Introduction.htm"));
    viewer.ShutDown();
    EXPECT_EQ(closes, 1);
}

TEST_F(HelpViewer, HelpWindowFollowsHelpLinksAndHandsOnlyWebLinksOut)
{
    QList<QUrl> external;
    ExternalLinkOpener() = [&](const QUrl &u) { return external << u, true; };
    THelpWindow window;
    window.ShowPage(QUrl::fromLocalFile(home->file(QStringLiteral("help/Overview/Introduction.htm"))),
                    home->file(QStringLiteral("help")));
    window.FollowLink(QUrl(QStringLiteral("file:///etc/passwd")));
    window.FollowLink(QUrl(QStringLiteral("https://example.org/")));
    EXPECT_EQ(window.Browser()->source().fileName(), QStringLiteral("Introduction.htm"));
    window.FollowLink(QUrl(QStringLiteral("../contents.htm")));
    EXPECT_EQ(window.Browser()->source().fileName(), QStringLiteral("contents.htm"));
    EXPECT_EQ(external, QList<QUrl>{QUrl(QStringLiteral("https://example.org/"))});
    ExternalLinkOpener() = [](const QUrl &) { return false; };
}

TEST_F(HelpViewer, ShowHelpTopicReachesTheInstalledViewer)
{
    THtmlHelpViewer *installed = InstallHtmlHelpViewer();
    installed->SetHelpFile(home->file(QStringLiteral("help")));
    installed->SetDisplay(std::make_unique<ViewerRecorder>(&pages, &closes));
    ShowHelpTopic(QStringLiteral("Overview/Introduction.htm"));
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(pages[0].fileName(), QStringLiteral("Introduction.htm"));
    RemoveHtmlHelpViewer();
    ShowHelpTopic(QStringLiteral("Overview/Introduction.htm")); // no viewer: silent
    EXPECT_EQ(pages.size(), 1);
}

// The operator asks for help from a dialog that blocks the rest of the program: the help comes up
// in front of the dialog and takes clicks, and stays open after the dialog has closed.
TEST_F(HelpViewer, HelpOpenedFromAModalDialogTakesInputAndOutlivesTheDialog)
{
    home->writeFile(QStringLiteral("help/Import QSOs.htm"),
                    "<p><a href='contents.htm'>Inhalt</a></p><p>Import</p>");
    THtmlHelpViewer *installed = InstallHtmlHelpViewer();
    installed->SetHelpFile(home->file(QStringLiteral("help")));

    auto dialog = std::make_unique<QDialog>();
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog->windowHandle()));
    ASSERT_EQ(QApplication::activeModalWidget(), dialog.get());

    ShowHelpTopic(QStringLiteral("Import QSOs.htm"));
    auto *window = qobject_cast<THelpWindow *>(installed->HelpWindow());
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window->windowHandle()));
    EXPECT_TRUE(window->isWindow());
    QTextBrowser *browser = window->Browser();
    ASSERT_EQ(browser->source().fileName(), QStringLiteral("Import QSOs.htm"));
    EXPECT_FALSE(browser->toPlainText().trimmed().isEmpty());

    // A click through the window system on the page's link: a window that the dialog blocks never
    // gets it, and the page would stay.
    QTextCursor link(browser->document());
    link.movePosition(QTextCursor::NextCharacter, QTextCursor::MoveAnchor, 2);
    const QPoint inViewport = browser->cursorRect(link).center();
    const QPoint inWindow = browser->viewport()->mapTo(window, inViewport);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent click(type, inWindow, window->mapToGlobal(inWindow), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(window->windowHandle(), &click);
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return browser->source().fileName() == QLatin1String("contents.htm"); },
                                3000))
        << browser->source().toString().toStdString();

    dialog->hide();
    dialog.reset();
    ASSERT_TRUE(installed->HelpWindow());
    EXPECT_TRUE(installed->HelpWindow()->isVisible());
    EXPECT_EQ(installed->HelpWindow()->parentWidget(), nullptr);
    RemoveHtmlHelpViewer();
}
