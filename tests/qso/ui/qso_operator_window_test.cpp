// The QSO window by the operator's keys and mouse: a save leaves him in the call field of the next
// QSO with no list open, whatever field he pressed F10 in; the band and mode lists drop only when he
// enters their boxes, never when the window or its frame moves the focus; the save waits for the call's
// own question; what he typed into a box and agreed to save is saved.

#include "qso/qso_entry_fixture.h"
#include "support/widget_probe.h"

#include "core/base/dialog_hooks.h"
#include "core/base/translate.h"
#include "core/base/utc_offset.h"
#include "core/seams/qso_seam.h"
#include "core/shell/main_window.h"
#include "country/band_list.h"
#include "country/country_db.h"
#include "country/country_info.h"
#include "country/ui/band_plan_form.h"
#include "country/ui/coord_error_dialog.h"
#include "country_fixture.h"
#include "platform/jet/jet_types.h"
#include "qso/ui/qso_edit.h"
#include "qso/ui/qso_services.h"
#include "qso/ui/unsaved_qso_dialog.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionComplex>
#include <QTabWidget>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <gtest/gtest.h>

using tnk::test::control;

namespace {

// Where a button of the frame's own title bar stands: the frame's style knows.
QPoint TitleBarButton(QMdiSubWindow *sub, QStyle::SubControl button)
{
    QStyleOptionTitleBar bar;
    bar.initFrom(sub);
    bar.subControls = QStyle::SC_All;
    bar.titleBarFlags = sub->windowFlags();
    bar.titleBarState = int(sub->windowState());
    const int frame = sub->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, sub);
    bar.rect = QRect(frame, 0, sub->width() - 2 * frame,
                     sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, &bar, sub));
    return sub->style()->subControlRect(QStyle::CC_TitleBar, &bar, button, sub).center();
}

class QsoOperatorWindow : public QsoEntryTest {
protected:
    void TearDown() override
    {
        delete QSOEditWindow();
        if (countryTable) {
            DestroyCtryInfo();
            DestroyCtryDBForm();
        }
        ResetQsoSeam();
        UnloadDictionary();
        QsoEntryTest::TearDown();
    }
    TQSOEdit *Open()
    {
        EXPECT_TRUE(OpenQSOEntryWindow(QString()));
        TQSOEdit *window = QSOEditWindow();
        QWidget *shown = window->parentWidget() ? window->window() : window;
        shown->show();
        shown->activateWindow();
        QApplication::setActiveWindow(shown);
        return window;
    }
    // Where the operator's keys go: the dropped list, else the field with the focus.
    static QWidget *KeyTarget()
    {
        if (QWidget *popup = QApplication::activePopupWidget())
            return popup->focusWidget() ? popup->focusWidget() : popup;
        return QApplication::focusWidget();
    }
    static void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget *target = KeyTarget();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, Qt::Key(key), modifiers);
    }
    static void Type(const QString &text)
    {
        QWidget *target = KeyTarget();
        ASSERT_NE(target, nullptr);
        QTest::keyClicks(target, text);
    }
    // Whatever the window posted to itself has run.
    static void Settle()
    {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
    static bool ListOpen(TQSOEdit *window)
    {
        return control<QComboBox>(window, "LBandEdit")->view()->isVisible() ||
               control<QComboBox>(window, "LModeEdit")->view()->isVisible();
    }
    // A call typed and left with Tab (the band list it drops closed with Escape), then clicked into and
    // its last letter changed to D: the changed call's question is still to come.
    void TypeACallThenChangeItsLastLetter(TQSOEdit *window, const QString &typed)
    {
        auto *call = control<QLineEdit>(window, "LCallEdit");
        Type(typed);
        Press(Qt::Key_Tab);
        Settle();
        Press(Qt::Key_Escape);
        Settle();
        ASSERT_FALSE(ListOpen(window));
        QTest::mouseClick(call, Qt::LeftButton, {}, QPoint(4, call->height() / 2));
        Press(Qt::Key_End);
        Press(Qt::Key_Backspace);
        Type("d");
    }
    int QSOs() { return Int("SELECT count(*) FROM LOGBOOK"); }
    // DL1ABC worked before, from his home QTH in NRW.
    void StoreDL1ABC()
    {
        StoreQSO(1, "DL1ABC", 1, 1);
        Exec("INSERT INTO PQTH (P_QTHID, P_CALLID, P_QTHNAME, P_REGION, P_DXCC, P_QTH, P_SOURCEIND) "
             "VALUES (1, 1, 'HomeQTH', 'NRW', 'DL', 'Bonn', 0)");
        Exec("UPDATE CALLBOOK SET C_QTHID = 1 WHERE C_CALLID = 1");
        Exec("UPDATE LOGBOOK SET L_DATE = #05/01/2024#, L_TIME = #12:00:00# WHERE L_QSONR = 1");
    }
    // The country table of the tests, which lists NRW as a region of DL.
    void OpenCountryTable()
    {
        ASSERT_TRUE(tnk::test::OpenCountryFixture(home->file("CTRY.MDB")));
        countryTable = true;
    }
    // The whole text of the field with the focus chosen by the keys, so that the next keys replace it.
    static void ChooseAllByKeys()
    {
        Press(Qt::Key_End);
        Press(Qt::Key_Home, Qt::ShiftModifier);
    }
    QString StoredRegion(int nr)
    {
        return Text(
            QStringLiteral("SELECT P_REGION FROM PQTH, LOGBOOK WHERE P_QTHID = L_QTHID AND L_QSONR = %1")
                .arg(nr));
    }
    bool countryTable = false;
    // The captions of a dialog's buttons and labels as it shows them.
    static QStringList ShownTexts(QDialog &dialog)
    {
        dialog.show();
        QCoreApplication::processEvents();
        QStringList texts;
        for (QWidget *w : dialog.findChildren<QWidget *>()) {
            if (auto *button = qobject_cast<QAbstractButton *>(w))
                texts << button->text();
            else if (auto *label = qobject_cast<QLabel *>(w))
                texts << label->text();
        }
        dialog.hide();
        return texts;
    }
};

