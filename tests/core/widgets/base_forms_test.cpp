/*
 * Checks the shared widgets and windows one at a time: splash screen, string grid, list box, rich
 * edit, child forms, progress gauge, translation and help button. Handlers are replaced by lambdas
 * that count or collect calls, and mouse clicks are sent straight to a viewport. The test of the
 * active child needs a whole TMainForm, because menu and tool buttons follow the capabilities that
 * the active child publishes through ProgramValues(). Hooks that live outside the tested widget
 * are replaced at the end of a test, since they refer to its local variables.
 */
#include "core/fixtures/shell_fixture.h"

#include "core/base/program_environment.h"
#include "core/base/program_values.h"
#include "core/base/translate.h"
#include "core/shell/main_window.h"
#include "core/widgets/base_controls.h"
#include "core/widgets/base_forms.h"
#include "core/widgets/help_viewer.h"
#include "core/widgets/messages.h"
#include "core/widgets/progress_window.h"
#include "core/widgets/splash_screen.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>

using BaseForms = ShellTest;

namespace {
// Sends press and release directly to the viewport, so no real pointer is needed; pos is in
// viewport coordinates. The release event reports no button as still held, as Qt does for a real
// click.
void click(QWidget *viewport, QPoint pos)
{
    QMouseEvent press(QEvent::MouseButtonPress, pos, viewport->mapToGlobal(pos), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, pos, viewport->mapToGlobal(pos), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &release);
}

class TCapForm : public TTNKBaseForm {
public:
    // Gives the form a fixed set of capability bits, so that a test can tell which child was
    // activated.
    explicit TCapForm(quint16 caps) { SetCapabilities(caps); }
};
} // namespace

TEST_F(BaseForms, SplashProgressText)
{
    ShowSplashScreen();
    ASSERT_NE(SplashScreen(), nullptr);
    QLabel *label = SplashScreen()->findChild<QLabel *>(QStringLiteral("Label3"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("TARNWICK wird geladen"));
    // Three empty parts leave the text as it is.
    SplashProgressText(QString(), QString(), QString());
    EXPECT_EQ(label->text(), QStringLiteral("TARNWICK wird geladen"));
    SplashProgressText(QStringLiteral("Connect"), QString(), QString());
    // The three parts are joined by blanks even when the later ones are empty, which leaves two
    // blanks at the end.
    EXPECT_EQ(label->text(), QStringLiteral("Connect  "));
    SplashProgressText(QString(300, QLatin1Char('x')), QStringLiteral("b"), QStringLiteral("c"));
    // The joined text has 300 + 1 + 1 + 1 + 1 = 304 characters and is cut to 255.
    EXPECT_EQ(label->text().size(), 255);
    ReleaseSplashScreen();
    EXPECT_EQ(SplashScreen(), nullptr);
    SplashProgressText(QStringLiteral("nobody listens")); // no splash: nothing happens
}

TEST_F(BaseForms, StringGridDeleteAndAppendRows)
{
    TTKStringGrid grid;
    grid.setColumnCount(2);
    grid.setRowCount(3);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c)
            grid.SetCell(r, c, QStringLiteral("r%1c%2").arg(r).arg(c));
    int changes = 0;
    grid.OnRowsChanged = [&](TTKStringGrid *, int) { ++changes; };
    // DeleteRow() works on the current row. With row 0 removed, the rows below move up with all
    // their columns.
    grid.setCurrentCell(0, 0);
    grid.DeleteRow();
    ASSERT_EQ(grid.rowCount(), 2);
    EXPECT_EQ(grid.Cell(0, 0), QStringLiteral("r1c0"));
    EXPECT_EQ(grid.Cell(0, 1), QStringLiteral("r1c1"));
    EXPECT_EQ(grid.Cell(1, 1), QStringLiteral("r2c1"));
    EXPECT_EQ(changes, 1);

    grid.OnRowDelete = [](TTKStringGrid *, int, bool &allow) { allow = false; };
    grid.DeleteRow();
    EXPECT_EQ(grid.rowCount(), 2); // vetoed
    grid.OnRowDelete = nullptr;
    // Two rows are left at this point: the first call takes the grid to one, the second finds only
    // that one and keeps it.
    grid.DeleteRow();
    grid.DeleteRow(); // never the last row
    EXPECT_EQ(grid.rowCount(), 1);

    grid.AppendRow();
    EXPECT_EQ(grid.rowCount(), 2);
    EXPECT_EQ(grid.currentRow(), 1);
    EXPECT_EQ(grid.Cell(1, 0), QString());
    // Without this option AppendRow() does nothing, even with no handler in the way.
    grid.RowOptions &= ~TTKStringGrid::roAllowAppend;
    grid.AppendRow();
    EXPECT_EQ(grid.rowCount(), 2);
}

