// Features an operator reaches only through the program's own wiring, driven offscreen as he drives
// them: no fake stands in for a hook between the subsystems.

#include "program_fixture.h"

#include "app/program_services.h"
#include "cluster/spot_list.h"
#include "cluster/stat_spot_check.h"
#include "core/base/process_exit.h"
#include "core/base/program_environment.h"
#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "core/db/db_upgrade.h"
#include "core/db/stat_schema.h"
#include "core/fixtures/log_db_fixture.h"
#include "core/maintenance/db_backup.h"
#include "core/seams/logview_seam.h"
#include "core/seams/not_available.h"
#include "core/seams/qsl_seam.h"
#include "core/seams/qso_seam.h"
#include "core/seams/stats_seam.h"
#include "core/shell/main_window.h"
#include "country/band_list.h"
#include "country/country_fixture.h"
#include "country/mode_list.h"
#include "logview/report.h"
#include "logview/ui/grid_log_window.h"
#include "logview/ui/report_window.h"
#include "platform/grid/widgets/db_grid.h"
#include "platform/grid/widgets/grid_view.h"
#include "qsl/ui/qsl_print_wizard.h"
#include "qso/qso_entry_services.h"
#include "qso/ui/qso_edit.h"
#include "stats/in_memory_statistics.h"
#include "stats/report_record.h"
#include "stats/stat_check.h"
#include "stats/stat_definitions.h"
#include "stats/ui/quick_view_window.h"
#include "stats/ui/stat_cell_qsos.h"
#include "stats/ui/stat_win_form.h"
#include "support/widget_probe.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>

#include <memory>

using tnk::test::control;
using tnk::test::KeyClick;
using tnk::test::KeyClicks;

