#include "qso/qso_fixture.h"

#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "core/widgets/messages.h"
#include "platform/grid/widgets/grid_view.h"
#include "qso/callbook.h"
#include "qso/ui/callbook_windows.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeView>

#include <functional>
#include <utility>

namespace {

// A callbook (ending its look-ups as the internet book does) that knows the calls starting with "K1XX" and
// counts what it is asked.
class FakeBook : public TCDCallBook {
public:
    FakeBook() { Ready = true; }
    bool LookUp(const QString &call, TCDCallData &record) override
    {
        asked << call;
        if (during)
            during();
        record.Found = call.startsWith("K1XX");
        if (record.Found) {
            record.Call = call;
            record.FirstName = "Hiram";
            record.MiddleName = "Percy";
            record.FamilyName = "Maxim";
            record.StreetAddress = "225 Main St";
            record.City = "Newington";
            record.Zip = "06111";
            record.State = "CT";
            record.Country = "USA";
            record.Dxcc = "K";
            record.Address = "Hiram Percy Maxim\n225 Main St";
            record.SourceName = "FAKE";
            record.FireFieldsAvailable();
            record.FireStatus(nullptr); // as the internet book ends a hit
        }
        return record.Found;
    }
    void StopLookUp() override { ++stops; }
    bool IsOfType(const QString &) const override { return true; }

    QStringList asked;
    int stops = 0;
    std::function<void()> during;
};

void PressEnter(QWidget *w)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QCoreApplication::sendPostedEvents();
}

class CallbookWindowTest : public QsoTest {
protected:
    void SetUp() override
    {
        QsoTest::SetUp();
        auto controller = std::make_unique<TCallBookController>();
        auto b = std::make_unique<FakeBook>();
        book = b.get();
        controller->CDBook = std::move(b);
        CallBookState().Controller = std::move(controller);
        Exec("INSERT INTO CALLBOOK (C_CALLID, C_CALL, C_OP_NAME, C_DXCC, C_IsQSLMgr, C_City) "
             "VALUES (5, 'DL1ABC', 'Fritz', 'dl', '0', 'Berlin')");
        Exec("INSERT INTO CALLBOOK (C_CALLID, C_CALL, C_OP_NAME, C_IsQSLMgr) VALUES (6, 'EA5XX', 'Pepe', "
             "'1')");
        Exec("INSERT INTO CALLBOOK (C_CALLID, C_CALL, C_OP_NAME, C_IsQSLMgr) VALUES (7, 'AA1A', 'Al', '0')");
        DBForm().ResetCounters();
    }
    void TearDown() override
    {
        for (QWidget *w : {static_cast<QWidget *>(CallBookWindows().FreeEditor),
                           static_cast<QWidget *>(CallBookWindows().LookUp),
                           static_cast<QWidget *>(CallBookWindows().View)})
            delete w;
        ResetCallBookState();
        QsoTest::TearDown();
    }
    TCallBookEditForm *FreeEditor(const QString &call)
    {
        TCallBookEditForm *editor = ShowCallBookEditWindow();
        editor->SetCall(call);
        return editor;
    }
    FakeBook *book = nullptr;
};

TEST_F(CallbookWindowTest, PortableCallOpensTheRowOfItsBaseCall)
{
    TCallBookEditForm *editor = FreeEditor("DL1ABC/P");
    EXPECT_TRUE(book->asked.isEmpty());
    EXPECT_EQ(editor->CALLBOOKOPNameEdit->text(), "Fritz");
    EXPECT_EQ(editor->CallBookCallEdit->text(), "DL1ABC");
    EXPECT_EQ(editor->CBDXCCBOX->currentText(), "DL"); // the stored DXCC, added in capitals
    EXPECT_FALSE(editor->ShowCallBtn->isVisibleTo(editor));
    EXPECT_EQ(editor->windowTitle(), "Edit Callbook Entry DL1ABC/P");
    EXPECT_EQ(editor->Editor().CallBook().State(), tnk::dataset::DataSetState::Browse);

    editor->SetCall("EA5XX");
    EXPECT_TRUE(editor->ShowCallBtn->isVisibleTo(editor));
    EXPECT_TRUE(editor->QSLMgrCheckBox->isChecked());
}