// F10 and Ctrl+F10 from each field of the entry order: the QSO typed is stored as shown, and the next
// call typed lands in the call field of an empty QSO whose band and mode nobody touched.
TEST_F(QsoOperatorWindow, ASaveFromAnyEntryFieldLeavesTheOperatorInTheNextCallField)
{
    TQSOEdit *window = Open();
    auto *call = control<QLineEdit>(window, "LCallEdit");
    auto *band = control<QComboBox>(window, "LBandEdit");
    int stored = 0;
    for (int n = 1; n <= 14; ++n) {
        QWidget *field = window->EntryFieldControl(n);
        ASSERT_NE(field, nullptr) << n;
        for (const Qt::KeyboardModifiers modifiers :
             {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ControlModifier)}) {
            const QString where = QStringLiteral("field %1 (%2), %3F10")
                                      .arg(n)
                                      .arg(field->objectName(), modifiers ? "Ctrl+" : "");
            const QString typed = QStringLiteral("oh2%1%2").arg(QChar(u'a' + n)).arg(modifiers ? "c" : "f");
            ASSERT_TRUE(call->hasFocus()) << where.toStdString();
            Type(typed);
            // Tab through the entry order to the field, each list dropped on the way taken as shown.
            for (int steps = 0;
                 steps < 20 && !field->hasFocus() && !field->isAncestorOf(QApplication::focusWidget());
                 ++steps)
                Press(Qt::Key_Tab);
            ASSERT_TRUE(field->hasFocus() || field->isAncestorOf(QApplication::focusWidget()))
                << where.toStdString();
            const QString bandShown = band->currentText();
            Press(Qt::Key_F10, modifiers);
            ASSERT_TRUE(QTest::qWaitFor([&] { return QSOs() == stored + 1; }, 5000))
                << where.toStdString() << boxTexts().join(" | ").toStdString();
            ++stored;
            Settle();
            EXPECT_TRUE(boxTexts().isEmpty()) << where.toStdString() << boxTexts().join(" | ").toStdString();
            EXPECT_EQ(Text(QStringLiteral(
                               "SELECT Band FROM LOGBOOK, BANDS WHERE L_BANDID = BANDID AND L_CALL = '%1'")
                               .arg(typed.toUpper())),
                      bandShown)
                << where.toStdString();
            EXPECT_FALSE(ListOpen(window)) << where.toStdString();
            EXPECT_EQ(QApplication::focusWidget(), call) << where.toStdString();
            EXPECT_TRUE(call->text().isEmpty()) << where.toStdString();
            // The next call's keys are the call field's; nothing else of the new QSO changes.
            const qint32 nextBand = window->Entry().LogBook().FieldByName("L_BANDID").AsInteger();
            const qint32 nextMode = window->Entry().LogBook().FieldByName("L_MODEID").AsInteger();
            Type("dl7zz");
            EXPECT_EQ(call->text(), "DL7ZZ") << where.toStdString();
            EXPECT_FALSE(ListOpen(window)) << where.toStdString();
            EXPECT_EQ(window->Entry().LogBook().FieldByName("L_BANDID").AsInteger(), nextBand)
                << where.toStdString();
            EXPECT_EQ(window->Entry().LogBook().FieldByName("L_MODEID").AsInteger(), nextMode)
                << where.toStdString();
            // Abandoned for the next round.
            Press(Qt::Key_Escape);
            Settle();
            EXPECT_TRUE(call->text().isEmpty()) << where.toStdString();
            if (HasFailure())
                return;
        }
    }
}

// The frame's maximise button, then the restore control the main window's menu bar shows while the
// window is maximised: no list drops, the focus stays in the call field, and a click lands there.
TEST_F(QsoOperatorWindow, MaximiseAndRestoreThroughTheFrameDropNoList)
{
    TMainForm main;
    main.resize(1000, 800);
    main.show();
    TQSOEdit *window = Open();
    auto *sub = qobject_cast<QMdiSubWindow *>(window->parentWidget());
    ASSERT_NE(sub, nullptr);
    auto *call = control<QLineEdit>(window, "LCallEdit");
    auto *band = control<QComboBox>(window, "LBandEdit");
    call->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(call->hasFocus());
    const qint32 bandBefore = window->Entry().LogBook().FieldByName("L_BANDID").AsInteger();
    const char *const typed[] = {"oh2", "xx"};
    for (int round = 0; round < 2; ++round) {
        const QPoint maxButton = TitleBarButton(sub, QStyle::SC_TitleBarMaxButton);
        QTest::mouseMove(sub, maxButton);
        QTest::mouseClick(sub, Qt::LeftButton, {}, maxButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return sub->isMaximized(); }, 5000)) << round;
        Settle();
        EXPECT_FALSE(ListOpen(window)) << round;
        EXPECT_EQ(QApplication::focusWidget(), call) << round;
        Type(typed[round]);

        QWidget *controls = main.menuBar()->cornerWidget(Qt::TopRightCorner);
        ASSERT_NE(controls, nullptr);
        QStyleOptionComplex buttons;
        buttons.initFrom(controls);
        buttons.subControls =
            QStyle::SC_MdiMinButton | QStyle::SC_MdiNormalButton | QStyle::SC_MdiCloseButton;
        const QPoint restore =
            controls->style()
                ->subControlRect(QStyle::CC_MdiControls, &buttons, QStyle::SC_MdiNormalButton, controls)
                .center();
        QTest::mouseMove(controls, restore);
        QTest::mouseClick(controls, Qt::LeftButton, {}, restore);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !sub->isMaximized(); }, 5000)) << round;
        Settle();
        EXPECT_FALSE(ListOpen(window)) << round;
        EXPECT_EQ(QApplication::focusWidget(), call) << round;
        // What he is typing there was not taken as left.
        EXPECT_TRUE(window->Entry().CurrentCall.isEmpty()) << round;

        QTest::mouseClick(call, Qt::LeftButton, {}, QPoint(call->width() - 4, call->height() / 2));
        Settle();
        EXPECT_EQ(QApplication::focusWidget(), call) << round;
        EXPECT_FALSE(band->view()->isVisible()) << round;
        EXPECT_EQ(window->Entry().LogBook().FieldByName("L_BANDID").AsInteger(), bandBefore) << round;
    }
    // His next key is the call field's.
    Type("p");
    EXPECT_EQ(call->text(), "OH2XXP");
    QStringList asked;
    onModal = [&asked](QDialog &dialog) {
        asked << dialog.objectName();
        return int(QDialog::Rejected);
    };
    Press(Qt::Key_F10);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QSOs() == 1; }, 5000));
    EXPECT_EQ(Text("SELECT L_CALL FROM LOGBOOK"), "OH2XXP");
    EXPECT_TRUE(asked.isEmpty()) << asked.join(" | ").toStdString();
}

// "Speichern" clicked right after the call was changed: the call's question comes alone, and the save
// runs once it is answered, with the call it took.
TEST_F(QsoOperatorWindow, TheSaveButtonWaitsForTheCallsQuestion)
{
    TQSOEdit *window = Open();
    auto *call = control<QLineEdit>(window, "LCallEdit");
    QStringList during;
    onModal = [&](QDialog &dialog) {
        // The dialog's own event loop: whatever was posted before it opened runs under it.
        QEventLoop modal;
        QMetaObject::invokeMethod(&modal, &QEventLoop::quit, Qt::QueuedConnection);
        modal.exec();
        during << dialog.objectName();
        during << boxTexts();
        during << QStringLiteral("stored %1").arg(QSOs());
        dialog.findChild<QPushButton *>(QStringLiteral("NewKeepBtn"))->click();
        return dialog.result();
    };
    call->setFocus(Qt::TabFocusReason);
    TypeACallThenChangeItsLastLetter(window, "dl2abc");
    QTest::mouseClick(control<QPushButton>(window, "SaveBtn"), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QSOs() == 1; }, 5000));
    Settle();
    EXPECT_EQ(during, (QStringList{"UnsavedQSODialog", "stored 0"}));
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join(" | ").toStdString();
    EXPECT_EQ(Text("SELECT L_CALL FROM LOGBOOK"), "DL2ABD");
    EXPECT_EQ(Text("SELECT C_CALL FROM CALLBOOK, LOGBOOK WHERE C_CALLID = L_CALLID"), "DL2ABD");
    EXPECT_EQ(QApplication::focusWidget(), call);

    // Held a moment longer, the button is let go while the question is up, which swallows the release:
    // the save still follows the answer.
    during.clear();
    TypeACallThenChangeItsLastLetter(window, "dl3abc");
    QTest::mousePress(control<QPushButton>(window, "SaveBtn"), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QSOs() == 2; }, 5000));
    Settle();
    EXPECT_EQ(during, (QStringList{"UnsavedQSODialog", "stored 1"}));
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join(" | ").toStdString();
    EXPECT_EQ(Int("SELECT count(*) FROM LOGBOOK WHERE L_CALL = 'DL3ABD'"), 1);
    EXPECT_EQ(QApplication::focusWidget(), call);
}

