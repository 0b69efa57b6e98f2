/*
 * Plays the operator in the query dialog: the tests find its widgets by name, edit them, and check
 * the statement, the message boxes, the saved file and the rows that come out. Two tests go the
 * whole way, from a grid window's ChangeDefBtn through the onModal hook, where the edits are made
 * while the dialog is open, back to the window's reloaded columns. The other two build the dialog
 * directly on a definition, which needs no grid window. The fixture sets process-wide hooks and
 * data, so its TearDown puts them back for the next test.
 */
#include "core/base/dialog_hooks.h"
#include "core/base/program_environment.h"
#include "core/base/settings_file.h"
#include "core/fixtures/log_db_fixture.h"
#include "core/seams/logview_seam.h"
#include "core/seams/not_available.h"
#include "logview/grid_loading.h"
#include "logview/query_model.h"
#include "logview/report_run.h"
#include "logview/ui/grid_log_window.h"
#include "logview/ui/logview_services.h"
#include "logview/ui/query_dialog.h"
#include "platform/grid/widgets/db_grid.h"
#include "support/widget_probe.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace tnk::logview;
using tnk::test::control;

namespace {

class QueryDialogTest : public tnk::test::DataModuleTest {
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        ResetTNKDataModel();
        RegisterLogviewServices(); // the program's own query dialog behind "Def"
        OpenFixtureLog();
        QDir().mkpath(ProgramDir() + "Reports");
        QDir().mkpath(ProgramDir() + "Queries");
        // Band ids: 3 40m, 5 20m.
        AddQSO(1, "DL1AA", 5, "01/10/2020");
        // The dates follow neither the numbers nor the calls. Of the three 20m QSOs, descending
        // date gives KA2Y, 9A1X, DL1AA, while descending call gives KA2Y, DL1AA, 9A1X, so the
        // order the first test expects can only come from the sort by call.
        AddQSO(2, "K1ABC", 3, "01/12/2020");
        AddQSO(3, "9A1X", 5, "01/11/2020");
        AddQSO(4, "KA2Y", 5, "01/13/2020");
        // Jet's & joins text and number, giving Op1 to Op4, so that the Operator column tells
        // which QSO a row came from.
        Exec("UPDATE LOGBOOK SET L_OPERATOR = 'Op' & L_QSONR");
    }
    // The windows go first, while the log and the hooks they were opened with are still there; the
    // base class takes the log down last. Deleting a QPointer's null is harmless, so a test may
    // leave either window unopened.
    void TearDown() override
    {
        delete window.data();
        delete second.data();
        ResetSeams();
        ResetGridLoadingHooks();
        QueryParamsPrompt() = nullptr;
        DialogPresenter().ChooseFileName = nullptr;
        ResetTNKDataModel();
        DataModuleTest::TearDown();
    }
    void AddQSO(int nr, const QString &call, int band, const QString &day)
    {
        // Jet reads a date between # marks month first, and a time is kept on 12/30/1899, its day
        // zero. The call goes between the quotes as it is, so it must not contain an apostrophe.
        Exec(QString("INSERT INTO LOGBOOK (L_QSONR, L_CALL, L_CALLID, L_CONDID, L_BANDID, L_MODEID, L_DATE, "
                     "L_TIME) VALUES (%1, '%2', 1, 0, %3, 1, #%4#, #12/30/1899 10:00#)")
                 .arg(nr)
                 .arg(call)
                 .arg(band)
                 .arg(day));
    }
    // The caller has to store the result in window or second, since TearDown deletes just those
    // two.
    TGridLogWindow *Open(const QString &name)
    {
        TGridLogWindow *w = OpenGridLogWindow(name);
        QCoreApplication::processEvents(); // the deferred initialisation
        return w;
    }
    // Lists a field's values from the top downwards, in the order the grid shows them. FetchAll
    // comes before the walk so that the list does not depend on how many rows the grid has loaded
    // so far.
    static QStringList Column(TGridLogWindow *w, const QString &field)
    {
        QStringList out;
        tnk::grid::TGridModel &g = w->Grid();
        const int c = g.FindColumnByField(field);
        EXPECT_GE(c, 0) << field.toStdString();
        w->TabQuery().FetchAll();
        for (const auto &n : g.TopNodes())
            out << g.NodeValue(n.get(), c).toString();
        return out;
    }
    // The values grid's row of a value.
    static int RowOf(QTableWidget *values, const QString &name)
    {
        for (int r = 0; r < values->rowCount(); ++r)
            if (values->item(r, TQueryDialog::NameColumn)->text().compare(name, Qt::CaseInsensitive) == 0)
                return r;
        // ASSERT macros return without a value and so cannot stand in a function that returns int;
        // the failure is recorded here and -1 returned.
        ADD_FAILURE() << name.toStdString();
        return -1;
    }
    // Qt emits activated only when the user picks an entry, not for setCurrentIndex, so it is
    // emitted by hand for code that listens to it.
    static void Choose(QComboBox *box, const QString &text)
    {
        box->setCurrentIndex(box->findText(text));
        emit box->activated(box->currentIndex());
    }
    // A failed ASSERT leaves only this helper; the calling test goes on with the old selection.
    static void Select(QListWidget *list, const QString &text)
    {
        const QList<QListWidgetItem *> found = list->findItems(text, Qt::MatchExactly);
        ASSERT_FALSE(found.isEmpty()) << text.toStdString();
        list->setCurrentItem(found.first());
    }
    // What the operator does in the dialog of a plain view: only 20m, the newest call first by name
    // descending, the worked operator's name as a further column.
    static void EditTo20mByCall(QDialog &d)
    {
        auto *values = control<QTableWidget>(&d, "ValuesGrid");
        // The criterion is the band's name as the operator knows it, not the id 5 stored in
        // L_BANDID.
        values->item(RowOf(values, "BAND"), TQueryDialog::CriteriaColumn)->setText("20m");
        // Each sort box carries its row in its name, so with L_CALL in row 2 it is SortBox2;
        // looking the row up keeps this independent of the column order.
        const QByteArray sortBox = QString("SortBox%1").arg(RowOf(values, "L_CALL")).toLatin1();
        Choose(control<QComboBox>(values, sortBox.constData()), "Absteigend");
        Select(control<QListWidget>(&d, "QueryTablesList"), "QSO");
        Select(control<QListWidget>(&d, "FieldsList"), "Operator");
        control<QPushButton>(&d, "AddFieldBtn")->click();
    }

