#include "core/base/program_environment.h"
#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/fixtures/log_db_fixture.h"
#include "logview/report_preview.h"
#include "logview/ui/print_zero_dialog.h"
#include "logview/ui/report_dialog.h"
#include "logview/ui/report_window.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <gtest/gtest.h>

using namespace tnk::logview;

namespace {

class ReportWindowTest : public tnk::test::DataModuleTest {
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        SetScreenPixelsPerInch(96);
        OpenFixtureLog();
        const char *calls[] = {"DL1AA", "DL0ABC", "DK3CC"};
        for (int nr = 1; nr <= 3; ++nr)
            Exec(QString("INSERT INTO LOGBOOK (L_QSONR, L_CALL, L_CALLID, L_CONDID, L_BANDID, L_MODEID) "
                         "VALUES (%1, '%2', 1, 0, 1, 1)")
                     .arg(nr)
                     .arg(calls[nr - 1]));
        Exec("INSERT INTO GRPNAME (GRPID, NAME) VALUES (7, 'Contest')");
        Exec("INSERT INTO QSOGRP (GQSONR, QGRPID) VALUES (2, 7)");
        QDir().mkpath(ProgramDir() + "Reports");
        reportFile = WriteReport("Calls.RPT", "0 [Call]");
    }
    void TearDown() override
    {
        if (TTNKReportForm *form = SharedReportForm())
            delete form;
        PreviewPrinter() = {};
        ProgramValues().PrintSlashedZero = false;
        ProgramValues().SlashedZeroChar = 216;
        ResetScreenPixelsPerInch();
        DataModuleTest::TearDown();
    }

    // A report over LOGBOOK: number (sorted) and call, a page header and one label a QSO.
    QString WriteReport(const QString &name, const QString &detail)
    {
        TsrwReport r;
        r.Query.Tables = {{"Qso", "LOGBOOK"}};
        TspqQueryValue nr, call;
        nr.ValueAlias = "Nr", nr.TableAlias = "Qso", nr.Expression = "L_QSONR", nr.Sort = "spqSortAscending";
        call.ValueAlias = "Call", call.TableAlias = "Qso", call.Expression = "L_CALL", call.Position = 1;
        r.Query.Values = {nr, call};
        r.AddSection(skPage, seHeader, {}, 30);
        r.AddSection(skDetail, seHeader, {}, 20);
        r.AddLabel("Head", "Calls", 300, 20, 0, 10);
        r.AddLabel("Line", detail, 300, 18, 30, 10);
        const QString file = ProgramDir() + "Reports/" + name;
        EXPECT_TRUE(r.SaveToFile(file));
        return file;
    }
    static QStringList Texts(const TsrwPreview &preview, int page)
    {
        QStringList texts;
        for (const TPreviewRecord &r : preview.Page(page).Records)
            if (r.Type == TPreviewRecord::TextLine)
                texts << r.Text;
        return texts;
    }
    static void Click(QWidget *form, const char *name)
    {
        auto *button = form->findChild<QPushButton *>(name);
        ASSERT_TRUE(button) << name;
        button->click();
    }

    QString reportFile;
};

TEST_F(ReportWindowTest, CallerSelectionComesFirstAndAGroupRestrictsViewingButNotEditing)
{
    QWidget caller;
    caller.setWindowTitle("Log 1");
    ShowReportForm(&caller, QString());
    TTNKReportForm *form = SharedReportForm();
    ASSERT_TRUE(form);
    auto *sources = form->findChild<QListWidget *>("DataSourceList");
    ASSERT_GE(sources->count(), 4);
    QStringList texts;
    QList<int> ids;
    for (int i = 0; i < sources->count(); ++i) {
        texts << sources->item(i)->text();
        ids << sources->item(i)->data(Qt::UserRole).toInt();
    }
    EXPECT_EQ(texts.mid(0, 4), QStringList({"QSO's selected in Window:Log 1", "ALL QSO's (entire Logbook)",
                                            "Contest", "QSO's selected to Print QSL Cards"}));
    EXPECT_EQ(ids.mid(0, 4), QList<int>({-2, 0, 7, -3}));
    EXPECT_EQ(form->DataSourceId(), -2);

    sources->setCurrentRow(2);
    emit sources->itemClicked(sources->item(2));
    EXPECT_EQ(form->DataSourceId(), 7);
    EXPECT_EQ(form->findChild<QLabel *>("GroupLabel")->text(), "Contest");

    form->SetReportName(reportFile);
    Click(form, "ViewBtn");
    ASSERT_EQ(form->Preview().PageCount(), 1) << boxTexts().join('\n').toStdString();
    EXPECT_EQ(Texts(form->Preview(), 0), QStringList({"Calls", "0 DL0ABC"}));
    auto *records = form->findChild<QTableView *>("RecordsGrid");
    EXPECT_EQ(records->model()->rowCount(), 1);

    QString shownQuery;
    onModal = [&](QDialog &d) {
        shownQuery = d.findChild<QPlainTextEdit *>("QueryText")->toPlainText();
        return int(QDialog::Rejected);
    };
    Click(form, "EditBtn");
    EXPECT_TRUE(shownQuery.contains("LOGBOOK")) << shownQuery.toStdString();
    EXPECT_FALSE(shownQuery.contains("QSOGRP", Qt::CaseInsensitive)) << shownQuery.toStdString();

    // Back on all QSOs the next view runs unrestricted.
    sources->setCurrentRow(1);
    emit sources->itemClicked(sources->item(1));
    Click(form, "ViewBtn");
    EXPECT_EQ(Texts(form->Preview(), 0), QStringList({"Calls", "0 DL1AA", "0 DL0ABC", "0 DK3CC"}));

    form->close();
    EXPECT_EQ(SettingsIni().ReadString("COMMON", "LastReport"), reportFile);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(SharedReportForm());
}

