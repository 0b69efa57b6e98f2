/*
 * Drives the windows for maintaining statistics by finding their child widgets by name, operating
 * them, and reading the outcome back from the database, the settings or files. A test seeds the
 * definitions and QSOs it needs with AddStat and AddQso before it builds the window that shows
 * them. Message boxes are met by replies queued in answers and modal dialogs by the onModal
 * callback, so both have to be set before the click or call that raises them. Private definitions
 * are checked in PRIV_STAT and standard ones in STD_STAT.
 */
#include "stats/ui/active_statistics_dialog.h"
#include "stats/ui/stat_conflicts_dialog.h"
#include "stats/ui/stat_definition_editor.h"
#include "stats/ui/stat_exchange_dialogs.h"

#include "core/base/program_environment.h"
#include "core/base/settings_file.h"
#include "core/widgets/base_forms.h"
#include "logview/ui/query_dialog.h"
#include "stats/report_record.h"
#include "stats/stat_conflicts.h"
#include "stats/stat_definitions.h"
#include "stats/stats_fixture.h"
#include "support/widget_probe.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

using tnk::test::control;

namespace {

// The right to change standard definitions sits in the statistic data module, not in a window, so
// a test that turns it on could affect the next one. It is therefore cleared on both sides of a
// test, after the base SetUp and before the base TearDown, while the base fixture is in place.
class StatUpkeepWindows : public tnk::test::StatsTest {
protected:
    void SetUp() override
    {
        StatsTest::SetUp();
        GetStatisticDataModule(SettingsIni()).AllowStandardTableUpdate = false;
    }
    void TearDown() override
    {
        GetStatisticDataModule(SettingsIni()).AllowStandardTableUpdate = false;
        StatsTest::TearDown();
    }
    // QLineEdit::setText emits textChanged but not textEdited, which Qt keeps for input by the
    // user. The signal is emitted by hand so that the editor takes the new text as an operator's
    // change.
    static void Type(QLineEdit *edit, const QString &text)
    {
        edit->setText(text);
        emit edit->textEdited(text);
    }
    // Reads one column of a private definition straight from the table, so a test sees what was
    // stored and not what the editor displays. The column name is pasted into the SQL as it is, so
    // pass only literal names.
    QString Def(qint32 id, const char *column)
    {
        return Scalar(QStringLiteral("SELECT %1 FROM PRIV_STAT WHERE STATID = %2").arg(column).arg(id))
            .toString();
    }
};

// Starts with 12 inactive and ends with 13 inactive, so both directions of the change are covered:
// one number has to leave the file and another has to enter it.
TEST_F(StatUpkeepWindows, ActiveStatisticsWritesOnlyTheUncheckedOnOK)
{
    // The line "abc" is no number. It must not disturb the reading of 12, and it is gone once OK
    // rewrites the file.
    home->writeFile("InactiveStatistics.txt", "12\r\nabc\r\n");
    AddStat({12, "Twelve", "P_DXCC", "PQTH", ""});
    AddStat({13, "Thirteen", "P_DXCC", "PQTH", ""});
    TStatisticInactiveDialog dialog;
    auto *list = control<QListWidget>(&dialog, "CheckList");
    ASSERT_EQ(list->count(), 2);
    // Thirteen stands first although its number is higher, so the rows do not follow STATID. The
    // later steps rely on row 0 being Thirteen.
    EXPECT_EQ(list->item(0)->text(), "Thirteen");
    EXPECT_EQ(list->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(list->item(1)->checkState(), Qt::Unchecked);
    // This checks both rows, Twelve included. Unchecking row 0 afterwards leaves 13 as the single
    // inactive number, which is the whole content expected in the file.
    control<QPushButton>(&dialog, "ActivateAll")->click();
    list->item(0)->setCheckState(Qt::Unchecked);
    control<QPushButton>(&dialog, "OKBtn")->click();
    EXPECT_EQ(home->readFile("InactiveStatistics.txt"), QByteArray("13\r\n"));
    // No reload is called here, so the check list has to reflect the dialog's OK by itself.
    const TSTCheckStatList &defs = GetSTCheckStatList(MainConnection());
    EXPECT_TRUE(defs.At(defs.IndexOfID(12)).Active);
    EXPECT_FALSE(defs.At(defs.IndexOfID(13)).Active);
}

TEST_F(StatUpkeepWindows, TheDialogAndTheCheckReadTheInactiveListAlike)
{
    // Blanks, a tab and a bare line feed surround the numbers on purpose. A reader that trims less
    // than the other would see a different set of inactive statistics.
    home->writeFile("InactiveStatistics.txt", " 12 \r\n13\t\n");
    AddStat({12, "Twelve", "P_DXCC", "PQTH", ""});
    AddStat({13, "Thirteen", "P_DXCC", "PQTH", ""});
    AddStat({14, "Fourteen", "P_DXCC", "PQTH", ""});
    // The rows and the file were written just before, so the check list is read anew to make the
    // comparison rest on the same data as the dialog.
    ReloadSTCheckStatList(MainConnection());
    TStatisticInactiveDialog dialog;
    auto *list = control<QListWidget>(&dialog, "CheckList");
    const TSTCheckStatList &defs = GetSTCheckStatList(MainConnection());
    ASSERT_EQ(list->count(), 3);
    for (int row = 0; row < list->count(); ++row) {
        const QString name = list->item(row)->text();
        const bool active = defs.At(defs.IndexOfName(name)).Active;
        EXPECT_EQ(list->item(row)->checkState() == Qt::Checked, active) << name.toStdString();
        // Comparing the two readers alone would pass if both were wrong in the same way. This pins
        // the answer: 12 and 13 are inactive, 14 is active.
        EXPECT_EQ(active, name == "Fourteen") << name.toStdString();
    }
}

TEST_F(StatUpkeepWindows, TheConflictsWindowProposesAndMovesAPrivateField)
{
    AddStat({5, "Mine", "P_DIPL_2", "PQTH", "SELECT * FROM STATFLDS WHERE P_DXCC = 'DL'"});
    AddStat({7, "Asleep", "P_DIPL_3", "PQTH", ""});
    AddStat({1000001, "Standard", "P_DIPL_5", "PQTH", ""});
    home->writeFile("InactiveStatistics.txt", "7\r\n");
    AddQso(1, "DL", 5, 1);
    // The key 'A' in the old column is the marker: after the move it has to be found in P_DIPL_12
    // of the same PQTH row.
    Exec("UPDATE PQTH SET P_DIPL_2 = 'A' WHERE P_QTHID = 1");
    TStatConflicts window;
    auto *tree = control<QTreeWidget>(&window, "StatTree");
    // Top item 0 holds the private statistics and top item 1 the standard ones. In a row, column 1
    // is the current field and column 2 the proposed one.
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    ASSERT_EQ(tree->topLevelItem(0)->childCount(), 1); // the inactive one waits
    EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(2), "P_DIPL_12");
    // A standard row offers no move, so the button has to go off when it is selected and come back
    // for the private row chosen next.
    tree->setCurrentItem(tree->topLevelItem(1)->child(0));
    EXPECT_FALSE(control<QPushButton>(&window, "ChangeFieldBtn")->isEnabled());
    tree->setCurrentItem(tree->topLevelItem(0)->child(0));
    EXPECT_EQ(control<QComboBox>(&window, "NewField")->currentText(), "P_DIPL_12");
    control<QPushButton>(&window, "ChangeFieldBtn")->click();
    // A move has three parts that must agree: the key data in PQTH, the FIELD of the definition
    // and the row displayed. If only the definition changed, the statistic would look for its keys
    // in an empty column.
    EXPECT_EQ(Scalar("SELECT P_DIPL_12 FROM PQTH WHERE P_QTHID = 1").toString(), "A");
    EXPECT_EQ(Def(5, "FIELD"), "P_DIPL_12");
    EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(1), "P_DIPL_12");
}

