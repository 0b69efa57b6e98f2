#include "platform/files/whole_file.h"
#include "platform/profile/profile_file.h"
#include "support/small_disk.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <cstring>

using tnk::profile::ProfileFile;
using tnk::test::TempHome;

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

TEST(ProfileFile, NamesMatchWithoutCaseAndTheFirstOccurrenceWins)
{
    TempHome home;
    home.writeFile("a.ini", "[Common]\n"
                            "  Language =  3  \n"
                            "LANGUAGE=7\n"
                            "[other]\n"
                            "x=1\n"
                            "[COMMON]\n"
                            "Late=yes\n"
                            "language=9\n");
    ProfileFile ini(home.file("a.ini"));
    EXPECT_EQ(ini.ReadString("common", "language"), "3");
    EXPECT_EQ(ini.ReadString("COMMON", "Language"), "3");
    // The second [COMMON] block is shadowed by the first.
    EXPECT_FALSE(ini.Value("Common", "Late").has_value());
    EXPECT_EQ(ini.ReadString("Common", "Late", "def"), "def");
    EXPECT_EQ(ini.Sections(), (QStringList{"Common", "other"}));
    EXPECT_EQ(ini.Keys("common"), (QStringList{"Language"}));

    // Writing replaces the first entry, not the shadowed ones.
    ini.WriteString("COMMON", "LANGUAGE", "4");
    EXPECT_EQ(ini.ReadString("Common", "Language"), "4");
    EXPECT_TRUE(readAll(home.file("a.ini")).contains("Language=4\nLANGUAGE=7\n"));
}

TEST(ProfileFile, WriteKeepsCommentsOrderLineEndingsAndUntouchedLines)
{
    TempHome home;
    const QByteArray before = "; settings of the station\r\n"
                              "[COMMON]\r\n"
                              "# the log in use\r\n"
                              "LOGDB = my log.mdb   \r\n"
                              "Language=3\r\n"
                              "\r\n"
                              "; rotor follows\r\n"
                              "[Rotor]\r\n"
                              "Left=12\r\n";
    home.writeFile("a.ini", before);
    ProfileFile ini(home.file("a.ini"));
    EXPECT_EQ(ini.ReadString("COMMON", "LOGDB"), "my log.mdb");

    ini.WriteString("Common", "language", "5");
    QByteArray expected = before;
    expected.replace("Language=3", "Language=5");
    EXPECT_EQ(readAll(home.file("a.ini")), expected);

    // A new key goes after the section's last entry, ahead of the comment that belongs to the next.
    ini.WriteString("COMMON", "SaveDeskTop", "1");
    expected.replace("Language=5\r\n", "Language=5\r\nSaveDeskTop=1\r\n");
    EXPECT_EQ(readAll(home.file("a.ini")), expected);

    // A new section is appended after a blank line.
    ini.WriteString("Packet", "SoundPath", "/tmp");
    expected += "\r\n[Packet]\r\nSoundPath=/tmp\r\n";
    EXPECT_EQ(readAll(home.file("a.ini")), expected);
}

TEST(ProfileFile, CommentsAndLinesWithoutEqualsAreNeverEntries)
{
    TempHome home;
    home.writeFile("a.ini", "[S]\n;k=commented\n#k=also\nk\nk=real\n");
    ProfileFile ini(home.file("a.ini"));
    EXPECT_EQ(ini.ReadString("S", "k"), "real");
    EXPECT_EQ(ini.Entries("S").size(), 1);
    EXPECT_FALSE(ini.Value("S", ";k").has_value());
}

