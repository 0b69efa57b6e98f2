#include "logview/report_run.h"

#include "core/base/dialog_hooks.h"
#include "core/db/data_module.h"
#include "logview/report_query.h"

#include <QCoreApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>

namespace tnk::logview {

namespace {

const QString kMarker = QStringLiteral("~!@#");
const QString kTooTall = QStringLiteral("Error: The sections are too tall to fit on a page.");

// An hourglass while the run works, when there is a screen to show it on.
class BusyCursor {
public:
    BusyCursor()
    {
        m_on = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
        if (m_on)
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~BusyCursor()
    {
        if (m_on)
            QGuiApplication::restoreOverrideCursor();
    }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;

private:
    bool m_on = false;
};

QSizeF PaperInches(const TspqPage &page)
{
    double w = page.PageWidth, h = page.PageHeight;
    if (w <= 0 || h <= 0) {
        if (page.PageSize.contains(QLatin1String("A4"), Qt::CaseInsensitive))
            w = 8.27, h = 11.69;
        else if (page.PageSize.contains(QLatin1String("Legal"), Qt::CaseInsensitive))
            w = 8.5, h = 14.0;
        else
            w = 8.5, h = 11.0;
        if (page.PageOrientation.contains(QLatin1String("Landscape"), Qt::CaseInsensitive))
            std::swap(w, h);
    }
    return {w, h};
}

int BrushStyleOf(const QString &s)
{
    static const std::pair<const char *, Qt::BrushStyle> styles[] = {
        {"bsClear", Qt::NoBrush},          {"bsSolid", Qt::SolidPattern},
        {"bsHorizontal", Qt::HorPattern},  {"bsVertical", Qt::VerPattern},
        {"bsFDiagonal", Qt::FDiagPattern}, {"bsBDiagonal", Qt::BDiagPattern},
        {"bsCross", Qt::CrossPattern},     {"bsDiagCross", Qt::DiagCrossPattern},
    };
    for (const auto &[name, style] : styles)
        if (s.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return style;
    return Qt::SolidPattern;
}

int PenStyleOf(const QString &s)
{
    static const std::pair<const char *, Qt::PenStyle> styles[] = {
        {"psSolid", Qt::SolidLine},
        {"psDash", Qt::DashLine},
        {"psDot", Qt::DotLine},
        {"psDashDot", Qt::DashDotLine},
        {"psDashDotDot", Qt::DashDotDotLine},
        {"psClear", Qt::NoPen},
    };
    for (const auto &[name, style] : styles)
        if (s.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return style;
    return Qt::SolidLine;
}

int FontStyleBits(const QStringList &style)
{
    int bits = 0;
    for (const QString &s : style) {
        if (s.compare(QLatin1String("fsBold"), Qt::CaseInsensitive) == 0)
            bits |= 1;
        else if (s.compare(QLatin1String("fsItalic"), Qt::CaseInsensitive) == 0)
            bits |= 2;
        else if (s.compare(QLatin1String("fsUnderline"), Qt::CaseInsensitive) == 0)
            bits |= 4;
        else if (s.compare(QLatin1String("fsStrikeOut"), Qt::CaseInsensitive) == 0)
            bits |= 8;
    }
    return bits;
}

} // namespace

TReportRun::TReportRun(TsrwReport &report, jet::Connection &log, const TProgramValues &values)
    : Connection(&log), m_report(report), m_texts(values)
{
}

int TReportRun::Px(double inches) const
{
    return int(std::nearbyint(inches * m_ppi));
}

QFont TReportRun::FontOf(const TspqFont &f) const
{
    QFont font(f.Name);
    font.setPixelSize(qMax(1, std::abs(f.Height)));
    const int bits = FontStyleBits(f.Style);
    font.setBold(bits & 1);
    font.setItalic(bits & 2);
    font.setUnderline(bits & 4);
    font.setStrikeOut(bits & 8);
    return font;
}

void TReportRun::Fire(const std::function<void(TReportRun &)> &event)
{
    if (!event)
        return;
    event(*this);
    ParseObjectTexts();
}

void TReportRun::FireSection(const std::function<void(TReportRun &, int)> &event, int slot)
{
    if (!event)
        return;
    event(*this, slot);
    ParseObjectTexts();
}

void TReportRun::ParseObjectTexts()
{
    m_texts.NeedsPageCount = false;
    m_parsed.resize(size_t(m_report.ObjectCount()));
    for (int i = 0; i < m_report.ObjectCount(); ++i) {
        const TspqObject &o = *m_report.Objects(i);
        TParsedText &p = m_parsed[size_t(i)];
        if (o.Type == spqObjectLabel)
            m_texts.ParseText(QStringList(o.Caption), p);
        else if (o.Type == spqObjectMemo)
            m_texts.ParseText(o.Memo, p);
        else
            p.Count = 0;
    }
}

// ---- the query and the checks ----------------------------------------------------------------------

bool TReportRun::RunQueryPart(const QString &fileName)
{
    if (!DataQuery) {
        ShowErrorMessage(
            QStringLiteral("Error: The TsrwReport.DataQuery property must be assigned to execute a report."));
        return false;
    }
    if (!fileName.isEmpty()) {
        if (!m_report.LoadFromFile(fileName))
            return false;
        m_report.FileName = fileName;
    } else if (m_report.OnAfterReportLoaded) {
        m_report.OnAfterReportLoaded(m_report);
    }
    try {
        if (!AskParameters())
            return false;
        RunQuery(m_report.Query, *Connection, *DataQuery, ParamValues);
    } catch (const std::exception &e) {
        ShowErrorMessage(QString::fromUtf8(e.what()));
        return false;
    }
    m_texts.SetDataSet(DataQuery);
    m_texts.ColumnFormats.clear();
    m_texts.ColumnDataTypes.clear();
    for (int i = 0; i < DataQuery->FieldCount(); ++i) {
        QString format, type;
        for (const TspqQueryValue &v : m_report.Query.Values)
            if (!v.Hidden() &&
                v.ValueAlias.compare(DataQuery->Field(i).DisplayLabel(), Qt::CaseInsensitive) == 0) {
                format = v.Format;
                type = v.DataType;
            }
        m_texts.ColumnFormats << format;
        m_texts.ColumnDataTypes << type;
    }
    if (OnAfterQuery)
        OnAfterQuery(*this);
    return true;
}

bool TReportRun::AskParameters()
{
    const QStringList names = QueryParameterNames(m_report.Query);
    if (names.isEmpty())
        return true;
    if (OnBeforeParams)
        OnBeforeParams(*this);
    if (DisplayParams) {
        if (!QueryParamsPrompt()) {
            ShowErrorMessage(QStringLiteral("Error: The query parameters cannot be asked for here."));
            return false;
        }
        if (!QueryParamsPrompt()(names, ParamValues))
            return false; // cancelled: nothing runs
    }
    if (OnAfterParams)
        OnAfterParams(*this);
    return true;
}

bool TReportRun::ValidateLayout()
{
    QStringList messages;
    if (!Preview)
        messages << QStringLiteral(
            "Error 5: The TsrwReport.Preview property must be assigned to execute a report.");
    std::vector<int> headers;
    for (int s = 2; s <= 11; ++s)
        if (m_report.Sections(s)->Active)
            headers.push_back(s);
    QString twice;
    for (size_t a = 0; a < headers.size() && twice.isEmpty(); ++a)
        for (size_t b = a + 1; b < headers.size(); ++b)
            if (m_report.Sections(headers[a])
                    ->GroupField.compare(m_report.Sections(headers[b])->GroupField, Qt::CaseInsensitive) ==
                0) {
                twice = m_report.Sections(headers[a])->GroupField;
                break;
            }
    if (!twice.isEmpty()) {
        messages << QStringLiteral("Error 6: Group Header [") + twice +
                        QStringLiteral("] in the Layout tab is defined more than once.");
    } else if (!m_report.Query.HasOwnStatement()) {
        // A statement of the operator's own sorts itself: its group fields are looked up in its result
        // when the layout is prepared.
        std::vector<const TspqQueryValue *> byPosition;
        for (const TspqQueryValue &v : m_report.Query.Values)
            byPosition.push_back(&v);
        std::stable_sort(
            byPosition.begin(), byPosition.end(),
            [](const TspqQueryValue *a, const TspqQueryValue *b) { return a->Position < b->Position; });
        int number = 0;
        for (int slot : headers) {
            ++number;
            const QString field = m_report.Sections(slot)->GroupField;
            const TspqQueryValue *value = nullptr;
            for (const TspqQueryValue &v : m_report.Query.Values)
                if (v.ValueAlias.compare(field, Qt::CaseInsensitive) == 0) {
                    value = &v;
                    break;
                }
            const QString head =
                QStringLiteral("Group Header [") + field + QStringLiteral("] in the Layout tab ");
            if (!value) {
                messages << QStringLiteral("Error 7: ") + head +
                                QStringLiteral("is missing from the Query tab.");
                continue;
            }
            if (value->Sort == QLatin1String("spqSortNone") || value->Sort.isEmpty()) {
                messages << QStringLiteral("Error 8: ") + head +
                                QStringLiteral("is not sorted in the Query tab.");
                continue;
            }
            int sorted = 0;
            for (const TspqQueryValue *v : byPosition) {
                if (v->Sort != QLatin1String("spqSortNone") && !v->Sort.isEmpty())
                    ++sorted;
                if (v == value)
                    break;
            }
            if (sorted != number)
                messages << QStringLiteral("Error 9: ") + head +
                                QStringLiteral("does not match the sort order position in the Query tab:")
                         << QStringLiteral("   Group Order: ") + QString::number(number)
                         << QStringLiteral("   Value Order: ") + QString::number(sorted);
        }
    }
    if (messages.isEmpty())
        return true;
    ShowReportMessages(QStringLiteral("TsrwReport Messages"), messages);
    return false;
}

bool TReportRun::PrepareLayout()
{
    m_ppi = ScreenPixelsPerInch();
    const QSizeF paper = PaperInches(m_report.Page);
    m_paperHeight = Px(paper.height());
    m_pageLimit = m_paperHeight - Px(m_report.Page.MarginBottom);
    m_objectSlot.assign(size_t(m_report.ObjectCount()), -1);
    int top = Px(m_report.Page.MarginTop);
    for (int slot = 0; slot < TsrwReport::kSectionCount; ++slot) {
        const TspqSection &sec = *m_report.Sections(slot);
        if (!sec.Active)
            continue;
        SectionRun &run = m_run[size_t(slot)];
        run = SectionRun();
        run.Band = sec.Position - top;
        run.LastValue = kMarker;
        if (slot >= 2 && slot <= 11) {
            for (int i = 0; i < DataQuery->FieldCount(); ++i)
                if (DataQuery->Field(i).DisplayLabel().compare(sec.GroupField, Qt::CaseInsensitive) == 0) {
                    run.GroupColumn = i;
                    break;
                }
            if (run.GroupColumn < 0) {
                ShowErrorMessage(QStringLiteral("Error: The [") + sec.GroupField +
                                 QStringLiteral("] group section field does not exist in the query result"));
                return false;
            }
        }
        for (int i = 0; i < m_report.ObjectCount(); ++i) {
            const TspqObject &o = *m_report.Objects(i);
            if (m_objectSlot[size_t(i)] < 0 && o.Top >= top && o.Top + o.Height <= sec.Position) {
                m_objectSlot[size_t(i)] = slot;
                run.HasObjects = true;
            }
        }
        if (slot == 28)
            m_pageLimit -= run.Band;
        top = sec.Position;
    }
    return true;
}

// ---- the run ---------------------------------------------------------------------------------------

bool TReportRun::Execute(const QString &fileName)
{
    if (Preview) {
        Preview->Clear();
        Preview->SetProgress(QStringLiteral("Processing 0%"));
    }
    m_ppi = ScreenPixelsPerInch();
    if (!RunQueryPart(fileName) || !ValidateLayout())
        return false;
    m_texts.PageCount = 0;
    m_forcedEnd = m_stopped = false;
    m_labelMode = false;
    bool anyActive = false;
    for (int s = 0; s < TsrwReport::kSectionCount; ++s)
        anyActive = anyActive || m_report.Sections(s)->Active;
    if (m_report.Labels.Active && !anyActive) {
        RunLabels();
        return true;
    }
    if (!PrepareLayout())
        return false;
    m_texts.PrepareTotals();
    if (OnBeforeReport)
        OnBeforeReport(*this);
    ParseObjectTexts();
    m_texts.AllocateTotals();
    {
        BusyCursor busy;
        DataQuery->DisableControls();
        m_recordCount = DataQuery->RecordCount();
        if (m_report.Labels.Active)
            RunLabelSections();
        else
            RunPages();
        DataQuery->First();
        DataQuery->EnableControls();
    }
    Preview->SetBusy(false);
    if (OnAfterReport)
        OnAfterReport(*this);
    return true;
}

bool TReportRun::Exhausted() const
{
    return m_forcedEnd || DataQuery->Eof();
}

void TReportRun::ResetRunValues()
{
    for (SectionRun &r : m_run) {
        r.LastValue = kMarker;
        r.LastRecord = -1;
        r.PendingNewPage = false;
    }
}

void TReportRun::RunPages()
{
    const bool twoPasses = m_texts.NeedsPageCount;
    m_layoutPass = twoPasses;
    m_countFinal = false;
    m_texts.Drawing = !twoPasses;
    for (int pass = 0; pass < (twoPasses ? 2 : 1) && !m_stopped; ++pass) {
        const bool lastPass = pass == (twoPasses ? 1 : 0);
        m_pendingFooter = -1;
        m_forcedEnd = false;
        m_texts.ResetTotals(true, 1, TReportTexts::kLevels);
        ResetRunValues();
        DataQuery->First();
        BeginReport();
        m_recordNo = 1;
        bool recordsStarted = false, extraPage = false, shownEarly = false;
        for (;;) {
            BeginPage();
            PrintSection(0, m_recordNo);
            PrintSection(1, m_recordNo);
            if (m_pendingFooter >= 0)
                for (int s = m_pendingFooter; s <= 26 && !m_pageFull; ++s)
                    PrintSection(s, m_recordNo);
            if (!m_pageFull && (!recordsStarted || !Exhausted())) {
                recordsStarted = true;
                RecordLoop();
            }
            PrintSection(27, m_recordNo);
            PrintSection(28, m_recordNo);
            EndPage();
            if (lastPass && !shownEarly) {
                shownEarly = true;
                EndReport();
            }
            QCoreApplication::processEvents();
            if (Preview->CancelRequested()) {
                m_stopped = true;
                break;
            }
            if (!Exhausted() && !m_progressOnPage) {
                // Nothing but headers fit: every further page would be the same.
                ShowErrorMessage(kTooTall);
                m_stopped = true;
                break;
            }
            if (Exhausted()) {
                if (m_pageFull && !extraPage) {
                    extraPage = true;
                    continue;
                }
                break;
            }
        }
        EndReport();
        m_layoutPass = false;
        m_countFinal = true;
        m_texts.Drawing = true;
    }
}

void TReportRun::RecordLoop()
{
    do {
        for (int s = 2; s <= 11; ++s) {
            PrintSection(s, m_recordNo);
            if (m_pageFull)
                return;
        }
        PrintSection(12, m_recordNo);
        if (m_pageFull) {
            if (m_detailsOnPage == 0) {
                ShowErrorMessage(kTooTall);
                DataQuery->Last();
                m_forcedEnd = true;
            }
            return;
        }
        DataQuery->Next();
        m_recordNo = qMin(m_recordNo + 1, qMax(1, m_recordCount));
        ShowProgress(m_recordNo, m_recordCount);
        for (int s = 17; s <= 26; ++s) {
            PrintSection(s, m_recordNo);
            if (m_pageFull)
                return;
        }
    } while (!Exhausted());
}

bool TReportRun::Fits(int band) const
{
    if (m_labelMode)
        return m_y - m_cellTop + Px(m_report.Page.MarginTop) + band < m_pageLimit;
    return m_y + band < m_pageLimit;
}

QString TReportRun::GroupValue(int slot) const
{
    const int column = m_run[size_t(slot)].GroupColumn;
    return column >= 0 && column < DataQuery->FieldCount() ? DataQuery->Field(column).AsString() : QString();
}

void TReportRun::PrintSection(int slot, int record)
{
    const TspqSection *sec = m_report.Sections(slot);
    if (!sec || (m_pageFull && slot != 28) || !sec->Active)
        return;
    SectionRun &run = m_run[size_t(slot)];
    if (slot >= 2 && slot <= 26 && run.LastRecord == record)
        return;
    auto markLowerHeaders = [&] {
        for (int s = slot + 1; s <= 11; ++s)
            m_run[size_t(s)].LastValue = kMarker;
    };
    auto printed = [&] {
        if (run.HasObjects)
            m_freshPage = false;
        m_progressOnPage = true;
        PrintBand(slot);
    };
    if (slot == 0 || slot == 1) {
        if ((slot == 0 && m_texts.PageNumber != 1) || !sec->IsPrinted)
            return;
        if (!Fits(run.Band)) {
            m_pageFull = true;
            return;
        }
        m_texts.ShowLevel = 1;
        PrintBand(slot);
    } else if (slot <= 11) {
        const QString value = GroupValue(slot);
        if (value.compare(run.LastValue, Qt::CaseInsensitive) == 0)
            return;
        m_texts.CollectLevel = m_texts.ShowLevel = slot;
        m_texts.ResetTotals(false, slot, slot);
        if (!sec->IsPrinted) {
            if (sec->StartPage && !m_freshPage)
                m_pageFull = true;
            run.LastValue = value;
            run.LastRecord = record;
            markLowerHeaders();
            return;
        }
        if (run.PendingNewPage) {
            run.PendingNewPage = false;
            if (sec->StartNumber)
                m_texts.PageNumber = 1;
        } else if (sec->StartPage && !m_freshPage) {
            run.PendingNewPage = true;
            m_pageFull = true;
            return;
        }
        if (!Fits(run.Band)) {
            m_pageFull = true;
            return;
        }
        run.LastValue = value;
        run.LastRecord = record;
        markLowerHeaders();
        printed();
    } else if (slot == 12) {
        if (!Fits(run.Band)) {
            m_pageFull = true;
            return;
        }
        m_texts.AccumulateTotals();
        run.LastRecord = record;
        ++m_detailsOnPage;
        if (run.HasObjects)
            m_freshPage = false;
        m_progressOnPage = true;
        if (sec->IsPrinted)
            PrintBand(slot);
    } else if (slot >= 17 && slot <= 26) {
        if (!sec->IsPrinted)
            return;
        const int partner = 28 - slot;
        if (!Exhausted()) {
            bool changed = false;
            for (int s = partner; s >= 2 && !changed; --s)
                if (m_report.Sections(s)->Active && m_run[size_t(s)].GroupColumn >= 0)
                    changed = GroupValue(s).compare(m_run[size_t(s)].LastValue, Qt::CaseInsensitive) != 0;
            if (!changed)
                return;
        }
        if (!Fits(run.Band)) {
            m_pendingFooter = slot;
            m_pageFull = true;
            return;
        }
        const int row = DataQuery->RecNo();
        const bool stepBack = !Exhausted();
        if (stepBack)
            DataQuery->Prior();
        m_pendingFooter = -1;
        m_texts.CollectLevel = m_texts.ShowLevel = partner;
        printed();
        if (stepBack)
            DataQuery->MoveTo(row);
    } else if (slot == 27) {
        if (!Exhausted() || !sec->IsPrinted)
            return;
        if (!Fits(run.Band)) {
            m_pageFull = true;
            return;
        }
        m_texts.ShowLevel = 1;
        printed();
    } else if (slot == 28) {
        if (!sec->IsPrinted)
            return;
        m_texts.ShowLevel = 1;
        const int row = DataQuery->RecNo();
        const bool stepBack = !Exhausted();
        if (stepBack)
            DataQuery->Prior();
        m_y = m_labelMode ? m_cellTop + m_pageLimit - Px(m_report.Page.MarginTop) : m_pageLimit;
        PrintBand(slot);
        if (stepBack)
            DataQuery->MoveTo(row);
    }
}

void TReportRun::PrintBand(int slot)
{
    const SectionRun &run = m_run[size_t(slot)];
    m_yOffset = m_y + run.Band - m_report.Sections(slot)->Position;
    FireSection(OnBeforeSection, slot);
    m_growth = 0;
    if (run.HasObjects)
        for (int i = 0; i < m_report.ObjectCount(); ++i)
            if (m_objectSlot[size_t(i)] == slot)
                DrawObject(i);
    m_y += qMax(run.Band, m_growth);
    FireSection(OnAfterSection, slot);
}

// ---- drawing ---------------------------------------------------------------------------------------

void TReportRun::DrawObject(int index)
{
    const TspqObject &o = *m_report.Objects(index);
    if (m_layoutPass && o.Type != spqObjectMemo)
        return;
    const QRect box(o.Left + m_xOffset, o.Top + m_yOffset, o.Width, o.Height);
    TPreviewRecord r;
    r.Box = box;
    switch (o.Type) {
    case spqObjectLabel:
    case spqObjectMemo:
        DrawText(o, index);
        return;
    case spqObjectRectangle:
    case spqObjectCircle:
    case spqObjectHorzLine:
    case spqObjectVertLine:
        r.Type = TPreviewRecord::Shape;
        r.ShapeKind = o.Type == spqObjectRectangle  ? 'R'
                      : o.Type == spqObjectCircle   ? 'C'
                      : o.Type == spqObjectHorzLine ? 'H'
                                                    : 'V';
        if (r.ShapeKind == 'R' || r.ShapeKind == 'C') {
            r.BrushColor = ColorFromText(o.BrushColor).rgb();
            r.BrushStyle = BrushStyleOf(o.BrushStyle);
        } else {
            r.BrushColor = 0;
            r.BrushStyle = 0;
        }
        r.PenColor = ColorFromText(o.PenColor).rgb();
        r.PenStyle = PenStyleOf(o.PenStyle);
        r.PenWidth = o.PenWidth;
        break;
    case spqObjectImage:
        r.Type = TPreviewRecord::Picture;
        r.Transparent = o.Transparent;
        r.Image = QImage::fromData(o.Image);
        break;
    default:
        return;
    }
    if (Preview)
        Preview->Add(std::move(r));
}

void TReportRun::SendFont(const TspqObject &o)
{
    if (!m_fontMustBeSent && m_hasFont && o.Font == m_currentFont)
        return;
    TPreviewRecord r;
    r.Type = TPreviewRecord::FontChange;
    r.FontName = o.Font.Name;
    r.Color = ColorFromText(o.Font.Color).rgb();
    r.PixelHeight = std::abs(o.Font.Height);
    r.FontSize = qRound(r.PixelHeight * 72.0 / qMax(1, m_ppi));
    r.Style = FontStyleBits(o.Font.Style);
    if (Preview)
        Preview->Add(std::move(r));
    m_currentFont = o.Font;
    m_hasFont = true;
    m_fontMustBeSent = false;
}

void TReportRun::DrawText(const TspqObject &o, int index)
{
    const bool memo = o.Type == spqObjectMemo;
    if ((!memo && o.Caption.trimmed().isEmpty()) ||
        (memo && (o.Memo.isEmpty() || o.Memo == QStringList(QString()))))
        return;
    SendFont(o);
    const QFont font = FontOf(o.Font);
    QStringList lines;
    const bool wrap = m_texts.ExpandText(m_parsed[size_t(index)], memo, font, o.Width, lines);
    if (m_report.Labels.Active)
        lines.erase(std::remove_if(lines.begin(), lines.end(),
                                   [](const QString &l) { return l.trimmed().isEmpty(); }),
                    lines.end());
    const QRect box(o.Left + m_xOffset, o.Top + m_yOffset, o.Width, o.Height);
    // Picture fields fill the object's box; the laying-out pass draws none.
    if (!m_layoutPass && Preview)
        for (const QImage &image : m_texts.Pictures()) {
            TPreviewRecord picture;
            picture.Type = TPreviewRecord::Picture;
            picture.Box = box;
            picture.Image = image;
            Preview->Add(std::move(picture));
        }
    if (lines.isEmpty())
        return;
    TPreviewRecord r;
    r.Type = TPreviewRecord::TextLine;
    r.Alignment = o.Alignment == QLatin1String("taRightJustify") ? Qt::AlignRight
                  : o.Alignment == QLatin1String("taCenter")     ? Qt::AlignHCenter
                                                                 : Qt::AlignLeft;
    r.Background = ColorFromText(o.Color).rgba();
    if (!wrap) {
        for (const QString &line : std::as_const(lines)) {
            r.Box = box;
            r.Text = line;
            if (Preview)
                Preview->Add(r);
        }
        return;
    }
    // A label sheet's cell ends at its label; a page at its limit.
    int limit = m_pageLimit;
    if (m_report.Labels.Active)
        limit = m_labelMode ? m_cellTop + m_pageLimit - Px(m_report.Page.MarginTop)
                            : Px(m_report.Page.MarginTop) + m_yOffset + Px(m_report.Labels.LabelHeight);
    const int height = QFontMetrics(font).boundingRect(QStringLiteral("Tg")).height();
    int top = box.top();
    int drawn = 0;
    r.Wrapped = true;
    for (const QString &line : std::as_const(lines)) {
        if (top + height >= limit) {
            m_pageFull = true;
            break;
        }
        r.Box = QRect(box.left(), top, box.width(), height);
        r.Text = line;
        if (Preview)
            Preview->Add(r);
        top += height;
        drawn += height;
        if (top + height > box.top() + box.height())
            break;
    }
    const int slot = index < int(m_objectSlot.size()) ? m_objectSlot[size_t(index)] : -1;
    if (slot >= 0) {
        const SectionRun &run = m_run[size_t(slot)];
        const int relative = o.Top - (m_report.Sections(slot)->Position - run.Band);
        if (relative + drawn > run.Band)
            m_growth = qMax(m_growth, relative + drawn);
    }
}

void TReportRun::LabelOutline(int left, int top)
{
    TPreviewRecord r;
    r.Type = TPreviewRecord::Shape;
    r.ShapeKind = 'L';
    r.Box = QRect(left, top, Px(m_report.Labels.LabelWidth), Px(m_report.Labels.LabelHeight));
    r.BrushColor = QColor(Qt::white).rgb();
    r.BrushStyle = Qt::NoBrush;
    r.PenColor = QColor(Qt::red).rgb();
    r.PenStyle = Qt::SolidLine;
    r.PenWidth = 1;
    if (Preview)
        Preview->Add(std::move(r));
}

// ---- pages -----------------------------------------------------------------------------------------

void TReportRun::BeginReport()
{
    Preview->SetBusy(true);
    Preview->BeginDocument();
    m_texts.PageNumber = 0;
    m_pagesInPass = 0;
    m_texts.CollectLevel = m_texts.ShowLevel = 1;
    m_hasFont = false;
    m_xOffset = m_yOffset = 0;
    ShowProgress(0, 0);
}

void TReportRun::EndReport()
{
    const QSizeF paper = PaperInches(m_report.Page);
    TPreviewSummary s;
    s.PageSize = m_report.Page.PageSize;
    s.Orientation = m_report.Page.PageOrientation;
    s.PageHeightInches = float(paper.height());
    s.PageWidthInches = float(paper.width());
    s.TotalPages = m_texts.PageCount;
    s.PixelsPerInch = m_ppi;
    s.HasTNKV3Dimensions = m_report.HasTNKV3Dimensions;
    Preview->EndDocument(s);
}

void TReportRun::BeginPage()
{
    ++m_texts.PageNumber;
    ++m_pagesInPass;
    if (!m_countFinal)
        ++m_texts.PageCount;
    m_y = Px(m_report.Page.MarginTop);
    m_freshPage = true;
    m_pageFull = false;
    m_progressOnPage = false;
    m_detailsOnPage = 0;
    m_fontMustBeSent = true;
    Preview->BeginPage(m_pagesInPass);
    Fire(OnBeforePage);
}

void TReportRun::EndPage()
{
    Preview->EndPage();
    Fire(OnAfterPage);
}

void TReportRun::ShowProgress(int done, int total)
{
    const int percent = total <= 0 ? 0 : int(std::nearbyint(double(done) / total * 100.0));
    if (percent % 5 != 0)
        return;
    const QString text = QStringLiteral("Processing ") + QString::number(percent) + u'%';
    if (Preview && Preview->ProgressText() != text)
        Preview->SetProgress(text);
}

// ---- label sheets ----------------------------------------------------------------------------------

void TReportRun::RunLabels()
{
    m_texts.PrepareTotals();
    if (OnBeforeReport)
        OnBeforeReport(*this);
    ParseObjectTexts();
    m_texts.AllocateTotals();
    m_texts.ResetTotals(true, 1, TReportTexts::kLevels);
    m_texts.Drawing = true;
    m_layoutPass = false;
    m_countFinal = false;
    m_objectSlot.assign(size_t(m_report.ObjectCount()), -1);
    {
        BusyCursor busy;
        DataQuery->DisableControls();
        DataQuery->First();
        BeginReport();
        const TspqLabels &l = m_report.Labels;
        const int across = qMax(1, l.NumberAcross), down = qMax(1, l.NumberDown);
        const int width = Px(l.LabelWidth), height = Px(l.LabelHeight);
        const int left = Px(m_report.Page.MarginLeft), top = Px(m_report.Page.MarginTop);
        bool firstPage = true;
        while (!DataQuery->Eof() && !Preview->CancelRequested()) {
            BeginPage();
            m_yOffset = 0;
            for (int row = 0; row < down && !DataQuery->Eof(); ++row) {
                for (int col = 0; col < across; ++col) {
                    FireSection(OnBeforeSection, 12);
                    m_texts.AccumulateTotals();
                    m_xOffset = (width + Px(l.GutterAcross)) * col;
                    if (firstPage &&
                        (row + 1 < FirstLabelRow || (row + 1 == FirstLabelRow && col + 1 < FirstLabelColumn)))
                        continue;
                    LabelOutline(left + m_xOffset, top + m_yOffset);
                    for (int i = 0; i < m_report.ObjectCount(); ++i)
                        DrawObject(i);
                    DataQuery->Next();
                    FireSection(OnAfterSection, 12);
                    if (DataQuery->Eof())
                        break;
                }
                m_yOffset += height + Px(l.GutterDown);
            }
            EndPage();
            firstPage = false;
            QCoreApplication::processEvents();
        }
        EndReport();
        DataQuery->First();
        DataQuery->EnableControls();
    }
    Preview->SetBusy(false);
    if (OnAfterReport)
        OnAfterReport(*this);
}

void TReportRun::RunLabelSections()
{
    m_labelMode = true;
    m_pendingFooter = -1;
    m_texts.ResetTotals(true, 1, TReportTexts::kLevels);
    ResetRunValues();
    m_layoutPass = false;
    m_countFinal = false;
    m_texts.Drawing = true;
    DataQuery->First();
    BeginReport();
    m_recordNo = 1;
    const TspqLabels &l = m_report.Labels;
    const int across = qMax(1, l.NumberAcross), down = qMax(1, l.NumberDown);
    const int width = Px(l.LabelWidth), height = Px(l.LabelHeight);
    const int left = Px(m_report.Page.MarginLeft), sheetTop = Px(m_report.Page.MarginTop);
    bool firstPage = true, recordsStarted = false, extraPage = false, shownEarly = false;
    for (;;) {
        BeginPage();
        bool end = false;
        int rowTop = sheetTop;
        for (int row = 0; row < down && rowTop < m_paperHeight && !end; ++row) {
            m_pageFull = false;
            for (int col = 0; col < across; ++col) {
                m_y = m_cellTop = rowTop;
                m_xOffset = (width + Px(l.GutterAcross)) * col;
                if (firstPage &&
                    (row + 1 < FirstLabelRow || (row + 1 == FirstLabelRow && col + 1 < FirstLabelColumn)))
                    continue;
                LabelOutline(left + m_xOffset, rowTop);
                PrintSection(1, m_recordNo);
                if (m_pageFull)
                    break;
                m_detailsOnPage = 0;
                if (!recordsStarted || !Exhausted()) {
                    recordsStarted = true;
                    RecordLoop();
                }
                PrintSection(27, m_recordNo);
                PrintSection(28, m_recordNo);
                EndPage();
                if (Exhausted()) {
                    end = true;
                    break;
                }
                m_pageFull = false;
            }
            rowTop += height + Px(l.GutterDown);
        }
        if (!shownEarly) {
            shownEarly = true;
            EndReport();
        }
        firstPage = false;
        QCoreApplication::processEvents();
        if (Preview->CancelRequested())
            break;
        if (!Exhausted() && !m_progressOnPage) {
            ShowErrorMessage(kTooTall);
            break;
        }
        if (Exhausted()) {
            if (m_pageFull && !extraPage) {
                extraPage = true;
                continue;
            }
            break;
        }
    }
    EndReport();
}

// ---- printing and export ---------------------------------------------------------------------------

bool TReportRun::Print(bool showDialog, int first, int last)
{
    if (!Preview) {
        ShowReportMessages(
            QStringLiteral("TsrwReport Messages"),
            {QStringLiteral("Error: The TsrwReport.Preview property must be assigned to print a report.")});
        return false;
    }
    return Preview->Print(showDialog, first, last);
}

int TReportRun::Export(const QString &fileName, int kind)
{
    (void)kind; // one kind: PDF
    if (!Preview) {
        ShowReportMessages(
            QStringLiteral("TsrwReport Messages"),
            {QStringLiteral("Error: The TsrwReport.Preview property must be assigned to export a report.")});
        return 0;
    }
    return Preview->Export(fileName);
}

TQueryParamsPrompt &QueryParamsPrompt()
{
    static TQueryParamsPrompt prompt;
    return prompt;
}

} // namespace tnk::logview
