/*
 * Checks the settings classes through the bytes they leave in a file and the values they read
 * back. It covers file location, number, truth and font formats, length limits, whole-section
 * writes and failing writes. Most tests work on the shared SettingsIni() object in a temporary
 * program folder supplied by the fixture. One forks a child and kills it in the middle of a write
 * to show that a section is replaced as a whole or not at all.
 */
#include "core/base/program_environment.h"
#include "core/base/settings_file.h"
#include "core/base/tk_lists.h"
#include "core/fixtures/settings_fixture.h"
#include "platform/profile/profile_file.h"
#include "support/test_support.h"
#include "support/work_time.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QPalette>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using tnk::test::TempHome;

namespace {

// Gives these tests their own suite name; the temporary folder called home comes from the base
// class.
class SettingsTest : public SettingsFolderTest {};

// Sets a default locale for one block and leaves the C locale behind, whatever was in force
// before. Nested guards would therefore not return to the outer locale.
class LocaleGuard {
public:
    explicit LocaleGuard(const QLocale &locale) { QLocale::setDefault(locale); }
    ~LocaleGuard() { QLocale::setDefault(QLocale::c()); }
};

} // namespace

TEST_F(SettingsTest, MainFileLivesInTheProgramFolder)
{
    SettingsIni().WriteString("COMMON", "LOGDB", "log.mdb");
    EXPECT_EQ(SettingsIni().GetFileName(), QDir(home.path()).filePath("TARNWIK5.INI"));
    // The file is read straight after the write, so a value has to be on disk when WriteString
    // returns.
    EXPECT_EQ(home.readFile("TARNWIK5.INI"), "[COMMON]\nLOGDB=log.mdb\n");
    EXPECT_TRUE(EnsureSettingsIni());

    // Another program folder after a reset gives another file.
    TempHome other;
    ResetSettingsIni();
    EXPECT_EQ(SettingsIni().ReadString("COMMON", "LOGDB", "none"), "none");
}

TEST_F(SettingsTest, OverrideNameIsTakenFromTheCurrentFolder)
{
    home.writeFile("cwd/TARNWICK.INI", "[COMMON]\nLanguage=2\n");
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(home.file("cwd")));
    // The override must be in place before the settings object is used. A bare name is then looked
    // up in the current folder, not in the program folder.
    SettingsIniOverride() = "TARNWICK.INI";
    const int language = SettingsIni().ReadInteger("COMMON", "Language", -1);
    const QString name = SettingsIni().GetFileName();
    // Both results are collected first, so the working folder is back before anything is compared.
    QDir::setCurrent(previous);
    EXPECT_EQ(language, 2);
    EXPECT_EQ(name, QDir(home.file("cwd")).filePath("TARNWICK.INI"));
}

TEST_F(SettingsTest, PrivateAndSpecialFiles)
{
    // TPrivateINI takes a bare name and places it in the program folder, while TSpecialINI uses
    // the path it is given.
    TPrivateINI lotw("TNK_LOTW.INI");
    EXPECT_EQ(lotw.GetFileName(), ProgramDir() + "TNK_LOTW.INI");
    TSpecialINI layout(home.file("layouts/table.LOT"));
    layout.WriteString("Layout", "Table", "INF_DOK");
    EXPECT_EQ(home.readFile("layouts/table.LOT"), "[Layout]\nTable=INF_DOK\n");
}