// "Prop. Field" of a private statistic is picked from the columns a key can move to, and the pick is
// the new field; standard rows have none to pick. The help button shows the window's page, F1 too.
TEST_F(StatUpkeepWindows, TheConflictsProposalIsPickedFromTheMovableFieldsWithHelpAtHand)
{
    AddStat({5, "Mine", "P_DIPL_2", "PQTH", ""});
    AddStat({1000001, "Standard", "P_DIPL_5", "PQTH", ""});
    QStringList topics;
    // The hook holds a reference to the local topics list, so it has to be taken out again before
    // this test ends.
    SetHelpViewerHook([&topics](const QString &topic) { topics << topic; });
    TStatConflicts window;
    window.show();
    auto *tree = control<QTreeWidget>(&window, "StatTree");
    QTreeWidgetItem *mine = tree->topLevelItem(0)->child(0);
    QTreeWidgetItem *standard = tree->topLevelItem(1)->child(0);
    const auto pick = [tree](QTreeWidgetItem *row) -> QComboBox * {
        // visualItemRect spans the whole row. Moving its left edge to the start of section 2 makes
        // the click land in the column of the proposed field.
        const QRect cell = tree->visualItemRect(row).adjusted(tree->header()->sectionPosition(2), 0, 0, 0);
        tnk::test::MouseClick(tree->viewport(), QPoint(cell.left() + 5, cell.center().y()));
        tnk::test::KeyClick(tree->viewport(), Qt::Key_F2);
        // An editor closed by the click is deleted later: only an open one is found.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The result is null when no editor has opened, which is the expected outcome for the
        // standard row.
        return tree->findChild<QComboBox *>("ProposedFieldBox");
    };
    QComboBox *box = pick(mine);
    ASSERT_NE(box, nullptr);
    QStringList offered;
    for (int i = 0; i < box->count(); ++i)
        offered << box->itemText(i);
    // The order is compared too, and the End key below depends on it, since it takes whatever
    // entry stands last.
    EXPECT_EQ(offered, MovableStatFields());
    EXPECT_EQ(box->currentText(), "P_DIPL_12");
    box->setFocus();
    tnk::test::KeyClick(box, Qt::Key_End); // S_Key, the last one
    tnk::test::KeyClick(box, Qt::Key_Return);
    EXPECT_EQ(mine->text(2), "S_Key");
    EXPECT_EQ(control<QComboBox>(&window, "NewField")->currentText(), "S_Key");
    EXPECT_EQ(pick(standard), nullptr);
    EXPECT_EQ(standard->text(2), "");

    control<QPushButton>(&window, "HelpBtn")->click();
    SetHelpViewerHook({});
    EXPECT_EQ(topics, QStringList{"Statistics/Statistic Views.htm#StatisticConflicts"});
    // value(0) yields an empty string if the button reported no topic, so a missing topic shows up
    // as a failed comparison and not as a crash.
    EXPECT_EQ(HelpKeywordOf(tree), topics.value(0)) << "F1 in the window";
}