// One click on "Speichern" right after the call's keys, or its key (Alt+S; Alt+A in English): the QSO
// is stored once, nothing is said, and the operator stands in the call field of an empty new QSO.
TEST_F(QsoOperatorWindow, OneClickOrKeyOnSpeichernRightAfterTheCallSavesOnce)
{
    const struct {
        const char *call;
        int key; // with Alt; 0 for the mouse
        bool english;
    } cases[] = {{"dl1aa", 0, false}, {"dl2bb", Qt::Key_S, false}, {"dl3cc", Qt::Key_A, true}};
    int stored = 0;
    for (const auto &c : cases) {
        if (c.english) {
            delete QSOEditWindow();
            ASSERT_NE(LoadDictionary(0, tnk::test::sourceDir() + "/../data/TARNWIK5.MLD"), nullptr);
        }
        TQSOEdit *window = Open();
        auto *call = control<QLineEdit>(window, "LCallEdit");
        auto *save = control<QPushButton>(window, "SaveBtn");
        ASSERT_EQ(save->text(), c.english ? "S&ave" : "&Speichern");
        call->setFocus(Qt::TabFocusReason);
        Type(c.call);
        boxes.clear();
        if (c.key)
            Press(c.key, Qt::AltModifier);
        else
            QTest::mouseClick(save, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return QSOs() == stored + 1; }, 5000))
            << c.call << ": " << boxTexts().join(" | ").toStdString();
        ++stored;
        Settle();
        EXPECT_TRUE(boxes.empty()) << c.call << ": " << boxTexts().join(" | ").toStdString();
        EXPECT_EQ(QSOs(), stored) << c.call;
        EXPECT_EQ(Int(QStringLiteral("SELECT count(*) FROM LOGBOOK WHERE L_CALL = '%1'")
                          .arg(QString::fromLatin1(c.call).toUpper())),
                  1)
            << c.call;
        EXPECT_TRUE(call->text().isEmpty()) << c.call;
        EXPECT_EQ(QApplication::focusWidget(), call) << c.call;
    }
}

// A call typed and left with Tab, which drops the band list, or the mode list dropped by a click into its
// box, then one click on "Speichern" beside the list: the list closes and the QSO is stored once, with
// nothing said. The press reaches the list alone, as on desktops that hand no press beside a list on.
TEST_F(QsoOperatorWindow, OneClickOnSpeichernBesideADroppedListSaves)
{
    TQSOEdit *window = Open();
    auto *call = control<QLineEdit>(window, "LCallEdit");
    auto *save = control<QPushButton>(window, "SaveBtn");
    const struct {
        const char *call;
        const char *box;
        bool tab;
    } cases[] = {{"dl1aa", "LBandEdit", true}, {"dl2bb", "LModeEdit", false}};
    int stored = 0;
    for (const auto &c : cases) {
        auto *box = control<QComboBox>(window, c.box);
        call->setFocus(Qt::TabFocusReason);
        Type(c.call);
        if (c.tab)
            Press(Qt::Key_Tab);
        else
            QTest::mouseClick(box, Qt::LeftButton);
        Settle();
        ASSERT_TRUE(box->view()->isVisible()) << c.box;
        QWidget *list = box->view()->window();
        const QPoint at = list->mapFromGlobal(save->mapToGlobal(save->rect().center()));
        ASSERT_FALSE(list->rect().contains(at)) << c.box;
        boxes.clear();
        QTest::mousePress(list, Qt::LeftButton, {}, at);
        QTest::mouseRelease(list, Qt::LeftButton, {}, at);
        EXPECT_TRUE(QTest::qWaitFor([&] { return QSOs() == stored + 1; }, 5000)) << c.box;
        ++stored;
        Settle();
        EXPECT_EQ(QSOs(), stored) << c.box;
        EXPECT_EQ(Int(QStringLiteral("SELECT count(*) FROM LOGBOOK WHERE L_CALL = '%1'")
                          .arg(QString::fromLatin1(c.call).toUpper())),
                  1)
            << c.box;
        EXPECT_TRUE(boxes.empty()) << c.box << ": " << boxTexts().join(" | ").toStdString();
        EXPECT_FALSE(box->view()->isVisible()) << c.box;
        EXPECT_FALSE(save->isDown()) << c.box;
        EXPECT_EQ(QApplication::focusWidget(), call) << c.box;
    }
}

// Tab out of a changed call into the band box: the call's question comes alone, with no list dropped
// under it, and the operator's first click on its button answers it.
TEST_F(QsoOperatorWindow, NoListDropsUnderTheCallsQuestion)
{
    TQSOEdit *window = Open();
    auto *call = control<QLineEdit>(window, "LCallEdit");
    bool listOpen = false;
    bool answered = false;
    onModal = [&](QDialog &dialog) {
        // Shown as the program shows it; whatever was posted before it opened runs under it.
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.show();
        QEventLoop modal;
        QMetaObject::invokeMethod(&modal, &QEventLoop::quit, Qt::QueuedConnection);
        modal.exec();
        Settle();
        listOpen = ListOpen(window) || QApplication::activePopupWidget() != nullptr;
        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("CorrectBtn")), Qt::LeftButton);
        Settle();
        answered = !dialog.isVisible();
        const int result = answered ? dialog.result() : int(QDialog::Rejected);
        dialog.hide();
        return result;
    };
    call->setFocus(Qt::TabFocusReason);
    TypeACallThenChangeItsLastLetter(window, "dl2abc");
    Press(Qt::Key_Tab);
    Settle();
    EXPECT_FALSE(listOpen);
    EXPECT_TRUE(answered);
    EXPECT_FALSE(ListOpen(window));
    EXPECT_EQ(window->Entry().CallBook().FieldByName("C_CALL").AsString(), "DL2ABD");
}

