#include "qso/qso_entry_fixture.h"
#include "support/widget_probe.h"

#include "core/base/program_values.h"
#include "core/db/data_module.h"
#include "core/seams/station_seam.h"
#include "core/widgets/base_forms.h"
#include "core/widgets/messages.h"
#include "country/band_list.h"
#include "qso/qso_entry_services.h"
#include "qso/ui/delete_progress_form.h"
#include "qso/ui/qso_edit.h"
#include "qso/ui/unsaved_qso_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimeEdit>
#include <gtest/gtest.h>

using tnk::test::KeyClick;
using tnk::test::KeyClicks;

namespace {

// Records the QSO-change notices while it lives.
class ChangeRecorder : public QObject {
public:
    ChangeRecorder()
    {
        connect(&DatabaseNotifier(), &TDatabaseNotifier::QSOsChanged, this,
                [this](int kind, qint32 nr) { Log << QStringLiteral("%1:%2").arg(kind).arg(nr); });
    }
    QStringList Log;
};

class QsoSaveWindow : public QsoEntryTest {
protected:
    void TearDown() override
    {
        delete QSOEditWindow();
        QsoEntryTest::TearDown();
    }
    TQSOEdit *Open()
    {
        EXPECT_TRUE(OpenQSOEntryWindow(QString()));
        TQSOEdit *window = QSOEditWindow();
        window->activateWindow();
        QApplication::setActiveWindow(window);
        return window;
    }
    template <class W> W *Control(QWidget *window, const char *name)
    {
        W *control = window->findChild<W *>(name);
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    void TypeCall(TQSOEdit *window, const QString &call)
    {
        auto *edit = Control<QLineEdit>(window, "LCallEdit");
        edit->setFocus();
        edit->selectAll();
        KeyClick(edit, Qt::Key_Delete);
        KeyClicks(edit, call);
        KeyClick(edit, Qt::Key_Tab);
        QCoreApplication::processEvents();
    }
    QString L(TQSOEdit *window, const char *field)
    {
        return window->Entry().LogBook().FieldByName(field).AsString();
    }
};

TEST_F(QsoSaveWindow, OperatorTypesACallSavesWithF10AndLeavesWithEsc)
{
    ChangeRecorder recorder;
    TQSOEdit *window = Open();
    TypeCall(window, "dl1abc");
    EXPECT_EQ(L(window, "L_CALL"), "DL1ABC");
    EXPECT_EQ(Control<QLineEdit>(window, "PQTHNameEdit")->text(), "HomeQTH");
    KeyClick(Control<QLineEdit>(window, "LRSTREdit"), Qt::Key_F10);
    QCoreApplication::processEvents();
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join(" | ").toStdString();
    EXPECT_EQ(Int("SELECT COUNT(*) FROM LOGBOOK WHERE L_CALL = 'DL1ABC' AND L_QSONR = 1"), 1);
    EXPECT_EQ(recorder.Log, QStringList{"1:1"});
    // The window is on the next, empty QSO.
    EXPECT_TRUE(Control<QLineEdit>(window, "LCallEdit")->text().isEmpty());

    TypeCall(window, "dl2xyz");
    KeyClick(Control<QLineEdit>(window, "LCallEdit"), Qt::Key_Escape);
    EXPECT_TRUE(Control<QLineEdit>(window, "LCallEdit")->text().isEmpty());
    EXPECT_EQ(Int("SELECT COUNT(*) FROM LOGBOOK"), 1);
}

TEST_F(QsoSaveWindow, QuestionsAreAnsweredInTheirDialogs)
{
    TQSOEdit *window = Open();
    QStringList dialogs;
    onModal = [&](QDialog &d) {
        dialogs << d.objectName();
        const char *button = qobject_cast<TUnsavedQSODialog *>(&d) ? "CorrectBtn" : "AbbruchBtn";
        d.findChild<QPushButton *>(button)->click();
        return d.result();
    };
    TypeCall(window, "DL1ABC");
    window->Entry().EditLogBook();
    window->Entry().LogBook().FieldByName("L_RSTR").SetValue("57");
    const QString date = L(window, "L_DATE"), time = L(window, "L_TIME");
    TypeCall(window, "DL1ABD");
    EXPECT_EQ(dialogs, QStringList{"UnsavedQSODialog"});
    EXPECT_EQ(L(window, "L_CALL"), "DL1ABD");
    EXPECT_EQ(L(window, "L_RSTR"), "57");
    EXPECT_EQ(L(window, "L_DATE"), date);
    EXPECT_EQ(L(window, "L_TIME"), time);

    // Band and QRG both changed and disagreeing: "Abbruch" keeps everything unwritten. (The focus is
    // away from the band box, whose leaving would check them already; both arrive at once, as a
    // transceiver gives them, so that the check of each change waits for the save.)
    Control<QLineEdit>(window, "LRSTREdit")->setFocus();
    window->Entry().AcceptedBandID = 5;
    window->Entry().AcceptedQRG = 14025;
    window->Entry().QRGChecking = true;
    window->Entry().LogBook().FieldByName("L_BANDID").SetValue(3);
    window->Entry().LogBook().FieldByName("L_QRG").SetValue(21100);
    window->Entry().QRGChecking = false;
    KeyClick(Control<QLineEdit>(window, "LRSTREdit"), Qt::Key_F10);
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs, (QStringList{"UnsavedQSODialog", "QRGBandForm"}));
    EXPECT_EQ(Int("SELECT COUNT(*) FROM LOGBOOK"), 0);
    EXPECT_EQ(L(window, "L_CALL"), "DL1ABD");
}

TEST_F(QsoSaveWindow, ABandPickedFromTheListBringsItsQRGIntoTheSavedQSO)
{
    TQSOEdit *window = Open();
    TypeCall(window, "DL1ABC"); // the Tab drops the band list open
    auto *band = Control<QComboBox>(window, "LBandEdit");
    auto *qrg = Control<QLineEdit>(window, "LQRGEdit");
    ASSERT_TRUE(band->view()->isVisible());
    ASSERT_NE(band->currentText(), "20m");
    ASSERT_NE(qrg->text(), "0");
    const int row = band->findText("20m");
    ASSERT_GE(row, 0);
    band->view()->setCurrentIndex(band->model()->index(row, 0));
    KeyClick(band->view(), Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), band);