    QPointer<TGridLogWindow> window, second;
};

TEST_F(QueryDialogTest, DefChangesSelectionOrderAndColumnsAndSaveAsKeepsThem)
{
    window = Open("MyView");
    ASSERT_EQ(Column(window, "L_CALL").size(), 4);
    const QString saved = ProgramDir() + "Queries/Only 20m.spq";
    QString chooserTitle, statement;
    DialogPresenter().ChooseFileName = [&](QWidget *, const QString &, const QString &filter, bool forSaving,
                                           const QString &title, const QString &folder, const QString &) {
        EXPECT_TRUE(forSaving);
        EXPECT_EQ(filter, "Query (*.spq)|*.spq|All Files (*.*)|*.*");
        EXPECT_EQ(folder, ProgramDir() + "Queries");
        chooserTitle = title;
        return saved;
    };
    // Must be set before the click on ChangeDefBtn, which returns only after the dialog has ended.
    // The statement is copied here because the dialog's widgets are not there to be read
    // afterwards.
    onModal = [&](QDialog &d) {
        EXPECT_EQ(d.objectName(), "QueryDialog");
        EditTo20mByCall(d);
        statement = control<QPlainTextEdit>(&d, "SQLText")->toPlainText();
        control<QPushButton>(&d, "SaveAsBtn")->click();
        control<QPushButton>(&d, "OKBtn")->click();
        return d.result();
    };
    control<QToolButton>(window, "ChangeDefBtn")->click();
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join("\n").toStdString();
    EXPECT_TRUE(statement.contains("= \"20m\"")) << statement.toStdString();
    EXPECT_EQ(chooserTitle, "Query Save As");
    // K1ABC, the only 40m QSO, is gone, and the operators Op4, Op1, Op3 show that whole rows were
    // sorted and not just the calls.
    EXPECT_EQ(Column(window, "L_CALL"), (QStringList{"KA2Y", "DL1AA", "9A1X"}));
    EXPECT_EQ(Column(window, "Operator"), (QStringList{"Op4", "Op1", "Op3"}));
    EXPECT_EQ(window->GetFileName(), saved);

    // The saved query opens in another view with the same rows, columns and order.
    ASSERT_TRUE(QFile::exists(saved));
    // The view takes its query file from this setting when it opens, so it has to be written
    // before Open.
    SettingsIni().WriteString("Other", "File_Name", saved);
    second = Open("Other");
    EXPECT_EQ(Column(second, "L_CALL"), (QStringList{"KA2Y", "DL1AA", "9A1X"}));
    EXPECT_EQ(Column(second, "Operator"), (QStringList{"Op4", "Op1", "Op3"}));

    // Cancelling leaves the view's definition as it was.
    onModal = [&](QDialog &d) {
        // A criterion no band meets: had Cancel taken it over, the view would not keep its three
        // rows.
        control<QTableWidget>(&d, "ValuesGrid")->item(0, TQueryDialog::CriteriaColumn)->setText("999");
        control<QPushButton>(&d, "CancelBtn")->click();
        return d.result();
    };
    control<QToolButton>(second, "ChangeDefBtn")->click();
    EXPECT_EQ(Column(second, "L_CALL").size(), 3);
}

