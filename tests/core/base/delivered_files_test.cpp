/*
 * Checks how a program folder is filled: delivered files are copied in where they are missing, and
 * an older settings file is taken over under the current name. The sources and the target are
 * temporary folders, so the tests compare names and bytes directly. In both tests a file already
 * in the target folder wins over whatever would be copied.
 */
#include "core/base/delivered_files.h"
#include "core/base/program_environment.h"
#include "core/base/settings_file.h"
#include "support/test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using tnk::test::TempHome;

TEST(DeliveredFiles, MissingFilesAreCopiedAndTheOperatorsOwnAreKept)
{
    TempHome home;
    QTemporaryDir generated, source;
    // Creates the folders first, since QFile::open does not. An ASSERT that fails in here leaves
    // the lambda only, not the test.
    auto put = [](const QTemporaryDir &dir, const QString &name, const QByteArray &bytes) {
        const QString path = dir.filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    // The same name lies in both sources with different content, which shows that the folder
    // listed first wins.
    put(generated, "TNKCTRY.MDB", "generated country database");
    put(source, "TNKCTRY.MDB", "older copy in the source tree");
    put(source, "TARNWIK5.MLD", "dictionary");
    put(source, "help/Features/index.htm", "<html/>");
    put(source, "CMakeLists.txt", "build file");
    put(source, ".hidden/x", "not delivered");
    home.writeFile("TARNWIK5.MLD", "the operator's own dictionary");

    QStringList failed;
    const QStringList copied = CopyMissingDeliveredFiles({generated.path(), source.path()}, &failed);
    EXPECT_EQ(failed, QStringList());
    // Sorted so that the check does not depend on the copying order; upper case sorts before lower
    // case, hence TNKCTRY before help. TARNWIK5.MLD is absent because the operator's file was
    // there already.
    QStringList sorted = copied;
    sorted.sort();
    EXPECT_EQ(sorted, (QStringList{"TNKCTRY.MDB", "help/Features/index.htm"}));
    EXPECT_EQ(home.readFile("TNKCTRY.MDB"), "generated country database");
    EXPECT_EQ(home.readFile("TARNWIK5.MLD"), "the operator's own dictionary");
    EXPECT_EQ(home.readFile("help/Features/index.htm"), "<html/>");
    EXPECT_FALSE(QFileInfo::exists(home.file("CMakeLists.txt")));
    EXPECT_FALSE(QFileInfo::exists(home.file(".hidden/x")));

    // Nothing is copied twice.
    EXPECT_EQ(CopyMissingDeliveredFiles({generated.path(), source.path()}), QStringList());
}

TEST(DeliveredFiles, PreparingTheFolderTakesOverTheOlderSettingsFile)
{
    TempHome home;
    // Moves the program folder to a subfolder in which nothing but the older settings file exists.
    qputenv("TARNWICK_HOME", home.file("fresh").toUtf8()); // restored by TempHome
    const QByteArray older = "[COMMON]\r\nLanguage=3\r\n";
    home.writeFile("fresh/TARNWICK.INI", older);
    ASSERT_TRUE(PrepareProgramFolder());
    EXPECT_TRUE(QFileInfo(home.file("fresh/INI")).isDir());
    // The copy is exact, CR LF line ends included, and the older file stays where it was.
    EXPECT_EQ(home.readFile("fresh/TARNWIK5.INI"), older);
    EXPECT_EQ(home.readFile("fresh/TARNWICK.INI"), older);
    // The settings object may still belong to another folder or file state, so it is dropped
    // before the taken-over value is read.
    ResetSettingsIni();
    EXPECT_EQ(SettingsIni().ReadInteger("COMMON", "Language", -1), 3);
    ResetSettingsIni();

    // Once there, the current file is never replaced by the older one.
    home.writeFile("fresh/TARNWIK5.INI", "[COMMON]\r\nLanguage=1\r\n");
    // False means that nothing was copied, because TARNWIK5.INI exists.
    EXPECT_FALSE(CopyOlderSettingsFile());
    EXPECT_EQ(home.readFile("fresh/TARNWIK5.INI"), "[COMMON]\r\nLanguage=1\r\n");
}
