/*
 * Passes call signs to TTKLogKey and checks what it derives from them. SetCall works out the base
 * call, the country call, the prefix and the rest in one go, and the tests read the fields
 * afterwards. Two codes report doubts, and a call is plausible when both are 0. CheckCall turns
 * such a doubt into a question to the operator, which a dialog hook answers here. The last test
 * covers a separate function that judges whether free text is a call sign.
 */
#include "core/base/dialog_hooks.h"
#include "country/callsign_analyser.h"

#include <gtest/gtest.h>

namespace {

// One input with the values expected from it. The sense code is set for input that is no complete
// call, such as DL with 23 or QRP with 41. The warn type is set for calls that can be taken apart
// but look unusual, such as YB10ABC with 12.
struct Expect {
    const char *call;
    const char *baseCall;
    const char *countryCall;
    const char *wpx;
    const char *qthName;
    const char *portable;
    int senseCode;
    int warnType;
};

TEST(CallsignAnalyser, DerivedForms)
{
    // A prefix without a digit gets a 0 for the WPX value, so EA gives EA0. A digit behind the
    // call replaces its own: DL1ABC/3 counts as DL3. At sea or in the air (/MM, /AM) the country
    // is empty while the WPX prefix stays DL1. Some calls are mapped to another form, as HE7ABC to
    // the base call HB9ABC, while its country call stays HE7ABC.
    const Expect cases[] = {
        {"dl1abc", "DL1ABC", "DL1ABC", "DL1", "HomeQTH", "N", 0, 0},
        {"DL1ABC/P", "DL1ABC", "DL1ABC", "DL1", "/P", "Y", 0, 0},
        {"DL1ABC/MM", "DL1ABC", "", "DL1", "/MM", "Y", 0, 0},
        {"DL1ABC/AM", "DL1ABC", "", "DL1", "/AM", "Y", 0, 0},
        {"DL1ABC/3", "DL1ABC", "DL3", "DL3", "DL3", "Y", 0, 0},
        {"W1ABC/KH6", "W1ABC", "KH6", "KH6", "KH6", "N", 0, 0},
        {"KH6/W1ABC", "W1ABC", "KH6", "KH6", "KH6", "N", 0, 0},
        {"EA/DL1ABC", "DL1ABC", "EA", "EA0", "EA", "N", 0, 0},
        {"EA8/DL1ABC/P", "DL1ABC", "EA8", "EA8", "EA8/P", "Y", 0, 0},
        {"M/DL1ABC", "DL1ABC", "M4", "M0", "M4", "N", 0, 0},
        {"DL1ABC/M", "DL1ABC", "DL1ABC", "DL1", "/M", "Y", 0, 0},
        // a lighthouse is a suffix like /P; other two letters behind the call name a country
        {"DL1ABC/LH", "DL1ABC", "DL1ABC", "DL1", "/LH", "Y", 0, 0},
        {"K1ABC/LH", "K1ABC", "K1ABC", "K1", "/LH", "Y", 0, 0},
        {"DL1ABC/LX", "DL1ABC", "LX", "LX0", "LX", "N", 0, 0},
        {"LH/DL1ABC", "DL1ABC", "LH", "LH0", "LH", "N", 0, 0},
        {"HE7ABC", "HB9ABC", "HE7ABC", "HE7", "HomeQTH", "N", 0, 0},
        {"OEM1ABC", "OE1ABC", "OE1ABC", "OE1", "HomeQTH", "N", 0, 0},
        {"VP2E/W1ABC", "W1ABC", "VP2E", "VP2", "VP2E", "N", 0, 0},
        {"W1ABC/VP2E", "W1ABC", "VP2E", "VP2", "VP2E", "N", 0, 0},
        {"K1XYZ*DL1ABC", "DL1ABC", "K1XYZ", "K1", "K1XYZ", "N", 0, 0},
        {"DL1ABC/ANT", "DL1ABC", "CE9", "CE9", "CE9", "N", 0, 0},
        {"SV1ABC/A", "SV1ABC", "SVA", "SV1", "SVA/A", "N", 0, 0},
        {"3D2ABC/R", "3D2ABC", "3DR", "3D2", "3DR/R", "N", 0, 0},
        {"LU1ABC/Q", "LU1ABC", "LU1Q", "LU1", "LU1Q/Q", "N", 0, 0},
        {"DL1ABC/F", "DL1ABC", "F", "F0", "F", "N", 0, 0},
        {"YB10ABC", "YB10ABC", "YB10ABC", "YB10", "HomeQTH", "N", 0, 12},
        {"3DA0XYZ", "3DA0XYZ", "3DA0XYZ", "3DA0", "HomeQTH", "N", 0, 11},
        {"DL1ABCDE", "DL1ABCDE", "DL1ABCDE", "DL1", "HomeQTH", "N", 0, 13},
        {"9A", "9A", "9A", "9A0", "9A", "N", 23, 0},
        {"DL", "DL", "DL", "DL0", "DL", "N", 23, 0},
        {"QRP", "QRP", "QRP", "", "QRP", "N", 41, 0},
        {"/P", "", "", "", "/P", "Y", 0, 0},
        {"2E0ABC", "2E0ABC", "2E0ABC", "2E0", "HomeQTH", "N", 0, 0},
        {"K12ABC", "K12ABC", "K12ABC", "K12", "HomeQTH", "N", 0, 0},
    };
    // One key serves every row, so a value left over from the row before would show up as a
    // failure.
    TTKLogKey key;
    for (const auto &c : cases) {
        key.SetCall(QString::fromLatin1(c.call));
        SCOPED_TRACE(c.call);
        EXPECT_EQ(key.BaseCall.toStdString(), c.baseCall);
        EXPECT_EQ(key.CountryCall.toStdString(), c.countryCall);
        EXPECT_EQ(key.WPXPrefix.toStdString(), c.wpx);
        EXPECT_EQ(key.QTHName.toStdString(), c.qthName);
        EXPECT_EQ(key.Portable.toStdString(), c.portable);
        EXPECT_EQ(key.SenseCode, c.senseCode);
        EXPECT_EQ(key.WarnType, c.warnType);
        EXPECT_EQ(key.IsPlausible(), c.senseCode == 0 && c.warnType == 0);
    }
}

TEST(CallsignAnalyser, HomeCallPartsAndOtherCall)
{
    // Works on the object that LogKey() refers to and not on a local one, so the last call set
    // here remains in it.
    TTKLogKey &key = LogKey();
    key.SetCall("dl1abc");
    EXPECT_EQ(key.Call, "DL1ABC");
    EXPECT_EQ(key.HomeCall, "DL1ABC");
    EXPECT_EQ(key.PrefixLetters, "DL");
    EXPECT_EQ(key.PrefixNr, "1");
    EXPECT_EQ(key.Suffix, "ABC");
    EXPECT_TRUE(key.IsHomeQTH());
    EXPECT_TRUE(key.IsBaseCallCountry());

    key.SetCall("KH6/W1ABC");
    EXPECT_EQ(key.OtherCall, "KH6");
    EXPECT_EQ(key.HomeCall, "W1ABC");
    EXPECT_FALSE(key.IsBaseCallCountry());

    key.SetCall("M/DL1ABC");
    EXPECT_EQ(key.Designator, "");
    // The first suffix becomes the designator and QRP is kept apart. The further parts X and Y
    // change neither of them, nor the country.
    key.SetCall("DL1ABC/P/QRP/X/Y");
    EXPECT_EQ(key.Designator, "P");
    EXPECT_EQ(key.QRPPart, "QRP");
    EXPECT_EQ(key.CountryCall, "DL1ABC");
}

TEST(CallsignAnalyser, LongCallIsCutAndSameCallKeepsWarned)
{
    TTKLogKey key;
    // The input has 32 characters, of which 20 are kept.
    key.SetCall("DL1ABC/P/QRP/EXTRA/MORE/AND/MORE");
    EXPECT_EQ(key.Call.size(), 20);
    key.SetCall("YB10ABC");
    key.Warned = true;
    // Setting the same call again, even in small letters, does not clear the mark, so the operator
    // is not asked twice. A different call clears it.
    key.SetCall("yb10abc");
    EXPECT_TRUE(key.Warned);
    key.SetCall("DL1ABC");
    EXPECT_FALSE(key.Warned);
}

TEST(CallsignAnalyser, CheckCallAsksOncePerCall)
{
    int asked = 0;
    QString shown;
    // Answers each message box with No and keeps its text. The two variables are captured by
    // reference and so must be declared before the scope.
    TDialogHookScope scope([&](const TMessageBoxRequest &request) {
        ++asked;
        shown = request.text;
        return TMsgBox::No;
    });
    TTKLogKey key;
    EXPECT_TRUE(key.CheckCall("DL1ABC"));
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(key.CheckCall("YB10ABC"));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(shown.contains("YB10ABC"));
    // The text key is made from the kind of doubt and its number, here warn type 12; further down
    // it is sense code 41.
    EXPECT_TRUE(shown.contains("CKWarn12"));
    EXPECT_TRUE(shown.contains("Saveanyw"));
    // True although the operator said No before: the mark alone decides, and no second question is
    // asked.
    EXPECT_TRUE(key.CheckCall("YB10ABC")); // already warned
    EXPECT_EQ(asked, 1);
    key.WarnOnCheck = false;
    // With the check switched off, even the implausible QRP passes without a question.
    EXPECT_TRUE(key.CheckCall("QRP"));
    EXPECT_EQ(asked, 1);
    // Called directly, the warning appears despite the switched-off check, and No again gives
    // false.
    EXPECT_FALSE(key.ShowWarning(false));
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(shown.contains("CKSense41"));
}

} // namespace

TEST(CallsignAnalyser, OnlyACallLooksLikeACallSign)
{
    // The text as a whole must be a call sign. "via W3HNK" and "K1ABC (direct)" contain one and
    // are still refused, while small letters and parts like /P or VP8/ are accepted. A letter and
    // a digit alone, as in A1, are not enough.
    const std::pair<const char *, bool> cases[] = {
        {"W3HNK", true},     {"m0oxo", true},      {"3D2AG", true},           {"4U1UN", true},
        {"DL1ABC/P", true},  {"VP8/G3ABC", true},  {"2E0ABC", true},          {"BUREAU", false},
        {"direct", false},   {"LoTW", false},      {"OQRS", false},           {"dl1abc@example.org", false},
        {"PO Box 7", false}, {"via W3HNK", false}, {"K1ABC (direct)", false}, {"", false},
        {"12345", false},    {"A1", false},
    };
    for (const auto &[text, call] : cases)
        EXPECT_EQ(LooksLikeCallSign(QString::fromLatin1(text)), call) << text;
}
