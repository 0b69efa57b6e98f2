/*
 * Tests what the QSO entry tells its statistic check, the quick views, the database notifier and
 * the rotor. A recording check stands in for the real one and writes each value it is handed into
 * a log shared with the test, so both the values and their order can be compared. The same log
 * holds a list of statistics that the entry walks when it looks for a field's information table.
 * Tests clear the log or the list of heard events just before the step they look at, because
 * opening and filling the entry may add notes too.
 */
#include "core/base/settings_file.h"
#include "core/db/data_module.h"
#include "core/seams/station_seam.h"
#include "qso/qso_entry_services.h"
#include "qso_entry_fixture.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A statistic check that writes down what it is handed, with a list of statistics of its own.
struct StatLog {
    // One "name=value" text per noted setter call, in the order of the calls.
    QStringList calls;
    struct Stat {
        QString field, table;
        bool applies;
    };
    std::vector<Stat> stats;
    // Counts the questions put to StatApplies, which shows how far a search went and which
    // statistics it skipped.
    int appliesAsked = 0;
};

// Turns the setters into log lines and walks the statistics of the log by index. The entry's panel
// holds the check and may drop it, so what it records lives in the shared log.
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
        // Kept besides the note because Region() has to give back the value last set.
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
        // Empty special fields are left out, so the log names only those the entry has filled.
        if (!v.isEmpty())
            note(field, v);
    }
    int FirstStat() override
    {
        // A walk restarts at index 0; current() answers -1 at once when the list is empty.
        m_at = 0;
        return current();
    }
    int NextStat() override
    {
        ++m_at;
        return current();
    }
    // The index is used unchecked: this, StatDescTable and StatApplies may be called only after
    // FirstStat or NextStat gave 0 or more.
    QString StatField() const override { return m_log->stats[m_at].field; }
    QString StatDescTable() const override { return m_log->stats[m_at].table; }
    bool StatApplies() override
    {
        ++m_log->appliesAsked;
        return m_log->stats[m_at].applies;
    }

private:
    // Values become text through QVariant, so the number 2 for "QSLR" is logged as "QSLR=2" and an
    // empty call as "Call=".
    void note(const QString &what, const QVariant &v) { m_log->calls << what + u'=' + v.toString(); }
    // The size is cast to int so that the comparison is signed; past the last statistic the answer
    // is -1, the end of the walk.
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
        // Installed after the base set-up, which resets these services, and before a test opens
        // its entry.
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
        // The anchor and the equals sign make the whole name match: "DXCC" finds "DXCC=DA" but not
        // a line that starts with "P_DXCC=".
        return log->calls.filter(QRegularExpression("^" + what + "="));
    }

    // Each check made by the hook holds its own reference, so the log stays readable after the
    // entry has dropped its check.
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
    // Drops whatever the field changes above have noted, so that the first line below belongs to
    // the load.
    log->calls.clear();

    e.LoadStatCheck(e.StatPanel().Check.get());
    // The first six notes are compared with their order; the later ones are looked up by name, so
    // their order may change.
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
    // The time difference is cut towards zero: -1.5 reaches the check as -1, not as -2.
    EXPECT_EQ(Noted("TimeDiff"), QStringList{"TimeDiff=-1"});
    EXPECT_EQ(Noted("P_DIPL_12"), QStringList{"P_DIPL_12=K12"});
    // indexOf gives -1 for a missing text, which would pass here; the comparisons above have
    // already shown that both are present.
    EXPECT_LT(log->calls.indexOf("QRG=14025"), log->calls.indexOf("Region=NW=Nordrhein-Westfalen"));

    // Without list entries the boxes show the stored values.
    e.RegionIndex = e.DXCCIndex = -1;
    Set(e.PQTH(), "P_REGION", "HH");
    log->calls.clear();
    e.LoadStatCheckQTH(*e.StatPanel().Check);
    EXPECT_EQ(Noted("Region"), QStringList{"Region=HH"});
    // "DL" is the P_DXCC value set at the start, hidden until now by the box entry "DA".
    EXPECT_EQ(Noted("DXCC"), QStringList{"DXCC=DL"});

    // Nothing while the entry posts, nor without a check.
    log->calls.clear();
    // The flag is set by hand and taken back before the second call, so the null check is tested
    // on its own.
    e.Posting = true;
    e.LoadStatCheck(e.StatPanel().Check.get());
    e.Posting = false;
    e.LoadStatCheck(nullptr);
    EXPECT_TRUE(log->calls.isEmpty()) << log->calls.join(' ').toStdString();
}