    TTKBand &bands = GetBandList();
    const qint32 twenty = bands.BandIDOfName("20m");
    EXPECT_EQ(qrg->text(), QString::number(bands.LowFreqOfID(twenty)));
    // Saved without leaving the box, as the round window saves.
    ASSERT_TRUE(window->Entry().SaveQSO);
    window->Entry().SaveQSO();
    QCoreApplication::processEvents();
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join(" | ").toStdString();
    EXPECT_EQ(Int("SELECT L_BANDID FROM LOGBOOK WHERE L_CALL = 'DL1ABC'"), twenty);
    EXPECT_TRUE(bands.QRGInBand(twenty, Int("SELECT L_QRG FROM LOGBOOK WHERE L_CALL = 'DL1ABC'")));
}

TEST_F(QsoSaveWindow, ABandPickedWhileTheRigSitsOnAnotherStaysWhenTheBoxIsLeft)
{
    // The rig is read each time the band is taken; taken twice, its 40m would replace the pick.
    TStationSeam &station = StationSeam();
    station.TransControlExists = [] { return true; };
    station.TransEnsureStarted = [] { return true; };
    station.TransGetQRG = [] { return qint32(7020000); };
    station.TransGetLogMode = [] { return QString("CW"); };
    TQSOEdit *window = Open();
    ASSERT_TRUE(window->Entry().Options.RealTime);
    TypeCall(window, "DL1ABC");
    auto *band = Control<QComboBox>(window, "LBandEdit");
    ASSERT_TRUE(band->view()->isVisible());
    band->view()->setCurrentIndex(band->model()->index(band->findText("20m"), 0));
    KeyClick(band->view(), Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), band);
    Control<QComboBox>(window, "LModeEdit")->setFocus(Qt::TabFocusReason); // the operator leaves the box
    QCoreApplication::processEvents();
    const qint32 twenty = GetBandList().BandIDOfName("20m");
    EXPECT_EQ(window->Entry().LogBook().FieldByName("L_BANDID").AsInteger(), twenty);
    EXPECT_EQ(band->currentText(), "20m");
}