TEST_F(ReportWindowTest, PrintingAFailedRunSaysThereIsNothingAndAWorkingOneViewsFirst)
{
    int printed = 0;
    PreviewPrinter() = [&](TsrwPreview &p, bool dialog, int first, int last) {
        EXPECT_TRUE(dialog);
        EXPECT_EQ(first, 1);
        EXPECT_EQ(last, p.PageCount());
        ++printed;
        return true;
    };
    ShowReportForm(nullptr, QString());
    TTNKReportForm *form = SharedReportForm();
    EXPECT_EQ(form->findChild<QListWidget *>("DataSourceList")->item(0)->text(),
              "ALL QSO's (entire Logbook)");
    form->SetReportName(ProgramDir() + "Reports/Missing.RPT");
    Click(form, "PrintBtn");
    EXPECT_TRUE(boxTexts().contains("There are no QSOs to print !")) << boxTexts().join('\n').toStdString();
    EXPECT_EQ(printed, 0);

    form->SetReportName(reportFile);
    Click(form, "PrintBtn");
    EXPECT_EQ(printed, 1);
    EXPECT_EQ(form->Preview().PageCount(), 1);

    // A picture of the window with its page.
    form->resize(1000, 640);
    form->show();
    QCoreApplication::processEvents();
    const QImage shot = form->grab().toImage();
    const QString folder = QStringLiteral(TNK_TEST_BINARY_DIR) + "/logview";
    QDir().mkpath(folder);
    ASSERT_TRUE(shot.save(folder + "/report_window.png"));
    QWidget *page = form->findChild<QWidget *>("PreviewPage");
    ASSERT_TRUE(page);
    const QImage paper = page->grab().toImage();
    int ink = 0;
    for (int y = 0; y < qMin(paper.height(), 80); ++y)
        for (int x = 0; x < qMin(paper.width(), 200); ++x)
            ink += qGray(paper.pixel(x, y)) < 128;
    EXPECT_GT(ink, 20); // "Calls" and the first calls
}

TEST_F(ReportWindowTest, AwardWindowRunsOnTheAwardsQSOsWithoutADataSourceChoice)
{
    Exec("INSERT INTO AWARD_CTRL (A_REPID, A_QSONR, A_STATUS) VALUES (4, 3, 0)");
    std::unique_ptr<TTNKReportForm> form(CreateAwardReportForm(reportFile, "DXCC", "", 4));
    EXPECT_FALSE(form->findChild<QListWidget *>("DataSourceList")->isVisibleTo(form.get()));
    EXPECT_EQ(form->findChild<QLabel *>("GroupLabel")->text(), "QSO selected for Award: DXCC");
    ASSERT_EQ(form->Preview().PageCount(), 1) << boxTexts().join('\n').toStdString();
    EXPECT_EQ(Texts(form->Preview(), 0), QStringList({"Calls", "0 DK3CC"}));
}

