/*
 * Checks the base helpers for numbers, delimited fields, connection strings, file operations,
 * flags, SQL lines, UTC offsets, colours and text patterns against literal results. Tests of pure
 * functions call them directly. Those that depend on the default locale, the TZ variable, the
 * dialog hook or a program folder first set that process-wide state up, mostly through scope
 * objects that put it back when the block ends. The UTC offset test also resets the shared
 * settings object before and after use, because the question's answer is stored there.
 */
#include "core/base/connection_string_text.h"
#include "core/base/file_operations.h"
#include "core/base/flags_and_colours.h"
#include "core/base/program_values.h"
#include "core/base/sql_text.h"
#include "core/base/text_fields.h"
#include "core/base/text_patterns.h"
#include "core/base/utc_offset.h"

#include "core/base/dialog_hooks.h"
#include "core/base/exceptions.h"
#include "core/base/settings_file.h"
#include "core/db/ado_connection.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <time.h>

namespace {

TEST(GeneralUtilitiesNumbers, StrToIntLooseTakesTheLeadingNumber)
{
    // A number ends at a blank or a slash, so "12 kHz" gives 12 and "+8/9" gives 8, but a sign
    // after the digits spoils the text: "5-3" gives 0, not 5. Values outside qint32 give 0 instead
    // of being clamped. The smallest value is spelled as a subtraction because 2147483648 does not
    // fit an int.
    const std::pair<const char *, qint32> cases[] = {
        {"12 kHz", 12},    {"-7", -7},
        {"x12", 0},        {"5-3", 0},
        {" \t42\r\n", 42}, {"+8/9", 8},
        {"+", 0},          {"", 0},
        {"--1", 0},        {"2147483647", 2147483647},
        {"2147483648", 0}, {"-2147483648", -2147483647 - 1},
    };
    for (const auto &[text, value] : cases)
        EXPECT_EQ(StrToIntLoose(QString::fromLatin1(text)), value) << text;
}

// Swaps the process-wide default locale for one block. A failing ASSERT or an exception still
// restores it, because the destructor does the work.
class LocaleScope {
public:
    explicit LocaleScope(const QLocale &l) { QLocale::setDefault(l); }
    ~LocaleScope() { QLocale::setDefault(m_previous); }

private:
    // Initialised before the constructor body runs, and a default-constructed QLocale copies the
    // current default. It therefore holds the locale that was in force before setDefault replaced
    // it.
    QLocale m_previous;
};

TEST(GeneralUtilitiesNumbers, FloatsReadWithEitherSeparator)
{
    // One locale writes a point and the other a comma, so both spellings are read once as the
    // native separator and once as the foreign one.
    for (const QLocale &locale : {QLocale::c(), QLocale(QLocale::German, QLocale::Germany)}) {
        LocaleScope scope(locale);
        EXPECT_DOUBLE_EQ(StrToFloatLoose(" 14.025 "), 14.025) << locale.name().toStdString();
        EXPECT_DOUBLE_EQ(StrToFloatLoose("14,025"), 14.025) << locale.name().toStdString();
        EXPECT_DOUBLE_EQ(StrToFloatLoose("-0.5"), -0.5);
        // Text that is no number reads as 0.0, so a caller cannot tell it from a stored zero.
        EXPECT_DOUBLE_EQ(StrToFloatLoose("abc"), 0.0);
        EXPECT_DOUBLE_EQ(StrToFloatLoose(""), 0.0);
    }
    // The loop's scopes have ended; the rest needs a locale whose separator is known to be the
    // point, since NormalizeDecimalSeparator changes the string in place towards the locale's own
    // sign.
    LocaleScope c(QLocale::c());
    QString text = "1,5";
    NormalizeDecimalSeparator(text);
    EXPECT_EQ(text, "1.5");
    text = "1.234,5"; // holds the locale's separator already
    NormalizeDecimalSeparator(text);
    EXPECT_EQ(text, "1.234,5");
    EXPECT_DOUBLE_EQ(StrToFloatLoose("1,234.5"), 0.0); // no group separators
}

TEST(GeneralUtilitiesCsv, FieldPositions)
{
    // Positions count from 1. A result of 0 or less means that the field does not exist: "abc"
    // without a comma gives 0 for field 2, and "a,b" with one comma gives -1 for field 3.
    EXPECT_EQ(CsvFieldPos(1, "abc"), 1);
    EXPECT_EQ(CsvFieldPos(2, "abc"), 0);
    EXPECT_EQ(CsvFieldPos(3, "a,b"), -1);
    EXPECT_EQ(CsvFieldPos(2, "a,b"), 3);
    // A trailing comma opens an empty last field, which starts one past the end: "a," has 2
    // characters and field 2 starts at 3.
    EXPECT_EQ(CsvFieldPos(2, "a,"), 3);
    // The comma between the quotes separates nothing. The quoted field covers 1 to 5, b stands at
    // 7 and c at 9.
    EXPECT_EQ(CsvFieldPos(3, "\"x,y\",b,c"), 9);
    // An empty line has no first field either, so the result is 0 and not 1.
    EXPECT_EQ(CsvFieldPos(1, ""), 0);
}

TEST(GeneralUtilitiesCsv, GetAndPutFields)
{
    const QString line = "a,\"b,c\",d";
    EXPECT_EQ(CsvGetField(1, line), "a");
    // The quotes are taken off on reading, while the comma they protect stays in the value.
    EXPECT_EQ(CsvGetField(2, line), "b,c");
    EXPECT_EQ(CsvGetField(3, line), "d");
    // A field past the end reads as empty, just like a field that is present but empty, as in the
    // two checks below. CsvFieldPos is what tells them apart.
    EXPECT_EQ(CsvGetField(4, line), "");
    EXPECT_EQ(CsvGetField(1, ",b"), "");
    EXPECT_EQ(CsvGetField(2, "a,,c"), "");

    // Missing fields are created on the way: field 5 needs four commas, the line has one, so three
    // are added before the value.
    EXPECT_EQ(CsvPutField(5, "x", "a,b"), "a,b,,,x");
    EXPECT_EQ(CsvPutField(2, "x", "a,b,c"), "a,x,c");
    EXPECT_EQ(CsvPutField(3, "x", "a,b,c"), "a,b,x");
    EXPECT_EQ(CsvPutField(1, "x", ""), "x");
    // The old field is replaced together with its quotes; the comma inside them does not count as
    // a field border.
    EXPECT_EQ(CsvPutField(2, "x", "a,\"b,c\",d"), "a,x,d");
    // Here the full result would be 254 + 1 + 1 = 256 characters. It is cut to 255, so the new
    // value itself is lost from the end.
    EXPECT_EQ(CsvPutField(2, "y", QString(254, u'a') + ",b").size(), 255);
}

TEST(GeneralUtilitiesCsv, QuotedFieldsWithCallersDelimiters)
{
    const QChar q = u'\'';
    // Two delimiters in a row enclose an empty field, so "a" is field 1, the empty text field 2
    // and the quoted part field 3.
    EXPECT_EQ(NthFieldQuoted(1, "a;;'c;d'", ";", q), "a");
    EXPECT_EQ(NthFieldQuoted(2, "a;;'c;d'", ";", q), "");
    EXPECT_EQ(NthFieldQuoted(3, "a;;'c;d'", ";", q), "c;d");
    EXPECT_EQ(NthFieldQuoted(4, "a;;'c;d'", ";", q), "");
    // The start is the position of the opening quote, 4, not that of the first character inside
    // it.
    EXPECT_EQ(FieldStartQuoted(3, "a;;'c;d'", ";", q), 4);
    // The delimiter argument is a set of characters, not a sequence: the blank alone ends field 1,
    // so field 2 starts at 3.
    EXPECT_EQ(FieldStartQuoted(2, "a b|c", " |", q), 3);

    int end = 0;
    // The scan begins at position 3, the opening quote, and leaves in end the position of the
    // delimiter that closed the field, here 8. A caller goes on from end + 1.
    EXPECT_EQ(NextFieldQuoted("a;'b;c';d", 3, ";", q, end), "b;c");
    EXPECT_EQ(end, 8);
    // Long fields come back whole: 300 characters, with the delimiter at 301. The next call starts
    // at 302 and ends at 303, one past the last character, which is how the end of the line shows.
    const QString longLine = QString(300, u'x') + ";y";
    EXPECT_EQ(NextFieldQuoted(longLine, 1, ";", q, end).size(), 300);
    EXPECT_EQ(end, 301);
    EXPECT_EQ(NextFieldQuoted(longLine, 302, ";", q, end), "y");
    EXPECT_EQ(end, 303);
}

TEST(GeneralUtilitiesConnStr, ReadAndReplaceValues)
{
    const QString cs = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/home/op/log.mdb;Mode=Share Deny None";
    EXPECT_EQ(GetConnStrValue("Data Source", cs), "/home/op/log.mdb");
    EXPECT_EQ(GetConnStrValue("data source", cs), "/home/op/log.mdb");
    EXPECT_EQ(GetConnStrValue("Mode", cs), "Share Deny None");
    EXPECT_EQ(GetConnStrValue("User ID", cs), "");
    // An absent key is not appended; the string comes back unchanged.
    EXPECT_EQ(SetConnStrValue("User ID", "Admin", cs), cs);
    EXPECT_EQ(SetConnStrValue("Data Source", "/tmp/other.mdb", cs),
              "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/tmp/other.mdb;Mode=Share Deny None");

    int start = -1;
    int end = -1;
    // The result is the length of the value, 15 characters for "Share Deny None". The start is
    // counted from 1 and the end lies one past the value, hence start - 1 for QString::mid.
    EXPECT_EQ(FindConnStrValue("Mode", cs, start, end), 15);
    EXPECT_EQ(cs.mid(start - 1, end - start), "Share Deny None");
    EXPECT_EQ(end, cs.size() + 1);
    // A missing key gives -1 and start 0, which differs from a key with an empty value, where the
    // length is 0 and start is a real position.
    EXPECT_EQ(FindConnStrValue("Missing", cs, start, end), -1);
    EXPECT_EQ(start, 0);
    // A key that ends the string has an empty value.
    EXPECT_EQ(FindConnStrValue("Persist", "A=1;Persist", start, end), 0);
    // The string has 11 characters, so start and end both lie at 12, one past the last, and the
    // length is 12 - 12 = 0.
    EXPECT_EQ(start, 12);
    EXPECT_EQ(end, 12);
}

TEST(GeneralUtilitiesConnStr, QuotedSemicolonsAndKeysInsideValues)
{
    // The path contains the text "Mode" and the password a semicolon. A search that took the first
    // match, or split at every semicolon, would find the wrong value for Mode.
    const QString cs = "Data Source=/x/Modes.mdb;Jet OLEDB:Database Password=\"a;b\";Mode=Read";
    // Unlike CsvGetField, this keeps the quotes as part of the value.
    EXPECT_EQ(GetConnStrValue("Jet OLEDB:Database Password", cs), "\"a;b\"");
    EXPECT_EQ(GetConnStrValue("Mode", cs), "Read");
    EXPECT_EQ(SetConnStrValue("Mode", "Share", cs),
              "Data Source=/x/Modes.mdb;Jet OLEDB:Database Password=\"a;b\";Mode=Share");
    // The value is inserted as given, so a caller whose text holds a semicolon has to supply the
    // quotes.
    EXPECT_EQ(SetConnStrValue("Jet OLEDB:Database Password", "'c;d'", cs),
              "Data Source=/x/Modes.mdb;Jet OLEDB:Database Password='c;d';Mode=Read");
    // "Password" alone is no key of this string.
    EXPECT_EQ(GetConnStrValue("Password", cs), "");
    // The first "Mode=" lies inside a quoted value and is passed over, as is the semicolon after
    // it; the key found is the one behind the closing quote.
    EXPECT_EQ(GetConnStrValue("Mode", "Extended Properties=\"Mode=x;y\";Mode=Share"), "Share");
}

TEST(GeneralUtilitiesConnStr, ConnectionGetsTheValueOnlyWhenTheKeyIsPresent)
{
    TZDQ_ADOConnection connection;
    connection.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/a.mdb");
    SetConnectionValue("Data Source", "/b.mdb", connection);
    EXPECT_EQ(connection.ConnectionString(), "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/b.mdb");
    // The connection string holds no Mode, so the call changes nothing. A key has to be in the
    // string before its value can be set this way.
    SetConnectionValue("Mode", "Read", connection);
    EXPECT_EQ(connection.ConnectionString(), "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/b.mdb");
}

TEST(GeneralUtilitiesShell, CopyNeverOverwrites)
{
    tnk::test::TempHome home;
    home.writeFile("log.mdb", "new");
    home.writeFile("backup/log.mdb", "old");
    // Success is reported although the name was taken: the copy goes to "log (2).mdb" and the
    // existing file keeps its content. A caller cannot learn the new name from the result.
    EXPECT_EQ(ShellCopyFile(home.file("log.mdb"), home.file("backup/log.mdb")), 0);
    EXPECT_EQ(home.readFile("backup/log.mdb"), "old");
    EXPECT_EQ(home.readFile("backup/log (2).mdb"), "new");
    // With a folder as target the source name is used inside it. Both log.mdb and "log (2).mdb"
    // exist there by now, so the next free number is 3.
    EXPECT_EQ(ShellCopyFile(home.file("log.mdb"), home.file("backup")), 0); // into the folder
    EXPECT_EQ(home.readFile("backup/log (3).mdb"), "new");
    EXPECT_EQ(ShellCopyFile(home.file("log.mdb"), home.file("log.mdb")), 0); // beside itself
    EXPECT_EQ(home.readFile("log (2).mdb"), "new");
    EXPECT_EQ(home.readFile("log.mdb"), "new");

    // The general operation does not pick another name. Without flags it refuses an existing
    // target and leaves it untouched; with ShellFofNoConfirmation it replaces it.
    EXPECT_EQ(ShellFileOperation(home.file("log.mdb"), home.file("backup/log.mdb"), ShellFoCopy, 0),
              ShellErrTargetExists);
    EXPECT_EQ(home.readFile("backup/log.mdb"), "old");
    EXPECT_EQ(ShellFileOperation(home.file("log.mdb"), home.file("backup/log.mdb"), ShellFoCopy,
                                 ShellFofNoConfirmation),
              0);
    EXPECT_EQ(home.readFile("backup/log.mdb"), "new");
    EXPECT_EQ(ShellCopyFile(home.file("none.mdb"), home.file("x.mdb")), ShellErrNoSource);
}

TEST(GeneralUtilitiesShell, MoveRenameDeleteAndNameLists)
{
    tnk::test::TempHome home;
    home.writeFile("a.txt", "A");
    home.writeFile("b.txt", "B");
    home.writeFile("dir/inner/c.txt", "C");
    QDir().mkpath(home.file("target"));
    // Several names travel in one string, each ended by a NUL character. The NUL is added as a
    // QChar, since a C string literal would end there.
    const QString both = home.file("a.txt") + QChar(u'\0') + home.file("b.txt") + QChar(u'\0');

    // The target folder exists already, so both files land in it under their own names.
    EXPECT_EQ(ShellFileOperation(both, home.file("target"), ShellFoCopy, 0), 0);
    EXPECT_EQ(home.readFile("target/a.txt"), "A");
    EXPECT_EQ(home.readFile("target/b.txt"), "B");
    // This target does not exist yet, so the folder is copied under the new name with its
    // subfolders, not into a folder of that name.
    EXPECT_EQ(ShellFileOperation(home.file("dir"), home.file("dircopy"), ShellFoCopy, 0), 0);
    EXPECT_EQ(home.readFile("dircopy/inner/c.txt"), "C");

    EXPECT_EQ(ShellFileOperation(home.file("a.txt"), home.file("moved.txt"), ShellFoMove, 0), 0);
    EXPECT_FALSE(QFile::exists(home.file("a.txt")));
    EXPECT_EQ(home.readFile("moved.txt"), "A");
    // A rename onto an existing name is refused, and moved.txt is still there for the next rename.
    EXPECT_EQ(ShellFileOperation(home.file("moved.txt"), home.file("b.txt"), ShellFoRename, 0),
              ShellErrTargetExists);
    EXPECT_EQ(ShellFileOperation(home.file("moved.txt"), home.file("renamed.txt"), ShellFoRename, 0), 0);
    EXPECT_EQ(home.readFile("renamed.txt"), "A");
    // Moving onto itself must not lose the file.
    EXPECT_NE(ShellFileOperation(home.file("renamed.txt"), home.file("renamed.txt"), ShellFoMove,
                                 ShellFofNoConfirmation),
              0);
    EXPECT_EQ(home.readFile("renamed.txt"), "A");

    // Delete takes no target and removes a folder with its content. A second attempt reports a
    // missing source, not success.
    EXPECT_EQ(ShellFileOperation(home.file("dircopy"), QString(), ShellFoDelete, 0), 0);
    EXPECT_FALSE(QFile::exists(home.file("dircopy")));
    EXPECT_EQ(ShellFileOperation(home.file("dircopy"), QString(), ShellFoDelete, 0), ShellErrNoSource);
    // An empty source counts as a wrong call, a different result from a named file that does not
    // exist.
    EXPECT_EQ(ShellFileOperation(QString(), home.file("x"), ShellFoCopy, 0), ShellErrBadArguments);
}

TEST(GeneralUtilitiesFlags, SetClearAndTest)
{
    quint32 flags = 0x10;
    SetFlags(flags, 0x03);
    EXPECT_EQ(flags, 0x13u);
    // Clearing ignores bits that are not set: 0x13 without 0x11 leaves 0x02.
    ClearFlags(flags, 0x11);
    EXPECT_EQ(flags, 0x02u);
    // One common bit is enough: 0x02 and 0x06 share 0x02, while 0x02 and 0x05 share none.
    EXPECT_TRUE(FlagsSet(flags, 0x06));
    EXPECT_FALSE(FlagsSet(flags, 0x05));
}

TEST(GeneralUtilitiesSql, WhereInsertPoint)
{
    // The outputs start at -1 so that a 0 afterwards was really set by the call. Line indexes
    // count from 0, and 0 for where, group or order means that no such line was found.
    int where = -1, insert = -1, group = -1, order = -1;
    QString connector;
    FindWhereInsertPoint({"SELECT *", "FROM LOGBOOK", "ORDER BY L_DATE"}, where, insert, 255, connector,
                         group, order);
    EXPECT_EQ(connector, " WHERE ");
    // Without a WHERE line the condition goes in front of ORDER BY, at index 2, and the connector
    // opens a new WHERE clause.
    EXPECT_EQ(insert, 2);
    EXPECT_EQ(where, 0);
    EXPECT_EQ(order, 2);

    FindWhereInsertPoint({"SELECT L_BAND, Count(*)", "FROM LOGBOOK", "where L_MODE = 'CW'", "GROUP BY L_BAND",
                          "ORDER BY L_BAND"},
                         where, insert, 255, connector, group, order);
    // A WHERE line exists, found in lower case too, so a further condition is joined with AND and
    // goes in front of GROUP BY at index 3.
    EXPECT_EQ(connector, " AND ");
    EXPECT_EQ(where, 2);
    EXPECT_EQ(insert, 3);
    EXPECT_EQ(group, 3);

    // A sub-select after the WHERE line: its GROUP is not the outer one.
    FindWhereInsertPoint(
        {"SELECT *", "FROM LOGBOOK", "WHERE L_CALL IN", "(SELECT C_CALL FROM CALLBOOK", "GROUP BY C_CALL)"},
        where, insert, 3, connector, group, order);
    EXPECT_EQ(group, 0);
    // With no outer GROUP or ORDER line the insert point is one past the last of the five lines.
    EXPECT_EQ(insert, 5);
    // The argument 3 limits the length of the connector, so " AND " is cut to " AN".
    EXPECT_EQ(connector, " AN");
}

// Sets TZ for one block and puts the former state back. It changes the environment of the whole
// process, so no other thread should read the time zone meanwhile.
class TimeZoneScope {
public:
    explicit TimeZoneScope(const char *tz)
    {
        // Asked separately because qgetenv gives an empty array both for an unset and for an empty
        // variable, and the destructor has to restore the right one of the two.
        m_had = qEnvironmentVariableIsSet("TZ");
        m_previous = qgetenv("TZ");
        qputenv("TZ", tz);
        // The C library keeps the zone it has read; tzset makes it read the changed variable.
        tzset();
    }
    ~TimeZoneScope()
    {
        if (m_had)
            qputenv("TZ", m_previous);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    bool m_had = false;
    QByteArray m_previous;
};

TEST(GeneralUtilitiesTime, ComputerOffsetInWholeHours)
{
    {
        // POSIX counts the hours in TZ westwards, so "UTC-13" lies 13 hours ahead of UTC and
        // "EST5" five hours behind.
        TimeZoneScope tz("UTC-13");
        EXPECT_EQ(WindowsUtcOffset(), 13);
    }
    {
        TimeZoneScope tz("EST5");
        EXPECT_EQ(WindowsUtcOffset(), -5);
    }
    {
        // An offset of 5:45 is rounded to the nearest whole hour, 6.
        TimeZoneScope tz("UTC-5:45");
        EXPECT_EQ(WindowsUtcOffset(), 6);
    }
}

TEST(GeneralUtilitiesTime, OperatorIsAskedOncePerCombination)
{
    tnk::test::TempHome home;
    // Drops the settings object of an earlier test, so that the next SettingsIni() works in this
    // temporary folder.
    ResetSettingsIni();
    TimeZoneScope tz("UTC0");
    QStringList asked;
    TMsgBox::StandardButton answer = TMsgBox::Yes;
    // The hook answers in place of a message box. It holds answer and asked by reference, so
    // setting answer further down changes the next reply.
    TDialogHookScope hooks([&](const TMessageBoxRequest &r) {
        asked << r.text;
        return answer;
    });

    CheckQthUtcOffset(SettingsIni(), ProgramValues(), 0); // offsets agree: no question
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_DOUBLE_EQ(ProgramValues().ProgramUtcOffset, 0);

    CheckQthUtcOffset(SettingsIni(), ProgramValues(), 2);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0],
              "The Timedifference to UTC for the current QTH does not match the settings in Windows!\n\r"
              "Windows = 0, Current QTH = 2\n\r"
              "Press YES if you want to use the time difference defined in Windows.");
    EXPECT_DOUBLE_EQ(ProgramValues().ProgramUtcOffset, 0); // Yes: the computer's offset
    EXPECT_EQ(SettingsIni().ReadInteger("COMMON", "TimeDiffofQTH", -1), 2);