TEST_F(StatUpkeepWindows, TheEditorNumbersNewDefinitionsAndStoresPercentWildcards)
{
    TStatEingabe editor;
    ASSERT_TRUE(editor.New());
    Type(control<QLineEdit>(&editor, "NameEdit"), "Calls");
    control<QComboBox>(&editor, "DBTableCombo")->setCurrentText("PQTH");
    control<QComboBox>(&editor, "FieldCombo")->setCurrentText("P_DXCC");
    control<QPlainTextEdit>(&editor, "CheckSQLMemo")
        ->setPlainText("SELECT * FROM STATFLDS WHERE P_DXCC LIKE 'D*' AND L_CALL LIKE \"*/P\"");
    control<QPushButton>(&editor, "SaveBtn")->click();
    // PRIV_STAT was empty, so the first private definition gets number 1. The first standard one,
    // saved further down, gets 1000000, which keeps the two ranges apart.
    EXPECT_EQ(Def(1, "NAME"), "Calls");
    EXPECT_EQ(Def(1, "CHECKSQL"), "SELECT * FROM STATFLDS WHERE P_DXCC LIKE 'D%' AND L_CALL LIKE \"%/P\"");
    EXPECT_EQ(Def(1, "FIELD"), "P_DXCC");

    // The right has to be granted before the switch to the standard table, because New refuses to
    // work there without it.
    GetStatisticDataModule(SettingsIni()).AllowStandardTableUpdate = true;
    control<QCheckBox>(&editor, "StandardCheck")->click();
    ASSERT_TRUE(editor.New());
    Type(control<QLineEdit>(&editor, "NameEdit"), "Std");
    ASSERT_TRUE(editor.Save());
    EXPECT_EQ(Scalar("SELECT NAME FROM STD_STAT WHERE STATID = 1000000").toString(), "Std");
}