namespace {

template <class F> bool waitFor(F condition, int ms = 5000)
{
    QDeadlineTimer deadline(ms);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

class ThroughTheProgram : public tnk::test::ProgramOnLogTest {
protected:
    // A QSO with its worked QTH ("Home") and a call-book row; or, given the call-book row of an earlier
    // QSO, a QSO of that station from another QTH ("Trip").
    void AddQSO(int nr, const QString &call, int band, const QString &dxcc, int callId = 0)
    {
        const QString qthName = callId == 0 ? "Home" : "Trip";
        if (callId == 0) {
            callId = nr;
            MainConnection().Execute("INSERT INTO CALLBOOK (C_CALLID, C_CALL) VALUES (:nr, :call)",
                                     {{"nr", nr}, {"call", call}});
        }
        MainConnection().Execute("INSERT INTO PQTH (P_QTHID, P_CALLID, P_QTHNAME, P_DXCC) VALUES (:nr, :cid, "
                                 ":name, :dxcc)",
                                 {{"nr", nr}, {"cid", callId}, {"name", qthName}, {"dxcc", dxcc}});
        MainConnection().Execute(
            "INSERT INTO LOGBOOK (L_QSONR, L_CALL, L_CALLID, L_QTHID, L_CONDID, L_BANDID, L_MODEID, "
            "L_MyQTHID, "
            "L_Incomplete, L_QSL_SEND, L_QSL_RECEIVED, L_LOTW_RECEIVED, L_eQSL_RECEIVED, L_DATE, L_TIME) "
            "VALUES (:nr, :call, :cid, :nr, 0, :band, 3, 1, 0, 0, 0, 0, 0, #05/01/2024#, #12:00:00#)",
            {{"nr", nr}, {"call", call}, {"cid", callId}, {"band", band}});
    }
    TQSOEdit *OpenQSOWindow()
    {
        QsoSeam().OpenQSOEntryWindow(QString());
        TQSOEdit *window = QSOEditWindow();
        EXPECT_NE(window, nullptr) << boxTexts().join(" | ").toStdString();
        if (window) {
            window->activateWindow();
            QApplication::setActiveWindow(window);
        }
        return window;
    }
    void TypeCall(TQSOEdit *window, const QString &call)
    {
        auto *edit = control<QLineEdit>(window, "LCallEdit");
        edit->setFocus();
        KeyClicks(edit, call);
        KeyClick(edit, Qt::Key_Tab);
        QCoreApplication::processEvents();
    }
    QString L(TQSOEdit *window, const char *field)
    {
        return window->Entry().LogBook().FieldByName(QString::fromLatin1(field)).AsString();
    }
};

// ---- QSL cards --------------------------------------------------------------------------------------

// A card a QSO: its call on a page of its own.
QString WriteCardReport()
{
    tnk::logview::TsrwReport r;
    r.Query.Tables = {{"Qso", "LOGBOOK"}};
    tnk::logview::TspqQueryValue nr, call;
    nr.ValueAlias = "Nr", nr.TableAlias = "Qso", nr.Expression = "L_QSONR", nr.Sort = "spqSortAscending";
    call.ValueAlias = "Call", call.TableAlias = "Qso", call.Expression = "L_CALL", call.Position = 1;
    r.Query.Values = {nr, call};
    r.AddSection(tnk::logview::skDetail, tnk::logview::seHeader, {}, 900);
    r.AddLabel("Call", "[Call]", 300, 18, 30, 10);
    const QString file = ProgramDir() + "Reports/QSLCARD.RPT";
    EXPECT_TRUE(r.SaveToFile(file));
    return file;
}

QString Output(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(60000));
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST_F(ThroughTheProgram, TheQSLPrintWizardPrintsTheChosenCardsAndMarksThemSent)
{
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    ASSERT_FALSE(pdftotext.isEmpty()) << "poppler-utils is installed by scripts/setup";
    AddQSO(1, "DL1AA", 5, "DL"); // 20m
    AddQSO(2, "K1ABC", 3, "K");  // 40m
    SettingsIni().WriteString("COMMON", "QSL_Card_Report", WriteCardReport());
    OpenMainWindow();

    const QString pdf = home->file("cards.pdf");
    QStringList dialogs;
    onModal = [&](QDialog &dialog) {
        dialogs << dialog.objectName();
        if (dialog.objectName() == "WIZQSLPrt1Form") {
            // Only the 40m QSOs.
            control<QListWidget>(&dialog, "BandList")
                ->findItems("40m", Qt::MatchExactly)
                .value(0)
                ->setCheckState(Qt::Checked);
            control<QPushButton>(&dialog, "FwdBtn")->click();
        } else if (auto *print = qobject_cast<QPrintDialog *>(&dialog)) {
            print->printer()->setOutputFormat(QPrinter::PdfFormat);
            print->printer()->setOutputFileName(pdf);
            return int(QDialog::Accepted); // as the dialog's Print button leaves it
        } else if (dialog.objectName() == "ListSelDlgForm") {
            control<QComboBox>(&dialog, "ValueBox")->setCurrentText("Buro");
            control<QPushButton>(&dialog, "OKBtn")->click();
        } else if (dialog.objectName() == "WIZQSLPrt3Form") {
            control<QPushButton>(&dialog, "KeepBtn")->click();
        } else {
            dialog.reject();
        }
        return dialog.result();
    };
    QslSeam().RunQSLPrintWizard();
    TWIZQSLPrt2Form *page = nullptr;
    ASSERT_TRUE(waitFor([&] {
        page = nullptr;
        // a window of the main window's client area
        for (QWidget *w : QApplication::allWidgets())
            if (auto *p = qobject_cast<TWIZQSLPrt2Form *>(w); p && p->isVisible() && p->Started())
                page = p;
        return page != nullptr;
    })) << dialogs.join(" ").toStdString()
        << " | " << boxTexts().join(" | ").toStdString();

    // "Alle drucken": the report window over the chosen QSOs, printed from there.
    control<QPushButton>(page, "PrintAllBtn")->click();
    TTNKReportForm *report = SharedReportForm();
    ASSERT_NE(report, nullptr) << boxTexts().join(" | ").toStdString();
    control<QPushButton>(report, "PrintBtn")->click();
    ASSERT_TRUE(QFile::exists(pdf)) << dialogs.join(" ").toStdString() << " | "
                                    << boxTexts().join(" | ").toStdString();
    const QString printed = Output(pdftotext, {pdf, "-"});
    EXPECT_TRUE(printed.contains("K1ABC") && !printed.contains("DL1AA")) << printed.toStdString();

    // "QSL-Send setzen" for all: the chosen QSOs only, with the action picked.
    control<QPushButton>(page, "SentAllBtn")->click();
    EXPECT_EQ(Scalar("SELECT L_QSL_SEND FROM LOGBOOK WHERE L_QSONR = 2").toInt(), 1);
    EXPECT_EQ(Scalar("SELECT L_QSL_ACTION FROM LOGBOOK WHERE L_QSONR = 2").toString(), "Buro");
    EXPECT_EQ(Scalar("SELECT L_QSL_SEND FROM LOGBOOK WHERE L_QSONR = 1").toInt(), 0);
    EXPECT_FALSE(boxTexts().join(" ").contains("nicht verfügbar")) << boxTexts().join(" | ").toStdString();
}

// ---- QSL rules ----------------------------------------------------------------------------------------

TEST_F(ThroughTheProgram, ARuleSetInTheEntryOptionsDecidesTheNextProposalAndIsSaved)
{
    // The actions' names are the dictionary's words, as in the program.
    LoadDictionary(-1, QStringLiteral(TNK_DATA_SOURCE_DIR "/TARNWIK5.MLD"));
    TQSOEdit *window = OpenQSOWindow();
    ASSERT_NE(window, nullptr);
    QString chosen;
    onModal = [&](QDialog &dialog) {
        auto *first = dialog.findChild<QComboBox *>("RuleFirst0");
        if (!first)
            return int(QDialog::Rejected);
        // Another action than the one the rule names now.
        for (int i = 0; i < first->count() && chosen.isEmpty(); ++i)
            if (i != first->currentIndex())
                chosen = first->itemText(i);
        first->setCurrentText(chosen);
        dialog.accept();
        return dialog.result();
    };
    window->findChild<QAction *>("OptionMnu")->trigger();
    ASSERT_FALSE(chosen.isEmpty());
    EXPECT_TRUE(home->readFile("TARNWIK5.INI").contains(("First=" + chosen + ",").toUtf8()))
        << home->readFile("TARNWIK5.INI").toStdString();

    // A station never worked before: the rule for a first QSO proposes the action.
    TypeCall(window, "dl9new");
    EXPECT_EQ(L(window, "L_QSL_ACTION"), chosen);
}

// ---- spots --------------------------------------------------------------------------------------------

TEST_F(ThroughTheProgram, ASpotOfAnEntityNeverWorkedIsLocatedAndShownNew)
{
    MainConnection().Execute("INSERT INTO PRIV_STAT (STATID, NAME, FIELD, DBTABLE, STATTYPE) "
                             "VALUES (1, 'DXCC', 'P_DXCC', 'PQTH', 'M')");
    ReloadSTCheckStatList(MainConnection());
    AddQSO(1, "DL1AA", 5, "DL");
    // What the DX spot window does when it opens: the statistics it shows held in memory.
    GetInMemoryStatisticController().Prepare(MainConnection(), "1", "", nullptr);

    TPKList *spots = GetPKList(SettingsIni());
    ASSERT_NE(spots, nullptr);
    TPkLine *hawaii = spots->ProcessText("DX de N0CALL:  14025.0  KH6XYZ  CQ  1234Z\a");
    ASSERT_NE(hawaii, nullptr);
    EXPECT_EQ(hawaii->DXCC, "KH6");
    EXPECT_EQ(hawaii->GetStatStatus(1), 1); // new
    TPkLine *germany = spots->ProcessText("DX de N0CALL:  14030.0  DL2ZZ  CQ  1235Z\a");
    ASSERT_NE(germany, nullptr);
    EXPECT_EQ(germany->DXCC, "DL");
    EXPECT_EQ(germany->GetStatStatus(1), 3); // worked on 20m
}

// The spot list's check, noting at its end which checker row is the lowest free one: its own row when
// the shared rows (and every checker holding a lower one) still exist.
struct RowWitness {
    std::shared_ptr<int> lowestFree;
    ~RowWitness()
    {
        *lowestFree = STCheckRows().Take();
        STCheckRows().Give(*lowestFree);
    }
};
// A base class ends after the classes that follow it: the witness looks after the check gave its row back.
struct WitnessedSpotCheck : RowWitness, TStatSpotCheck {
    explicit WitnessedSpotCheck(std::shared_ptr<int> seen) : RowWitness{std::move(seen)}, TStatSpotCheck(MainConnection()) {}
};

TEST_F(ThroughTheProgram, TheEndReleasesTheSpotListWhileTheCheckerRowsItUsesExist)
{
    auto lowestFreeAtEnd = std::make_shared<int>(-1);
    SetSpotCheckFactory([lowestFreeAtEnd] { return std::make_unique<WitnessedSpotCheck>(lowestFreeAtEnd); });
    // a checker of the statistics holds a row below the spot list's
    TSTCheck entryCheck(MainConnection());
    ASSERT_TRUE(entryCheck.Ready());
    const int listRow = STCheckRows().Take();
    STCheckRows().Give(listRow);
    // the spot list made as the DX spot window makes it, then the process-wide checker
    TPKList *spots = GetPKList(SettingsIni());
    ASSERT_NE(spots, nullptr);
    ASSERT_TRUE(spots->Check()->Ready()); // it took a row
    GetSTCheck(MainConnection());

    RunProcessEndReleases();
    EXPECT_EQ(*lowestFreeAtEnd, listRow);
}

// ---- deleted QSOs and the statistics held in memory ---------------------------------------------------

// K1ABC worked on 20m at home (K) and on a trip (KH6), DL1AA (DL) beside; the DXCC statistic held for
// the spot window and shown in a quick view. The QSO window shows the trip QSO while the home QSO is
// deleted, in turn from each window that deletes QSOs.
class DeletedQSO : public ThroughTheProgram, public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override
    {
        ThroughTheProgram::SetUp();
        if (HasFatalFailure())
            return;
        MainConnection().Execute("INSERT INTO PRIV_STAT (STATID, NAME, FIELD, DBTABLE, STATTYPE) "
                                 "VALUES (1, 'DXCC', 'P_DXCC', 'PQTH', 'M')");
        MainConnection().Execute("INSERT INTO STATREP (REPID, NAME, LAYOUT, BANDS, MODES, MYQTHS, StatID) "
                                 "VALUES (4, 'DX', 1, '20m', 'ALLModes', '', 0)");
        ReloadSTCheckStatList(MainConnection());
        AddQSO(1, "DL1AA", 5, "DL");
        AddQSO(2, "K1ABC", 5, "K");
        AddQSO(3, "K1ABC", 5, "KH6", 2);
        // A window of the saved desktop names its statistic and report.
        SettingsIni().WriteString("DXCC view", "Statistic", "DXCC,1");
        SettingsIni().WriteString("DXCC view", "Report", "DX,4,PRIV");
        OpenMainWindow();
        // What the DX spot window holds when it opens.
        GetInMemoryStatisticController().Prepare(MainConnection(), "1", "", nullptr);
        spots = GetPKList(SettingsIni());
        ASSERT_NE(spots, nullptr);
    }
    // The spot window's status of a spot of the call on 20m (1 new, 3 worked).
    int SpotStatus(const QString &call)
    {
        ++minute;
        TPkLine *spot = spots->ProcessText(
            QStringLiteral("DX de N0CALL:  14025.0  %1  CQ  12%2Z\a").arg(call).arg(minute, 2, 10, QChar('0')));
        return spot ? spot->GetStatStatus(1) : -1;
    }
    TQuickViewForm *QuickView()
    {
        TStQuickViewController &views = GetStQuickViewController();
        for (int i = 0; i < views.Count(); ++i)
            if (auto *w = qobject_cast<TQuickViewForm *>(
                    static_cast<TStQuickViewWindowItem &>(views.Item(i)).Window.data()))
                return w;
        return nullptr;
    }
    // Clicks the rows of the table one after the other until the one clicked is the one wanted.
    static bool ClickRowWhere(QAbstractItemView *view, const std::function<bool(int row)> &wanted)
    {
        QAbstractItemModel *m = view->model();
        for (int row = 0; row < m->rowCount(); ++row) {
            const QModelIndex at = m->index(row, 0);
            view->scrollTo(at);
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(at).center());
            if (view->currentIndex().row() == row && wanted(row))
                return true;
        }
        return false;
    }

