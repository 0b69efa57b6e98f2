// Values of the QSO window that follow what they depend on: distance and heading after a DXCC chosen
// in its box, the map after another own QTH, the QSL action after a band change, the caption of a
// loaded QSO, the CW program's own-station values, and the duplicate check after a band the QRG
// brought.

#include "qso/cw_link_fixture.h"
#include "qso/qso_entry_fixture.h"
#include "support/widget_probe.h"

#include "core/base/program_environment.h"
#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/base/utc_offset.h"
#include "core/db/data_module.h"
#include "core/seams/map_seam.h"
#include "country/band_list.h"
#include "country/country_db.h"
#include "country/country_info.h"
#include "country/locator.h"
#include "country_fixture.h"
#include "platform/profile/profile_file.h"
#include "qso/ui/qso_edit.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using tnk::test::control;
using tnk::test::KeyClick;

namespace {

// The QSL rules in small: a QSO on a band the station was worked on is "NONE", any other "SEND"; an
// action the operator chose stands.
class BandRuleProposer : public TQSLActionProposer {
public:
    explicit BandRuleProposer(qint32 workedBand) : m_workedBand(workedBand) {}
    void NewQSO() override { m_chosen = false; }
    void OperatorChose() override { m_chosen = true; }
    // Once m_chosen is set the answer is a default-made proposal, whatever the band. Otherwise the
    // band decides: with 80m as the worked band, 80m gives "NONE" and 40m gives "SEND".
    TQSLProposal Propose(const TQSLProposalInput &input) override
    {
        if (m_chosen)
            return {};
        return {true, input.BandID == m_workedBand ? QStringLiteral("NONE") : QStringLiteral("SEND")};
    }

private:
    qint32 m_workedBand;
    // Set by OperatorChose() and cleared by NewQSO(), so a choice holds for one QSO and the next
    // one is proposed for again.
    bool m_chosen = false;
};

// Fixture with two own stations, Berlin (id 2, the current one) and New York (id 3), a set of
// working conditions (id 5) and an event (id 6). The helpers drive the window with keys and mouse
// clicks, and the tests then compare the entry's fields, the controls and the stored rows. The ids
// are written out in the tests, so a change here has to be made there too.
class QsoFollowWindow : public QsoEntryTest {
protected:
    // The base fixture comes first, because the country file is placed in its home folder and the
    // rows go into its database.
    void SetUp() override
    {
        QsoEntryTest::SetUp();
        ASSERT_TRUE(tnk::test::OpenCountryFixture(home->file("CTRY.MDB")));
        // Own stations in Berlin and New York, with conditions and an event of their own; the offset
        // from UTC is the computer's, so that choosing either asks nothing.
        const int offset = WindowsUtcOffset();
        // Inserts one own station. The station name is bound twice, as MY_Station and as MY_QTH,
        // so "Berlin" is what the caption, the own-QTH list and the CW program's MyQTH are all
        // expected to show.
        const auto qth = [&](int id, const char *station, const char *call, double lat, double lon,
                             const char *locator) {
            MainConnection().Execute(
                "INSERT INTO MYQTH (MY_QTHID, MY_Station, MY_CALL, MY_OPERATOR, MY_QTH, MY_TIMEDIFF, "
                "MY_LATITUDE, MY_LONGITUDE, MY_QTHLOCATOR, MY_ADDRID, My_DefaultCondID, My_DefaultEventID) "
                "VALUES (:id, :st, :call, \"Hans\", :st2, :tz, :lat, :lon, :loc, 0, 0, 0)",
                {{"id", id},
                 {"st", station},
                 {"call", call},
                 {"st2", station},
                 {"tz", offset},
                 {"lat", lat},
                 {"lon", lon},
                 {"loc", locator}});
        };
        qth(2, "Berlin", "DL9ZZ", 52.5, 13.4, "JO62QM");
        qth(3, "NewYork", "W2ZZ", 40.7, -74.0, "FN30AR");
        Exec("INSERT INTO WCONDS (MY_WCONDID, MY_Conditions, MY_RIG, MY_ANTENNA, MY_POWER) "
             "VALUES (5, \"QRPcond\", \"FT-817\", \"Dipol\", 5)");
        Exec("INSERT INTO Events (MY_EVENTID, MY_EVENT) VALUES (6, \"CQWWevent\")");
        // A reference to the shared state, so these assignments take effect at once. With 0 for
        // conditions and event, the caption of a new QSO reads "No Working Conditions/No Event".
        TLogDBState &own = LogDBState();
        own.CurrentMyQTHID = 2;
        own.CurrentMyWCondID = 0;
        own.CurrentMyEventID = 0;
        // A modal dialog is answered with Rejected instead of waiting for an operator, and its
        // title is kept so that a test can assert that none came up.
        onModal = [this](QDialog &dialog) {
            modals << dialog.windowTitle();
            return int(QDialog::Rejected);
        };
    }
    // The window is deleted before the map seam, the country data and the base fixture are taken
    // down, so that it is never left standing on something already gone.
    void TearDown() override
    {
        delete QSOEditWindow();
        ResetMapSeam();
        DestroyCtryInfo();
        DestroyCtryDBForm();
        QsoEntryTest::TearDown();
    }
    // EXPECT is used because ASSERT cannot stand in a function that returns a value. The window is
    // shown and made active because Save() and SaveEdit() send their key to whichever widget has
    // the focus. Settings and own-station ids that a new window should start with must be set
    // before this call.
    TQSOEdit *Open()
    {
        EXPECT_TRUE(OpenQSOEntryWindow(QString()));
        TQSOEdit *window = QSOEditWindow();
        window->show();
        window->activateWindow();
        QApplication::setActiveWindow(window);
        QCoreApplication::processEvents();
        return window;
    }
    // Typed and left as the operator does, then the call's reaction has run.
    void TypeCall(TQSOEdit *window, const QString &call)
    {
        // The entry holds the call in capitals, so "dl2xy" is waited for as "DL2XY". The wait ends
        // as soon as the value is there and gives up after five seconds.
        tnk::test::TypeAndLeave(control<QLineEdit>(window, "LCallEdit"), "\x01" + call);
        QTRY_COMPARE_WITH_TIMEOUT(window->Entry().CurrentCall, call.toUpper(), 5000);
        CloseLists(window);
    }
    // A list dropped by the box the focus came to is closed again with Escape.
    void CloseLists(TQSOEdit *window)
    {
        // Pending events run first, so that a list they drop is already visible when the loop
        // looks for it.
        QCoreApplication::processEvents();
        for (const char *name : {"LBandEdit", "LModeEdit"})
            if (auto *box = control<QComboBox>(window, name); box->view()->isVisible())
                QTest::keyClick(box->view(), Qt::Key_Escape);
    }
    void ClickPage(TQSOEdit *window, int page)
    {
        // The page is an index counted from 0. The click goes to the middle of the tab itself, so
        // the page changes by the mouse and not by a call to the tab widget.
        QTabBar *tabs = control<QTabWidget>(window, "NoteBook")->tabBar();
        tnk::test::MouseClick(tabs, tabs->tabRect(page).center());
        QCoreApplication::processEvents();
    }
    // The band picked from its box as the operator does: the box entered, its list opened, the arrow keys
    // to the band, Tab.
    void PickBand(TQSOEdit *window, const QString &band)
    {
        auto *box = control<QComboBox>(window, "LBandEdit");
        // Entering the box may already have dropped its list, so the events run first and Alt+Down
        // is sent just when the list is still closed.
        box->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        if (!box->view()->isVisible())
            QTest::keyClick(box, Qt::Key_Down, Qt::AltModifier);
        ASSERT_TRUE(QTest::qWaitFor([box] { return box->view()->isVisible(); }, 5000));
        const int row = box->findText(band);
        ASSERT_GE(row, 0) << band.toStdString();
        // Steps one row per key, for example three times Down from row 2 to row 5. With no current
        // row the count starts at -1, so row 0 takes one Down. The loop keeps its own count and
        // does not read the view again, which is why the next check asks the view where it really
        // stands.
        for (int at = box->view()->currentIndex().row(); at != row; at += at < row ? 1 : -1)
            KeyClick(box->view(), at < row ? Qt::Key_Down : Qt::Key_Up);
        ASSERT_EQ(box->itemText(box->view()->currentIndex().row()), band);
        KeyClick(box->view(), Qt::Key_Tab);
        QCoreApplication::processEvents();
        // Compares the field and not the box's text, as the text could change without the band
        // reaching the record. A failed ASSERT leaves this helper but not the test that called it.
        ASSERT_EQ(window->Entry().LogBook().FieldByName("L_BANDID").AsInteger(),
                  GetBandList().BandIDOfName(band));
    }
    // Reads from the entry's open record, so it shows values that have not been saved yet.
    QVariant L(TQSOEdit *window, const char *field)
    {
        return window->Entry().LogBook().FieldByName(field).Value();
    }
    // For a new QSO: the save is seen by the row count growing by one. An edited QSO adds no row
    // and would run into the timeout here, so it needs SaveEdit().
    void Save()
    {
        const int before = Int("SELECT count(*) FROM LOGBOOK");
        KeyClick(QApplication::focusWidget(), Qt::Key_F10);
        QTRY_COMPARE_WITH_TIMEOUT(Int("SELECT count(*) FROM LOGBOOK"), before + 1, 5000);
    }
    // Saving an edited QSO leaves the row count as it was, so the sign waited for is the window's
    // return to new mode.
    void SaveEdit(TQSOEdit *window)
    {
        KeyClick(QApplication::focusWidget(), Qt::Key_F10);
        QTRY_VERIFY_WITH_TIMEOUT(window->Entry().IsNewMode(), 5000);
    }

