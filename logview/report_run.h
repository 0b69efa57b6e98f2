#pragma once

// Running a report definition: its query into a data set, the layout checks, and the walk over the
// rows that prints the sections page by page (or label by label on a label sheet) into a preview.

#include "logview/report.h"
#include "logview/report_preview.h"
#include "logview/report_text.h"

#include <QFont>
#include <QVariantMap>

#include <array>
#include <functional>

namespace tnk::logview {

class TReportRun {
public:
    // The report runs on the log's connection with the program values (the slashed zero).
    TReportRun(TsrwReport &report, jet::Connection &log, const TProgramValues &values);
    TReportRun(const TReportRun &) = delete;
    TReportRun &operator=(const TReportRun &) = delete;

    TsrwReport &Report() const { return m_report; }
    // The rows the report runs on, the log and the page store.
    dataset::TDataSet *DataQuery = nullptr;
    jet::Connection *Connection = nullptr;
    TsrwPreview *Preview = nullptr;
    // The first label of the first sheet (1-based).
    int FirstLabelColumn = 1;
    int FirstLabelRow = 1;
    // Ask the operator for the query's parameters before it runs; their values, by name.
    bool DisplayParams = false;
    QVariantMap ParamValues;

    std::function<void(TReportRun &)> OnBeforeParams;
    std::function<void(TReportRun &)> OnAfterParams;

    std::function<void(TReportRun &)> OnAfterQuery;
    std::function<void(TReportRun &)> OnBeforeReport;
    std::function<void(TReportRun &)> OnAfterReport;
    std::function<void(TReportRun &)> OnBeforePage;
    std::function<void(TReportRun &)> OnAfterPage;
    std::function<void(TReportRun &, int slot)> OnBeforeSection;
    std::function<void(TReportRun &, int slot)> OnAfterSection;

    // Loads the file when a name is given, runs the query and renders the pages.
    bool Execute(const QString &fileName);
    bool Print(bool showDialog, int first, int last);
    int Export(const QString &fileName, int kind);
    bool ValidateLayout();
    bool PrepareLayout();
    void PrintSection(int slot, int record);
    void ParseObjectTexts();

    TReportTexts &Texts() { return m_texts; }
    int PageNumber() const { return m_texts.PageNumber; }
    int TotalPageCount() const { return m_texts.PageCount; }

private:
    struct SectionRun {
        int Band = 0;
        int GroupColumn = -1;
        QString LastValue;
        int LastRecord = -1;
        bool PendingNewPage = false;
        bool HasObjects = false;
    };

    bool RunQueryPart(const QString &fileName);
    bool AskParameters();
    void RunPages();
    void RunLabels();
    void RunLabelSections();
    // Group headers, detail, next row and group footers until the page (or cell) is full or the rows
    // run out; the body runs once even without rows.
    void RecordLoop();
    void ResetRunValues();
    bool Exhausted() const;
    bool Fits(int band) const;
    void PrintBand(int slot);
    void DrawObject(int index);
    void DrawText(const TspqObject &o, int index);
    void SendFont(const TspqObject &o);
    void LabelOutline(int left, int top);
    void BeginReport();
    void EndReport();
    void BeginPage();
    void EndPage();
    void ShowProgress(int done, int total);
    void Fire(const std::function<void(TReportRun &)> &event);
    void FireSection(const std::function<void(TReportRun &, int)> &event, int slot);
    QString GroupValue(int slot) const;
    int Px(double inches) const;
    QFont FontOf(const TspqFont &f) const;

    TsrwReport &m_report;
    TReportTexts m_texts;
    std::vector<TParsedText> m_parsed; // by object
    std::vector<int> m_objectSlot;
    std::array<SectionRun, TsrwReport::kSectionCount> m_run;

    int m_ppi = 96;
    int m_y = 0;
    int m_pageLimit = 0;
    int m_paperHeight = 0;
    int m_xOffset = 0;
    int m_yOffset = 0;
    int m_cellTop = 0;
    int m_pagesInPass = 0;
    int m_growth = 0;
    int m_pendingFooter = -1;
    int m_recordNo = 1;
    int m_recordCount = 0;
    int m_detailsOnPage = 0;
    bool m_freshPage = true;
    bool m_pageFull = false;
    bool m_progressOnPage = false;
    bool m_fontMustBeSent = true;
    bool m_layoutPass = false;
    bool m_countFinal = false;
    bool m_labelMode = false;
    bool m_forcedEnd = false;
    bool m_stopped = false;
    TspqFont m_currentFont;
    bool m_hasFont = false;
};

// Asks the operator for the values of a query's parameters: the names in order, the values last
// used (to show) and answered. False when the operator cancels. Set by the windows library.
using TQueryParamsPrompt = std::function<bool(const QStringList &names, QVariantMap &values)>;
TQueryParamsPrompt &QueryParamsPrompt();

} // namespace tnk::logview