    TPKList *spots = nullptr;
    int minute = 0;
};

TEST_P(DeletedQSO, LeavesTheStatisticsUnderItsOwnKey)
{
    StatsSeam().OpenStatQuickView("DXCC view");
    QCoreApplication::sendPostedEvents();
    ASSERT_NE(QuickView(), nullptr) << boxTexts().join(" | ").toStdString();
    for (const char *call : {"K1XYZ", "KH6XYZ", "DL2ZZ"})
        ASSERT_EQ(SpotStatus(call), 3) << call << " worked on 20m";

    const std::string path = GetParam();
    QPointer<TStatwinForm> statistics;
    QPointer<TGridLogWindow> view;
    if (path == "statistics window") {
        StatsSeam().OpenStatWinForm("DXCC view");
        QCoreApplication::sendPostedEvents();
        for (QWidget *w : QApplication::allWidgets())
            if (auto *form = qobject_cast<TStatwinForm *>(w))
                statistics = form;
        ASSERT_NE(statistics, nullptr) << boxTexts().join(" | ").toStdString();
    } else if (path == "log view") {
        view = qobject_cast<TGridLogWindow *>(LogviewSeam().OpenGridLogWindow("MyView"));
        ASSERT_NE(view, nullptr);
        QCoreApplication::processEvents();
    }
    // The QSO window shows the trip: its QTH is the one the window holds when the home QSO goes.
    ASSERT_TRUE(EditQSO(3));
    TQSOEdit *window = QSOEditWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Entry().PQTH().FieldByName("P_DXCC").AsString(), "KH6");

    answers = {TMsgBox::Yes};
    if (statistics) {
        // A double click on the 20m cell of K (the row's one cell) lists its QSO; "Löschen" deletes it.
        QTableView *table = statistics->StatTable();
        const TStatReportList &report = statistics->Report();
        int row = -1;
        for (int r = 1; r <= report.RowCount(); ++r)
            if (report.RowKeyText(r) == "K")
                row = r - 1;
        ASSERT_GE(row, 0);
        const QModelIndex cell = table->model()->index(row, 0);
        table->scrollTo(cell);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(cell).center());
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(cell).center());
        TStatCalls *list = StatCallsWindow();
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(ClickRowWhere(list->Grid(), [](int) { return true; }));
        control<QPushButton>(list, "DeleteBtn")->click();
    } else if (view) {
        ASSERT_TRUE(ClickRowWhere(view->GridControl()->View(),
                                  [&view](int) { return view->CurrentQSONr(true) == 2; }));
        control<QToolButton>(view, "DeleteBtn")->click();
    } else {
        // The station's QSOs below the entry: the home QSO beside the trip shown.
        tnk::dataset::TDataSet &listed = window->Entry().PrevQSO();
        const int nrField = listed.FieldByName("L_QSONR").Index();
        ASSERT_TRUE(ClickRowWhere(control<QAbstractItemView>(window, "PrevQSOGrid"), [&](int row) {
            return listed.RowValue(row, nrField).toInt() == 2;
        }));
        control<QPushButton>(window, "PrevQSODeleteBtn")->click();
    }
    ASSERT_EQ(Scalar("SELECT COUNT(*) FROM LOGBOOK WHERE L_QSONR = 2").toInt(), 0)
        << boxTexts().join(" | ").toStdString();

    // K was worked on 20m by the deleted QSO alone; the trip and DL keep theirs.
    EXPECT_EQ(SpotStatus("K2XYZ"), 1);
    EXPECT_EQ(SpotStatus("KH6ABC"), 3);
    EXPECT_EQ(SpotStatus("DL3ZZ"), 3);
    // The quick view of the call typed anew shows K new on 20m.
    window = QSOEditWindow();
    ASSERT_NE(window, nullptr);
    TypeCall(window, "k1abc");
    TQuickViewForm *quick = QuickView();
    ASSERT_NE(quick, nullptr);
    EXPECT_EQ(quick->ShownKey(), "K");
    // The report's one cell, 20m in all modes: never worked.
    QAbstractItemModel *cells = quick->Table()->model();
    ASSERT_EQ(cells->rowCount() * cells->columnCount(), 1);
    EXPECT_EQ(cells->index(0, 0).data().toString(), "!");
}