TEST_F(SettingsTest, ReadIntegerAcceptsDecimalAndHexadecimal)
{
    // The whole text has to be a number, otherwise the default -99 comes back: "12abc" is not read
    // as 12. Hexadecimal values may fill 32 bits and are taken as a bit pattern, so $FFFFFFFF is
    // -1, but $1FFFFFFFF needs 33 bits and is refused. Decimal values have to fit qint32.
    struct Case {
        const char *stored;
        qint32 expected;
    } cases[] = {
        {"42", 42},          {"-17", -17},
        {"+5", 5},           {"0x1F", 31},
        {"0X1f", 31},        {"$1F", 31},
        {"$FFFFFFFF", -1},   {"12abc", -99},
        {"abc", -99},        {"", -99},
        {"0x", -99},         {"$", -99},
        {"1 2", -99},        {"2147483647", 2147483647},
        {"2147483648", -99}, {"-2147483648", -2147483647 - 1},
        {"$1FFFFFFFF", -99}, {"--1", -99},
    };
    for (const Case &c : cases) {
        // Stored as text, so that the reader meets the exact spelling and not one normalised by
        // WriteInteger.
        SettingsIni().WriteString("N", "v", c.stored);
        EXPECT_EQ(SettingsIni().ReadInteger("N", "v", -99), c.expected) << c.stored;
    }
    EXPECT_EQ(SettingsIni().ReadInteger("N", "missing", 7), 7);
    SettingsIni().WriteInteger("N", "w", -123456);
    EXPECT_EQ(SettingsIni().ReadString("N", "w"), "-123456");
}

TEST_F(SettingsTest, BooleansAreOneOrZero)
{
    TTNKINI &ini = SettingsIni();
    ini.WriteBool("B", "on", true);
    ini.WriteBool("B", "off", false);
    EXPECT_EQ(ini.ReadString("B", "on"), "1");
    EXPECT_EQ(ini.ReadString("B", "off"), "0");
    EXPECT_TRUE(ini.ReadBool("B", "on"));
    EXPECT_FALSE(ini.ReadBool("B", "off"));
    // A value that is present but not exactly "1" is false, even when the caller's default is
    // true.
    for (const char *notTrue : {"true", "01", "yes", "-1", "2"}) {
        ini.WriteString("B", "v", notTrue);
        EXPECT_FALSE(ini.ReadBool("B", "v")) << notTrue;
        EXPECT_FALSE(ini.ReadBoolDef("B", "v", true)) << notTrue;
    }
    EXPECT_FALSE(ini.ReadBool("B", "missing"));
    EXPECT_TRUE(ini.ReadBoolDef("B", "missing", true));
    // An empty value counts as missing here, so the default decides.
    ini.WriteString("B", "empty", "");
    EXPECT_TRUE(ini.ReadBoolDef("B", "empty", true));
    EXPECT_FALSE(ini.ReadBoolDef("B", "empty", false));
}

TEST_F(SettingsTest, NamesAreCutTo80AndValuesTo255Characters)
{
    TTNKINI &ini = SettingsIni();
    const QString longSection = QString(100, 'S');
    const QString longKey = QString(100, 'k');
    // Section and key are cut on writing and on reading alike, so the long names still find their
    // entry. Two names that agree in their first 80 characters share one value.
    ini.WriteString(longSection, longKey, "found");
    EXPECT_EQ(ini.ReadString(longSection, longKey), "found");
    EXPECT_EQ(ini.ReadString(longSection.left(80), longKey.left(80)), "found");
    EXPECT_EQ(home.readFile("TARNWIK5.INI"),
              "[" + QByteArray(80, 'S') + "]\n" + QByteArray(80, 'k') + "=found\n");
    // Differing only after character 80 is the same name.
    EXPECT_EQ(ini.ReadString(longSection, QString(80, 'k') + "other"), "found");

    // The default text is cut as well, to 80 characters, although a stored value may have 255.
    EXPECT_EQ(ini.ReadString("X", "missing", QString(100, 'd')), QString(80, 'd'));
    // Written past the settings object to get a value longer than the limit into the file; the cut
    // happens on reading.
    home.writeFile("TARNWIK5.INI", "[X]\nlong=" + QByteArray(300, 'v') + "\n");
    EXPECT_EQ(ini.ReadString("X", "long"), QString(255, 'v'));
}

