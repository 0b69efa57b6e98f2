// The statistics held in memory (the DX spot window's and the quick information's, and every open quick
// view's) follow each road on which a QSO, its worked QTH or its card changes: after each, every held
// report is what a report read from the log anew gives. The roads are driven through the program's
// windows as the operator drives them, with the program's own wiring.

#include "program_fixture.h"
#include "stats/stats_fixture.h"
#include "window_catalogue_fixture.h"

#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "core/seams/logview_seam.h"
#include "country/band_list.h"
#include "country/mode_list.h"
#include "logview/report.h"
#include "logview/ui/grid_log_window.h"
#include "logview/ui/refresh_dialog.h"
#include "platform/grid/widgets/db_grid.h"
#include "platform/grid/widgets/grid_view.h"
#include "platform/jet/connection.h"
#include "platform/jet/jet_types.h"
#include "qsl/ui/lotw_operations_window.h"
#include "qsl/ui/qsl_received_window.h"
#include "qso/ui/delete_progress_form.h"
#include "qso/ui/qso_edit.h"
#include "stats/in_memory_statistics.h"
#include "stats/report_record.h"
#include "stats/stat_check.h"
#include "stats/stat_definitions.h"
#include "stats/ui/quick_view_window.h"
#include "stats/ui/stat_rep_selection.h"
#include "support/widget_probe.h"

#include "convert/ui/import_window.h"
#include "convert/ui/import_wizards.h"
#include "convert/ui/merge_db_window.h"
#include "country/ui/info_update_dialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <functional>
#include <set>

using tnk::test::control;
using tnk::test::KeyClick;
using tnk::test::MouseClick;

namespace {

// ---- the roads ------------------------------------------------------------------------------------

class StatisticRoads;

// One row of the table that both tests read. The driving test runs the rows from first to last on
// one program and one log, so a row may count on what earlier rows left behind and can't be moved
// freely.
struct TRoad {
    // Labels the trace and the comparison that follows the drive, so a failure tells after which
    // road the figures went wrong.
    const char *road;
    // The files of the program whose writes the road runs through (relative to the source root).
    std::vector<const char *> writers;
    // Does the steps on the running fixture and asserts that the log really changed; without that,
    // the comparison afterwards could pass on a road that did nothing. A failed ASSERT leaves this
    // function alone, so the caller looks for fatal failures itself.
    std::function<void(StatisticRoads &)> drive;
};

// Files that write a QSO's, its worked QTH's or its call-book row's columns on no road of the table.
struct TNoRoad {
    // Must be spelled as the source scan gives it, relative to the source root with forward
    // slashes, because the two are compared as plain strings.
    const char *file;
    const char *why;
};

// The exceptions to the rule that a writer needs a road. The source scan checks this list both
// ways: a writer missing here and from the roads fails, and so does an entry whose file no longer
// holds a matching statement. Take an entry out when its file stops writing these tables.
const std::vector<TNoRoad> &WritersWithoutRoad()
{
    static const std::vector<TNoRoad> list = {
        {"core/db/db_upgrade.cpp", "runs while a log is connected, before any report is held"},
        {"core/db/db_upgrade_scripts.cpp", "runs while a log is connected, before any report is held"},
        {"core/db/db_migration_v5.cpp", "runs while a log is connected, before any report is held"},
        {"qso/qso_groups.cpp", "writes the card-sent mark and action, which no statistic counts"},
        {"qso/callbook_row_editor.cpp",
         "writes a call-book row's name, address, manager and DXCC; statistics read C_SP1 to C_SP15"},
        {"core/maintenance/callbook_upkeep.cpp",
         "writes a manager's call-book row (DXCC, prefix number, manager mark), which no statistic reads"},
        {"stats/award_helper.cpp", "writes the award's working table in the temporary database"},
        {"stats/stat_exchange_file.cpp", "writes statistic definitions read from an exchange file"},
        {"stats/ui/stat_definition_editor.cpp", "writes statistic definitions"},
        {"stats/stat_conflicts.cpp",
         "moves a statistic's keys to another field together with its definition; it announces the QSOs "
         "as changed together"},
    };
    return list;
}

// Carries one program, its windows and one log through all roads. The steps are small operator
// actions (choose, press, type, click a row) that the road functions put together, and
// ExpectHeldAsCounted is the comparison made after each.
class StatisticRoads : public tnk::test::ProgramOnLogTest {
public:
    // Static, so that the source scan, a plain test with no fixture, can read the writers without
    // a log or a window. It is defined below the class because the road functions call its
    // members.
    static const std::vector<TRoad> &Roads();

    // Fills the log first and opens the windows after it, so the reports they hold start from the
    // prepared QSOs. From here on the held figures have to follow by themselves.
    void SetUp() override
    {
        ProgramOnLogTest::SetUp();
        // A failed ASSERT in the base set-up returns from that function alone; without this check
        // the lines below would go on with a log that may not be there.
        if (HasFatalFailure())
            return;
        PrepareLog();
        OpenMainWindow();
        // The roads click at points worked out from widget and cell rectangles, which need room on
        // the screen to lie inside what is shown.
        main->resize(1400, 950);
        QApplication::processEvents();
        // The windows that hold reports, as the operator opens them.
        Choose("DXDEMnu");
        Choose("QuickInformationen1");
        // The handler stands in for the operator at the report chooser. It checks with EXPECT,
        // since ASSERT can't be used in a function that returns a value. The report offered first
        // is taken; the roads need one quick view open, whichever it is.
        onModal = [](QDialog &dialog) {
            EXPECT_NE(qobject_cast<TStatRepEingabe *>(&dialog), nullptr) << dialog.metaObject()->className();
            return Ok(dialog);
        };
        Choose("StatistikQuickView1");
        onModal = {};
    }
    void TearDown() override
    {
        // A road that stopped at a failed ASSERT leaves its handler set, and some handlers hold a
        // reference to this fixture. It is dropped before the base closes the program, so that a
        // dialog of the closing does not run into it.
        onModal = {};
        ProgramOnLogTest::TearDown();
    }