TEST_F(QsoSaveWindow, AListOfQSOsIsDeletedInOrderUntilCancelled)
{
    for (int nr = 1; nr <= 6; ++nr)
        StoreQSO(nr, QStringLiteral("DL%1AA").arg(nr), nr);
    ChangeRecorder recorder;
    TQSOEdit *window = Open();
    defaultAnswer = TMsgBox::Yes;
    QStringList steps;
    QObject::connect(&window->Entry(), &TQSOEntry::QSODeleted, [&](qint32 nr) {
        QString label;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *form = qobject_cast<TDeleteProgressForm *>(w))
                label = form->RecLab->text();
        steps << QStringLiteral("%1 %2").arg(label).arg(nr);
    });
    bool cancel = false;
    onModal = [&](QDialog &d) {
        auto &form = dynamic_cast<TDeleteProgressForm &>(d);
        if (cancel)
            QMetaObject::invokeMethod(form.CancelBtn, "click", Qt::QueuedConnection);
        form.RunDeletion();
        return d.result();
    };
    ASSERT_TRUE(DeleteQSOs(0, {"3", "1", "2"}));
    EXPECT_EQ(steps, (QStringList{"Deleting QSO 0 3", "Deleting QSO 1 1", "Deleting QSO 2 2"}));
    EXPECT_EQ(Int("SELECT COUNT(*) FROM LOGBOOK WHERE L_QSONR <= 3"), 0);
    EXPECT_EQ(recorder.Log, QStringList{"3:3"});
    EXPECT_TRUE(window->Entry().IsNewMode());

    steps.clear();
    cancel = true;
    ASSERT_TRUE(DeleteQSOs(0, {"4", "5", "6"}));
    EXPECT_EQ(steps, QStringList{"Deleting QSO 0 4"});
    EXPECT_EQ(Int("SELECT COUNT(*) FROM LOGBOOK WHERE L_QSONR IN (5, 6)"), 2);
    EXPECT_EQ(recorder.Log, (QStringList{"3:3", "3:4"}));

    // Closed by its title bar while it runs, the window stops as Cancel does: the last QSO stays.
    for (int nr = 7; nr <= 9; ++nr)
        StoreQSO(nr, QStringLiteral("DL%1AA").arg(nr), nr);
    onModal = [&](QDialog &d) {
        auto &form = dynamic_cast<TDeleteProgressForm &>(d);
        QMetaObject::invokeMethod(
            &form, [&form] { form.close(); }, Qt::QueuedConnection);
        form.RunDeletion();
        return d.result();
    };
    ASSERT_TRUE(DeleteQSOs(0, {"7", "8", "9"}));
    EXPECT_EQ(Int("SELECT COUNT(*) FROM LOGBOOK WHERE L_QSONR = 9"), 1);
}

// A deleted QSO's number comes back once the counters are read anew (the next start): the QSO that
// gets it joins none of the old QSO's groups and is not in the QSL-print selection.
TEST_F(QsoSaveWindow, ADeletedQSOLeavesItsGroupsForTheQSOThatGetsItsNumberNext)
{
    for (int nr = 1; nr <= 3; ++nr)
        StoreQSO(nr, QStringLiteral("DL%1AA").arg(nr), nr);
    MainConnection().Execute("INSERT INTO GRPNAME (GRPID, NAME) VALUES (7, 'Contest')");
    for (int nr : {1, 2, 3})
        MainConnection().Execute("INSERT INTO QSOGRP (GQSONR, QGRPID) VALUES (:nr, 7)", {{"nr", nr}});
    MainConnection().Execute("INSERT INTO QSLTemp (GQSONR) VALUES (3)");
    TQSOEdit *window = Open();
    defaultAnswer = TMsgBox::Yes;
    onModal = [](QDialog &d) {
        dynamic_cast<TDeleteProgressForm &>(d).RunDeletion();
        return d.result();
    };
    ASSERT_TRUE(DeleteQSOs(0, {"3", "1"}));
    EXPECT_EQ(Int("SELECT COUNT(*) FROM LOGBOOK"), 1);
    EXPECT_EQ(Int("SELECT COUNT(*) FROM QSOGRP WHERE GQSONR IN (1, 3)"), 0);
    EXPECT_EQ(Int("SELECT COUNT(*) FROM QSOGRP WHERE GQSONR = 2 AND QGRPID = 7"), 1);

    DBForm().ResetCounters();
    TypeCall(window, "dk5xx");
    KeyClick(Control<QLineEdit>(window, "LRSTREdit"), Qt::Key_F10);
    QCoreApplication::processEvents();
    ASSERT_EQ(Int("SELECT L_QSONR FROM LOGBOOK WHERE L_CALL = 'DK5XX'"), 3);
    EXPECT_EQ(Int("SELECT COUNT(*) FROM QSOGRP WHERE GQSONR = 3"), 0);
    EXPECT_EQ(Int("SELECT COUNT(*) FROM QSLTemp WHERE GQSONR = 3"), 0);
}