TEST_F(QsoEntryStats, ASavedQSOReachesTheCheckAndTheQuickViews)
{
    StoreQSO(7, "DL1ABC", 3, 11);
    TQSOEntry &e = OpenEntry();
    for (const TQSOEntryMode mode : {QSOModeNew, QSOModeEdit}) {
        // Only the mode is switched; the row remains the new one with an empty call, which is why
        // the load leaves a bare "Call=".
        e.QSOMode = mode;
        Set(e.LogBook(), "L_QSL_RECEIVED", 2);
        log->calls.clear();
        const int refreshes = quickViewRefreshes;
        e.UpdateStatisticsAfterSave();
        EXPECT_TRUE(log->calls.contains("Call=")) << "the check was loaded first";
        EXPECT_TRUE(log->calls.contains("QSLR=2"));
        EXPECT_EQ(quickViewRefreshes, refreshes + 1);
    }
}

// Counts kept of the log hear, before each write, which stored QSOs it changes: the QSO, and every QSO
// sharing the worked QTH or the call-book row the save writes; a new QSO is not yet there.
TEST_F(QsoEntryStats, SavesAndDeletesNameTheStoredQSOsBeforeTheyChange)
{
    // QSOs 7 and 8 share QTH 11, and 9 joins them through call-book row 3 although its QTH is 12.
    // QSO 10 shares neither with them.
    StoreQSO(7, "DL1ABC", 3, 11);
    StoreQSO(8, "DL1ABC", 3, 11);
    StoreQSO(9, "DL1ABC", 3, 12);
    StoreQSO(10, "F5XYZ", 4, 13);
    MainConnection().Execute("INSERT INTO PQTH (P_QTHID, P_CALLID, P_QTHNAME) VALUES (11, 3, 'Home'), "
                             "(12, 3, 'Camp'), (13, 4, 'Paris')");
    MainConnection().Execute("UPDATE LOGBOOK SET L_DATE = 45000, L_TIME = 0.5");
    QStringList heard;
    // Reads the report from the database and not from the entry's dataset, so it shows what was
    // really written.
    const auto stored = [](qint32 nr) {
        return MainConnection().Scalar(
            QStringLiteral("SELECT L_RSTS FROM LOGBOOK WHERE L_QSONR = %1").arg(nr));
    };
    // The notifier outlives the test while the handlers hold references to locals. Both
    // connections end with this object, which is declared after the list they write to and so is
    // destroyed before it.
    QObject context;
    QObject::connect(&DatabaseNotifier(), &TDatabaseNotifier::QSOsAboutToChange, &context,
                     [&](const QList<qint32> &nrs) {
                         QStringList numbers;
                         // StoreQSO leaves L_RSTS null. If the announcement came after the save
                         // had written "55", the count for QSO 8 would be 0 instead of 1.
                         for (const qint32 nr : nrs) {
                             numbers << QString::number(nr);
                             // Each is still as it was stored.
                             EXPECT_EQ(MainConnection()
                                           .Scalar(QStringLiteral("SELECT count(*) FROM LOGBOOK WHERE "
                                                                  "L_QSONR = %1 AND L_RSTS IS NULL")
                                                       .arg(nr))
                                           .toInt(),
                                       1)
                                 << nr;
                         }
                         // The numbers are sorted as text, which would put "10" before "8"; the
                         // groups expected here, 7 to 9 and 10 alone, are not affected.
                         std::sort(numbers.begin(), numbers.end());
                         heard << "before " + numbers.join(',');
                     });
    QObject::connect(&DatabaseNotifier(), &TDatabaseNotifier::QSOsChanged, &context,
                     [&](int kind, qint32 nr) { heard << QStringLiteral("after %1/%2").arg(kind).arg(nr); });
    TQSOEntry &e = OpenEntry();
    e.QSONrToLoad = 8;
    e.EnterEditMode(true);
    ASSERT_TRUE(e.IsEditMode());
    e.EditLogBook();
    Set(e.LogBook(), "L_RSTS", "55");
    // Entering edit mode and typing are not under test, so the list starts empty at the save.
    heard.clear();
    e.SaveQSO();
    ASSERT_EQ(stored(8).toString(), "55") << boxTexts().join(" | ").toStdString();
    // The call's QSOs at both its QTHs, not the other station's.
    EXPECT_EQ(heard, (QStringList{"before 7,8,9", QStringLiteral("after %1/8").arg(QSOEditedSaved)}));

    heard.clear();
    // The number is handed over directly: the entry had loaded QSO 8, but QSO 10 is deleted and
    // announced.
    e.EnterDeleteMode(true);
    ASSERT_TRUE(e.DeleteOneQSO(10));
    EXPECT_EQ(heard, QStringList{"before 10"});
    EXPECT_EQ(MainConnection().Scalar("SELECT count(*) FROM LOGBOOK WHERE L_QSONR = 10").toInt(), 0);
}

