#include "qso/qso_entry_fixture.h"
#include "support/widget_probe.h"

#include "core/db/data_module.h"
#include "qso/ui/callbook_windows.h"
#include "qso/ui/qso_edit.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

constexpr int kManagerTab = 9;

class QsoQSLManagerWindow : public QsoEntryTest {
protected:
    void TearDown() override
    {
        delete QSOEditWindow();
        QsoEntryTest::TearDown();
    }
    // A stored QSO of a day in May 2021; its cards go through the manager when one is given.
    void Store(int nr, const QString &call, int callId, const QString &manager = {})
    {
        StoreQSO(nr, call, callId);
        Exec(QString("UPDATE LOGBOOK SET L_DATE = #05/0%1/2021#, L_TIME = #12/30/1899 10:00#, "
                     "L_QSL_MGR = %2 WHERE L_QSONR = %1")
                 .arg(nr)
                 .arg(manager.isEmpty() ? "Null" : "'" + manager + "'"));
    }
    TQSOEdit *Edit(int nr)
    {
        EXPECT_TRUE(EditQSO(nr));
        TQSOEdit *window = QSOEditWindow();
        EXPECT_NE(window, nullptr);
        QCoreApplication::processEvents();
        return window;
    }
    static QTabWidget *Notebook(TQSOEdit *window)
    {
        return tnk::test::control<QTabWidget>(window, "NoteBook");
    }
    static void Save(TQSOEdit *window)
    {
        tnk::test::control<QPushButton>(window, "SaveBtn")->click();
        QCoreApplication::processEvents();
    }
};

TEST_F(QsoQSLManagerWindow, ManagersRowIsShownEditedAndSavedWithTheQSO)
{
    Exec("INSERT INTO CALLBOOK (C_CALLID, C_CALL, C_AddrName, C_STREET, C_IsQSLMgr) "
         "VALUES (8, 'DL5XYZ', 'Hans Muster', 'Alte Str. 2', '1')");
    Store(1, "DL1ABC", 3, "DL5XYZ");
    Store(2, "DL2BBB", 4);
    TQSOEdit *window = Edit(1);
    ASSERT_TRUE(Notebook(window)->isTabVisible(kManagerTab));
    TCallBookEditForm *editor = window->QSLManagerEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->parentWidget(), Notebook(window)->widget(kManagerTab));
    EXPECT_EQ(editor->CallBookCallEdit->text(), "DL5XYZ");
    EXPECT_EQ(editor->CBNameEdit->text(), "Hans Muster");
    EXPECT_TRUE(editor->QSLMgrCheckBox->isChecked());
    EXPECT_FALSE(editor->Bottompanel->isVisible()); // saved with the QSO, not on its own

    // The operator corrects the address on the page; the save of the QSO writes it.
    Notebook(window)->setCurrentIndex(kManagerTab);
    tnk::test::type(editor->CBStreetEdit, "Neue Str. 5");
    emit editor->CBStreetEdit->editingFinished();
    Save(window);
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join(" | ").toStdString();
    EXPECT_EQ(Text("SELECT C_STREET FROM CALLBOOK WHERE C_CALL = 'DL5XYZ'"), "Neue Str. 5");
    EXPECT_EQ(Int("SELECT COUNT(*) FROM CALLBOOK WHERE C_CALL = 'DL5XYZ'"), 1);

    // A QSO without a manager hides the page.
    Edit(2);
    EXPECT_FALSE(Notebook(window)->isTabVisible(kManagerTab));

    // What was written is in the file: a fresh connection reads it.
    delete QSOEditWindow();
    DBForm().CloseLogDB();
    ASSERT_TRUE(DBForm().OpenLogDB(SettingsIni(), logFile, false));
    EXPECT_EQ(Text("SELECT C_STREET FROM CALLBOOK WHERE C_CALL = 'DL5XYZ'"), "Neue Str. 5");
}

// Escape in a field of the manager's page does what Escape does in the QSO window (a stored QSO leaves for
// a new one); the editor on the page is not hidden, so the page shows the manager's row the next time.
TEST_F(QsoQSLManagerWindow, EscapeOnTheManagersPageLeavesItsEditorShown)
{
    Exec("INSERT INTO CALLBOOK (C_CALLID, C_CALL, C_AddrName, C_STREET, C_IsQSLMgr) "
         "VALUES (8, 'DL5XYZ', 'Hans Muster', 'Alte Str. 2', '1')");
    Store(1, "DL1ABC", 3, "DL5XYZ");
    TQSOEdit *window = Edit(1);
    QApplication::setActiveWindow(window);
    QTabBar *tabs = Notebook(window)->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(kManagerTab).center());
    ASSERT_EQ(Notebook(window)->currentIndex(), kManagerTab);
    TCallBookEditForm *editor = window->QSLManagerEditor();
    ASSERT_NE(editor, nullptr);
    editor->CBNameEdit->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(editor->CBNameEdit, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->Entry().IsNewMode());
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(editor->isHidden());

    Edit(1);
    QCoreApplication::processEvents();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(kManagerTab).center());
    ASSERT_EQ(Notebook(window)->currentIndex(), kManagerTab);
    ASSERT_EQ(window->QSLManagerEditor(), editor);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_TRUE(editor->CallBookCallEdit->isVisible());
    EXPECT_EQ(editor->CallBookCallEdit->text(), "DL5XYZ");
    EXPECT_EQ(editor->CBNameEdit->text(), "Hans Muster");
}