INSTANTIATE_TEST_SUITE_P(From, DeletedQSO, ::testing::Values("statistics window", "log view", "QSO window"),
                         [](const ::testing::TestParamInfo<std::string> &info) {
                             std::string name = info.param;
                             for (char &c : name)
                                 if (c == ' ')
                                     c = '_';
                             return name;
                         });

// ---- the statistic quick view's choice -----------------------------------------------------------

// "Statistik-Quick-View" asks for the award to show. OK or Return with no award chosen (the focus on
// the "Private" group row, or the chosen row unselected) leaves the choice open; Cancel then opens
// nothing. An award chosen opens its quick view.
TEST_F(ThroughTheProgram, TheQuickViewsChoiceWithoutAnAwardStaysOpen)
{
    MainConnection().Execute("INSERT INTO PRIV_STAT (STATID, NAME, FIELD, DBTABLE, STATTYPE) "
                             "VALUES (1, 'DXCC', 'P_DXCC', 'PQTH', 'M')");
    MainConnection().Execute("INSERT INTO STATREP (REPID, NAME, LAYOUT, BANDS, MODES, MYQTHS, StatID) "
                             "VALUES (4, 'My DXCC', 1, '20m', 'ALLModes', '', 1)");
    ReloadSTCheckStatList(MainConnection());
    AddQSO(1, "DL1AA", 5, "DL");
    OpenMainWindow();
    const auto quickViews = [] {
        int count = 0;
        for (QWidget *w : QApplication::allWidgets())
            count += qobject_cast<TQuickViewForm *>(w) != nullptr;
        return count;
    };
    struct Case {
        const char *what;
        std::function<void(QTreeView *)> choose; // leaves no award chosen
        bool okButton;
    };
    const auto clickGroup = [](QTreeView *view) {
        const QModelIndex group = view->model()->index(0, 0);
        ASSERT_EQ(group.data().toString(), TranslateText("Private"));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(group).center());
        ASSERT_EQ(view->currentIndex(), group);
    };
    const auto unselect = [](QTreeView *view) {
        const QModelIndex award = view->currentIndex();
        ASSERT_TRUE(award.parent().isValid());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          view->visualRect(award).center());
        ASSERT_TRUE(view->selectionModel()->selectedRows().isEmpty());
    };
    for (const Case &c :
         {Case{"group row, Return", clickGroup, false}, Case{"group row, OK", clickGroup, true},
          Case{"unselected, Return", unselect, false}, Case{"unselected, OK", unselect, true}}) {
        SCOPED_TRACE(c.what);
        bool stayedOpen = false;
        onModal = [&](QDialog &dialog) {
            dialog.show();
            auto *view = control<QTreeView>(&dialog, "AwardView");
            c.choose(view);
            if (c.okButton)
                QTest::mouseClick(control<QPushButton>(&dialog, "OKBtn"), Qt::LeftButton);
            else
                KeyClick(view, Qt::Key_Return);
            stayedOpen = dialog.isVisible() && dialog.result() == QDialog::Rejected;
            QTest::mouseClick(control<QPushButton>(&dialog, "CancelBtn"), Qt::LeftButton);
            return dialog.result();
        };
        MenuItem("StatistikQuickView1")->trigger();
        QCoreApplication::sendPostedEvents();
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(quickViews(), 0);
    }
    // Chosen with the mouse and Return, the award opens.
    onModal = [&](QDialog &dialog) {
        dialog.show();
        auto *view = control<QTreeView>(&dialog, "AwardView");
        const QModelIndex award = view->model()->index(0, 0, view->model()->index(0, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(award).center());
        KeyClick(view, Qt::Key_Return);
        return dialog.result();
    };
    MenuItem("StatistikQuickView1")->trigger();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(quickViews(), 1);
}