TEST_F(CallbookWindowTest, NewCallIsLookedUpAndSavedWithTheNextId)
{
    CallbookFillMask() = 8; // the family name alone
    const qint32 rows = DBForm().CallBookRowCount;
    TCallBookEditForm *editor = FreeEditor("K1XX/P");
    EXPECT_EQ(book->asked, QStringList({"K1XX/P"}));
    TCallBookRowEditor &row = editor->Editor();
    EXPECT_EQ(row.CallBook().State(), tnk::dataset::DataSetState::Insert);
    EXPECT_EQ(editor->CallBookCallEdit->text(), "K1XX/P");
    EXPECT_EQ(editor->CALLBOOKOPNameEdit->text(), "Maxim");
    EXPECT_EQ(editor->CBNameEdit->text(), "Hiram Percy Maxim");
    EXPECT_EQ(editor->CBCityEdit->text(), "Newington");
    EXPECT_EQ(editor->CBRegionEdit->text(), "CT");
    EXPECT_EQ(editor->StatusPanel->text(), TranslateText("Call") + " found in FAKE");

    editor->SaveBtn->click();
    EXPECT_EQ(row.CallBook().State(), tnk::dataset::DataSetState::Browse);
    EXPECT_EQ(Int("SELECT C_CALLID FROM CALLBOOK WHERE C_CALL = 'K1XX/P'"), 8);
    EXPECT_EQ(Int("SELECT C_PrefixNR FROM CALLBOOK WHERE C_CALL = 'K1XX/P'"), 1);
    EXPECT_EQ(Text("SELECT C_OP_NAME FROM CALLBOOK WHERE C_CALL = 'K1XX/P'"), "Maxim");
    EXPECT_EQ(DBForm().CallBookRowCount, rows + 1);
}

TEST_F(CallbookWindowTest, ResetStartsANewRowAgainAndNextCallAsksToSaveTheChange)
{
    TCallBookEditForm *editor = FreeEditor("K1XX");
    editor->ResetBtn->click();
    EXPECT_EQ(editor->Editor().CallBook().State(), tnk::dataset::DataSetState::Insert);
    EXPECT_EQ(editor->CallBookCallEdit->text(), "K1XX");
    EXPECT_EQ(editor->CALLBOOKOPNameEdit->text(), "");

    answers = {TMsgBox::No};
    editor->SetCall("DL1ABC");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.contains("Callbook"));
    EXPECT_EQ(Int("SELECT Count(*) FROM CALLBOOK WHERE C_CALL = 'K1XX'"), 0);
    EXPECT_EQ(editor->CALLBOOKOPNameEdit->text(), "Fritz");
}