// The append handler hears of the current row first and may keep the grid as it is.
TEST_F(BaseForms, StringGridAppendAsksItsHandlerFirst)
{
    for (const bool allowed : {false, true}) {
        SCOPED_TRACE(allowed);
        TTKStringGrid grid;
        grid.setColumnCount(2);
        grid.setRowCount(3);
        grid.SetCell(2, 1, QStringLiteral("last"));
        // The current row is deliberately not the last one: the handler must be told 1, while the
        // new row goes to the end as row 3 and becomes current.
        grid.setCurrentCell(1, 1);
        QList<int> asked;
        int changes = 0;
        grid.OnRowAppend = [&](TTKStringGrid *sender, int row, bool &allow) {
            EXPECT_EQ(sender, &grid);
            asked << row;
            allow = allowed;
        };
        grid.OnRowsChanged = [&](TTKStringGrid *, int) { ++changes; };
        grid.AppendRow();
        EXPECT_EQ(asked, QList<int>{1});
        EXPECT_EQ(grid.rowCount(), allowed ? 4 : 3);
        EXPECT_EQ(grid.currentRow(), allowed ? 3 : 1);
        EXPECT_EQ(changes, allowed ? 1 : 0);
        EXPECT_EQ(grid.Cell(2, 1), QStringLiteral("last"));
    }
}

TEST_F(BaseForms, ListBoxFiresChangeOnlyForAClickOnAnotherItem)
{
    TMyListBox box;
    box.addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    box.resize(200, 200);
    box.show();
    int changes = 0;
    QObject::connect(&box, &TMyListBox::OnChange, [&] { ++changes; });
    click(box.viewport(), box.visualItemRect(box.item(1)).center());
    EXPECT_EQ(changes, 1);
    // The same item again is no change.
    click(box.viewport(), box.visualItemRect(box.item(1)).center());
    EXPECT_EQ(changes, 1);
    box.setCurrentRow(2); // a program change fires nothing
    EXPECT_EQ(changes, 1);
    click(box.viewport(), box.visualItemRect(box.item(0)).center());
    EXPECT_EQ(changes, 2);
}

TEST_F(BaseForms, RichEditOpensOnlyWebAndMailAddresses)
{
    QList<QUrl> opened;
    ExternalLinkOpener() = [&](const QUrl &url) {
        opened << url;
        return true;
    };
    TtnkRichEdit edit;
    edit.resize(600, 200);
    edit.show();
    edit.setPlainText(QStringLiteral("Web https://example.org/a ok"));
    // Position 8 lies inside the address, which starts at 4. The two extra pixels move the click
    // from the edge of the character into it.
    const auto posOf = [&](int index) {
        QTextCursor c(edit.document());
        c.setPosition(index);
        return edit.cursorRect(c).center() + QPoint(2, 0);
    };
    click(edit.viewport(), posOf(8));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl(QStringLiteral("https://example.org/a")));

    // These schemes must be refused before the opener is called. That is why opened holds two
    // entries at the end: the clicked web address and the mail address.
    for (const char *bad : {"file:///etc/passwd", "javascript:alert(1)", "ftp://example.org/x"})
        EXPECT_FALSE(OpenExternalLink(QUrl(QString::fromLatin1(bad)))) << bad;
    EXPECT_TRUE(OpenExternalLink(QUrl(QStringLiteral("mailto:dl1abc@example.org"))));
    EXPECT_EQ(opened.size(), 2);
    // The earlier opener writes to the local list, so it must not stay installed after the test.
    ExternalLinkOpener() = [](const QUrl &) { return false; };
}

TEST_F(BaseForms, ChildFormEmbedsUnlessItRunsFree)
{
    QWidget host;
    TChildForm embedded(&host);
    embedded.resize(200, 100);
    // Loaded() decides between embedding and running free. An embedded form goes to the corner of
    // its host and keeps its size.
    embedded.Loaded();
    EXPECT_FALSE(embedded.isWindow());
    EXPECT_EQ(embedded.geometry(), QRect(0, 0, 200, 100));

    TChildForm free(&host);
    // Set before Loaded(), which reads it; the position chosen before that call has to survive as
    // well.
    free.RunsAsFreeWindow = true;
    free.move(40, 50);
    free.Loaded();
    EXPECT_TRUE(free.isWindow());
    EXPECT_EQ(free.windowTitle(), QStringLiteral("TNK Child Base Form"));
    EXPECT_EQ(free.pos(), QPoint(40, 50));
}

TEST_F(BaseForms, ProgressGaugeShowsCaptionCounterAndMaximum)
{
    TGaugeForm *gauge = ShowProgressGauge(QStringLiteral("Sortieren"), QStringLiteral("0 von 50"), 50);
    ASSERT_EQ(GaugeForm(), gauge);
    EXPECT_EQ(gauge->windowTitle(), QStringLiteral("Sortieren"));
    EXPECT_EQ(gauge->RecCntLab()->text(), QStringLiteral("0 von 50"));
    EXPECT_EQ(gauge->Gauge()->maximum(), 50);
    EXPECT_TRUE(gauge->Gauge()->isVisibleTo(gauge));
    ReleaseProgressGauge();
    EXPECT_EQ(GaugeForm(), nullptr);
}