    // The log: the own station, a DXCC statistic and the delivered ones, a club statistic kept in the
    // call book, the quick view's report, and the QSOs the roads change.
    void PrepareLog()
    {
        // Only the connection is needed here, not the main window, which opens afterwards. The row
        // of own QTH 1 is changed instead of added, and AddQSO gives each QSO this own QTH.
        auto &log = MainConnection();
        log.Execute("UPDATE MYQTH SET MY_CALL = 'DL0TNK', MY_QTHLOCATOR = 'JO31NF', MY_LONGITUDE = 7.125, "
                    "MY_LATITUDE = 51.229 WHERE MY_QTHID = 1");
        // The same number as the MY_QTHID above and the L_MyQTHID that AddQSO writes.
        LogDBState().CurrentMyQTHID = 1;
        // A club statistic found through the call, shown in the spot window beside DXCC and WAZ.
        log.Execute("INSERT INTO PRIV_STAT (STATID, NAME, FIELD, DBTABLE, STATTYPE, STATSTATUS, DESCTABLE, "
                    "DESCKEY, DESCCALL) VALUES (1, 'Club', 'C_SP1', 'Callbook', 'D', 1, 'INF_CLUB', 'CLUB', "
                    "'CALL')");
        // The club's look-up table, named in the statistic's DESCTABLE with its key and call
        // columns. DL1ABC is its one member, so the information update road has exactly this call
        // to fill in: C_SP1 becomes DARC.
        log.Execute("CREATE TABLE INF_CLUB (CALL Varchar(20), CLUB Varchar(20))");
        log.Execute("INSERT INTO INF_CLUB VALUES ('DL1ABC', 'DARC')");
        // Has to come after the PRIV_STAT row, so that the reloaded list can contain the club.
        // ExpectHeldAsCounted counts on it as the third statistic beside DXCC and WAZ.
        ReloadSTCheckStatList(log);
        // Two stored reports for the quick views. Their bands and mode, 40m and 20m in CW, cover
        // all the QSOs added below. "My WAZ" is later picked by this name in the award list, so
        // the name must stay the same in both places.
        log.Execute(
            "INSERT INTO STATREP (REPID, NAME, DESCRIPTION, BANDS, MODES, MYQTHS, LAYOUT, StatID) VALUES "
            "(1, 'My DXCC', 'mixed', '\"40m\",\"20m\"', '\"CW\"', '', 13, 1000000), "
            "(2, 'My WAZ', 'zones', '\"40m\",\"20m\"', '\"CW\"', '', 13, 1000001)");
        // DL1ABC three times confirmed on 20m; K1ABC from one QTH on 20m and 40m; an incomplete QSO; a
        // QSO the log keeps without a completeness mark.
        AddQSO(1, "DL1ABC", 1, "20m", "DL", 14, 1);
        // Same call id as QSO 1, so this adds a log row alone and shares its QTH and call-book
        // row.
        AddQSO(2, "DL1ABC", 1, "20m", "DL", 14, 1);
        // The third confirmed QSO is needed because two roads each use one up: a card is taken
        // back (3 to 2), then a confirmed QSO is deleted (2 to 1). The last one keeps the entity
        // confirmed on 20m, which a held report must not lose.
        AddQSO(9, "DL1ABC", 1, "20m", "DL", 14, 1);
        AddQSO(3, "K1ABC", 3, "20m", "K", 5);
        // On the same QTH as QSO 3, so changing the QTH's entity through QSO 3 has to move both
        // QSOs. Its time, 10:04, is what the LoTW report matches later.
        AddQSO(4, "K1ABC", 3, "40m", "K", 5);
        // Starts unconfirmed on 20m. Later roads move it to 40m, change its entity to TK and tick
        // its card, so its values depend on how far the table has run.
        AddQSO(5, "F5XYZ", 5, "20m", "F", 14);
        // Marked incomplete through the last argument, for the road that ticks a card on such a
        // QSO.
        AddQSO(6, "JA1XYZ", 6, "20m", "JA", 25, 0, 1);
        // Starts on 40m; the roads tick its card, correct it to 20m and bring it back to 40m.
        AddQSO(7, "VK2XYZ", 7, "40m", "VK", 30);
        AddQSO(8, "ZL1XYZ", 8, "40m", "ZL", 32);
        // AddQSO can write 0 or 1 but no NULL, so the missing mark is made afterwards. The
        // re-sequencing road expects it to become 0.
        log.Execute("UPDATE LOGBOOK SET L_Incomplete = NULL WHERE L_QSONR = 8");
        // The own QTH's station is what the QSO window takes for new QSOs.
        SettingsIni().WriteString("Callbook-CD", "CDType", "None");
    }
    // A QSO, its worked QTH (the call's one QTH) and its call-book row.
    void AddQSO(int nr, const QString &call, int callId, const QString &band, const QString &dxcc, int waz,
                int card = 0, int incomplete = 0)
    {
        // The call id doubles as the QTH id, which gives each call exactly one worked QTH. Calls
        // with the same id must therefore agree in call, entity and zone: the rows exist after the
        // first of them, and what later ones pass for these is ignored.
        auto &log = MainConnection();
        log.Execute("INSERT INTO CALLBOOK (C_CALLID, C_CALL) SELECT :id, :call WHERE NOT EXISTS "
                    "(SELECT 1 FROM CALLBOOK WHERE C_CALLID = :id2)",
                    {{"id", callId}, {"call", call}, {"id2", callId}});
        // Adds the QTH for the first QSO of a call alone. For K1ABC the QTH 3 comes with QSO 3,
        // and QSO 4 finds it there and inserts nothing.
        log.Execute(
            "INSERT INTO PQTH (P_QTHID, P_CALLID, P_QTHNAME, P_DXCC, P_WAZ) SELECT :id, :id2, 'Home', "
            ":dxcc, :waz WHERE NOT EXISTS (SELECT 1 FROM PQTH WHERE P_QTHID = :id3)",
            {{"id", callId}, {"id2", callId}, {"dxcc", dxcc}, {"waz", waz}, {"id3", callId}});
        // The number also sets the minute: QSO 4 is at 10:04 on 1 May 2024, since the date literal
        // puts the month first. Numbers must stay below 60 to give a valid time. The frequency
        // knows two cases, 14025 for 20m and 7025 for anything else, so a third band would need
        // its own.
        log.Execute(
            "INSERT INTO LOGBOOK (L_QSONR, L_CALL, L_CALLID, L_QTHID, L_CONDID, L_BANDID, L_MODEID, "
            "L_QRG, L_MyQTHID, L_Incomplete, L_QSL_SEND, L_QSL_RECEIVED, L_LOTW_RECEIVED, "
            "L_eQSL_RECEIVED, L_DATE, L_TIME) VALUES (:nr, :call, :cid, :qth, 0, :band, :mode, :qrg, 1, "
            ":inc, 0, :card, 0, 0, #05/01/2024#, :time)",
            {{"nr", nr},
             {"call", call},
             {"cid", callId},
             {"qth", callId},
             {"band", GetBandList().BandIDOfName(band)},
             {"mode", GetModeList().IDOfName("CW")},
             {"qrg", band == "20m" ? 14025 : 7025},
             {"inc", incomplete},
             {"card", card},
             {"time", QTime(10, nr)}});
    }

    // ---- steps of the roads

