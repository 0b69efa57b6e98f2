#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "core/widgets/base_controls.h"
#include "qso/qso_entry_fixture.h"
#include "qso/ui/qso_edit.h"
#include "qso/ui/qso_round_window.h"
#include "qso/ui/qso_services.h"
#include "support/widget_probe.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <gtest/gtest.h>

using tnk::test::control;

namespace {

class RoundWindowTest : public QsoEntryTest {
protected:
    void SetUp() override
    {
        QsoEntryTest::SetUp();
        const char *const calls[][2] = {
            {"DL1AA", "Anna"}, {"DL2BB", "Bernd"}, {"DK3CC", "Carl"}, {"ON4DD", "Dirk"}};
        for (int i = 0; i < 4; ++i)
            MainConnection().Execute(
                "INSERT INTO CALLBOOK (C_CALLID, C_CALL, C_OP_NAME) VALUES (:id, :c, :n)",
                {{"id", i + 1}, {"c", calls[i][0]}, {"n", calls[i][1]}});
        // Input boxes get the next typed name; the member picker runs its steps.
        onModal = [this](QDialog &d) {
            if (auto *input = qobject_cast<QInputDialog *>(&d)) {
                if (typedNames.isEmpty())
                    return int(QDialog::Rejected);
                input->setTextValue(typedNames.takeFirst());
                return int(QDialog::Accepted);
            }
            if (auto *picker = qobject_cast<TSelectCallDlg *>(&d)) {
                if (pick)
                    pick(*picker);
                return int(QDialog::Accepted);
            }
            return int(QDialog::Rejected);
        };
    }
    void TearDown() override
    {
        delete RoundWindow();
        delete QSOEditWindow();
        QsoEntryTest::TearDown();
    }
    void Trigger(QWidget *window, const char *action) { control<QAction>(window, action)->trigger(); }
    QStringList Column(TTKStringGrid *grid, int column)
    {
        QStringList cells;
        for (int row = 0; row < grid->rowCount(); ++row)
            cells.append(grid->Cell(row, column));
        return cells;
    }