// A station's last QSO goes (deleted, or its call corrected to another station): its call-book row
// goes with every QTH of it no QSO uses, its home among them. A station given the freed id later (the
// counters start from the largest id after a restart) lists none of them as its own.
TEST_F(QsoSaveWindow, AStationsPlacesGoWithItsLastQSO)
{
    for (const bool deleted : {true, false}) {
        SCOPED_TRACE(deleted ? "deleted" : "call corrected");
        Exec("DELETE FROM LOGBOOK");
        Exec("DELETE FROM CALLBOOK");
        Exec("DELETE FROM PQTH");
        StoreQSO(7, "DL1ABC/P", 3, 11);
        StoreQSO(8, "DL2XYZ", 2, 12);
        Exec("UPDATE CALLBOOK SET C_CALL = 'DL1ABC', C_QTHID = 10 WHERE C_CALLID = 3");
        Exec("UPDATE CALLBOOK SET C_QTHID = 12 WHERE C_CALLID = 2");
        Exec("UPDATE LOGBOOK SET L_DATE = #2024-05-01#, L_TIME = #1899-12-30 10:00:00#");
        Exec("INSERT INTO PQTH (P_QTHID, P_CALLID, P_QTHNAME, P_IOTA) VALUES (10, 3, 'HomeQTH', 'EU-005')");
        Exec("INSERT INTO PQTH (P_QTHID, P_CALLID, P_QTHNAME) VALUES (11, 3, '/P')");
        Exec("INSERT INTO PQTH (P_QTHID, P_CALLID, P_QTHNAME) VALUES (12, 2, 'HomeQTH')");
        DBForm().ResetCounters();
        TQSOEdit *window = Open();
        defaultAnswer = TMsgBox::Yes;
        if (deleted) {
            // The earlier QSOs of the station, "Löschen", the deletion agreed to, the typed entry not kept.
            TypeCall(window, "dl1abc");
            QTabBar *tabs = Control<QTabWidget>(window, "NoteBook")->tabBar();
            tnk::test::MouseClick(tabs, tabs->tabRect(2).center());
            answers = {TMsgBox::Yes, TMsgBox::No};
            Control<QPushButton>(window, "PrevQSODeleteBtn")->click();
            QCoreApplication::processEvents();
        } else {
            ASSERT_TRUE(EditQSO(7));
            TypeCall(window, "dl2xyz");
            KeyClick(Control<QLineEdit>(window, "LRSTREdit"), Qt::Key_F10);
            QCoreApplication::processEvents();
            EXPECT_EQ(Int("SELECT L_CALLID FROM LOGBOOK WHERE L_QSONR = 7"), 2);
        }
        EXPECT_EQ(Int("SELECT COUNT(*) FROM LOGBOOK WHERE L_CALLID = 3"), 0);
        EXPECT_EQ(Int("SELECT COUNT(*) FROM CALLBOOK WHERE C_CALLID = 3"), 0);
        EXPECT_EQ(Int("SELECT COUNT(*) FROM PQTH WHERE P_CALLID = 3"), 0);
        EXPECT_EQ(Int("SELECT COUNT(*) FROM PQTH WHERE P_QTHID = 12"), 1);

        // After a restart a new station takes id 3; worked again portable, it has its home QTH only.
        KeyClick(Control<QLineEdit>(window, "LCallEdit"), Qt::Key_Escape);
        delete QSOEditWindow();
        DBForm().ResetCounters();
        window = Open();
        TypeCall(window, "dl9new");
        KeyClick(Control<QLineEdit>(window, "LRSTREdit"), Qt::Key_F10);
        QCoreApplication::processEvents();
        ASSERT_EQ(Int("SELECT C_CALLID FROM CALLBOOK WHERE C_CALL = 'DL9NEW'"), 3);
        TypeCall(window, "dl9new/p");
        auto *names = Control<QComboBox>(window, "PQTHNameBox");
        QStringList listed;
        for (int i = 0; i < names->count(); ++i)
            listed << names->itemText(i);
        EXPECT_EQ(listed.count("HomeQTH"), 1) << listed.join(", ").toStdString();
        EXPECT_TRUE(Control<QLineEdit>(window, "PIOTAEdit")->text().isEmpty());
        KeyClick(Control<QLineEdit>(window, "LCallEdit"), Qt::Key_Escape);
        delete QSOEditWindow();
    }
}

