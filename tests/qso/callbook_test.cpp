#include "callbook_fixture.h"

#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/seams/qso_seam.h"
#include "qso/callbook.h"

#include <QSet>

using tnk::test::CallbookTest;

namespace {

// A book that knows a few calls and writes down what it was asked. The CD books fire the fields
// event only for a hit; the internet book after every request (missAlsoFires).
class FakeBook : public TCDCallBook {
public:
    FakeBook(QString name, QSet<QString> known, QStringList *log, bool missAlsoFires)
        : m_name(std::move(name)), m_known(std::move(known)), m_log(log), m_missAlsoFires(missAlsoFires)
    {
        Ready = true;
    }
    bool LookUp(const QString &call, TCDCallData &record) override
    {
        m_log->append(m_name + ":" + call);
        record.Found = m_known.contains(call);
        if (record.Found) {
            record.Call = call;
            record.FirstName = m_name;
            record.SourceName = m_name;
        }
        if (record.Found || m_missAlsoFires)
            record.FireFieldsAvailable();
        return record.Found;
    }
    bool IsOfType(const QString &) const override { return true; }

private:
    QString m_name;
    QSet<QString> m_known;
    QStringList *m_log;
    bool m_missAlsoFires;
};

class CallbookControllerTest : public CallbookTest {
protected:
    void install(bool cd, bool internet, bool internetFirst)
    {
        auto c = std::make_unique<TCallBookController>();
        if (cd)
            c->CDBook = std::make_unique<FakeBook>("CD", QSet<QString>{"DL1ABC", "K1XX"}, &asked, false);
        if (internet)
            c->InternetBook = std::make_unique<FakeBook>("NET", QSet<QString>{"W1AW", "K1XX"}, &asked, true);
        c->InternetFirst = internetFirst;
        CallBookState().Controller = std::move(c);
    }
    void watch(TCDCallData &r)
    {
        r.SetFieldsEvent([this](TCDCallData *d) { userEvents << d->Call.str() + "/" + d->SourceName.str(); });
        r.OnStatus = [this](TCDCallBook *sender) { statusEvents << (sender ? "book" : "end"); };
    }

    QStringList asked, userEvents, statusEvents;
};

} // namespace

TEST_F(CallbookControllerTest, TheSameCallTwiceMakesOneLookUpAndRefiresBothEvents)
{
    install(true, false, false);
    TCDCallData r;
    watch(r);
    r.LookUp("DL1ABC");
    r.LookUp("DL1ABC");
    EXPECT_EQ(asked, QStringList{"CD:DL1ABC"});
    EXPECT_EQ(userEvents, (QStringList{"DL1ABC/CD", "DL1ABC/CD"}));
    EXPECT_EQ(statusEvents, QStringList{"end"}); // a hit ends with the fields event; the repeat re-fires both
    EXPECT_TRUE(r.Found);

    // a blank call asks nobody and re-fires with the present contents
    r.LookUp("   ");
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(userEvents.size(), 3);
    EXPECT_EQ(statusEvents.size(), 2);
    EXPECT_EQ(r.Call.str(), "DL1ABC");
}

