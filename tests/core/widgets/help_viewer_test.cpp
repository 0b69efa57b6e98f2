#include "core/fixtures/shell_fixture.h"

#include "core/base/program_environment.h"
#include "core/shell/main_window.h"
#include "core/widgets/help_viewer.h"

#include <QTextBrowser>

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