TEST_F(SettingsTest, FloatsReadEitherSeparatorUnderEitherLocale)
{
    // The result -1.0 is the default. A text with both a point and a comma is refused under either
    // locale, because group separators are not accepted.
    struct Case {
        const char *stored;
        double expected;
    } cases[] = {
        {"14.025", 14.025}, {"14,025", 14.025}, {"3,5", 3.5},  {"-0.5", -0.5}, {"1e-20", 1e-20},
        {"1.234,5", -1.0},  {"1,234.5", -1.0},  {"abc", -1.0}, {"", -1.0},
    };
    for (const QLocale &locale : {QLocale::c(), QLocale(QLocale::German, QLocale::Germany)}) {
        LocaleGuard guard(locale);
        for (const Case &c : cases) {
            SettingsIni().WriteString("F", "v", c.stored);
            EXPECT_DOUBLE_EQ(SettingsIni().ReadFloat("F", "v", -1.0), c.expected)
                << c.stored << " under " << locale.name().toStdString();
        }
        // A written value has to come back under the same locale, for very small numbers and for
        // sums such as 0.1 + 0.2 that have no short decimal form.
        for (double v : {14.025, -1234567.125, 1e-20, 3.0, 0.1 + 0.2}) {
            SettingsIni().WriteFloat("F", "w", v);
            EXPECT_DOUBLE_EQ(SettingsIni().ReadFloat("F", "w", -1.0), v);
        }
    }
    LocaleGuard german(QLocale(QLocale::German, QLocale::Germany));
    SettingsIni().WriteFloat("F", "w", 14.025);
    // Writing uses the locale's separator, so files hold different spellings. That is why the
    // reader has to take both.
    EXPECT_EQ(SettingsIni().ReadString("F", "w"), "14,025");
}

TEST_F(SettingsTest, WriteStringsAndSectionLists)
{
    TTNKINI &ini = SettingsIni();
    home.writeFile("TARNWIK5.INI", "[List]\nkeep=old\n");
    // Text before the equals sign is trimmed and becomes the key. A line without one gets its
    // index in the list as key, counted from 0: "plain" is 2 and "no equals here" is 3. Keys
    // ignore case, so the last line overwrites Name.
    ini.WriteStrings("List",
                     {"Name = first", "\tTab\t=x", "plain", "no equals here", "keep=new", "NAME = word "});
    EXPECT_EQ(ini.ReadString("List", "Name"), "word");
    EXPECT_EQ(ini.ReadString("List", "Tab"), "x");
    EXPECT_EQ(ini.ReadString("List", "2"), "plain");
    EXPECT_EQ(ini.ReadString("List", "3"), "no equals here");

    // The old entry has to disappear: ReadSectionValues replaces the content of the list, while
    // ReadValueList below appends to it.
    QStringList values{"stale"};
    ini.ReadSectionValues("list", &values);
    // An overwritten key keeps its place and its first spelling, so keep stays in front and NAME
    // still shows as Name.
    EXPECT_EQ(values, (QStringList{"keep=new", "Name=word", "Tab=x", "2=plain", "3=no equals here"}));
    // A null list is accepted and does nothing.
    ini.ReadSectionValues("list", nullptr);

    TTKStringlist list;
    list.Add("first");
    ini.ReadValueList("LIST", &list);
    EXPECT_EQ(list.ToStringList(), (QStringList{"first", "new", "word", "x", "plain", "no equals here"}));

    EXPECT_TRUE(ini.SectionExists("list"));
    ini.DeleteKey("list", "NAME");
    EXPECT_FALSE(ini.ValueExists("List", "Name"));
    ini.EraseSection("LIST");
    EXPECT_FALSE(ini.SectionExists("List"));

    // A section written anew drops what the list does not name; the sections around it stay.
    home.writeFile("TARNWIK5.INI", "[A]\nx=1\n[List]\nold=1\nkeep=2\n[B]\ny=2\n[list]\nsecond=3\n");
    // Names ignore case, so both [List] and [list] are removed. The new section goes to the end of
    // the file after a blank line, not to the old place.
    ini.ReplaceSection("List", {"keep=3", "new=4"});
    EXPECT_EQ(home.readFile("TARNWIK5.INI"), "[A]\nx=1\n[B]\ny=2\n\n[List]\nkeep=3\nnew=4\n");
}