// ---- log views ----------------------------------------------------------------------------------------

TEST_F(ThroughTheProgram, AQSOSavedInTheEntryWindowShowsInAnOpenLogView)
{
    AddQSO(1, "DL1AA", 5, "DL");
    auto *view = qobject_cast<TGridLogWindow *>(LogviewSeam().OpenGridLogWindow("MyView"));
    ASSERT_NE(view, nullptr);
    QCoreApplication::processEvents();
    view->AutoRefresh = true;
    const auto calls = [view] {
        QStringList out;
        tnk::grid::TGridModel &g = view->Grid();
        view->TabQuery().FetchAll();
        for (const auto &n : g.TopNodes())
            out << g.NodeValue(n.get(), g.FindColumnByField("L_CALL")).toString();
        return out;
    };
    ASSERT_EQ(calls(), QStringList{"DL1AA"});

    TQSOEdit *window = OpenQSOWindow();
    ASSERT_NE(window, nullptr);
    TypeCall(window, "k1abc");
    KeyClick(control<QLineEdit>(window, "LRSTREdit"), Qt::Key_F10);
    QCoreApplication::processEvents();
    EXPECT_TRUE(calls().contains("K1ABC")) << calls().join(" ").toStdString();
}

// ---- backup -------------------------------------------------------------------------------------------

