// The DX spot window driven as the operator drives it: its band, mode and status choice, the status
// cells, the web reader's state, the title row, and the actions that reach the station and the map.

#include "spot_window_fixture.h"

#include "../server_fixture.h"
#include "cluster/agw_link.h"
#include "cluster/packet_controller.h"
#include "cluster/spot_filter.h"
#include "cluster/ui/dx_spot_window.h"
#include "cluster/web_spots.h"
#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/outside/internet_status.h"
#include "core/seams/cluster_seam.h"
#include "core/seams/stats_seam.h"
#include "core/widgets/window_settings.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>

using namespace tnk::test;

namespace {

// Answers the selection dialog: only the named bands checked, and the status button when given.
std::function<int(QDialog &)> chooseBands(const QStringList &bands, const char *statusButton = nullptr)
{
    return [bands, statusButton](QDialog &dialog) {
        auto *box = control<QListWidget>(&dialog, "BandBox");
        for (int i = 0; i < box->count(); ++i)
            box->item(i)->setCheckState(bands.contains(box->item(i)->text()) ? Qt::Checked : Qt::Unchecked);
        if (statusButton)
            control<QRadioButton>(&dialog, statusButton)->setChecked(true);
        control<QPushButton>(&dialog, "OKBtn")->click();
        return dialog.result();
    };
}

class DXSpotWindow : public SpotWindowTest {
protected:
    void select(TDXDEForm *window, int row) { window->SelectRow(row); }
    void trigger(TDXDEForm *window, const char *action) { window->Action(action)->trigger(); }
};

TEST_F(DXSpotWindow, TwoWindowsShowTheirBandsAndTheLastOneClosedPausesTheWebReader)
{
    TDXDEForm *twenty = Open("Band20");
    TDXDEForm *forty = Open("Band40");
    AnswerDialogs({chooseBands({"20m"}), chooseBands({"40m"})});
    trigger(twenty, "BandAct");
    trigger(forty, "BandAct");

    AddSpot("XX1AA", "14025.0", {1, 1, 1});
    AddSpot("XX2BB", "7012.0", {1, 1, 1});
    AddSpot("XX3CC", "14074.0", {1, 1, 1});
    AddSpot("XX4DD", "21025.0", {1, 1, 1});
    EXPECT_EQ(Calls(twenty), QStringList({"XX1AA", "XX3CC"}));
    EXPECT_EQ(Calls(forty), QStringList({"XX2BB"}));

    // the choice is the window's own and comes back with it
    EXPECT_EQ(twenty->Settings()->ReadString("BandList", QString()), "20m");
    EXPECT_EQ(TDXDEForm::OpenCount(), 2);

    ASSERT_TRUE(StartInternetDXSpots(SettingsIni(), ProgramValues(), true));
    TInternetDXSpot *reader = InternetDXSpot();
    delete twenty;
    EXPECT_FALSE(reader->Paused);
    delete forty;
    EXPECT_EQ(TDXDEForm::OpenCount(), 0);
    EXPECT_TRUE(reader->Paused);

    TDXDEForm *again = Open("Band20");
    EXPECT_EQ(Calls(again), QStringList({"XX1AA", "XX3CC"}));
}

TEST_F(DXSpotWindow, StatusCellsShowTheirCharactersInTheirColoursAndTheStatusChoiceHidesWorkedSpots)
{
    stats = {{1, "A"}, {2, "B"}, {3, "C"}, {4, "D"}, {5, "E"}};
    TDXDEForm *window = Open("Status");
    AddSpot("XX1AA", "14025.0", {0, 1, 2, 3, 4});
    AddSpot("XX2BB", "14026.0", {3, 3, 4, 3, 3});
    AddSpot("XX3CC", "14027.0", {2, 2, 2, 2, 2});
    ASSERT_EQ(Calls(window), QStringList({"XX1AA", "XX2BB", "XX3CC"}));

    TDXSpotTableModel *model = window->Model();
    const char *chars[] = {".", "!", "-", "W", "C"};
    const QColor backgrounds[] = {Qt::white, Qt::yellow, Qt::red, Qt::blue, TColorToQColor(clBtnFace)};
    for (int status = 0; status < 5; ++status) {
        const QModelIndex cell = model->index(0, TDXSpotTableModel::kFixedColumns + status);
        EXPECT_EQ(model->data(cell).toString(), chars[status]) << status;
        EXPECT_EQ(model->data(cell, Qt::BackgroundRole).value<QColor>(), backgrounds[status]) << status;
    }
    EXPECT_TRUE(model->data(model->index(0, 2), Qt::FontRole).value<QFont>().bold());
    EXPECT_FALSE(model->data(model->index(0, 1), Qt::BackgroundRole).isValid());

    // "Needed and New": a spot worked or confirmed everywhere goes
    AnswerDialogs({chooseBands({"20m"}, "NeededRadio")});
    trigger(window, "BandAct");
    EXPECT_EQ(Calls(window), QStringList({"XX1AA", "XX3CC"}));
    EXPECT_EQ(window->Settings()->ReadInteger("NeededStatus", 0), 2);
    AddSpot("XX4DD", "14028.0", {3, 3, 3, 3, 3});
    EXPECT_EQ(Calls(window), QStringList({"XX1AA", "XX3CC"}));
}

TEST_F(DXSpotWindow, TheNewestSpotStaysInViewWhileScrollingAndTheViewStaysPutWhenStopped)
{
    TDXDEForm *window = Open("Scroll");
    window->resize(640, 240);
    window->show();
    GetPKList(SettingsIni())->SetCapacity(40);
    QTableView *grid = window->Grid();
    TDXSpotTableModel *model = window->Model();
    auto shown = [&](int row, int column) {
        return grid->viewport()->rect().contains(grid->visualRect(model->index(row, column)));
    };
    // past the list's capacity the oldest rows leave as the newest come
    for (int i = 0; i < 60; ++i) {
        AddSpot(QStringLiteral("XX%1AA").arg(i), "14025.0", {1, 2, 3});
        ASSERT_TRUE(shown(model->rowCount() - 1, 2)) << i;
    }
    ASSERT_EQ(model->rowCount(), 40);
    EXPECT_EQ(model->CellText(39, 2), "XX59AA");
    EXPECT_EQ(grid->verticalScrollBar()->value(), grid->verticalScrollBar()->maximum());
    const int lastPage = grid->verticalScrollBar()->maximum();
    EXPECT_GT(lastPage, 0);

    // the newest row is painted with its statuses' colours
    const QImage painted = grid->viewport()->grab().toImage();
    const QRect newCell = grid->visualRect(model->index(39, TDXSpotTableModel::kFixedColumns));
    EXPECT_EQ(painted.pixelColor(newCell.topLeft() + QPoint(1, 1)), QColor(Qt::yellow));
    const QRect neededCell = grid->visualRect(model->index(39, TDXSpotTableModel::kFixedColumns + 1));
    EXPECT_EQ(painted.pixelColor(neededCell.topLeft() + QPoint(1, 1)), QColor(Qt::red));

    // a taller window shows more rows: the scroll bar follows
    window->resize(640, 480);
    Settle();
    EXPECT_LT(grid->verticalScrollBar()->maximum(), lastPage);
    EXPECT_TRUE(shown(39, 2));

    trigger(window, "SSCroll");
    ASSERT_FALSE(window->AutoScroll);
    grid->scrollToTop();
    AddSpot("XX99ZZ", "14026.0", {1, 1, 1});
    EXPECT_EQ(grid->verticalScrollBar()->value(), 0);
    EXPECT_FALSE(shown(39, 2));
    trigger(window, "SSCroll");
    EXPECT_TRUE(shown(39, 2));
    EXPECT_EQ(model->CellText(39, 2), "XX99ZZ");
}

TEST_F(DXSpotWindow, AWebErrorShowsUntilTheNextGoodSpot)
{
    TFakePeer peer;
    QByteArray answer =
        "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    peer.onLine = [&answer](QTcpSocket *client, const QByteArray &line) {
        if (line.isEmpty()) {
            client->write(answer);
            client->disconnectFromHost();
        }
    };
    SettingsIni().WriteString("Internet", "DXSpotHost", QStringLiteral("127.0.0.1:%1").arg(peer.port()));
    SetInternetProbe([] { return true; });
    InternetStatus().State = 1;

