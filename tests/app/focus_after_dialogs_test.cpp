// After a dialog or a window over the main window closes, the keyboard focus stands where the operator
// left it: in the window and the field that had it, never on a button of the main tool bar, so that a
// Space typed next goes to that field and does not end the program.

#include "window_catalogue_fixture.h"

#include "core/shell/main_window.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDateTimeEdit>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

#include <functional>

namespace {

class FocusAfterDialogs : public tnk::test::WindowCatalogueTest {
protected:
    // A modal dialog as the desktop runs it: shown in front and active while the operator answers it,
    // gone when answered.
    void AnswerDialogs(std::function<void(QDialog &)> answer)
    {
        onModal = [answer](QDialog &dialog) {
            dialog.show();
            dialog.activateWindow();
            QApplication::setActiveWindow(&dialog);
            QApplication::processEvents();
            answer(dialog);
            if (dialog.isVisible())
                dialog.reject();
            dialog.hide();
            QApplication::processEvents();
            return dialog.result();
        };
    }
    // The dialogs of an export: the format's choice answered "to a file", the file named by keys.
    static void AnswerExportInto(QDialog &dialog, const QString &file)
    {
        if (auto *files = qobject_cast<QFileDialog *>(&dialog)) {
            auto *name = files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            QTest::keyClicks(name, file);
            QTest::keyClick(name, Qt::Key_Return);
            return;
        }
        if (tnk::test::ClassNameOf(&dialog) == QLatin1String("TExportChoiceForm")) {
            auto *toFile = dialog.findChild<QRadioButton *>(QStringLiteral("FileRadioButton"));
            Click(toFile, QPoint(8, toFile->height() / 2));
            for (QAbstractButton *b : dialog.findChildren<QAbstractButton *>())
                if (b->text().remove(u'&') == QLatin1String("Ok"))
                    Click(b);
        }
    }
    // Ctrl+W's log view opened from the menu and its first QSO clicked: its list has the focus.
    void OpenALogViewAndClickItsFirstRow(QWidget *&view, QAbstractItemView *&grid)
    {
        Choose("GridWindowMnu");
        view = OpenWindowOf(QStringLiteral("TGridLogWindow"));
        ASSERT_NE(view, nullptr);
        grid = view->findChild<QAbstractItemView *>(QStringLiteral("GridView"));
        ASSERT_NE(grid, nullptr);
        Click(grid->viewport(), grid->visualRect(grid->model()->index(0, 1)).center());
        ASSERT_EQ(QApplication::focusWidget(), grid);
    }
    // The main window active again, as the desktop makes it once the window over it is gone.
    void BackToTheMainWindow()
    {
        Main().activateWindow();
        QApplication::setActiveWindow(&Main());
        QApplication::processEvents();
    }
    static void Click(QWidget *w, QPoint at = {})
    {
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton, {}, at.isNull() ? w->rect().center() : at);
        QApplication::processEvents();
    }
    // An item of a window's menu bar chosen with the mouse, through the menus named by their objects.
    void ChooseFromMenu(QWidget *window, const QStringList &path)
    {
        QMenuBar *bar = window == &Main() ? Main().menuBar() : window->findChild<QMenuBar *>();
        ASSERT_NE(bar, nullptr);
        QAction *top = nullptr;
        for (QAction *a : bar->actions())
            if (a->menu() && a->menu()->objectName() == path.constFirst())
                top = a;
        ASSERT_NE(top, nullptr) << path.constFirst().toStdString();
        Click(bar, bar->actionGeometry(top).center());
        for (qsizetype i = 1; i < path.size(); ++i) {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr) << path.at(i).toStdString();
            QAction *item = nullptr;
            for (QAction *a : menu->actions())
                if (a->objectName() == path.at(i) || (a->menu() && a->menu()->objectName() == path.at(i)))
                    item = a;
            ASSERT_NE(item, nullptr) << path.at(i).toStdString();
            Click(menu, menu->actionGeometry(item).center());
            // A submenu opens a moment after its click.
            if (QMenu *sub = item->menu()) {
                EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == sub; }));
            }
        }
    }
    // The focus is where the operator left it; a Space typed there leaves the program and the window
    // open.
    void ExpectTheFocusBackOn(QWidget *field, const QString &windowClass)
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == field; }, 2000))
            << "the focus stands on "
            << (QApplication::focusWidget()
                    ? tnk::test::ClassNameOf(QApplication::focusWidget()).toStdString() + " " +
                          QApplication::focusWidget()->objectName().toStdString()
                    : std::string("nothing"));
        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        for (QWidget *w = focus; w; w = w->parentWidget())
            EXPECT_EQ(qobject_cast<QToolBar *>(w), nullptr) << "a tool bar button has the focus";
        QTest::keyClick(focus, Qt::Key_Space);
        QApplication::processEvents();
        EXPECT_TRUE(Main().isVisible());
        EXPECT_NE(OpenWindowOf(windowClass), nullptr);
    }
};

// The log exported into a file through the log view's own menu: the choice of format, the file dialog
// and the progress come and go; the QSO list the operator clicked in has the focus again.
TEST_F(FocusAfterDialogs, AfterTheLogIsExportedTheQsoListHasTheFocus)
{
    PrepareLog();
    StartProgram(-1);
    const QString file = ProgramDir() + QStringLiteral("focus_export.htm");
    AnswerDialogs([&](QDialog &dialog) { AnswerExportInto(dialog, file); });
    QWidget *view = nullptr;
    QAbstractItemView *grid = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenALogViewAndClickItsFirstRow(view, grid));

    ChooseFromMenu(
        view, {view->findChild<QMenuBar *>()->actions().constFirst()->menu()->objectName(), "ExportMnu"});
    EXPECT_TRUE(QFile::exists(file));
    BackToTheMainWindow();
    ExpectTheFocusBackOn(grid, QStringLiteral("TGridLogWindow"));
    QFile::remove(file);
}

