/*
 * Covers the controller that stands for the rig: which class is built from the stored
 * Transceiver_Type, what the plain base controller answers, how mode names map to list positions
 * and back, and how the trace log lays out hex data. The factory tests store a type, run the
 * factory and then fetch the controller, in that order, because a fetch alone hands back the
 * object that already exists.
 */
#include "station_fixture.h"

#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "station/icom_driver.h"
#include "station/trace_log.h"
#include "station/trans_control.h"
#include "station/yaesu_driver.h"

using namespace tnk::test;

namespace {

class TransControlTest : public StationTest {
protected:
    // Only stores the name; a controller that already exists stays as it is until
    // RunTransControlFactory is called.
    void setType(const QString &type) { SettingsIni().WriteString("Transceiver", "Transceiver_Type", type); }
};

} // namespace

TEST_F(TransControlTest, FactoryBuildsTheNamedDriverAndKeepsItUntilRunAgain)
{
    setType("yaesu900");
    TTKTransControl *first = GetTransControl(SettingsIni(), ProgramValues());
    // The stored name and the class name need not agree: "yaesu900" is served by TTXYAESU890.
    // TypeName keeps the stored spelling, lower case included.
    EXPECT_NE(qobject_cast<TTXYAESU890 *>(first), nullptr);
    EXPECT_EQ(first->TypeName, "yaesu900");
    EXPECT_FALSE(IsICOMControl());

    setType("ICOM");
    EXPECT_EQ(GetTransControl(SettingsIni(), ProgramValues()), first)
        << "a changed type counts only when the factory runs";
    EXPECT_TRUE(RunTransControlFactory(SettingsIni(), ProgramValues()));
    TTKTransControl *icom = GetTransControl(SettingsIni(), ProgramValues());
    EXPECT_NE(qobject_cast<TTXICOM *>(icom), nullptr);
    EXPECT_TRUE(IsICOMControl());

    RunTransControlFactory(SettingsIni(), ProgramValues());
    EXPECT_EQ(GetTransControl(SettingsIni(), ProgramValues()), icom) << "an unchanged type keeps the object";

    // the serial layer's stop flag leaves only the do-nothing controller
    SetComStopped(true);
    // The stored type is still ICOM here, so the empty TypeName below comes from the stop flag
    // alone. EnsureStarted then refuses quietly, with no message box and no dialog.
    RunTransControlFactory(SettingsIni(), ProgramValues());
    EXPECT_FALSE(IsICOMControl());
    EXPECT_EQ(GetTransControl(SettingsIni(), ProgramValues())->TypeName, "");
    EXPECT_FALSE(GetTransControl(SettingsIni(), ProgramValues())->EnsureStarted());
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(dialogs, 0);
}

TEST_F(TransControlTest, ModelTypesGiveTheirClasses)
{
    const std::vector<std::pair<QString, const QMetaObject *>> cases = {
        {"KENWOOD", nullptr}, // checked by name below
        {"YAESU990", &TTXYAESU990::staticMetaObject},
        {"YAESU1000", &TTXYAESU1000::staticMetaObject},
        {"YAESU1000MP", &TTXYAESU1000MP::staticMetaObject},
        {"yaesu847", &TTXYAESU847::staticMetaObject},
        {"YAESU897", &TTXYAESU897::staticMetaObject},
        {"YAESU920", &TTXYAESU920::staticMetaObject},
        {"YAESU747", &TTXYAESU747::staticMetaObject},
    };
    for (const auto &[type, meta] : cases) {
        SCOPED_TRACE(type.toStdString());
        setType(type);
        RunTransControlFactory(SettingsIni(), ProgramValues());
        // Comparing class names demands the exact class, where a qobject_cast would also accept a
        // subclass. That matters for YAESU1000 and YAESU1000MP, whose names share a beginning.
        if (meta)
            EXPECT_STREQ(GetTransControl(SettingsIni(), ProgramValues())->metaObject()->className(),
                         meta->className());
        else
            EXPECT_STREQ(GetTransControl(SettingsIni(), ProgramValues())->metaObject()->className(),
                         "TTXKenwood");
    }
}

