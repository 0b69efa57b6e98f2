/*
 * Drives the links between the QSO window and the CW and PSK programs, with a loopback standing in
 * for the CW program. Commands go out as numbers through the link, while the values travel in an
 * INI file that both sides read and write, so the file has to be written before the number that
 * announces it. PSK values enter through AddlogField instead, each with a code for its field or
 * command. Further tests check the layout of the CW panel and the image on the PSK button.
 */
#include "core/base/program_environment.h"
#include "core/base/program_values.h"
#include "core/db/data_module.h"
#include "platform/profile/profile_file.h"
#include "qso/cw_link_fixture.h"
#include "qso/outside_links.h"
#include "qso/qso_entry_fixture.h"
#include "qso/ui/qso_edit.h"
#include "support/widget_probe.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using tnk::profile::ProfileFile;
using tnk::test::control;

// Each test starts with a window already open but not shown; a test that measures widgets has to
// show it first. The loopback and the folder are members, so they are there before the window
// opens and are destroyed after TearDown() has deleted it.
class QsoLinksWindow : public QsoEntryTest {
protected:
    void SetUp() override
    {
        QsoEntryTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        // The folder and the PSK setting are put in place before the window opens, so that it
        // starts with them.
        ProgramValues().CWProgramFolder = folder.path();
        ProgramValues().PSKExchange.WarnforCall = false;
        ASSERT_TRUE(OpenQSOEntryWindow(QString()));
        window = QSOEditWindow();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        delete QSOEditWindow();
        QsoEntryTest::TearDown();
    }
    QString Exchange() const { return QDir(ProgramDir()).filePath("TNK_CWTYPE.INI"); }

    TLoopbackCWLinkScope loopback;
    QTemporaryDir folder;
    // Points to the window that TearDown() deletes through QSOEditWindow(); it must not be deleted
    // through this pointer as well.
    TQSOEdit *window = nullptr;
};

TEST_F(QsoLinksWindow, CWPanelTalksToTheProgramThroughTheLink)
{
    auto *panel = control<QWidget>(window, "CWTypePanel");
    ASSERT_TRUE(panel);
    // isVisibleTo() tells whether the panel would show if the window did, which works here
    // although the window itself is never shown. isVisible() would be false throughout.
    EXPECT_FALSE(panel->isVisibleTo(window));
    control<QPushButton>(window, "CWTypeButton")->click();
    // Compares the whole list, so it also shows that nothing was sent before the click.
    EXPECT_EQ(loopback.link.Sent, QList<int>{110});
    EXPECT_TRUE(panel->isVisibleTo(window));
    auto *label = control<QToolButton>(window, "CWLabelBtn");
    // QIcon has no comparison of its own, so both icons are drawn at the same size and compared as
    // images.
    const auto imageOf = [](const QIcon &icon) { return icon.pixmap(QSize(20, 20)).toImage(); };
    auto *cw = control<QPushButton>(window, "CWTypeButton");
    auto *psk = control<QPushButton>(window, "PSKButton");
    EXPECT_EQ(label->text(), "CwType");
    EXPECT_FALSE(label->icon().isNull());
    EXPECT_EQ(imageOf(label->icon()), imageOf(cw->icon()));
    EXPECT_EQ(control<QListWidget>(window, "CWMacroBox")->currentRow(), 0);

    // The program answers: transmitting, then a QSO it decoded.
    loopback.link.Answer(111, 0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(control<QPushButton>(window, "TXBtn")->isChecked());
    // The values are in the file before the answer comes, since the answer carries just the flags
    // that tell which of them to take.
    ProfileFile(Exchange()).WriteEntries("QSO", {{"Call", "DL3ABC"}, {"Name", "Fritz"}});
    loopback.link.Answer(131, CWCall | CWName);
    QCoreApplication::processEvents();
    EXPECT_EQ(control<QLineEdit>(window, "LCallEdit")->text(), "DL3ABC");
    EXPECT_EQ(control<QLineEdit>(window, "LOperatorEdit")->text(), "Fritz");

    // A macro sends what was typed, even before it was stored.
    tnk::test::type(control<QLineEdit>(window, "LOperatorEdit"), "Franz");
    QString sentName;
    // Reads the file at the moment the command arrives, which shows that the name was written
    // before the number was sent. Reading it afterwards would not show the order.
    loopback.link.OnCommand = [&](int) { sentName = ProfileFile(Exchange()).ReadString("TNKQSO", "Name"); };
    window->findChild<QAction *>("CWMacro3")->trigger();
    EXPECT_EQ(loopback.link.Sent.last(), 3);
    EXPECT_EQ(sentName, "Franz");
    auto *macros = control<QListWidget>(window, "CWMacroBox");
    // The signal is emitted directly, without a mouse. Row 32 is expected to send 32, so the rows
    // of the list and the macro numbers have to stay in step.
    emit macros->itemDoubleClicked(macros->item(32));
    EXPECT_EQ(loopback.link.Sent.last(), 32);

    control<QPushButton>(window, "PauseBtn")->click();
    EXPECT_EQ(loopback.link.Sent.last(), 101);
    cw->click();
    EXPECT_FALSE(panel->isVisibleTo(window));

    // The RTTY program: its name and the PSK button's image.
    PSKProgramName() = "TrueTTY";
    psk->click();
    EXPECT_TRUE(panel->isVisibleTo(window));
    EXPECT_EQ(label->text(), "TrueTTY");
    EXPECT_EQ(imageOf(label->icon()), imageOf(psk->icon()));
    EXPECT_NE(imageOf(label->icon()), imageOf(cw->icon()));
}

// The CW panel opens below the notebook: the notebook keeps its width and its pages, and the macro
// names stay readable.
TEST_F(QsoLinksWindow, TheCWPanelOpensBelowTheNotebookWithReadableMacros)
{
    // Widgets get their real sizes from the layout once the window is shown, so the measurements
    // below need this.
    window->show();
    QApplication::setActiveWindow(window);
    QCoreApplication::processEvents();
    auto *notebook = control<QWidget>(window, "NoteBook");
    auto *panel = control<QWidget>(window, "CWTypePanel");
    const int notebookWidth = notebook->width();
    QTest::mouseClick(control<QPushButton>(window, "CWTypeButton"), Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_TRUE(panel->isVisible());
    EXPECT_GE(notebook->width(), notebookWidth);
    // Both points are mapped to the window, since positions within different parents cannot be
    // compared: the panel's top must not be above the notebook's lower edge.
    EXPECT_GE(panel->mapTo(window, QPoint(0, 0)).y(),
              notebook->mapTo(window, QPoint(0, notebook->height())).y());
    auto *macros = control<QListWidget>(window, "CWMacroBox");
    // The viewport is the part that shows text, without the frame and scroll bars, so its width is
    // what a macro name has to fit into.
    EXPECT_GE(macros->viewport()->width(), macros->fontMetrics().horizontalAdvance("Macro 32"));
    EXPECT_GT(macros->viewport()->height(), 0);
    // Nothing of the panel lies over another part of it, and every button shows its whole text.
    const QList<QAbstractButton *> buttons = panel->findChildren<QAbstractButton *>();
    // A button added to the panel or taken from it changes this number. The check also keeps the
    // loop below from passing on an empty list.
    EXPECT_EQ(buttons.size(), 15);
    for (QAbstractButton *b : buttons) {
        EXPECT_FALSE(b->geometry().intersects(macros->geometry())) << b->text().toStdString();
        // The icon needs room beside the text: a text of 40 pixels with an icon of 16 asks for a
        // width of at least 56.
        const int icon = b->icon().isNull() ? 0 : b->iconSize().width();
        EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text()) + icon)
            << b->text().toStdString();
    }
}