TEST_F(QsoEntryStats, InformationTableOfTheFirstCountingStatisticOfTheField)
{
    // The first entry has the right field but does not count, the second matches despite its lower
    // case and trailing blank, and the third would match too but comes later.
    log->stats = {{"P_DXCC", "NotCounted", false},
                  {"p_dxcc ", "DXCCInfo", true},
                  {"P_DXCC", "Later", true},
                  {"", "NoField", true}};
    TQSOEntry &e = OpenEntry();
    EXPECT_EQ(e.InfoTableOfField("P_DXCC"), "DXCCInfo");
    // Entries one and two are asked; the search ends at the second, so the third is not reached.
    EXPECT_EQ(log->appliesAsked, 2) << "only statistics of the field are asked";
    EXPECT_EQ(e.InfoTableOfField("L_BANDID"), "");
    // An empty field name finds nothing, even though the fourth statistic has an empty field and
    // counts.
    EXPECT_EQ(e.InfoTableOfField(""), "");

    e.ActiveDataField = [] { return QStringLiteral("P_DXCC"); };
    EXPECT_EQ(e.InfoTableOfActiveField(), "DXCCInfo");
    // Without a check there is no list to search, and the answer is empty instead of a crash.
    e.StatPanel().Check.reset();
    EXPECT_EQ(e.InfoTableOfActiveField(), "");
}

TEST_F(QsoEntryStats, RotorTurnsToTheWholeDegreesOfTheHeading)
{
    QStringList turns;
    int ensured = 0;
    // Counts the requests for rotor control, so the test also sees that a refused turn does not
    // ask for it.
    StationSeam().EnsureRotorControl = [&] { ++ensured; };
    StationSeam().RotorTurnHeading = [&](const QString &heading, bool longPath) {
        turns << heading + (longPath ? " LP" : " SP");
    };
    TQSOEntry &e = OpenEntry();
    Set(e.LogBook(), "L_AZIMUTH", 123.9);
    e.TurnRotor(false); // no rotor configured
    SettingsIni().WriteString("Rotor", "Rotor_Type", "GS232");
    // Cleared to null and not set to 0, because 0 degrees is a heading the rotor could turn to.
    e.LogBook().FieldByName("L_AZIMUTH").Clear();
    e.TurnRotor(false); // no heading
    EXPECT_TRUE(turns.isEmpty());
    EXPECT_EQ(ensured, 0);

    Set(e.LogBook(), "L_AZIMUTH", 123.9);
    e.TurnRotor(false);
    e.TurnRotor(true);
    // 123.9 is cut to 123, not rounded to 124. For the long path the same heading is passed with
    // the flag set; the entry does not add 180 degrees itself.
    EXPECT_EQ(turns, (QStringList{"123 SP", "123 LP"}));
    EXPECT_EQ(ensured, 2);
}

} // namespace