    void Choose(const char *menuItem)
    {
        // Fails by item name when the menu has none. The ASSERTs end this function and not the
        // road that called it; the road notices through its own check of the window or the log.
        QAction *item = main->MenuAction(QString::fromLatin1(menuItem));
        ASSERT_NE(item, nullptr) << menuItem;
        // An operator can't choose a greyed item, so a disabled one fails here under its name and
        // not in some later check of the log.
        ASSERT_TRUE(item->isEnabled()) << menuItem;
        item->trigger();
        QApplication::processEvents();
    }
    // Finds a window by class among the visible widgets and gives null when there is none. Closed
    // windows that still exist are passed over. With two of a class open, either may come back, as
    // the order of the widgets is not fixed.
    template <class T> T *Window() const
    {
        for (QWidget *w : QApplication::allWidgets())
            if (auto *t = qobject_cast<T *>(w); t && t->isVisible())
                return t;
        return nullptr;
    }
    static void Press(QAbstractButton *button)
    {
        ASSERT_NE(button, nullptr);
        // Done before the click, so that the button's own window is the active one even if another
        // window or dialog was in front.
        QApplication::setActiveWindow(button->window());
        // A check box is clicked on its mark.
        const QPoint at = qobject_cast<QCheckBox *>(button)
                              ? QPoint(button->height() / 2, button->height() / 2)
                              : button->rect().center();
        // QCheckBox takes clicks on its mark and text alone, and the middle of a box stretched by
        // its layout can lie beyond both. Half its height in from the left hits the mark: (10, 10)
        // for a box 20 pixels high.
        QTest::mouseClick(button, Qt::LeftButton, {}, at);
        QApplication::processEvents();
    }
    // OK of a chooser, on what it offers first.
    static int Ok(QDialog &dialog)
    {
        // The handler shows the dialog itself, because the search below accepts a named button
        // only if it is visible.
        dialog.show();
        QApplication::processEvents();
        QAbstractButton *ok = nullptr;
        // The known button names are tried first, and the last visible one wins. The standard
        // button box is asked only when none was found.
        for (const char *name : {"OKBtn", "OkBtn", "OKButton"})
            if (auto *b = dialog.findChild<QPushButton *>(QString::fromLatin1(name)); b && b->isVisible())
                ok = b;
        if (auto *box = dialog.findChild<QDialogButtonBox *>(); !ok && box)
            ok = box->button(QDialogButtonBox::Ok);
        if (!ok) {
            // Marks the test as failed without leaving the function, which has to return a result;
            // the dialog is then given up as rejected, so the program does not wait for it.
            ADD_FAILURE() << dialog.metaObject()->className() << ": no OK";
            return int(QDialog::Rejected);
        }
        Press(ok);
        // Reads what the click made of the dialog. If OK was refused and the dialog stayed open,
        // no acceptance is reported.
        return dialog.result();
    }
    // A dialog that works by itself once shown (a progress), left to close itself.
    static int RunsByItself(QDialog &dialog)
    {
        // The wait runs the event loop, in which the dialog does its work and closes. After 20
        // seconds it fails under the dialog's class name in place of hanging.
        dialog.show();
        EXPECT_TRUE(QTest::qWaitFor([&dialog] { return !dialog.isVisible(); }, 20000))
            << dialog.metaObject()->className();
        return dialog.result();
    }

    // The log view of number, call, band and entity over the QSO query, as a stored view opens.
    TGridLogWindow *LogView()
    {
        // A view left open by an earlier road is used again; ClickQSO queries it anew, so its age
        // does not matter.
        if (auto *open = Window<TGridLogWindow>())
            return open;
        tnk::logview::TsrwReport definition;
        definition.Kind = 0;
        definition.Query.Tables = {{"QSO", "QSO"}};
        // The fields serve as alias and expression alike, so the grid's columns can be found by
        // these names. ClickQSO looks for L_CALL or P_DXCC this way; a road that clicks another
        // field needs it in this list.
        for (const char *field : {"L_QSONR", "L_CALL", "Band", "P_DXCC", "P_WAZ"}) {
            tnk::logview::TspqQueryValue value;
            value.ValueAlias = value.Expression = QString::fromLatin1(field);
            value.TableAlias = "QSO";
            definition.Query.Values.push_back(value);
        }
        QDir().mkpath(ProgramDir() + "Queries");
        const QString file = ProgramDir() + "Queries/Roads.SPQ";
        EXPECT_TRUE(definition.SaveToFile(file));
        // Written before the view is opened, under the same name, "Roads", that the next line
        // opens: that section tells which file holds the view's definition.
        SettingsIni().WriteString("Roads", "File_Name", file);
        // Gives null if something other than the log view came back; the roads check for it before
        // they use the view.
        auto *view = qobject_cast<TGridLogWindow *>(LogviewSeam().OpenGridLogWindow("Roads"));
        QApplication::processEvents();
        return view;
    }
    // The QSO's row of the log view clicked; with ctrl, added to the rows chosen.
    void ClickQSO(TGridLogWindow *view, int nr, const char *field = "L_CALL", bool twice = false,
                  Qt::KeyboardModifiers modifiers = {})
    {
        ASSERT_NE(view, nullptr);
        // The log has changed since the view last read it, and a view reads its rows as it
        // scrolls. Querying anew and fetching everything makes sure that the search below sees
        // each QSO, also one far down.
        view->Requery(true);
        view->TabQuery().FetchAll();
        tnk::grid::TGridModel &grid = view->Grid();
        int row = -1;
        // Rows are found by the key value, the QSO number, and not by position, because earlier
        // roads add and delete QSOs.
        for (int r = 0; r < int(grid.TopNodes().size()); ++r)
            if (grid.KeyValue(grid.TopNodes()[size_t(r)].get()).toInt() == nr)
                row = r;
        ASSERT_GE(row, 0) << "QSO " << nr << " not in the view";
        tnk::grid::TGridView *grid_view = view->GridControl()->View();
        const int column = grid.FindColumnByField(QString::fromLatin1(field));
        ASSERT_GE(column, 0) << field;
        const QModelIndex cell = grid_view->model()->index(row, column);
        // The rectangle of a cell outside the visible part lies outside the viewport too, and a
        // click there would hit nothing, so the row is scrolled into view before the point is
        // taken.
        grid_view->scrollTo(cell);
        const QPoint at = grid_view->visualRect(cell).center();
        QTest::mouseClick(grid_view->viewport(), Qt::LeftButton, modifiers, at);
        // A real double click is a plain click followed by the double-click event, so the first
        // click above stays and this one adds the second.
        if (twice)
            QTest::mouseDClick(grid_view->viewport(), Qt::LeftButton, modifiers, at);
        QApplication::processEvents();
    }
    // The log view's pop-up menu opened on its rows, then the items clicked along the path (an item's
    // object name, or the caption of a sub-menu).
    void Popup(TGridLogWindow *view, const QStringList &path)
    {
        // Sends the context menu event straight to the viewport, as a right click would cause it,
        // and then walks down the menus one step of the path at a time.
        tnk::grid::TGridView *grid_view = view->GridControl()->View();
        const QPoint at = grid_view->viewport()->rect().center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, grid_view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(grid_view->viewport(), &event);
        QMenu *menu = view->PopupMenu();
        for (const QString &step : path) {
            // A sub-menu may open a moment after its item was clicked, and an item's rectangle is
            // of use only once its menu is shown.
            ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 5000)) << step.toStdString();
            QAction *chosen = nullptr;
            for (QAction *a : menu->actions())
                if (a->objectName() == step || QString(a->text()).remove(u'&') == step ||
                    (a->menu() && a->menu()->objectName() == step))
                    chosen = a;
            ASSERT_NE(chosen, nullptr) << step.toStdString();
            menu->setActiveAction(chosen);
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
            QApplication::processEvents();
            // The next step is looked up in the sub-menu just opened. For the path "Ändern",
            // "ChangeSelectedMnu" the first step leads down and the second is the item that acts.
            if (chosen->menu())
                menu = chosen->menu();
        }
    }

    // The QSO window open on the stored QSO, by a double click on its row of the log view.
    TQSOEdit *EditQSOFromView(int nr)
    {
        // Goes through the log view and not through the entry's own methods, so that opening the
        // QSO is part of the road. May return null after a failed check, which callers have to
        // test.
        ClickQSO(LogView(), nr, "L_CALL", true);
        TQSOEdit *window = QSOEditWindow();
        EXPECT_TRUE(window && window->Entry().IsEditMode()) << "QSO " << nr;
        if (window) {
            // SaveWithF10 sends its key to the widget with the focus, so this window must be the
            // active one and not the log view that was just clicked.
            QApplication::setActiveWindow(window);
            window->activateWindow();
        }
        return window;
    }
    // The band picked from the QSO window's band box: the list opened, the arrow keys to it, Tab.
    void PickBand(TQSOEdit *window, const QString &band)
    {
        auto *box = control<QComboBox>(window, "LBandEdit");
        box->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        // Alt+Down opens the list, but would close it again if it had already opened on getting
        // the focus.
        if (!box->view()->isVisible())
            QTest::keyClick(box, Qt::Key_Down, Qt::AltModifier);
        ASSERT_TRUE(QTest::qWaitFor([box] { return box->view()->isVisible(); }, 5000));
        const int row = box->findText(band);
        ASSERT_GE(row, 0) << band.toStdString();
        // One key press for each row between the current entry and the wanted one: from row 3 to
        // row 5 that is Down twice, from 5 to 3 Up twice. The count is fixed by the rows at the
        // start, so the loop ends even if the list does not follow.
        for (int at = box->view()->currentIndex().row(); at != row; at += at < row ? 1 : -1)
            KeyClick(box->view(), at < row ? Qt::Key_Down : Qt::Key_Up);
        // Tab takes the highlighted band and leaves the box, as the operator moves on to the next
        // field.
        KeyClick(box->view(), Qt::Key_Tab);
        QApplication::processEvents();
    }
    // F10 in the field with the focus; the save runs once the field has reacted, and is done when the
    // condition holds (a stored QSO: the window stands at a new QSO again).
    void SaveWithF10(TQSOEdit *window, std::function<bool()> saved = {})
    {
        // The default suits a stored QSO, where the window goes from editing back to a new one.
        // When a new QSO is saved the window is in that mode from the start, and the condition
        // would hold before anything was written; such a road passes its own, for instance a count
        // of the log.
        if (!saved)
            saved = [window] { return window->Entry().IsNewMode(); };
        // The key goes to the field that was typed in last, so that its pending input is taken
        // before the save. With no focus anywhere the window itself gets it.
        KeyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, Qt::Key_F10);
        EXPECT_TRUE(QTest::qWaitFor(saved, 10000)) << boxTexts().join(" | ").toStdString();
    }

    // The QSL received window, the search field typed into.
    TQSLEINGANG_New *QSLWindow()
    {
        // Left open from one QSL road to the next, which also keeps it in play as a window that
        // holds a QSO while the log changes. Null if the menu item opened none.
        if (auto *open = Window<TQSLEINGANG_New>())
            return open;
        Choose("QSLEingang1");
        return Window<TQSLEINGANG_New>();
    }
    // The call typed into the search field; the QSO it finds is the current one.
    int SearchQSL(TQSLEINGANG_New *window, const QString &call)
    {
        // Clears the field and types the call key by key. Part of a call will do: "VK2" finds QSO
        // 7. Moving to another QSO also saves what was changed on the one before, which the band
        // correction road makes use of.
        auto *search = control<QLineEdit>(window, "SearchEdit");
        QApplication::setActiveWindow(window);
        search->setFocus();
        search->selectAll();
        KeyClick(search, Qt::Key_Delete);
        tnk::test::KeyClicks(search, call);
        QApplication::processEvents();
        return window->CurrentQSONr(true);
    }

    // Passed from one road to another: the road that takes a card back stores the lowest number of
    // a DL1ABC QSO still confirmed, and the delete road removes that QSO. Zero means that the
    // first of the two has not run, which the second refuses.
    qint32 confirmedLeft = 0;
    // A row of a tree of the dialog, found by its text among the groups, clicked.
    static void ClickTreeRow(QTreeView *tree, const QString &text)
    {
        ASSERT_NE(tree, nullptr);
        // Rows below a closed group have no place on the screen and couldn't be clicked.
        tree->expandAll();
        QModelIndex found;
        // Searches the groups depth first and stops at the first row whose first column has
        // exactly this text. It is a std::function because a plain lambda can't call itself by
        // name.
        std::function<void(const QModelIndex &)> look = [&](const QModelIndex &parent) {
            for (int r = 0; r < tree->model()->rowCount(parent) && !found.isValid(); ++r) {
                const QModelIndex at = tree->model()->index(r, 0, parent);
                if (at.data().toString() == text)
                    found = at;
                look(at);
            }
        };
        look({});
        ASSERT_TRUE(found.isValid()) << text.toStdString();
        tree->scrollTo(found);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(found).center());
        QApplication::processEvents();
    }
    // Counts the quick views that exist, hidden ones too, as the number of reports that the quick
    // view controller is expected to hold.
    static int QuickViewWindows()
    {
        int open = 0;
        for (QWidget *w : QApplication::allWidgets())
            open += qobject_cast<TQuickViewForm *>(w) != nullptr;
        return open;
    }

    // Short forms for the checks of the roads, which read the log itself and not what a window
    // shows.
    int Int(const QString &sql) { return Scalar(sql).toInt(); }
    QString Text(const QString &sql) { return Scalar(sql).toString(); }

    // Every held report beside the same report read from the log now.
    void ExpectHeldAsCounted(const char *road)
    {
        // Compares all held reports with fresh ones and returns how many there were. The counts
        // below keep the comparison from passing on too few: a report that was dropped would
        // otherwise simply not be compared.
        const int reports = tnk::test::ExpectHeldReportsAsCounted(road);
        // DXCC, WAZ and the club for the spot window and the quick information; one for each quick view.
        EXPECT_EQ(GetInMemoryStatisticController().Count(), 3) << road;
        // Compared with the open windows and not with a fixed number, because one road opens a
        // second quick view and leaves it there.
        EXPECT_EQ(GetStQuickViewController().Count(), QuickViewWindows()) << road;
        // The three statistics above and at least one quick view, the one opened in SetUp.
        EXPECT_GE(reports, 4) << road;
    }
};