// The QTH name emptied and F10: the save says the name is wanted and leaves the operator in that field,
// where he types one; the next F10 stores the QSO under it.
TEST_F(QsoSaveWindow, AnEmptiedQTHNameIsAskedForWhereItIsTyped)
{
    TQSOEdit *window = Open();
    TypeCall(window, "dl1abc");
    auto *name = Control<QLineEdit>(window, "PQTHNameEdit");
    name->setFocus();
    name->selectAll();
    KeyClick(name, Qt::Key_Delete);
    KeyClick(name, Qt::Key_Tab);
    boxes.clear();
    KeyClick(Control<QLineEdit>(window, "LRSTREdit"), Qt::Key_F10);
    QCoreApplication::processEvents();
    EXPECT_EQ(boxTexts(), QStringList{"QTH-Name Für dieses Feld wird ein Wert verlangt"});
    EXPECT_EQ(Int("SELECT COUNT(*) FROM LOGBOOK"), 0);
    QWidget *focused = QApplication::focusWidget();
    ASSERT_EQ(focused, Control<QComboBox>(window, "PQTHNameBox"));
    KeyClicks(focused, "Garten");
    KeyClick(focused, Qt::Key_F10);
    QCoreApplication::processEvents();
    EXPECT_EQ(
        Text("SELECT P_QTHNAME FROM PQTH INNER JOIN LOGBOOK ON L_QTHID = P_QTHID WHERE L_CALL = 'DL1ABC'"),
        "Garten");
}

// The QSL page heads its grid with the modes and the bands and numbers no rows; its header names the
// call being entered and no other once the QSO is saved. Date and times read as every grid shows them.
TEST_F(QsoSaveWindow, TheQSLPageHeadsItsGridByModeAndBandAndFollowsTheCall)
{
    StoreQSO(1, "DL1ABC", 1);
    QsoEntryServices().QSLGridRows = [](qint32 callId, const QString &) {
        return callId == 1 ? QList<QStringList>{{"", "CW", "SSB"}, {"20m", "S", ""}, {"40m", "", "S/R"}}
                           : QList<QStringList>{};
    };
    TQSOEdit *window = Open();
    for (const char *name : {"LStartEdit", "LEndEdit"}) {
        auto *time = Control<QTimeEdit>(window, name);
        EXPECT_EQ(time->displayFormat(), TimeOfDayFormat()) << name;
        EXPECT_FALSE(time->displayFormat().contains(u'.')) << name;
    }
    EXPECT_EQ(Control<QDateEdit>(window, "LDateEdit")->displayFormat(), ShortDateFormat(ProgramValues()));

    TypeCall(window, "DL1ABC");
    Control<QTabWidget>(window, "NoteBook")->setCurrentIndex(3);
    auto *grid = Control<QTableWidget>(window, "QSLInfoGrid");
    const auto heads = [grid](Qt::Orientation orientation) {
        QStringList shown;
        const int count = orientation == Qt::Horizontal ? grid->columnCount() : grid->rowCount();
        for (int i = 0; i < count; ++i)
            shown << grid->model()->headerData(i, orientation).toString();
        return shown;
    };
    ASSERT_EQ(heads(Qt::Horizontal), QStringList({"CW", "SSB"}));
    ASSERT_EQ(heads(Qt::Vertical), QStringList({"20m", "40m"}));
    EXPECT_EQ(grid->item(0, 0)->text(), "S");
    EXPECT_EQ(grid->item(1, 1)->text(), "S/R");
    auto *header = Control<QLabel>(window, "QSLInfoHeader");
    EXPECT_TRUE(header->text().endsWith(" DL1ABC")) << header->text().toStdString();

    KeyClick(Control<QLineEdit>(window, "LRSTREdit"), Qt::Key_F10);
    QCoreApplication::processEvents();
    ASSERT_EQ(Int("SELECT COUNT(*) FROM LOGBOOK"), 2) << boxTexts().join(" | ").toStdString();
    EXPECT_FALSE(header->text().contains("DL1ABC")) << header->text().toStdString();
    EXPECT_EQ(grid->rowCount(), 0);
}