    // The pair of Windows 0 and QTH 2 has been answered before, so the stored answer is used and
    // no second question appears.
    CheckQthUtcOffset(SettingsIni(), ProgramValues(), 2);
    EXPECT_EQ(asked.size(), 1);

    answer = TMsgBox::No;
    // A new QTH offset makes a new pair and a new question. Its text shows 5.5 rounded to 6, while
    // the value used stays 5.5.
    CheckQthUtcOffset(SettingsIni(), ProgramValues(), 5.5);
    EXPECT_EQ(asked.size(), 2);
    EXPECT_TRUE(asked[1].contains("Current QTH = 6"));
    EXPECT_DOUBLE_EQ(ProgramValues().ProgramUtcOffset, 5.5); // No: the QTH's own offset, unrounded
    CheckQthUtcOffset(SettingsIni(), ProgramValues(), 5.5);
    EXPECT_EQ(asked.size(), 2);
    EXPECT_FALSE(SettingsIni().ReadBool("COMMON", "UseWindowsTimeDiff"));
    ResetSettingsIni();
}

TEST(GeneralUtilitiesColours, BrightnessAndContrast)
{
    // Brightness is the plain mean of the three bytes: (255 + 0 + 0) / 3 = 85.
    EXPECT_EQ(ColorBrightness(0x0000FF), 85);
    EXPECT_EQ(ColorBrightness(0x808080), 128);
    EXPECT_EQ(ContrastTextColor(0xFFFFFF), 0);
    EXPECT_EQ(ContrastTextColor(0x000080), 0xFFFFFF);
    // These two grey values pin the border: a brightness of 128 still gets black text, 127 gets
    // white.
    EXPECT_EQ(ContrastTextColor(0x808080), 0);
    EXPECT_EQ(ContrastTextColor(0x7F7F7F), 0xFFFFFF);
}

