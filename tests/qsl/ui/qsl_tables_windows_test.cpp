/*
 * Drives the two QSL table windows against the fixture's log and checks the outcome through SQL on
 * QSLTEXT and SORTRULE. The text dialog runs inside ShowQSLTextDialog(), so its test works from
 * the onModal hook, while the sort rule editor is opened directly and clicked by object name.
 * Questions the editor asks are collected in boxes and answered from answers, which has to be set
 * before the click or close that raises one.
 */
#include "core/db/data_module.h"
#include "core/fixtures/log_db_fixture.h"
#include "qsl/ui/qsl_text_dialog.h"
#include "qsl/ui/sort_rule_editor.h"
#include "support/widget_probe.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace {

using tnk::test::control;

class QslTablesWindows : public tnk::test::DataModuleTest {
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        OpenFixtureLog();
    }
    QString Text(int row, const char *column)
    {
        return Scalar(QString("SELECT %1 FROM QSLTEXT WHERE QT_QSLR = %2").arg(column).arg(row)).toString();
    }
};

TEST_F(QslTablesWindows, TextDialogStoresTheTextsWhenClosedByItsCloseBox)
{
    int shown = 0;
    onModal = [&](QDialog &dialog) {
        ++shown;
        EXPECT_EQ(control<QLineEdit>(&dialog, "PseMark0")->text(), "X");
        EXPECT_EQ(control<QLineEdit>(&dialog, "QSLText1")->text(), "tnx QSL");
        tnk::test::type(control<QLineEdit>(&dialog, "QSLText0"), "pse QSL via buro");
        tnk::test::type(control<QLineEdit>(&dialog, "TnxMark1"), "XX");
        // QDialog turns a close into reject() only while it is visible, so it is shown before
        // close().
        dialog.show();
        dialog.close(); // the window's close box
        return dialog.result();
    };
    ShowQSLTextDialog();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(Text(0, "QT_Text"), "pse QSL via buro");
    EXPECT_EQ(Text(1, "QT_TnxMark"), "XX");
    EXPECT_EQ(Text(1, "QT_Text"), "tnx QSL");
}

TEST_F(QslTablesWindows, SortRuleEditorAsksBeforeAPendingRuleIsLost)
{
    // With HB9 as the one rule left, the record the editor opens on is known.
    Exec("DELETE FROM SORTRULE WHERE RuleKey <> 'HB9'");
    // The QPointer turns null when WA_DeleteOnClose destroys the form, which is how the end of the
    // test tells closed from still open.
    QPointer<TSortRuleEditForm> form = new TSortRuleEditForm;
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->show();
    const auto click = [&](const char *name) { control<QAbstractButton>(form, name)->click(); };
    // The existing rule is shown.
    EXPECT_TRUE(control<QRadioButton>(form, "RuleQSL2")->isChecked());

    click("NewBtn");
    EXPECT_TRUE(control<QRadioButton>(form, "RuleQSL0")->isChecked());
    EXPECT_TRUE(control<QRadioButton>(form, "RuleQSLMgr1")->isChecked());
    tnk::test::type(control<QLineEdit>(form, "RuleKey"), "ja");
    click("RuleQSL1");
    click("RuleQSLMgr2");
    click("SaveBtn");
    // Both columns in one number: QSL 1 and manager 2 give 1 * 10 + 2 = 12. The key typed as "ja"
    // is looked up as "JA".
    EXPECT_EQ(
        Scalar("SELECT Rule_QSL * 10 + Rule_QSLMgr FROM SORTRULE WHERE RuleKey = 'JA' AND RuleType = 'QSL'")
            .toInt(),
        12);

    // New on a pending rule asks "Rule": No drops it.
    click("NewBtn");
    tnk::test::type(control<QLineEdit>(form, "RuleKey"), "VK9");
    answers = {TMsgBox::No};
    click("NewBtn");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes.back().text.contains("Rule")) << boxes.back().text.toStdString();
    EXPECT_EQ(Scalar("SELECT count(*) FROM SORTRULE WHERE RuleKey = 'VK9'").toInt(), 0);

    // Closing with a pending rule asks too; the window stays on No and saves and closes on Yes.
    tnk::test::type(control<QLineEdit>(form, "RuleKey"), "ZL");
    answers = {TMsgBox::No};
    form->close();
    // boxes keeps the earlier question, so this one is the second.
    EXPECT_EQ(boxes.size(), 2u);
    ASSERT_FALSE(form.isNull());
    EXPECT_TRUE(form->isVisible());
    answers = {TMsgBox::Yes};
    form->close();
    // Deletion on close is only posted, and no event loop runs here to deliver it.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
    EXPECT_EQ(Scalar("SELECT count(*) FROM SORTRULE WHERE RuleKey = 'ZL'").toInt(), 1);
}

TEST_F(QslTablesWindows, SortRuleEditorDeletesTheCurrentRuleAtOnce)
{
    TSortRuleEditForm form;
    form.show();
    const int rules = Scalar("SELECT count(*) FROM SORTRULE").toInt();
    // Moves the form's own record set, so the button deletes VE and not the first rule.
    form.Rules().Locate("RuleKey", {"VE"});
    control<QPushButton>(&form, "DeleteBtn")->click();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(Scalar("SELECT count(*) FROM SORTRULE").toInt(), rules - 1);
    EXPECT_EQ(Scalar("SELECT count(*) FROM SORTRULE WHERE RuleKey = 'VE'").toInt(), 0);
}

} // namespace
