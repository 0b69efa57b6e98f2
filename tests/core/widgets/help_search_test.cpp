#include "core/fixtures/shell_fixture.h"

#include "core/base/delivered_files.h"
#include "core/widgets/help_search.h"
#include "core/widgets/help_viewer.h"
#include "support/widget_probe.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {

struct Recorder : THtmlHelpViewer::Display {
    QList<QUrl> *pages;
    explicit Recorder(QList<QUrl> *p) : pages(p) {}
    void ShowPage(const QUrl &page, const QString &) override { *pages << page; }
    void CloseAll() override {}
};

QStringList Column(const QTreeWidget *list, int column)
{
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        texts << list->topLevelItem(i)->text(column);
    return texts;
}

QStringList Paths(const std::vector<THelpTopic> &topics)
{
    QStringList paths;
    for (const THelpTopic &t : topics)
        paths << t.Keyword + u'>' + t.Path;
    return paths;
}

class HelpSearch : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        home->writeFile(QStringLiteral("help/contents.htm"),
                        "<html><head><title>Inhalt</title></head></html>");
        home->writeFile(QStringLiteral("help/QSO Entry/QSL Manager.htm"),
                        "<head><META content=\"QSL; Manager, qsl-karte\" NAME='Keywords'>"
                        "<title>Der QSL-Manager &amp; Sie</title></head>");
        home->writeFile(
            QStringLiteral("help/Logbook/Received.html"),
            "<head><title>Erhaltene Karten</title><meta name=\"keywords\" content=\"QSL\"></head>");
        home->writeFile(QStringLiteral("help/Logbook/untitled.htm"), "<p>QSL</p>"); // text is not indexed
        home->writeFile(QStringLiteral("help/notes.txt"), "<title>QSL</title>");
        // Another language's help below this one stays out of its index.
        home->writeFile(QStringLiteral("help/English/contents.htm"), "<title>Contents</title>");
        home->writeFile(QStringLiteral("help/English/Logbook/Received.html"), "<title>QSL received</title>");
        viewer.SetHelpFile(home->file(QStringLiteral("help")));
        viewer.SetDisplay(std::make_unique<Recorder>(&pages));
    }
    THtmlHelpViewer viewer;
    QList<QUrl> pages;
};

TEST_F(HelpSearch, IndexHoldsTitlesAndKeywordsAndFindsPartialKeys)
{
    THelpIndex index;
    index.Build(viewer.HelpFile());
    EXPECT_EQ(Paths(index.Topics()),
              (QStringList{"Der QSL-Manager & Sie>QSO Entry/QSL Manager.htm",
                           "Erhaltene Karten>Logbook/Received.html", "Inhalt>contents.htm",
                           "Manager>QSO Entry/QSL Manager.htm", "QSL>QSO Entry/QSL Manager.htm",
                           "QSL>Logbook/Received.html", "qsl-karte>QSO Entry/QSL Manager.htm",
                           "untitled>Logbook/untitled.htm"}));
    const QStringList qsl{"Der QSL-Manager & Sie>QSO Entry/QSL Manager.htm", "QSL>QSO Entry/QSL Manager.htm",
                          "QSL>Logbook/Received.html", "qsl-karte>QSO Entry/QSL Manager.htm"};
    EXPECT_EQ(Paths(index.Find("QSL")), qsl);
    EXPECT_EQ(Paths(index.Find(" qs ")), qsl); // a partial key, any case
    EXPECT_EQ(index.Find("").size(), index.Topics().size());
    EXPECT_TRUE(index.Find("Funkwetter").empty());

    THelpIndex none;
    none.Build(home->file(QStringLiteral("nohelp")));
    EXPECT_TRUE(none.Topics().empty());
}

TEST_F(HelpSearch, DialogListsMatchesAndShowsTheChosenPage)
{
    THelpSearchDialog dialog(viewer, QString());
    auto *key = tnk::test::control<QLineEdit>(&dialog, "SearchEdit");
    auto *list = tnk::test::control<QTreeWidget>(&dialog, "TopicList");
    EXPECT_EQ(list->topLevelItemCount(), 8); // an empty key lists everything
    tnk::test::type(key, "QSL");
    EXPECT_EQ(Column(list, 0), (QStringList{"Der QSL-Manager & Sie", "QSL", "QSL", "qsl-karte"}));
    EXPECT_EQ(Column(list, 1), (QStringList{"Der QSL-Manager & Sie", "Der QSL-Manager & Sie",
                                            "Erhaltene Karten", "Der QSL-Manager & Sie"}));
    list->setCurrentItem(list->topLevelItem(2));
    tnk::test::control<QPushButton>(&dialog, "ShowBtn")->click();
    EXPECT_EQ(pages,
              QList<QUrl>{QUrl::fromLocalFile(home->file(QStringLiteral("help/Logbook/Received.html")))});
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    // Nothing listed, nothing shown.
    THelpSearchDialog again(viewer, "Funkwetter");
    tnk::test::control<QPushButton>(&again, "ShowBtn")->click();
    EXPECT_EQ(pages.size(), 1);
}

TEST_F(HelpSearch, DeliveredPagesAnswerTheMenusSearch)
{
    QString help;
    for (const QString &folder : DeliveredDataDirs())
        if (QDir(folder + QStringLiteral("/help")).exists())
            help = folder + QStringLiteral("/help");
    ASSERT_FALSE(help.isEmpty());
    InstallHtmlHelpViewer()->SetHelpFile(help);
    HtmlHelpViewer()->SetDisplay(std::make_unique<Recorder>(&pages));
    QStringList found;
    onModal = [&found](QDialog &d) {
        auto *list = d.findChild<QTreeWidget *>("TopicList");
        for (int i = 0; list && i < list->topLevelItemCount(); ++i)
            found << list->topLevelItem(i)->data(0, Qt::UserRole).toString();
        d.findChild<QPushButton *>("ShowBtn")->click();
        return d.result();
    };
    ShowHelpKeywordSearch("qsl");
    EXPECT_TRUE(found.contains("QSO Entry/QSL Manager.htm")) << found.join(", ").toStdString();
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages.first().toLocalFile().endsWith(found.first()));
    RemoveHtmlHelpViewer();
}

} // namespace
