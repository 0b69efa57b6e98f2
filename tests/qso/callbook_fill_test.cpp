#include "qso/callbook.h"
#include "qso_entry_fixture.h"

#include <gtest/gtest.h>

namespace {

// A new QSO with W1AW in a W QTH and a callbook result for the same station.
class CallbookFill : public QsoEntryTest {
protected:
    void SetUp() override
    {
        QsoEntryTest::SetUp();
        Start("W1AW");
    }
    // The entry's start reads the fill mask from the settings; the test's mask is set afterwards.
    void Start(const QString &call, qint32 mask = 0)
    {
        CallBookState().Controller.reset();
        TQSOEntry &e = OpenEntry();
        e.LogBook().FieldByName("L_CALL").SetValue(call);
        e.BaseCall = call.section('/', 0, 0);
        e.PQTH().FieldByName("P_DXCC").SetValue("W");
        // Set only now: a typed call with a controller would start a real look-up.
        CallBookState().Controller = std::make_unique<TCallBookController>();
        TCDCallData &r = *e.CallbookPanel().CallData;
        r.Call = QStringLiteral("W1AW");
        r.FirstName = QStringLiteral("Hiram");
        r.FamilyName = QStringLiteral("Maxim");
        r.City = QStringLiteral("Newington");
        r.State = QStringLiteral("CT");
        r.County = QStringLiteral("Hartford");
        r.TimeZone = -5;
        r.Longitude = -72.7;
        r.Latitude = 41.7;
        r.Found = true;
        CallbookFillMask() = mask;
    }
    QVariant C(const char *field) { return entry->CallBook().FieldByName(field).Value(); }
    QVariant P(const char *field) { return entry->PQTH().FieldByName(field).Value(); }
};

TEST_F(CallbookFill, TheMaskChoosesTheNameParts)
{
    const struct {
        qint32 mask;
        const char *middle, *name;
    } cases[] = {{2 | 8, "", "Hiram Maxim"},
                 {8, "", "Maxim"},
                 {2, "", "Hiram"},
                 {2 | 4 | 8, "Percy", "Hiram Percy Maxim"},
                 {4, "", ""}};
    for (const auto &c : cases) {
        Start("W1AW", c.mask);
        entry->CallbookPanel().CallData->MiddleName = QString::fromLatin1(c.middle);
        entry->CompleteFromCallbook();
        EXPECT_EQ(C("C_OP_NAME").toString(), c.name) << c.mask;
        EXPECT_EQ(L("L_OPERATOR").toString(), c.name) << c.mask;
        // The address name always has every part.
        EXPECT_EQ(C("C_AddrName").toString(), QString("Hiram %1Maxim").arg(*c.middle ? "Percy " : ""))
            << c.mask;
        EXPECT_EQ(C("C_City").toString(), "Newington");
    }
}

TEST_F(CallbookFill, LocationFieldsFollowTheMaskTheEntityAndTheCall)
{
    Start("W1AW", 16 | 32 | 64 | 128 | 256);
    entry->CompleteFromCallbook();
    EXPECT_EQ(P("P_QTH").toString(), "Newington");
    EXPECT_EQ(P("P_REGION").toString(), "CT");
    EXPECT_EQ(P("P_SUB_REGION").toString(), "CT-Hartford");
    EXPECT_EQ(P("P_TIMEDIFF").toDouble(), 5);
    EXPECT_DOUBLE_EQ(P("P_LONGITUDE").toDouble(), -72.7);
    EXPECT_DOUBLE_EQ(P("P_LATITUDE").toDouble(), 41.7);
    EXPECT_FALSE(P("P_QTHLOCATOR").toString().isEmpty());

    // The state is a region only for the entities that have states.
    for (const char *dxcc : {"W", "KL", "KH6", "DL", "KH7", "VE"}) {
        Start("W1AW", 32);
        entry->PQTH().FieldByName("P_DXCC").SetValue(dxcc);
        entry->CompleteFromCallbook();
        const bool states = QString(dxcc) == "W" || QString(dxcc) == "KL" || QString(dxcc) == "KH6";
        EXPECT_EQ(P("P_REGION").toString(), states ? "CT" : "") << dxcc;
    }

    // A portable call takes name and address, but no location.
    Start("W1AW/P", 2 | 8 | 16 | 32 | 64 | 128 | 256);
    entry->OverwriteFromCallbook();
    EXPECT_EQ(C("C_OP_NAME").toString(), "Hiram Maxim");
    EXPECT_EQ(C("C_City").toString(), "Newington");
    EXPECT_TRUE(P("P_QTH").toString().isEmpty());
    EXPECT_TRUE(P("P_REGION").toString().isEmpty());
    EXPECT_TRUE(P("P_SUB_REGION").toString().isEmpty());
    EXPECT_EQ(P("P_TIMEDIFF").toDouble(), 0);
    EXPECT_EQ(P("P_LONGITUDE").toDouble(), 0);
    EXPECT_TRUE(P("P_QTHLOCATOR").toString().isEmpty());
}

TEST_F(CallbookFill, TypedNamesStayAndASecondFillTakesBackTheFirst)
{
    Start("W1AW", 2 | 8 | 16 | 128);
    entry->CallBook().FieldByName("C_OP_NAME").SetValue("Bob");
    entry->LogBook().FieldByName("L_OPERATOR").SetValue("Bobby");
    entry->PQTH().FieldByName("P_QTH").SetValue("Typed");
    entry->CompleteFromCallbook();
    EXPECT_EQ(C("C_OP_NAME").toString(), "Bob");
    EXPECT_EQ(L("L_OPERATOR").toString(), "Bobby");
    EXPECT_EQ(P("P_QTH").toString(), "Typed");
    entry->OverwriteFromCallbook();
    EXPECT_EQ(C("C_OP_NAME").toString(), "Bob");
    EXPECT_EQ(L("L_OPERATOR").toString(), "Bobby");
    EXPECT_EQ(P("P_QTH").toString(), "Newington");

    // The fill's own name and values are replaced; what the new result lacks is emptied.
    Start("W1AW", 2 | 8 | 16 | 128);
    entry->OverwriteFromCallbook();
    EXPECT_EQ(C("C_OP_NAME").toString(), "Hiram Maxim");
    TCDCallData &r = *entry->CallbookPanel().CallData;
    r.FirstName = QString();
    r.FamilyName = QString();
    r.City = QString();
    r.TimeZone = 0;
    entry->OverwriteFromCallbook();
    EXPECT_TRUE(C("C_OP_NAME").toString().isEmpty());
    EXPECT_TRUE(L("L_OPERATOR").toString().isEmpty());
    EXPECT_TRUE(P("P_QTH").toString().isEmpty());
    EXPECT_EQ(P("P_TIMEDIFF").toDouble(), 0);
}

TEST_F(CallbookFill, AnotherCallsResultCountsOnlyWhenTakenOver)
{
    Start("W1AW", 1 | 2 | 8);
    entry->CallbookPanel().CallData->Call = QStringLiteral("K1ABC");
    entry->CallbookPanel().CallData->FireFieldsAvailable();
    entry->CompleteFromCallbook();
    EXPECT_TRUE(C("C_OP_NAME").toString().isEmpty());
    entry->OverwriteFromCallbook();
    EXPECT_EQ(C("C_OP_NAME").toString(), "Hiram Maxim");

    // The same station's result arriving is taken over at once under bit 1, and not without it.
    Start("W1AW", 1 | 2 | 8);
    entry->CallbookPanel().CallData->FireFieldsAvailable();
    EXPECT_EQ(C("C_OP_NAME").toString(), "Hiram Maxim");
    Start("W1AW", 2 | 8);
    entry->CallbookPanel().CallData->FireFieldsAvailable();
    EXPECT_TRUE(C("C_OP_NAME").toString().isEmpty());

    // Without a controller or a found record nothing happens.
    entry->CallbookPanel().CallData->Found = false;
    entry->OverwriteFromCallbook();
    EXPECT_TRUE(C("C_OP_NAME").toString().isEmpty());
}

} // namespace
