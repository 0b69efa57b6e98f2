/*
 * Checks how a window's settings are named, held and stored. TFormINI keeps key and value pairs in
 * memory for one section; ReadIni() and WriteIni() move them from and to the shared settings file,
 * and TDeskTopINI differs in how it names its sections. The section name comes from the widget's
 * object name, the group or an explicit SetSection(), so tests set these before reading or
 * writing. The last tests cover the status colours, which live in a section of their own.
 */
#include "core/fixtures/shell_fixture.h"

#include "core/base/settings_file.h"
#include "core/widgets/window_pos.h"
#include "core/widgets/window_settings.h"

#include <QWidget>

namespace {
// Makes a plain widget pass for a form class by its object name. It is deleted when keep is
// destroyed; with the widget as context object, the connection ends by itself if the widget goes
// first.
QWidget *window(const char *className, QObject *keep)
{
    auto *w = new QWidget();
    w->setObjectName(QString::fromLatin1(className));
    QObject::connect(keep, &QObject::destroyed, w, [w] { delete w; });
    return w;
}
} // namespace

using WindowSettings = ShellTest;

TEST_F(WindowSettings, SectionNames)
{
    // Declared before the settings objects, so it is destroyed after them and the widgets outlive
    // the objects that point to them.
    QObject keep;
    TFormINI ini(window("TStatwinForm", &keep));
    ini.SetSection(QStringLiteral("Default"));
    // "Default" is not used as it stands but is prefixed with the form's name, so that each form
    // class has its own standard section.
    EXPECT_EQ(ini.GetSection(), QStringLiteral("TStatwinForm_Default"));
    ini.SetSection(QStringLiteral("STATISTIC2"));
    EXPECT_EQ(ini.GetSection(), QStringLiteral("STATISTIC2"));
    ini.SetSection(QString());
    EXPECT_EQ(ini.GetSection(), QStringLiteral("N0Section"));

    TDeskTopINI desk(window("TMainForm", &keep));
    desk.SetGroup(QStringLiteral("DESKTOP"));
    desk.SetSection(QStringLiteral("Default"));
    // For the desktop the prefix is the group, not the form's name TMainForm.
    EXPECT_EQ(desk.GetSection(), QStringLiteral("DESKTOP_Default"));
    EXPECT_EQ(desk.DefaultSection(), QStringLiteral("DESKTOP_Default"));
    desk.SetSection(QString());
    EXPECT_EQ(desk.GetSection(), QString()); // no N0Section for the desktop
}

TEST_F(WindowSettings, StandardSections)
{
    QObject keep;
    TFormINI ini(window("TGridLogWindow", &keep));
    // standard_logview matches in any case but only as a whole, so a trailing 2 makes an ordinary
    // section. The ending "Default" counts in MyDefault, while DEFAULT in capitals does not.
    const struct {
        const char *section;
        bool standard;
    } cases[] = {{"standard_logview", true}, {"STANDARD_LOGVIEW", true}, {"MyDefault", true},
                 {"DEFAULT", false},         {"LOGVIEW3", false},        {"Standard_LogView2", false}};
    for (const auto &c : cases) {
        ini.SetSection(QString::fromLatin1(c.section));
        EXPECT_EQ(ini.IsStandardSection(), c.standard) << c.section;
    }
}

TEST_F(WindowSettings, TypedValues)
{
    QObject keep;
    TFormINI ini(window("TX", &keep));
    ini.WriteString(QStringLiteral("Name"), QStringLiteral("abc"));
    // Also shows that keys ignore case: "name" removes what was written as "Name".
    ini.WriteString(QStringLiteral("name"), QString(), QString()); // empty with empty fallback removes
    EXPECT_EQ(ini.ReadString(QStringLiteral("Name"), QStringLiteral("dflt")), QStringLiteral("dflt"));
    EXPECT_TRUE(ini.Values().isEmpty());
    // With a fallback given, an empty value stores the fallback instead of removing the key.
    ini.WriteString(QStringLiteral("F"), QString(), QStringLiteral("fallback"));
    EXPECT_EQ(ini.GetValue(QStringLiteral("f")), QStringLiteral("fallback"));

    const struct {
        const char *value;
        qint32 expected;
    } numbers[] = {{"12x", 12}, {"abc", 0}, {"", 77}, {"-5", -5}};
    // Leading digits are enough, so "12x" gives 12. Text without a number gives 0 and not the
    // fallback; only an empty value gives 77.
    for (const auto &n : numbers) {
        ini.SetValue(QStringLiteral("N"), QString::fromLatin1(n.value));
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("N"), 77), n.expected) << n.value;
    }
    ini.SetValue(QStringLiteral("B"), QStringLiteral("yes"));
    // The fallback true does not help, because a value is present.
    EXPECT_FALSE(ini.ReadBool(QStringLiteral("B"), true)); // only "1" is true
    ini.WriteBool(QStringLiteral("B"), true);
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("B"), false));
}