    // Titles of the modal dialogs met so far, filled by the handler set in SetUp().
    QStringList modals;
};

// Checks the chosen entity in three places: in the open entry, in the rows after saving, and again
// after the stored QSO is reopened, given another date and saved once more.
TEST_F(QsoFollowWindow, ADXCCChosenInTheBoxMovesThePathAndStaysTheOperatorsThroughSaveAndDate)
{
    LogDBState().CurrentMyQTHID = 3; // New York
    TQSOEdit *window = Open();
    TypeCall(window, "dl2xy");
    int germany = 0;
    double heading = 0;
    // The results come first, then longitude before latitude for the far end and for the own
    // station: 10.0, 51.0 is Germany and -74.0, 40.7 the New York row.
    DistanceAndBearing(germany, heading, 10.0, 51.0, -74.0, 40.7);
    EXPECT_EQ(L(window, "L_DISTANZ").toInt(), germany);

    // Hawaii chosen in the QTH page's DXCC box.
    ClickPage(window, 0);
    tnk::test::TypeAndLeave(control<QComboBox>(window, "PDXCCBox"), "\x01kh6");
    int hawaii = 0;
    double towards = 0;
    DistanceAndBearing(hawaii, towards, -157.0, 21.0, -74.0, 40.7);
    // Without two different distances the checks below would pass even if the path had stayed on
    // Germany.
    ASSERT_NE(hawaii, germany);
    EXPECT_EQ(window->Entry().PQTH().FieldByName("P_LONGITUDE").AsFloat(), -157.0);
    EXPECT_EQ(L(window, "L_DISTANZ").toInt(), hawaii);
    EXPECT_NEAR(L(window, "L_AZIMUTH").toDouble(), towards, 0.01);
    EXPECT_EQ(control<QLineEdit>(window, "PAzimuthEdit")->text(), QString::number(towards, 'f', 0));
    // The long path is expected as 40000 km less the short one: a distance of 8000 would read
    // "32000 km".
    const QString longPath = control<QLabel>(window, "LongPathLabel")->text();
    EXPECT_TRUE(longPath.startsWith(QString::number(40000 - hawaii) + " km")) << longPath.toStdString();

    Save();
    const int nr = Int("SELECT max(L_QSONR) FROM LOGBOOK");
    const QString qth =
        QString::number(Int("SELECT L_QTHID FROM LOGBOOK WHERE L_QSONR = " + QString::number(nr)));
    EXPECT_EQ(Int("SELECT L_DISTANZ FROM LOGBOOK WHERE L_QSONR = " + QString::number(nr)), hawaii);
    EXPECT_EQ(Text("SELECT P_DXCC FROM PQTH WHERE P_QTHID = " + qth), "KH6");
    // The field is masked because it may carry other flags as well; what counts is that the
    // OverDXCC bits are set.
    EXPECT_EQ(Int("SELECT P_SOURCEIND FROM PQTH WHERE P_QTHID = " + qth) & OverDXCC, OverDXCC);

    // The stored QSO opened again and its date typed anew: the operator's entity stays.
    ASSERT_TRUE(EditQSO(nr));
    tnk::test::TypeAndLeave(control<QDateEdit>(window, "LDateEdit"), "01012023");
    EXPECT_EQ(window->Entry().PQTH().FieldByName("P_DXCC").AsString(), "KH6");
    EXPECT_EQ(control<QComboBox>(window, "PDXCCBox")->currentText(), "KH6");
    SaveEdit(window);
    EXPECT_EQ(Text("SELECT P_DXCC FROM PQTH WHERE P_QTHID = " + qth), "KH6");
    EXPECT_EQ(Int("SELECT P_SOURCEIND FROM PQTH WHERE P_QTHID = " + qth) & OverDXCC, OverDXCC);
    EXPECT_EQ(Int("SELECT L_DISTANZ FROM LOGBOOK WHERE L_QSONR = " + QString::number(nr)), hawaii);
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join(" | ").toStdString();
}

// The map functions are replaced by recorders, so the test sees which own position each path was
// drawn from.
TEST_F(QsoFollowWindow, TheMapFollowsAnotherOwnQTHPickedOnTheOwnConditionsPage)
{
    SettingsIni().WriteString("QSO_Edit", "AutoUpdateMap", "1");
    struct Path {
        QString call;
        double ownLongitude, ownLatitude;
    };
    QList<Path> paths;
    // The far end's coordinates are left out, as the test asks about the call and the own
    // position. The list is held by reference and so has to be declared before the functions are
    // put in.
    MapSeam().ShowQSOPathOnMap = [&](const QString &call, double, double, double ownLongitude,
                                     double ownLatitude) {
        paths.append({call, ownLongitude, ownLatitude});
    };
    MapSeam().ShowStationOnMap = [](const QString &, int, double, double) {};
    TQSOEdit *window = Open();
    TypeCall(window, "dl2xy");
    ASSERT_FALSE(paths.isEmpty());
    // The last path is compared, since the map may be updated more than once while a call is
    // entered.
    EXPECT_EQ(paths.last().ownLongitude, 13.4);
    const int fromBerlin = L(window, "L_DISTANZ").toInt();

    // New York picked in the own-QTH list, then the page left.
    ClickPage(window, 5);
    auto *qths = control<QComboBox>(window, "MyQTHBox");
    ASSERT_NE(qths, nullptr);
    qths->setFocus(Qt::TabFocusReason);
    // Typing a letter in a closed combo box selects an entry that begins with it; "Berlin" does
    // not begin with N. The text is checked next, because another station with that letter would
    // upset the pick.
    QTest::keyClicks(qths, "N");
    ASSERT_EQ(qths->currentText(), "NewYork");
    // Emptied after the pick, so that a path found below was drawn by leaving the page.
    paths.clear();
    ClickPage(window, 0);
    EXPECT_EQ(L(window, "L_MyQTHID").toInt(), 3);
    EXPECT_NE(L(window, "L_DISTANZ").toInt(), fromBerlin);
    ASSERT_FALSE(paths.isEmpty());
    EXPECT_EQ(paths.last().call, "DL2XY");
    EXPECT_EQ(paths.last().ownLongitude, -74.0);
    EXPECT_EQ(paths.last().ownLatitude, 40.7);
}

TEST_F(QsoFollowWindow, TheQSLActionBoxShowsWhatTheFieldHoldsAndOnlyTypingChoosesAnAction)
{
    const qint32 eighty = GetBandList().BandIDOfName("80m");
    // Both services are set before Open(), so that the new window finds them. The band id is
    // captured by value, so each proposer made gets it without depending on this function's
    // locals.
    QsoEntryServices().MakeQSLProposer = [eighty] { return std::make_unique<BandRuleProposer>(eighty); };
    QsoEntryServices().QSLActionNames = [] { return QStringList{"NONE", "SEND", "BURO"}; };
    TQSOEdit *window = Open();
    ClickPage(window, 3);
    TypeCall(window, "dl1abc");
    auto *action = control<QComboBox>(window, "LQSLActionEdit");
    PickBand(window, "80m");
    EXPECT_EQ(L(window, "L_QSL_ACTION").toString(), "NONE");
    EXPECT_EQ(action->currentText(), "NONE");
    // A band change proposes again; the box, in front all the while, shows it.
    PickBand(window, "40m");
    EXPECT_EQ(L(window, "L_QSL_ACTION").toString(), "SEND");
    EXPECT_EQ(action->currentText(), "SEND");
    // Passing through the box with Tab chooses nothing: the next band change still proposes.
    tnk::test::TypeAndLeave(action, "");
    EXPECT_EQ(L(window, "L_QSL_ACTION").toString(), "SEND");
    PickBand(window, "80m");
    EXPECT_EQ(L(window, "L_QSL_ACTION").toString(), "NONE");
    EXPECT_EQ(action->currentText(), "NONE");
    // Typing into it does, and then stands.
    tnk::test::TypeAndLeave(action, "\x01"
                                    "BURO");
    // 40m would be proposed as "SEND", so "BURO" still standing shows that the typed action
    // reached the proposer as a choice.
    PickBand(window, "40m");
    EXPECT_EQ(L(window, "L_QSL_ACTION").toString(), "BURO");
    EXPECT_EQ(action->currentText(), "BURO");
    Save();
    EXPECT_EQ(Text("SELECT L_QSL_ACTION FROM LOGBOOK WHERE L_CALL = \"DL1ABC\""), "BURO");
    // The next QSO's box shows its own (empty) action again.
    EXPECT_EQ(action->currentText(), L(window, "L_QSL_ACTION").toString());
}

TEST_F(QsoFollowWindow, ALoadedQSOIsCaptionedWithTheOwnStationItWasLoggedUnder)
{
    StoreQSO(7, "DL1ABC", 1);
    // The QSO is put under New York with conditions 5 and event 6 while Berlin stays current, so
    // the two possible captions have no part in common.
    Exec("UPDATE LOGBOOK SET L_MyQTHID = 3, L_MyCondID = 5, L_MyEventID = 6 WHERE L_QSONR = 7");
    // The second pass works with a window made anew, so a caption that comes out right just on the
    // first opening would fail.
    for (int opening = 0; opening < 2; ++opening) {
        ASSERT_TRUE(EditQSO(7));
        TQSOEdit *window = QSOEditWindow();
        EXPECT_TRUE(window->windowTitle().contains("NewYork/QRPcond/CQWWevent"))
            << window->windowTitle().toStdString();
        // A new QSO is the current own station's.
        KeyClick(control<QLineEdit>(window, "LCallEdit"), Qt::Key_Escape);
        EXPECT_TRUE(window->windowTitle().contains("Berlin/No Working Conditions/No Event"))
            << window->windowTitle().toStdString();
        window->close();
        QCoreApplication::processEvents();
        delete QSOEditWindow();
    }
}

// The own-conditions page is never opened here, so the values cannot come from its controls having
// been filled.
TEST_F(QsoFollowWindow, TheCWProgramGetsTheOwnStationWithoutTheOwnConditionsPage)
{
    LogDBState().CurrentMyWCondID = 5;
    QTemporaryDir folder;
    ProgramValues().CWProgramFolder = folder.path();
    TLoopbackCWLinkScope loopback;
    const QString exchange = QDir(ProgramDir()).filePath("TNK_CWTYPE.INI");
    // Opens the file anew on each call and so sees what the last macro wrote. The order of the
    // keys is the order of the expected lists.
    const auto own = [&exchange] {
        tnk::profile::ProfileFile file(exchange);
        QStringList values;
        for (const char *key : {"MyCall", "MyName", "MyQTH", "MyQTHLocator", "MyRig", "MyAntenna", "MyPower"})
            values << file.ReadString("TNKQSO", key);
        return values;
    };
    for (int opening = 0; opening < 2; ++opening) {
        TQSOEdit *window = Open();
        control<QPushButton>(window, "CWTypeButton")->click();
        window->findChild<QAction *>("CWMacro1")->trigger();
        EXPECT_EQ(own(), QStringList({"DL9ZZ", "Hans", "Berlin", "JO62QM", "FT-817", "Dipol", "5"}));
        // The own station made current elsewhere is the next QSO's.
        LogDBState().CurrentMyQTHID = 3;
        KeyClick(control<QLineEdit>(window, "LCallEdit"), Qt::Key_Escape);
        window->findChild<QAction *>("CWMacro1")->trigger();
        // Just the first four values are compared, those that come from the own-station row; rig,
        // antenna and power belong to the working conditions.
        EXPECT_EQ(own().mid(0, 4), QStringList({"W2ZZ", "Hans", "NewYork", "FN30AR"}));
        LogDBState().CurrentMyQTHID = 2;
        window->close();
        QCoreApplication::processEvents();
        delete QSOEditWindow();
        // Without this the second pass could read the values left by the first and pass although
        // nothing was written.
        QFile::remove(exchange);
    }
    EXPECT_TRUE(modals.isEmpty()) << modals.join(" | ").toStdString();
}

// The stored QSO is on 20m and the new one starts on 40m, so the duplicate arises when the typed
// QRG changes the band.
TEST_F(QsoFollowWindow, ABandTheQRGBringsIsCheckedForADuplicate)
{
    SettingsIni().WriteString("QSO_Edit", "DupCheck", "1");
    SettingsIni().WriteString("QSO_Edit", "RealTime", "0");
    const qint32 twenty = GetBandList().BandIDOfName("20m");
    StoreQSO(1, "DL1ABC", 1);
    Exec("UPDATE LOGBOOK SET L_BANDID = " + QString::number(twenty) + ", L_DATE = 45000 WHERE L_QSONR = 1");
    TQSOEdit *window = Open();
    TypeCall(window, "dl1abc");
    PickBand(window, "40m");
    // Drops the boxes that came up to this point, so the one counted below was brought by the QRG.
    boxes.clear();
    // The literal is split because a hex escape takes in every hex digit that follows: written in
    // one piece, the digits of 14025 would become part of the escape.
    tnk::test::TypeAndLeave(control<QLineEdit>(window, "LQRGEdit"), "\x01"
                                                                    "14025");
    EXPECT_EQ(L(window, "L_BANDID").toInt(), twenty);
    ASSERT_EQ(boxes.size(), 1u) << boxTexts().join(" | ").toStdString();
    const QColor red = control<QLineEdit>(window, "LCallEdit")->palette().color(QPalette::Text);
    EXPECT_EQ(red, QColor(Qt::red));
}

} // namespace