// A save whose commit fails is rolled back whole; the manager's edited row must then still be written by
// the next save instead of being taken for written.
TEST_F(QsoQSLManagerWindow, AnEditedManagerRowOutlivesASaveThatWasRolledBack)
{
    Exec("INSERT INTO CALLBOOK (C_CALLID, C_CALL, C_AddrName, C_STREET, C_IsQSLMgr) "
         "VALUES (8, 'DL5XYZ', 'Hans Muster', 'Alte Str. 2', '1')");
    Store(1, "DL1ABC", 3, "DL5XYZ");
    // The commit fails: a deferred foreign key is checked only there.
    Exec("PRAGMA foreign_keys = ON");
    Exec("CREATE TABLE NoCommit (X INTEGER REFERENCES Nowhere(ID) DEFERRABLE INITIALLY DEFERRED)");
    Exec("CREATE TRIGGER FailCommit AFTER UPDATE ON LOGBOOK BEGIN INSERT INTO NoCommit VALUES (1); END");

    TQSOEdit *window = Edit(1);
    TCallBookEditForm *editor = window->QSLManagerEditor();
    ASSERT_NE(editor, nullptr);
    Notebook(window)->setCurrentIndex(kManagerTab);
    tnk::test::type(editor->CBStreetEdit, "Neue Str. 5");
    emit editor->CBStreetEdit->editingFinished();
    Save(window);
    EXPECT_FALSE(boxTexts().isEmpty()); // the failed save is said
    EXPECT_EQ(Text("SELECT C_STREET FROM CALLBOOK WHERE C_CALL = 'DL5XYZ'"), "Alte Str. 2");

    Exec("DROP TRIGGER FailCommit");
    Save(window);
    EXPECT_EQ(Text("SELECT C_STREET FROM CALLBOOK WHERE C_CALL = 'DL5XYZ'"), "Neue Str. 5");
    Exec("PRAGMA foreign_keys = OFF");
}

TEST_F(QsoQSLManagerWindow, ManagerWithoutRowGetsOneMarkedAsManager)
{
    Store(1, "DL1ABC", 3);
    TQSOEdit *window = Edit(1);
    EXPECT_FALSE(Notebook(window)->isTabVisible(kManagerTab));
    EXPECT_EQ(window->QSLManagerEditor(), nullptr); // made on first use

    window->SetQSLManager("DL7ABC");
    TCallBookEditForm *editor = window->QSLManagerEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(Notebook(window)->isTabVisible(kManagerTab));
    EXPECT_EQ(editor->CallBookCallEdit->text(), "DL7ABC");
    tnk::test::type(editor->CBNameEdit, "Eva Manager");
    emit editor->CBNameEdit->editingFinished();
    Save(window);
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join(" | ").toStdString();
    EXPECT_EQ(Text("SELECT L_QSL_MGR FROM LOGBOOK WHERE L_QSONR = 1"), "DL7ABC");
    EXPECT_EQ(Text("SELECT C_AddrName FROM CALLBOOK WHERE C_CALL = 'DL7ABC'"), "Eva Manager");
    EXPECT_EQ(Text("SELECT C_IsQSLMgr FROM CALLBOOK WHERE C_CALL = 'DL7ABC'"), "1");
    EXPECT_GT(Int("SELECT C_CALLID FROM CALLBOOK WHERE C_CALL = 'DL7ABC'"), 3);
}

TEST_F(QsoQSLManagerWindow, StationsOwnRowAsManagerIsWrittenOnceByTheQSO)
{
    // The station handles its cards itself: the page shows its own row, which the QSO's save writes.
    Store(1, "DL1ABC", 3, "DL1ABC");
    TQSOEdit *window = Edit(1);
    ASSERT_NE(window->QSLManagerEditor(), nullptr);
    Save(window);
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join(" | ").toStdString();
    EXPECT_EQ(Int("SELECT COUNT(*) FROM CALLBOOK WHERE C_CALL = 'DL1ABC'"), 1);
}

} // namespace
