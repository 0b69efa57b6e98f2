#include "core/base/settings_file.h"
#include "core/db/data_module.h"
#include "core/seams/station_seam.h"
#include "qso/qso_entry_services.h"
#include "qso_entry_fixture.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// A statistic check that writes down what it is handed, with a list of statistics of its own.
struct StatLog {
    QStringList calls;
    struct Stat {
        QString field, table;
        bool applies;
    };
    std::vector<Stat> stats;
    int appliesAsked = 0;
};

class RecordingStatCheck : public TEntryStatCheck {
public:
    explicit RecordingStatCheck(std::shared_ptr<StatLog> log) : m_log(std::move(log)) {}

    void SetCall(const QString &v) override { note("Call", v); }
    void SetBandID(qint32 v) override { note("Band", v); }
    void SetModeID(qint32 v) override { note("Mode", v); }
    void SetQRG(qint32 v) override { note("QRG", v); }
    void SetMyQTHID(qint32 v) override { note("MyQTH", v); }
    void SetDistance(qint32 v) override { note("Distance", v); }
    void SetAzimuth(double v) override { note("Azimuth", v); }
    void SetRegion(const QString &v) override
    {
        m_region = v;
        note("Region", v);
    }
    QString Region() const override { return m_region; }
    void SetContinent(const QString &v) override { note("Continent", v); }
    void SetDXCC(const QString &v) override { note("DXCC", v); }
    void SetWAZ(qint32 v) override { note("WAZ", v); }
    void SetLocator(const QString &v) override { note("Locator", v); }
    void SetIOTA(const QString &v) override { note("IOTA", v); }
    void SetQSONr(qint32 v) override { note("QSONr", v); }
    void SetQSODate(const QDateTime &v) override { note("Date", v.date().toString(Qt::ISODate)); }
    void SetQSLReceived(qint32 v) override { note("QSLR", v); }
    void SetTimeDiff(qint32 v) override { note("TimeDiff", v); }
    void SetSpecialField(const QString &field, const QString &v) override
    {
        if (!v.isEmpty())
            note(field, v);
    }
    int FirstStat() override
    {
        m_at = 0;
        return current();
    }
    int NextStat() override
    {
        ++m_at;
        return current();
    }
    QString StatField() const override { return m_log->stats[m_at].field; }
    QString StatDescTable() const override { return m_log->stats[m_at].table; }
    bool StatApplies() override
    {
        ++m_log->appliesAsked;
        return m_log->stats[m_at].applies;
    }
    void RememberOldKeys(qint32 qthId) override { note("OldKeys", qthId); }
    void UpdateQuickStatistics(int kind, qint32 status, qint32 qthId) override
    {
        m_log->calls << QStringLiteral("Update=%1/%2/%3").arg(kind).arg(status).arg(qthId);
    }

private:
    void note(const QString &what, const QVariant &v) { m_log->calls << what + u'=' + v.toString(); }
    int current() const { return m_at < int(m_log->stats.size()) ? m_at : -1; }
    std::shared_ptr<StatLog> m_log;
    QString m_region;
    int m_at = -1;
};

class QsoEntryStats : public QsoEntryTest {
protected:
    void SetUp() override
    {
        QsoEntryTest::SetUp();
        QsoEntryServices().MakeStatCheck = [this] { return std::make_unique<RecordingStatCheck>(log); };
        QsoEntryServices().RefreshQuickViews = [this] { ++quickViewRefreshes; };
    }
    void Set(tnk::dataset::TDataSet &ds, const char *field, const QVariant &value)
    {
        ds.FieldByName(QString::fromLatin1(field)).SetValue(value);
    }
    // The calls of the check that name this value.
    QStringList Noted(const QString &what) const
    {
        return log->calls.filter(QRegularExpression("^" + what + "="));
    }

    std::shared_ptr<StatLog> log = std::make_shared<StatLog>();
    int quickViewRefreshes = 0;
};