TEST_F(BaseForms, ActivatedChildPublishesItsCapabilitiesToTheMainWindow)
{
    TMainForm main;
    // No start command runs in this test, and the main window keeps its commands disabled until it
    // counts as initialized.
    main.Initialized = true;
    main.show();
    auto *logView = new TCapForm(fcPrint | fcPreview | fcOpen);
    // Together with fcOptions the bit 256 gives the 384 expected below; it has to be passed on
    // like the named ones.
    auto *qso = new TCapForm(fcOptions | 256);
    main.AddMdiChild(logView);
    main.AddMdiChild(qso);

    // AddMdiChild() puts the form into a subwindow, so the parent is what the MDI area can
    // activate.
    main.MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(logView->parentWidget()));
    EXPECT_EQ(ProgramValues().ActiveFormCapabilities, fcPrint | fcPreview | fcOpen);
    EXPECT_TRUE(main.MenuAction(QStringLiteral("Drucken"))->isEnabled());
    EXPECT_TRUE(main.findChild<QPushButton *>(QStringLiteral("PrintBtn"))->isEnabled());
    EXPECT_TRUE(main.MenuAction(QStringLiteral("FileOpenItem"))->isEnabled());
    EXPECT_FALSE(main.MenuAction(QStringLiteral("WindowOptMnu"))->isEnabled());

    main.MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(qso->parentWidget()));
    EXPECT_EQ(ProgramValues().ActiveFormCapabilities, 384);
    EXPECT_FALSE(main.MenuAction(QStringLiteral("Drucken"))->isEnabled());
    EXPECT_FALSE(main.findChild<QPushButton *>(QStringLiteral("PrintBtn"))->isEnabled());
    EXPECT_TRUE(main.MenuAction(QStringLiteral("WindowOptMnu"))->isEnabled());

    main.MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(logView->parentWidget()));
    EXPECT_EQ(ProgramValues().ActiveFormCapabilities,
              fcPrint | fcPreview | fcOpen); // again on every activation

    // With no child left, the commands that need one must go off again.
    main.MdiArea()->closeAllSubWindows();
    QApplication::processEvents();
    EXPECT_FALSE(main.MenuAction(QStringLiteral("FileCloseItem"))->isEnabled());
    EXPECT_FALSE(main.MenuAction(QStringLiteral("CutItem"))->isEnabled());
}

TEST_F(BaseForms, WindowsAreTranslatedWhenShownAndAgainOnLanguageChange)
{
    home->writeFile(
        QStringLiteral("TARNWIK5.MLD"),
        QStringLiteral("Deutsch\tEnglish\nSchliessen\tClose\nFenster Titel\tWindow title\n").toUtf8());
    // The first line of the file names the languages. Deutsch holds the source texts and is
    // language -1, so the next column, English, is 0.
    TTKDictionary *dict = LoadDictionary(-1, home->file(QStringLiteral("TARNWIK5.MLD")));
    TBtnBottomDlg dialog;
    dialog.setWindowTitle(QStringLiteral("Fenster Titel"));
    auto *b = new QPushButton(QStringLiteral("Schliessen"), dialog.Content());
    dialog.show();
    EXPECT_EQ(b->text(), QStringLiteral("Schliessen"));
    dict->SetLanguage(0);
    EXPECT_EQ(b->text(), QStringLiteral("Close"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Window title"));
    // Going back to -1 must bring the source text again, not translate the English one.
    dict->SetLanguage(-1);
    EXPECT_EQ(b->text(), QStringLiteral("Schliessen"));

    // A label the window fills after it was shown keeps that text through a change of language.
    auto *prompt = new QLabel(dialog.Content());
    // The prompt is still empty when Translate() runs. A language change that put back what the
    // window held then would wipe the text set in the next line.
    dialog.Translate();
    prompt->setText(QStringLiteral("Provinz:"));
    dict->SetLanguage(0);
    EXPECT_EQ(prompt->text(), QStringLiteral("Provinz:"));
    EXPECT_EQ(b->text(), QStringLiteral("Close"));
}

TEST_F(BaseForms, HelpButtonShowsItsTopic)
{
    QStringList topics;
    SetHelpViewerHook([&](const QString &t) { topics << t; });
    TBtnBottomDlg dialog;
    dialog.SetHelpKeyword(QStringLiteral("Overview/Introduction.htm"));
    dialog.HelpBtn()->click();
    EXPECT_EQ(topics, QStringList{QStringLiteral("Overview/Introduction.htm")});
    // An empty hook replaces the one that refers to the local list.
    SetHelpViewerHook({});
}