// F10 and Ctrl+F10 in the QTH-name field of a station worked before: the question on the new name is
// answered before the save runs, and the QSO is stored with the QTH it chose; the next QSO is empty.
TEST_F(QsoOperatorWindow, ASaveFromTheQTHNameFieldComesAfterItsQuestion)
{
    StoreDL1ABC();
    TQSOEdit *window = Open();
    auto *call = control<QLineEdit>(window, "LCallEdit");
    auto *name = control<QLineEdit>(window, "PQTHNameEdit");
    QStringList asked;
    TDialogHookScope hooks([&](const TMessageBoxRequest &box) {
        // The box's own event loop: whatever was posted before it opened runs under it.
        QEventLoop modal;
        QMetaObject::invokeMethod(&modal, &QEventLoop::quit, Qt::QueuedConnection);
        modal.exec();
        asked << QStringLiteral("%1 stored %2").arg(box.text.left(60)).arg(QSOs());
        return TMsgBox::Yes;
    });
    const struct {
        Qt::KeyboardModifiers modifiers;
        const char *qth;
    } cases[] = {{Qt::NoModifier, "Aachen"}, {Qt::ControlModifier, "Trier"}};
    int stored = QSOs();
    for (const auto &c : cases) {
        asked.clear();
        call->setFocus(Qt::TabFocusReason);
        Type("dl1abc");
        Press(Qt::Key_Return);
        Settle();
        Press(Qt::Key_Escape);
        QTest::mouseClick(name, Qt::LeftButton);
        name->selectAll();
        Type(c.qth);
        Press(Qt::Key_F10, c.modifiers);
        ASSERT_TRUE(QTest::qWaitFor([&] { return QSOs() == stored + 1; }, 5000)) << c.qth;
        ++stored;
        Settle();
        ASSERT_EQ(asked.size(), 1) << asked.join(" | ").toStdString();
        EXPECT_TRUE(asked.first().endsWith(QStringLiteral("stored %1").arg(stored - 1)))
            << asked.first().toStdString();
        EXPECT_EQ(Text(QStringLiteral("SELECT P_QTHNAME FROM PQTH, LOGBOOK WHERE P_QTHID = L_QTHID AND "
                                      "L_QSONR = %1")
                           .arg(Int("SELECT max(L_QSONR) FROM LOGBOOK"))),
                  c.qth);
        EXPECT_TRUE(name->text().isEmpty()) << c.qth;
        EXPECT_TRUE(call->text().isEmpty()) << c.qth;
        EXPECT_EQ(QApplication::focusWidget(), call) << c.qth;
    }
}

// A stored QSO loaded, a region typed into its box and Escape pressed there: the question comes every
// time, Yes stores the typed region, No keeps the stored one.
TEST_F(QsoOperatorWindow, ARegionTypedIntoAStoredQSOIsAskedForAndSavedOnYes)
{
    const struct {
        TMsgBox::StandardButton answer;
        const char *stored;
    } cases[] = {{TMsgBox::No, "NRW"}, {TMsgBox::Yes, "BY"}};
    StoreDL1ABC();
    Open();
    for (const auto &c : cases) {
        ASSERT_TRUE(EditQSO(1));
        TQSOEdit *window = QSOEditWindow();
        ASSERT_TRUE(window->Entry().IsEditMode());
        control<QTabWidget>(window, "NoteBook")->setCurrentIndex(0);
        auto *region = control<QComboBox>(window, "PregBox");
        QTest::mouseClick(region->lineEdit(), Qt::LeftButton);
        ASSERT_TRUE(region->hasFocus() || region->lineEdit()->hasFocus());
        region->lineEdit()->selectAll();
        Type("by");
        boxes.clear();
        defaultAnswer = c.answer;
        Press(Qt::Key_Escape);
        Settle();
        ASSERT_FALSE(boxes.empty()) << c.stored;
        EXPECT_TRUE(boxes.front().text.contains(TranslateText("notSaved")))
            << boxes.front().text.toStdString();
        EXPECT_EQ(Text("SELECT P_REGION FROM PQTH, LOGBOOK WHERE P_QTHID = L_QTHID AND L_QSONR = 1"),
                  c.stored);
        EXPECT_TRUE(window->Entry().IsNewMode());
    }
}

// A stored QSO of a station in NRW, with a country table that lists NRW for his entity: BY typed over
// the region stands in the box as typed once it is left. F10 stores it; so does Escape, after the box
// was left or in the box itself, with every question answered Yes: the save question comes once, and
// the operator stands on an empty new QSO. A QSO whose save is refused (an import left it without a
// date) stays on screen after the reason, and the question does not come again.
TEST_F(QsoOperatorWindow, ARegionTypedOverAListedOneIsStored)
{
    OpenCountryTable();
    StoreDL1ABC();
    for (const int nr : {2, 3})
        StoreQSO(nr, "DL1ABC", 1, 1);
    Exec("UPDATE LOGBOOK SET L_DATE = #05/01/2024#, L_TIME = #12:00:00#");
    StoreQSO(4, "DL1ABC", 1, 1);
    Open();
    defaultAnswer = TMsgBox::Yes;
    const struct {
        int nr;
        bool leave;
        int key;
        const char *how;
    } cases[] = {{1, true, Qt::Key_F10, "Tab, F10"},
                 {2, true, Qt::Key_Escape, "Tab, Escape, Yes"},
                 {3, false, Qt::Key_Escape, "Escape in the box, Yes"},
                 {4, false, Qt::Key_Escape, "Escape in the box, Yes, no date"}};
    for (const auto &c : cases) {
        const bool refused = c.nr == 4;
        ASSERT_TRUE(EditQSO(c.nr)) << c.how;
        TQSOEdit *window = QSOEditWindow();
        ASSERT_TRUE(window->Entry().IsEditMode()) << c.how;
        control<QTabWidget>(window, "NoteBook")->setCurrentIndex(0);
        auto *region = control<QComboBox>(window, "PregBox");
        ASSERT_EQ(region->currentText(), "NRW=Nordrhein-Westfalen") << c.how;
        QTest::mouseClick(region->lineEdit(), Qt::LeftButton);
        ASSERT_TRUE(region->hasFocus() || region->lineEdit()->hasFocus()) << c.how;
        ChooseAllByKeys();
        Type("by");
        if (c.leave) {
            Press(Qt::Key_Tab);
            Settle();
            EXPECT_EQ(region->currentText(), "BY") << c.how;
            EXPECT_EQ(window->Entry().PQTH().FieldByName("P_REGION").AsString(), "BY") << c.how;
        }
        boxes.clear();
        Press(c.key);
        Settle();
        EXPECT_EQ(StoredRegion(c.nr), refused ? "NRW" : "BY") << c.how;
        EXPECT_EQ(boxTexts().filter(TranslateText("notSaved")).size(), c.key == Qt::Key_Escape ? 1 : 0)
            << c.how << ": " << boxTexts().join(" | ").toStdString();
        EXPECT_EQ(boxTexts().filter(TranslateText("Dieses Feld darf nicht leer bleiben !")).size(),
                  refused ? 1 : 0)
            << c.how << ": " << boxTexts().join(" | ").toStdString();
        EXPECT_EQ(window->Entry().IsNewMode(), !refused) << c.how;
        EXPECT_EQ(control<QLineEdit>(window, "LCallEdit")->text(), refused ? "DL1ABC" : "") << c.how;
        if (refused) {
            EXPECT_EQ(region->currentText(), "BY") << c.how;
        }
    }
}