TEST_F(QsoEntryStats, TheEntryReachesTheCheckInOrderWithTheBoxTexts)
{
    TQSOEntry &e = OpenEntry();
    Set(e.LogBook(), "L_CALL", "DL1ABC/P");
    Set(e.LogBook(), "L_DATE", QDateTime(QDate(2022, 5, 6), QTime(0, 0)));
    Set(e.LogBook(), "L_BANDID", 5);
    Set(e.LogBook(), "L_MODEID", 3);
    Set(e.LogBook(), "L_QRG", 14025);
    Set(e.LogBook(), "L_SPEZ", "X1");
    Set(e.LogBook(), "L_QSL_RECEIVED", 2);
    Set(e.CallBook(), "C_SP3", "DOK");
    Set(e.PQTH(), "P_DXCC", "DL");
    Set(e.PQTH(), "P_TIMEDIFF", -1.5);
    Set(e.PQTH(), "P_DIPL_12", "K12");
    Set(e.PQTH(), "P_QTHLOCATOR", "JO31");
    e.RegionList = QStringList{"BY=Bayern", "NW=Nordrhein-Westfalen"};
    e.RegionIndex = 1;
    e.DXCCList = QStringList{"DL", "DA"};
    e.DXCCIndex = 1;
    log->calls.clear();

    e.LoadStatCheck(e.StatPanel().Check.get());
    const QStringList qsoPart = log->calls.mid(0, 6);
    EXPECT_EQ(qsoPart,
              (QStringList{"QSONr=-1", "Call=DL1ABC/P", "Date=2022-05-06", "Mode=3", "Band=5", "QRG=14025"}));
    EXPECT_EQ(Noted("QSLR"), QStringList{"QSLR=2"});
    EXPECT_EQ(Noted("L_SPEZ"), QStringList{"L_SPEZ=X1"});
    EXPECT_EQ(Noted("C_SP3"), QStringList{"C_SP3=DOK"});
    // The region box's entry, then its abbreviation; the DXCC box's entry, not the stored value.
    EXPECT_EQ(Noted("Region"), (QStringList{"Region=NW=Nordrhein-Westfalen", "Region=NW"}));
    EXPECT_EQ(Noted("DXCC"), QStringList{"DXCC=DA"});
    EXPECT_EQ(Noted("Locator"), QStringList{"Locator=JO31"});
    EXPECT_EQ(Noted("TimeDiff"), QStringList{"TimeDiff=-1"});
    EXPECT_EQ(Noted("P_DIPL_12"), QStringList{"P_DIPL_12=K12"});
    EXPECT_LT(log->calls.indexOf("QRG=14025"), log->calls.indexOf("Region=NW=Nordrhein-Westfalen"));

    // Without list entries the boxes show the stored values.
    e.RegionIndex = e.DXCCIndex = -1;
    Set(e.PQTH(), "P_REGION", "HH");
    log->calls.clear();
    e.LoadStatCheckQTH(*e.StatPanel().Check);
    EXPECT_EQ(Noted("Region"), QStringList{"Region=HH"});
    EXPECT_EQ(Noted("DXCC"), QStringList{"DXCC=DL"});

    // Nothing while the entry posts, nor without a check.
    log->calls.clear();
    e.Posting = true;
    e.LoadStatCheck(e.StatPanel().Check.get());
    e.Posting = false;
    e.LoadStatCheck(nullptr);
    EXPECT_TRUE(log->calls.isEmpty()) << log->calls.join(' ').toStdString();
}

TEST_F(QsoEntryStats, ASavedQSOCountsUnlessItIsIncomplete)
{
    StoreQSO(7, "DL1ABC", 3, 11);
    TQSOEntry &e = OpenEntry();
    const struct {
        TQSOEntryMode mode;
        int incomplete;
        const char *update; // empty: nothing counted
    } cases[] = {
        // The own QTH the QSO was made from, never the worked station's QTH.
        {QSOModeNew, 0, "Update=1/2/4"},
        {QSOModeEdit, 0, "Update=5/2/4"},
        {QSOModeNew, 1, ""},
    };
    for (const auto &c : cases) {
        e.QSOMode = c.mode;
        Set(e.LogBook(), "L_Incomplete", c.incomplete);
        Set(e.LogBook(), "L_QSL_RECEIVED", 2);
        Set(e.LogBook(), "L_QTHID", 11);
        Set(e.LogBook(), "L_MYQTHID", 4);
        log->calls.clear();
        const int refreshes = quickViewRefreshes;
        e.UpdateStatisticsAfterSave();
        EXPECT_EQ(log->calls.filter("Update="), c.update[0] ? QStringList{c.update} : QStringList())
            << int(c.mode);
        EXPECT_TRUE(log->calls.contains("Call=")) << "the check was loaded first";
        EXPECT_EQ(quickViewRefreshes, refreshes + 1);
    }

    // Without a check the operator is told and nothing is counted.
    e.StatPanel().Check.reset();
    e.UpdateStatistics(1, 0, 11);
    EXPECT_EQ(boxTexts(), QStringList{"STUpdtErr"});
}