TEST_F(TransControlTest, UnknownTypeIsTheBaseController)
{
    for (const QString &type : {QStringLiteral("FT-Unknown"), QString(), QStringLiteral("TRXManager")}) {
        SCOPED_TRACE(type.toStdString());
        setType(type);
        RunTransControlFactory(SettingsIni(), ProgramValues());
        TTKTransControl *c = GetTransControl(SettingsIni(), ProgramValues());
        EXPECT_STREQ(c->metaObject()->className(), "TTKTransControl");
        // The unknown name is not kept: an unrecognised type and an empty one look the same from
        // here on.
        EXPECT_EQ(c->TypeName, "");
        EXPECT_EQ(c->GetQRG(), 0);
        EXPECT_EQ(c->GetModeText(), "");
        EXPECT_FALSE(c->IsConnected());
        c->SetQRG(14025000); // does nothing
        EXPECT_EQ(c->GetQRG(), 0);
    }
}

TEST_F(TransControlTest, ModeIndexAndModeListItem)
{
    TTKTransControl base(SettingsIni());
    // Positions count from 1 and duplicates keep their places: the two FM entries are 7 and 8,
    // which makes PKTF 12. CW has to stand before CW-R, since a search takes the first entry that
    // begins with the name.
    const QString list = "LSB,USB,CW,CW-R,AM,AM-S,FM,FM,RTYL,RTYU,PKTL,PKTF";
    struct Case {
        const char *mode;
        int index;
    };
    for (const Case &c :
         {Case{"cw", 3}, Case{"CW-R", 4}, Case{"SSB", 0}, Case{"usb", 2}, Case{"PKTF", 12}, Case{"", 0}}) {
        SCOPED_TRACE(c.mode);
        // Case is ignored, and 0 means not found. An empty mode also gives 0, although every entry
        // begins with an empty string.
        EXPECT_EQ(base.ModeIndex(list, c.mode), c.index);
    }
    // "CW" matches the first entry that begins with it
    EXPECT_EQ(base.ModeIndex("LSB,CW-R,CW", "CW"), 2);

    EXPECT_EQ(base.ModeListItem('1', list), "LSB");
    EXPECT_EQ(base.ModeListItem('4', list), "CW-R");
    EXPECT_EQ(base.ModeListItem('0', list), "");
    // The position is a digit character counted from '1'. '/' is the character just below '0', so
    // it checks the lower edge, as '9' with a two-entry list checks the upper one.
    EXPECT_EQ(base.ModeListItem('/', list), "");
    EXPECT_EQ(base.ModeListItem('9', "LSB,USB"), "");
}

TEST_F(TransControlTest, TraceHexBreaksLinesAtEightyCharacters)
{
    TTraceLog &log = TraceLog();
    log.Open();
    // Without time stamps the line lengths below can be checked exactly.
    log.TimeStamps = false;
    const int before = int(log.Lines().size());
    QByteArray bytes;
    for (int i = 0; i < 40; ++i)
        bytes += char(i + 0xA0);
    // The label and one space take 8 characters, which leaves 72 for hex digits, so 36 bytes fit
    // on the first line. The other four, 0xA0 + 36 = 0xC4 to 0xC7, go to a second line indented by
    // 8.
    log.TraceHex("Send = ", bytes);
    ASSERT_EQ(log.Lines().size(), before + 2);
    const QString first = log.Lines()[before];
    const QString second = log.Lines()[before + 1];
    EXPECT_TRUE(first.startsWith("Send =  A0A1"));
    EXPECT_EQ(first.size(), 8 + 36 * 2);
    EXPECT_EQ(second, QString(8, ' ') + "C4C5C6C7");
    log.TraceHex("Send = ", QByteArray());
    // Empty data adds no line at all, not even the label.
    EXPECT_EQ(log.Lines().size(), before + 2);

    // the text file gets every line; saving writes the shown lines
    log.SaveTrace();
    const QByteArray file = home.readFile("TNKTrace.txt");
    EXPECT_TRUE(file.contains("Trace Started"));
    EXPECT_TRUE(file.contains("C4C5C6C7"));
    EXPECT_TRUE(home.readFile("TNKTrace_saved.txt").contains("Send =  A0A1"));
}