    TDXDEForm *window = Open("Web");
    auto *status = control<QStatusBar>(window, "StatusBar");
    trigger(window, "SSInternet");
    EXPECT_EQ(window->Action("SSInternet")->text(), "Stop Internet");
    ASSERT_TRUE(WaitFor([&] { return status->isVisibleTo(window); }));
    EXPECT_TRUE(status->currentMessage().startsWith("Internet Error: 500 / "))
        << status->currentMessage().toStdString();

    // a spot while the error stands leaves it shown
    AddSpot("XX1AA", "14025.0", {1, 1, 1});
    EXPECT_TRUE(status->isVisibleTo(window));

    // the page's oldest line is the reader's mark, never delivered
    const QByteArray page = "<html><body><pre>N0CALL 14025.0 XX9XX CQ 1234Z 12 Dec 2008\n"
                            "N0CALL 7005.0 XX8XX CQ 1230Z 12 Dec 2008</pre></body></html>";
    answer = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: " +
             QByteArray::number(page.size()) + "\r\n\r\n" + page;
    InternetDXSpot()->Poll();
    ASSERT_TRUE(WaitFor([&] { return !status->isVisibleTo(window); }));
    EXPECT_TRUE(Calls(window).contains("XX9XX"));

    trigger(window, "SSInternet");
    EXPECT_TRUE(InternetDXSpot()->Paused);
    EXPECT_EQ(window->Action("SSInternet")->text(), "Start Internet");
}