TEST_F(StatUpkeepWindows, RenamingAVariableStatisticsTableAsksBeforeDroppingTheOld)
{
    TStatEingabe editor;
    ASSERT_TRUE(editor.New());
    Type(control<QLineEdit>(&editor, "NameEdit"), "Mills");
    control<QCheckBox>(&editor, "VarStatCheck")->click();
    Type(control<QLineEdit>(&editor, "StatTableEdit"), "MILLKEYS");
    ASSERT_TRUE(editor.Save());
    // The two columns are joined to check them in one go: type "V" followed by field "S_Key".
    EXPECT_EQ(Def(1, "STATTYPE") + Def(1, "FIELD"), "VS_Key");
    ASSERT_TRUE(MainConnection().TableOrViewExists("MILLKEYS"));

    // After No, Save still reports success, but the definition keeps MILLKEYS and no MILLS2 table
    // is created. The new name is typed again below for the second attempt.
    answers = {TMsgBox::No};
    Type(control<QLineEdit>(&editor, "StatTableEdit"), "MILLS2");
    ASSERT_TRUE(editor.Save());
    EXPECT_EQ(Def(1, "STATTABLE"), "MILLKEYS");
    EXPECT_FALSE(MainConnection().TableOrViewExists("MILLS2"));

    // With Yes the definition and the tables change together: the row names MILLS2, that table
    // exists and MILLKEYS is gone.
    answers = {TMsgBox::Yes};
    Type(control<QLineEdit>(&editor, "StatTableEdit"), "MILLS2");
    ASSERT_TRUE(editor.Save());
    EXPECT_EQ(Def(1, "STATTABLE"), "MILLS2");
    EXPECT_TRUE(MainConnection().TableOrViewExists("MILLS2"));
    EXPECT_FALSE(MainConnection().TableOrViewExists("MILLKEYS"));
}

TEST_F(StatUpkeepWindows, AKeyTableRenameWhoseDefinitionCannotBeWrittenKeepsTheOldTable)
{
    TStatEingabe editor;
    ASSERT_TRUE(editor.New());
    Type(control<QLineEdit>(&editor, "NameEdit"), "Mills");
    control<QCheckBox>(&editor, "VarStatCheck")->click();
    Type(control<QLineEdit>(&editor, "StatTableEdit"), "MILLKEYS");
    ASSERT_TRUE(editor.Save());
    // One key is stored so that the test can tell the old table with its content from an empty one
    // created again under the same name.
    Exec("INSERT INTO MILLKEYS (S_Key, S_QSONR) VALUES ('K1', 1)");
    // The trigger makes each UPDATE of PRIV_STAT fail while other statements still work. The
    // rename thus gets as far as writing the definition and has to leave the tables as they were.
    Exec("CREATE TRIGGER NoWrite BEFORE UPDATE ON PRIV_STAT BEGIN SELECT RAISE(ABORT, 'disk full'); END");

    // Two boxes are expected here: the question about the old table, and one more to acknowledge
    // because the save fails.
    answers = {TMsgBox::Yes, TMsgBox::Ok};
    Type(control<QLineEdit>(&editor, "StatTableEdit"), "MILLS2");
    EXPECT_FALSE(editor.Save());
    EXPECT_EQ(Def(1, "STATTABLE"), "MILLKEYS");
    ASSERT_TRUE(MainConnection().TableOrViewExists("MILLKEYS"));
    EXPECT_EQ(Scalar("SELECT S_Key FROM MILLKEYS").toString(), "K1");
    EXPECT_FALSE(MainConnection().TableOrViewExists("MILLS2"));

    // Once the row can be written, the same rename goes through.
    Exec("DROP TRIGGER NoWrite");
    // Nothing is typed again: the failed Save must have left the new table name pending in the
    // editor.
    answers = {TMsgBox::Yes};
    ASSERT_TRUE(editor.Save());
    EXPECT_EQ(Def(1, "STATTABLE"), "MILLS2");
    EXPECT_FALSE(MainConnection().TableOrViewExists("MILLKEYS"));
}