TEST_F(CallbookWindowTest, ClosingTheFreeWindowWithAnUnsavedRowAsksFirst)
{
    TCallBookEditForm *editor = FreeEditor("K1XX");
    editor->show();
    answers = {TMsgBox::No, TMsgBox::Yes};
    EXPECT_FALSE(editor->close());
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(CallBookWindows().FreeEditor);
    EXPECT_EQ(Int("SELECT Count(*) FROM CALLBOOK WHERE C_CALL = 'K1XX'"), 0);

    EXPECT_TRUE(editor->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(CallBookWindows().FreeEditor);
    EXPECT_EQ(Int("SELECT Count(*) FROM CALLBOOK WHERE C_CALL = 'K1XX'"), 1);
}

TEST_F(CallbookWindowTest, ScreenshotOfTheFreeEditorWithItsAddress)
{
    TCallBookEditForm *editor = FreeEditor("K1XX");
    editor->PageControl->setCurrentIndex(1);
    editor->resize(560, 340);
    editor->show();
    QCoreApplication::processEvents();
    const QImage shot = editor->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    const QString folder = QStringLiteral(TNK_TEST_BINARY_DIR) + "/qso";
    QDir().mkpath(folder);
    const QString file = folder + "/callbook_editor.png";
    ASSERT_TRUE(shot.save(file));
    EXPECT_TRUE(editor->Bottompanel->isVisible());
    EXPECT_TRUE(editor->CBStreetEdit->isVisible());
    EXPECT_EQ(editor->CBStreetEdit->text(), "225 Main St");
}

TEST_F(CallbookWindowTest, LookUpWindowAsksTheCallbooksOncePerCall)
{
    OpenCallBookWindow(QString());
    TCDCallBookform *window = CallBookWindows().LookUp;
    ASSERT_NE(window, nullptr);
    window->CallEdit->setText("k1xx");
    PressEnter(window->CallEdit);
    EXPECT_EQ(window->CallEdit->text(), "K1XX");
    EXPECT_EQ(window->PostTxt->text(), "USA");
    EXPECT_EQ(window->StatusText(), "found in FAKE");
    EXPECT_TRUE(window->CallEdit->isEnabled());
    PressEnter(window->CallEdit);
    EXPECT_EQ(book->asked, QStringList({"K1XX"}));
    EXPECT_EQ(window->PostTxt->text(), "USA");
    EXPECT_EQ(window->QTHName->toPlainText(), "Hiram Percy Maxim\n225 Main St");

    // Escape empties the field; an unknown call is named in the status
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(window->CallEdit, &escape);
    EXPECT_EQ(window->CallEdit->text(), "");
    window->CallEdit->setText("W9XYZ");
    PressEnter(window->CallEdit);
    EXPECT_EQ(window->StatusText(), "W9XYZ " + TranslateText("RACBNOTFOUND"));
    EXPECT_EQ(window->PostTxt->text(), "");
}

TEST_F(CallbookWindowTest, EnterOnTheEmptyFieldOfAFreshWindowShowsNotFound)
{
    OpenCallBookWindow("Default");
    TCDCallBookform *window = CallBookWindows().LookUp;
    PressEnter(window->CallEdit);
    EXPECT_TRUE(book->asked.isEmpty());
    EXPECT_EQ(window->StatusText(), " " + TranslateText("RACBNOTFOUND"));
}

TEST_F(CallbookWindowTest, SecondEnterDuringALookUpDoesNothingAndStopFreesTheField)
{
    OpenCallBookWindow(QString());
    TCDCallBookform *window = CallBookWindows().LookUp;
    bool disabledDuring = false;
    bool once = false;
    book->during = [&] {
        if (std::exchange(once, true))
            return;
        disabledDuring = !window->CallEdit->isEnabled();
        window->LookUpCall(); // what a second Enter asks for while the look-up runs
        window->StopBtn->click();
    };
    window->CallEdit->setText("W9XYZ");
    PressEnter(window->CallEdit);
    EXPECT_TRUE(disabledDuring);
    EXPECT_EQ(book->asked, QStringList({"W9XYZ"}));
    EXPECT_EQ(book->stops, 1);
    EXPECT_TRUE(window->CallEdit->isEnabled());
    EXPECT_FALSE(window->Busy());
}

TEST_F(CallbookWindowTest, ViewListsManagersFirstAndOpensTheEditor)
{
    OpenCallBookView();
    TCallBookViewForm *view = CallBookWindows().View;
    ASSERT_NE(view, nullptr);
    tnk::grid::TGridModel &grid = view->Grid();
    ASSERT_EQ(grid.TopNodes().size(), 2u);
    EXPECT_EQ(grid.TopNodes()[0]->GroupValue.toString(), "Yes");
    EXPECT_EQ(grid.TopNodes()[1]->GroupValue.toString(), "No");
    const auto &no = grid.TopNodes()[1]->Children;
    ASSERT_EQ(no.size(), 2u);
    const int call = grid.FindColumnByField("Call");
    EXPECT_EQ(grid.NodeValue(no[0].get(), call).toString(), "AA1A"); // sorted by call
    EXPECT_FALSE(grid.Column(grid.FindColumnByField("C_CALLID")).Visible);

    grid.SetFocusedNode(no[1].get());
    view->GridControl()->View()->SyncFromModel();
    const QModelIndex cell = view->GridControl()->View()->currentIndex();
    emit view->GridControl()->View()->doubleClicked(cell);
    ASSERT_TRUE(CallBookWindows().FreeEditor);
    EXPECT_EQ(CallBookWindows().FreeEditor->Editor().CurrentCall(), "DL1ABC");
    EXPECT_EQ(CallBookWindows().FreeEditor->CALLBOOKOPNameEdit->text(), "Fritz");

    // the focused row deleted elsewhere: the grid stands on its first row
    Exec("DELETE FROM CALLBOOK WHERE C_CALLID = 5");
    view->RefreshAction->trigger();
    EXPECT_EQ(view->FocusedCall(), "EA5XX");
    Exec("UPDATE CALLBOOK SET C_OP_NAME = 'Pepito' WHERE C_CALLID = 6");
    grid.SetFocusedNode(grid.FindNodeByKey(7));
    view->RefreshAction->trigger();
    EXPECT_EQ(view->FocusedCall(), "AA1A");
}

// The colour at a point of a widget as drawn.
QColor PixelAt(QWidget *w, int x, int y)
{
    return w->grab().toImage().pixelColor(x, y);
}

TEST_F(CallbookWindowTest, FreeEditorWearsItsOwnColoursAndTheEmbeddedOneItsHosts)
{
    TCallBookEditForm *editor = FreeEditor("DL1ABC");
    editor->resize(560, 340);
    editor->show();
    QCoreApplication::processEvents();
    const QColor edit = TColorToQColor(16247513), hot = TColorToQColor(16749885),
                 panel = TColorToQColor(15451300);
    QLineEdit *name = editor->CALLBOOKOPNameEdit;
    EXPECT_EQ(PixelAt(name, name->width() - 6, name->height() / 2), edit);
    QPushButton *save = editor->SaveBtn;
    EXPECT_EQ(PixelAt(save, 4, save->height() / 2), edit);
    save->setDown(true);
    EXPECT_EQ(PixelAt(save, 4, save->height() / 2), hot);
    save->setDown(false);
    EXPECT_EQ(PixelAt(editor->Bottompanel, 2, 2), panel);

    std::unique_ptr<TCallBookEditForm> embedded(CreateCallBookEditor());
    embedded->SetCall("DL1ABC");
    embedded->resize(560, 340);
    embedded->show();
    QCoreApplication::processEvents();
    QLineEdit *other = embedded->CALLBOOKOPNameEdit;
    EXPECT_NE(PixelAt(other, other->width() - 6, other->height() / 2), edit);
}

TEST_F(CallbookWindowTest, HomeQthListShowsTheStationsQthsWithNameAndPlace)
{
    Exec("INSERT INTO PQTH (P_QTHID, P_CALLID, P_QTHNAME, P_QTH) VALUES (11, 5, 'Heim', 'Berlin')");
    Exec("INSERT INTO PQTH (P_QTHID, P_CALLID, P_QTHNAME, P_QTH) VALUES (12, 5, 'Urlaub', 'Ahlbeck')");
    Exec("INSERT INTO PQTH (P_QTHID, P_CALLID, P_QTHNAME, P_QTH) VALUES (13, 6, 'Club', 'Valencia')");
    Exec("UPDATE CALLBOOK SET C_QTHID = 12 WHERE C_CALLID = 5");
    TCallBookEditForm *editor = FreeEditor("DL1ABC");
    QComboBox *box = editor->CallQTHBox;
    auto *model = qobject_cast<QStandardItemModel *>(box->model());
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->rowCount(), 2); // another station's QTH is not offered
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), "QTH - Name");
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), "QTH");
    EXPECT_EQ(model->item(0, 0)->text(), "Urlaub"); // by place
    EXPECT_EQ(model->item(0, 1)->text(), "Ahlbeck");
    EXPECT_EQ(model->item(1, 1)->text(), "Berlin");
    EXPECT_EQ(box->currentText(), "Urlaub");
    auto *list = qobject_cast<QTreeView *>(box->view());
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(list->isHeaderHidden());

    box->setCurrentIndex(1);
    emit box->activated(1);
    editor->SaveBtn->click();
    EXPECT_EQ(Int("SELECT C_QTHID FROM CALLBOOK WHERE C_CALLID = 5"), 11);

    // the other station's row: its own QTH only; a new call: none
    editor->SetCall("EA5XX");
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->item(0, 1)->text(), "Valencia");
    editor->SetCall("W9XYZ");
    EXPECT_EQ(model->rowCount(), 0);
}

