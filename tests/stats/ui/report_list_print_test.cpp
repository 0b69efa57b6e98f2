/*
 * Prints a statistic report to a PDF file and reads the page sizes back, which checks the way from
 * preset through print dialog to pages without a real printer. The fixture builds a report of 100
 * keys without a log. Its Print helper catches the print dialog with a hook and lets the test
 * answer it, including changes to the printer. MediaBoxes then extracts the pages from the file.
 * Settings, print styles and statistic data are shared by the process and are reset before and
 * after a test.
 */
#include "stats/print_presets.h"
#include "stats/report_list.h"
#include "stats/report_record.h"
#include "stats/ui/report_list_print.h"

#include "core/base/dialog_hooks.h"
#include "core/base/settings_file.h"
#include "stats/report_groups_fixture.h"
#include "support/test_support.h"

#include <QFile>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

TStatGroup Group(const QString &name, qint32 id)
{
    TStatGroup g;
    g.name = name;
    g.members.push_back({id, u'|'});
    return g;
}

// Each page's media box (width x height in points), in page order.
QStringList MediaBoxes(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList boxes;
    // Latin-1 maps every byte to one character, so the binary parts of the file do not disturb the
    // search. A file that cannot be opened gave an empty list above.
    const QString text = QString::fromLatin1(f.readAll());
    static const QRegularExpression box(R"(/MediaBox \[0 0 ([0-9.]+) ([0-9.]+)\])");
    for (auto it = box.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        // A4 is about 841.89 by 595.28 points; rounding makes the sizes comparable as whole
        // numbers, here "842x595".
        boxes << QString::number(qRound(m.captured(1).toDouble())) + "x" +
                     QString::number(qRound(m.captured(2).toDouble()));
    }
    return boxes;
}

class PrintEntry : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetSettingsIni();
        FreeStatisticDataModule(SettingsIni());
        FreePrintStyleDM();
        list.StatName = "DXCC";
        list.ReportName = "All";
        list.Layout = 1 | 4 | 8;
        list.BandGroups = {Group("20m", 7)};
        list.ModeGroups = {Group("CW", 1)};
        // Keys K000 to K099, padded to three digits, all in band 7, the member of the "20m" group.
        // A hundred rows are enough to need a second landscape page.
        for (int k = 0; k < 100; ++k)
            list.AddQSOEntry(QString("K%1").arg(k, 3, 10, QChar('0')), 7, k % 2, 1, 1);
        tnk::test::BuildWithoutLog(list);
    }
    void TearDown() override
    {
        FreePrintStyleDM();
        FreeStatisticDataModule(SettingsIni());
        ResetSettingsIni();
    }

    // Prints with the dialog answered by answer (which may change the printer).
    bool Print(bool totals, const std::function<int(QPrintDialog &)> &answer,
               const TPrintPreset *preset = nullptr)
    {
        // The hook is in force only during this print. A dialog of another kind fails the test and
        // is rejected, so nothing is printed after it.
        TDialogHookScope scope({}, [&](QDialog &d) {
            auto *dialog = qobject_cast<QPrintDialog *>(&d);
            EXPECT_TRUE(dialog);
            if (!dialog)
                return int(QDialog::Rejected);
            EXPECT_EQ(dialog->objectName(), "PrintDialog");
            // Counts the dialogs, which shows that one appears for each print, cancelled ones
            // included.
            ++asked;
            return answer(*dialog);
        });
        return PrintStatReportList(list, totals, &window, preset);
    }

    tnk::test::TempHome home;
    TStatReportList list;
    QWidget window;
    int asked = 0;
};

TEST_F(PrintEntry, AnsweredPrintsCancelledPrintsNothing)
{
    const QString pdf = home.file("report.pdf");
    const auto toPdf = [&](QPrintDialog &dialog) {
        // The dialog opens with the chosen preset's page: A4 landscape.
        EXPECT_EQ(dialog.printer()->pageLayout().pageSize().id(), QPageSize::A4);
        EXPECT_EQ(dialog.printer()->pageLayout().orientation(), QPageLayout::Landscape);
        dialog.printer()->setOutputFormat(QPrinter::PdfFormat);
        dialog.printer()->setOutputFileName(pdf);
        return int(QDialog::Accepted);
    };
    // Sets the same PDF output as the accepting answer. Had the cancelled print gone through
    // anyway, the file would exist.
    const auto cancel = [&](QPrintDialog &dialog) {
        dialog.printer()->setOutputFormat(QPrinter::PdfFormat);
        dialog.printer()->setOutputFileName(pdf);
        return int(QDialog::Rejected);
    };
    // Comes first, while the file cannot exist yet; the later prints write to the same path.
    EXPECT_FALSE(Print(false, cancel));
    EXPECT_FALSE(QFile::exists(pdf));

    ASSERT_TRUE(Print(false, toPdf));
    const QStringList detail = MediaBoxes(pdf);
    EXPECT_GE(detail.size(), 2); // 100 rows do not fit one landscape page
    EXPECT_EQ(detail.value(0), "842x595");
    ASSERT_TRUE(Print(true, toPdf));
    // The totals replace the detail report in the file and fit on one page.
    EXPECT_EQ(MediaBoxes(pdf), QStringList{"842x595"});
    EXPECT_EQ(asked, 3);
}

TEST_F(PrintEntry, TheOperatorsPaperWinsOverThePreset)
{
    // A copy, so the change of paper does not reach the preset held by the shared print styles.
    TPrintPreset letter = *GetPrintStyleDM().Find("Simple");
    letter.Page.PaperSize = QPageSize::Letter;
    const QString pdf = home.file("portrait.pdf");
    ASSERT_TRUE(Print(
        false,
        [&](QPrintDialog &dialog) {
            EXPECT_EQ(dialog.printer()->pageLayout().pageSize().id(), QPageSize::Letter);
            dialog.printer()->setOutputFormat(QPrinter::PdfFormat);
            dialog.printer()->setOutputFileName(pdf);
            // Only the orientation is changed in the dialog. Letter upright is 8.5 by 11 inches,
            // or 612 by 792 points; landscape would come out as 792 by 612.
            dialog.printer()->setPageOrientation(QPageLayout::Portrait);
            return int(QDialog::Accepted);
        },
        &letter));
    const QStringList boxes = MediaBoxes(pdf);
    // The loop below would pass without checking anything if no page were found.
    ASSERT_FALSE(boxes.isEmpty());
    for (const QString &b : boxes)
        EXPECT_EQ(b, "612x792");
}

} // namespace