TEST_F(QsoLinksWindow, PSKProgramValuesReachTheFieldsAndItsCommandSaves)
{
    // The codes used here are 2 for the call, 4 for the operator, 12 for the locator and 21 for
    // saving. The call goes first and its events run before the other values arrive.
    window->AddlogField("DL1ABC", 2);
    QCoreApplication::processEvents();
    window->AddlogField("Fritz", 4);
    window->AddlogField("JO40AA", 12);
    EXPECT_EQ(control<QLineEdit>(window, "LCallEdit")->text(), "DL1ABC");
    EXPECT_EQ(control<QLineEdit>(window, "LOperatorEdit")->text(), "Fritz");
    EXPECT_EQ(control<QLineEdit>(window, "PQTHLOKATOREdit")->text(), "JO40AA");

    const int before = Int("SELECT COUNT(*) FROM LOGBOOK");
    window->AddlogField("Log it", 21);
    QCoreApplication::processEvents();
    EXPECT_EQ(Int("SELECT COUNT(*) FROM LOGBOOK"), before + 1) << boxTexts().join("|").toStdString();
    EXPECT_EQ(Text("SELECT L_OPERATOR FROM LOGBOOK WHERE L_CALL = 'DL1ABC'"), "Fritz");
}

TEST_F(QsoLinksWindow, ThePSKButtonShowsTheImageOfItsProgram)
{
    auto *psk = control<QPushButton>(window, "PSKButton");
    const auto image = [psk] { return psk->icon().pixmap(QSize(20, 20)).toImage(); };
    // No program chosen yet: an image, no text.
    EXPECT_FALSE(psk->icon().isNull());
    EXPECT_TRUE(psk->text().isEmpty());
    EXPECT_EQ(psk->accessibleName(), "PSK");
    // Starts with the image for no program, and each new image is compared with all those before
    // it, so in the end no two are alike.
    QList<QImage> seen{image()};
    const struct {
        const char *program, *shown;
    } programs[] = {{"HamScope", "HamScope"}, {"MixW", "MixW"}, {"TrueTTY", "RTTY"}};
    for (const auto &p : programs) {
        PSKProgramName() = p.program;
        window->Links().UpdatePSKButton();
        EXPECT_EQ(psk->accessibleName(), p.shown);
        EXPECT_TRUE(psk->toolTip().contains(p.shown)) << psk->toolTip().toStdString();
        const QImage now = image();
        // A null image differs from the ones already seen and would pass the next check, so it is
        // ruled out first.
        EXPECT_FALSE(now.isNull());
        EXPECT_FALSE(seen.contains(now)) << p.program << " looks like another program";
        seen.append(now);
    }
    // Back to no program: its own image again.
    PSKProgramName().clear();
    window->Links().UpdatePSKButton();
    EXPECT_EQ(image(), seen.first());
}

} // namespace