    QStringList typedNames;
    std::function<void(TSelectCallDlg &)> pick;
};

TEST_F(RoundWindowTest, ANetIsRunFromTheRoundWindow)
{
    ShowQSORoundWindow();
    TRoundQSO *window = RoundWindow();
    ASSERT_NE(window, nullptr);
    ShowQSORoundWindow();
    EXPECT_EQ(RoundWindow(), window);

    // Round names: a name differing only in case is refused.
    typedNames = {"Sonntagsrunde 80m", "SONNTAGSRUNDE 80M"};
    Trigger(window, "NewRound");
    Trigger(window, "NewRound");
    EXPECT_EQ(
        boxTexts(),
        QStringList{TranslateText("The QSO Round %s exists already").replace("%s", "SONNTAGSRUNDE 80M")});
    auto *rounds = control<QComboBox>(window, "RoundBox");
    EXPECT_EQ(rounds->count(), 1);
    EXPECT_EQ(rounds->currentText(), "Sonntagsrunde 80m");
    EXPECT_EQ(window->windowTitle(), TranslateText("QSO Round") + ": Sonntagsrunde 80m");

    // The picker searches as the call is typed and adds the current row.
    QStringList found;
    pick = [&found](TSelectCallDlg &picker) {
        auto *search = control<QLineEdit>(&picker, "SearchEdit");
        for (const char *text : {"dl2", "dk", "dl", "ON4", "ZZ"}) {
            search->setText(text);
            found.append(picker.Calls().FieldByName("c_Call").AsString());
        }
        for (const char *text : {"on", "dl1", "dk3"}) {
            search->setText(text);
            control<QPushButton>(&picker, "AddBtn")->click();
        }
        control<QPushButton>(&picker, "AddBtn")->click(); // once only
    };
    Trigger(window, "AddCall");
    EXPECT_EQ(found, (QStringList{"DL2BB", "DK3CC", "DL1AA", "ON4DD", "ON4DD"}));
    auto *members = control<TTKStringGrid>(window, "MemberGrid");
    EXPECT_EQ(Column(members, 2), (QStringList{"ON4DD", "DL1AA", "DK3CC"}));
    EXPECT_EQ(Column(members, 1), (QStringList{"Off", "Off", "Off"}));

    // Each member joins the net; its turn opens a QSO of its call in the entry window.
    auto *active = control<TTKStringGrid>(window, "ActiveGrid");
    for (int row = 0; row < 3; ++row) {
        members->setCurrentCell(row, 2);
        Trigger(window, "JoinAct");
        ASSERT_NE(QSOEditWindow(), nullptr);
        EXPECT_EQ(QSOEditWindow()->Entry().LogBook().FieldByName("L_CALL").AsString(), members->Cell(row, 2));
    }
    EXPECT_EQ(Column(active, 1), (QStringList{"ON4DD", "DL1AA", "DK3CC"}));
    EXPECT_EQ(Column(active, 2), (QStringList{"Dirk", "Anna", "Carl"}));
    EXPECT_EQ(Column(members, 1), (QStringList{"On", "On", "On"}));
    EXPECT_EQ(active->currentRow(), 2);

    // NEXT after the last station gives the turn to the first; Previous from the first to the last.
    Trigger(window, "NextStatAct");
    EXPECT_EQ(active->currentRow(), 0);
    EXPECT_EQ(QSOEditWindow()->Entry().LogBook().FieldByName("L_CALL").AsString(), "ON4DD");
    Trigger(window, "PrevStatAct");
    EXPECT_EQ(active->currentRow(), 2);
    EXPECT_EQ(QSOEditWindow()->Entry().LogBook().FieldByName("L_CALL").AsString(), "DK3CC");

    // Saving the members under a new name offers to create that round.
    typedNames = {"Abendrunde"};
    answers = {TMsgBox::Yes};
    Trigger(window, "SaveAction");
    EXPECT_EQ(
        Int("SELECT COUNT(*) FROM RNDQSO, RNDNAME WHERE R_RNDID = R_RoundNameID AND R_NAME = 'Abendrunde'"),
        3);
    EXPECT_EQ(rounds->currentText(), "Abendrunde");

    window->resize(760, 300);
    const QString folder = QStringLiteral(TNK_TEST_BINARY_DIR) + "/qso";
    QDir().mkpath(folder);
    const QString png = folder + "/qso_round_net.png";
    EXPECT_TRUE(window->grab().save(png));
    EXPECT_GT(QFileInfo(png).size(), 1000);

    // Deleting the only member of a round leaves no member row behind.
    members->setCurrentCell(0, 2);
    Trigger(window, "DelAction");
    Trigger(window, "DelAction");
    Trigger(window, "DelAction");
    EXPECT_EQ(Column(members, 2), QStringList{QString()});
    Trigger(window, "DelAllAct");
    EXPECT_EQ(Column(active, 1), QStringList{QString()});
}

TEST_F(RoundWindowTest, AQSOSavedFromTheEntryJoinsTheNet)
{
    RegisterQsoServices(); // the round window follows saved QSOs through the registered notice
    ShowQSORoundWindow();
    TRoundQSO *window = RoundWindow();
    ASSERT_TRUE(OpenQSOEntryWindow(QString()));
    TQSOEdit *entry = QSOEditWindow();
    TQSOEntry &e = entry->Entry();
    e.EditLogBook();
    e.LogBook().FieldByName("L_CALL").SetValue("DL2BB");
    QCoreApplication::processEvents();
    e.LogBook().FieldByName("L_QRG").SetValue(14025);
    Trigger(entry, "AddToRoundAct");
    QCoreApplication::processEvents();
    const qint32 saved = Scalar("SELECT MAX(L_QSONR) FROM LOGBOOK WHERE L_CALL = 'DL2BB'").toInt();
    ASSERT_GT(saved, 0) << boxTexts().join(" | ").toStdString();
    auto *active = control<TTKStringGrid>(window, "ActiveGrid");
    EXPECT_EQ(active->Cell(0, 1), "DL2BB");
    EXPECT_EQ(active->CellObject(0, 2).toInt(), saved);
    EXPECT_FALSE(active->Cell(0, 3).isEmpty()) << active->Cell(0, 4).toStdString();
}

TEST_F(RoundWindowTest, AStationIsDraggedToItsPlaceInTheNet)
{
    ShowQSORoundWindow();
    TRoundQSO *window = RoundWindow();
    ASSERT_NE(window, nullptr);
    auto *members = control<TTKStringGrid>(window, "MemberGrid");
    auto *active = control<TTKStringGrid>(window, "ActiveGrid");
    const char *const calls[] = {"DL1AA", "DL2BB", "DK3CC"};
    for (int i = 0; i < 3; ++i) {
        window->Round().AddMember(i + 1, calls[i], QString());
        members->setCurrentCell(i, 2);
        Trigger(window, "JoinAct");
    }
    ASSERT_EQ(Column(active, 1), (QStringList{"DL1AA", "DL2BB", "DK3CC"}));
    EXPECT_EQ(active->dragDropMode(), QAbstractItemView::InternalMove);

    // What a drag of a row carries, dropped where the view puts it: the round's order follows, and the
    // turn stays with the station that has it.
    QAbstractItemModel *model = active->model();
    const auto drag = [model](int row) {
        return model->mimeData({model->index(row, 1), model->index(row, 2)});
    };
    active->setCurrentCell(1, 1); // DL2BB has the turn
    std::unique_ptr<QMimeData> last(drag(2));
    EXPECT_TRUE(model->dropMimeData(last.get(), Qt::MoveAction, 0, 0, QModelIndex()));
    EXPECT_EQ(Column(active, 1), (QStringList{"DK3CC", "DL1AA", "DL2BB"}));
    EXPECT_EQ(active->CellObject(0, 1).toInt(), 3);
    EXPECT_EQ(active->currentRow(), 2);
    Trigger(window, "NextStatAct");
    EXPECT_EQ(QSOEditWindow()->Entry().LogBook().FieldByName("L_CALL").AsString(), "DK3CC");

    std::unique_ptr<QMimeData> first(drag(0));
    EXPECT_TRUE(model->dropMimeData(first.get(), Qt::MoveAction, 3, 0, QModelIndex()));
    EXPECT_EQ(Column(active, 1), (QStringList{"DL1AA", "DL2BB", "DK3CC"}));
    // Only a move is taken; a copy would leave a station twice in the net.
    std::unique_ptr<QMimeData> copy(drag(0));
    EXPECT_FALSE(model->dropMimeData(copy.get(), Qt::CopyAction, 3, 0, QModelIndex()));
    EXPECT_EQ(Column(active, 1), (QStringList{"DL1AA", "DL2BB", "DK3CC"}));
}

} // namespace
