#include "platform/shell/desktop_open.h"

#include "support/test_support.h"

#include <QDir>
#include <QList>
#include <gtest/gtest.h>

namespace {

struct RecordingOpener {
    QList<QUrl> opened;
    bool answer = true;
    RecordingOpener()
    {
        tnk::shell::setUrlOpener([this](const QUrl &u) {
            opened << u;
            return answer;
        });
    }
    ~RecordingOpener() { tnk::shell::setUrlOpener({}); }
};

TEST(DesktopOpen, ExistingFileOpensAsFileUrl)
{
    tnk::test::TempHome home;
    home.writeFile("my log.adi", "x");
    RecordingOpener rec;
    EXPECT_TRUE(tnk::shell::openDocument(home.file("my log.adi")));
    ASSERT_EQ(rec.opened.size(), 1);
    EXPECT_TRUE(rec.opened[0].isLocalFile());
    EXPECT_EQ(rec.opened[0].toLocalFile(), home.file("my log.adi"));

    // A name relative to the current folder.
    const QString previous = QDir::currentPath();
    QDir::setCurrent(home.path());
    EXPECT_TRUE(tnk::shell::openDocument("my log.adi"));
    QDir::setCurrent(previous);
    ASSERT_EQ(rec.opened.size(), 2);
    EXPECT_EQ(rec.opened[1].toLocalFile(), home.file("my log.adi"));
}

TEST(DesktopOpen, MissingFileAndEmptyTextFailWithoutReachingTheDesktop)
{
    tnk::test::TempHome home;
    RecordingOpener rec;
    EXPECT_FALSE(tnk::shell::openDocument(home.file("nothing.pdf")));
    EXPECT_FALSE(tnk::shell::openDocument(QString()));
    EXPECT_TRUE(rec.opened.isEmpty());
}

TEST(DesktopOpen, AddressesGoToTheDesktopAndItsRefusalIsReported)
{
    RecordingOpener rec;
    EXPECT_TRUE(tnk::shell::openDocument("https://www.example.org/qsl?call=DL1ABC"));
    EXPECT_TRUE(tnk::shell::openDocument("www.example.org"));
    ASSERT_EQ(rec.opened.size(), 2);
    EXPECT_EQ(rec.opened[0].toString(), "https://www.example.org/qsl?call=DL1ABC");
    EXPECT_EQ(rec.opened[1].host(), "www.example.org");
    rec.answer = false;
    EXPECT_FALSE(tnk::shell::openDocument("https://www.example.org"));
}

} // namespace
