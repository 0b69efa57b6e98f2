#pragma once

// A small log of its own for the report tests: one table QSOS (Call, QTH, Band, Freq, Note, Wide) on a
// database in a temporary folder, definitions over it, and a run into a preview with every message
// box recorded.

#include "core/base/dialog_hooks.h"
#include "logview/report_run.h"
#include "support/test_support.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <memory>

namespace tnk::test {

struct QsoRow {
    QString Call, QTH, Band;
    qint64 Freq = 0;
};

class ReportDbTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void AddRows(const std::vector<QsoRow> &rows);
    // n rows "DL<i>ABC" on band "20m", Freq i.
    void AddNumberedRows(int n);
    // A report over QSOS showing the columns (their heading is the column name) in this order; sorted
    // ones ascending.
    static void SetQuery(logview::TsrwReport &report, const QStringList &columns,
                         const QStringList &sorted = {});
    // Opens the data set on the query (as a run would) for text tests.
    void OpenQuery(logview::TsrwReport &report);
    // Texts of every text record of a page, in order; of every page.
    QStringList PageTexts(int page) const;
    QStringList AllTexts() const;
    std::vector<logview::TPreviewRecord> PageRecords(int page, logview::TPreviewRecord::Kind kind) const;

    std::unique_ptr<TempHome> home;
    jet::Connection db;
    dataset::TDataSet data;
    logview::TsrwPreview preview;
    std::unique_ptr<logview::TReportRun> run;
    logview::TsrwReport report;
    QStringList boxes;
    // Message-window captions and lines.
    QStringList windowLines;

private:
    std::unique_ptr<TDialogHookScope> m_hooks;
};

} // namespace tnk::test
