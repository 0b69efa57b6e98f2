// The QSL rules in the QSO entry's options dialog, over the program's own action object: rules the
// current language's list does not hold are shown and kept.
#include "qsl_fixture.h"
#include "support/shown_texts.h"
#include "support/widget_probe.h"

#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "qsl/entry_qsl_actions.h"
#include "qsl/qsl_action.h"
#include "qso/qso_entry_services.h"
#include "qso/ui/qso_options_dialog.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

using tnk::test::QslQso;

class RulesInOptions : public tnk::test::QslTest {
protected:
    void SetUp() override
    {
        QslTest::SetUp();
        saved = QsoEntryServices().QSLActions;
        QsoEntryServices().QSLActions = []() -> TEntryQSLActions & {
            static TQSLActionRules rules;
            return rules;
        };
        // Rules stored under German names; the English list holds its defaults and the log's "Buro".
        const QString s = "QSLRules";
        SettingsIni().WriteString(s, "First", "SENDEN,SENDEN");
        SettingsIni().WriteString(s, "Band", "qslactsend,KEINE");
        SettingsIni().WriteString(s, "Mode", "KEINE,DIREKT");
        SettingsIni().WriteString(s, "normal", "buro,");
        AddQso(QslQso(1).Action("Buro"));
        ProgramValues().LanguageName = "English";
    }
    void TearDown() override
    {
        QsoEntryServices().QSLActions = saved;
        ProgramValues().LanguageName.clear();
        QslTest::TearDown();
    }
    QComboBox *Box(QWidget &dialog, const char *name)
    {
        auto *box = dialog.findChild<QComboBox *>(name);
        EXPECT_NE(box, nullptr) << name;
        return box;
    }
    static void ShowPage(QWidget &dialog, int page)
    {
        QTabBar *tabs = dialog.findChild<QTabWidget *>("PageControl")->tabBar();
        tnk::test::MouseClick(tabs, tabs->tabRect(page).center());
    }
    QStringList StoredRules()
    {
        QStringList rules;
        for (const char *key : {"First", "Band", "Mode", "normal"})
            rules << SettingsIni().ReadString("QSLRules", key);
        return rules;
    }
    const QStringList asStored = {"SENDEN,SENDEN", "qslactsend,KEINE", "KEINE,DIREKT", "buro,"};
    std::function<TEntryQSLActions &()> saved;
};

TEST_F(RulesInOptions, ABoxShowsItsStoredRuleAndClosingUntouchedKeepsEveryRule)
{
    for (const char *button : {"CancelBtn", "OKBtn"}) {
        SCOPED_TRACE(button);
        TEditQSOOptionDlg dialog;
        dialog.show();
        const struct {
            const char *box, *shown;
        } cases[] = {
            {"RuleFirst0", "SENDEN"},    {"RuleFirst1", "SENDEN"}, // not in the list: offered in its box
            {"RuleBand0", "QSLACTSEND"},                           // the list's own spelling
            {"RuleBand1", "KEINE"},      {"Rulenormal0", "Buro"},  {"Rulenormal1", ""},
        };
        for (const auto &c : cases)
            EXPECT_EQ(Box(dialog, c.box)->currentText(), c.shown) << c.box;
        // Offered in the box that holds it, not added to the actions.
        EXPECT_EQ(Box(dialog, "RuleBand0")->findText("SENDEN"), -1);
        EXPECT_TRUE(
            dialog.findChild<QListWidget *>("ActionList")->findItems("SENDEN", Qt::MatchExactly).isEmpty());

        dialog.findChild<QPushButton *>(button)->click();
        FreeQSLAction(); // the object saves its rules as it goes
        EXPECT_EQ(StoredRules(), asStored);
        EXPECT_EQ(GetQSLAction().RuleAction(TQSLRule::First, true), "SENDEN");
    }
}

// A new action makes the dialog write every rule on closing, Cancel too: the unlisted ones as they
// were, the one chosen anew as chosen.
TEST_F(RulesInOptions, WritingTheRulesKeepsTheUnlistedOnes)
{
    {
        TEditQSOOptionDlg dialog;
        dialog.show();
        ShowPage(dialog, 2);
        auto *edit = dialog.findChild<QLineEdit *>("ActionEdit");
        edit->setFocus();
        tnk::test::KeyClicks(edit, "EQSL");
        dialog.findChild<QPushButton *>("NewBtn")->click();
        // Still shown after the lists are filled again.
        EXPECT_EQ(Box(dialog, "RuleFirst0")->currentText(), "SENDEN");
        ShowPage(dialog, 1);
        QComboBox *mode = Box(dialog, "RuleMode1");
        mode->setFocus();
        tnk::test::KeyClicks(mode, "E");
        ASSERT_EQ(mode->currentText(), "EQSL");
        dialog.findChild<QPushButton *>("CancelBtn")->click();
    }
    EXPECT_EQ(StoredRules(), (QStringList{"SENDEN,SENDEN", "QSLACTSEND,KEINE", "KEINE,EQSL", "Buro,"}));

    TEditQSOOptionDlg again;
    EXPECT_EQ(Box(again, "RuleFirst1")->currentText(), "SENDEN");
    EXPECT_EQ(Box(again, "RuleMode1")->currentText(), "EQSL");
    again.reject();
}

// In English the dialog's pages, rows and buttons read in English.
TEST_F(RulesInOptions, InEnglishThePagesAndRulesReadInEnglish)
{
    LoadDictionary(0, QStringLiteral(TNK_DATA_SOURCE_DIR "/TARNWIK5.MLD"));
    {
        TEditQSOOptionDlg dialog;
        dialog.show();
        QStringList german;
        for (const QString &text : tnk::test::ShownTexts(&dialog))
            if (tnk::test::LooksGerman(text))
                german << text;
        EXPECT_TRUE(german.isEmpty()) << german.join(" | ").toStdString();
        QTabWidget *pages = dialog.findChild<QTabWidget *>("PageControl");
        QStringList tabs;
        for (int i = 0; i < pages->count(); ++i)
            tabs << pages->tabText(i);
        EXPECT_EQ(tabs, (QStringList{"&QSO entry", "QSL &rules", "QSL &actions", "Entry order"}));
        const QStringList texts = tnk::test::ShownTexts(&dialog);
        for (const char *row :
             {"first QSO", "first QSO per band", "first QSO per mode on the band", "other QSOs"})
            EXPECT_TRUE(texts.contains(row)) << row;
        dialog.reject();
    }
    UnloadDictionary();
}

} // namespace