// A stored QSO changed and saved through a question the desktop shows and takes away (Escape over a new
// report, Yes; F10 over a new region, Yes to a new QTH): the next call typed lands in the call field of
// the empty new QSO, not in the field the operator left for the box.
TEST_F(QsoOperatorWindow, AfterASaveAnsweredInABoxTheNextCallGoesToTheCallField)
{
    RegisterQsoServices();
    TMainForm main;
    main.show();
    OpenCountryTable();
    StoreDL1ABC();
    TQSOEdit *window = Open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return main.isActiveWindow(); }, 5000));
    auto *call = control<QLineEdit>(window, "LCallEdit");
    const struct {
        const char *field;
        const char *typed;
        int key;
        const char *next;
    } cases[] = {{"LRSTREdit", "57", Qt::Key_Escape, "dl2xyz"}, {"PregBox", "by", Qt::Key_F10, "dl3xyz"}};
    int stored = 1;
    for (const auto &c : cases) {
        ASSERT_TRUE(EditQSO(1)) << c.field;
        control<QTabWidget>(window, "NoteBook")->setCurrentIndex(0);
        Settle();
        QWidget *field = control<QWidget>(window, c.field);
        auto *box = qobject_cast<QComboBox *>(field);
        QTest::mouseClick(box ? box->lineEdit() : field, Qt::LeftButton);
        ChooseAllByKeys();
        Type(c.typed);
        QStringList asked;
        {
            // Each box shown in front as the program shows it, and answered by a click on Yes once it is up.
            TDialogHookScope hooks([&asked](const TMessageBoxRequest &request) {
                QMessageBox question(QMessageBox::Question, QString(), request.text,
                                     QMessageBox::Yes | QMessageBox::No);
                QTimer::singleShot(0, &question, [&question] {
                    EXPECT_TRUE(QTest::qWaitFor([&] { return question.isActiveWindow(); }, 5000));
                    QTest::mouseClick(question.button(QMessageBox::Yes), Qt::LeftButton);
                });
                question.exec();
                asked << request.text;
                return TMsgBox::Yes;
            });
            Press(c.key);
            EXPECT_TRUE(QTest::qWaitFor([&] { return window->Entry().IsNewMode(); }, 5000)) << c.field;
            // The desktop gives the main window back its activation once the box is gone.
            EXPECT_TRUE(QTest::qWaitFor([&] { return main.isActiveWindow(); }, 5000)) << c.field;
            Settle();
        }
        EXPECT_EQ(asked.size(), 1) << c.field << ": " << asked.join(" | ").toStdString();
        EXPECT_EQ(QApplication::focusWidget(), call) << c.field;
        Type(c.next);
        EXPECT_EQ(call->text(), QString::fromLatin1(c.next).toUpper()) << c.field;
        Press(Qt::Key_F10);
        Settle();
        EXPECT_EQ(QSOs(), ++stored) << c.field;
    }
    EXPECT_EQ(Text("SELECT L_RSTR FROM LOGBOOK WHERE L_QSONR = 1"), "57");
    EXPECT_EQ(StoredRegion(1), "BY");
}

// A stored QSO loaded, its band and mode picked from their lists by the keys and nothing else typed:
// F10 from the mode list stores both, and so does Yes to Escape's question.
TEST_F(QsoOperatorWindow, ABandAndModePickedForAStoredQSOAreStored)
{
    StoreDL1ABC();
    Open();
    for (const bool escape : {false, true}) {
        const char *how = escape ? "Escape, Yes" : "F10";
        ASSERT_TRUE(EditQSO(1));
        TQSOEdit *window = QSOEditWindow();
        ASSERT_TRUE(window->Entry().IsEditMode());
        auto *call = control<QLineEdit>(window, "LCallEdit");
        auto *band = control<QComboBox>(window, "LBandEdit");
        auto *mode = control<QComboBox>(window, "LModeEdit");
        call->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(call->hasFocus()) << how;
        const QString storedBand = band->currentText();
        const QString storedMode = mode->currentText();
        Press(Qt::Key_Tab);
        Settle();
        ASSERT_TRUE(band->view()->isVisible()) << how;
        Press(escape ? Qt::Key_Up : Qt::Key_Down);
        const QString pickedBand = band->view()->currentIndex().data().toString();
        Press(Qt::Key_Tab);
        Settle();
        ASSERT_TRUE(mode->view()->isVisible()) << how;
        Press(Qt::Key_Down);
        const QString pickedMode = mode->view()->currentIndex().data().toString();
        ASSERT_NE(pickedBand, storedBand) << how;
        ASSERT_NE(pickedMode, storedMode) << how;
        boxes.clear();
        if (escape) {
            Press(Qt::Key_Tab);
            Settle();
            defaultAnswer = TMsgBox::Yes;
            Press(Qt::Key_Escape);
        } else {
            Press(Qt::Key_F10);
        }
        Settle();
        EXPECT_EQ(boxes.size(), escape ? 1u : 0u) << how << ": " << boxTexts().join(" | ").toStdString();
        EXPECT_EQ(Text("SELECT BAND FROM BANDS, LOGBOOK WHERE BANDID = L_BANDID AND L_QSONR = 1"), pickedBand)
            << how;
        EXPECT_EQ(Text("SELECT MODE FROM MODES, LOGBOOK WHERE MODEID = L_MODEID AND L_QSONR = 1"), pickedMode)
            << how;
        EXPECT_TRUE(window->Entry().IsNewMode()) << how;
    }
}

// A stored QSO's band changed in its list and saved, after a new QSO on 20m: the next new QSO shows that
// band with a frequency in it, and a call typed there and saved is stored on the band shown.
TEST_F(QsoOperatorWindow, TheBandAStoredQSOWasGivenIsTheNextQSOsWithAFrequencyInIt)
{
    StoreDL1ABC();
    TQSOEdit *window = Open();
    auto *call = control<QLineEdit>(window, "LCallEdit");
    auto *band = control<QComboBox>(window, "LBandEdit");
    auto *qrg = control<QLineEdit>(window, "LQRGEdit");
    TTKBand &bands = GetBandList();
    // The band list that Tab drops, moved by the arrow keys to the band named.
    const auto pickBand = [&](const QString &name) {
        Press(Qt::Key_Tab);
        Settle();
        ASSERT_TRUE(band->view()->isVisible());
        const int row = band->findText(name);
        ASSERT_GE(row, 0) << name.toStdString();
        while (band->view()->currentIndex().row() < row)
            Press(Qt::Key_Down);
        while (band->view()->currentIndex().row() > row)
            Press(Qt::Key_Up);
    };
    call->setFocus(Qt::TabFocusReason);
    Type("dk1aa");
    pickBand("20m");
    Press(Qt::Key_Tab); // into the mode list
    Settle();
    Press(Qt::Key_Tab); // into the QRG
    Settle();
    ASSERT_EQ(QApplication::focusWidget(), qrg);
    ChooseAllByKeys();
    Type("14200");
    Press(Qt::Key_F10);
    Settle();
    ASSERT_EQ(Int("SELECT L_QRG FROM LOGBOOK WHERE L_CALL = 'DK1AA'"), 14200)
        << boxTexts().join(" | ").toStdString();

    ASSERT_TRUE(EditQSO(1));
    Settle();
    ASSERT_EQ(QApplication::focusWidget(), call);
    pickBand("15m");
    Press(Qt::Key_F10);
    Settle();
    const qint32 fifteen = bands.BandIDOfName("15m");
    ASSERT_EQ(Int("SELECT L_BANDID FROM LOGBOOK WHERE L_QSONR = 1"), fifteen)
        << boxTexts().join(" | ").toStdString();

    ASSERT_TRUE(window->Entry().IsNewMode());
    EXPECT_EQ(band->currentText(), "15m");
    EXPECT_TRUE(bands.QRGInBand(fifteen, qrg->text().toInt())) << qrg->text().toStdString();
    Type("dk2bb");
    boxes.clear();
    Press(Qt::Key_F10);
    Settle();
    EXPECT_TRUE(boxes.empty()) << boxTexts().join(" | ").toStdString();
    EXPECT_EQ(Int("SELECT L_BANDID FROM LOGBOOK WHERE L_CALL = 'DK2BB'"), fifteen);
    EXPECT_TRUE(bands.QRGInBand(fifteen, Int("SELECT L_QRG FROM LOGBOOK WHERE L_CALL = 'DK2BB'")));
}