namespace {

// The whole file once a child that writes `lines` into [Fields] was killed after `nanos` (or ended),
// and whether the kill met it still working.
std::pair<QByteArray, bool> WriteAndKill(const QString &file, const QStringList &lines, qint64 nanos)
{
    // The child inherits the test process. It leaves through _exit, so that the parent's exit
    // handlers and buffered output are not run a second time.
    const pid_t child = fork();
    if (child == 0) {
        try {
            TSpecialINI(file).WriteStrings("Fields", lines);
        } catch (...) {
            _exit(2);
        }
        _exit(0);
    }
    QElapsedTimer clock;
    clock.start();
    int status = 0;
    bool running = true;
    // Polls without blocking: waitpid gives 0 while the child works, so running becomes false once
    // it has ended by itself.
    while (clock.nsecsElapsed() < nanos && running)
        running = waitpid(child, &status, WNOHANG) == 0;
    if (running) {
        kill(child, SIGKILL);
        // Waits for the killed child to be gone, so that the file no longer changes when it is
        // read, and no zombie process remains.
        waitpid(child, &status, 0);
    }
    QFile in(file);
    return {in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray(), running};
}

} // namespace

// A list is written in one whole-file write: a kill at any moment leaves the old section or the whole
// new one, and a long list takes as long as one write of the file.
TEST_F(SettingsTest, AKilledWriteOfAListLeavesTheOldOrTheNewSection)
{
    constexpr int kLines = 100000;
    QStringList before, after;
    for (int i = 0; i < kLines; ++i) {
        before << QStringLiteral("Field%1=old %1").arg(i);
        after << QStringLiteral("Field%1=new value %1").arg(i);
    }
    const QString file = home.file("IMPORT.INI");
    const QByteArray head = "; assignments\n[Other]\nkept=1\n\n";
    // Puts the same starting bytes back before each run. The comparison with old depends on that,
    // as a finished write leaves the new section behind.
    const auto reset = [&] {
        home.writeFile("IMPORT.INI", head);
        TSpecialINI(file).WriteStrings("Fields", before);
    };
    reset();
    const QByteArray old = home.readFile("IMPORT.INI");
    QElapsedTimer clock;
    clock.start();
    // The limit is set on CPU time, which other processes on the machine disturb less than elapsed
    // time; the clock started above measures the elapsed time for the kill moments.
    const qint64 start = tnk::test::threadCpuMs();
    TSpecialINI(file).WriteStrings("Fields", after);
    EXPECT_LT(tnk::test::threadCpuMs() - start, tnk::test::boundMs(2000));
    // the moments to kill a write at span the whole write as this machine does it now
    const qint64 writeNanos = clock.nsecsElapsed();
    const QByteArray complete = home.readFile("IMPORT.INI");
    // These checks make sure that the reference is a full write: the head kept, the last of the
    // 100000 lines present and no old line left.
    ASSERT_TRUE(complete.startsWith(head));
    ASSERT_TRUE(complete.contains("Field99999=new value 99999\n"));
    ASSERT_FALSE(complete.contains("=old "));

    tnk::test::KillMoments moments(writeNanos, 91);
    int torn = 0, runs = 0;
    for (; !moments.done(runs); ++runs) {
        reset();
        const auto [bytes, metTheWork] = WriteAndKill(file, after, moments.next());
        moments.report(metTheWork);
        // A file that equals neither reference is a partly written one.
        if (bytes != old && bytes != complete)
            ++torn;
    }
    EXPECT_EQ(torn, 0) << "of " << runs;
    // Without enough kills that met the child at work, a count of 0 torn files would prove
    // nothing.
    EXPECT_GE(moments.hits(), 8);
}

TEST_F(SettingsTest, RefusedWriteRaisesAnErrorNamingTheFile)
{
    // A folder with the name of the settings file makes opening it for writing fail, whatever
    // rights the user has.
    ASSERT_TRUE(QDir().mkpath(home.file("TARNWIK5.INI")));
    try {
        SettingsIni().WriteInteger("COMMON", "Language", 1);
        FAIL() << "no error";
    } catch (const std::runtime_error &e) {
        EXPECT_TRUE(QString::fromStdString(e.what()).startsWith("Unable to write to "));
        EXPECT_TRUE(QString::fromStdString(e.what()).endsWith("TARNWIK5.INI"));
    }
    // Reading from the same place raises no error and gives the default.
    EXPECT_EQ(SettingsIni().ReadInteger("COMMON", "Language", -1), -1);
}

