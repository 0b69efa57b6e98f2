/*
 * Checks the note with which the setup dialogs tell the operator that a chosen partner program
 * cannot be reached from Linux. Each test makes a choice in a dialog as an operator would, reads
 * the note through shownNote and compares it with the sentence from expected. An empty string
 * stands for a hidden note, so one comparison covers both outcomes. The cases mix programs with
 * and without a note, which proves that the note also goes away again.
 */
#include "station/station_fixture.h"

#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "station/rotor_control.h"
#include "station/trans_control.h"
#include "station/ui/cw_psk_dialogs.h"
#include "station/ui/rotor_dialog.h"
#include "station/ui/transceiver_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

using namespace tnk::test;

namespace {

QLabel *note(QWidget *dialog)
{
    auto *label = dialog->findChild<QLabel *>(QStringLiteral("WindowsProgramNote"));
    EXPECT_NE(label, nullptr);
    return label;
}

// What the dialog tells the operator: the note's text when it shows, else nothing.
QString shownNote(QWidget *dialog)
{
    QLabel *label = note(dialog);
    // Asks whether the label would show if the dialog did, so this also works for a dialog that
    // was never shown.
    if (!label || !label->isVisibleTo(dialog))
        return QString();
    // Only a visible dialog has a layout to measure. The wrapped text needs heightForWidth at the
    // label's present width, and a smaller label would cut off its last lines.
    if (dialog->isVisible()) {
        QApplication::processEvents(); // the layout makes room on its posted request
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << "the note is cut";
        EXPECT_GT(label->height(), 0);
    }
    return label->text();
}

// Builds the German sentence that appears while no dictionary is loaded. A null program gives a
// null string, which Qt compares equal to an empty one.
QString expected(const char *program)
{
    return program ? QString::fromLatin1(program) +
                         QStringLiteral(" ist ein Windows-Programm: unter Linux kann TARNWICK keine Verbindung "
                                        "zu ihm herstellen.")
                   : QString();
}

class WindowsProgramNotes : public StationTest {
protected:
    // Undoes process-wide state after each test. If the English dictionary stayed loaded, the
    // German sentences of expected would no longer match in a later test.
    ~WindowsProgramNotes() override
    {
        FreeRotorControl();
        SetComStopped(false);
        UnloadDictionary();
    }
};

TEST_F(WindowsProgramNotes, TransceiverTypes)
{
    struct Case {
        int index;
        const char *program; // null: the link reaches a Linux partner
    };
    // the generic DDE link and the serial rigs work; the named programs do not
    const Case cases[] = {{0, nullptr},         {1, nullptr}, {13, "TRX-Manager"}, {14, "Ham Radio Deluxe"},
                          {15, "Mixw2"},        {4, nullptr}, {16, nullptr}};
    TTXINIT dialog;
    dialog.show();
    auto *types = dialog.findChild<QComboBox *>(QStringLiteral("TXTypeBox"));
    ASSERT_NE(types, nullptr);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index);
        types->setCurrentIndex(c.index);
        // A combo box emits activated only for a choice by the user, not for setCurrentIndex, so
        // the test sends the signal itself.
        emit types->activated(c.index);
        EXPECT_EQ(shownNote(&dialog), expected(c.program));
    }
    dialog.reject();
}

TEST_F(WindowsProgramNotes, RotorInterfaces)
{
    struct Case {
        int row;
        const char *program;
    };
    const Case cases[] = {{0, "QRXTX Rotor Control Interface"},
                          {1, nullptr},
                          {3, "SARTek Rotor"},
                          {4, "WinRotor"},
                          {5, nullptr},
                          {9, "HalloRotor"},
                          {10, "LP-Rotor"},
                          {11, nullptr}};
    TRotorINIT dialog;
    dialog.show();
    auto *list = dialog.findChild<QListWidget *>(QStringLiteral("ProgBox"));
    ASSERT_NE(list, nullptr);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.row);
        // No signal has to be sent by hand here: a list widget reports a changed current row for
        // changes from code too.
        list->setCurrentRow(c.row);
        EXPECT_EQ(shownNote(&dialog), expected(c.program));
    }
    dialog.reject();
}

TEST_F(WindowsProgramNotes, PSKAndKeyingPrograms)
{
    {
        TPSKSelectDialog dialog;
        dialog.show();
        EXPECT_EQ(shownNote(&dialog), QString()); // nothing chosen yet
        dialog.findChild<QPushButton *>(QStringLiteral("HamScopeBtn"))->click();
        EXPECT_EQ(shownNote(&dialog), expected("HamScope"));
        dialog.findChild<QPushButton *>(QStringLiteral("MixWBtn"))->click();
        EXPECT_EQ(shownNote(&dialog), expected("MixW"));
        dialog.reject();
    }
    {
        // The mode is set before the dialog is built, and no button is clicked: the note must be
        // right from construction on. The dialog stays hidden, so shownNote skips its height
        // checks.
        PSKDialogMode() = 1; // the HamScope item of the menu
        TPSKSelectDialog options;
        EXPECT_EQ(shownNote(&options), expected("HamScope"));
        options.reject();
    }
    struct Case {
        int kind;
        const char *program;
    };
    // CWGet only writes the exchange file, which needs no link
    for (const Case &c : {Case{1, nullptr}, Case{2, "TrueTTY"}, Case{3, "CWType"}}) {
        SCOPED_TRACE(c.kind);
        TCWINIT dialog(c.kind);
        dialog.show();
        EXPECT_EQ(shownNote(&dialog), expected(c.program));
        dialog.reject();
    }
    SettingsIni().WriteString("COMMON", "PSK", "");
}

TEST_F(WindowsProgramNotes, InEnglish)
{
    LoadDictionary(0, QStringLiteral(TNK_DATA_SOURCE_DIR "/TARNWIK5.MLD")); // language 0: English
    TTXINIT dialog;
    auto *types = dialog.findChild<QComboBox *>(QStringLiteral("TXTypeBox"));
    types->setCurrentIndex(13);
    emit types->activated(13);
    // Written out in full because expected knows only the German wording.
    EXPECT_EQ(shownNote(&dialog), "TRX-Manager is a Windows program: on Linux TARNWICK cannot connect to it.");
    dialog.reject();
}

} // namespace