// The order of the rows matters. QSO 7 goes from 40m to 20m and back; a DL1ABC card is taken back
// before one of the two left is deleted; the restore unticks QSO 5 before the script ticks it. Put
// a new road where its starting values hold, or at the end.
const std::vector<TRoad> &StatisticRoads::Roads()
{
    static const std::vector<TRoad> roads = {
        {"QSO window: a new QSO typed and saved with F10",
         {"qso/qso_save.cpp", "qso/qso_entry.cpp"},
         [](StatisticRoads &t) {
             t.Choose("QSOaddieren1");
             TQSOEdit *window = QSOEditWindow();
             ASSERT_NE(window, nullptr);
             QApplication::setActiveWindow(window);
             // The \x01 ends before the "o", as that is no hexadecimal digit. A text that goes on
             // with a digit or a letter from a to f would be swallowed into the escape and needs a
             // split literal.
             tnk::test::TypeAndLeave(control<QLineEdit>(window, "LCallEdit"), "\x01oh2xyz");
             // The entry takes the call over, in capitals, after the field was left. The band is
             // picked only then, so that nothing set by the call's reaction comes after it.
             ASSERT_TRUE(QTest::qWaitFor([window] { return window->Entry().CurrentCall == "OH2XYZ"; }, 5000));
             t.PickBand(window, "20m");
             const int before = t.Int("SELECT count(*) FROM LOGBOOK");
             // The window already stands at a new QSO, so the save is recognised by the extra row
             // in the log.
             t.SaveWithF10(window,
                           [&t, before] { return t.Int("SELECT count(*) FROM LOGBOOK") == before + 1; });
             ASSERT_EQ(t.Int("SELECT count(*) FROM LOGBOOK"), before + 1)
                 << t.boxTexts().join(" | ").toStdString();
         }},
        {"QSO window: a stored QSO's band changed and saved with F10",
         {"qso/qso_save.cpp"},
         [](StatisticRoads &t) {
             TQSOEdit *window = t.EditQSOFromView(5);
             ASSERT_NE(window, nullptr);
             t.PickBand(window, "40m");
             // QSO 5 leaves 20m, where it was the one QSO with F, so the held figures have to lose
             // an entry there as well as gain one on 40m.
             t.SaveWithF10(window);
             ASSERT_EQ(t.Int("SELECT L_BANDID FROM LOGBOOK WHERE L_QSONR = 5"),
                       GetBandList().BandIDOfName("40m"));
         }},
        {"QSO window: the QTH page's entity changed, Nein: the QTH for all its QSOs",
         {"qso/qso_save.cpp", "qso/qso_entry.cpp"},
         [](StatisticRoads &t) {
             // QSO 3 shares its QTH with QSO 4. Answering No changes the QTH for both, so one save
             // alters the figures on 20m and on 40m.
             TQSOEdit *window = t.EditQSOFromView(3);
             ASSERT_NE(window, nullptr);
             QTabBar *tabs = control<QTabWidget>(window, "NoteBook")->tabBar();
             MouseClick(tabs, tabs->tabRect(0).center());
             // Entered with Tab, the box's text is chosen; the typed entity replaces it (Ctrl+A would start
             // a new QSO in this window).
             tnk::test::TypeAndLeave(control<QComboBox>(window, "PDXCCBox"), "kh6");
             // Shows that the typed entity has reached the QTH's record, in capitals, before the
             // save; otherwise the question below would not be put.
             ASSERT_EQ(window->Entry().PQTH().FieldByName("P_DXCC").AsString(), "KH6");
             // "Werte des gearbeiteten QTH wurden geändert ...": Nein.
             t.answers = {TMsgBox::No};
             t.SaveWithF10(window);
             t.answers.clear();
             // Proves that the question about the changed QTH really came up, and that the result
             // does not rest on some other path through the save.
             ASSERT_TRUE(t.boxTexts().join(" ").contains(TranslateText("QTHVALUECHGD")))
                 << t.boxTexts().join(" | ").toStdString();
             ASSERT_EQ(t.Int("SELECT count(*) FROM LOGBOOK, PQTH WHERE L_QTHID = P_QTHID AND "
                             "L_CALL = 'K1ABC' AND P_DXCC = 'KH6'"),
                       2);
         }},
        {"QSL received window: a card ticked with F5",
         {"qsl/ui/qsl_received_marks.cpp"},
         [](StatisticRoads &t) {
             TQSLEINGANG_New *window = t.QSLWindow();
             ASSERT_NE(window, nullptr);
             ASSERT_EQ(t.SearchQSL(window, "VK2"), 7);
             KeyClick(control<QLineEdit>(window, "SearchEdit"), Qt::Key_F5);
             QApplication::processEvents();
             ASSERT_EQ(t.Int("SELECT L_QSL_RECEIVED FROM LOGBOOK WHERE L_QSONR = 7"), 1);
         }},
        {"QSL received window: one of two cards taken back",
         {"qsl/ui/qsl_received_marks.cpp"},
         [](StatisticRoads &t) {
             TQSLEINGANG_New *window = t.QSLWindow();
             ASSERT_NE(window, nullptr);
             // Three QSOs have this call and any of them may be found, so the road goes on with
             // the number it was given.
             const int nr = t.SearchQSL(window, "DL1ABC");
             ASSERT_EQ(t.Text(QStringLiteral("SELECT L_CALL FROM LOGBOOK WHERE L_QSONR = %1").arg(nr)),
                       "DL1ABC");
             auto *received = control<QCheckBox>(window, "ReceivedBox");
             // The press below toggles the box. Starting from an unticked one it would set a card
             // in place of taking it back.
             ASSERT_TRUE(received->isChecked());
             Press(received);
             ASSERT_EQ(t.Int(QStringLiteral("SELECT L_QSL_RECEIVED FROM LOGBOOK WHERE L_QSONR = %1").arg(nr)),
                       0);
             // The delete below takes one of the two QSOs still confirmed.
             t.confirmedLeft = t.Int("SELECT min(L_QSONR) FROM LOGBOOK WHERE L_CALL = 'DL1ABC' AND "
                                     "L_QSL_RECEIVED = 1");
         }},
        {"QSL received window: a band corrected",
         {"qsl/ui/qsl_received_window.cpp"},
         [](StatisticRoads &t) {
             TQSLEINGANG_New *window = t.QSLWindow();
             ASSERT_NE(window, nullptr);
             ASSERT_EQ(t.SearchQSL(window, "VK2"), 7);
             // The list is walked as in PickBand but closed with Return, so that the box is not
             // left by Tab; the search that follows is what makes the window move on.
             auto *band = control<QComboBox>(window, "BandCombo");
             band->setFocus(Qt::TabFocusReason);
             QTest::keyClick(band, Qt::Key_Down, Qt::AltModifier);
             ASSERT_TRUE(QTest::qWaitFor([band] { return band->view()->isVisible(); }, 5000));
             const int row = band->findText("20m");
             for (int at = band->view()->currentIndex().row(); at != row; at += at < row ? 1 : -1)
                 KeyClick(band->view(), at < row ? Qt::Key_Down : Qt::Key_Up);
             KeyClick(band->view(), Qt::Key_Return);
             QApplication::processEvents();
             // Saved as the operator moves on to another QSO.
             ASSERT_EQ(t.SearchQSL(window, "F5"), 5);
             ASSERT_EQ(t.Int("SELECT L_BANDID FROM LOGBOOK WHERE L_QSONR = 7"),
                       GetBandList().BandIDOfName("20m"));
         }},
        {"QSL received window: a card ticked for an incomplete QSO",
         {"qsl/ui/qsl_received_marks.cpp"},
         [](StatisticRoads &t) {
             TQSLEINGANG_New *window = t.QSLWindow();
             ASSERT_NE(window, nullptr);
             ASSERT_EQ(t.SearchQSL(window, "JA1"), 6);
             KeyClick(control<QLineEdit>(window, "SearchEdit"), Qt::Key_F5);
             QApplication::processEvents();
             ASSERT_EQ(t.Int("SELECT L_QSL_RECEIVED FROM LOGBOOK WHERE L_QSONR = 6"), 1);
             // The last QSL road of this group closes the window, and the restore road further
             // down opens a new one.
             window->close();
             QApplication::processEvents();
         }},
        {"QSO window: a stored QSO saved after a quick view opened while it was edited",
         {"qso/qso_save.cpp"},
         [](StatisticRoads &t) {
             TQSOEdit *window = t.EditQSOFromView(7);
             ASSERT_NE(window, nullptr);
             // An earlier road moved QSO 7 to 20m, so this is a real change back to 40m. It stays
             // unsaved while the quick view opens.
             t.PickBand(window, "40m");
             // The zones' quick view, chosen in the award list.
             t.onModal = [](QDialog &dialog) {
                 dialog.show();
                 ClickTreeRow(dialog.findChild<QTreeView *>("AwardView"), "My WAZ");
                 return Ok(dialog);
             };
             // The new view reads QSO 7 from the log, where it still stands on 20m. The save that
             // follows must move the QSO in this report too, although the report came into being
             // after the editing had begun.
             const int views = QuickViewWindows();
             t.Choose("StatistikQuickView1");
             t.onModal = {};
             ASSERT_EQ(QuickViewWindows(), views + 1);
             // Back in the QSO window, F10.
             QApplication::setActiveWindow(window);
             auto *call = control<QLineEdit>(window, "LCallEdit");
             // Brings the focus back into the QSO window, because F10 goes to whichever widget has
             // it.
             QTest::mouseClick(call, Qt::LeftButton, {}, call->rect().center());
             t.SaveWithF10(window);
             ASSERT_EQ(t.Int("SELECT L_BANDID FROM LOGBOOK WHERE L_QSONR = 7"),
                       GetBandList().BandIDOfName("40m"))
                 << t.boxTexts().join(" | ").toStdString();
         }},
        {"log view: one of two confirmed QSOs deleted",
         {"qso/qso_save.cpp"},
         [](StatisticRoads &t) {
             TGridLogWindow *view = t.LogView();
             ASSERT_NE(view, nullptr);
             ASSERT_GT(t.confirmedLeft, 0);
             t.ClickQSO(view, t.confirmedLeft);
             t.answers = {TMsgBox::Yes};
             // The one dialog expected here is the progress of the deletion, which closes when it
             // is done.
             t.onModal = [](QDialog &dialog) { return RunsByItself(dialog); };
             Press(control<QToolButton>(view, "DeleteBtn"));
             t.onModal = {};
             t.answers.clear();
             ASSERT_EQ(
                 t.Int(
                     QStringLiteral("SELECT count(*) FROM LOGBOOK WHERE L_QSONR = %1").arg(t.confirmedLeft)),
                 0)
                 << t.boxTexts().join(" | ").toStdString();
             // Of three confirmed QSOs one lost its card and one is now deleted. One is left, so
             // the entity has to stay confirmed on 20m in each held report.
             ASSERT_EQ(t.Int("SELECT count(*) FROM LOGBOOK WHERE L_CALL = 'DL1ABC' AND L_QSL_RECEIVED = 1"),
                       1);
         }},
        {"log view: the entity of chosen QSOs changed together",
         {"logview/chosen_qsos.cpp"},
         [](StatisticRoads &t) {
             TGridLogWindow *view = t.LogView();
             ASSERT_NE(view, nullptr);
             // The click goes into the entity's column, the field that this road changes, and not
             // into the call as usual.
             t.ClickQSO(view, 5, "P_DXCC");
             t.onModal = [](QDialog &dialog) {
                 dialog.show();
                 auto *edit = dialog.findChild<QLineEdit *>();
                 EXPECT_NE(edit, nullptr) << dialog.metaObject()->className();
                 // EXPECT does not stop the function, so a missing field is caught here before it
                 // is used.
                 if (!edit)
                     return int(QDialog::Rejected);
                 tnk::test::TypeInto(edit, "\x01TK");
                 return Ok(dialog);
             };
             t.answers = {TMsgBox::Yes};
             t.Popup(view, {"Ändern", "ChangeSelectedMnu"});
             t.onModal = {};
             t.answers.clear();
             ASSERT_EQ(t.Text("SELECT P_DXCC FROM PQTH WHERE P_QTHID = 5"), "TK")
                 << t.boxTexts().join(" | ").toStdString();
         }},
        {"log view: chosen QSOs refreshed from the country table",
         {"logview/qso_refresh.cpp"},
         [](StatisticRoads &t) {
             // Written past the program's windows to set up a wrong zone, which no held report can
             // learn of by itself. The signal after it brings the figures to zone 40 as well, so
             // the refresh to 15 has a true starting point.
             MainConnection().Execute("UPDATE PQTH SET P_WAZ = 40 WHERE P_QTHID = 1");
             // The zone of DL1ABC's QTH is wrong; the view and the held figures learn it only now.
             emit DatabaseNotifier().QSOsChanged(QSOsChangedTogether, 0);
             TGridLogWindow *view = t.LogView();
             ASSERT_NE(view, nullptr);
             // One DL1ABC QSO is gone by now, so the lowest number left is asked for.
             t.ClickQSO(view, t.Int("SELECT min(L_QSONR) FROM LOGBOOK WHERE L_CALL = 'DL1ABC'"));
             t.onModal = [](QDialog &dialog) {
                 auto *form = qobject_cast<TRefreshForm *>(&dialog);
                 EXPECT_NE(form, nullptr) << dialog.metaObject()->className();
                 if (!form)
                     return int(QDialog::Rejected);
                 form->show();
                 for (const char *box : {"WAZB", "WAZRA"})
                     Press(control<QCheckBox>(form, box));
                 Press(control<QPushButton>(form, "RefreshBtn"));
                 EXPECT_TRUE(QTest::qWaitFor([form] { return !form->isVisible(); }, 20000));
                 return form->result();
             };
             t.Popup(view, {"RefreshCountryMnu", "RefreshSelectedMnu"});
             t.onModal = {};
             // The country table of the tests gives Germany zone 15.
             ASSERT_EQ(t.Int("SELECT P_WAZ FROM PQTH WHERE P_QTHID = 1"), 15);
         }},
        {"ADIF import",
         {"convert/store_qso.cpp"},
         [](StatisticRoads &t) {
             // In ADIF the number in a tag is the length of its value: DL2AB has 5 characters, the
             // date 8, the time 4. If a value is changed, its number must change with it.
             t.home->writeFile("import.adi", "<EOH>\n<CALL:5>DL2AB <QSO_DATE:8>20240301 <TIME_ON:4>1000 "
                                             "<BAND:3>20m <MODE:2>CW <QSL_RCVD:1>Y <EOR>\n");
             // One handler meets all dialogs of the import in turn. The file page gets its name
             // and then falls through to the wizard branch, which presses the forward button; the
             // condition chooser is taken with OK, and an unexpected dialog is rejected.
             t.onModal = [&t](QDialog &dialog) {
                 if (auto *open = qobject_cast<TWizardConvOpenFile *>(&dialog)) {
                     open->show();
                     tnk::test::TypeInto(open->FileEdit, t.home->file("import.adi"));
                 }
                 if (auto *page = qobject_cast<TWizardForm *>(&dialog)) {
                     page->show();
                     Press(page->FwdBtn());
                     return page->result();
                 }
                 if (qobject_cast<TMyCondSelectionDLGForm *>(&dialog))
                     return Ok(dialog);
                 return int(QDialog::Rejected);
             };
             const int before = t.Int("SELECT count(*) FROM LOGBOOK");
             t.Choose("mnuADIF");
             QCoreApplication::sendPostedEvents();
             // The import may go on after the menu call has returned, so the new row is waited
             // for. The handler is cleared only after that, as dialogs can still appear on the
             // way.
             ASSERT_TRUE(
                 QTest::qWaitFor([&] { return t.Int("SELECT count(*) FROM LOGBOOK") == before + 1; }, 20000))
                 << t.boxTexts().join(" | ").toStdString();
             t.onModal = {};
             if (auto *window = t.Window<TTNKConvForm>())
                 window->close();
         }},
        {"import from another log database",
         {"convert/store_qso.cpp"},
         [](StatisticRoads &t) {
             const QString source = t.home->file("other.mdb");
             tnk::test::CreateLogFile(source);
             {
                 // The inner block closes this connection before the import window opens the same
                 // file.
                 tnk::jet::Connection db;
                 db.open(source);
                 db.execute("INSERT INTO MYQTH (MY_QTHID, MY_Station, MY_CALL, MY_QTH) VALUES (5, 'HOME', "
                            "'DL0TNK', 'Here')");
                 db.execute("INSERT INTO CALLBOOK (C_CALLID, C_CALL) VALUES (1, 'OK1XYZ')");
                 db.execute(
                     "INSERT INTO PQTH (P_QTHID, P_CALLID, P_QTH, P_DXCC, P_WAZ) VALUES (1, 1, 'Town', "
                     "'OK', 15)");
                 // The time 0.5 is noon, since Jet keeps a time as a fraction of a day. Band and
                 // mode ids are looked up by name in the other database's own tables, so the row
                 // does not depend on its numbering.
                 db.execute(
                     "INSERT INTO LOGBOOK (L_CALLID, L_CALL, L_QSONR, L_QTHID, L_CONDID, L_DATE, L_TIME, "
                     "L_BANDID, L_MODEID, L_MyQTHID, L_Incomplete, L_QSL_RECEIVED) SELECT 1, 'OK1XYZ', 1, "
                     "1, 0, :date, 0.5, BandID, ModeID, 5, 0, 1 FROM Bands, Modes WHERE [Band] = '20m' "
                     "AND Mode = 'CW'",
                     {{"date", tnk::jet::toJetDate(QDate(2024, 3, 1))}});
             }
             t.onModal = [](QDialog &dialog) {
                 if (qobject_cast<TMyCondSelectionDLGForm *>(&dialog))
                     return Ok(dialog);
                 return int(QDialog::Rejected);
             };
             t.Choose("MnuImpTNKDB");
             auto *window = t.Window<TMergeDBForm>();
             ASSERT_NE(window, nullptr);
             tnk::test::TypeAndLeave(window->srcEdit, source);
             Press(window->SelectBtn);
             ASSERT_EQ(window->SourceGrid->rowCount(), 1);
             Press(window->ImportBtn);
             QCoreApplication::sendPostedEvents();
             t.onModal = {};
             ASSERT_EQ(t.Int("SELECT count(*) FROM LOGBOOK WHERE L_CALL = 'OK1XYZ'"), 1)
                 << t.boxTexts().join(" | ").toStdString();
             window->close();
         }},
        {"LoTW report import",
         {"convert/confirmation_match.cpp"},
         [](StatisticRoads &t) {
             // LoTW confirms K1ABC's QSO on 40m.
             const QByteArray report =
                 "ARRL Logbook of the World Status Report\r\n<PROGRAMID:4>LoTW\r\n<APP_LoTW_NUMREC:1>1\r\n"
                 "<eoh>\r\n<CALL:5>K1ABC<BAND:3>40M<MODE:2>CW<QSO_DATE:8>20240501<TIME_ON:6>100400"
                 "<QSL_RCVD:1>Y<eor>\r\n";
             QDir().mkpath(t.home->file("lotw.reports"));
             // The record's call, band, mode, date and time fit QSO 4 alone: 40m at 10:04:00 on 1
             // May 2024. QSO 3 has the same call but lies on 20m at 10:03.
             t.home->writeFile("lotw.reports/lotwreport.adi", report);
             t.Choose("LOTWSynch");
             auto *window = t.Window<TLOTWConvForm>();
             ASSERT_NE(window, nullptr);
             auto *tabs = control<QTabWidget>(window, "PageControl")->tabBar();
             MouseClick(tabs, tabs->tabRect(2).center());
             auto *files = control<QTreeWidget>(window, "FileTree");
             QTreeWidgetItem *downloads = files->topLevelItem(1);
             ASSERT_NE(downloads, nullptr);
             // The second top-level entry is made current before the button is pressed, so that
             // the file is added under it.
             MouseClick(files->viewport(), files->visualItemRect(downloads).center());
             t.onModal = [&t](QDialog &dialog) {
                 auto *name = dialog.findChild<QLineEdit *>("FileNameEdit");
                 EXPECT_NE(name, nullptr) << dialog.metaObject()->className();
                 if (!name)
                     return int(QDialog::Rejected);
                 dialog.show();
                 tnk::test::TypeInto(name, t.home->file("lotw.reports/lotwreport.adi"));
                 return Ok(dialog);
             };
             Press(control<QPushButton>(window, "AddFilesButton"));
             t.onModal = {};
             MouseClick(tabs, tabs->tabRect(0).center());
             auto *steps = control<QTreeWidget>(window, "StepTree");
             // Found by its full caption, and required to be there once, so a renamed step fails
             // here and no other step is run in its place.
             const auto import = steps->findItems("Import LOTW QSOs", Qt::MatchExactly);
             ASSERT_EQ(import.size(), 1);
             MouseClick(steps->viewport(), steps->visualItemRect(import.first()).center());
             Press(control<QPushButton>(window, "ExecuteButton"));
             // The step goes on after the button returns; reading the log earlier could find the
             // old mark.
             ASSERT_TRUE(QTest::qWaitFor([window] { return !window->StepRunning(); }, 20000));
             ASSERT_EQ(t.Int("SELECT L_LOTW_RECEIVED FROM LOGBOOK WHERE L_QSONR = 4"), 1)
                 << t.boxTexts().join(" | ").toStdString();
             window->close();
         }},
        {"QSOs updated from an information table",
         {"country/info_update.cpp"},
         [](StatisticRoads &t) {
             t.onModal = [&t](QDialog &dialog) {
                 auto *form = qobject_cast<TUpdtfromInfodlg *>(&dialog);
                 EXPECT_NE(form, nullptr) << dialog.metaObject()->className();
                 if (!form)
                     return int(QDialog::Rejected);
                 form->show();
                 auto *grid = control<QTableWidget>(form, "StatGrid");
                 EXPECT_GE(grid->rowCount(), 1);
                 if (grid->rowCount() < 1)
                     return int(QDialog::Rejected);
                 // Selects the first row, the statistic whose table the update reads; the Club row
                 // from PrepareLog is the one this road expects there.
                 MouseClick(grid->viewport(), grid->visualItemRect(grid->item(0, 0)).center());
                 // "Clear current contents of C_SP1 ?": Ja.
                 t.answers = {TMsgBox::Yes};
                 Press(control<QPushButton>(form, "UpdateBtn"));
                 t.answers.clear();
                 // The form stays open after the update, so the road closes it; otherwise the menu
                 // call would not return.
                 Press(control<QPushButton>(form, "CloseBtn"));
                 return form->result();
             };
             t.Choose("UpdateQSOsforCallSignbasedStatistics1");
             t.onModal = {};
             // PrepareLog leaves C_SP1 unset, so this road is the first to give the club statistic
             // something to count: DL1ABC's last QSO.
             ASSERT_EQ(t.Text("SELECT C_SP1 FROM CALLBOOK WHERE C_CALL = 'DL1ABC'"), "DARC")
                 << t.boxTexts().join(" | ").toStdString();
         }},
        {"QSOs re-sequenced",
         {"core/db/qso_sort.cpp"},
         [](StatisticRoads &t) {
             t.Choose("ResequenceQSOs1");
             // ZL1XYZ's QSO had no completeness mark and counts from now on.
             ASSERT_EQ(t.Int("SELECT L_Incomplete FROM LOGBOOK WHERE L_QSONR = 8"), 0);
         }},
        {"a backup restored over the log after a card was ticked",
         {},
         [](StatisticRoads &t) {
             // Presses a button by its object name, for dialogs that have no OK. The handlers
             // below take a copy of it.
             const auto press = [](QDialog &dialog, const char *button) {
                 dialog.show();
                 auto *b = dialog.findChild<QAbstractButton *>(QString::fromLatin1(button));
                 EXPECT_NE(b, nullptr) << dialog.metaObject()->className() << ": no " << button;
                 if (b)
                     Press(b);
                 return dialog.result();
             };
             t.onModal = [press](QDialog &dialog) { return press(dialog, "SaveBtn"); };
             t.Choose("Sichern1");
             t.onModal = {};
             // F5XYZ's one QSO, not confirmed, gets its card.
             const int nr = 5;
             // The backup made just above holds QSO 5 without a card. This makes sure that the
             // tick below is a real difference between the log and the backup.
             ASSERT_EQ(t.Int("SELECT L_QSL_RECEIVED FROM LOGBOOK WHERE L_QSONR = 5"), 0);
             TQSLEINGANG_New *window = t.QSLWindow();
             ASSERT_NE(window, nullptr);
             ASSERT_EQ(t.SearchQSL(window, "F5XYZ"), nr);
             KeyClick(control<QLineEdit>(window, "SearchEdit"), Qt::Key_F5);
             QApplication::processEvents();
             ASSERT_EQ(t.Int(QStringLiteral("SELECT L_QSL_RECEIVED FROM LOGBOOK WHERE L_QSONR = %1").arg(nr)),
                       1);
             t.onModal = [press](QDialog &dialog) {
                 dialog.show();
                 auto *list = dialog.findChild<QListWidget *>(QStringLiteral("BackupList"));
                 EXPECT_TRUE(list && list->count() > 0);
                 // Chooses the first backup in the list before the restore button is pressed.
                 if (list && list->count() > 0)
                     QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                       list->visualItemRect(list->item(0)).center());
                 return press(dialog, "RestoreBtn");
             };
             t.Choose("Wiederherstellen1");
             t.onModal = {};
             // The card is gone with the restored log. Figures still held from before the restore
             // would show it, and the comparison after this road finds them.
             ASSERT_EQ(t.Int(QStringLiteral("SELECT L_QSL_RECEIVED FROM LOGBOOK WHERE L_QSONR = %1").arg(nr)),
                       0)
                 << t.boxTexts().join(" | ").toStdString();
             // The windows that hold reports, as the operator opens them again on the restored log.
             t.Choose("DXDEMnu");
             t.Choose("QuickInformationen1");
         }},
        {"an SQL script of the operator's that ticks a card",
         {},
         [](StatisticRoads &t) {
             // Holds because the restore before this road undid the card. The script would
             // otherwise change nothing and prove nothing.
             ASSERT_EQ(t.Int("SELECT L_QSL_RECEIVED FROM LOGBOOK WHERE L_QSONR = 5"), 0);
             t.home->writeFile("Cards.sql", "UPDATE LOGBOOK SET L_QSL_RECEIVED = 1 WHERE L_QSONR = 5;\n");
             t.onModal = [&t](QDialog &dialog) {
                 auto *files = qobject_cast<QFileDialog *>(&dialog);
                 EXPECT_NE(files, nullptr) << dialog.metaObject()->className();
                 if (!files)
                     return int(QDialog::Rejected);
                 files->show();
                 // Just the bare file name is typed below, so the dialog has to stand in the
                 // script's folder.
                 files->setDirectory(QFileInfo(t.home->file("Cards.sql")).absolutePath());
                 auto *edit = files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                 EXPECT_NE(edit, nullptr);
                 if (!edit)
                     return int(QDialog::Rejected);
                 edit->setFocus();
                 edit->selectAll();
                 KeyClick(edit, Qt::Key_Delete);
                 tnk::test::KeyClicks(edit, "Cards.sql");
                 KeyClick(edit, Qt::Key_Return);
                 // If the dialog is still open, Return did not take the name, and the dialog is
                 // given up as rejected.
                 return files->isVisible() ? int(QDialog::Rejected) : files->result();
             };
             t.Choose("ExecuteSQLScript1");
             t.onModal = {};
             ASSERT_EQ(t.Int("SELECT L_QSL_RECEIVED FROM LOGBOOK WHERE L_QSONR = 5"), 1)
                 << t.boxTexts().join(" | ").toStdString();
         }},
    };
    return roads;
}