TEST(ProfileFile, ReadsWindows1252AndUtf8LinesAndKeepsTheirBytes)
{
    TempHome home;
    // "Jürgen Müller" and "Straße 5 €" in Windows-1252, a UTF-8 line beside them.
    const QByteArray cp1252 = "[Station]\r\nName=J\xFCrgen M\xFCller\r\nStreet=Stra\xDF"
                              "e 5 \x80\r\nCity=K\xC3\xB6ln\r\n";
    home.writeFile("old.ini", cp1252);
    ProfileFile ini(home.file("old.ini"));
    EXPECT_EQ(ini.ReadString("station", "name"), QString::fromUtf8("Jürgen Müller"));
    EXPECT_EQ(ini.ReadString("station", "street"), QString::fromUtf8("Straße 5 €"));
    EXPECT_EQ(ini.ReadString("station", "city"), QString::fromUtf8("Köln"));

    // Writing elsewhere leaves the old bytes alone; the written line is UTF-8.
    ini.WriteString("Station", "City", QString::fromUtf8("Düsseldorf"));
    const QByteArray after = readAll(home.file("old.ini"));
    EXPECT_TRUE(after.contains("Name=J\xFCrgen M\xFCller\r\n"));
    EXPECT_TRUE(after.contains("City=D\xC3\xBCsseldorf\r\n"));
    ProfileFile again(home.file("old.ini"));
    EXPECT_EQ(again.ReadString("Station", "Name"), QString::fromUtf8("Jürgen Müller"));
    EXPECT_EQ(again.ReadString("Station", "City"), QString::fromUtf8("Düsseldorf"));
}