TEST_F(QueryDialogTest, AParameterCriterionAsksItsValueAtEveryRun)
{
    window = Open("MyView");
    QStringList asked;
    // The prompt is given the parameter names and fills in the values under the same names; true
    // lets the run go on.
    QueryParamsPrompt() = [&](const QStringList &names, QVariantMap &values) {
        asked << names;
        values["Band"] = "40m";
        return true;
    };
    int previewRows = -1;
    onModal = [&](QDialog &d) {
        auto *values = control<QTableWidget>(&d, "ValuesGrid");
        values->item(RowOf(values, "BAND"), TQueryDialog::CriteriaColumn)->setText(":Band");
        // The statement shown keeps the parameter and not its value, which is asked for only when
        // the query runs.
        EXPECT_FALSE(control<QPlainTextEdit>(&d, "SQLText")->toPlainText().contains("40m"));
        control<QPushButton>(&d, "PreviewBtn")->click();
        auto *preview = control<tnk::grid::TTKDBGrid>(&d, "PreviewGrid");
        previewRows = preview->model()->rowCount();
        control<QPushButton>(&d, "OKBtn")->click();
        return d.result();
    };
    control<QToolButton>(window, "ChangeDefBtn")->click();
    // One row, because K1ABC is the only QSO on 40m.
    EXPECT_EQ(previewRows, 1);
    EXPECT_EQ(asked, (QStringList{"Band", "Band"})); // the preview, then the view
    EXPECT_EQ(Column(window, "L_CALL"), QStringList{"K1ABC"});
}

TEST_F(QueryDialogTest, AQueryThatGivesNoStatementStaysInTheDialog)
{
    TsrwReport definition;
    definition.Kind = 0;
    definition.Query.Tables = {{"QSO", "QSO"}};
    TQueryDialog dialog(definition, MainConnection().Jet());
    Select(control<QListWidget>(&dialog, "QueryTablesList"), "QSO");
    Select(control<QListWidget>(&dialog, "FieldsList"), "Call");
    control<QPushButton>(&dialog, "AddFieldBtn")->click();
    auto *values = control<QTableWidget>(&dialog, "ValuesGrid");
    // Row 0 is used below without a further check, so the test stops here if the field was not
    // added.
    ASSERT_EQ(values->rowCount(), 1);
    // A range without its upper end cannot become a statement. OK then reports it and leaves the
    // dialog open, so the same dialog can be corrected and accepted further down.
    values->item(0, TQueryDialog::CriteriaColumn)->setText("Between 1");
    control<QPushButton>(&dialog, "OKBtn")->click();
    EXPECT_EQ(boxTexts(), QStringList{"Error: \"1\" is not a range"});
    EXPECT_TRUE(definition.Query.Values.empty()); // nothing taken over
    values->item(0, TQueryDialog::CriteriaColumn)->setText("Between 1 and 2");
    control<QPushButton>(&dialog, "OKBtn")->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(definition.Query.Values.size(), 1u);
    EXPECT_EQ(definition.Query.Values[0].Filters[0].Operator, "spqFilterBetween");
}