// A backup made after a QSO with another station carries the station's own call, and a description
// typed past its length keeps what was typed first, in its order.
TEST_F(ThroughTheProgram, ABackupAfterAQSOIsNamedAfterTheOwnCallAndKeepsTheTypedDescription)
{
    MainConnection().Execute("UPDATE MyQTH SET My_Call = 'DL9XYZ'");
    OpenMainWindow();
    TQSOEdit *window = OpenQSOWindow();
    ASSERT_NE(window, nullptr);
    TypeCall(window, "k1abc");
    KeyClick(control<QLineEdit>(window, "LRSTREdit"), Qt::Key_F10);
    QCoreApplication::processEvents();
    ASSERT_EQ(MainConnection().Scalar("SELECT COUNT(*) FROM LOGBOOK WHERE L_CALL = 'K1ABC'").toInt(), 1);

    QString typed;
    for (int i = 0; i < 100; ++i)
        typed += QChar(u'a' + i % 26);
    QString shown, archive;
    onModal = [&](QDialog &dialog) {
        auto *description = dialog.findChild<QPlainTextEdit *>("DescriptionEdt");
        if (!description)
            return int(QDialog::Rejected);
        dialog.show();
        description->setFocus();
        KeyClicks(description, typed);
        shown = description->toPlainText();
        archive = control<QLineEdit>(&dialog, "FileNameedt")->text();
        control<QPushButton>(&dialog, "SaveBtn")->click();
        return int(QDialog::Rejected);
    };
    MenuItem("Sichern1")->trigger();

    const QString name = "DL9XYZ_" + CurrentDateTime().date().toString("yyyyMMdd") + ".ZIP";
    EXPECT_EQ(QFileInfo(archive).fileName(), name);
    EXPECT_EQ(shown, typed.left(80));
    const QList<TBackupRecord> records = TBackupCatalogue(ProgramDir() + "DBSAVES.INI").Records();
    ASSERT_EQ(records.size(), 1) << boxTexts().join(" | ").toStdString();
    EXPECT_EQ(QFileInfo(records[0].FileName).fileName(), name);
    EXPECT_TRUE(QFileInfo::exists(records[0].FileName));
    EXPECT_EQ(records[0].Description, typed.left(80));
    EXPECT_TRUE(DBForm().MTNKDB->Connected()); // opened again after the backup
}

} // namespace

