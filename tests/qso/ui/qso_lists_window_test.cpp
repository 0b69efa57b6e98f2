#include "core/base/text_patterns.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "core/widgets/memo_dialog.h"
#include "qso/qso_entry_fixture.h"
#include "qso/ui/qso_edit.h"

#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {

class QsoListsWindow : public QsoEntryTest {
protected:
    void TearDown() override
    {
        delete QSOEditWindow();
        QsoEntryTest::TearDown();
    }
    template <class W> W *Control(QWidget *window, const char *name)
    {
        W *control = window->findChild<W *>(name);
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    void Store(int nr, const QDate &date, int minutes, const char *note)
    {
        MainConnection().Execute(
            "INSERT INTO LOGBOOK (L_QSONR, L_CALLID, L_CALL, L_QTHID, L_CONDID, L_BANDID, L_MODEID, L_DATE, "
            "L_TIME, L_NOTE) VALUES (:nr, 0, :call, 0, 0, 5, 3, :d, :t, :note)",
            {{"nr", nr},
             {"call", QStringLiteral("DL%1AA").arg(nr)},
             {"d", QDateTime(date, QTime(0, 0))},
             {"t", QDateTime(QDate(1899, 12, 30), QTime(0, 0).addSecs(minutes * 60))},
             {"note", note}});
    }
    QStringList Calls(QTableView *grid)
    {
        QStringList calls;
        for (int row = 0; row < grid->model()->rowCount(); ++row)
            calls << grid->model()->index(row, 0).data().toString();
        return calls;
    }
};

TEST_F(QsoListsWindow, NewQSOListShowsTheRangeAndDeletesFromIt)
{
    Store(1, {2005, 2, 28}, 600, "");
    Store(2, {2005, 3, 1}, 60, "first of March");
    Store(3, {2005, 3, 31}, 1380, "");
    Store(4, {2005, 3, 15}, 720, "");
    ASSERT_TRUE(OpenQSOEntryWindow(QString()));
    TQSOEdit *window = QSOEditWindow();
    auto *from = Control<QDateEdit>(window, "NewQSOFrom");
    auto *to = Control<QDateEdit>(window, "NewQSOto");
    auto *grid = Control<QTableView>(window, "NewQSOGrid");
    Control<QTabWidget>(window, "NoteBook")->setCurrentIndex(7);
    from->setDate(QDate(2005, 3, 1));
    to->setDate(QDate(2005, 3, 31));
    emit to->editingFinished();
    EXPECT_EQ(Calls(grid), (QStringList{"DL3AA", "DL4AA", "DL2AA"}));
    EXPECT_EQ(Control<QLabel>(window, "NewQSONrRecsLab")->text(),
              FormatPattern(TranslateText("NROFSELREC"), {"3"}));

    // The note of the focused row, captioned with call and date.
    grid->setCurrentIndex(grid->model()->index(2, 0));
    QString noteCaption, noteText;
    onModal = [&](QDialog &d) {
        auto &memo = dynamic_cast<TMemoDlg &>(d);
        noteCaption = memo.windowTitle();
        noteText = memo.Memo()->toPlainText();
        return int(QDialog::Accepted);
    };
    Control<QPushButton>(window, "NewQSOShowNoteBtn")->click();
    EXPECT_TRUE(noteCaption.startsWith(TranslateText("MEMOVIEW") + " DL2AA / ")) << noteCaption.toStdString();
    EXPECT_EQ(noteText, "first of March");

    // Deleting the focused row refreshes the list and leaves the window in new mode.
    defaultAnswer = TMsgBox::Yes;
    grid->setCurrentIndex(grid->model()->index(1, 0));
    Control<QPushButton>(window, "NewQSODeleteBtn")->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(Calls(grid), (QStringList{"DL3AA", "DL2AA"}));
    EXPECT_TRUE(window->Entry().IsNewMode());
    EXPECT_EQ(Int("SELECT COUNT(*) FROM LOGBOOK WHERE L_QSONR = 4"), 0);

    // An empty list's buttons do nothing.
    from->setDate(QDate(2006, 1, 1));
    to->setDate(QDate(2006, 1, 1));
    emit from->editingFinished();
    ASSERT_EQ(grid->model()->rowCount(), 0);
    const int boxes = boxTexts().size();
    noteCaption.clear();
    for (const char *name : {"NewQSOsEditBtn", "NewQSODeleteBtn", "NewQSOShowNoteBtn"})
        Control<QPushButton>(window, name)->click();
    EXPECT_EQ(boxTexts().size(), boxes);
    EXPECT_TRUE(noteCaption.isEmpty());
    EXPECT_TRUE(window->Entry().IsNewMode());
}

} // namespace
