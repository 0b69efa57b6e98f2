/*
 * Checks how a Windows DLL name becomes a shared object name, how that object is loaded from a
 * given folder, and how its functions are found by name. The loading test first copies a small
 * library into a temporary folder under the mapped name, because TLibrary is expected to be loaded
 * as soon as it is built. A failed load shows in the object's state and text, not as an exception.
 */
#include "platform/library/library.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using tnk::library::LibraryFileName;
using tnk::library::TLibrary;

TEST(LibraryTest, WindowsNamesMapToSharedObjects)
{
    // Folder and case are dropped; TQSLLIB2 also loses its digit.
    const std::pair<const char *, const char *> cases[] = {
        {"hamCal32.dll", "libhamcal32.so"}, {"TQSLLIB2.DLL", "libtqsllib.so"},
        {"raccd32a.dll", "libraccd32a.so"}, {"C:\\WINDOWS\\hamCal32.DLL", "libhamcal32.so"},
        {"plain", "libplain.so"},
    };
    for (const auto &[windows, linux] : cases)
        EXPECT_EQ(LibraryFileName(QString::fromUtf8(windows)).toStdString(), linux) << windows;
}

TEST(LibraryTest, LoadsFromTheGivenFolderAndFindsItsFunction)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QFile::copy(QStringLiteral(TNK_HAMCALL_STANDIN), dir.filePath("libhamcal32.so")));
    TLibrary lib(QStringLiteral("hamCal32.dll"), {dir.path()});
    ASSERT_TRUE(lib.IsLoaded()) << lib.Description().toStdString();
    EXPECT_EQ(lib.Description(), QFileInfo(dir.filePath("libhamcal32.so")).absoluteFilePath());
    using Lookup = int (*)(const char *, const char *, int, char *);
    // The type must match the C function exactly, as a symbol carries no signature to check
    // against.
    const auto lookUp = lib.Function<Lookup>("LookupCallSign");
    ASSERT_NE(lookUp, nullptr);
    char buffer[601] = {};
    EXPECT_GT(lookUp("", "W1AW", 600, buffer), 0);
    EXPECT_EQ(buffer[0], '\xb5');
    EXPECT_EQ(lookUp("", "NOBODY", 600, buffer), -1);
    EXPECT_EQ(lib.Symbol("NoSuchFunction"), nullptr);
}

TEST(LibraryTest, AMissingLibraryIsNotLoadedAndHasNoFunctions)
{
    QTemporaryDir dir;
    TLibrary lib(QStringLiteral("nosuchlib4711.dll"), {dir.path()});
    EXPECT_FALSE(lib.IsLoaded());
    EXPECT_TRUE(lib.Description().startsWith(QLatin1String("not loaded"))) << lib.Description().toStdString();
    EXPECT_EQ(lib.Symbol("LookupCallSign"), nullptr);
}
