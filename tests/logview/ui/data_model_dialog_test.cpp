/*
 * Exercises the data model dialog on a small log in two ways: opened as a modal dialog through the
 * logview seam, and built directly to use its master and detail grids. The modal test works inside
 * the onModal hook, adds a database table to the model and checks afterwards that the model kept
 * it. The other picks a master and a detail table, shows both and clicks a master row to see the
 * detail follow. TNKDataModel() is shared between tests, so it is reset before and after each one.
 */
#include "core/db/data_module.h"
#include "core/fixtures/log_db_fixture.h"
#include "core/seams/logview_seam.h"
#include "core/seams/not_available.h"
#include "logview/query_model.h"
#include "logview/ui/data_model_dialog.h"
#include "logview/ui/logview_services.h"
#include "platform/grid/widgets/db_grid.h"
#include "support/widget_probe.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace tnk::logview;
using tnk::test::control;

namespace {

class DataModelDialogTest : public tnk::test::DataModuleTest {
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        ResetTNKDataModel();
        RegisterLogviewServices();
        OpenFixtureLog();
        // Call book ids 11 and 12 are what the two QSOs refer to in L_CALLID. The second QSO is
        // K1BB/P while its call book row is K1BB, so only a join by id, not by call, finds that
        // row.
        Exec("INSERT INTO CALLBOOK (C_CALLID, C_CALL, C_OP_NAME) VALUES (11, 'DL1AA', 'Anna')");
        Exec("INSERT INTO CALLBOOK (C_CALLID, C_CALL, C_OP_NAME) VALUES (12, 'K1BB', 'Bob')");
        Exec("INSERT INTO LOGBOOK (L_QSONR, L_CALL, L_CALLID, L_CONDID, L_BANDID, L_MODEID) "
             "VALUES (1, 'DL1AA', 11, 0, 1, 1)");
        Exec("INSERT INTO LOGBOOK (L_QSONR, L_CALL, L_CALLID, L_CONDID, L_BANDID, L_MODEID) "
             "VALUES (2, 'K1BB/P', 12, 0, 1, 1)");
        // Two fields, the second 20 characters long: the modal test expects both numbers in the
        // field list.
        Exec("CREATE TABLE AWD_EXTRA (XID INTEGER, XNAME TEXT(20))");
    }
    void TearDown() override
    {
        ResetSeams();
        ResetTNKDataModel();
        DataModuleTest::TearDown();
    }
    static QStringList Texts(const QListWidget *list)
    {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts << list->item(i)->text();
        return texts;
    }
    // A column's values as the grid shows them.
    static QStringList Shown(tnk::grid::TTKDBGrid *grid, const QString &field)
    {
        QStringList values;
        QAbstractItemModel *m = grid->model();
        int column = -1;
        for (int c = 0; c < m->columnCount(); ++c)
            if (m->headerData(c, Qt::Horizontal).toString().compare(field, Qt::CaseInsensitive) == 0)
                column = c;
        // An ASSERT cannot be used in a function that returns a value. If the column is missing,
        // the test is marked as failed and the loop goes on with invalid indexes, which give empty
        // texts.
        EXPECT_GE(column, 0) << field.toStdString();
        for (int r = 0; r < m->rowCount(); ++r)
            values << m->data(m->index(r, column)).toString();
        return values;
    }
};