TEST_F(QsoEntryStats, EditAndDeleteNameTheOwnQTHOfTheStoredQSO)
{
    StoreQSO(7, "DL1ABC", 3, 11);
    MainConnection().Execute("UPDATE LOGBOOK SET L_MYQTHID = 4, L_QSL_RECEIVED = 1 WHERE L_QSONR = 7");
    TQSOEntry &e = OpenEntry();
    log->calls.clear();
    e.QSONrToLoad = 7;
    e.EnterEditMode(true);
    ASSERT_TRUE(e.IsEditMode());
    const int oldKeys = int(log->calls.indexOf("OldKeys=4"));
    ASSERT_GE(oldKeys, 0) << log->calls.join(' ').toStdString();
    // The stored QSO was handed over before its keys were taken.
    const QStringList before = log->calls.mid(0, oldKeys);
    EXPECT_TRUE(before.contains("QSONr=7"));
    EXPECT_TRUE(before.contains("Call=DL1ABC"));
    EXPECT_TRUE(before.contains("Band=5"));
    EXPECT_TRUE(before.contains("Mode=3"));

    e.EnterEditMode(false);
    log->calls.clear();
    ASSERT_TRUE(e.DeleteOneQSO(7));
    EXPECT_EQ(log->calls.filter("Update="), QStringList{"Update=3/1/4"});

    // An edit that moves the QSO to another own QTH takes the old status from the old QTH's lists.
    StoreQSO(8, "DL1ABC", 3, 11);
    MainConnection().Execute("UPDATE LOGBOOK SET L_MYQTHID = 4, L_QSL_RECEIVED = 1, L_DATE = 44000 "
                             "WHERE L_QSONR = 8");
    e.QSONrToLoad = 8;
    e.EnterEditMode(true);
    ASSERT_TRUE(e.IsEditMode());
    log->calls.clear();
    Set(e.LogBook(), "L_MYQTHID", 6);
    e.LogBook().Post();
    EXPECT_EQ(log->calls.filter("Update=4/"), QStringList{"Update=4/1/4"})
        << log->calls.join(' ').toStdString();
}

TEST_F(QsoEntryStats, InformationTableOfTheFirstCountingStatisticOfTheField)
{
    log->stats = {{"P_DXCC", "NotCounted", false},
                  {"p_dxcc ", "DXCCInfo", true},
                  {"P_DXCC", "Later", true},
                  {"", "NoField", true}};
    TQSOEntry &e = OpenEntry();
    EXPECT_EQ(e.InfoTableOfField("P_DXCC"), "DXCCInfo");
    EXPECT_EQ(log->appliesAsked, 2) << "only statistics of the field are asked";
    EXPECT_EQ(e.InfoTableOfField("L_BANDID"), "");
    EXPECT_EQ(e.InfoTableOfField(""), "");

    e.ActiveDataField = [] { return QStringLiteral("P_DXCC"); };
    EXPECT_EQ(e.InfoTableOfActiveField(), "DXCCInfo");
    e.StatPanel().Check.reset();
    EXPECT_EQ(e.InfoTableOfActiveField(), "");
}

TEST_F(QsoEntryStats, RotorTurnsToTheWholeDegreesOfTheHeading)
{
    QStringList turns;
    int ensured = 0;
    StationSeam().EnsureRotorControl = [&] { ++ensured; };
    StationSeam().RotorTurnHeading = [&](const QString &heading, bool longPath) {
        turns << heading + (longPath ? " LP" : " SP");
    };
    TQSOEntry &e = OpenEntry();
    Set(e.LogBook(), "L_AZIMUTH", 123.9);
    e.TurnRotor(false); // no rotor configured
    SettingsIni().WriteString("Rotor", "Rotor_Type", "GS232");
    e.LogBook().FieldByName("L_AZIMUTH").Clear();
    e.TurnRotor(false); // no heading
    EXPECT_TRUE(turns.isEmpty());
    EXPECT_EQ(ensured, 0);

    Set(e.LogBook(), "L_AZIMUTH", 123.9);
    e.TurnRotor(false);
    e.TurnRotor(true);
    EXPECT_EQ(turns, (QStringList{"123 SP", "123 LP"}));
    EXPECT_EQ(ensured, 2);
}

} // namespace
