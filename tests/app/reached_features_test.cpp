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
#include "core/shell/main_window.h"
#include "country/band_list.h"
#include "country/country_fixture.h"
#include "country/mode_list.h"
#include "logview/report.h"
#include "logview/ui/grid_log_window.h"
#include "logview/ui/report_window.h"
#include "qsl/ui/qsl_print_wizard.h"
#include "qso/qso_entry_services.h"
#include "qso/ui/qso_edit.h"
#include "stats/in_memory_statistics.h"
#include "stats/report_record.h"
#include "stats/stat_check.h"
#include "stats/stat_definitions.h"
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
    // A QSO with its call-book row and worked QTH.
    void AddQSO(int nr, const QString &call, int band, const QString &dxcc)
    {
        MainConnection().Execute("INSERT INTO CALLBOOK (C_CALLID, C_CALL) VALUES (:nr, :call)",
                                 {{"nr", nr}, {"call", call}});
        MainConnection().Execute("INSERT INTO PQTH (P_QTHID, P_CALLID, P_QTHNAME, P_DXCC) VALUES (:nr, :nr, "
                                 "'Home', :dxcc)",
                                 {{"nr", nr}, {"dxcc", dxcc}});
        MainConnection().Execute(
            "INSERT INTO LOGBOOK (L_QSONR, L_CALL, L_CALLID, L_QTHID, L_CONDID, L_BANDID, L_MODEID, "
            "L_MyQTHID, "
            "L_Incomplete, L_QSL_SEND, L_QSL_RECEIVED, L_LOTW_RECEIVED, L_eQSL_RECEIVED, L_DATE, L_TIME) "
            "VALUES (:nr, :call, :nr, :nr, 0, :band, 3, 1, 0, 0, 0, 0, 0, #05/01/2024#, #12:00:00#)",
            {{"nr", nr}, {"call", call}, {"band", band}});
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