TEST_F(DXSpotWindow, TitleHeightFollowsTheLongestNameUnlessOneIsStored)
{
    stats = {{1, "A"}, {2, "A much longer name"}};
    TDXDEForm *window = Open("Title");
    QHeaderView *head = window->Grid()->horizontalHeader();
    QFont bold = window->font();
    bold.setBold(true);
    EXPECT_EQ(head->height(), QFontMetrics(bold).horizontalAdvance("A much longer name") + 6);
    // no narrower than the header lets a section be
    EXPECT_EQ(window->Grid()->columnWidth(5),
              std::max(head->minimumSectionSize(), QFontMetrics(bold).height() + 6));

    AnswerDialogs({[](QDialog &d) {
        auto &box = static_cast<QInputDialog &>(d);
        box.setTextValue("77");
        return int(QDialog::Accepted);
    }});
    trigger(window, "TitAct");
    EXPECT_EQ(head->height(), 77);
    delete window;
    EXPECT_TRUE(SettingsIni().ReadString("Title", "GRID").endsWith(",77"));

    stats = {{1, "A"}};
    TDXDEForm *again = Open("Title");
    EXPECT_EQ(again->Grid()->horizontalHeader()->height(), 77);
}

// "Titelhöhe" chosen from the table's menu with the mouse and a taller title typed: the spot rows move
// down under the title at once, each in sight below it, and stay so as new spots come.
TEST_F(DXSpotWindow, ATallerTitleRowLeavesEverySpotRowInSight)
{
    TDXDEForm *window = Open("TallTitle");
    window->resize(640, 480);
    window->show();
    QTableView *grid = window->Grid();
    QHeaderView *head = grid->horizontalHeader();
    for (const char *call : {"K1ABC", "DL1AAA", "G4XYZ"})
        AddSpot(QString::fromLatin1(call), "14025.0", {1, 2, 3});
    ASSERT_EQ(window->Model()->rowCount(), 3);

    const auto chooseTitleHeight = [&](int height) {
        AnswerDialogs({[height](QDialog &d) {
            d.show();
            auto *edit = d.findChild<QLineEdit *>();
            EXPECT_NE(edit, nullptr);
            if (!edit)
                return int(QDialog::Rejected);
            edit->setFocus();
            KeyClick(edit, Qt::Key_A, QString(), Qt::ControlModifier);
            KeyClicks(edit, QString::number(height));
            KeyClick(edit, Qt::Key_Return);
            return d.result();
        }});
        bool chosen = false;
        QTimer::singleShot(0, window, [&chosen] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            for (QAction *a : menu->actions())
                if (a->objectName() == "TitAct") {
                    MouseClick(menu, menu->actionGeometry(a).center());
                    chosen = true;
                }
            if (!chosen)
                menu->close();
        });
        const QPoint at(20, 10);
        QContextMenuEvent rightClick(QContextMenuEvent::Mouse, at, grid->viewport()->mapToGlobal(at));
        QApplication::sendEvent(grid->viewport(), &rightClick);
        Settle();
        EXPECT_TRUE(chosen);
    };
    // Each row wholly in the table's view and below the title row.
    const auto rowsInSight = [&] {
        QStringList hidden;
        const QRect view = grid->viewport()->geometry();
        for (int row = 0; row < window->Model()->rowCount(); ++row) {
            const QRect cell = grid->visualRect(window->Model()->index(row, 2));
            if (!grid->viewport()->rect().contains(cell) ||
                view.top() + cell.top() <= head->geometry().bottom())
                hidden << window->Model()->CellText(row, 2);
        }
        return hidden;
    };

    for (int height : {90, 120}) {
        SCOPED_TRACE(height);
        chooseTitleHeight(height);
        ASSERT_EQ(head->height(), height);
        EXPECT_EQ(rowsInSight(), QStringList());
        AddSpot(QStringLiteral("JA1%1").arg(height), "21025.0", {1, 2, 3});
        EXPECT_EQ(rowsInSight(), QStringList());
    }
}