// A locator the field refuses, typed into a new QSO and F10 pressed in it (or another field clicked and
// F10 there): the refusal comes once, the focus stays in the locator and nothing is stored. Yes to the
// question Ctrl+A asks refuses it the same way and keeps the QSO; the locator corrected, F10 stores the
// QSO with it.
TEST_F(QsoOperatorWindow, ARefusedLocatorStopsTheSave)
{
    RegisterQsoServices();
    TMainForm main;
    main.show();
    TQSOEdit *window = Open();
    auto *call = control<QLineEdit>(window, "LCallEdit");
    auto *locator = control<QLineEdit>(window, "PQTHLOKATOREdit");
    ASSERT_NE(locator, nullptr);
    call->setFocus(Qt::MouseFocusReason);
    Type("dl1abc");
    Settle();
    locator->setFocus(Qt::MouseFocusReason);
    Settle();
    ASSERT_TRUE(locator->hasFocus());
    Type("xyz");
    boxes.clear();
    Press(Qt::Key_F10);
    Settle();
    EXPECT_EQ(boxTexts(), QStringList{TranslateText(QStringLiteral("EQInvQTHL"))});
    EXPECT_TRUE(locator->hasFocus());
    EXPECT_EQ(QSOs(), 0);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM PQTH WHERE P_QTHLOCATOR = 'XYZ'").toInt(), 0);

    boxes.clear();
    answers = {TMsgBox::Yes, TMsgBox::Ok};
    Press(Qt::Key_A, Qt::ControlModifier);
    Settle();
    ASSERT_EQ(boxes.size(), 2u) << boxTexts().join(" | ").toStdString();
    EXPECT_TRUE(boxes.front().text.contains(TranslateText("notSaved")));
    EXPECT_EQ(boxes.back().text, TranslateText(QStringLiteral("EQInvQTHL")));
    EXPECT_EQ(QSOs(), 0);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM PQTH WHERE P_QTHLOCATOR = 'XYZ'").toInt(), 0);
    EXPECT_EQ(call->text(), "DL1ABC");
    EXPECT_EQ(locator->text(), "XYZ");

    locator->selectAll();
    Type("jo43kc");
    boxes.clear();
    Press(Qt::Key_F10);
    Settle();
    EXPECT_TRUE(boxes.empty()) << boxTexts().join(" | ").toStdString();
    ASSERT_EQ(QSOs(), 1);
    EXPECT_EQ(Text("SELECT P_QTHLOCATOR FROM PQTH, LOGBOOK WHERE P_QTHID = L_QTHID AND L_CALL = 'DL1ABC'"),
              "JO43KC");
}

// A refused locator typed and never left, then the QSO left with a question on saving it (Ctrl+A over
// a new QSO, Escape over a stored one): Yes is refused once, nothing reaches the QTH row, and the entry
// stays for the locator to be corrected.
TEST_F(QsoOperatorWindow, ALocatorNeverLeftIsRefusedOnceWhenYesSavesIt)
{
    RegisterQsoServices();
    TMainForm main;
    main.show();
    StoreDL1ABC();
    for (const bool stored : {false, true}) {
        const char *how = stored ? "Escape over a stored QSO" : "Ctrl+A over a new QSO";
        TQSOEdit *window = Open();
        if (stored) {
            ASSERT_TRUE(EditQSO(1));
        }
        auto *call = control<QLineEdit>(window, "LCallEdit");
        auto *locator = control<QLineEdit>(window, "PQTHLOKATOREdit");
        if (!stored) {
            call->setFocus(Qt::TabFocusReason);
            Type("dl2abc");
        }
        QTest::mouseClick(locator, Qt::LeftButton);
        Settle();
        ASSERT_TRUE(locator->hasFocus()) << how;
        Type("xyz");
        QStringList asked;
        {
            TDialogHookScope hooks([&asked](const TMessageBoxRequest &box) {
                // The box's own event loop: whatever was posted before it opened runs under it.
                QEventLoop modal;
                QMetaObject::invokeMethod(&modal, &QEventLoop::quit, Qt::QueuedConnection);
                modal.exec();
                asked << box.text;
                return box.text.contains(TranslateText("notSaved")) ? TMsgBox::Yes : TMsgBox::Ok;
            });
            if (stored)
                Press(Qt::Key_Escape);
            else
                Press(Qt::Key_A, Qt::ControlModifier);
            Settle();
        }
        ASSERT_EQ(asked.size(), 2) << how << ": " << asked.join(" | ").toStdString();
        EXPECT_TRUE(asked.front().contains(TranslateText("notSaved"))) << how;
        EXPECT_EQ(asked.back(), TranslateText(QStringLiteral("EQInvQTHL"))) << how;
        EXPECT_EQ(Int("SELECT COUNT(*) FROM PQTH WHERE upper(P_QTHLOCATOR) = 'XYZ'"), 0) << how;
        EXPECT_TRUE(locator->hasFocus()) << how;
        EXPECT_EQ(call->text(), stored ? "DL1ABC" : "DL2ABC") << how;
        // Abandoned for the next case.
        locator->clear();
        answers = {TMsgBox::No};
        Press(Qt::Key_Escape);
        Settle();
    }
}

// A stored QSO whose QTH row holds a locator no position can be read from, as an import can leave it:
// its report changed, F10 (or Escape and Yes) stores the new report and the locator as it was, the
// locator field passed by Tab on the way. A locator the operator types in its place that gives no
// position is refused as ever, and nothing is stored.
TEST_F(QsoOperatorWindow, AStoredLocatorWithoutAPositionDoesNotStopTheSave)
{
    RegisterQsoServices();
    TMainForm main;
    main.show();
    StoreDL1ABC();
    Exec("UPDATE PQTH SET P_QTHLOCATOR = 'JO3' WHERE P_QTHID = 1");
    Exec("UPDATE LOGBOOK SET L_RSTR = '599' WHERE L_QSONR = 1");
    const QString refused = TranslateText(QStringLiteral("EQInvQTHL"));
    const auto storedLocator = [this] {
        return Text("SELECT P_QTHLOCATOR FROM PQTH, LOGBOOK WHERE P_QTHID = L_QTHID AND L_QSONR = 1");
    };
    Open();
    defaultAnswer = TMsgBox::Yes;
    const struct {
        const char *report;
        bool escape;
    } cases[] = {{"579", false}, {"559", true}};
    for (const auto &c : cases) {
        ASSERT_TRUE(EditQSO(1)) << c.report;
        TQSOEdit *window = QSOEditWindow();
        Settle();
        auto *rstr = control<QLineEdit>(window, "LRSTREdit");
        auto *locator = control<QLineEdit>(window, "PQTHLOKATOREdit");
        ASSERT_EQ(locator->text(), "JO3");
        boxes.clear();
        QTest::mouseClick(locator, Qt::LeftButton);
        ASSERT_TRUE(locator->hasFocus()) << c.report;
        Press(Qt::Key_Tab);
        Settle();
        EXPECT_FALSE(locator->hasFocus()) << c.report;
        QTest::mouseClick(rstr, Qt::LeftButton);
        ChooseAllByKeys();
        Type(c.report);
        Press(c.escape ? Qt::Key_Escape : Qt::Key_F10);
        Settle();
        EXPECT_TRUE(boxTexts().filter(refused).isEmpty())
            << c.report << ": " << boxTexts().join(" | ").toStdString();
        EXPECT_EQ(Text("SELECT L_RSTR FROM LOGBOOK WHERE L_QSONR = 1"), c.report);
        EXPECT_EQ(storedLocator(), "JO3") << c.report;
        EXPECT_TRUE(window->Entry().IsNewMode()) << c.report;
    }

    ASSERT_TRUE(EditQSO(1));
    Settle();
    auto *locator = control<QLineEdit>(QSOEditWindow(), "PQTHLOKATOREdit");
    QTest::mouseClick(locator, Qt::LeftButton);
    ChooseAllByKeys();
    Type("jo4");
    boxes.clear();
    Press(Qt::Key_F10);
    Settle();
    EXPECT_EQ(boxTexts(), QStringList{refused});
    EXPECT_TRUE(locator->hasFocus());
    EXPECT_EQ(storedLocator(), "JO3");
    EXPECT_TRUE(QSOEditWindow()->Entry().IsEditMode());
}