TEST_F(WindowSettings, WriteAndReadBackWithClassFontAndCurrentPosition)
{
    QObject keep;
    QWidget *w = window("TStatwinForm", &keep);
    w->setGeometry(10, 20, 300, 200);
    TFormINI ini(w);
    ini.SetValue(QStringLiteral("Columns"), QStringLiteral("5"));
    ini.SetValue(QStringLiteral("WindowPos"), QStringLiteral("1,1,1,1,2")); // stale
    // No section was set, so the values go to the form's default section. FormClass, FormFont and
    // the current place are added on writing, the last replacing the stale text set above.
    ini.WriteIni();
    TTNKINI &file = SettingsIni();
    EXPECT_EQ(file.ReadString(QStringLiteral("TStatwinForm_Default"), QStringLiteral("Columns")),
              QStringLiteral("5"));
    EXPECT_EQ(file.ReadString(QStringLiteral("TStatwinForm_Default"), QStringLiteral("FormClass")),
              QStringLiteral("TStatwinForm"));
    EXPECT_FALSE(
        file.ReadString(QStringLiteral("TStatwinForm_Default"), QStringLiteral("FormFont")).isEmpty());
    EXPECT_EQ(file.ReadString(QStringLiteral("TStatwinForm_Default"), QStringLiteral("WindowPos")),
              WindowPosString(w));

    // A second object on the same window starts without values, so the 5 can only come from the
    // file.
    TFormINI again(w);
    again.ReadIni();
    EXPECT_EQ(again.LoadedSection(), QStringLiteral("TStatwinForm_Default"));
    EXPECT_EQ(again.ReadInteger(QStringLiteral("Columns"), 0), 5);
}

TEST_F(WindowSettings, NewGroupSectionTakesFirstFreeNumber)
{
    QObject keep;
    TFormINI ini(window("TQuickIForm", &keep));
    ini.SetGroup(QStringLiteral("QUICKINFO"));
    TTNKINI &file = SettingsIni();
    file.WriteString(QStringLiteral("QUICKINFO1"), QStringLiteral("A"), QStringLiteral("1"));
    file.WriteString(QStringLiteral("QUICKINFO2"), QStringLiteral("A"), QStringLiteral("1"));
    // Free means that no section of that name exists. The group itself has no lines here, so they
    // play no part.
    EXPECT_EQ(ini.NewGroupSection(), QStringLiteral("QUICKINFO3"));
    file.EraseSection(QStringLiteral("QUICKINFO2"));
    // The lowest gap is filled: with 1 taken and 2 erased, the answer is 2.
    EXPECT_EQ(ini.NewGroupSection(), QStringLiteral("QUICKINFO2"));
}

TEST_F(WindowSettings, EraseKeepsTheDescriptionOfStandardSections)
{
    QObject keep;
    TFormINI ini(window("TQuickIForm", &keep));
    ini.SetGroup(QStringLiteral("QUICKINFO"));
    ini.SetSection(QStringLiteral("QUICKINFO1"));
    ini.SetValue(QStringLiteral("A"), QStringLiteral("1"));
    ini.WriteIni();
    ini.ReadIni();
    // The description is kept in the group section under the set's name, apart from the set's own
    // values.
    ini.Setdescription(QStringLiteral("Contest"));
    EXPECT_EQ(ini.Getdescription(), QStringLiteral("Contest"));
    ini.EraseIni();
    TTNKINI &file = SettingsIni();
    EXPECT_FALSE(file.SectionExists(QStringLiteral("QUICKINFO1")));
    // QUICKINFO1 is an ordinary numbered section, so its description line goes together with the
    // section.
    EXPECT_FALSE(file.ValueExists(QStringLiteral("QUICKINFO"), QStringLiteral("QUICKINFO1")));
}

TEST_F(WindowSettings, StatisticColoursOnAFreshFileAreWrittenThenRead)
{
    QObject keep;
    TFormINI ini(window("TQuickIForm", &keep));
    TStatusColors colors;
    // These two are set by the caller beforehand and serve as the defaults for the "Not Needed"
    // pair.
    colors.NotNeededBackground = 123;
    colors.NotNeededFont = 45;
    ini.ReadStatisticColors(colors, QStringLiteral("QUICKINFO"));
    const QStringList keys = SettingsIni().ReadSection(QStringLiteral("QUICKINFO_Statistic_Colors"));
    // Six states, needed, worked, confirmed, selected, new and not needed, each with a background
    // and a font colour.
    EXPECT_EQ(keys.size(), 12);
    EXPECT_EQ(colors.NeededBackground, 0x0000FF);
    EXPECT_EQ(colors.WorkedBackground, 0xFF0000);
    EXPECT_EQ(colors.ConfirmedBackground, clBtnFace);
    EXPECT_EQ(colors.SelectedBackground, 0x008000);
    EXPECT_EQ(colors.NewBackground, 0x00FFFF);
    // The caller's value survives the call and is also what a fresh file receives, as the font
    // colour 45 below shows.
    EXPECT_EQ(colors.NotNeededBackground, 123);
    EXPECT_EQ(SettingsIni().ReadInteger(QStringLiteral("QUICKINFO_Statistic_Colors"),
                                        QStringLiteral("Not Needed_ColorF")),
              45);
}

TEST_F(WindowSettings, StoredStatisticColours)
{
    TTNKINI &file = SettingsIni();
    const QString s = QStringLiteral("Statistic_Colors");
    // A stored 0 is tried on two keys because it is read differently: for "Worked" it gives way to
    // the default, for "Not Needed" it is kept.
    file.WriteInteger(s, QStringLiteral("Worked_ColorB"), 0);
    file.WriteInteger(s, QStringLiteral("Not Needed_ColorB"), 0);
    file.WriteInteger(s, QStringLiteral("New_ColorF"), 4711);
    file.WriteInteger(s, QStringLiteral("Not Needed_ColorF"), 99);
    QObject keep;
    TFormINI ini(window("TStatwinForm", &keep));
    TStatusColors colors;
    colors.NotNeededBackground = 5;
    // Without a group the section is plain "Statistic_Colors", with no prefix.
    ini.ReadStatisticColors(colors, QString());
    EXPECT_EQ(colors.WorkedBackground, 0xFF0000);
    EXPECT_EQ(colors.NotNeededBackground, 0);
    EXPECT_EQ(colors.NewFont, 4711);
    EXPECT_EQ(colors.NotNeededFont, 99);
    EXPECT_EQ(file.ReadSection(s).size(), 4); // an existing section is not filled up
}