TEST(ProfileFile, DecodingFallsBackPerLine)
{
    struct Case {
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"plain", "plain"},
        {"\xC3\xA4\xC3\xB6", QString::fromUtf8("äö")},
        {"\xE4\xF6", QString::fromUtf8("äö")},                       // Windows-1252
        {"\xC3\x28", QString::fromUtf8("Ã(")},                       // broken UTF-8 sequence
        {"\xC0\xAF", QString::fromUtf8("À¯")},                       // overlong form is not UTF-8
        {"\x93quoted\x94", QString::fromUtf8("\u201Cquoted\u201D")}, // the 0x80-0x9F block
        {"\xE4\n\xC3\xA4", QString::fromUtf8("ä\nä")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(tnk::profile::DecodeSettingsText(c.bytes), c.text) << c.bytes.toHex().constData();
}

TEST(ProfileFile, MissingFileReadsEmptyAndTheFirstWriteCreatesIt)
{
    TempHome home;
    const QString path = home.file("sub/dir/new.ini");
    ProfileFile ini(path);
    EXPECT_EQ(ini.ReadString("A", "b", "default"), "default");
    EXPECT_FALSE(ini.SectionExists("A"));
    EXPECT_FALSE(QFile::exists(path));
    ini.WriteString("A", "b", "c");
    EXPECT_EQ(readAll(path), "[A]\nb=c\n");
}

TEST(ProfileFile, EveryReadSeesTheDiskAndEveryWriteReachesIt)
{
    TempHome home;
    const QString path = home.file("shared.ini");
    ProfileFile a(path);
    ProfileFile b(path);
    a.WriteString("S", "k", "1");
    EXPECT_EQ(b.ReadString("S", "k"), "1");
    b.WriteString("S", "k", "2");
    EXPECT_EQ(a.ReadString("S", "k"), "2");

    // An outside program rewrites the file at once, with the same size.
    writeAll(path, "[S]\nk=3\n");
    EXPECT_EQ(a.ReadString("S", "k"), "3");
    writeAll(path, "[S]\nk=4\n");
    EXPECT_EQ(b.ReadString("S", "k"), "4");
    a.WriteString("S", "other", "x");
    EXPECT_EQ(readAll(path), "[S]\nk=4\nother=x\n");

    // Deleted behind our back: reads as empty.
    QFile::remove(path);
    EXPECT_EQ(a.ReadString("S", "k", "gone"), "gone");
}

TEST(ProfileFile, DeleteKeyAndEraseSection)
{
    TempHome home;
    home.writeFile("a.ini", "[A]\nx=1\ny=2\nX=3\n[B]\nz=1\n[a]\nw=5\n[Empty]\n");
    ProfileFile ini(home.file("a.ini"));
    ini.DeleteKey("a", "X");
    EXPECT_FALSE(ini.Value("A", "x").has_value()); // the duplicate does not come to light
    EXPECT_EQ(ini.ReadString("A", "y"), "2");
    ini.DeleteKey("None", "x"); // nothing to do
    ini.EraseSection("A");
    EXPECT_FALSE(ini.Value("A", "w").has_value()); // every block of the name is gone
    EXPECT_EQ(readAll(home.file("a.ini")), "[B]\nz=1\n[Empty]\n");
    EXPECT_TRUE(ini.SectionExists("b"));
    EXPECT_FALSE(ini.SectionExists("Empty"));
}

TEST(ProfileFile, ValuesCannotAddLines)
{
    TempHome home;
    ProfileFile ini(home.file("a.ini"));
    ini.WriteString("S", "k", "one\r\n[Other]\nevil=1");
    EXPECT_EQ(ini.ReadString("S", "k"), "one  [Other] evil=1");
    EXPECT_EQ(ini.Sections(), QStringList{"S"});
}

TEST(ProfileFile, RefusedWriteNamesTheFile)
{
    TempHome home;
    // A folder in the file's place refuses the write even to root.
    const QString path = home.file("taken.ini");
    ASSERT_TRUE(QDir().mkpath(path));
    ProfileFile ini(path);
    try {
        ini.WriteString("S", "k", "2");
        FAIL() << "no error";
    } catch (const tnk::profile::WriteError &e) {
        EXPECT_EQ(QString::fromStdString(e.what()), "Unable to write to " + path);
        EXPECT_EQ(e.FileName(), path);
    }
    EXPECT_EQ(ini.ReadString("S", "k", "none"), "none");
}

namespace {

// The write that does not reach the disk throws, names the cause and leaves the file as it was.
void ExpectRefusedWrite(ProfileFile &ini, const QString &path, const QByteArray &before)
{
    try {
        ini.WriteString("Window7", "WindowPos", "800,600,0,0,2");
        ADD_FAILURE() << "the write was reported done";
    } catch (const tnk::profile::WriteError &e) {
        EXPECT_EQ(e.FileName(), path);
        EXPECT_EQ(e.Reason(), QString::fromLocal8Bit(std::strerror(ENOSPC)));
    }
    EXPECT_EQ(readAll(path), before);
    EXPECT_EQ(ini.ReadString("Window7", "WindowPos"), "640,480,10,20,2");
}

QByteArray ManySections()
{
    QByteArray text;
    for (int s = 0; s < 200; ++s)
        text += "[Window" + QByteArray::number(s) + "]\r\nWindowPos=640,480,10,20,2\r\n";
    return text;
}

} // namespace

TEST(ProfileFile, AFullDiskAtFlushSyncOrRenameKeepsTheFile)
{
    using tnk::files::WriteStep;
    for (const WriteStep step : {WriteStep::Flush, WriteStep::Sync, WriteStep::Rename}) {
        SCOPED_TRACE(int(step));
        TempHome home;
        const QString path = home.file("TARNWIK5.INI");
        writeAll(path, ManySections());
        ProfileFile ini(path);
        tnk::files::InjectedWriteFailure full(step, ENOSPC);
        ExpectRefusedWrite(ini, path, ManySections());
    }
}

TEST(ProfileFile, OnAFullDiskTheFileStaysWhole)
{
    TempHome home;
    const QString folder = home.file("disk");
    ASSERT_TRUE(QDir().mkpath(folder));
    tnk::test::SmallDisk disk(folder, 256 * 1024);
    if (!disk.Mounted())
        GTEST_SKIP() << "no small disk here: " << disk.Reason().toStdString();
    const QString path = folder + "/TARNWIK5.INI";
    writeAll(path, ManySections());
    ProfileFile ini(path);
    disk.Fill();
    ExpectRefusedWrite(ini, path, ManySections());
}