TEST_F(StatUpkeepWindows, DeletingKeepsALogTableAndStandardRowsAreReadOnlyWithoutTheRight)
{
    AddStat({1, "Odd", "P_DXCC", "PQTH", ""});
    // The definition is made to name LOGBOOK as its table. Deleting it must remove only the
    // definition, since dropping the named table would take the QSOs with it.
    Exec("UPDATE PRIV_STAT SET STATTABLE = 'LOGBOOK' WHERE STATID = 1");
    AddStat({1000001, "Standard", "P_DIPL_5", "PQTH", ""});
    AddQso(1, "DL", 5, 1);
    TStatEingabe editor;
    answers = {TMsgBox::Yes};
    ASSERT_TRUE(editor.Delete());
    EXPECT_EQ(Scalar("SELECT count(*) FROM PRIV_STAT").toInt(), 0);
    EXPECT_EQ(Scalar("SELECT count(*) FROM LOGBOOK").toInt(), 1);

    // SetUp has cleared the right to change standard definitions, so the switch to them makes the
    // editor read-only.
    control<QCheckBox>(&editor, "StandardCheck")->click();
    EXPECT_FALSE(editor.EditRight());
    for (const char *name : {"NewBtn", "DeleteBtn", "SaveBtn"})
        EXPECT_FALSE(control<QPushButton>(&editor, name)->isEnabled()) << name;
    EXPECT_FALSE(editor.New());
    EXPECT_FALSE(editor.Delete());
    // Forgets the boxes recorded so far, so the later check for none covers just the page changes,
    // the typing and the closing.
    boxes.clear();
    control<QTabWidget>(&editor, "PageControl")->setCurrentIndex(1);
    // Even a change signal from the name field must not start an edit here. Otherwise the page
    // change or reject would ask whether to save, and the state would not be Browse.
    Type(control<QLineEdit>(&editor, "NameEdit"), "Changed");
    control<QTabWidget>(&editor, "PageControl")->setCurrentIndex(0);
    editor.reject();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(editor.State(), TStatEingabe::TState::Browse);
    EXPECT_EQ(Scalar("SELECT NAME FROM STD_STAT").toString(), "Standard");
}

// The question on closing is whether to save and leave. No keeps the window open with the change
// unsaved, and Yes stores it and closes. The two rounds use reject and the Close button, so both
// ways out have to ask.
TEST_F(StatUpkeepWindows, YesOnClosingKeepsThePendingChange)
{
    AddStat({1, "Old", "P_DXCC", "PQTH", ""});
    TStatEingabe editor;
    editor.show();
    Type(control<QLineEdit>(&editor, "NameEdit"), "Renamed");
    answers = {TMsgBox::No};
    editor.reject();
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(Def(1, "NAME"), "Old");
    answers = {TMsgBox::Yes};
    control<QPushButton>(&editor, "CloseBtn")->click();
    EXPECT_FALSE(editor.isVisible());
    EXPECT_EQ(Def(1, "NAME"), "Renamed");
}

TEST_F(StatUpkeepWindows, TheEditorComesBackWhereItWasClosed)
{
    // The entry holds width, height, top and left in that order, whereas QRect takes left, top,
    // width and height. So "910,650,40,30" becomes QRect(30, 40, 910, 650).
    SettingsIni().WriteString("TStatEingabe_Default", "WindowPos", "910,650,40,30,2");
    {
        // The inner block destroys the first editor, so the one built later can get its place only
        // from the settings.
        TStatEingabe editor;
        editor.show();
        EXPECT_EQ(editor.geometry(), QRect(30, 40, 910, 650));
        editor.setGeometry(60, 50, 930, 660);
        control<QPushButton>(&editor, "CloseBtn")->click();
        EXPECT_FALSE(editor.isVisible());
    }
    // The geometry set above was left 60, top 50, width 930 and height 660, which is written as
    // 930,660,50,60.
    EXPECT_EQ(SettingsIni().ReadString("TStatEingabe_Default", "WindowPos"), "930,660,50,60,2");

    // a close the operator refuses still keeps the place
    AddStat({1, "Old", "P_DXCC", "PQTH", ""});
    TStatEingabe editor;
    editor.show();
    EXPECT_EQ(editor.geometry(), QRect(60, 50, 930, 660));
    // This place differs from the one just restored, so the final check can pass only if the
    // refused close wrote it anew.
    editor.setGeometry(10, 20, 920, 655);
    Type(control<QLineEdit>(&editor, "NameEdit"), "Renamed");
    answers = {TMsgBox::No};
    editor.reject();
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(SettingsIni().ReadString("TStatEingabe_Default", "WindowPos"), "920,655,20,10,2");
}