TEST_F(StatisticRoads, EveryRoadLeavesTheHeldFiguresAsTheLogCountsThem)
{
    // Checks the starting point, so that a difference found later belongs to a road and not to the
    // way the windows were opened.
    ASSERT_NO_FATAL_FAILURE(ExpectHeldAsCounted("opened"));
    for (const TRoad &road : Roads()) {
        SCOPED_TRACE(road.road);
        // Keeps the message texts of a failure, and the checks on them, to this road's own boxes.
        boxes.clear();
        road.drive(*this);
        // Stops at a road that could not be driven to its end: the later ones build on its changes
        // and would fail for no reason of their own.
        if (HasFatalFailure())
            return;
        // Lets notices still waiting in the event queue reach the windows before their figures are
        // compared.
        QApplication::processEvents();
        ExpectHeldAsCounted(road.road);
    }
}

// The roads come from the code: every file of the program that writes LOGBOOK, PQTH or CALLBOOK is on a
// road of the table or named with the reason it needs none.
TEST(StatisticRoadList, EveryWriterOfTheLogsQSOsIsARoad)
{
    // A statement on one of the three tables by name, a data set writing one of them, or a statement
    // on a table named by a variable in a file that names one of them.
    const QRegularExpression writes(
        QStringLiteral("(update|delete(\\s+\\*)?\\s+from|insert\\s+into)\\s+\\[?(logbook|pqth|callbook)\\b|"
                       "setupdatetable\\(\\s*\\w*\\(\"(logbook|pqth|callbook)\""),
        QRegularExpression::CaseInsensitiveOption);
    // Finds a statement put together from a verb and a variable, such as "UPDATE " + table, also
    // with the literal inside a macro's bracket. It does not tell which table is meant, so it
    // counts only together with the next pattern.
    const QRegularExpression writesNamedTable(
        QStringLiteral("\"(update|insert into|delete from) \"\\)?\\s*\\+"),
        QRegularExpression::CaseInsensitiveOption);
    // One of the three names as a whole word inside a string literal on a single line. A longer
    // name such as LOGBOOK_OLD does not match, since the underscore belongs to the word.
    const QRegularExpression namesTheTables(
        QStringLiteral("\"[^\"\\n]*\\b(logbook|pqth|callbook)\\b[^\"\\n]*\""),
        QRegularExpression::CaseInsensitiveOption);
    std::set<QString> found;
    for (const auto &file : tnk::test::ProgramSources(
             {QStringLiteral("*.cpp")}, {QStringLiteral("platform/"), QStringLiteral("tools/")}))
        if (writes.match(file.text).hasMatch() ||
            (writesNamedTable.match(file.text).hasMatch() && namesTheTables.match(file.text).hasMatch()))
            found.insert(file.relative);
    // A set, because one file may serve several roads; qso/qso_save.cpp is named by five of them
    // and needs to be checked once.
    std::set<QString> named;
    for (const TRoad &road : StatisticRoads::Roads())
        for (const char *writer : road.writers)
            named.insert(QString::fromLatin1(writer));
    for (const TNoRoad &none : WritersWithoutRoad())
        named.insert(QString::fromLatin1(none.file));
    // A new writer fails here until a road drives it or WritersWithoutRoad gives the reason why
    // none is needed.
    for (const QString &file : found)
        EXPECT_TRUE(named.count(file)) << file.toStdString() << " writes QSOs on no road of the table";
    // The other direction: an entry left behind after its file was renamed or stopped writing
    // fails too, so the table can't claim a road through code that is gone.
    for (const QString &file : named)
        EXPECT_TRUE(found.count(file)) << file.toStdString() << " is named but writes no QSO";
}

} // namespace