TEST_F(CallbookControllerTest, OrderOfTheBooks)
{
    struct Case {
        const char *name;
        bool cd, internet, internetFirst, localOnly;
        const char *call;
        QStringList asked;
        QStringList user;
        bool found;
    };
    const Case cases[] = {
        {"cd hit", true, true, false, false, "DL1ABC", {"CD:DL1ABC"}, {"DL1ABC/CD"}, true},
        {"cd miss asks the internet",
         true,
         true,
         false,
         false,
         "W1AW",
         {"CD:W1AW", "NET:W1AW"},
         {"W1AW/NET"},
         true},
        {"internet first", true, true, true, false, "K1XX", {"NET:K1XX"}, {"K1XX/NET"}, true},
        {"internet miss falls back to the cd",
         true,
         true,
         true,
         false,
         "DL1ABC",
         {"NET:DL1ABC", "CD:DL1ABC"},
         {"DL1ABC/CD"},
         true},
        {"nobody knows it", true, true, true, false, "ZZ9ZZ", {"NET:ZZ9ZZ", "CD:ZZ9ZZ"}, {}, false},
        {"local only, cd first", true, true, false, true, "W1AW", {"CD:W1AW"}, {}, false},
        {"local only, internet first", true, true, true, true, "W1AW", {"CD:W1AW"}, {}, false},
        {"internet first without internet book",
         true,
         false,
         true,
         false,
         "DL1ABC",
         {"CD:DL1ABC"},
         {"DL1ABC/CD"},
         true},
        {"internet only", false, true, false, false, "ZZ9ZZ", {"NET:ZZ9ZZ"}, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        asked.clear();
        userEvents.clear();
        statusEvents.clear();
        install(c.cd, c.internet, c.internetFirst);
        TCDCallData r;
        watch(r);
        r.LocalOnly = c.localOnly;
        r.LookUp(c.call);
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(userEvents, c.user);
        EXPECT_EQ(r.Found, c.found);
        EXPECT_EQ(r.QueriedCall.str(), c.call);
        // a miss ends with the end event
        EXPECT_EQ(statusEvents.contains("end"), !c.found);
    }
}

TEST_F(CallbookControllerTest, WithoutControllerALookUpEndsAtOnce)
{
    TCDCallData r;
    watch(r);
    r.LookUp("DL1ABC");
    EXPECT_FALSE(r.Found);
    EXPECT_EQ(statusEvents, QStringList{"end"});
    EXPECT_TRUE(userEvents.isEmpty());
}

TEST_F(CallbookControllerTest, CallsAreCutTo20Characters)
{
    install(true, false, false);
    TCDCallData r;
    r.LookUp("DL1ABC/P/ABCDEFGHIJKLMNOP");
    EXPECT_EQ(r.QueriedCall.str(), "DL1ABC/P/ABCDEFGHIJK");
    EXPECT_EQ(asked, QStringList{"CD:DL1ABC/P/ABCDEFGHIJK"});
    r.Address = QString(300, 'x');
    EXPECT_EQ(r.Address.str().size(), 255);
}

TEST_F(CallbookControllerTest, CanLookUp)
{
    EXPECT_FALSE(TCallBookController().CanLookUp());
    install(true, false, false);
    EXPECT_TRUE(CallBookController()->CanLookUp());
    CallBookController()->CDBook->Ready = false;
    EXPECT_FALSE(CallBookController()->CanLookUp());
    install(false, true, false);
    EXPECT_TRUE(CallBookController()->CanLookUp());
}

TEST_F(CallbookTest, ClearKeepsSourceQueriedCallFlagsAndEvents)
{
    TCDCallData r;
    int fired = 0;
    r.SetFieldsEvent([&](TCDCallData *) { ++fired; });
    r.Call = "W1AW";
    r.Latitude = 41;
    r.TimeZone = -5;
    r.StatusText = "busy";
    r.Found = true;
    r.LastCall = "W1AW";
    r.SourceName = "QRZ Internet";
    r.QueriedCall = "W1AW";
    r.LocalOnly = true;
    r.Clear();
    EXPECT_TRUE(r.Call.isEmpty());
    EXPECT_EQ(r.Latitude, 0);
    EXPECT_EQ(r.TimeZone, 0);
    EXPECT_TRUE(r.StatusText.isEmpty());
    EXPECT_FALSE(r.Found);
    EXPECT_TRUE(r.LastCall.isEmpty());
    EXPECT_EQ(r.SourceName.str(), "QRZ Internet");
    EXPECT_EQ(r.QueriedCall.str(), "W1AW");
    EXPECT_TRUE(r.LocalOnly);
    r.FireFieldsAvailable();
    EXPECT_EQ(fired, 1);
}

TEST_F(CallbookTest, GetLocator)
{
    struct Case {
        const char *locator;
        double latitude, longitude;
        const char *expected;
    };
    const Case cases[] = {
        {"JJ00XA", 47, 8, "JN47AA"}, {"", 47, 8, "JN47AA"},
        {"JJ00XA", 0, 0, ""},        {"", -33, -70, ""}, // both zero or negative: no locator
        {"FN31pr", 47, 8, "FN31pr"},
    };
    for (const Case &c : cases) {
        TCDCallData r;
        r.Locator = QString::fromLatin1(c.locator);
        r.Latitude = c.latitude;
        r.Longitude = c.longitude;
        EXPECT_EQ(r.GetLocator().toStdString(), c.expected) << c.locator << " " << c.latitude;
    }
}

TEST(CallbookPaths, NormaliseCDPath)
{
    const std::pair<const char *, const char *> cases[] = {
        {"e:\\data\\calls", "E:\\"},       {"E:\\RACB", "E:\\RACB\\"},
        {"d:\\racb\\", "D:\\RACB\\"},      {"/media/cdrom/data/calls", "/media/cdrom/"},
        {"/media/CdRom", "/media/CdRom/"},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(NormaliseCDPath(QString::fromUtf8(in)).toStdString(), out) << in;
}

TEST_F(CallbookTest, EnsureCallBookWithNoCallbookWantedDoesNothing)
{
    int optionsShown = 0;
    QsoSeam().ShowCallBookOptions = [&] {
        ++optionsShown;
        return 2;
    };
    SettingsIni().WriteString("Callbook-CD", "CDType", "None");
    SettingsIni().WriteString("Callbook-CD", "InternetCallBook", "0");
    SettingsIni().WriteString("QSL_Manager", "QSOFields", "257");
    EnsureCallBook(SettingsIni(), ProgramValues(), false);
    EXPECT_EQ(CallBookController(), nullptr);
    EXPECT_EQ(optionsShown, 0);
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(CallbookFillMask(), 257);
}

TEST_F(CallbookTest, EnsureCallBookTypeInternetSwitchesTheInternetOn)
{
    SettingsIni().WriteString("Callbook-CD", "CDType", "InternetCallBook");
    SettingsIni().WriteString("Callbook-CD", "InternetCallBook", "0");
    SettingsIni().WriteString("Callbook-CD", "SearchLocalDBFirst", "1");
    EnsureCallBook(SettingsIni(), ProgramValues(), false);
    ASSERT_NE(CallBookController(), nullptr);
    EXPECT_NE(CallBookController()->InternetBook, nullptr);
    EXPECT_EQ(CallBookController()->CDBook, nullptr);
    EXPECT_TRUE(CallBookController()->InternetFirst);
    EXPECT_TRUE(boxes.isEmpty());

    // switched off again: the rebuild frees the book and with it the controller
    SettingsIni().WriteString("Callbook-CD", "CDType", "None");
    BuildCallBookController(SettingsIni(), ProgramValues());
    EXPECT_EQ(CallBookController(), nullptr);
}

TEST_F(CallbookTest, EnsureCallBookWithoutABookAsksForOptionsThenComplains)
{
    int optionsShown = 0;
    QsoSeam().ShowCallBookOptions = [&] {
        ++optionsShown;
        return 2; // cancelled
    };
    // a type that no book answers to
    SettingsIni().WriteString("Callbook-CD", "CDType", "QRZCD");
    EnsureCallBook(SettingsIni(), ProgramValues(), true);
    EXPECT_EQ(CallBookController(), nullptr);
    EXPECT_EQ(optionsShown, 1);
    EXPECT_TRUE(boxes.isEmpty());

    EnsureCallBook(SettingsIni(), ProgramValues(), false);
    EXPECT_EQ(optionsShown, 2);
    EXPECT_EQ(boxes, QStringList{TranslateText("RACBINVOpT")});

    // the options confirmed with the internet callbook chosen: built again, no complaint
    QsoSeam().ShowCallBookOptions = [&] {
        SettingsIni().WriteString("Callbook-CD", "InternetCallBook", "1");
        return 1;
    };
    EnsureCallBook(SettingsIni(), ProgramValues(), false);
    ASSERT_NE(CallBookController(), nullptr);
    EXPECT_NE(CallBookController()->InternetBook, nullptr);
    EXPECT_EQ(boxes.size(), 1);
}