TEST_F(StatUpkeepWindows, TheQueryBuilderWritesTheCheckAndKeepsItsTemplate)
{
    AddStat({1, "DXCC", "P_DXCC", "PQTH", ""});
    AddQso(1, "DL", 5, 1);
    AddQso(2, "F", 5, 1);
    TStatEingabe editor;
    auto *checkSQL = control<QPlainTextEdit>(&editor, "CheckSQLMemo");
    // The builder: a criterion picked for a field of PQTH, then OK or Cancel.
    auto pick = [&](QDialog &d, const QString &criterion) {
        // Adds the table first, because the field is then picked from FieldsList, and the
        // criterion goes into row 0 of the grid, where the first added field stands.
        auto *model = control<QListWidget>(&d, "TablesList");
        model->setCurrentItem(model->findItems("PQTH", Qt::MatchExactly).value(0));
        control<QPushButton>(&d, "AddTableBtn")->click();
        auto *fields = control<QListWidget>(&d, "FieldsList");
        fields->setCurrentItem(fields->findItems("P_DXCC", Qt::MatchExactly).value(0));
        control<QPushButton>(&d, "AddFieldBtn")->click();
        control<QTableWidget>(&d, "ValuesGrid")->item(0, TQueryDialog::CriteriaColumn)->setText(criterion);
    };
    QString title;
    // The callback runs while the Create click is still waiting on the modal dialog. The title is
    // copied out here because the dialog is not at hand after the click.
    onModal = [&](QDialog &d) {
        title = d.windowTitle();
        pick(d, "F");
        control<QPushButton>(&d, "CancelBtn")->click();
        return d.result();
    };
    control<QPushButton>(&editor, "CreateBtn")->click();
    EXPECT_EQ(title, "Query for Statistic");
    EXPECT_EQ(editor.State(), TStatEingabe::TState::Browse); // Cancel changes nothing
    EXPECT_TRUE(checkSQL->toPlainText().isEmpty());

    onModal = [&](QDialog &d) {
        pick(d, "DL");
        control<QPushButton>(&d, "OKBtn")->click();
        return d.result();
    };
    control<QPushButton>(&editor, "CreateBtn")->click();
    // OK in the builder only puts the query into the editor as a pending change. The table has it
    // after Save.
    EXPECT_EQ(editor.State(), TStatEingabe::TState::Edit);
    ASSERT_TRUE(editor.Save());
    const QString check = Def(1, "CHECKSQL");
    EXPECT_EQ(check, "SELECT PQTH.P_DXCC\nFROM PQTH\nWHERE PQTH.P_DXCC = 'DL'");
    // The statistic reads it: a simple check of one condition, and the base table of the DL QSO only.
    const TCheckSQLForms forms = RewriteCheckSQL(check, false);
    EXPECT_EQ(forms.SimpleCheck, "P_DXCC;=;6;DL;");
    control<QPushButton>(&editor, "ShowBtn")->click();
    auto *result = control<QTableWidget>(&editor, "ResultGrid");
    // Two QSOs were added, for DL and F, so a single row shows that the condition is applied.
    ASSERT_EQ(result->rowCount(), 1);
    EXPECT_EQ(result->item(0, 0)->text(), "DL");
    // Besides the SQL, Save stores the builder's own description of the query. It keeps the
    // criterion as entered, which lets the builder be opened again with its fields filled.
    const QString source = Def(1, "REPORTSRC");
    EXPECT_TRUE(source.startsWith("object spqQuery: TspqPowerQuery")) << source.toStdString();
    EXPECT_TRUE(source.contains("Filter = 'DL'")) << source.toStdString();

    // The builder opens on the template again; an edit there replaces the check.
    QString shown;
    onModal = [&](QDialog &d) {
        // Read before the next line overwrites the cell, so shown is what the builder restored
        // from the template.
        shown = control<QTableWidget>(&d, "ValuesGrid")->item(0, TQueryDialog::CriteriaColumn)->text();
        control<QTableWidget>(&d, "ValuesGrid")->item(0, TQueryDialog::CriteriaColumn)->setText("Like D*");
        control<QPushButton>(&d, "OKBtn")->click();
        return d.result();
    };
    control<QPushButton>(&editor, "CreateBtn")->click();
    EXPECT_EQ(shown, "DL");
    ASSERT_TRUE(editor.Save());
    // The criterion was entered without quotes and with a star: Like D* is stored as Like 'D%'.
    EXPECT_EQ(Def(1, "CHECKSQL"), "SELECT PQTH.P_DXCC\nFROM PQTH\nWHERE PQTH.P_DXCC Like 'D%'");

    control<QTabWidget>(&editor, "PageControl")->setCurrentIndex(1);
    editor.resize(900, 640);
    const QString folder = QStringLiteral(TNK_TEST_BINARY_DIR) + "/stats";
    QDir().mkpath(folder);
    const QString png = folder + "/stat_definition_page.png";
    // The page is rendered to an image that can be looked at. The size limit only rules out an
    // empty or nearly empty file.
    EXPECT_TRUE(editor.grab().save(png));
    EXPECT_GT(QFileInfo(png).size(), 1000);
}