TEST_F(CallbookWindowTest, LookUpWindowTakesItsFontAndCaptionFromItsSettings)
{
    const QFont font("DejaVu Serif", 15, QFont::Bold);
    SettingsIni().WriteString("Contest", "FormFont", FontToString(font));
    SettingsIni().WriteString("CDCallBook", "Contest", "Contest look-up");
    OpenCallBookWindow("Contest");
    TCDCallBookform *window = CallBookWindows().LookUp;
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Contest look-up");
    EXPECT_EQ(FontToString(window->font()), FontToString(font));
    EXPECT_TRUE(window->close());
    // written under the window's "Default" section, from where the next window reads it
    EXPECT_EQ(SettingsIni().ReadString("TCDCallBookform_Default", "FormFont"), FontToString(font));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    OpenCallBookWindow(QString());
    EXPECT_TRUE(CallBookWindows().LookUp->font().bold());
}

void TypeInto(QWidget *w, const QString &text, Qt::Key key = Qt::Key_unknown,
              Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &press);
}

TEST_F(CallbookWindowTest, TypingInTheViewFindsTheCallAndTheEditorOpensIt)
{
    OpenCallBookView();
    TCallBookViewForm *view = CallBookWindows().View;
    tnk::grid::TGridModel &grid = view->Grid();
    QWidget *keys = view->GridControl()->View();
    grid.CollapseAll();
    TypeInto(keys, "d");
    TypeInto(keys, "l");
    EXPECT_EQ(view->FocusedCall(), "DL1ABC"); // inside the closed "No" group
    EXPECT_TRUE(grid.TopNodes()[1]->Expanded);
    TypeInto(keys, "Q"); // nothing starts with "DLQ"
    EXPECT_EQ(view->IncSearch().Text(), "dl");
    EXPECT_EQ(view->FocusedCall(), "DL1ABC");

    TypeInto(keys, QString(), Qt::Key_Escape);
    EXPECT_FALSE(view->IncSearch().Active());
    TypeInto(keys, "a");
    EXPECT_EQ(view->FocusedCall(), "AA1A");
    view->EditAction->trigger();
    ASSERT_TRUE(CallBookWindows().FreeEditor);
    EXPECT_EQ(CallBookWindows().FreeEditor->CALLBOOKOPNameEdit->text(), "Al");

    // a focused data column is searched in place of the call
    const int op = grid.FindColumnByField("Operator");
    grid.SetFocusedColumn(op);
    TypeInto(keys, "p");
    EXPECT_EQ(view->IncSearch().Column(), op);
    EXPECT_EQ(view->FocusedCall(), "EA5XX"); // Pepe
}

} // namespace