TEST_F(DXSpotWindow, ActionsTakeTheSelectedSpotToTheStationAndTheQSOEntry)
{
    // the spotted country lies due south of the own station
    ownLatitude = 10;
    ownLongitude = 20;
    countryLatitude = -10;
    countryLongitude = 20;
    TDXDEForm *window = Open("Actions");
    AddSpot("N0CALL: 14025.5 XX1AA UP 2 1234Z");
    select(window, 0);

    trigger(window, "TuneTXAct");
    trigger(window, "AntennaLP");
    trigger(window, "LogQSOAct");
    trigger(window, "AcRestoreQRGAct");
    trigger(window, "AcRestoreQRGAct"); // once only
    const std::vector<TStationCall> expected = {
        {"tune", "14025500", "XX1AA|UP 2"}, {"turn", "180", "LP"}, {"qso", "XX1AA", "14025.5"},
        {"restore", "7012000", "CW"},       {"turn", "45", "SP"},
    };
    EXPECT_EQ(station, expected);
}

TEST_F(DXSpotWindow, SpotsGoToTheMapFromTheNewestUntilTheMapHoldsItsStations)
{
    TDXDEForm *window = Open("Map");
    AddSpot("XX1AA", "14025.0", {1});
    AddSpot("XX2BB", "14026.0", {1});
    AddSpot("XX3CC", "14027.0", {1});
    AddSpot("XX4DD", "14028.0", {1});
    // every new spot went to the open map, unforced
    ASSERT_EQ(map.size(), 4u);
    EXPECT_FALSE(map[0].force);
    map.clear();

    mapStations = 2;
    mapPlaces = [](const QString &dx) { return dx != "XX3CC"; }; // too close to be placed
    trigger(window, "ShowOnMapAct");
    const std::vector<TMapCall> expected = {
        {"open", ""},
        {"status", "Adding DX Spots to the Map"},
        {"clear", ""},
        {"add", "N0CALL>XX4DD@14028.0", true},
        {"add", "N0CALL>XX3CC@14027.0", true},
        {"add", "N0CALL>XX2BB@14026.0", true},
        {"status", ""},
    };
    EXPECT_EQ(map, expected);
}