// The QSL print wizard's page beside its group view: the QSO list of the view exported with the view's
// own button; the list has the focus again and its view stays in front, not the wizard's page, whose
// "Zurück" would take a Space typed next.
TEST_F(FocusAfterDialogs, AfterAnExportBesideTheQslPrintWizardTheGroupViewKeepsTheFocus)
{
    PrepareLog();
    StartProgram(-1);
    const QString file = ProgramDir() + QStringLiteral("focus_group_export.htm");
    AnswerDialogs([&](QDialog &dialog) {
        if (tnk::test::ClassNameOf(&dialog) == QLatin1String("TWIZQSLPrt1Form")) {
            auto *from = dialog.findChild<QDateTimeEdit *>(QStringLiteral("FromDate"));
            ASSERT_NE(from, nullptr);
            Click(from);
            QTest::keyClicks(from, QStringLiteral("01.01.90"));
            Click(dialog.findChild<QAbstractButton *>(QStringLiteral("FwdBtn")));
            return;
        }
        AnswerExportInto(dialog, file);
    });
    Choose("QSLKartenDrucken1");
    ASSERT_TRUE(QTest::qWaitFor([&] { return OpenWindowOf(QStringLiteral("TGroupView")) != nullptr; }));
    ASSERT_NE(OpenWindowOf(QStringLiteral("TWIZQSLPrt2Form")), nullptr);
    BackToTheMainWindow();
    QWidget *view = OpenWindowOf(QStringLiteral("TGroupView"));
    auto *grid = view->findChild<QAbstractItemView *>(QStringLiteral("GridView"));
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->model()->rowCount() > 0; }));
    Click(grid->viewport(), grid->visualRect(grid->model()->index(0, 1)).center());
    ASSERT_EQ(QApplication::focusWidget(), grid);

    Click(view->findChild<QAbstractButton *>(QStringLiteral("ExportBtn")));
    EXPECT_TRUE(QFile::exists(file));
    BackToTheMainWindow();
    ExpectTheFocusBackOn(grid, QStringLiteral("TGroupView"));
    EXPECT_EQ(Main().MdiArea()->activeSubWindow()->widget(), view);
    QFile::remove(file);
}

// A dialog of the main menu over a window (the statistics export over the QSO window, whose call field
// the operator typed in), closed with its own button, and then another window of the main window closed
// over it: the call field has the focus again each time.
TEST_F(FocusAfterDialogs, AfterADialogOrAWindowOverItTheFieldOfTheWindowBelowHasTheFocus)
{
    PrepareLog();
    SettingsIni().WriteString("QSO_Edit", "RealTime", "0");
    StartProgram(-1);
    AnswerDialogs([](QDialog &dialog) {
        for (QAbstractButton *b : dialog.findChildren<QAbstractButton *>())
            if (b->objectName() == QLatin1String("CloseBtn") ||
                b->text().remove(u'&') == QLatin1String("Schliessen"))
                return Click(b);
    });
    Choose("QSOaddieren1");
    QWidget *qso = OpenWindowOf(QStringLiteral("TQSOEdit"));
    ASSERT_NE(qso, nullptr);
    auto *call = qso->findChild<QLineEdit *>(QStringLiteral("LCallEdit"));
    ASSERT_NE(call, nullptr);
    Click(call);
    QTest::keyClicks(call, QStringLiteral("DL1"));
    ASSERT_EQ(QApplication::focusWidget(), call);

    ChooseFromMenu(&Main(), {"File1", "StatistikImportierenExportieren1", "ExportStatistik1"});
    BackToTheMainWindow();
    ExpectTheFocusBackOn(call, QStringLiteral("TQSOEdit"));
    EXPECT_EQ(call->text(), QStringLiteral("DL1 "));

    // A window of the main window opened over it and closed with Ctrl+F4 from its list: the call field
    // again.
    QWidget *view = nullptr;
    QAbstractItemView *grid = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenALogViewAndClickItsFirstRow(view, grid));
    QTest::keyClick(grid, Qt::Key_F4, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(OpenWindowOf(QStringLiteral("TGridLogWindow")), nullptr);
    ExpectTheFocusBackOn(call, QStringLiteral("TQSOEdit"));
}

// The main tool bar's buttons are clicked, never given the keyboard focus.
TEST_F(FocusAfterDialogs, TheMainToolBarTakesNoKeyboardFocus)
{
    PrepareLog();
    StartProgram(-1);
    auto *bar = Main().findChild<QToolBar *>(QStringLiteral("ToolPanel"));
    ASSERT_NE(bar, nullptr);
    const QList<QAbstractButton *> buttons = bar->findChildren<QAbstractButton *>();
    ASSERT_FALSE(buttons.isEmpty());
    for (QAbstractButton *b : buttons)
        EXPECT_EQ(b->focusPolicy(), Qt::NoFocus) << b->objectName().toStdString();
    // With no window open, the main window coming back leaves the focus on none of them.
    BackToTheMainWindow();
    for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget())
        EXPECT_EQ(qobject_cast<QToolBar *>(w), nullptr);
}

} // namespace