TEST_F(ReportWindowTest, ReportDialogChecksItsTabsEditsACopyAndRunsOnlyReadingSQL)
{
    TsrwReport report;
    TReportRun bound(report);
    tnk::dataset::TDataSet data;
    bound.DataQuery = &data;
    TsrwReportDialog dialog;
    dialog.Report = &bound;
    int opened = 0;
    onModal = [&](QDialog &) { return ++opened, int(QDialog::Rejected); };

    dialog.ShowQuery = dialog.ShowLayout = dialog.ShowCode = dialog.ShowPreview = false;
    EXPECT_FALSE(dialog.Execute(QString()));
    EXPECT_EQ(opened, 0);
    EXPECT_TRUE(boxTexts().join('\n').contains(
        "Error: At least one of the tabs (Query, Layout, SQL, Preview) must be visible"));
    dialog.ShowQuery = dialog.ShowLayout = dialog.ShowCode = dialog.ShowPreview = true;

    report.Query.Tables = {{"Qso", "LOGBOOK"}};
    TspqQueryValue call;
    call.ValueAlias = "Call", call.TableAlias = "Qso", call.Expression = "L_CALL";
    report.Query.Values = {call};
    QString layout;
    bool refused = false;
    int sqlRows = -1;
    onModal = [&](QDialog &d) {
        ++opened;
        layout = d.findChild<QPlainTextEdit *>("LayoutText")->toPlainText();
        auto *window = static_cast<TsrwReportWindow *>(&d);
        auto *sql = d.findChild<QPlainTextEdit *>("SQLEdit");
        sql->setPlainText("delete from LOGBOOK");
        refused = !window->RunSQL();
        sql->setPlainText("select L_CALL from LOGBOOK");
        EXPECT_TRUE(window->RunSQL());
        sqlRows = d.findChild<QTableView *>("SQLGrid")->model()->rowCount();
        return int(QDialog::Rejected);
    };
    ASSERT_TRUE(dialog.Execute(QString()));
    EXPECT_EQ(opened, 1);
    for (const char *section :
         {"0 Report Header", "1 Page Header", "12 Detail", "27 Report Footer", "28 Page Footer"})
        EXPECT_TRUE(layout.contains(section)) << section << "\n" << layout.toStdString();
    for (int s = 0; s < report.SectionCount(); ++s)
        EXPECT_FALSE(report.Sections(s)->Active) << s; // the bound report is unchanged
    EXPECT_TRUE(refused);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM LOGBOOK").toInt(), 3);
    EXPECT_EQ(sqlRows, 3);
    EXPECT_FALSE(dialog.IsOpen());
    EXPECT_EQ(dialog.WorkingCopy(), nullptr); // freed with the window

    dialog.SetWindowState(Qt::WindowMaximized);
    EXPECT_EQ(dialog.WindowTop, -1);
    EXPECT_EQ(dialog.WindowWidth, -1);
}

TEST_F(ReportWindowTest, SlashedZeroDialogKeepsCharacterAndNumberTogetherAndTheNextRunUsesIt)
{
    ProgramValues().PrintSlashedZero = false;
    ProgramValues().SlashedZeroChar = 216;
    {
        TPrtZeroDlg dialog;
        auto *code = dialog.findChild<QSpinBox *>("ZeroCodeEdit");
        auto *character = dialog.findChild<QLineEdit *>("ZeroCharEdit");
        EXPECT_EQ(code->value(), 216);
        EXPECT_EQ(character->text(), QString(QChar(0xD8)));
        character->setText("#");
        EXPECT_EQ(code->value(), 35);
        code->setValue(216);
        EXPECT_EQ(character->text(), QString(QChar(0xD8)));
        dialog.findChild<QCheckBox *>("ZeroEnabledCheck")->setChecked(true);
        Click(&dialog, "CancelBtn");
    }
    EXPECT_FALSE(ProgramValues().PrintSlashedZero);
    EXPECT_EQ(SettingsIni().ReadString("COMMON", "ZeroPrint"), "");
    {
        TPrtZeroDlg dialog;
        dialog.findChild<QCheckBox *>("ZeroEnabledCheck")->setChecked(true);
        Click(&dialog, "OKBtn");
    }
    EXPECT_TRUE(ProgramValues().PrintSlashedZero);
    EXPECT_EQ(ProgramValues().SlashedZeroChar, 216);
    EXPECT_EQ(SettingsIni().ReadString("COMMON", "ZeroPrint"), "1,216");

    ShowReportForm(nullptr, reportFile);
    TTNKReportForm *form = SharedReportForm();
    ASSERT_EQ(form->Preview().PageCount(), 1);
    EXPECT_EQ(Texts(form->Preview(), 0).value(2), QString("0 DL") + QChar(0xD8) + "ABC");
}

} // namespace