TEST_F(StatUpkeepWindows, ExportAndImportDialogsCarryADefinitionAcross)
{
    AddStat({1000001, "DXCC", "P_DXCC", "PQTH", ""});
    TStatExportdlg exporter;
    auto *grid = control<QTableWidget>(&exporter, "StatGrid");
    ASSERT_EQ(grid->rowCount(), 1);
    // Making a cell current is what fills the name and the proposed file name, so this comes
    // before those fields are read.
    grid->setCurrentCell(0, 1);
    EXPECT_EQ(control<QLineEdit>(&exporter, "StatName")->text(), "DXCC");
    auto *file = control<QLineEdit>(&exporter, "FileEdit");
    // The first proposal lies in the program folder, not beside it.
    EXPECT_EQ(file->text(), QDir(ProgramDirectory()).filePath("DXCC.INS"));
    file->setText(home->file("OUT"));
    // setText does not count as finished input, so the handler is called directly. It adds the
    // extension, turning OUT into OUT.INS.
    exporter.FileNameChanged();
    EXPECT_EQ(file->text(), home->file("OUT.INS"));
    control<QPushButton>(&exporter, "ExportBtn")->click();
    ASSERT_TRUE(QFileInfo::exists(home->file("OUT.INS")));

    TStatImportDialog importer;
    importer.SetFolder(home->file(""));
    auto *files = control<QListWidget>(&importer, "FileList");
    ASSERT_EQ(files->count(), 1);
    files->setCurrentRow(0);
    EXPECT_EQ(control<QLineEdit>(&importer, "StatName")->text(), "DXCC");
    control<QLineEdit>(&importer, "StatName")->setText("My DXCC");
    control<QPushButton>(&importer, "ImportBtn")->click();
    // The import makes a private definition with the first free number, 1, although the exported
    // one was standard number 1000001. The name is stored in capitals.
    EXPECT_EQ(Def(1, "NAME"), "MY DXCC");
}