TEST_F(DataModelDialogTest, MenuDialogListsTablesFieldsJoinsAndAddsADatabaseTable)
{
    bool shown = false;
    // Set before the dialog is opened, since the hook is called while ShowDataModelDialog runs.
    // The flag proves that it was called; otherwise the checks inside could be skipped without a
    // failure.
    onModal = [&](QDialog &d) {
        shown = true;
        EXPECT_EQ(d.objectName(), "DataModelDialog");
        auto *tables = control<QListWidget>(&d, "ModelTablesList");
        const QStringList names = Texts(tables);
        for (const char *table : {"Logbook", "Callbook", "Qso", "Bands", "Modes"})
            EXPECT_TRUE(names.contains(table)) << table;
        // Selecting a table fills the field list, so this has to come before the fields are read.
        tables->setCurrentRow(int(names.indexOf("Logbook")));
        auto *fields = control<QTreeWidget>(&d, "ModelFieldsList");
        QStringList fieldNames;
        for (int i = 0; i < fields->topLevelItemCount(); ++i)
            fieldNames << fields->topLevelItem(i)->text(0);
        EXPECT_TRUE(fieldNames.contains("L_CALL"));
        // Year is a computed field: its second column holds the expression over L_DATE.
        EXPECT_EQ(fields->findItems("Year", Qt::MatchExactly).value(0)->text(1), "$Year(L_DATE)");
        EXPECT_TRUE(Texts(control<QListWidget>(&d, "ModelJoinsList"))
                        .contains("Logbook.L_CALLID = Callbook.C_CALLID"));

        // A table of the log joins the model and is offered from then on.
        EXPECT_EQ(control<QComboBox>(&d, "DatabaseBox")->currentText(), "MTNKDB");
        auto *dbTables = control<QListWidget>(&d, "DbTablesList");
        const QList<QListWidgetItem *> extra = dbTables->findItems("AWD_EXTRA", Qt::MatchFixedString);
        EXPECT_FALSE(dbTables->findItems("LOGBOOK", Qt::MatchFixedString).isEmpty());
        EXPECT_FALSE(extra.isEmpty());
        if (!extra.isEmpty())
            dbTables->setCurrentItem(extra.first());
        control<QPushButton>(&d, "AddTableBtn")->click();
        // Adding the table also selects it, so the field list now shows its two fields instead of
        // those of Logbook.
        EXPECT_EQ(tables->currentItem() ? tables->currentItem()->text() : QString(), "AWD_EXTRA");
        EXPECT_EQ(fields->topLevelItemCount(), 2);
        EXPECT_EQ(fields->topLevelItem(1)->text(3), "20");
        control<QPushButton>(&d, "CloseBtn")->click();
        return d.result();
    };
    LogviewSeam().ShowDataModelDialog(); // what "Data Model" of the menu calls
    EXPECT_TRUE(shown);
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join("\n").toStdString();
    // Looked up after the dialog has closed: the table belongs to the shared model, not to the
    // dialog.
    ASSERT_NE(TNKDataModel().FindTable("AWD_EXTRA"), nullptr);
}

TEST_F(DataModelDialogTest, MasterDetailShowsAQSOWithItsCallBookRow)
{
    TDataModelDialog dialog;
    control<QComboBox>(&dialog, "MasterTableBox")->setCurrentText("Logbook");
    auto *detail = control<QComboBox>(&dialog, "DetailTableBox");
    // The entry names the detail table together with the join that links it to the master.
    // findText gives -1 if there is no such entry, and the ASSERT below then stops the test.
    detail->setCurrentIndex(detail->findText("Callbook (L_CALLID = C_CALLID)"));
    ASSERT_GE(detail->currentIndex(), 0);
    control<QPushButton>(&dialog, "ShowDetailBtn")->click();
    auto *masterGrid = control<tnk::grid::TTKDBGrid>(&dialog, "MasterGrid");
    auto *detailGrid = control<tnk::grid::TTKDBGrid>(&dialog, "DetailGrid");
    EXPECT_EQ(Shown(masterGrid, "L_CALL"), (QStringList{"DL1AA", "K1BB/P"}));
    // No row has been clicked yet: the detail starts at the first QSO, whose L_CALLID 11 leads to
    // Anna.
    EXPECT_EQ(Shown(detailGrid, "C_OP_NAME"), QStringList{"Anna"});
    // The operator clicks the second QSO: its station's row follows.
    dialog.show();
    // The click point comes from the row's rectangle in the view, so the dialog has to be shown
    // first. Row 1 is the second QSO.
    const QPoint at = masterGrid->visualRect(masterGrid->model()->index(1, 0)).center();
    const QPointF global = masterGrid->viewport()->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(masterGrid->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(masterGrid->viewport(), &release);
    EXPECT_EQ(Shown(detailGrid, "C_OP_NAME"), QStringList{"Bob"});
    // The call comes from the call book row with id 12, so it lacks the /P of the QSO.
    EXPECT_EQ(Shown(detailGrid, "C_CALL"), QStringList{"K1BB"});
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join("\n").toStdString();
}

} // namespace