namespace {

// ---- the log reconnected ----------------------------------------------------------------------------

// "DB Verbindung auffrischen" leaves the log open again at once: the information tables are listed
// where they are assigned to fields and where they are edited, and the status line names the log's
// version.
TEST_F(ThroughTheProgram, RefreshingTheLogConnectionLeavesTheLogOpenForTheListsAfterIt)
{
    MainConnection().Execute("CREATE TABLE INF_ISLANDS (REF VARCHAR(10), NAME VARCHAR(40))");
    OpenMainWindow();
    MenuItem("DBVebindungauffrischen1")->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(DBForm().MTNKDB->Connected());
    EXPECT_TRUE(main->StatusLine()->text().endsWith(QStringLiteral(" DB-Version=0503")))
        << main->StatusLine()->text().toStdString();
    const auto listed = [](const char *window, const char *list) {
        QStringList items;
        for (QWidget *w : QApplication::allWidgets())
            if (w->objectName() == QLatin1String(window) && w->isVisible())
                if (auto *box = w->findChild<QComboBox *>(QString::fromLatin1(list)))
                    for (int i = 0; i < box->count(); ++i)
                        items << box->itemText(i);
        return items;
    };
    MenuItem("InfoTabellenzuweisen1")->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(listed("TInfoFldsDlg", "TableBox").contains("INF_ISLANDS"))
        << listed("TInfoFldsDlg", "TableBox").join(", ").toStdString();
    MenuItem("Bearbeiten1")->trigger();
    EXPECT_TRUE(waitFor([&] { return listed("InfoEditDlg", "TabnameBox").contains("INF_ISLANDS"); }))
        << listed("InfoEditDlg", "TabnameBox").join(", ").toStdString();
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join(" | ").toStdString();
}

} // namespace