TEST_F(QsoSaveWindow, QSLPageScreenshot)
{
    TQSOEdit *window = Open();
    TypeCall(window, "DL1ABC");
    auto *notebook = Control<QTabWidget>(window, "NoteBook");
    notebook->setCurrentIndex(3);
    auto *received = Control<QCheckBox>(window, "QSLRCHeckBox");
    received->click();
    EXPECT_EQ(window->Entry().LogBook().FieldByName("L_QSL_RECEIVED").AsInteger(), 1);
    EXPECT_EQ(window->Entry().LogBook().FieldByName("L_QSL_RECEIVED_date").AsDateTime().date(),
              QDate::currentDate());
    window->resize(460, 720);
    const QString folder = QStringLiteral(TNK_TEST_BINARY_DIR) + "/qso";
    QDir().mkpath(folder);
    const QString png = folder + "/qso_entry_qsl_page.png";
    EXPECT_TRUE(window->grab().save(png));
    EXPECT_GT(QFileInfo(png).size(), 1000);
}

// The station page holds the worked station's call-book row: what is typed there is stored with the
// QSO and shown again with the station's next QSO.
TEST_F(QsoSaveWindow, TheStationPagesFieldsAreStoredInTheCallBookRow)
{
    TQSOEdit *window = Open();
    TypeCall(window, "dl1abc/p");
    Control<QTabWidget>(window, "NoteBook")->setCurrentIndex(1);
    EXPECT_EQ(Control<QLineEdit>(window, "CallBookCallEdit")->text(), "DL1ABC");
    const struct {
        const char *name, *typed, *field, *stored;
    } cases[] = {{"CallBookNameEdit", "Hans", "C_OP_NAME", "Hans"},
                 {"CallBookQSLMgrEdit", "dl9mgr", "C_QSL_MGR", "DL9MGR"},
                 {"CallBookAddrNameEdit", "Hans Meier", "C_AddrName", "Hans Meier"},
                 {"CallBookStreetEdit", "Hauptstr. 1", "C_STREET", "Hauptstr. 1"},
                 {"CallBookZIPEdit", "53111", "C_ZIP", "53111"},
                 {"CallBookCityEdit", "Bonn", "C_City", "Bonn"},
                 {"CallBookCountryEdit", "Germany", "C_Country", "Germany"},
                 {"CallBookDXCCEdit", "dl", "C_DXCC", "DL"}};
    for (const auto &c : cases) {
        auto *edit = Control<QLineEdit>(window, c.name);
        edit->setFocus();
        KeyClicks(edit, c.typed);
        KeyClick(edit, Qt::Key_Tab);
    }
    auto *note = Control<QPlainTextEdit>(window, "CallBookNoteEdit");
    note->setFocus();
    KeyClicks(note, "QRV 6m");
    KeyClick(Control<QLineEdit>(window, "CallBookNameEdit"), Qt::Key_F10);
    QCoreApplication::processEvents();
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join(" | ").toStdString();
    ASSERT_EQ(Int("SELECT COUNT(*) FROM CALLBOOK WHERE C_CALL = 'DL1ABC'"), 1);
    for (const auto &c : cases)
        EXPECT_EQ(Text(QString("SELECT %1 FROM CALLBOOK WHERE C_CALL = 'DL1ABC'").arg(c.field)), c.stored)
            << c.field;
    EXPECT_EQ(Text("SELECT C_NOTE FROM CALLBOOK WHERE C_CALL = 'DL1ABC'"), "QRV 6m");
    // The manager typed for the station is the QSO's too.
    EXPECT_EQ(Text("SELECT L_QSL_MGR FROM LOGBOOK WHERE L_CALL = 'DL1ABC/P'"), "DL9MGR");

    // The station's next QSO shows the row.
    TypeCall(window, "dl1abc");
    EXPECT_EQ(Control<QLineEdit>(window, "CallBookNameEdit")->text(), "Hans");
    EXPECT_EQ(Control<QLineEdit>(window, "CallBookCityEdit")->text(), "Bonn");
    EXPECT_EQ(note->toPlainText(), "QRV 6m");
}

} // namespace