TEST_F(QueryDialogTest, TablesAreAddedJoinedAndTheDialogIsDrawn)
{
    TsrwReport definition;
    definition.Kind = 0;
    TQueryDialog dialog(definition, MainConnection().Jet());
    auto *model = control<QListWidget>(&dialog, "TablesList");
    for (const char *table : {"Logbook", "Callbook", "Bands"}) {
        Select(model, table);
        control<QPushButton>(&dialog, "AddTableBtn")->click();
    }
    auto *joins = control<QListWidget>(&dialog, "JoinsList");
    // Three tables need two joins, and the dialog has made both from its model without the test
    // asking for one.
    ASSERT_EQ(joins->count(), 2);
    EXPECT_EQ(joins->item(0)->text(), "Logbook.L_CALLID = Callbook.C_CALLID");
    for (const auto &[table, field] :
         {std::pair{"Logbook", "L_CALL"}, {"Bands", "BAND"}, {"Callbook", "C_OP_NAME"}}) {
        Select(control<QListWidget>(&dialog, "QueryTablesList"), table);
        auto *fields = control<QListWidget>(&dialog, "FieldsList");
        Select(fields, field);
        // Set before the field is added: the statement checked below still says L_CALL and BAND,
        // so the field's name must not be taken from the text shown.
        fields->currentItem()->setText("Übersetzt"); // what the window's translation may show
        control<QPushButton>(&dialog, "AddFieldBtn")->click();
    }
    EXPECT_TRUE(control<QPlainTextEdit>(&dialog, "SQLText")
                    ->toPlainText()
                    .startsWith("SELECT [Logbook].[L_CALL] AS [L_CALL], [Bands].[BAND] AS [BAND]"));
    // A join of one's own: the QSO's manager to the manager's call-book row, in place of the one the
    // model makes for a second call book.
    Select(model, "Callbook");
    control<QPushButton>(&dialog, "AddTableBtn")->click();
    ASSERT_EQ(joins->count(), 3);
    EXPECT_EQ(joins->item(2)->text(), "Logbook.L_CALLID = Callbook_1.C_CALLID");
    // The join made for Callbook_1 is removed first, so that the second call book hangs on the
    // manager alone.
    joins->setCurrentRow(2);
    control<QPushButton>(&dialog, "RemoveJoinBtn")->click();
    control<QComboBox>(&dialog, "JoinLeftBox")->setCurrentText("Logbook.L_QSL_MGR");
    control<QComboBox>(&dialog, "JoinRightBox")->setCurrentText("Callbook_1.C_CALL");
    // Entry 1 is the left join, as the "(left)" in the list and the LEFT JOIN in the statement
    // confirm.
    control<QComboBox>(&dialog, "JoinTypeBox")->setCurrentIndex(1);
    control<QPushButton>(&dialog, "AddJoinBtn")->click();
    EXPECT_EQ(joins->item(joins->count() - 1)->text(), "Logbook.L_QSL_MGR = Callbook_1.C_CALL (left)");
    EXPECT_TRUE(control<QPlainTextEdit>(&dialog, "SQLText")->toPlainText().contains("LEFT JOIN"));

    dialog.resize(900, 640);
    dialog.show();
    QCoreApplication::processEvents();
    const QImage shot = dialog.grab().toImage();
    // A null image or a failed save ends the test here, since the size check below would have no
    // file to measure.
    ASSERT_FALSE(shot.isNull());
    const QString folder = QStringLiteral(TNK_TEST_BINARY_DIR) + "/logview";
    QDir().mkpath(folder);
    const QString file = folder + "/query_dialog.png";
    ASSERT_TRUE(shot.save(file));
    EXPECT_GT(QFileInfo(file).size(), 1000);
}

} // namespace