TEST(GeneralUtilities, DictionaryPatternsAreFilledInOrder)
{
    // a value that holds a placeholder is never filled itself
    EXPECT_EQ(FormatWithTexts("%s und %s", {"a%s", "b"}), "a%s und b");
    // Surplus values are ignored.
    EXPECT_EQ(FormatWithTexts("%s", {"a", "b"}), "a");
    // This variant fills %s and leaves %d as it stands, whereas FormatPattern below takes both.
    EXPECT_EQ(FormatWithText("%d bleibt, %s nicht", "x"), "%d bleibt, x nicht");
    // The width in %5d is accepted but adds no padding, so "3" stays one character, and %% becomes
    // a single percent sign.
    EXPECT_EQ(FormatPattern("%d QSOs, %5d Calls in %s (100%%)", {"12", "3", "LOG.MDB"}),
              "12 QSOs, 3 Calls in LOG.MDB (100%)");
    // A placeholder without a value becomes empty text instead of staying visible.
    EXPECT_EQ(FormatPattern("%s/%s", {"nur"}), "nur/");
}

} // namespace

// Times of day read in one format: 24 hours with the separator the user's locale writes, ":" where it
// writes none of its own.
TEST(ProgramValuesFormats, TimesOfDayUseTheLocalesSeparator)
{
    const QLocale before;
    const struct {
        const char *locale, *withSeconds, *minutes;
    } cases[] = {
        {"de_DE", "HH:mm:ss", "HH:mm"},
        {"en_US", "HH:mm:ss", "HH:mm"}, // its "h:mm AP" keeps to 24 hours here
        {"fi_FI", "HH.mm.ss", "HH.mm"},
        {"C", "HH:mm:ss", "HH:mm"},
    };
    for (const auto &c : cases) {
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        EXPECT_EQ(TimeOfDayFormat(), c.withSeconds) << c.locale;
        EXPECT_EQ(TimeOfDayFormat(false), c.minutes) << c.locale;
    }
    // Restored by hand. EXPECT does not leave the function, so this line is reached even after a
    // failing case.
    QLocale::setDefault(before);
}