// Return in a field of the exchange dialogs takes what was typed and presses no button (a search
// button would open a file dialog); Return on a row of the conflicts window moves nothing. The
// buttons still act when clicked.
TEST_F(StatUpkeepWindows, ReturnInTheFieldsPressesNoButtonOfTheExchangeAndConflictsWindows)
{
    using tnk::test::KeyClick;
    // Clicks as the mouse gives them, the focus moving with them.
    const auto MouseClick = [](QWidget *target, const QPoint &at) {
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, at);
    };
    using tnk::test::TypeInto;
    AddStat({1000001, "DXCC", "P_DXCC", "PQTH", ""});
    AddStat({5, "Mine", "P_DIPL_2", "PQTH", ""});
    ReloadSTCheckStatList(MainConnection());

    TStatExportdlg exporter;
    exporter.show();
    auto *grid = control<QTableWidget>(&exporter, "StatGrid");
    ASSERT_EQ(grid->rowCount(), 1);
    MouseClick(grid->viewport(), grid->visualItemRect(grid->item(0, 1)).center());
    auto *file = control<QLineEdit>(&exporter, "FileEdit");
    // The spies are attached before any key is sent, so a button pressed by Return would be
    // counted even if its action had no visible effect.
    QSignalSpy fileSearch(control<QPushButton>(&exporter, "FileSearch"), &QPushButton::clicked);
    QSignalSpy exported(control<QPushButton>(&exporter, "ExportBtn"), &QPushButton::clicked);
    // The path must replace the proposal already in the field: the text expected after Return is
    // this path alone with .INS added.
    TypeInto(file, QStringLiteral("\x01") + home->file("OUT"));
    KeyClick(file, Qt::Key_Return);
    EXPECT_EQ(fileSearch.count(), 0);
    EXPECT_EQ(exported.count(), 0);
    EXPECT_EQ(file->text(), home->file("OUT.INS"));
    EXPECT_TRUE(exporter.isVisible());
    auto *exportButton = control<QPushButton>(&exporter, "ExportBtn");
    // The same button is now clicked for real. This shows that the silence before came from the
    // handling of Return and not from a dead button, and it creates the file that the import
    // needs.
    MouseClick(exportButton, exportButton->rect().center());
    ASSERT_TRUE(QFileInfo::exists(home->file("OUT.INS")));

    TStatImportDialog importer;
    importer.show();
    QSignalSpy infoSearch(control<QPushButton>(&importer, "InfoSearch"), &QPushButton::clicked);
    QSignalSpy imported(control<QPushButton>(&importer, "ImportBtn"), &QPushButton::clicked);
    auto *folder = control<QLineEdit>(&importer, "FolderEdit");
    TypeInto(folder, QStringLiteral("\x01") + QFileInfo(home->file("OUT.INS")).path());
    KeyClick(folder, Qt::Key_Return);
    auto *files = control<QListWidget>(&importer, "FileList");
    ASSERT_EQ(files->count(), 1) << "the folder typed is listed";
    MouseClick(files->viewport(), files->visualItemRect(files->item(0)).center());
    auto *name = control<QLineEdit>(&importer, "StatName");
    TypeInto(name, QStringLiteral("\x01My DXCC"));
    KeyClick(name, Qt::Key_Return);
    EXPECT_EQ(infoSearch.count(), 0);
    EXPECT_EQ(imported.count(), 0);
    EXPECT_TRUE(importer.isVisible());
    // The count of clicks alone would miss an import started by another route, so the table is
    // checked as well.
    EXPECT_EQ(Scalar("SELECT Count(*) FROM PRIV_STAT WHERE NAME = 'MY DXCC'").toInt(), 0);
    auto *importButton = control<QPushButton>(&importer, "ImportBtn");
    MouseClick(importButton, importButton->rect().center());
    EXPECT_EQ(Scalar("SELECT Count(*) FROM PRIV_STAT WHERE NAME = 'MY DXCC'").toInt(), 1);

    TStatConflicts window;
    window.show();
    auto *tree = control<QTreeWidget>(&window, "StatTree");
    QTreeWidgetItem *mine = nullptr;
    // The import above has added another private definition, so the row is sought by name and not
    // by a fixed position.
    for (int i = 0; i < tree->topLevelItem(0)->childCount(); ++i)
        if (tree->topLevelItem(0)->child(i)->text(0) == "Mine")
            mine = tree->topLevelItem(0)->child(i);
    ASSERT_NE(mine, nullptr);
    MouseClick(tree->viewport(), tree->visualItemRect(mine).center());
    // Return has to arrive with the row selected, otherwise the unchanged field below would prove
    // nothing.
    ASSERT_EQ(tree->currentItem(), mine);
    KeyClick(tree->viewport(), Qt::Key_Return);
    EXPECT_EQ(Def(5, "FIELD"), "P_DIPL_2") << "Return moved the keys";
    EXPECT_TRUE(window.isVisible());
    auto *change = control<QPushButton>(&window, "ChangeFieldBtn");
    MouseClick(change, change->rect().center());
    // The click moves the field that Return left alone, from P_DIPL_2 to the proposed P_DIPL_12.
    EXPECT_EQ(Def(5, "FIELD"), "P_DIPL_12");
}

} // namespace