// ---------------------------------------------------------------------------
// Fonts

TEST_F(SettingsTest, FontTextsApplyAndRoundTrip)
{
    QFont font("Courier New", 9);
    QColor color = Qt::green;
    // The first field adds up style bits: 3 = 1 bold + 2 italic, and 12 below = 4 underline + 8
    // strike-out. The fourth is a negative pixel height, so -13 gives 13 pixels. The colour keeps
    // red in its low byte, hence 255 is red and 16711680, or 0xFF0000, is blue.
    FontFromString("3,0,10,-13,255,Arial", font, &color);
    EXPECT_TRUE(font.bold());
    EXPECT_TRUE(font.italic());
    EXPECT_FALSE(font.underline());
    EXPECT_FALSE(font.strikeOut());
    EXPECT_EQ(font.family(), "Arial");
    EXPECT_EQ(font.pixelSize(), 13);
    EXPECT_EQ(color, QColor(255, 0, 0));
    EXPECT_EQ(FontToString(font, color), "3,0,10,-13,255,Arial");

    FontFromString("12,2,8,-11,16711680,Fixed Sys", font, &color);
    EXPECT_FALSE(font.bold());
    EXPECT_TRUE(font.underline());
    EXPECT_TRUE(font.strikeOut());
    // The 2 in the second field asks for a fixed pitch.
    EXPECT_TRUE(font.fixedPitch());
    EXPECT_EQ(color, QColor(0, 0, 255));
    EXPECT_EQ(FontToString(font, color), "12,2,8,-11,16711680,Fixed Sys");

    // Both styles have to be switched off, not merely left unset; a negative style number counts
    // as none.
    for (const char *cleared : {"0,0,8,-11,0,Arial", "-3,0,8,-11,0,Arial"}) {
        QFont styled("Arial");
        styled.setBold(true);
        styled.setItalic(true);
        FontFromString(cleared, styled);
        EXPECT_FALSE(styled.bold() || styled.italic()) << cleared;
    }

    // Point sizes without a pixel height are written at 96 dots per inch.
    QFont points("Arial", 8);
    points.setBold(true);
    // 8 points are 8 * 96 / 72 = 10.67 pixels, rounded to 11 and written as -11.
    EXPECT_EQ(FontToString(points, QColor(Qt::black)), "1,0,8,-11,0,Arial");
}

TEST_F(SettingsTest, MalformedFontTextsLeaveTheFontAlone)
{
    // A text needs exactly six fields. Seven, five or one field, or empty text, changes neither
    // font nor colour, so a caller's preset stays as the default.
    for (const char *bad : {"", "1,0,8,-11,0,Arial,Bold", "1,0,8,-11,0", "1,0,8,,-11,0,", "garbage"}) {
        QFont font("Courier New", 9);
        QColor color = Qt::green;
        FontFromString(bad, font, &color);
        EXPECT_EQ(font, QFont("Courier New", 9)) << bad;
        EXPECT_EQ(color, QColor(Qt::green)) << bad;
    }
}

TEST(Colours, WindowsColourNumbers)
{
    EXPECT_EQ(TColorToQColor(255), QColor(255, 0, 0));
    // Blue is the high byte and red the low one: FF, 80, 00 read from the left are blue, green and
    // red.
    EXPECT_EQ(TColorToQColor(0x00FF8000), QColor(0, 0x80, 0xFF));
    EXPECT_EQ(QColorToTColor(QColor(0x12, 0x34, 0x56)), 0x563412);
    // clBtnFace and clWindow are system colours of the palette.
    EXPECT_EQ(TColorToQColor(qint32(0xFF00000F)), QApplication::palette().color(QPalette::Button));
    // The top byte FF marks the low byte as an index of a system colour. The literal is too large
    // for qint32, so the cast turns it into the negative number that such a colour is stored as.
    EXPECT_EQ(TColorToQColor(qint32(0xFF000005)), QApplication::palette().color(QPalette::Base));
}