// The clock stopped after a QSO saved without an end time: the next QSO starts at that QSO's start and
// ends a minute later, and a start typed over it takes the untouched end along, also when Ctrl+F10
// leaves the start field.
TEST_F(QsoOperatorWindow, AStartTypedAfterAQSOWithoutEndTakesTheEndAlong)
{
    TQSOEdit *window = Open();
    ASSERT_TRUE(window->Entry().Options.RealTime);
    auto *call = control<QLineEdit>(window, "LCallEdit");
    call->setFocus(Qt::MouseFocusReason);
    Type("dl1abc");
    Press(Qt::Key_F10);
    Settle();
    ASSERT_EQ(QSOs(), 1) << boxTexts().join(" | ").toStdString();
    ASSERT_TRUE(Scalar("SELECT L_DURATION FROM LOGBOOK WHERE L_CALL = 'DL1ABC'").isNull());
    // The real-time entry switched off as the options dialog does; Escape starts the QSO afresh.
    window->Entry().SetRealTime(false);
    Press(Qt::Key_Escape);
    Settle();
    auto *start = control<QTimeEdit>(window, "LStartEdit");
    const QTime typed = start->time().addSecs(3600);
    Type("dl2abc");
    tnk::test::TypeInto(start, typed.toString(QStringLiteral("HH:mm:ss")));
    ASSERT_EQ(start->time(), typed);
    Press(Qt::Key_F10, Qt::ControlModifier);
    Settle();
    ASSERT_EQ(QSOs(), 2) << boxTexts().join(" | ").toStdString();
    const auto stored = [this](const char *field) {
        return tnk::jet::fromJetDate(Scalar(QStringLiteral("SELECT %1 FROM LOGBOOK WHERE L_CALL = 'DL2ABC'")
                                                .arg(QString::fromLatin1(field)))
                                         .toDouble())
            .time();
    };
    EXPECT_EQ(stored("L_TIME"), typed);
    EXPECT_EQ(stored("L_DURATION"), typed);
}

// Ctrl+A ("QSO eingeben") in a field of a QSO being typed asks whether to save it; the button Return
// presses keeps what was typed, and so does a save that is refused.
TEST_F(QsoOperatorWindow, CtrlAOverATypedQSOOffersTheSaveFirst)
{
    RegisterQsoServices();
    TMainForm main;
    main.show();
    TQSOEdit *window = Open();
    auto *call = control<QLineEdit>(window, "LCallEdit");
    call->setFocus(Qt::TabFocusReason);
    Type("dl1abc");
    Press(Qt::Key_Return);
    Settle();
    Press(Qt::Key_Escape); // the band list the Return dropped
    auto *qrg = control<QLineEdit>(window, "LQRGEdit");
    QTest::mouseClick(qrg, Qt::LeftButton);
    ASSERT_TRUE(qrg->hasFocus());
    defaultAnswer = TMsgBox::Yes;
    Press(Qt::Key_A, Qt::ControlModifier);
    Settle();
    ASSERT_EQ(boxes.size(), 1u) << boxTexts().join(" | ").toStdString();
    EXPECT_TRUE(boxes.front().text.contains(TranslateText("notSaved"))) << boxes.front().text.toStdString();
    EXPECT_EQ(boxes.front().buttons, TMsgBox::Yes | TMsgBox::No);
    EXPECT_EQ(boxes.front().defaultButton, TMsgBox::Yes);
    EXPECT_EQ(Text("SELECT L_CALL FROM LOGBOOK"), "DL1ABC");
    EXPECT_TRUE(call->text().isEmpty());

    // A save that Yes starts and the QRG check refuses keeps the typed QSO on screen.
    Type("dl2abc");
    Press(Qt::Key_Return);
    Settle();
    Press(Qt::Key_Escape);
    QTest::mouseClick(qrg, Qt::LeftButton);
    qrg->selectAll();
    Type("702057");
    boxes.clear();
    answers = {TMsgBox::Yes, TMsgBox::Ok};
    Press(Qt::Key_A, Qt::ControlModifier);
    Settle();
    ASSERT_EQ(boxes.size(), 2u) << boxTexts().join(" | ").toStdString();
    EXPECT_TRUE(boxes.back().text.contains("702057")) << boxes.back().text.toStdString();
    EXPECT_EQ(QSOs(), 1);
    EXPECT_EQ(call->text(), "DL2ABC");
    EXPECT_EQ(qrg->text(), "702057");
    EXPECT_EQ(window->Entry().LogBook().FieldByName("L_CALL").AsString(), "DL2ABC");
}

// A call typed and not yet left counts as typed: Ctrl+A ("QSO eingeben") and the frame's close button
// ask whether to save it, and Yes stores it.
TEST_F(QsoOperatorWindow, ACallStillBeingTypedIsAskedForBeforeTheEntryIsLeft)
{
    RegisterQsoServices();
    TMainForm main;
    main.resize(1000, 800);
    main.show();
    const auto closeThroughFrame = [](TQSOEdit *window) {
        auto *sub = qobject_cast<QMdiSubWindow *>(window->parentWidget());
        ASSERT_NE(sub, nullptr);
        const QPoint close = TitleBarButton(sub, QStyle::SC_TitleBarCloseButton);
        QTest::mouseMove(sub, close);
        QTest::mouseClick(sub, Qt::LeftButton, {}, close);
    };
    const struct {
        const char *call;
        bool close;
    } cases[] = {{"dl6cc", false}, {"dl7dd", true}};
    for (const auto &c : cases) {
        TQSOEdit *window = Open();
        auto *call = control<QLineEdit>(window, "LCallEdit");
        call->setFocus(Qt::TabFocusReason);
        Type(c.call);
        boxes.clear();
        answers = {TMsgBox::Yes};
        if (c.close)
            closeThroughFrame(window);
        else
            Press(Qt::Key_A, Qt::ControlModifier);
        Settle();
        ASSERT_EQ(boxes.size(), 1u) << c.call << boxTexts().join(" | ").toStdString();
        EXPECT_TRUE(boxes.front().text.contains(QString(c.call).toUpper()))
            << boxes.front().text.toStdString();
        EXPECT_EQ(Int(QStringLiteral("SELECT count(*) FROM LOGBOOK, CALLBOOK WHERE L_CALLID = C_CALLID AND "
                                     "L_CALL = '%1' AND C_CALL = L_CALL")
                          .arg(QString(c.call).toUpper())),
                  1)
            << c.call;
        EXPECT_EQ(QSOEditWindow() == nullptr, c.close) << c.call;
    }
    // A stored QSO's call changed and Escape pressed in the field: Yes stores the QSO under the new call,
    // and its call-book row with it.
    ASSERT_TRUE(EditQSO(Int("SELECT L_QSONR FROM LOGBOOK WHERE L_CALL = 'DL6CC'")));
    auto *call = control<QLineEdit>(QSOEditWindow(), "LCallEdit");
    QTest::mouseClick(call, Qt::LeftButton);
    Press(Qt::Key_End);
    Press(Qt::Key_Backspace);
    Type("x");
    boxes.clear();
    answers = {TMsgBox::Yes};
    Press(Qt::Key_Escape);
    Settle();
    ASSERT_EQ(boxes.size(), 1u) << boxTexts().join(" | ").toStdString();
    EXPECT_EQ(Text("SELECT C_CALL FROM LOGBOOK, CALLBOOK WHERE L_CALLID = C_CALLID AND L_CALL = 'DL6CX'"),
              "DL6CX");
}