TEST_F(DXSpotWindow, TheMapTestRunsUntilItsWindowCloses)
{
    TDXDEForm *window = Open("MapTest");
    AddSpot("XX1AA", "14025.0", {1});
    map.clear();
    window->MapTestStart();
    ASSERT_TRUE(WaitFor([&] { return map.size() >= 3; }));
    window->close();
    Settle();
    const size_t after = map.size();
    Settle();
    EXPECT_EQ(map.size(), after);
}

TEST_F(DXSpotWindow, TheQuickViewFollowsNewSpotsOnlyWhenAsked)
{
    TDXDEForm *window = Open("Quick");
    AddSpot("XX1AA", "14025.0", {1});
    EXPECT_TRUE(quickSpots.empty());
    trigger(window, "QuickStatUpdatehmnu");
    AddSpot("XX2BB", "14026.0", {1});
    EXPECT_EQ(quickSpots, std::vector<QString>{"XX2BB"});
    // choosing a spot shows it whatever the switch says
    trigger(window, "QuickStatUpdatehmnu");
    select(window, 0);
    EXPECT_EQ(quickSpots.back(), "XX1AA");
    delete window;
    EXPECT_EQ(SettingsIni().ReadString("Quick", "UpadteQuickInfo"), "0");
}

// The link's call and state show in the tool bar only with a packet engine; without one they stay
// hidden however the tool bar lays itself out (shown, resized narrow and wide).
TEST_F(DXSpotWindow, TheConnectionFieldsShowOnlyWithAPacketEngine)
{
    for (const bool engine : {false, true}) {
        SCOPED_TRACE(engine ? "engine" : "no engine");
        // the engine chosen in the packet settings, reached over TCP
        SettingsIni().WriteString("Packet", "Packet_Type", engine ? "PKTENG" : "None");
        SettingsIni().WriteBool("Packet", "TCP", engine);
        if (engine)
            SetCurrentPacketController(std::make_unique<TPKAGWTCP>(SettingsIni()));
        TDXDEForm *window = Open(engine ? "Engine" : "NoEngine");
        window->show();
        // Narrow, the tool bar folds its end away; wide again, it lays every item out anew.
        for (const int width : {1500, 300, 1600}) {
            window->resize(width, 300);
            Settle();
            if (width < 1000)
                continue;
            EXPECT_EQ(control<QLabel>(window, "ConnectLabel")->isVisible(), engine) << width;
            EXPECT_EQ(control<QLineEdit>(window, "ConStatus")->isVisible(), engine) << width;
        }
        delete window;
        Settle();
    }
}

TEST_F(DXSpotWindow, OpenedThroughTheRegisteredService)
{
    ClusterSeam().OpenDXSpotWindow("Service");
    TDXDEForm *window = LastDXSpotWindow();
    ASSERT_NE(window, nullptr);
    opened.push_back(window);
    EXPECT_EQ(window->Settings()->Group(), "PacketMsgs");
    EXPECT_TRUE(window->isVisible());
}

TEST_F(DXSpotWindow, Screenshot)
{
    TDXDEForm *window = Open("Shot");
    AddSpot("XX1AA", "14025.0", {0, 1, 2});
    AddSpot("XX2BB", "7012.0", {3, 4, 2});
    AddSpot("XX3CC", "21074.0", {1, 3, 4});
    window->resize(640, 320);
    window->show();
    Settle();
    ASSERT_EQ(window->Model()->columnCount(), 8);
    const QString folder = QStringLiteral(TNK_TEST_BINARY_DIR) + "/cluster";
    QDir().mkpath(folder);
    const QString png = folder + "/dx_spot_window.png";
    ASSERT_TRUE(window->grab().toImage().save(png));
    EXPECT_GT(QFileInfo(png).size(), 1000);
}

} // namespace