// Ctrl+I from every field of every page, the forms embedded on the pages (the own-conditions selector,
// the QSL manager's call-book editor) included, reaches the window's information command; from a box
// also with its list dropped by a click, which the key closes.
TEST_F(QsoOperatorWindow, CtrlIReachesTheWindowFromEveryFieldOfEveryPage)
{
    // The country table fills the DXCC and region lists; the manager's home QTH fills the list of the
    // QSL manager's home-QTH box.
    OpenCountryTable();
    StoreDL1ABC();
    Exec("INSERT INTO CALLBOOK (C_CALLID, C_CALL, C_OP_NAME, C_QTHID) VALUES (2, 'DL9MGR', 'Max', 2)");
    Exec("INSERT INTO PQTH (P_QTHID, P_CALLID, P_QTHNAME, P_DXCC, P_QTH, P_SOURCEIND) "
         "VALUES (2, 2, 'HomeQTH', 'DL', 'Berlin', 0)");
    // An own station at the computer's offset from UTC: the own-conditions page shows its form and asks
    // nothing when it is left.
    Exec("UPDATE MYQTH SET MY_CALL = 'DL1TNK', MY_TIMEDIFF = " + QString::number(WindowsUtcOffset()) +
         " WHERE MY_QTHID = 1");
    LogDBState().CurrentMyQTHID = 1;
    TQSOEdit *window = Open();
    int shown = 0;
    window->ShowInfoForActiveControl = [&shown] { ++shown; };
    auto *call = control<QLineEdit>(window, "LCallEdit");
    auto *notebook = control<QTabWidget>(window, "NoteBook");
    const auto showPage = [notebook](int page) {
        QTest::mouseClick(notebook->tabBar(), Qt::LeftButton, {}, notebook->tabBar()->tabRect(page).center());
        Settle();
    };
    call->setFocus(Qt::TabFocusReason);
    Type("dl1abc");
    Press(Qt::Key_Return);
    Settle();
    Press(Qt::Key_Escape);
    // A manager typed for the station brings the QSL-manager page with its call-book editor.
    showPage(1);
    auto *manager = control<QLineEdit>(window, "CallBookQSLMgrEdit");
    QTest::mouseClick(manager, Qt::LeftButton);
    Type("dl9mgr");
    Press(Qt::Key_Tab);
    Settle();
    ASSERT_TRUE(notebook->isTabVisible(9));

    QStringList reached, missed;
    for (int page = 0; page < notebook->count(); ++page) {
        if (!notebook->isTabVisible(page))
            continue;
        showPage(page);
        ASSERT_EQ(notebook->currentIndex(), page);
        QList<QWidget *> fields;
        for (QWidget *w : notebook->widget(page)->findChildren<QWidget *>())
            if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy())
                fields << w;
        for (QWidget *field : fields) {
            auto *box = qobject_cast<QComboBox *>(field);
            for (const bool dropped : {false, true}) {
                // A box with nothing to list drops no list.
                if (dropped && (!box || box->count() == 0))
                    continue;
                const QString where = QStringLiteral("page %1 %2%3")
                                          .arg(page)
                                          .arg(field->objectName(), dropped ? " dropped" : "");
                if (dropped) {
                    // A click on the box's arrow drops the list, of an editable box too.
                    QStyleOptionComboBox option;
                    option.initFrom(box);
                    option.editable = box->isEditable();
                    option.subControls = QStyle::SC_All;
                    const QPoint arrow =
                        box->style()
                            ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, box)
                            .center();
                    QTest::mouseClick(box, Qt::LeftButton, {}, arrow);
                    Settle();
                    if (!box->view()->isVisible()) {
                        missed << where + " (no list)";
                        continue;
                    }
                } else {
                    field->setFocus(Qt::TabFocusReason);
                    Settle();
                }
                const int before = shown;
                QWidget *target = KeyTarget();
                ASSERT_NE(target, nullptr) << where.toStdString();
                // Ctrl+I as the keyboard gives it, with its control character.
                QTest::sendKeyEvent(QTest::Click, target, Qt::Key_I, QStringLiteral("\t"),
                                    Qt::ControlModifier);
                Settle();
                (shown == before + 1 ? reached : missed) << where;
                if (QApplication::activePopupWidget()) {
                    missed << where + " (list still dropped)";
                    Press(Qt::Key_Escape);
                    Settle();
                }
                EXPECT_EQ(notebook->currentIndex(), page) << where.toStdString();
                showPage(page);
            }
        }
    }
    EXPECT_TRUE(missed.isEmpty()) << missed.join(" | ").toStdString();
    // The forms embedded on the pages were reached: the QSL manager's home-QTH box with its list dropped,
    // and the own-conditions selector's boxes.
    EXPECT_TRUE(reached.contains("page 9 CallQTHBox dropped")) << reached.join(" | ").toStdString();
    EXPECT_TRUE(reached.contains("page 1 CallQTHBox dropped")) << reached.join(" | ").toStdString();
    EXPECT_GT(reached.filter(QRegularExpression("^page 5 .* dropped$")).size(), 0)
        << reached.join(" | ").toStdString();
}

// The QSO window's questions on a band that disagrees with the QRG and on coordinates that disagree with
// the locator read English in English.
TEST_F(QsoOperatorWindow, TheBandAndCoordinateQuestionsReadEnglish)
{
    ASSERT_NE(LoadDictionary(0, tnk::test::sourceDir() + "/../data/TARNWIK5.MLD"), nullptr);
    TQSOEdit *window = Open();
    TQRGBandForm band(window);
    QStringList texts = ShownTexts(band);
    for (const char *german : {"Immer", "anpassen", "Abbruch"})
        EXPECT_TRUE(texts.filter(german).isEmpty()) << german << ": " << texts.join(" | ").toStdString();
    EXPECT_TRUE(texts.contains("Always fit the QRG")) << texts.join(" | ").toStdString();
    EXPECT_TRUE(texts.contains("Always fit the band")) << texts.join(" | ").toStdString();

    TCOORDErrForm coordinates(window);
    texts = ShownTexts(coordinates);
    EXPECT_TRUE(texts.filter("Lokator").isEmpty()) << texts.join(" | ").toStdString();
    EXPECT_TRUE(texts.contains("QTH locator")) << texts.join(" | ").toStdString();
}

} // namespace
